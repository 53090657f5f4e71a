/*
 * Builds the page-turn transition. sceneOrder puts the in-scene on top only when run backwards.
 * onEnter runs a page-turn grid action on whichever scene turns, and calls finish when the turn
 * ends, before the grid is stopped.
 */
#include "kite/layers_scenes_transitions_nodes/CCTransitionPageTurn.h"

#include "kite/CCDirector.h"
#include "kite/actions/CCActionGrid.h"
#include "kite/actions/CCActionGrid3D.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"

namespace kite {

CCTransitionPageTurn* CCTransitionPageTurn::create(float t, CCScene* scene, bool backwards) {
    CCTransitionPageTurn* transition = new CCTransitionPageTurn();
    if (transition->initWithDuration(t, scene, backwards)) {
        transition->autorelease();
        return transition;
    }
    transition->release();
    return nullptr;
}

bool CCTransitionPageTurn::initWithDuration(float t, CCScene* scene, bool backwards) {
    // Stored first: the base initialisation ends in sceneOrder, which reads it.
    m_bBack = backwards;
    return CCTransitionScene::initWithDuration(t, scene);
}

// Forwards, the out-scene stays on top and turns away. Backwards, the in-scene lies on top and
// turns back over it.
void CCTransitionPageTurn::sceneOrder() { m_bIsInSceneOnTop = m_bBack; }

CCActionInterval* CCTransitionPageTurn::actionWithSize(const ccGridSize& gridSize) {
    CCActionInterval* turn = CCPageTurn3D::create(gridSize, m_fDuration);
    if (m_bBack) return CCReverseTime::create(turn);
    return turn;
}

void CCTransitionPageTurn::onEnter() {
    CCTransitionScene::onEnter();
    // A bare transition has no scenes to turn.
    if (!m_pInScene || !m_pOutScene) return;
    const CCSize& s = CCDirector::sharedDirector()->getWinSize();
    // A landscape window gets 16x12 tiles. A portrait or square one, where the width is not
    // greater than the height, gets 12x16. For example, 480x320 gives 16x12.
    ccGridSize grid = s.width > s.height ? ccg(16, 12) : ccg(12, 16);
    CCActionInterval* turn = actionWithSize(grid);
    CCFiniteTimeAction* done = CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish));
    if (!m_bBack) {
        // finish comes before CCStopGrid, so the grid stays on the scene until the hand-over has
        // begun.
        m_pOutScene->runAction(CCSequence::create(turn, done, CCStopGrid::create(), NULL));
    } else {
        // The in-scene stays hidden until CCShow, the sequence's first step, shows it as the
        // reversed turn starts.
        m_pInScene->setVisible(false);
        m_pInScene->runAction(CCSequence::create(CCShow::create(), turn, done, CCStopGrid::create(), NULL));
    }
}

}  // namespace kite
