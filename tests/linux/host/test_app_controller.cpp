// The application delegate: the launch steps in order, the lifecycle
// forwarding, and the push token's way into the device services.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/CCDirectorCaller.h"
#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/HostSystem.h"
#include "linux/AppController.h"
#include "linux/RootViewController.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace {

using Calls = std::vector<std::string>;

// Notes what the shell asks of the application, with the state the shell
// must have set up by then.
class RecordingApplication : public test::FixtureApplication {
public:
    // Notes the shell's state at the moment it hands over the launch: whether the root view
    // controller is set, whether the GL view already sits in a superview, and whether any display
    // link is ticking yet. It then returns launchResult, so a test can make the launch fail.
    bool applicationDidFinishLaunching() override {
        EAGLView* view = EAGLView::sharedEGLView();
        doubles::Note(std::string("app.launch root=") + (getRootViewController() ? "set" : "none") +
                      " view=" + (view && view->superview() ? "placed" : "none") +
                      " ticking=" + (HostRunLoop::main().displayLinkCount() ? "yes" : "no"));
        return launchResult;
    }
    void applicationDidEnterBackground() override { doubles::Note("app.background"); }
    void applicationWillEnterForeground() override {
        doubles::Note("app.foreground badge=" + std::to_string(HostSystem::iconBadgeNumber()));
    }
    void ReceiveMemoryWarning() override { doubles::Note("app.memwarn"); }
    // The director's pause and resume reach the frame driver through here.
    void setAnimationInterval(double interval) override {
        // Only an interval of exactly 0.25 is recorded as a pause; any other value counts as
        // running. The base call still runs, so the frame driver really changes pace.
        doubles::Note(interval == 0.25 ? "director.paused" : "director.running");
        CCApplication::setAnimationInterval(interval);
    }

    bool launchResult = true;
};

class AppControllerTest : public test::DirectorTest {
protected:
    // The event handler is cleared first because its lambda holds a raw pointer to the controller,
    // which controller.reset() below destroys. Purge runs only when a director exists.
    void TearDown() override {
        HostSystem::setEventHandler(nullptr);
        if (director) Purge();
        CCDirectorCaller::destroy();
        controller.reset();
        HostSystem::reset();
        DirectorTest::TearDown();
    }

    RecordingApplication app;
    // Each test starts with a fresh controller. LaunchStepsInOrder replaces it on every round.
    std::unique_ptr<AppController> controller{new AppController()};
};

TEST_F(AppControllerTest, LaunchStepsInOrder) {
    // The same launch runs twice. didFinishLaunching reports true either way, and only the display
    // link count depends on what the handler returned.
    for (bool result : {true, false}) {
        SCOPED_TRACE(result ? "launch succeeds" : "launch fails");
        HostSystem::setDevice(*FindDeviceProfile("iphone5"));
        HostSystem::setIconBadgeNumber(3);
        app.launchResult = result;
        controller.reset(new AppController());
        // Mark and Since cut the shared notes down to those made during this round.
        const size_t mark = Mark();
        EXPECT_TRUE(controller->didFinishLaunching()) << "whatever the handler said";
        if (!controller->glView()) GTEST_SKIP() << "no headless GL context";

        // The handler already sees the root controller set and the view placed, but nothing
        // ticking yet. The SDK's init call comes after the handler.
        EXPECT_EQ(Since(mark), (Calls{"app.launch root=set view=placed ticking=no", "PlatformSdk::_VtInit"}));
        // A display link is added only when the handler returned true.
        EXPECT_EQ(HostRunLoop::main().displayLinkCount(), result ? 1u : 0u) << "no ticks after a failed launch";

        EXPECT_EQ(CCApplication::getRootViewController(), controller->viewController());
        EXPECT_EQ(controller->window()->rootViewController, controller->viewController());
        EXPECT_TRUE(controller->window()->keyAndVisible);
        // The window takes the iphone5 profile's portrait size in points (320x568), while the view
        // below fills the landscape controller in pixels (1136x640).
        EXPECT_FLOAT_EQ(controller->window()->bounds.size.width, 320) << "portrait bounds in points";
        EXPECT_FLOAT_EQ(controller->window()->bounds.size.height, 568);
        EAGLView* view = controller->glView();
        EXPECT_EQ(view->getWidth(), 1136) << "the view fills the landscape controller";
        EXPECT_EQ(view->getHeight(), 640);
        EXPECT_EQ(view->pixelFormat(), kEAGLColorFormatRGBA8);
        EXPECT_EQ(view->depthFormat(), 0x88F0u);
        EXPECT_FALSE(view->multiSampling());
        EXPECT_TRUE(view->isMultipleTouchEnabled());
        // The badge set to 3 before launch is cleared to 0.
        EXPECT_EQ(HostSystem::iconBadgeNumber(), 0);
        EXPECT_TRUE(HostSystem::statusBarHidden());
        EXPECT_TRUE(HostSystem::idleTimerDisabled());
        // Destroying the caller each round keeps the first round's display link out of the second
        // round's count.
        CCDirectorCaller::destroy();
    }
}

TEST_F(AppControllerTest, LifecycleEventsInOrder) {
    Start();
    AttachView();
    director->runWithScene(test::Scene::make("A"));
    // A badge of 5 is set here, and the foreground case below expects to read 0.
    HostSystem::setIconBadgeNumber(5);
    AppController* shell = controller.get();
    // From here on, HostSystem::postEvent drives the shell through this handler.
    HostSystem::setEventHandler([shell](HostEvent event) { shell->handleEvent(event); });

    struct Case {
        HostEvent event;
        Calls effects;
    };
    // Within each event the order matters. Resign pauses the director before the SDK's pause, and
    // active resumes the SDK before the director runs. Background tells the app before the SDK,
    // while foreground tells the SDK first, and the app then reads a badge already cleared.
    // Terminate has no effect.
    const Case cases[] = {
        {HostEvent::kResign, {"director.paused", "PlatformSdk::_VtPause"}},
        {HostEvent::kActive, {"PlatformSdk::_VtResume", "director.running"}},
        {HostEvent::kBackground, {"app.background", "PlatformSdk::_VtDidEnterBackground"}},
        {HostEvent::kForeground, {"PlatformSdk::_VtWillEnterForeground", "app.foreground badge=0"}},
        {HostEvent::kMemoryWarning, {"app.memwarn"}},
        {HostEvent::kTerminate, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(HostEventName(c.event));
        const size_t mark = Mark();
        HostSystem::postEvent(c.event);
        EXPECT_EQ(Since(mark), c.effects);
    }
    // The resign and active pair leaves the director unpaused.
    EXPECT_FALSE(director->isPaused());
}

TEST_F(AppControllerTest, DeviceTokenReachesTheDeviceServices) {
    // The string holds 64 hex digits, that is 32 bytes. The loop builds "<" plus eight groups of 8
    // digits joined by spaces, then ">". At i=56, i+8 is 64, which is not below 64, so ">" closes
    // the text.
    const std::string hex64 = "7a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9";
    std::string grouped = "<";
    for (size_t i = 0; i < hex64.size(); i += 8) grouped += hex64.substr(i, 8) + (i + 8 < hex64.size() ? " " : ">");
    struct Case {
        const char* name;
        std::string description;
        std::string token;    // the trimmed text the delegate keeps
        std::string handed;   // what CCDevice::deviceToken then reads
        const char* said;     // on stderr, or null
    };
    // The third case adds a 33rd byte, 66 digits. The delegate keeps it all, CCDevice is handed an
    // empty text, and stderr names the length 66.
    const Case cases[] = {
        {"a 32-byte token", grouped, hex64, hex64, nullptr},
        {"brackets doubled", "<<ab cd>>", "abcd", "abcd", nullptr},
        {"too long for the buffer", "<" + hex64 + " 0a>", hex64 + "0a", "", "device token too long 66"},
    };
    // What the waiting script handler was called with, one text a call.
    test::ScopedRecordingEngine engine(1);
    // Collects the first argument of each CallFunctionInStackTop call, then clears the calls, so
    // each case sees only its own deliveries.
    auto delivered = [&engine] {
        std::vector<std::string> texts;
        for (const test::ScriptCall& call : engine->CallsTo("CallFunctionInStackTop")) texts.push_back(call.args[0].s);
        engine->ClearCalls();
        return texts;
    };
    // Gives each case a fresh CCDevice with a request waiting for the token.
    auto waitForToken = [] {
        CCDevice::resetForTest();
        CCDevice::getDeviceIdAsync(5);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        waitForToken();
        testing::internal::CaptureStderr();
        controller->didRegisterForRemoteNotifications(c.description);
        const std::string said = testing::internal::GetCapturedStderr();
        ASSERT_NE(controller->deviceToken(), nullptr);
        EXPECT_EQ(*controller->deviceToken(), c.token);
        ASSERT_NE(CCDevice::deviceToken, nullptr);
        EXPECT_EQ(std::string(CCDevice::deviceToken), c.handed);
        EXPECT_EQ(delivered(), Calls{c.handed});
        // Whatever the outcome, the raw description is echoed to stderr.
        EXPECT_NE(said.find("devicetoken : " + c.description), std::string::npos) << said;
        if (c.said) {
            EXPECT_NE(said.find(c.said), std::string::npos) << said;
        }
    }

    // On failure the delegate keeps no token, and CCDevice's token stays null.
    waitForToken();
    testing::internal::CaptureStderr();
    controller->didFailToRegisterForRemoteNotifications("no network");
    EXPECT_NE(testing::internal::GetCapturedStderr().find("Error register for notification: no network"),
              std::string::npos);
    EXPECT_EQ(controller->deviceToken(), nullptr);
    EXPECT_EQ(CCDevice::deviceToken, nullptr);
    EXPECT_EQ(delivered(), Calls{""}) << "a waiting script still hears back";
    // Resets CCDevice so its token and waiting request do not reach later tests.
    CCDevice::resetForTest();
}

}  // namespace
}  // namespace kite
