#include "kite/layers_scenes_transitions_nodes/CCTransition.h"

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"
#include "kite/actions/CCActionEase.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/platform/CCCommon.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {

namespace {

// Transitions made but not yet handed over, each holding touch dispatch off.
int g_dispatchHolds = 0;

void SetDispatch(bool on) {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher) dispatcher->setDispatchEvents(on);
}

template <class T>
T* MakeTransition(float t, CCScene* scene) {
    T* transition = new T();
    if (transition->initWithDuration(t, scene)) {
        transition->autorelease();
        return transition;
    }
    transition->release();
    return nullptr;
}

// Puts a scene back to where a transition found it, but for its anchor.
void ResetScene(CCScene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(CCPointZero);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    scene->getCamera()->restore();
}

}  // namespace

// ------------------------------------------------------------ base

CCTransitionScene::CCTransitionScene()
    : m_pInScene(nullptr),
      m_pOutScene(nullptr),
      m_fDuration(0),
      m_bIsInSceneOnTop(false),
      m_bIsSendCleanupToScene(false),
      m_bHoldsDispatch(false) {}

CCTransitionScene::~CCTransitionScene() {
    // Dropped before its hand-over: touches must not stay locked.
    releaseDispatch();
    if (m_pInScene) m_pInScene->release();
    if (m_pOutScene) m_pOutScene->release();
}

int CCTransitionScene::DispatchHolds() { return g_dispatchHolds; }

void CCTransitionScene::releaseDispatch() {
    if (!m_bHoldsDispatch) return;
    m_bHoldsDispatch = false;
    --g_dispatchHolds;
    if (g_dispatchHolds == 0) SetDispatch(true);
}

CCTransitionScene* CCTransitionScene::create() {
    CCTransitionScene* scene = new CCTransitionScene();
    if (scene->init()) {
        scene->autorelease();
        return scene;
    }
    scene->release();
    return nullptr;
}

CCTransitionScene* CCTransitionScene::create(float t, CCScene* scene) {
    return MakeTransition<CCTransitionScene>(t, scene);
}

bool CCTransitionScene::initWithDuration(float t, CCScene* scene) {
    if (!KITE_ASSERT(scene != NULL, "Argument scene must be non-nil")) return false;
    if (!CCScene::init()) return false;

    CCScene* out = CCDirector::sharedDirector()->getRunningScene();
    if (!out) out = CCScene::create();
    {
        // Checked before anything is retained, so a refused transition leaves
        // both scenes as it found them.
        CCScene* m_pInScene = scene;
        CCScene* m_pOutScene = out;
        if (!KITE_ASSERT(m_pInScene != m_pOutScene, "Incoming scene must be different from the outgoing scene"))
            return false;
    }
    m_fDuration = t;
    m_pInScene = scene;
    m_pInScene->retain();
    m_pOutScene = out;
    m_pOutScene->retain();

    // Off from creation: touches reach neither scene while they move.
    if (!m_bHoldsDispatch) {
        m_bHoldsDispatch = true;
        ++g_dispatchHolds;
    }
    SetDispatch(false);

    sceneOrder();
    return true;
}

void CCTransitionScene::sceneOrder() { m_bIsInSceneOnTop = true; }

void CCTransitionScene::draw() {
    CCScene::draw();
    if (!m_pInScene || !m_pOutScene) return;
    if (m_bIsInSceneOnTop) {
        m_pOutScene->visit();
        m_pInScene->visit();
    } else {
        m_pInScene->visit();
        m_pOutScene->visit();
    }
}

void CCTransitionScene::onEnter() {
    CCScene::onEnter();
    if (m_pInScene) m_pInScene->onEnter();
}

void CCTransitionScene::onExit() {
    CCScene::onExit();
    // Left the director without handing over (replaced mid-run).
    releaseDispatch();
    if (m_pOutScene) m_pOutScene->onExit();
    if (m_pInScene) m_pInScene->onEnterTransitionDidFinish();
}

void CCTransitionScene::cleanup() {
    CCScene::cleanup();
    if (m_bIsSendCleanupToScene && m_pOutScene) m_pOutScene->cleanup();
}

void CCTransitionScene::finish() {
    if (!m_pInScene || !m_pOutScene) return;
    ResetScene(m_pInScene, true);
    ResetScene(m_pOutScene, false);
    // One tick later, so replaceScene never runs inside the action step that
    // called us.
    schedule(schedule_selector(CCTransitionScene::setNewScene), 0);
}

void CCTransitionScene::hideOutShowIn() {
    if (!m_pInScene || !m_pOutScene) return;
    m_pInScene->setVisible(true);
    m_pOutScene->setVisible(false);
}

void CCTransitionScene::setNewScene(float) {
    unschedule(schedule_selector(CCTransitionScene::setNewScene));
    if (!m_pInScene || !m_pOutScene) return;
    CCDirector* director = CCDirector::sharedDirector();
    m_bIsSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(m_pInScene);
    if (m_bHoldsDispatch) {
        m_bHoldsDispatch = false;
        --g_dispatchHolds;
    }
    SetDispatch(true);
    m_pOutScene->setVisible(true);
}

// ------------------------------------------------------------ oriented

CCTransitionSceneOriented* CCTransitionSceneOriented::create(float t, CCScene* scene, tOrientation orientation) {
    CCTransitionSceneOriented* transition = new CCTransitionSceneOriented();
    if (transition->initWithDuration(t, scene, orientation)) {
        transition->autorelease();
        return transition;
    }
    transition->release();
    return nullptr;
}

bool CCTransitionSceneOriented::initWithDuration(float t, CCScene* scene, tOrientation orientation) {
    if (!CCTransitionScene::initWithDuration(t, scene)) return false;
    m_eOrientation = orientation;
    return true;
}

// ------------------------------------------------------------ movements

namespace {

const CCSize& WinSize() { return CCDirector::sharedDirector()->getWinSize(); }

CCFiniteTimeAction* Then(CCFiniteTimeAction* a, CCFiniteTimeAction* b) {
    return CCSequence::createWithTwoActions(a, b);
}

}  // namespace

#define KITE_TRANSITION_DEFINE_CREATE(T) \
    T* T::create(float t, CCScene* scene) { return MakeTransition<T>(t, scene); }

KITE_TRANSITION_DEFINE_CREATE(CCTransitionRotoZoom)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionJumpZoom)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionMoveInL)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionMoveInR)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionMoveInT)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionMoveInB)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionSlideInL)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionSlideInR)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionSlideInT)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionSlideInB)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionShrinkGrow)

#undef KITE_TRANSITION_DEFINE_CREATE

void CCTransitionRotoZoom::onEnter() {
    CCTransitionScene::onEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(0.5f, 0.5f));

    float half = m_fDuration / 2;
    CCActionInterval* zoom = static_cast<CCActionInterval*>(
        Then(CCSpawn::createWithTwoActions(CCScaleBy::create(half, 0.001f), CCRotateBy::create(half, 720)),
             CCDelayTime::create(half)));
    m_pOutScene->runAction(zoom);
    m_pInScene->runAction(Then(zoom->reverse(), CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish))));
}

void CCTransitionJumpZoom::onEnter() {
    CCTransitionScene::onEnter();
    const CCSize& s = WinSize();
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(ccp(s.width, 0));
    m_pInScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(0.5f, 0.5f));

    float quarter = m_fDuration / 4;
    CCActionInterval* jump = CCJumpBy::create(quarter, ccp(-s.width, 0), s.width / 4, 2);
    CCActionInterval* scaleIn = CCScaleTo::create(quarter, 1.0f);
    CCActionInterval* scaleOut = CCScaleTo::create(quarter, 0.5f);

    m_pOutScene->runAction(Then(scaleOut, jump));
    m_pInScene->runAction(CCSequence::create(CCDelayTime::create(m_fDuration / 2), static_cast<CCFiniteTimeAction*>(jump->copy()->autorelease()),
                                             scaleIn,
                                             CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                             NULL));
}

void CCTransitionMoveInL::onEnter() {
    CCTransitionScene::onEnter();
    initScenes();
    CCActionInterval* move = action();
    m_pInScene->runAction(
        Then(easeActionWithAction(move), CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish))));
}

CCActionInterval* CCTransitionMoveInL::action() { return CCMoveTo::create(m_fDuration, CCPointZero); }

CCActionInterval* CCTransitionMoveInL::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

void CCTransitionMoveInL::initScenes() { m_pInScene->setPosition(ccp(-WinSize().width, 0)); }
void CCTransitionMoveInR::initScenes() { m_pInScene->setPosition(ccp(WinSize().width, 0)); }
void CCTransitionMoveInT::initScenes() { m_pInScene->setPosition(ccp(0, WinSize().height)); }
void CCTransitionMoveInB::initScenes() { m_pInScene->setPosition(ccp(0, -WinSize().height)); }

void CCTransitionSlideInL::onEnter() {
    CCTransitionScene::onEnter();
    initScenes();
    CCActionInterval* in = action();
    CCActionInterval* out = action();
    m_pInScene->runAction(easeActionWithAction(in));
    m_pOutScene->runAction(
        Then(easeActionWithAction(out), CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish))));
}

CCActionInterval* CCTransitionSlideInL::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

// The half point lets the two scenes overlap so no seam shows between them.
void CCTransitionSlideInL::sceneOrder() { m_bIsInSceneOnTop = false; }
void CCTransitionSlideInL::initScenes() { m_pInScene->setPosition(ccp(-(WinSize().width - 0.5f), 0)); }
CCActionInterval* CCTransitionSlideInL::action() {
    return CCMoveBy::create(m_fDuration, ccp(WinSize().width - 0.5f, 0));
}

void CCTransitionSlideInR::sceneOrder() { m_bIsInSceneOnTop = true; }
void CCTransitionSlideInR::initScenes() { m_pInScene->setPosition(ccp(WinSize().width - 0.5f, 0)); }
CCActionInterval* CCTransitionSlideInR::action() {
    return CCMoveBy::create(m_fDuration, ccp(-(WinSize().width - 0.5f), 0));
}

void CCTransitionSlideInT::sceneOrder() { m_bIsInSceneOnTop = false; }
void CCTransitionSlideInT::initScenes() { m_pInScene->setPosition(ccp(0, WinSize().height - 0.5f)); }
CCActionInterval* CCTransitionSlideInT::action() {
    return CCMoveBy::create(m_fDuration, ccp(0, -(WinSize().height - 0.5f)));
}

void CCTransitionSlideInB::sceneOrder() { m_bIsInSceneOnTop = true; }
void CCTransitionSlideInB::initScenes() { m_pInScene->setPosition(ccp(0, -(WinSize().height - 0.5f))); }
CCActionInterval* CCTransitionSlideInB::action() {
    return CCMoveBy::create(m_fDuration, ccp(0, WinSize().height - 0.5f));
}

void CCTransitionShrinkGrow::onEnter() {
    CCTransitionScene::onEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(ccp(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(1 / 3.0f, 0.5f));

    m_pInScene->runAction(easeActionWithAction(CCScaleTo::create(m_fDuration, 1.0f)));
    m_pOutScene->runAction(Then(easeActionWithAction(CCScaleTo::create(m_fDuration, 0.01f)),
                                CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish))));
}

CCActionInterval* CCTransitionShrinkGrow::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

}  // namespace kite
