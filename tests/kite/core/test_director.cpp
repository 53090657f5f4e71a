// The director: start-up, frame, purge and destruction orders against the
// doubles' record; scenes; pause, stall and robot mode; the engine clock.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "enginesrc/log/_logmodule.h"
#include "kite/CCConfiguration.h"
#include "kite/CCScheduler.h"
#include "kite/cocoa/CCString.h"
#include "kite/mesh/CCMesh.h"
#include "kite/mesh/CCSkeleton.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/resource/CCResService.h"
#include "tests/support/scratch_dir.h"
#include "kite/stat/PerformanceModule.h"
#include "kite/support/CCNotificationCenter.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"
#include "kite/platform/linux/CCDirectorCaller.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/kite/core/scheduler_probe.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::DirectorTest;
using test::Node;
using test::Scene;
using test::Sentinel;
using test::Transition;
using Calls = std::vector<std::string>;

// The order in which the service updates appear in the record on every tick; tests append the
// scene-specific calls after these.
const Calls kServiceTicks = {"CCActionManager::update", "ResService::update", "TexDecoder::update",
                             "CCResCspriteManager::update", "CCParticleDataManager::update"};

TEST_F(DirectorTest, StartsItsServicesInOrder) {
    test::LogCapture cap;
    Start();
    // Only these services record their construction in the doubles' record, in this order;
    // TexDecoder is started right after it is made.
    EXPECT_EQ(doubles::Record(),
              (Calls{"TexDecoder()", "TexDecoder::Start", "CCResCspriteManager()"}));
    EXPECT_NE(g_sharedSkeletonManger, nullptr) << "the mesh layer's managers are made with the director";
    EXPECT_NE(g_sharedMeshManger, nullptr);
    ASSERT_GE(cap.Count(), 1u);
    EXPECT_EQ(cap.Lines()[0].text, "kite: kite-2.1beta3-2.1.0") << "logged first, before any client log exists";
    EXPECT_EQ(cap.Lines()[0].level, kLogInfo);
    EXPECT_EQ(director->GetLogMoule()->GetLogLevel(), kLogDebug);
    EXPECT_EQ(CCPoolManager::sharedPoolManager()->poolCount(), 1u);
    EXPECT_EQ(director->getProjection(), kCCDirectorProjection2D);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    EXPECT_EQ(director->GetPixelPickMode(), 1);
    EXPECT_TRUE(director->isUseAddToBatchNode());

    // The services tick before anything else, in the order they were made.
    std::vector<std::string> probeLog;
    test::Probe* early = new test::Probe("early", &probeLog);
    // Even at kCCPriorityNonSystemMin, the probe's update is recorded after all five service
    // updates.
    director->getScheduler()->scheduleUpdateForTarget(early, kCCPriorityNonSystemMin, false);
    early->onUpdate = [] { doubles::Note("early.update"); };
    director->runWithScene(CCScene::create());
    size_t mark = Mark();
    Tick();
    Calls expected = kServiceTicks;
    expected.push_back("early.update");
    // Since with a filter keeps only the record entries that contain one of the given words, here
    // "update".
    EXPECT_EQ(Since(mark, {"update"}), expected);
    early->release();
}

TEST_F(DirectorTest, WithoutRegisteredServicesTheCoreRunsAlone) {
    // With the registered services cleared, the action manager is the only one that still ticks.
    CCClearEngineServices();
    Start();
    EXPECT_TRUE(doubles::Record().empty()) << "only the core's own services start, and they keep no record";
    director->runWithScene(CCScene::create());
    size_t mark = Mark();
    Tick();
    EXPECT_EQ(Since(mark, {"update"}), Calls{"CCActionManager::update"});

    test::LogCapture cap;
    // Without a resource service, IsFileExist returns false and logs the call together with its
    // path.
    EXPECT_FALSE(director->IsFileExist(CCString::create("ui/a.png")));
    EXPECT_TRUE(cap.Contains("kite: IsFileExist(ui/a.png) before a resource service registered itself"));
    AttachView();
    mark = Mark();
    director->purgeCachedData();
    Purge();
    // With no services, neither purgeCachedData nor the director's purge records any manager,
    // cache, decoder or water entry.
    EXPECT_EQ(Since(mark, {"Manager", "Cache", "BMFont", "Decoder", "ResService", "Water"}), Calls{});
}

TEST_F(DirectorTest, DrawsAFrameInOrder) {
    Start();
    test::NotingView* view = AttachView();
    director->setDisplayStats(true);
    Scene* a = Scene::make("A");
    Node* note = Node::make("N");
    director->setNotificationNode(note);
    director->runWithScene(a);
    Sentinel::Autorelease("pool");

    size_t mark = Mark();
    Tick();
    Calls expected = kServiceTicks;
    // The scene enters inside the first drawn frame, just before it is reset and visited. The six
    // stats labels are visited after it, the notification node after them, and the pool drains
    // last, after the drawing.
    for (const char* call : {"A.onEnter", "A.onEnterTransitionDidFinish", "A.resetSap", "A.visit",
                             "label#3::visit", "label#1::visit", "label#2::visit",
                             "label#4::visit", "label#5::visit", "label#6::visit", "N.visit",
                             "pool.drained"})
        expected.push_back(call);
    EXPECT_EQ(Since(mark), expected) << "labels: draws, FPS, SPF, CPU, memory, particles";
    EXPECT_EQ(director->getTotalFrames(), 1u);
    // One buffer swap for each drawn frame.
    EXPECT_EQ(view->getSwapCount(), 1u);
    EXPECT_EQ(view->getDelegate(), director->getTouchDispatcher()) << "touches go to the dispatcher";
    EXPECT_TRUE(director->getTouchDispatcher()->isDispatchEvents());
}

// The same check runs for pause and for stopped animation: a tick without a frame still drains the
// autorelease pool but updates and visits nothing.
TEST_F(DirectorTest, ATickWithoutAFrameStillDrainsThePool) {
    Start();
    director->runWithScene(Scene::make("A"));
    Tick();
    struct Case {
        const char* name;
        std::function<void()> stop, restart;
    };
    const Case cases[] = {
        {"paused", [&] { director->pause(); }, [&] { director->resume(); }},
        {"stopped", [&] { director->stopAnimation(); }, [&] { director->startAnimation(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.stop();
        // Frame count and engine time are taken before the idle tick so that the tick can be shown
        // to move neither.
        unsigned int frames = director->getTotalFrames();
        uint32_t engTime = director->getEngTimeI();
        Sentinel::Autorelease("pool");
        size_t mark = Mark();
        Tick(0.25);
        EXPECT_EQ(Since(mark), Calls{"pool.drained"}) << "no update, no visit";
        EXPECT_EQ(director->getTotalFrames(), frames);
        EXPECT_EQ(director->getEngTimeI(), engTime) << "the engine clock stands still";
        c.restart();
        // After restarting, one tick draws exactly one more frame.
        Tick();
        EXPECT_EQ(director->getTotalFrames(), frames + 1);
    }
}

TEST_F(DirectorTest, PauseSlowsTheDisplayLinkAndResumeMeasuresFromTheResume) {
    Start();
    director->runWithScene(Scene::make("A"));
    std::vector<std::string> probeLog;
    test::Probe* probe = new test::Probe("p", &probeLog);
    director->getScheduler()->scheduleUpdateForTarget(probe, 0, false);
    CCDirectorCaller* caller = CCDirectorCaller::sharedDirectorCaller();
    EXPECT_EQ(caller->interval(), 1);
    Tick();

    director->pause();
    EXPECT_TRUE(director->isPaused());
    // At the 1/60 s interval, 15 display-link ticks make the 0.25 s paused rate.
    EXPECT_EQ(caller->interval(), 15) << "0.25 s: 4 ticks a second";
    for (int i = 0; i < 8; ++i) Tick(0.25);
    // Pausing a second time while already paused must still let resume bring back an interval of 1
    // and 1/60 s.
    director->pause();
    director->resume();
    EXPECT_EQ(caller->interval(), 1);
    EXPECT_DOUBLE_EQ(director->getAnimationInterval(), 1.0 / 60);
    Tick(0.020);
    // Two seconds of paused ticks passed before the resume, yet the probe sees only the 0.020 s
    // since it.
    EXPECT_NEAR(probe->lastDt, 0.020f, 1e-6f) << "measured from the resume, not from the last frame";
    probe->release();
}

TEST_F(DirectorTest, DeltaTime) {
    Start();
    director->runWithScene(Scene::make("A"));
    Tick();
    struct Case {
        const char* name;
        double step;
        bool zeroNext;
        float expected;
    };
    // The cases run in order and each depends on the one before: a stall passes through unclamped,
    // a clock that runs backwards yields 0, and setNextDeltaTimeZero affects only the one
    // following tick.
    const Case cases[] = {
        {"a frame", 0.016, false, 0.016f},
        {"a ten-second stall is not clamped", 10.0, false, 10.0f},
        {"a clock gone back gives 0", -3.0, false, 0.0f},
        {"after the clock went back", 0.5, false, 0.5f},
        {"asked to be zero", 0.5, true, 0.0f},
        {"then normal again", 0.25, false, 0.25f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.zeroNext) director->setNextDeltaTimeZero(true);
        Tick(c.step);
        EXPECT_NEAR(director->getDeltaTime(), c.expected, 1e-5f);
    }
}

TEST_F(DirectorTest, EngineClockIsTheFramesTime) {
    Start();
    director->runWithScene(Scene::make("A"));
    EXPECT_EQ(director->getEngTimeI(), 0u);
    EXPECT_EQ(director->getEngTime(), 0.0);

    std::vector<std::string> probeLog;
    test::Probe* probe = new test::Probe("p", &probeLog);
    std::vector<uint32_t> reads;
    probe->onUpdate = [&] {
        reads.push_back(director->getEngTimeI());
        clock.AdvanceMillis(7);  // work done within the frame
        reads.push_back(director->getEngTimeI());
    };
    director->getScheduler()->scheduleUpdateForTarget(probe, 0, false);
    // The probe reads the engine clock twice in one frame, with 7 ms of fake time in between.
    Tick(0.100);
    ASSERT_EQ(reads.size(), 2u);
    EXPECT_EQ(reads[0], reads[1]) << "one value for the whole frame";
    EXPECT_EQ(reads[0], 100u);
    EXPECT_DOUBLE_EQ(director->getEngTime(), 0.1);
    Tick(0.050);
    // 100 ms from the first frame, plus the 7 ms spent inside it, plus 50 ms gives 157.
    EXPECT_EQ(director->getEngTimeI(), 157u) << "the 7 ms of the last frame count toward this one";
    probe->release();
}

TEST_F(DirectorTest, RobotModeSkipsOnlyTheScene) {
    Start();
    test::NotingView* view = AttachView();
    Node* note = Node::make("N");
    director->setNotificationNode(note);
    director->runWithScene(Scene::make("A"));
    Tick();
    // In robot mode the scene is neither entered nor visited, yet services still tick, the
    // notification node is visited, the frame counts and the view swaps.
    director->RunAsRobot(true);
    size_t mark = Mark();
    Tick();
    Calls expected = kServiceTicks;
    expected.push_back("N.visit");
    EXPECT_EQ(Since(mark), expected);
    EXPECT_EQ(director->getTotalFrames(), 2u);
    EXPECT_EQ(view->getSwapCount(), 2u);
}

// Scene operations between two ticks; the switch happens inside the next
// drawn frame, after the scheduler and before the visit.
TEST_F(DirectorTest, SceneStack) {
    struct Case {
        const char* name;
        std::function<void(CCDirector*)> operations;
        Calls expected;
    };
    // Replace ends A completely before B enters. Push exits A without cleaning it up. Push then
    // pop within one tick draws only the return to A, and B's destructor is recorded after A's
    // visit. A transition destroys A without exiting it.
    const Case cases[] = {
        {"a second runWithScene replaces",
         [](CCDirector* d) { d->runWithScene(Scene::make("B")); },
         {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.~", "B.onEnter",
          "B.onEnterTransitionDidFinish", "B.resetSap", "B.visit"}},
        {"push keeps the pushed-over scene",
         [](CCDirector* d) { d->pushScene(Scene::make("B")); },
         {"A.onExitTransitionDidStart", "A.onExit", "B.onEnter", "B.onEnterTransitionDidFinish", "B.resetSap",
          "B.visit"}},
        {"push then pop comes back to the same scene",
         [](CCDirector* d) {
             d->pushScene(Scene::make("B"));
             d->popScene();
         },
         {"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.onEnter", "A.onEnterTransitionDidFinish",
          "A.resetSap", "A.visit", "B.~"}},
        {"a transition does not end the running scene",
         [](CCDirector* d) { d->replaceScene(Transition::make("T")); },
         {"A.~", "T.onEnter", "T.onEnterTransitionDidFinish", "T.resetSap", "T.visit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears the record, starts a new director and purges it at the end, so no case
        // sees another's scenes.
        doubles::ClearRecord();
        Start();
        director->runWithScene(Scene::make("A"));
        Tick();
        size_t mark = Mark();
        c.operations(director);
        Tick();
        // Only scene entries are kept; service and label calls are filtered out.
        EXPECT_EQ(Since(mark, {"A.", "B.", "T."}), c.expected);
        Purge();
    }
}

TEST_F(DirectorTest, ATransitionHandsOverWithoutEnteringTheNewScene) {
    Start();
    director->runWithScene(Scene::make("A"));
    Tick();
    director->replaceScene(Transition::make("T"));
    Tick();
    size_t mark = Mark();
    // What a finished transition does: it replaces itself with the real scene.
    director->replaceScene(Scene::make("B"));
    Tick();
    EXPECT_EQ(Since(mark, {"A.", "B.", "T."}),
              (Calls{"T.onExitTransitionDidStart", "T.onExit", "T.cleanup", "T.~", "B.visit"}))
        << "the transition entered B itself";
}

TEST_F(DirectorTest, PoppingTheLastSceneEndsTheDirectorAtTheNextTick) {
    Start();
    director->runWithScene(Scene::make("A"));
    Tick();
    director->popScene();
    // The pop is deferred: the running scene stays set until the next tick processes it.
    EXPECT_NE(director->getRunningScene(), nullptr) << "nothing happens until the next tick";
    size_t mark = Mark();
    Tick();
    // The pointer is cleared because that tick ended the director.
    director = nullptr;
    Calls ended = Since(mark, {"A."});
    EXPECT_EQ(ended, (Calls{"A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.~"}));
}

TEST_F(DirectorTest, PopToRootScene) {
    Start();
    director->runWithScene(Scene::make("A"));
    director->pushScene(Scene::make("B"));
    director->pushScene(Scene::make("C"));
    Tick();
    size_t mark = Mark();
    director->popToRootScene();
    Tick();
    // C is exited and cleaned up, B is cleaned up and destroyed, and then the switch to A exits C
    // a second time before destroying it; only then does A enter.
    EXPECT_EQ(Since(mark, {"A.", "B.", "C."}),
              (Calls{"C.onExitTransitionDidStart", "C.onExit", "C.cleanup", "B.cleanup", "B.~",
                     // C runs until the switch, which ends it once more
                     "C.onExitTransitionDidStart", "C.onExit", "C.~", "A.onEnter", "A.onEnterTransitionDidFinish",
                     "A.resetSap", "A.visit"}));
}

TEST_F(DirectorTest, BadSceneAndViewArgumentsAreReportedAndChangeNothing) {
    Start();
    test::NotingView* view = AttachView();
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* logged;
    };
    // Each call fails its argument check, logs it as an assertion at error level, and leaves the
    // running scene and the view as they were.
    const Case idle[] = {
        {"runWithScene(NULL)", [&] { director->runWithScene(nullptr); },
         "assertion failed:(pScene != NULL) This command can only be used to start the CCDirector. There is "
         "already a scene present."},
        {"replaceScene with nothing running", [&] { director->replaceScene(Scene::make("X")); },
         "assertion failed:(m_pRunningScene) Use runWithScene: instead to start the director"},
        {"pushScene(NULL)", [&] { director->pushScene(nullptr); },
         "assertion failed:(pScene) the scene should not null"},
        {"popScene with nothing running", [&] { director->popScene(); },
         "assertion failed:(m_pRunningScene != NULL) running scene should not null"},
        {"popToRootScene with nothing running", [&] { director->popToRootScene(); },
         "assertion failed:(m_pRunningScene != NULL) A running Scene is needed"},
        {"setOpenGLView(NULL)", [&] { director->setOpenGLView(nullptr); },
         "assertion failed:(pobOpenGLView) opengl view should not be null"},
    };
    for (const Case& c : idle) {
        SCOPED_TRACE(c.name);
        test::LogCapture cap;
        c.call();
        EXPECT_TRUE(cap.Contains(c.logged));
        EXPECT_EQ(cap.Lines()[0].level, kLogError);
        size_t mark = Mark();
        Tick();
        // "X.on" catches any entering of the scene passed to replaceScene while nothing was
        // running.
        EXPECT_EQ(Since(mark, {"X.on", "visit"}), Calls{}) << "no scene was set";
        EXPECT_EQ(director->getRunningScene(), nullptr);
        EXPECT_EQ(director->getOpenGLView(), view);
    }

    Scene* a = Scene::make("A");
    director->runWithScene(a);
    Tick();
    test::LogCapture cap;
    // Replacing with null while A runs keeps A: the next tick only visits it.
    director->replaceScene(nullptr);
    EXPECT_TRUE(cap.Contains("assertion failed:(pScene != NULL) the scene should not be null"));
    size_t mark = Mark();
    Tick();
    EXPECT_EQ(Since(mark, {"A."}), Calls{"A.visit"});
}

TEST_F(DirectorTest, PurgeAndDestructionOrder) {
    Start();
    test::NotingView* view = AttachView();
    (void)view;
    Node* note = Node::make("N");
    director->setNotificationNode(note);
    director->runWithScene(Scene::make("A"));
    Tick();
    EXPECT_NE(CCDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr);
    CCNotificationCenter::sharedNotificationCenter()->registerScriptObserver(5);
    CCConfiguration::sharedConfiguration();
    Sentinel::Autorelease("pool");
    // end only requests the shutdown; the purge and destruction below happen inside the following
    // mainLoop call.
    director->end();
    size_t mark = Mark();
    director->mainLoop();
    director = nullptr;
    // During the purge, each service's threads are asked to stop before any scene or cache goes;
    // the actual stops and destructors follow only after the view is gone and the pool has
    // drained.
    EXPECT_EQ(Since(mark),
              (Calls{// purge: every service's threads are told to end before
                     // anything else goes, and before any of them is waited for
                     "ResService::RequestStop", "TexDecoder::RequestStop",
                     "A.onExitTransitionDidStart", "A.onExit", "A.cleanup", "A.~", "~label#1",
                     "~label#2", "~label#3", "~label#4", "~label#5", "~label#6",
                     "CCLabelBMFont::purgeCachedData", "CCAnimationCache::purgeSharedAnimationCache",
                     "CCSpriteFrameCache::purgeSharedSpriteFrameCache", "CCTextureCache::purgeSharedTextureCache",
                     "view.~",
                     // destruction
                     "pool.drained", "~CCResCspriteManager",
                     "TexDecoder::Stop", "~TexDecoder", "ResService::Stop", "N.~",
                     "CCWaterEffectManager::PurgeWaterEffectMgr"}));
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr) << "the view's end stops the driver";
    EXPECT_EQ(g_sharedSkeletonManger, nullptr) << "released at the director's end";
    EXPECT_EQ(g_sharedMeshManger, nullptr);

    // Singletons outside the doubles were purged too: they come back fresh.
    EXPECT_EQ(CCNotificationCenter::sharedNotificationCenter()->getScriptHandler(), 0);
    // Purged here so that the fresh notification center made by the check above does not outlive
    // the test.
    CCNotificationCenter::purgeNotificationCenter();
    test::LogCapture cap;
    CCConfiguration::sharedConfiguration();
    EXPECT_TRUE(cap.Contains("kite: GL supports NPOT textures: YES")) << "read again";
    CCConfiguration::purgeConfiguration();
}

TEST_F(DirectorTest, ANewDirectorAfterThePurge) {
    Start();
    Purge();
    doubles::ClearRecord();
    Start();
    // A second director made after a purge constructs its services again, starting with the
    // texture decoder.
    EXPECT_EQ(doubles::Record().front(), "TexDecoder()");
    EXPECT_NE(director->getActionManager(), nullptr);
    director->runWithScene(Scene::make("A"));
    Tick();
    EXPECT_EQ(director->getTotalFrames(), 1u);
}

TEST_F(DirectorTest, TypeIdIsTheHashOfTheTypeName) {
    Start();
    // The class type id equals the hash of the director's mangled type name.
    EXPECT_EQ(static_cast<uint32_t>(director->getClassTypeInfo()), getHashCodeByString("N4kite10CCDirectorE"));
    struct Case {
        const char* text;
        uint32_t hash;
    };
    // The empty string hashes to 0, and "ab" and "AB" give the same hash.
    const Case cases[] = {{"", 0u}, {"ab", 1090545169u}, {"AB", 1090545169u}, {"abc", 1688251520u}};
    for (const Case& c : cases) EXPECT_EQ(getHashCodeByString(c.text), c.hash) << c.text;
}

TEST_F(DirectorTest, CachedDataAndFileQueries) {
    Start();
    size_t mark = Mark();
    director->purgeCachedData();
    // Without a view only the bitmap-font data is purged; with a view, unused textures are removed
    // as well.
    EXPECT_EQ(Since(mark), Calls{"CCLabelBMFont::purgeCachedData"}) << "without a view no texture is dropped";
    AttachView();
    mark = Mark();
    director->purgeCachedData();
    EXPECT_EQ(Since(mark), (Calls{"CCLabelBMFont::purgeCachedData", "CCTextureCache::removeUnusedTextures"}));

    test::ScratchDir root;
    root.Write("ui/a.png", "png");
    // With the game root pointed at the scratch directory, IsFileExist resolves paths relative to
    // it.
    ResService::sharedResService()->SetGameRootPath(root.path());
    EXPECT_TRUE(director->IsFileExist(CCString::create("ui/a.png")));
    EXPECT_FALSE(director->IsFileExist(CCString::create("ui/b.png")));
    test::LogCapture cap;
    // A null path logs the assertion and returns false.
    EXPECT_FALSE(director->IsFileExist(nullptr));
    EXPECT_TRUE(cap.Contains("assertion failed:(pPath)"));
}

TEST_F(DirectorTest, PixelPickSettingsAndScriptReload) {
    Start();
    director->SetPixelPickMode(2);
    director->AddEnablePixelPickMatchKey("ui/");
    director->AddEnablePixelPickMatchKey("map/");
    // Match keys are kept in the order they were added; clearing empties the list.
    EXPECT_EQ(director->GetEnablePixelPickMatchKeyList(), (std::vector<std::string>{"ui/", "map/"}));
    director->ClearEnablePixelPickMatchKeyList();
    EXPECT_TRUE(director->GetEnablePixelPickMatchKeyList().empty());

    director->setDisplayStats(false);
    EXPECT_TRUE(director->isDisplayStatsUserSeted()) << "turning them off is also a user choice";

    test::LogCapture cap;
    director->ReloadAllScripts(true);
    // With no script engine registered, the reload only logs a line that names the call.
    EXPECT_TRUE(cap.Contains("ReloadAllScripts")) << "no script engine registered yet";
}

}  // namespace
}  // namespace kite
