/*
 * Scene transitions: a transition keeps an in-scene and an out-scene, draws both inside its own
 * draw in the order sceneOrder picks, and runs actions on them whose last step calls finish.
 * finish puts both scenes back at rest and schedules setNewScene for the next tick, which replaces
 * the director's scene with the in-scene and turns touch dispatch back on. A file-wide count of
 * transitions made but not yet handed over keeps dispatch off; releaseDispatch turns it on again
 * only when that count reaches zero. Subclasses differ in onEnter and in the hooks initScenes,
 * action, easeActionWithAction and sceneOrder; the flips share RunFlip, and the fades put a layer
 * above both scenes under the tag kSceneFade.
 */
#include "kite/layers_scenes_transitions_nodes/CCTransition.h"

#include <GLES2/gl2.h>

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"
#include "kite/actions/CCActionCamera.h"
#include "kite/actions/CCActionEase.h"
#include "kite/actions/CCActionGrid.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/actions/CCActionTiledGrid.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {

namespace {

// Transitions made but not yet handed over, each holding touch dispatch off.
int g_dispatchHolds = 0;

// Without a dispatcher the switch does nothing, and the hold count still changes.
void SetDispatch(bool on) {
    CCTouchDispatcher* dispatcher = CCDirector::sharedDirector()->getTouchDispatcher();
    if (dispatcher) dispatcher->setDispatchEvents(on);
}

// Puts a scene back to where a transition found it, but for its anchor.
void ResetScene(CCScene* scene, bool visible) {
    scene->setVisible(visible);
    scene->setPosition(CCPointZero);
    scene->setScale(1.0f);
    scene->setRotation(0.0f);
    // Restoring the camera undoes what a flip's orbit camera did to the scene.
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
    // Both scene fields go back to null through the same helper that stored them in
    // initWithDuration.
    holdKept(this, m_pInScene, static_cast<CCScene*>(nullptr));
    holdKept(this, m_pOutScene, static_cast<CCScene*>(nullptr));
}

// Zero when no transition is holding touches off.
int CCTransitionScene::DispatchHolds() { return g_dispatchHolds; }

void CCTransitionScene::releaseDispatch() {
    // A second call, or a call after setNewScene has already given up the hold, returns here, so
    // one transition never lowers the count twice.
    if (!m_bHoldsDispatch) return;
    m_bHoldsDispatch = false;
    --g_dispatchHolds;
    // With two pending transitions the first to let go leaves the count at 1, and touches stay off
    // until the second lets go.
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
    return Made<CCTransitionScene>(t, scene);
}

bool CCTransitionScene::initWithDuration(float t, CCScene* scene) {
    // A null scene is refused before anything is retained or dispatch is touched.
    if (!KITE_ASSERT(scene != NULL, "Argument scene must be non-nil")) return false;
    if (!CCScene::init()) return false;

    CCScene* out = CCDirector::sharedDirector()->getRunningScene();
    // With no running scene, an empty scene plays the outgoing part, so draw and the actions
    // always have two scenes.
    if (!out) out = CCScene::create();
    {
        // Checked before anything is retained, so a refused transition leaves
        // both scenes as it found them.
        CCScene* m_pInScene = scene;
        CCScene* m_pOutScene = out;
        if (!KITE_ASSERT(m_pInScene != m_pOutScene, "Incoming scene must be different from the outgoing scene"))
            return false;
    }
    // The transition draws and enters both scenes: one that draws the
    // transition (the transition itself, or a scene above it) would be
    // entered and visited without end.
    if (!mayKeep(this, scene, "CCTransitionScene::initWithDuration", "incoming scene", "transition",
                 "the transition is refused") ||
        !mayKeep(this, out, "CCTransitionScene::initWithDuration", "outgoing scene", "transition",
                 "the transition is refused"))
        return false;
    // The fields change only after every check has passed.
    m_fDuration = t;
    holdKept(this, m_pInScene, scene);
    holdKept(this, m_pOutScene, out);

    // Off from creation: touches reach neither scene while they move.
    if (!m_bHoldsDispatch) {
        // The flag keeps a second init of the same object from counting a second hold.
        m_bHoldsDispatch = true;
        ++g_dispatchHolds;
    }
    SetDispatch(false);

    // sceneOrder is virtual and called here, after construction, so a subclass's own draw order
    // takes effect.
    sceneOrder();
    return true;
}

void CCTransitionScene::sceneOrder() { m_bIsInSceneOnTop = true; }

void CCTransitionScene::draw() {
    CCScene::draw();
    // Before a successful init there is nothing to draw but the scene itself.
    if (!m_pInScene || !m_pOutScene) return;
    // The scene visited second is drawn over the first.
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
    // Only the in-scene is entered here; the out-scene gets its onExit in this transition's
    // onExit.
    if (m_pInScene) m_pInScene->onEnter();
}

void CCTransitionScene::onExit() {
    CCScene::onExit();
    // Left the director without handing over (replaced mid-run).
    releaseDispatch();
    // When the transition leaves the director, the out-scene exits and the in-scene learns that
    // its entry has finished.
    if (m_pOutScene) m_pOutScene->onExit();
    if (m_pInScene) m_pInScene->onEnterTransitionDidFinish();
}

void CCTransitionScene::cleanup() {
    // Its own timers may hold its last reference (see CCNode::cleanup); a
    // transition being destroyed has none left to hold.
    const CCScopedHold<CCObject> self(this);
    CCScene::cleanup();
    // The out-scene is cleaned up only if the director was sending cleanup when setNewScene
    // recorded the flag.
    if (m_bIsSendCleanupToScene && m_pOutScene) m_pOutScene->cleanup();
}

void CCTransitionScene::finish() {
    // A transition that never got its scenes does nothing.
    if (!m_pInScene || !m_pOutScene) return;
    // The in-scene is left visible and at rest; the out-scene is left at rest but hidden until
    // setNewScene shows it again.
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
    // With an interval of 0 the selector would run every frame; unscheduling first makes the
    // hand-over happen once.
    unschedule(schedule_selector(CCTransitionScene::setNewScene));
    if (!m_pInScene || !m_pOutScene) return;
    CCDirector* director = CCDirector::sharedDirector();
    // The flag is read before replaceScene, because it decides later whether cleanup reaches the
    // out-scene.
    m_bIsSendCleanupToScene = director->isSendCleanupToScene();
    director->replaceScene(m_pInScene);
    // The hold is given up here by hand and dispatch is switched on whatever the count, so
    // onExit's releaseDispatch then finds no hold.
    if (m_bHoldsDispatch) {
        m_bHoldsDispatch = false;
        --g_dispatchHolds;
    }
    SetDispatch(true);
    // The out-scene was hidden by finish and is shown again once it is no longer the director's
    // scene.
    m_pOutScene->setVisible(true);
}

// ------------------------------------------------------------ oriented

CCTransitionSceneOriented* CCTransitionSceneOriented::create(float t, CCScene* scene, tOrientation orientation) {
    return Made<CCTransitionSceneOriented>(t, scene, orientation);
}

bool CCTransitionSceneOriented::initWithDuration(float t, CCScene* scene, tOrientation orientation) {
    if (!CCTransitionScene::initWithDuration(t, scene)) return false;
    m_eOrientation = orientation;
    return true;
}

// A flip turns a flat scene on its camera, so the scene's layers all lie in
// one tilted plane. Under the depth test they would fight: two coplanar
// triangles of different layers round their depths differently, and the
// background shows through what lies on it in stripes that come and go
// with the angle. Their order of drawing is the one that counts, so the
// scenes are drawn without the test, and whatever state the frame had is
// put back after them.
void CCTransitionSceneOriented::draw() {
    const bool depth = glIsEnabled(GL_DEPTH_TEST) == GL_TRUE;
    if (depth) glDisable(GL_DEPTH_TEST);
    CCTransitionScene::draw();
    if (depth) glEnable(GL_DEPTH_TEST);
}

// ------------------------------------------------------------ movements

namespace {

const CCSize& WinSize() { return CCDirector::sharedDirector()->getWinSize(); }

CCFiniteTimeAction* Then(CCFiniteTimeAction* a, CCFiniteTimeAction* b) {
    return CCSequence::createWithTwoActions(a, b);
}

}  // namespace

#define KITE_TRANSITION_DEFINE_CREATE(T) \
    T* T::create(float t, CCScene* scene) { return Made<T>(t, scene); }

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

void CCTransitionRotoZoom::onEnter() {
    CCTransitionScene::onEnter();
    m_pInScene->setScale(0.001f);
    m_pOutScene->setScale(1.0f);
    m_pInScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(0.5f, 0.5f));

    float half = m_fDuration / 2;
    // The out-scene shrinks to 0.001 while turning 720 degrees, then waits. The in-scene runs the
    // reverse: it waits, then grows back to 1 while turning back. With a duration of 1: the
    // out-scene turns from 0 to 0.5 s, and the in-scene from 0.5 to 1 s, then finish.
    CCActionInterval* zoom = static_cast<CCActionInterval*>(
        Then(CCSpawn::createWithTwoActions(CCScaleBy::create(half, 0.001f), CCRotateBy::create(half, 720)),
             CCDelayTime::create(half)));
    m_pOutScene->runAction(zoom);
    m_pInScene->runAction(Then(zoom->reverse(), CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish))));
}

void CCTransitionJumpZoom::onEnter() {
    CCTransitionScene::onEnter();
    const CCSize& s = WinSize();
    // The in-scene starts at half size, one window width to the right; both scenes scale about
    // their centres.
    m_pInScene->setScale(0.5f);
    m_pInScene->setPosition(ccp(s.width, 0));
    m_pInScene->setAnchorPoint(ccp(0.5f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(0.5f, 0.5f));

    float quarter = m_fDuration / 4;
    CCActionInterval* jump = CCJumpBy::create(quarter, ccp(-s.width, 0), s.width / 4, 2);
    CCActionInterval* scaleIn = CCScaleTo::create(quarter, 1.0f);
    CCActionInterval* scaleOut = CCScaleTo::create(quarter, 0.5f);

    m_pOutScene->runAction(Then(scaleOut, jump));
    // With a duration of 2 (quarter 0.5): the out-scene shrinks from 0 to 0.5 s and jumps left by
    // a window width in two hops from 0.5 to 1 s. The in-scene waits until 1 s, makes the same
    // jump (a copy) from x = w to 0 until 1.5 s, grows to full size until 2 s, and calls finish.
    m_pInScene->runAction(CCSequence::create(CCDelayTime::create(m_fDuration / 2), static_cast<CCFiniteTimeAction*>(jump->copy()->autorelease()),
                                             scaleIn,
                                             CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish)),
                                             NULL));
}

void CCTransitionMoveInL::onEnter() {
    CCTransitionScene::onEnter();
    // Only the in-scene moves, from where initScenes put it, over the still out-scene.
    initScenes();
    CCActionInterval* move = action();
    m_pInScene->runAction(
        Then(easeActionWithAction(move), CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish))));
}

// The in-scene moves to the origin, so the start set by initScenes alone fixes the direction.
CCActionInterval* CCTransitionMoveInL::action() { return CCMoveTo::create(m_fDuration, CCPointZero); }

CCActionInterval* CCTransitionMoveInL::easeActionWithAction(CCActionInterval* action) {
    // Ease-out at rate 2: fast at first, slowing into place.
    return CCEaseOut::create(action, 2.0f);
}

// The in-scene starts one window width to the left, at x = -960 for a window 960 points wide; the
// other three MoveIn classes define only this starting place here.
void CCTransitionMoveInL::initScenes() { m_pInScene->setPosition(ccp(-WinSize().width, 0)); }
void CCTransitionMoveInR::initScenes() { m_pInScene->setPosition(ccp(WinSize().width, 0)); }
void CCTransitionMoveInT::initScenes() { m_pInScene->setPosition(ccp(0, WinSize().height)); }
void CCTransitionMoveInB::initScenes() { m_pInScene->setPosition(ccp(0, -WinSize().height)); }

void CCTransitionSlideInL::onEnter() {
    CCTransitionScene::onEnter();
    initScenes();
    CCActionInterval* in = action();
    CCActionInterval* out = action();
    // Both scenes take the same move, so they stay a fixed distance apart; only the out-scene's
    // action ends in finish.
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
    // With a window 960 points wide, the in-scene starts at x = -959.5 and both scenes move
    // +959.5, so the in-scene ends at 0 and the out-scene at 959.5.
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
    // Different anchors: the in-scene grows out of a point two-thirds across, and the out-scene
    // shrinks toward a point a third across.
    m_pInScene->setAnchorPoint(ccp(2 / 3.0f, 0.5f));
    m_pOutScene->setAnchorPoint(ccp(1 / 3.0f, 0.5f));

    m_pInScene->runAction(easeActionWithAction(CCScaleTo::create(m_fDuration, 1.0f)));
    // The out-scene shrinks to 0.01 and its action carries finish; the in-scene grows to 1 over
    // the same duration.
    m_pOutScene->runAction(Then(easeActionWithAction(CCScaleTo::create(m_fDuration, 0.01f)),
                                CCCallFunc::create(this, callfunc_selector(CCTransitionScene::finish))));
}

CCActionInterval* CCTransitionShrinkGrow::easeActionWithAction(CCActionInterval* action) {
    return CCEaseOut::create(action, 2.0f);
}

// ------------------------------------------------------------ flips

namespace {

CCCallFunc* Finish(CCTransitionScene* t) { return CCCallFunc::create(t, callfunc_selector(CCTransitionScene::finish)); }

struct FlipSetup {
    // positive is the orientation that turns forward; the angle values are the start angleX of
    // each orbit, and zoom adds the scaling.
    tOrientation positive;
    float inAngleX;
    float outAngleX;
    bool zoom;
};

// Both scenes turn a quarter on an orbit camera: the out-scene away in the
// first half, the in-scene in during the second.
void RunFlip(CCTransitionSceneOriented* t, CCScene* in, CCScene* out, float d, const FlipSetup& f) {
    // The in-scene stays hidden through the first half; CCShow in its sequence reveals it.
    in->setVisible(false);
    float inStart, inTurn, outTurn;
    // Forward: the in-scene starts edge-on at z angle 270 and turns +90 to face the viewer, while
    // the out-scene turns from 0 to 90, edge-on. Otherwise the turns mirror: the in-scene goes
    // from 90 to 0 and the out-scene from 0 to -90.
    if (t->getOrientation() == f.positive) {
        inStart = 270;
        inTurn = 90;
        outTurn = 90;
    } else {
        inStart = 90;
        inTurn = -90;
        outTurn = -90;
    }
    // Each orbit takes half the duration: with d = 1 the out-scene turns from 0 to 0.5 s and the
    // in-scene from 0.5 to 1 s.
    const float half = d / 2;
    CCActionInterval* inOrbit = CCOrbitCamera::create(half, 1, 0, inStart, inTurn, f.inAngleX, 0);
    CCActionInterval* outOrbit = CCOrbitCamera::create(half, 1, 0, 0, outTurn, f.outAngleX, 0);
    CCFiniteTimeAction* inAction;
    CCFiniteTimeAction* outAction;
    // Zoomed: the in-scene starts at half size and grows to 1 while turning in, while the
    // out-scene shrinks to 0.5 while turning away.
    if (f.zoom) {
        inAction = CCSequence::create(
            CCDelayTime::create(half),
            CCSpawn::create(inOrbit, CCScaleTo::create(half, 1), CCShow::create(), NULL), Finish(t), NULL);
        outAction = CCSequence::create(CCSpawn::create(outOrbit, CCScaleTo::create(half, 0.5f), NULL),
                                       CCHide::create(), CCDelayTime::create(half), NULL);
        in->setScale(0.5f);
    } else {
        // CCShow comes before the orbit, so the in-scene appears edge-on at the start of its turn;
        // finish ends its sequence.
        inAction = CCSequence::create(CCDelayTime::create(half), CCShow::create(), inOrbit, Finish(t), NULL);
        // The out-scene hides after its turn and then waits, so both sequences last d.
        outAction = CCSequence::create(outOrbit, CCHide::create(), CCDelayTime::create(half), NULL);
    }
    in->runAction(inAction);
    out->runAction(outAction);
}

}  // namespace

// Defines create and onEnter for one flip class from its forward orientation, its two start angleX
// values and the zoom flag; the angular flips tilt the in-scene's orbit by -45 and the out-scene's
// by 45.
#define KITE_FLIP_DEFINE(T, POSITIVE, IN_X, OUT_X, ZOOM)                                                   \
    T* T::create(float t, CCScene* scene, tOrientation o) { return Made<T>(t, scene, o); }               \
    void T::onEnter() {                                                                                    \
        CCTransitionSceneOriented::onEnter();                                                              \
        if (!m_pInScene || !m_pOutScene) return;                                                           \
        RunFlip(this, m_pInScene, m_pOutScene, m_fDuration, FlipSetup{POSITIVE, IN_X, OUT_X, ZOOM});       \
    }

KITE_FLIP_DEFINE(CCTransitionFlipX, kCCTransitionOrientationRightOver, 0, 0, false)
KITE_FLIP_DEFINE(CCTransitionFlipY, kCCTransitionOrientationUpOver, 90, 90, false)
KITE_FLIP_DEFINE(CCTransitionFlipAngular, kCCTransitionOrientationRightOver, -45, 45, false)
KITE_FLIP_DEFINE(CCTransitionZoomFlipX, kCCTransitionOrientationRightOver, 0, 0, true)
KITE_FLIP_DEFINE(CCTransitionZoomFlipY, kCCTransitionOrientationUpOver, 90, 90, true)
KITE_FLIP_DEFINE(CCTransitionZoomFlipAngular, kCCTransitionOrientationRightOver, -45, 45, true)

#undef KITE_FLIP_DEFINE

// ------------------------------------------------------------ fades

CCTransitionFade* CCTransitionFade::create(float t, CCScene* scene, const ccColor3B& color) {
    return Made<CCTransitionFade>(t, scene, color);
}

CCTransitionFade* CCTransitionFade::create(float t, CCScene* scene) { return create(t, scene, ccBLACK); }

bool CCTransitionFade::initWithDuration(float t, CCScene* scene, const ccColor3B& color) {
    if (!CCTransitionScene::initWithDuration(t, scene)) return false;
    // Alpha 0: the layer starts clear and CCFadeIn takes it to opaque.
    m_tColor = ccc4(color.r, color.g, color.b, 0);
    return true;
}

bool CCTransitionFade::initWithDuration(float t, CCScene* scene) { return initWithDuration(t, scene, ccBLACK); }

void CCTransitionFade::onEnter() {
    CCTransitionScene::onEnter();
    if (!m_pInScene || !m_pOutScene) return;
    CCLayerColor* layer = CCLayerColor::create(m_tColor);
    // The layer is the window's size and drawn from its own origin; the
    // window's lower-left corner is the origin only under the perspective
    // projection. Under the centred 2D one it lies half a window down and
    // left, and a layer at the origin would cover just the top-right quarter.
    CCDirector* director = CCDirector::sharedDirector();
    if (director->getProjection() == kCCDirectorProjection2D) {
        const CCSize& s = director->getWinSize();
        layer->setPosition(ccp(-s.width / 2, -s.height / 2));
    }
    // The in-scene stays hidden until the colour covers the screen; hideOutShowIn swaps the scenes
    // at the midpoint.
    m_pInScene->setVisible(false);
    // At z-order 2 the layer draws after the transition's own draw, where both scenes are visited,
    // so it covers them.
    addChild(layer, 2, kSceneFade);
    // With a duration of 1: the colour fades in from 0 to 0.5 s, the scenes swap, it fades out
    // from 0.5 to 1 s, then finish runs.
    layer->runAction(CCSequence::create(CCFadeIn::create(m_fDuration / 2),
                                        CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
                                        CCFadeOut::create(m_fDuration / 2), Finish(this), NULL));
}

void CCTransitionFade::onExit() {
    CCTransitionScene::onExit();
    // The colour layer comes off when the transition leaves the director.
    removeChildByTag(kSceneFade, false);
}

KITE_TRANSITION_DEFINE_CREATE(CCTransitionCrossFade)

namespace {

// A snapshot of `scene` the size of the window, centred on it; null when
// the texture cannot be made.
CCRenderTexture* Snapshot(CCScene* scene) {
    const CCSize& s = CCDirector::sharedDirector()->getWinSize();
    // The window size is cut to whole pixels for the texture.
    CCRenderTexture* texture = CCRenderTexture::create(static_cast<int>(s.width), static_cast<int>(s.height));
    if (!texture) return nullptr;
    texture->getSprite()->setAnchorPoint(ccp(0.5f, 0.5f));
    texture->setPosition(ccp(s.width / 2, s.height / 2));
    texture->setAnchorPoint(ccp(0.5f, 0.5f));
    // The scene is drawn once, now: the fade shows this still picture, not the live scene.
    texture->begin();
    scene->visit();
    texture->end();
    return texture;
}

}  // namespace

void CCTransitionCrossFade::onEnter() {
    CCTransitionScene::onEnter();
    if (!m_pInScene || !m_pOutScene) return;
    CCLayerColor* layer = CCLayerColor::create(ccc4(0, 0, 0, 0));

    CCRenderTexture* inTexture = Snapshot(m_pInScene);
    // The out-scene's snapshot is tried only when the in-scene's worked.
    CCRenderTexture* outTexture = inTexture ? Snapshot(m_pOutScene) : nullptr;
    if (!inTexture || !outTexture) {
        // Without both snapshots there is nothing to fade: hand over at once
        // so the scene changes and touches come back.
        CCLog(kLogError, "CCTransitionCrossFade: no render texture for a snapshot, ending the transition at once");
        // finish only schedules the hand-over, so the scenes change on the next tick.
        finish();
        return;
    }

    // The in-scene's snapshot is added first and blended additively; the out-scene's, added
    // second, is drawn over it by its own alpha, so as that alpha falls the in-scene shows
    // through.
    ccBlendFunc add = {GL_ONE, GL_ONE};
    ccBlendFunc over = {GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA};
    inTexture->getSprite()->setBlendFunc(add);
    outTexture->getSprite()->setBlendFunc(over);
    layer->addChild(inTexture);
    layer->addChild(outTexture);
    inTexture->getSprite()->setOpacity(255);
    outTexture->getSprite()->setOpacity(255);

    // Only the out-scene's snapshot fades, from 255 to 0 over the whole duration; then the real
    // scenes swap visibility and finish runs.
    outTexture->getSprite()->runAction(
        CCSequence::create(CCFadeTo::create(m_fDuration, 0),
                           CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn)),
                           Finish(this), NULL));
    addChild(layer, 2, kSceneFade);
}

void CCTransitionCrossFade::onExit() {
    removeChildByTag(kSceneFade, false);
    CCTransitionScene::onExit();
}

// An empty draw: the live scenes are not visited during the cross-fade, and only the snapshot
// layer, a child, is drawn.
void CCTransitionCrossFade::draw() {}

// ------------------------------------------------------------ grids

ccGridSize TransitionTileGrid(const CCSize& winSize) {
    // The grid has 12 rows and 12 × aspect columns, cut to a whole number: for a window of 960 ×
    // 640 the aspect is 1.5, giving 18 × 12 tiles.
    const float aspect = winSize.width / winSize.height;
    return ccg(static_cast<int>(12.0f * aspect), 12);
}

KITE_TRANSITION_DEFINE_CREATE(CCTransitionTurnOffTiles)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionSplitCols)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionSplitRows)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionFadeTR)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionFadeBL)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionFadeUp)
KITE_TRANSITION_DEFINE_CREATE(CCTransitionFadeDown)

void CCTransitionTurnOffTiles::onEnter() {
    CCTransitionScene::onEnter();
    if (!m_pInScene || !m_pOutScene) return;
    // The tiles turn off on the out-scene, which is drawn on top, and reveal the in-scene beneath;
    // the grid stops after finish.
    CCActionInterval* tiles = CCTurnOffTiles::create(TransitionTileGrid(WinSize()), m_fDuration);
    m_pOutScene->runAction(
        CCSequence::create(easeActionWithAction(tiles), Finish(this), CCStopGrid::create(), NULL));
}

// The out-scene carries the grid: it is drawn over the in-scene.
void CCTransitionTurnOffTiles::sceneOrder() { m_bIsInSceneOnTop = false; }

CCActionInterval* CCTransitionTurnOffTiles::easeActionWithAction(CCActionInterval* action) { return action; }

void CCTransitionSplitCols::onEnter() {
    CCTransitionScene::onEnter();
    if (!m_pInScene || !m_pOutScene) return;
    m_pInScene->setVisible(false);
    CCActionInterval* split = action();
    CCActionInterval* seq = static_cast<CCActionInterval*>(CCSequence::create(
        split, CCCallFunc::create(this, callfunc_selector(CCTransitionScene::hideOutShowIn)), split->reverse(),
        NULL));
    // The grid action runs on the transition itself, so both scenes are drawn through it: with d =
    // 1 the columns split over 0.5 s, the scenes swap, and they close again over 0.5 s, all under
    // one ease-in-out at rate 3.
    runAction(CCSequence::create(easeActionWithAction(seq), Finish(this), CCStopGrid::create(), NULL));
}

CCActionInterval* CCTransitionSplitCols::action() { return CCSplitCols::create(3, m_fDuration / 2.0f); }

CCActionInterval* CCTransitionSplitCols::easeActionWithAction(CCActionInterval* action) {
    return CCEaseInOut::create(action, 3.0f);
}

// This differs from the column split only in splitting 3 rows.
CCActionInterval* CCTransitionSplitRows::action() { return CCSplitRows::create(3, m_fDuration / 2.0f); }

void CCTransitionFadeTR::onEnter() {
    CCTransitionScene::onEnter();
    if (!m_pInScene || !m_pOutScene) return;
    // The out-scene, drawn over the in-scene, fades tile by tile, and each faded tile shows the
    // in-scene below.
    CCActionInterval* tiles = actionWithSize(TransitionTileGrid(WinSize()));
    m_pOutScene->runAction(
        CCSequence::create(easeActionWithAction(tiles), Finish(this), CCStopGrid::create(), NULL));
}

void CCTransitionFadeTR::sceneOrder() { m_bIsInSceneOnTop = false; }

CCActionInterval* CCTransitionFadeTR::easeActionWithAction(CCActionInterval* action) { return action; }

// Only the direction of the tile fade differs among these four classes: each defines just this
// method here.
CCActionInterval* CCTransitionFadeTR::actionWithSize(const ccGridSize& size) {
    return CCFadeOutTRTiles::create(size, m_fDuration);
}
CCActionInterval* CCTransitionFadeBL::actionWithSize(const ccGridSize& size) {
    return CCFadeOutBLTiles::create(size, m_fDuration);
}
CCActionInterval* CCTransitionFadeUp::actionWithSize(const ccGridSize& size) {
    return CCFadeOutUpTiles::create(size, m_fDuration);
}
CCActionInterval* CCTransitionFadeDown::actionWithSize(const ccGridSize& size) {
    return CCFadeOutDownTiles::create(size, m_fDuration);
}

#undef KITE_TRANSITION_DEFINE_CREATE

}  // namespace kite
