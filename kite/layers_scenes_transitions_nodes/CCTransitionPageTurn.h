// The page turn: the outgoing scene turns away like the page of a book, or,
// run backwards, the incoming scene turns back over the outgoing one.
#pragma once

#include "kite/layers_scenes_transitions_nodes/CCTransition.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCTransitionPageTurn : public CCTransitionScene {
public:
    static CCTransitionPageTurn* create(float t, CCScene* scene, bool backwards);
    static CCTransitionPageTurn* transitionWithDuration(float t, CCScene* scene, bool backwards) {
        return create(t, scene, backwards);
    }

    void onEnter() override;
    void sceneOrder() override;
    using CCTransitionScene::initWithDuration;
    virtual bool initWithDuration(float t, CCScene* scene, bool backwards);
    // The page turn over the whole duration, reversed in time when backwards.
    CCActionInterval* actionWithSize(const ccGridSize& gridSize);

    bool isBackwards() const { return m_bBack; }

protected:
    bool m_bBack = false;
};

}  // namespace kite
