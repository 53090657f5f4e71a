// The OpenGL view on the headless context: the storage a layout makes, what
// presenting shows, the engine view's landscape frame, and the window
// reports turned into lifecycle events.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstdlib>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "kite/platform/linux/CCDirectorCaller.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/platform/linux/CCES2Renderer.h"
#include "kite/platform/linux/CustomUITextField.h"
#include "kite/platform/linux/HostKeyboard.h"
#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/HostSystem.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using Calls = std::vector<std::string>;

// Each test builds its own EAGLView through MakeView. TearDown releases that view before
// HostSystem is reset and the director is torn down.
class OpenGLViewTest : public test::DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        Start();  // a layout draws a frame at once
    }
    void TearDown() override {
        m_view.reset();
        HostSystem::reset();
        DirectorTest::TearDown();
    }
    // The launch's view on the given device: RGBA8 with packed depth and
    // stencil unless told otherwise. Null (and the test skipped, or failed
    // under CI) without GL.
    EAGLView* MakeView(const char* device, CCRect frame, const char* format = kEAGLColorFormatRGBA8,
                       bool multisampling = false, unsigned int samples = 0) {
        // The device profile is set before the view is made, and it sets the scale the layout
        // uses: on the iphone5 a 568x320 frame gives 1136x640 pixels.
        HostSystem::setDevice(*FindDeviceProfile(device));
        m_view.reset(EAGLView::viewWithFrame(frame, format, 0x88F0, false, nullptr, multisampling, samples));
        // Without a GL context the caller skips; under CI the missing context also counts as a
        // failure.
        if (!m_view) {
            if (std::getenv("CI")) ADD_FAILURE() << "no GL context under CI";
            return nullptr;
        }
        return m_view.get();
    }
    GLint Query(GLenum what) {
        GLint value = 0;
        glGetIntegerv(what, &value);
        return value;
    }

    std::unique_ptr<EAGLView> m_view;
    // Only its address is used, as a parent the view can be placed in.
    int m_parent = 0;
};

// Declares view in the test's scope; GTEST_SKIP returns from the whole test body, even from inside
// a case loop.
#define MAKE_VIEW_OR_SKIP(...)                          \
    EAGLView* view = MakeView(__VA_ARGS__);             \
    if (!view) GTEST_SKIP() << "no headless GL context"

TEST_F(OpenGLViewTest, LayoutMakesCompleteStorageWithPackedDepthAndStencil) {
    MAKE_VIEW_OR_SKIP("iphone5", CCRectMake(0, 0, 320, 568));
    {
        // The engine view reports the platform view's frame in pixels, turned to landscape:
        // 320x568 points on the iphone5 become 1136x640.
        CCEGLView engineView;
        EXPECT_FLOAT_EQ(engineView.getFrameSize().width, 1136) << "portrait pixels, landscape frame";
        EXPECT_FLOAT_EQ(engineView.getFrameSize().height, 640);
        EXPECT_TRUE(engineView.isOpenGLReady());
    }
    view->layoutIfNeeded();
    // The view has no parent yet, so the layout makes no storage.
    EXPECT_EQ(view->renderer()->backingWidth(), 0) << "a view outside a parent is not laid out";

    // The surface's size is a note for the log: a terminal sees nothing of
    // a run that goes well.
    test::LogCapture log;
    testing::internal::CaptureStderr();
    // Placed in a parent with a landscape frame, the next layout makes storage of 568x320 points
    // times 2, which is 1136x640.
    view->setSuperview(&m_parent);
    view->setFrame(CCRectMake(0, 0, 568, 320));
    view->layoutIfNeeded();
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_TRUE(log.Contains("kite: surface size: 1136x640"));
    // Nothing reaches stderr, because the size goes to the log only.
    EXPECT_EQ(said, "");

    CCES2Renderer* renderer = view->renderer();
    EXPECT_EQ(renderer->backingWidth(), 1136);
    EXPECT_EQ(renderer->backingHeight(), 640);
    EXPECT_FLOAT_EQ(view->surfaceSize().width, 1136);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));
    EXPECT_EQ(Query(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(renderer->defaultFrameBuffer()));
    EXPECT_EQ(Query(GL_RED_BITS), 8);
    EXPECT_EQ(Query(GL_ALPHA_BITS), 8);
    EXPECT_EQ(Query(GL_DEPTH_BITS), 24);
    EXPECT_EQ(Query(GL_STENCIL_BITS), 8);
    // Both attachments must name the same renderbuffer, the renderer's depth buffer.
    GLint depth = 0, stencil = 0;
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME,
                                          &depth);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, GL_STENCIL_ATTACHMENT,
                                          GL_FRAMEBUFFER_ATTACHMENT_OBJECT_NAME, &stencil);
    EXPECT_EQ(depth, static_cast<GLint>(renderer->depthBuffer()));
    EXPECT_EQ(stencil, depth) << "one buffer serves as depth and as stencil";
    // The description holds the renderer's address as 8 to 16 hex digits, followed by the backing
    // size.
    EXPECT_TRUE(std::regex_match(renderer->description(),
                                 std::regex("<CCES2Renderer = [0-9A-F]{8,16} \\| size = 1136x640>")))
        << renderer->description();

    // Points scale by 2 onto the surface: 284,160 becomes 568,320, and a height of 20 becomes 40.
    const CCRect onSurface = view->convertRectFromViewToSurface(CCRectMake(284, 160, 10, 20));
    EXPECT_FLOAT_EQ(onSurface.origin.x, 568);
    EXPECT_FLOAT_EQ(onSurface.origin.y, 320);
    EXPECT_FLOAT_EQ(onSurface.size.height, 40);

    // A new size re-makes the storage.
    view->setFrame(CCRectMake(0, 0, 480, 320));
    view->layoutIfNeeded();
    // 480 points at a scale of 2 give 960 pixels.
    EXPECT_EQ(renderer->backingWidth(), 960);
    EXPECT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), static_cast<GLenum>(GL_FRAMEBUFFER_COMPLETE));

    // So is the renderer's end.
    testing::internal::CaptureStderr();
    // Releasing the view ends the renderer, which is noted in the log and not on stderr.
    m_view.reset();
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_TRUE(log.Contains("kite: deallocing <CCES2Renderer = "));
}

TEST_F(OpenGLViewTest, PresentShowsTheColourRenderbuffer) {
    struct Case {
        const char* name;
        const char* format;
        bool multisampling;
        GLint redBits;
    };
    // RGB565 has 5 red bits against 8 for RGBA8; the third case asks for up to 4 samples.
    const Case cases[] = {
        {"RGBA8", kEAGLColorFormatRGBA8, false, 8},
        {"RGB565", kEAGLColorFormatRGB565, false, 5},
        {"RGBA8, 4 samples", kEAGLColorFormatRGBA8, true, 8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The ipad profile keeps the 64x32 frame at 64x32 pixels, which the size of the read-back
        // checks.
        MAKE_VIEW_OR_SKIP("ipad", CCRectMake(0, 0, 64, 32), c.format, c.multisampling, 4);
        view->setSuperview(&m_parent);
        view->layoutIfNeeded();
        CCES2Renderer* renderer = view->renderer();
        EXPECT_EQ(Query(GL_RED_BITS), c.redBits);
        if (c.multisampling) {
            // The samples used may be fewer than asked for, but at least one.
            EXPECT_GT(renderer->samplesToUse(), 0u);
            EXPECT_LE(renderer->samplesToUse(), 4u);
            EXPECT_EQ(Query(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(renderer->msaaFrameBuffer()))
                << "the engine draws into the multisample buffer";
        }
        // The clear paints the bound framebuffer red, which is the multisample one when there is
        // one.
        glClearColor(1, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        view->swapBuffers();
        // With multisampling the red went into the multisample buffer, so red read from the colour
        // renderbuffer after swapBuffers shows it reached what is presented.
        RGBAImage frame = renderer->readColorRenderbuffer();
        ASSERT_EQ(frame.width, 64);
        ASSERT_EQ(frame.height, 32);
        // The last four bytes hold the last pixel's RGBA; only red, green and blue are checked.
        const uint8_t* corner = &frame.pixels[(frame.pixels.size() - 4)];
        EXPECT_EQ(corner[0], 255);
        EXPECT_EQ(corner[1], 0);
        EXPECT_EQ(corner[2], 0);
        EXPECT_EQ(Query(GL_FRAMEBUFFER_BINDING), static_cast<GLint>(c.multisampling ? renderer->msaaFrameBuffer()
                                                                                    : renderer->defaultFrameBuffer()))
            << "ready for the next frame";
        // Each case makes and releases its own view.
        m_view.reset();
    }
}

TEST_F(OpenGLViewTest, WindowReportsBecomeLifecycleEvents) {
    struct Case {
        const char* name;
        std::vector<WindowEvent::Kind> reports;
        Calls posted;
    };
    using W = WindowEvent;
    // The first map and focus-in post nothing, and a repeated focus-out posts resign only once.
    // Unmapping posts resign and background, and mapping again posts foreground and active. After
    // a lost focus, unmapping adds only background.
    const Case cases[] = {
        {"the first map and focus say nothing", {W::kMap, W::kFocusIn}, {}},
        {"focus lost once", {W::kFocusOut, W::kFocusOut, W::kFocusIn}, {"resign", "active"}},
        {"hidden and shown", {W::kUnmap, W::kMap}, {"resign", "background", "foreground", "active"}},
        {"hidden after losing focus", {W::kFocusOut, W::kUnmap, W::kMap, W::kFocusIn},
         {"resign", "background", "foreground", "active"}},
        {"closed", {W::kClose}, {"terminate"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new view per case, so one case's window state does not carry into the next.
        MAKE_VIEW_OR_SKIP("iphone4", CCRectMake(0, 0, 480, 320));
        Calls posted;
        // Records each posted event by name; the handler is cleared before the view is released.
        HostSystem::setEventHandler([&posted](HostEvent event) { posted.push_back(HostEventName(event)); });
        for (W::Kind kind : c.reports) view->handleWindowEvent(WindowEvent{kind});
        EXPECT_EQ(posted, c.posted);
        HostSystem::setEventHandler(nullptr);
        m_view.reset();
    }
}

TEST_F(OpenGLViewTest, AWindowWithoutADisplayDrawsHeadless) {
    // No display is set, although a window is asked for.
    unsetenv("DISPLAY");
    HostSystem::setWindowRequested(true);
    testing::internal::CaptureStderr();
    EAGLView* view = MakeView("iphone4", CCRectMake(0, 0, 480, 320));
    const std::string said = testing::internal::GetCapturedStderr();
    if (!view) GTEST_SKIP() << "no headless GL context";
    // The view falls back to headless drawing and says so on stderr.
    EXPECT_FALSE(view->isWindowed());
    EXPECT_NE(said.find("kite: no $DISPLAY for a window, drawing headless"), std::string::npos) << said;
}

TEST_F(OpenGLViewTest, TheEngineViewForwardsToThePlatformView) {
    MAKE_VIEW_OR_SKIP("iphone4", CCRectMake(0, 0, 480, 320));
    view->setSuperview(&m_parent);
    CCEGLView engineView;
    // The iphone4's 480 points become 960 pixels.
    EXPECT_FLOAT_EQ(engineView.getFrameSize().width, 960);
    // Showing the keyboard makes the platform view first responder; hiding it resigns that.
    engineView.setIMEKeyboardState(true);
    EXPECT_TRUE(view->isFirstResponder());
    engineView.setIMEKeyboardState(false);
    EXPECT_FALSE(view->isFirstResponder());

    // The loop is started so that end has a display link to stop.
    CCDirectorCaller::sharedDirectorCaller()->startMainLoop();
    engineView.end();
    EXPECT_EQ(CCDirectorCaller::sharedDirectorCaller()->displayLink(), nullptr) << "no tick after the end";
    EXPECT_EQ(view->superview(), nullptr) << "taken out of the window";
}

TEST_F(OpenGLViewTest, MouseButtonOneIsOneFingerAndKeysAreText) {
    MAKE_VIEW_OR_SKIP("iphone4", CCRectMake(0, 0, 480, 320));
    // Notes what reaches the engine view, places in pixels.
    struct EngineView : CCEGLView {
        // Each touch is noted as phase, id and place.
        void handleTouchesBegin(int n, int ids[], float xs[], float ys[]) override { Note("begin", n, ids, xs, ys); }
        void handleTouchesMove(int n, int ids[], float xs[], float ys[]) override { Note("move", n, ids, xs, ys); }
        void handleTouchesEnd(int n, int ids[], float xs[], float ys[]) override { Note("end", n, ids, xs, ys); }
        void Note(const char* phase, int n, int ids[], float xs[], float ys[]) {
            for (int i = 0; i < n; ++i)
                calls.push_back(std::string(phase) + " " + std::to_string(ids[i]) + "@" +
                                std::to_string(static_cast<int>(xs[i])) + "," + std::to_string(static_cast<int>(ys[i])));
        }
        Calls calls;
    } engine;
    // Touches now reach this recording engine view.
    view->setEngineView(&engine);
    Calls traced;
    // Records the text calls the view makes, checked below.
    EAGLViewInput::setInputTrace([&traced](const std::string& line) { traced.push_back(line); });
    auto pointer = [](WindowEvent::Kind kind, int x, int y) {
        WindowEvent e(kind);
        e.x = x;
        e.y = y;
        return e;
    };
    WindowEvent typed(WindowEvent::kText);
    typed.text = "\xC3\xA9";
    // Traced: motion with no button held is ignored; the press at 101,40 begins finger 1 and the
    // motion moves it; the first release ends it, and the second, with no finger down, is ignored.
    // Places reach the engine unscaled.
    for (const WindowEvent& e : {pointer(WindowEvent::kMotion, 5, 5),  // no button held: no finger
                                 pointer(WindowEvent::kPress, 101, 40), pointer(WindowEvent::kMotion, 120, 41),
                                 pointer(WindowEvent::kRelease, 121, 42), pointer(WindowEvent::kRelease, 1, 1), typed,
                                 WindowEvent(WindowEvent::kBackspace), WindowEvent(WindowEvent::kReturn)})
        view->handleWindowEvent(e);
    EAGLViewInput::setInputTrace(nullptr);
    EXPECT_EQ(engine.calls, (Calls{"begin 1@101,40", "move 1@120,41", "end 1@121,42"}));
    // The return key reaches the engine's own fields as a line break.
    EXPECT_EQ(std::vector<std::string>(traced.end() - 3, traced.end()),
              (Calls{"insertText C3 A9 len=2", "deleteBackward", "insertText 0A len=1"}));

    // With a text field holding the focus, the keys are its; its delegate
    // ends the edit on the return key, as the edit box's does.
    struct ResignOnReturn : CustomUITextFieldDelegate {
        bool textFieldShouldReturn(CustomUITextField* f) override {
            f->resignFirstResponder();
            return false;
        }
    } delegate;
    // The field is never placed in the view; becoming first responder is enough for it to take the
    // keys.
    CustomUITextField field;
    field.setDelegate(&delegate);
    ASSERT_TRUE(field.becomeFirstResponder());
    view->handleWindowEvent(typed);
    // Two texts and one backspace leave a single copy of the text.
    view->handleWindowEvent(typed);
    view->handleWindowEvent(WindowEvent(WindowEvent::kBackspace));
    EXPECT_EQ(field.text(), "\xC3\xA9");
    view->handleWindowEvent(WindowEvent(WindowEvent::kReturn));
    EXPECT_FALSE(field.isFirstResponder()) << "the return key ends the edit";
    // Resets the shared keyboard so later tests start from its default.
    HostKeyboard::shared().reset();
}

}  // namespace
}  // namespace kite
