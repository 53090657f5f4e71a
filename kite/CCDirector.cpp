/*
 * Runs the engine's frame loop and owns what each frame needs: scheduler, action manager, input
 * dispatchers, scene stack, statistics labels and the services of the layers above. init() builds
 * them; each display-link tick calls mainLoop(), which draws one frame through drawScene() (time
 * step, scheduler tick, pending scene switch, visits, buffer swap) and pops the autorelease pool.
 * Scene calls only queue the change in m_pNextScene; setNextScene() applies it inside the next
 * drawScene(). end() only sets a flag: the next mainLoop() runs purgeDirector(), whose final
 * release() destroys the director, and the destructor stops the service threads and workers before
 * releasing everything else.
 */
#include "kite/CCDirector.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstdio>
#include <typeinfo>

#include "enginesrc/log/_logmodule.h"
#include "kite/CCConfiguration.h"
#include "kite/CCScheduler.h"
#include "kite/actions/CCActionManager.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCString.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/mat4.h"
#include "kite/kazmath/vec3.h"
#include "kite/kazmath/vec4.h"
#include "kite/keypad_dispatcher/CCKeypadDispatcher.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCAccelerometerDelegate.h"
#include "kite/platform/CCApplicationProtocol.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCEGLViewProtocol.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/stat/PerformanceModule.h"
#include "kite/support/CCNotificationCenter.h"
#include "kite/support/CCWorkerStops.h"
#include "kite/support/CCPointMath.h"
#include "kite/support/CCUserDefault.h"
#include "kite/support/NumberCast.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {

// Draw calls counted by the renderers; showStats() zeroes it every call, updated labels or not.
unsigned int g_uNumberOfDraws = 0;
unsigned int g_uNumberOfChildDraws = 0;

namespace {

// Created by sharedDirector(); cleared by the destructor only when the director being destroyed is
// this one.
CCDisplayLinkDirector* s_SharedDirector = nullptr;

// Room for the longest statistics text, "%4d, %4d, %4d" of three ints.
const size_t kStatsTextSize = 64;
// The statistics labels are re-rendered at most this often.
const float kStatsInterval = 0.5f;
// A 2D world of w × h spans -w/2..w/2 and -h/2..h/2; depth covers what nodes
// use for their vertex z.
const float kOrthoNear = -1024.0f;
// Worked through Centred2D: a view 640 high has zeye 554.3, under 1024, so depth spans
// -1024..1024.
const float kOrthoFar = 1024.0f;
// A paused director still ticks, slowly, so the pool drains and the
// statistics keep sampling.
const double kPausedInterval = 1 / 4.0;

// Takes the pointer by reference and nulls it, so a second SafeRelease of the same member, from
// purge and then destructor, does nothing.
template <class T>
void SafeRelease(T*& p) {
    if (p) p->release();
    p = nullptr;
}

// The game scene's cameras look at the world's plane from zeye (0.866 of the
// view's height) above it. Past 1182 points of height that plane would lie
// beyond the far end and a tall window would show nothing under those
// cameras, so there the depth reaches as far past the plane as it reaches
// past the centre otherwise; shorter views keep the plain range.
kmMat4 Centred2D(const CCSize& size, float zeye) {
    // Height 1200: zeye = 1200 × 0.866 = 1039.2, not under 1024, so far = 2063.2; height 640 keeps
    // 1024.
    const float zFar = zeye < kOrthoFar ? kOrthoFar : zeye + kOrthoFar;
    kmMat4 ortho;
    // Centred: a 960 × 640 view spans -480..480 and -320..320, with the world origin in the middle
    // of the screen.
    kmMat4OrthographicProjection(&ortho, -size.width / 2, size.width / 2, -size.height / 2, size.height / 2,
                                 kOrthoNear, zFar);
    return ortho;
}

kmMat4 Perspective3D(const CCSize& size, float zeye) {
    kmMat4 perspective;
    // A 60° field of view seen from zeye puts exactly the view's height in frame at z = 0; the far
    // plane at twice that distance leaves the plane halfway through the depth range.
    kmMat4PerspectiveProjection(&perspective, 60, size.width / size.height, 0.1f, zeye * 2);
    return perspective;
}

// T = projection × model-view, the tops of the two stacks.
kmMat4 GLToClipTransform() {
    kmMat4 projection, modelview, transform;
    kmGLGetMatrix(KM_GL_PROJECTION, &projection);
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    // Projection on the left: a point goes through the model-view first, then the projection.
    kmMat4Multiply(&transform, &projection, &modelview);
    return transform;
}

// How the statistics labels are made, registered by the label's layer.
CCDirector::StatsLabelMaker s_statsLabelMaker = nullptr;

// A statistics label shows the text from its next visit on.
void SetLabelText(CCNode* label, const char* text) {
    // A label that is null or does not take text keeps what it shows.
    if (CCLabelProtocol* protocol = dynamic_cast<CCLabelProtocol*>(label)) protocol->setString(text);
}

// A point through a projective transform, divided by its w.
kmVec4 TransformPoint(const kmMat4& m, float x, float y, float z) {
    kmVec4 in, out;
    kmVec4Fill(&in, x, y, z, 1.0f);
    kmVec4Transform(&out, &in, &m);
    // w of 0 is left undivided rather than dividing by zero, and w of 1 needs no division; e.g.
    // (2, 4, 0, 2) becomes (1, 2, 0).
    if (out.w != 0.0f && out.w != 1.0f) {
        out.x /= out.w;
        out.y /= out.w;
        out.z /= out.w;
    }
    return out;
}

}  // namespace

// ------------------------------------------------------------ life

CCDirector::CCDirector()
    : m_pScheduler(nullptr),
      m_pActionManager(nullptr),
      m_pTouchDispatcher(nullptr),
      m_pKeypadDispatcher(nullptr),
      m_pAccelerometer(nullptr),
      m_bPurgeDirecotorInNextLoop(false),
      m_pobOpenGLView(nullptr),
      m_dAnimationInterval(0),
      m_dOldAnimationInterval(0),
      m_bDisplayStats(false),
      m_bDisplayStatsUserSet(false),
      m_fAccumDt(0),
      m_fFrameRate(0),
      m_pFPSLabel(nullptr),
      m_pSPFLabel(nullptr),
      m_pDrawsLabel(nullptr),
      m_pCPULabel(nullptr),
      m_pMemLabel(nullptr),
      m_pParticleLabel(nullptr),
      m_bPaused(false),
      m_uTotalFrames(0),
      m_uFrames(0),
      m_fSecondsPerFrame(0),
      m_pRunningScene(nullptr),
      m_pNextScene(nullptr),
      m_bSendCleanupToScene(false),
      m_pobScenesStack(nullptr),
      m_pLastUpdate(nullptr),
      m_fDeltaTime(0),
      m_bNextDeltaTimeZero(false),
      m_eProjection(kCCDirectorProjection2D),
      m_fContentScaleFactor(1.0f),
      m_pszFPS(nullptr),
      m_pNotificationNode(nullptr),
      m_pProjectionDelegate(nullptr),
      m_serviceHooks{},
      m_pServices{},
      m_pEngTime(nullptr),
      m_obBackColor{0, 0, 0, 1},
      m_pScriptsLoader(nullptr),
      m_pLogModule(nullptr),
      m_bRunAsRobot(false),
      m_bUseAddToBatchNode(true),
      m_nEngineRevision(0),
      m_nPixelPickMode(1) {}

// The shared director is always the display-link kind; init() runs once, with creation.
CCDirector* CCDirector::sharedDirector() {
    if (!s_SharedDirector) {
        s_SharedDirector = new CCDisplayLinkDirector();
        s_SharedDirector->init();
    }
    return s_SharedDirector;
}

bool CCDirector::init() {
    // Logged before any client log exists; the application repeats it once
    // it has opened client.log.
    CCLog(kLogInfo, "kite: %s", kiteVersion());

    // Engine time, stepped at the start of each drawScene() and read by getEngTime().
    m_pEngTime = new TimerHolder();

    m_pRunningScene = nullptr;
    m_pNextScene = nullptr;
    m_pNotificationNode = nullptr;
    // 60 frames a second by default; the old interval is what resume() returns to after a pause.
    m_dAnimationInterval = 1.0 / 60;
    m_dOldAnimationInterval = m_dAnimationInterval;
    m_pobScenesStack = new CCArray();
    m_pobScenesStack->init();
    m_eProjection = kCCDirectorProjection2D;
    m_pProjectionDelegate = nullptr;
    m_fAccumDt = 0;
    m_fFrameRate = 0;
    m_bDisplayStats = false;
    m_bDisplayStatsUserSet = false;
    m_uFrames = 0;
    m_uTotalFrames = 0;
    // One buffer reused for every statistics label's text, each label taking its text before the
    // next is formatted.
    m_pszFPS = new char[kStatsTextSize];
    m_pLastUpdate = new cc_timeval{0, 0};
    m_bPaused = false;
    m_bPurgeDirecotorInNextLoop = false;
    m_obWinSizeInPoints = CCSizeZero;
    m_pobOpenGLView = nullptr;
    m_fContentScaleFactor = 1.0f;

    m_pScheduler = new CCScheduler();

    m_pActionManager = new CCActionManager();
    // The action manager is ticked by the scheduler, at system priority, like the services below.
    m_pScheduler->scheduleUpdateForTarget(m_pActionManager, kCCPrioritySystem, false);

    m_pTouchDispatcher = new CCTouchDispatcher();
    m_pTouchDispatcher->init();

    m_pKeypadDispatcher = new CCKeypadDispatcher();
    m_pAccelerometer = new CCAccelerometer();

    // The later layers' services, in slot order: resource service, texture
    // decoder, csprite, skeleton and mesh managers, particle data.
    for (int slot = 0; slot < kCCServiceSlotCount; ++slot) {
        // A slot whose hooks have no start gets no service and stays null; every later hook call
        // checks for that.
        m_serviceHooks[slot] = CCGetEngineService(static_cast<CCEngineServiceSlot>(slot));
        if (!m_serviceHooks[slot].start) continue;
        m_pServices[slot] = m_serviceHooks[slot].start(this);
        if (m_pServices[slot]) m_pScheduler->scheduleUpdateForTarget(m_pServices[slot], kCCPrioritySystem, false);
    }

    m_pLogModule = new LogModule();
    m_pLogModule->Init();
    m_pLogModule->SetLogLevel(kLogDebug);

    m_bRunAsRobot = false;
    m_bUseAddToBatchNode = true;
    m_nPixelPickMode = 1;

    // The autorelease pool for objects made during frames; mainLoop() pops it every frame and the
    // destructor once more before the pool manager is purged.
    CCPoolManager::sharedPoolManager()->push();
    return true;
}

CCDirector::~CCDirector() {
    // Also here: a director may go without a purge (tools and tests).
    stopServiceThreads();
    // The workers of the layers above (HTTP, the game's TCP client, sound)
    // end while the services' threads wind down; both are done before the
    // log closes below, so their last lines are in it.
    if (s_SharedDirector == this) CCStopWorkers();
    // Pending autoreleased objects go before the pool manager itself.
    CCPoolManager::sharedPoolManager()->pop();
    CCPoolManager::purgePoolManager();

    // The services with threads are stopped before they are released.
    for (CCEngineServiceSlot slot :
         {kCCServiceCsprites, kCCServiceSkeletons, kCCServiceMeshes, kCCServiceTextureDecoder, kCCServiceResources})
        endService(slot);

    // From here each member ends null, so nothing later sees a freed pointer.
    releaseStatsLabels();
    SafeRelease(m_pRunningScene);
    SafeRelease(m_pNotificationNode);
    SafeRelease(m_pobScenesStack);
    SafeRelease(m_pScheduler);
    SafeRelease(m_pActionManager);
    SafeRelease(m_pTouchDispatcher);
    SafeRelease(m_pKeypadDispatcher);
    // Not reference counted: the director owns it outright, as setAccelerometer shows.
    delete m_pAccelerometer;
    m_pAccelerometer = nullptr;

    // These two end after the scenes and the scheduler are gone.
    endService(kCCServiceWaterEffect);
    endService(kCCServiceParticleData);

    delete m_pLastUpdate;
    m_pLastUpdate = nullptr;
    delete[] m_pszFPS;
    m_pszFPS = nullptr;
    delete m_pEngTime;
    m_pEngTime = nullptr;

    PerformanceModule::sharePerformance()->Stop();

    // A second director made by a tool or test does not clear the singleton it never was; the next
    // sharedDirector() creates a fresh one once this is cleared.
    if (s_SharedDirector == this) s_SharedDirector = nullptr;

    if (m_pLogModule) {
        // Writes out what is buffered in client.log and joins the writer;
        // the engine's log calls are unbound before the module goes.
        m_pLogModule->Release();
        CCCloseLog();
        delete m_pLogModule;
        m_pLogModule = nullptr;
    }

    // Tools and tests may run the engine without an application object.
    if (CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication()) app->Release();
}

// Runs once: purgeDirector() and then the destructor both call it, and the flag turns the second
// call into a return. Each slot with both a stop hook and a started service is stopped.
void CCDirector::stopServiceThreads() {
    if (m_bServiceThreadsStopped) return;
    m_bServiceThreadsStopped = true;
    for (int slot = 0; slot < kCCServiceSlotCount; ++slot)
        if (m_serviceHooks[slot].stop && m_pServices[slot]) m_serviceHooks[slot].stop(m_pServices[slot]);
}

// The end hook gets the slot's pointer as it is, null when start gave none; the slot is then
// cleared, so a second endService hands the hook null.
void CCDirector::endService(CCEngineServiceSlot slot) {
    if (m_serviceHooks[slot].end) m_serviceHooks[slot].end(m_pServices[slot]);
    m_pServices[slot] = nullptr;
}

long CCDirector::getClassTypeInfo() {
    // Hashed once from the type's name; every call answers the same id.
    static const long id = getHashCodeByString(typeid(CCDirector).name());
    return id;
}

// Only a flag: the current frame finishes with every member intact, and the next mainLoop()
// purges.
void CCDirector::end() { m_bPurgeDirecotorInNextLoop = true; }

void CCDirector::purgeDirector() {
    // Nothing a service's thread does from here on is delivered (the
    // services are ticked no more): their threads end while the scenes and
    // caches go, and the destructor's joins find them done or nearly.
    stopServiceThreads();
    // Unscheduled first, so no timer or update runs against scenes being torn down below.
    m_pScheduler->unscheduleAll();
    m_pTouchDispatcher->removeAllDelegates();

    if (m_pRunningScene) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        m_pRunningScene->cleanup();
        m_pRunningScene->release();
    }
    m_pRunningScene = nullptr;
    // The director never retained m_pNextScene itself (pushScene and replaceScene only store it),
    // so it is dropped, not released.
    m_pNextScene = nullptr;
    m_pobScenesStack->removeAllObjects();
    // m_pScriptsLoader is null once UnregistScriptsLoader has seen its engine go, which skips the
    // close.
    if (m_bCloseScriptsAtPurge && m_pScriptsLoader) m_pScriptsLoader->Close();

    // Marks the loop invalid, so a later setAnimationInterval does not restart it.
    stopAnimation();
    releaseStatsLabels();

    for (CCEngineServiceSlot slot :
         {kCCServiceBitmapFonts, kCCServiceAnimations, kCCServiceSpriteFrames, kCCServiceTextures})
        if (m_serviceHooks[slot].purge) m_serviceHooks[slot].purge();
    CCShaderCache::purgeSharedShaderCache();
    CCFileUtils::purgeFileUtils();
    CCConfiguration::purgeConfiguration();
    CCUserDefault::purgeSharedUserDefault();
    CCNotificationCenter::purgeNotificationCenter();
    // The cached GL state is forgotten, so later GL calls set each state anew rather than trusting
    // values from this director.
    ccGLInvalidateStateCache();

    if (m_pobOpenGLView) {
        // The view's end removes the frame driver's display link, so no tick
        // reaches this director once it is gone.
        CCEGLViewProtocol* view = m_pobOpenGLView;
        // Cleared before end() runs, so anything reached from end() no longer finds this view on
        // the director.
        m_pobOpenGLView = nullptr;
        view->end();
    }

    // The director's own reference: after this line no member may be touched.
    release();
}

// ------------------------------------------------------------ services

void CCDirector::setScheduler(CCScheduler* pScheduler) {
    // Same object: nothing to do. Otherwise the new one is retained before the old is released;
    // null leaves no scheduler.
    if (m_pScheduler == pScheduler) return;
    if (pScheduler) pScheduler->retain();
    SafeRelease(m_pScheduler);
    m_pScheduler = pScheduler;
}

void CCDirector::setActionManager(CCActionManager* pActionManager) {
    if (m_pActionManager == pActionManager) return;
    if (pActionManager) pActionManager->retain();
    SafeRelease(m_pActionManager);
    m_pActionManager = pActionManager;
}

void CCDirector::setTouchDispatcher(CCTouchDispatcher* pTouchDispatcher) {
    if (m_pTouchDispatcher == pTouchDispatcher) return;
    if (pTouchDispatcher) pTouchDispatcher->retain();
    SafeRelease(m_pTouchDispatcher);
    m_pTouchDispatcher = pTouchDispatcher;
}

void CCDirector::setKeypadDispatcher(CCKeypadDispatcher* pKeypadDispatcher) {
    // Retain first: giving the current dispatcher again must not free it.
    if (pKeypadDispatcher) pKeypadDispatcher->retain();
    SafeRelease(m_pKeypadDispatcher);
    m_pKeypadDispatcher = pKeypadDispatcher;
}

// Ownership passes to the director: the old one is deleted, and null leaves none.
void CCDirector::setAccelerometer(CCAccelerometer* pAccelerometer) {
    if (m_pAccelerometer == pAccelerometer) return;
    delete m_pAccelerometer;
    m_pAccelerometer = pAccelerometer;
}

// ------------------------------------------------------------ scenes

void CCDirector::runWithScene(CCScene* pScene) {
    // With a scene already running this is a replace; otherwise the scene is pushed and the loop
    // started, and it becomes the running scene in the next drawScene().
    if (!KITE_ASSERT(pScene != NULL,
                     "This command can only be used to start the CCDirector. There is already a scene present."))
        return;
    if (m_pRunningScene) {
        replaceScene(pScene);
        return;
    }
    pushScene(pScene);
    startAnimation();
}

// Two replaces in one frame: the second overwrites both the stack top and m_pNextScene, so the
// first scene is never entered.
void CCDirector::replaceScene(CCScene* pScene) {
    if (!KITE_ASSERT(m_pRunningScene, "Use runWithScene: instead to start the director")) return;
    if (!KITE_ASSERT(pScene != NULL, "the scene should not be null")) return;
    unsigned int count = m_pobScenesStack->count();
    if (count == 0) {
        // The last scene was popped and the director is ending.
        CCLog(kLogError, "replaceScene: no scene on the stack to replace");
        return;
    }
    m_bSendCleanupToScene = true;
    m_pobScenesStack->replaceObjectAtIndex(count - 1, pScene);
    m_pNextScene = pScene;
}

// No cleanup: the covered scene stays on the stack for popScene() to return to.
void CCDirector::pushScene(CCScene* pScene) {
    if (!KITE_ASSERT(pScene, "the scene should not null")) return;
    m_bSendCleanupToScene = false;
    m_pobScenesStack->addObject(pScene);
    m_pNextScene = pScene;
}

// Stack [A, B, C] running C: C is removed, B becomes next, and C gets cleanup when the switch
// happens; popping the last scene ends the director.
void CCDirector::popScene() {
    if (!KITE_ASSERT(m_pRunningScene != NULL, "running scene should not null")) return;
    if (m_pobScenesStack->count() > 0) m_pobScenesStack->removeLastObject();
    unsigned int count = m_pobScenesStack->count();
    if (count == 0) {
        end();
    } else {
        m_bSendCleanupToScene = true;
        m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->objectAtIndex(count - 1));
    }
}

// Stack [A, B, C]: C and B are exited (when running) and cleaned up here, and A becomes next;
// cleanup is not sent again at the switch. A stack of one ends the director.
void CCDirector::popToRootScene() {
    if (!KITE_ASSERT(m_pRunningScene != NULL, "A running Scene is needed")) return;
    unsigned int count = m_pobScenesStack->count();
    if (count == 1) {
        m_pobScenesStack->removeLastObject();
        end();
        return;
    }
    if (count == 0) return;
    while (count > 1) {
        CCScene* current = static_cast<CCScene*>(m_pobScenesStack->lastObject());
        if (current->isRunning()) {
            current->onExitTransitionDidStart();
            current->onExit();
        }
        current->cleanup();
        m_pobScenesStack->removeLastObject();
        --count;
    }
    m_pNextScene = static_cast<CCScene*>(m_pobScenesStack->lastObject());
    m_bSendCleanupToScene = false;
}

void CCDirector::setNextScene() {
    // Both read before the swap, so they describe the outgoing and the incoming scene.
    bool runningIsTransition = m_pRunningScene && m_pRunningScene->isTransition();
    bool newIsTransition = m_pNextScene && m_pNextScene->isTransition();

    // A transition takes over the outgoing scene and ends it itself.
    if (!newIsTransition && m_pRunningScene) {
        m_pRunningScene->onExitTransitionDidStart();
        m_pRunningScene->onExit();
        if (m_bSendCleanupToScene) m_pRunningScene->cleanup();
    }

    // Retained before the old one goes: the next scene may be held only by
    // the running-scene reference.
    CCScene* next = m_pNextScene;
    if (next) next->retain();
    if (m_pRunningScene) m_pRunningScene->release();
    m_pRunningScene = next;
    m_pNextScene = nullptr;

    // When the outgoing scene was a transition, the new scene's enter callbacks are not called
    // here.
    if (!runningIsTransition && m_pRunningScene) {
        m_pRunningScene->onEnter();
        m_pRunningScene->onEnterTransitionDidFinish();
        m_pRunningScene->resetSap();
    }
}

// ------------------------------------------------------------ frames

void CCDirector::pause() {
    // Idempotent: a second pause would save the paused interval as the one to return to.
    if (m_bPaused) return;
    m_dOldAnimationInterval = m_dAnimationInterval;
    setAnimationInterval(kPausedInterval);
    m_bPaused = true;
}

void CCDirector::resume() {
    if (!m_bPaused) return;
    // The last-update time is reset, so the paused span is not counted as the first frame's delta.
    setAnimationInterval(m_dOldAnimationInterval);
    CCTime::gettimeofdayKite(m_pLastUpdate, nullptr);
    m_bPaused = false;
    m_fDeltaTime = 0;
}

void CCDirector::calculateDeltaTime() {
    cc_timeval now;
    CCTime::gettimeofdayKite(&now, nullptr);
    // A one-shot request: exactly one frame gets a zero step.
    if (m_bNextDeltaTimeZero) {
        m_fDeltaTime = 0;
        m_bNextDeltaTimeZero = false;
    } else {
        // No upper clamp: a frame after a stall gets the whole stall.
        m_fDeltaTime = (now.tv_sec - m_pLastUpdate->tv_sec) + (now.tv_usec - m_pLastUpdate->tv_usec) / 1000000.0f;
        // A clock set back gives no negative step. Last 10.9 s, now 11.1 s: (11 − 10) + (100000 −
        // 900000) / 1e6 = 0.2 s.
        m_fDeltaTime = std::max(0.0f, m_fDeltaTime);
    }
    *m_pLastUpdate = now;
}

void CCDirector::drawScene() {
    // Depth is cleared too, as setDepthTest turns the depth test on.
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

    m_pEngTime->Update();
    calculateDeltaTime();

    // Before the tick and the visits: the draw count it shows and then zeroes is the previous
    // frame's.
    if (m_bDisplayStats) showStats();

    // Paused: the scene is still drawn but timers and actions do not advance.
    if (!m_bPaused) {
        PerformanceModule::sharePerformance()->ClearParticleSystemCounter();
        // Held for the tick: a callback may replace the director's scheduler.
        CCScheduler* scheduler = m_pScheduler;
        // Retained around the tick, so a callback that calls setScheduler cannot free the
        // scheduler while it runs.
        scheduler->retain();
        scheduler->update(m_fDeltaTime);
        scheduler->release();
    }

    // After the tick: a scene pushed or replaced by a callback in this tick is already the one
    // visited this frame.
    if (m_pNextScene) setNextScene();

    // Robot mode ticks and switches scenes but draws no scene.
    if (m_pRunningScene && !m_bRunAsRobot) m_pRunningScene->visit();

    if (m_bDisplayStats) {
        // After the scene, so the labels are drawn over it; the notification node comes after
        // them.
        CCNode* labels[] = {m_pDrawsLabel, m_pFPSLabel, m_pSPFLabel, m_pCPULabel, m_pMemLabel, m_pParticleLabel};
        for (CCNode* label : labels)
            if (label) label->visit();
    }

    if (m_pNotificationNode) m_pNotificationNode->visit();

    ++m_uTotalFrames;

    if (m_pobOpenGLView) m_pobOpenGLView->swapBuffers();

    // After the swap: m_pLastUpdate was set at this frame's start, so this is the frame's own work
    // time, shown by the SPF label at its next update.
    if (m_bDisplayStats) calculateMPF();
}

void CCDirector::calculateMPF() {
    cc_timeval now;
    CCTime::gettimeofdayKite(&now, nullptr);
    m_fSecondsPerFrame = (now.tv_sec - m_pLastUpdate->tv_sec) + (now.tv_usec - m_pLastUpdate->tv_usec) / 1000000.0f;
}

double CCDirector::getEngTime() const { return m_pEngTime->GetNowTime(); }

uint32_t CCDirector::getEngTimeI() const { return m_pEngTime->GetNowTimeI(); }

// ------------------------------------------------------------ statistics

void CCDirector::setStatsLabelMaker(StatsLabelMaker maker) { s_statsLabelMaker = maker; }

CCDirector::StatsLabelMaker CCDirector::getStatsLabelMaker() { return s_statsLabelMaker; }

// Records that the user chose, whatever the value.
void CCDirector::setDisplayStats(bool bDisplayStats) {
    m_bDisplayStats = bDisplayStats;
    m_bDisplayStatsUserSet = true;
}

void CCDirector::releaseStatsLabels() {
    SafeRelease(m_pFPSLabel);
    SafeRelease(m_pSPFLabel);
    SafeRelease(m_pDrawsLabel);
    SafeRelease(m_pCPULabel);
    SafeRelease(m_pMemLabel);
    SafeRelease(m_pParticleLabel);
}

// Labels change only once more than 0.5 s has gathered: 31 frames over 0.51 s shows 60.8. Memory
// is shown in MiB (>> 20), particle texture size in KiB (>> 10). Without an FPS, SPF or draws
// label nothing is updated, but frames and time keep gathering.
void CCDirector::showStats() {
    ++m_uFrames;
    m_fAccumDt += m_fDeltaTime;

    if (m_bDisplayStats && m_pFPSLabel && m_pSPFLabel && m_pDrawsLabel && m_fAccumDt > kStatsInterval) {
        std::snprintf(m_pszFPS, kStatsTextSize, "%.3f", m_fSecondsPerFrame);
        SetLabelText(m_pSPFLabel, m_pszFPS);

        m_fFrameRate = m_uFrames / m_fAccumDt;
        m_uFrames = 0;
        m_fAccumDt = 0;

        std::snprintf(m_pszFPS, kStatsTextSize, "%.1f", m_fFrameRate);
        SetLabelText(m_pFPSLabel, m_pszFPS);

        std::snprintf(m_pszFPS, kStatsTextSize, "%4lu", static_cast<unsigned long>(g_uNumberOfDraws));
        SetLabelText(m_pDrawsLabel, m_pszFPS);

        if (m_pCPULabel) {
            CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication();
            std::snprintf(m_pszFPS, kStatsTextSize, "%4d", app ? app->getCpuUsage() : 0);
            SetLabelText(m_pCPULabel, m_pszFPS);
        }
        if (m_pMemLabel) {
            CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication();
            std::snprintf(m_pszFPS, kStatsTextSize, "%4lld",
                          static_cast<long long>((app ? app->getMemoryUsage() : 0) >> 20));
            SetLabelText(m_pMemLabel, m_pszFPS);
        }
        if (m_pParticleLabel) {
            PerformanceModule* stats = PerformanceModule::sharePerformance();
            std::snprintf(m_pszFPS, kStatsTextSize, "%4d, %4d, %4d", static_cast<int>(stats->GetPSTechCount()),
                          static_cast<int>(stats->GetPSNodeCount()), static_cast<int>(stats->GetPSTexCount() >> 10));
            SetLabelText(m_pParticleLabel, m_pszFPS);
        }
    }
    // Zeroed every frame, so a label update shows the draws of one frame, not a sum since the last
    // update.
    g_uNumberOfDraws = 0;
}

void CCDirector::createStatsLabel() {
    // Labels already made are released before new ones are made, so a rebuild does not leak the
    // old ones.
    if (m_pFPSLabel && m_pSPFLabel) {
        releaseStatsLabels();
        CCFileUtils::sharedFileUtils()->purgeCachedEntries();
    }
    const CCSize& size = m_obWinSizeInPoints;
    // A script may set any finite design size: the integers saturate.
    int fontSize = SaturatingInt(std::min(size.width, size.height) / 320.0f * 12);

    auto make = [fontSize](const char* text) -> CCNode* {
        // Null when no maker is registered; such a label is skipped everywhere below.
        CCNode* label = s_statsLabelMaker ? s_statsLabelMaker(text, "Arial", static_cast<float>(fontSize)) : nullptr;
        if (label) label->retain();
        return label;
    };
    m_pFPSLabel = make("00.0");
    m_pSPFLabel = make("0.000");
    m_pDrawsLabel = make("000");
    m_pCPULabel = make("000");
    m_pMemLabel = make("000");
    m_pParticleLabel = make("000");

    // The lower-left corner of the centred 2D projection.
    CCPoint offset = ccp(-(SaturatingInt(size.width) / 2), -(SaturatingInt(size.height) / 2));
    struct Row {
        CCNode* label;
        int k;
        float dx;
    };
    const Row rows[] = {{m_pFPSLabel, 1, 0},  {m_pSPFLabel, 3, 0}, {m_pDrawsLabel, 5, 0},
                        {m_pCPULabel, 7, 0},  {m_pMemLabel, 9, 0}, {m_pParticleLabel, 11, 100}};
    for (const Row& row : rows) {
        if (!row.label) continue;
        const CCSize& cs = row.label->getContentSize();
        // Odd k stacks the rows: each label's centre sits k half-heights above the corner, so FPS
        // fills the first row, SPF the second, and so on; the particle label is also moved 100 to
        // the right.
        row.label->setPosition(ccpAdd(offset, ccp(cs.width / 2 + row.dx, cs.height * row.k / 2)));
    }
}

// ------------------------------------------------------------ view

void CCDirector::setOpenGLView(CCEGLViewProtocol* pobOpenGLView) {
    if (!KITE_ASSERT(pobOpenGLView, "opengl view should not be null")) return;
    if (m_pobOpenGLView == pobOpenGLView) return;

    // The director owns its view: the old one is deleted, not released.
    delete m_pobOpenGLView;
    m_pobOpenGLView = pobOpenGLView;
    // The design resolution, not the pixel size, is the size in points everything below uses.
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();
    createStatsLabel();
    setGLDefaultValues();
    m_pobOpenGLView->setTouchDelegate(m_pTouchDispatcher);
    m_pTouchDispatcher->setDispatchEvents(true);
}

// Blending, depth, projection, then the stored clear colour, which starts opaque black.
void CCDirector::setGLDefaultValues() {
    KITE_ASSERT(m_pobOpenGLView, "opengl view should not be null");
    setAlphaBlending(true);
    setDepthTest(true);
    setProjection(m_eProjection);
    glClearColor(m_obBackColor.r, m_obBackColor.g, m_obBackColor.b, m_obBackColor.a);
}

void CCDirector::setAlphaBlending(bool bOn) {
    // GL_ONE for the source: colours are taken as premultiplied by alpha. Off, the source replaces
    // what is there.
    if (bOn)
        ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    else
        ccGLBlendFunc(GL_ONE, GL_ZERO);
}

void CCDirector::setDepthTest(bool bOn) {
    if (bOn) {
        glClearDepthf(1.0f);
        glEnable(GL_DEPTH_TEST);
        glDepthFunc(GL_LEQUAL);
    } else {
        glDisable(GL_DEPTH_TEST);
    }
}

// √3 / 2 of the height: at that distance a 60° field of view frames the whole height. A view 640
// high gives 554.3.
float CCDirector::getZEye() { return m_obWinSizeInPoints.height * 0.8660254f; }

void CCDirector::setProjection(ccDirectorProjection kProjection) {
    CCSize size = m_obWinSizeInPoints;
    // The viewport is set first, from the same size in points.
    if (m_pobOpenGLView) m_pobOpenGLView->setViewPortInPoints(0, 0, size.width, size.height);

    switch (kProjection) {
        case kCCDirectorProjection2D: {
            kmGLMatrixMode(KM_GL_PROJECTION);
            kmGLLoadIdentity();
            kmMat4 ortho = Centred2D(size, getZEye());
            kmGLMultMatrix(&ortho);
            kmGLMatrixMode(KM_GL_MODELVIEW);
            kmGLLoadIdentity();
            break;
        }
        case kCCDirectorProjection3D: {
            float zeye = getZEye();
            kmGLMatrixMode(KM_GL_PROJECTION);
            kmGLLoadIdentity();
            kmMat4 perspective = Perspective3D(size, zeye);
            kmGLMultMatrix(&perspective);
            kmGLMatrixMode(KM_GL_MODELVIEW);
            kmGLLoadIdentity();
            // Unlike the centred 2D projection, the eye sits over the window's centre, so the
            // world origin lands at the lower-left corner.
            kmVec3 eye{size.width / 2, size.height / 2, zeye};
            kmVec3 center{size.width / 2, size.height / 2, 0.0f};
            kmVec3 up{0.0f, 1.0f, 0.0f};
            kmMat4 lookAt;
            kmMat4LookAt(&lookAt, &eye, &center, &up);
            kmGLMultMatrix(&lookAt);
            break;
        }
        case kCCDirectorProjectionCustom:
            // With no delegate, both matrices stay as they were.
            if (m_pProjectionDelegate) m_pProjectionDelegate->updateProjection();
            break;
        default:
            CCLog(kLogError, "kite: unknown director projection %d", static_cast<int>(kProjection));
            break;
    }
    // Stored even for an unknown value, after the error is logged.
    m_eProjection = kProjection;
    ccSetProjectionMatrixDirty();
}

void CCDirector::updateViewport() {
    if (!m_pobOpenGLView) return;
    m_obWinSizeInPoints = m_pobOpenGLView->getDesignResolutionSize();
    createStatsLabel();
    CCSize size = m_obWinSizeInPoints;
    m_pobOpenGLView->setViewPortInPoints(0, 0, size.width, size.height);

    kmGLMatrixMode(KM_GL_PROJECTION);
    kmGLLoadIdentity();
    // Unknown and custom projections get the 2D one here.
    kmMat4 projection =
        m_eProjection == kCCDirectorProjection3D ? Perspective3D(size, getZEye()) : Centred2D(size, getZEye());
    kmGLMultMatrix(&projection);

    // Keep the camera where the model-view's translation put it.
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmMat4 modelview;
    kmGLGetMatrix(KM_GL_MODELVIEW, &modelview);
    // Only the x and y translation survive: translation (-100, 50) puts the eye at (100, -50),
    // which again translates by (-100, 50); rotation, scale and z are replaced.
    float tx = modelview.mat[12];
    float ty = modelview.mat[13];
    float zeye = getZEye();
    kmVec3 eye{-tx, -ty, zeye};
    kmVec3 center{-tx, -ty, 0.0f};
    kmVec3 up{0.0f, 1.0f, 0.0f};
    kmMat4 lookAt;
    kmMat4LookAt(&lookAt, &eye, &center, &up);
    kmGLLoadMatrix(&lookAt);
    ccSetProjectionMatrixDirty();
}

void CCDirector::setBackColor(const ccColor4F& color) {
    // Stored, so setGLDefaultValues applies it again after a view change.
    m_obBackColor = color;
    glClearColor(color.r, color.g, color.b, color.a);
}

CCSize CCDirector::getWinSizeInPixels() const {
    // 480 × 320 points at a factor of 2 give 960 × 640.
    return CCSizeMake(m_obWinSizeInPoints.width * m_fContentScaleFactor,
                      m_obWinSizeInPoints.height * m_fContentScaleFactor);
}

CCSize CCDirector::getVisibleSize() {
    // Zero size with no view.
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleSize() : CCSizeZero;
}

CCPoint CCDirector::getVisibleOrigin() {
    return m_pobOpenGLView ? m_pobOpenGLView->getVisibleOrigin() : CCPointZero;
}

void CCDirector::setContentScaleFactor(float scaleFactor) {
    // An equal factor changes nothing; any other rebuilds the labels.
    if (scaleFactor == m_fContentScaleFactor) return;
    m_fContentScaleFactor = scaleFactor;
    createStatsLabel();
}

CCPoint CCDirector::convertToGL(const CCPoint& uiPoint) {
    if (!KITE_ASSERT(m_pobOpenGLView, "opengl view should not be null")) return uiPoint;
    kmMat4 transform = GLToClipTransform();
    kmMat4 inverse;
    kmMat4Inverse(&inverse, &transform);

    // Depth of the world's z = 0 plane in clip space.
    float zClip = transform.mat[14] / transform.mat[15];
    const CCSize& glSize = m_pobOpenGLView->getDesignResolutionSize();
    double clipX = 2.0 * uiPoint.x / glSize.width - 1.0;
    // The UI origin is top-left, y down: on a 960 × 640 design, (480, 0) becomes clip (0, 1), the
    // top centre.
    double clipY = 1.0 - 2.0 * uiPoint.y / glSize.height;
    kmVec4 gl = TransformPoint(inverse, static_cast<float>(clipX), static_cast<float>(clipY), zClip);
    return ccp(gl.x, gl.y);
}

CCPoint CCDirector::convertToUI(const CCPoint& glPoint) {
    if (!KITE_ASSERT(m_pobOpenGLView, "opengl view should not be null")) return glPoint;
    kmMat4 transform = GLToClipTransform();
    kmVec4 clip = TransformPoint(transform, glPoint.x, glPoint.y, 0.0f);
    const CCSize& glSize = m_pobOpenGLView->getDesignResolutionSize();
    // The reverse of convertToGL: clip (0, 0) becomes the centre of the design size, and clip y =
    // 1 the top row.
    return ccp(glSize.width * (clip.x * 0.5f + 0.5f), glSize.height * (0.5f - clip.y * 0.5f));
}

void CCDirector::setNotificationNode(CCNode* node) {
    // Retained before the old one goes, so setting the same node again keeps it; null removes it.
    if (node) node->retain();
    SafeRelease(m_pNotificationNode);
    m_pNotificationNode = node;
}

// ------------------------------------------------------------ engine additions

void CCDirector::UnregistScriptsLoader(CCScriptEngineProtocol* pEngine) {
    // Compares with the shared director's engine, so unregistering an engine that is not the
    // registered one does nothing.
    if (s_SharedDirector && s_SharedDirector->m_pScriptsLoader == pEngine)
        s_SharedDirector->m_pScriptsLoader = nullptr;
}

void CCDirector::ReloadAllScripts(bool bReport) {
    if (!m_pScriptsLoader) {
        CCLog(kLogWarning, "kite: ReloadAllScripts without a script engine (none registered, or it was destroyed)");
        return;
    }
    // Without an engine the call only warns; with one, the engine reloads each script.
    m_pScriptsLoader->HotUpdateAllScripts(bReport);
}

std::string CCDirector::getResourceRootPath() {
    CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication();
    // Empty text with no application object, as in tools and tests.
    return app ? app->getResourceRootPath() : std::string();
}

std::string CCDirector::getCachePath() {
    CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication();
    return app ? app->getCachePath() : std::string();
}

bool CCDirector::IsFileExist(CCString* pPath) {
    if (!KITE_ASSERT(pPath, "path should not be null")) return false;
    // The resource service's hook, absent until that service registers its hooks.
    bool (*fileExists)(const char*) = m_serviceHooks[kCCServiceResources].fileExists;
    if (!fileExists) {
        CCLog(kLogWarning, "kite: IsFileExist(%s) before a resource service registered itself", pPath->getCString());
        return false;
    }
    return fileExists(pPath->getCString());
}

void CCDirector::purgeCachedData() {
    if (m_serviceHooks[kCCServiceBitmapFonts].trim) m_serviceHooks[kCCServiceBitmapFonts].trim();
    // Textures are trimmed only when the shared director has a view; bitmap fonts and file-utility
    // entries are trimmed either way.
    if (s_SharedDirector && s_SharedDirector->getOpenGLView() && m_serviceHooks[kCCServiceTextures].trim)
        m_serviceHooks[kCCServiceTextures].trim();
    CCFileUtils::sharedFileUtils()->purgeCachedEntries();
}

// ------------------------------------------------------------ display link

void CCDisplayLinkDirector::mainLoop() {
    if (m_bPurgeDirecotorInNextLoop) {
        // Cleared first, so the purge runs once.
        m_bPurgeDirecotorInNextLoop = false;
        // Destroys this director: nothing below may touch a member.
        purgeDirector();
    } else if (!m_bInvalid && !m_bPaused) {
        drawScene();
    }
    // These run after a purge too, through singletons, and they run while paused, which keeps the
    // pool popped and the statistics sampled.
    PerformanceModule* stats = PerformanceModule::sharePerformance();
    stats->UpdatePerFrame();
    stats->ManualUpdate();
    CCPoolManager::sharedPoolManager()->pop();
}

void CCDisplayLinkDirector::setAnimationInterval(double dValue) {
    m_dAnimationInterval = dValue;
    // A stopped loop stays stopped; the new interval is kept for its next start.
    if (!m_bInvalid) {
        stopAnimation();
        startAnimation();
    }
}

void CCDisplayLinkDirector::startAnimation() {
    // The clock restarts here, so the first frame's delta does not include the stopped time.
    CCTime::gettimeofdayKite(m_pLastUpdate, nullptr);
    m_bInvalid = false;
    if (CCApplicationProtocol* app = CCApplicationProtocol::sharedApplication())
        app->setAnimationInterval(m_dAnimationInterval);
}

// Only a flag: mainLoop() skips drawing while it is set, and setAnimationInterval no longer
// restarts the loop.
void CCDisplayLinkDirector::stopAnimation() { m_bInvalid = true; }

}  // namespace kite
