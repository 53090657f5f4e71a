// CCParallaxNode: a node whose children scroll at their own rates. Each
// child added with a ratio and an offset is placed, whenever the node's
// absolute position p (its own plus its ancestors') has moved, at
//
//   -p + p * ratio + offset      (local), so that relative to the topmost
//                                ancestor it shows at p * ratio + offset:
//                                ratio 1 moves with the node, 0 stays put.
//
// Children move only at a visit that finds p moved by 0.000001 or more; the
// first visit always moves them. A child added with the ordinary addChild
// (an int z order) is a plain child the parallax step never moves; the
// overload taking an unsigned z and a tag is refused (logged). Children may
// leave the node while it moves them.
//
// Main thread only.
#pragma once

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccCArray.h"

namespace kite {

class CCPointObject : public CCObject {
public:
    CCPointObject();
    // Autoreleased.
    static CCPointObject* pointWithCCPoint(const CCPoint& ratio, const CCPoint& offset);
    bool initWithCCPoint(const CCPoint& ratio, const CCPoint& offset);

    virtual const CCPoint& getRatio() { return m_tRatio; }
    virtual void setRatio(const CCPoint& ratio) { m_tRatio = ratio; }
    virtual const CCPoint& getOffset() { return m_tOffset; }
    virtual void setOffset(const CCPoint& offset) { m_tOffset = offset; }
    // Not retained: the node holds its children.
    virtual CCNode* getChild() { return m_pChild; }
    virtual void setChild(CCNode* child) { m_pChild = child; }

private:
    CCPoint m_tRatio;
    CCPoint m_tOffset;
    CCNode* m_pChild;
};

class CCParallaxNode : public CCNode {
public:
    CCParallaxNode();
    ~CCParallaxNode() override;

    static CCParallaxNode* create();
    static CCParallaxNode* node() { return create(); }

    // The entries, CCPointObject each; the pointer is replaced without any
    // reference change.
    virtual ccArray* getParallaxArray() { return m_pParallaxArray; }
    virtual void setParallaxArray(ccArray* array) { m_pParallaxArray = array; }
    virtual void addChild(CCNode* child, unsigned int z, const CCPoint& ratio, const CCPoint& offset);
    // Refused: a parallax child needs its ratio and offset.
    virtual void addChild(CCNode* child, unsigned int z, int tag);
    using CCNode::addChild;

    void removeChild(CCNode* child, bool cleanup) override;
    using CCNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void visit() override;

protected:
    CCPoint absolutePosition();

    ccArray* m_pParallaxArray;
    CCPoint m_tLastPosition;
};

}  // namespace kite
