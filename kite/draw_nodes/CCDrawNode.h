// CCDrawNode: a node that draws segments and shapes added to it.
//
// For now a recording stand-in: it keeps the segments it was given (and
// notes "CCDrawNode::drawSegment" and "CCDrawNode::clear") and draws nothing.
// The draw-node issue replaces it in place.
#pragma once

#include <vector>

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

// mempool-roster: stand-in
class CCDrawNode : public CCNode {
public:
    struct Segment {
        CCPoint from;
        CCPoint to;
        float radius;
        ccColor4F color;
    };

    static CCDrawNode* create();
    void drawSegment(const CCPoint& from, const CCPoint& to, float radius, const ccColor4F& color);
    void clear();

    const std::vector<Segment>& segments() const { return m_segments; }

private:
    std::vector<Segment> m_segments;
};

}  // namespace kite
