// The input half of the platform view, without GL: touch events flattened
// for the engine view, the keyboard taking over touches while it is up, text
// and compositions reaching the focused receiver, and the keyboard's notices
// turned to design points.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kite/cocoa/CCSet.h"
#include "kite/platform/CCEGLViewProtocol.h"
#include "kite/platform/linux/CustomUITextField.h"
#include "kite/platform/linux/EAGLViewInput.h"
#include "kite/platform/linux/HostKeyboard.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/text_input_node/CCIMEDelegate.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {
namespace {

using Lines = std::vector<std::string>;

// The engine side of the view: the real touch table, scales and viewport
// set as a design resolution would leave them.
class EngineView : public CCEGLViewProtocol {
public:
    // Both axes get the one scale, as a design resolution with no border sets them. The inherited
    // touch handling takes the viewport origin off pixel positions and divides by this scale, and
    // the keyboard frames are converted with the same pair.
    EngineView(float scale, const CCRect& viewport) {
        m_fScaleX = m_fScaleY = scale;
        m_obViewPortRect = viewport;
    }
    // These hooks do nothing; isOpenGLReady answers true even though no GL context exists.
    void end() override {}
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void setIMEKeyboardState(bool) override {}
};

// Notes each delivery as "<kind> <id>@<x>,<y> ...", or "<kind> (empty)".
class TouchRecorder : public EGLTouchDelegate {
public:
    void touchesBegan(CCSet* touches, CCEvent*) override { Note("began", touches); }
    void touchesMoved(CCSet* touches, CCEvent*) override { Note("moved", touches); }
    void touchesEnded(CCSet* touches, CCEvent*) override { Note("ended", touches); }
    void touchesCancelled(CCSet* touches, CCEvent*) override { Note("cancelled", touches); }
    // Holds one line per delivery, in arrival order; the tests compare the list whole.
    Lines calls;

private:
    // An empty set still yields a line, so a delivery with no touch the engine knew shows as
    // "(empty)". Each touch adds only its location in view, printed at the stream's default six
    // significant digits, such as 18.5916.
    void Note(const char* kind, CCSet* touches) {
        std::ostringstream line;
        line << kind;
        if (touches->count() == 0) line << " (empty)";
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it) {
            CCTouch* touch = static_cast<CCTouch*>(*it);
            line << ' ' << touch->getLocationInView().x << ',' << touch->getLocationInView().y;
        }
        calls.push_back(line.str());
    }
};

// A text receiver attached to the keyboard: the bytes it is given, and the
// keyboard notices every receiver hears.
class TextReceiver : public CCIMEDelegate {
public:
    // Attaching in the constructor gives the keyboard a receiver before any test body runs. Both
    // can-attach and can-detach answer true, so no focus change is refused.
    TextReceiver() { attachWithIME(); }
    bool canAttachWithIME() override { return true; }
    bool canDetachWithIME() override { return true; }
    // The text arrives as a pointer and a byte count. Building the string from both keeps a
    // multibyte character such as é as its two bytes, with no reliance on a terminator.
    void insertText(const char* text, int length) override { inserted.emplace_back(text, static_cast<size_t>(length)); }
    // Deletes go into the same list as insertions, so their order against typed text can be
    // checked.
    void deleteBackward() override { inserted.push_back("<del>"); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo& info) override { Note("willShow", info); }
    void keyboardDidShow(CCIMEKeyboardNotificationInfo& info) override { Note("didShow", info); }
    void keyboardWillHide(CCIMEKeyboardNotificationInfo& info) override { Note("willHide", info); }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo& info) override { Note("didHide", info); }

    Lines inserted;
    Lines notices;
    // Holds each notice's info at the same index as its name in notices, so infos[2] belongs to
    // the third notice.
    std::vector<CCIMEKeyboardNotificationInfo> infos;

private:
    void Note(const char* name, const CCIMEKeyboardNotificationInfo& info) {
        notices.push_back(name);
        infos.push_back(info);
    }
};

class ViewInputTest : public testing::Test {
protected:
    // The keyboard reads the fixture's now instead of real time, so its show and hide animations
    // advance only through Pump. The trace hook gathers every call the view logs as one line.
    void SetUp() override {
        HostSystem::setDevice(*FindDeviceProfile("iphone5"));
        HostKeyboard::shared().reset();
        HostKeyboard::shared().setClock([this] { return now; });
        engine.setTouchDelegate(&touches);
        view.setEngineView(&engine);
        view.didMoveToWindow();
        EAGLViewInput::setInputTrace([this](const std::string& line) { trace.push_back(line); });
    }
    // The trace hook captures this fixture, so it is cleared before the fixture dies. The shared
    // keyboard and device are reset so no state carries into the next test.
    void TearDown() override {
        EAGLViewInput::setInputTrace(nullptr);
        HostKeyboard::shared().reset();
        HostSystem::reset();
    }
    // Moving the clock first lets pump fire whatever is due by the new time. A show at now
    // followed by Pump(0.2) fires nothing; a further Pump(0.05) reaches 0.25 s and sends did-show.
    void Pump(double seconds) {
        now += seconds;
        HostKeyboard::shared().pump();
    }
    // Finger n sits at (n, 2n) view points, so a recorded location tells which finger it was: id
    // 11 is at (11, 22).
    static std::vector<EAGLViewInput::Touch> Fingers(std::vector<int> ids) {
        std::vector<EAGLViewInput::Touch> fingers;
        for (int id : ids) fingers.push_back({id, CCPointMake(static_cast<float>(id), 2.0f * id)});
        return fingers;
    }

    double now = 100;
    // The launch's iphone5: a 568 × 320 frame at content scale 2, a
    // 1136 × 640 frame shown with design 960 × 640 and no border.
    EngineView engine{1.1833333f, CCRectMake(0, -59, 1136, 758)};
    TouchRecorder touches;
    EAGLViewInput view{CCRectMake(0, 0, 568, 320), 2.0f};
    TextReceiver receiver;
    Lines trace;
};

TEST_F(ViewInputTest, TouchEventsReachTheEngineAsOneCallWithAtMostTenFingers) {
    struct Case {
        int fingers;
        const char* call;
    };
    const Case cases[] = {
        {3, "handleTouchesBegin n=3 ids=11,12,13"},
        // The arrays hold ten fingers: the first ten of the event.
        {11, "handleTouchesBegin n=10 ids=11,12,13,14,15,16,17,18,19,20"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fingers);
        std::vector<int> ids;
        for (int i = 0; i < c.fingers; ++i) ids.push_back(11 + i);
        // Each case starts with an empty trace, so it checks only its own two calls.
        trace.clear();
        view.touchesBegan(Fingers(ids));
        // Cancelling the same fingers ends them, so the next case's begin meets no finger still
        // held.
        view.touchesCancelled(Fingers(ids));
        // The first 18 characters are "handleTouchesBegin". Swapping them gives the expected
        // cancel line, with the same count and ids.
        EXPECT_EQ(trace, (Lines{c.call, std::string(c.call).replace(0, 18, "handleTouchesCancel")}));
    }
}

TEST_F(ViewInputTest, TouchPhasesArriveInPixelsOfTheFrame) {
    view.touchesBegan(Fingers({11}));
    view.touchesMoved(Fingers({11}));
    view.touchesEnded(Fingers({11}));
    EXPECT_EQ(trace, (Lines{"handleTouchesBegin n=1 ids=11", "handleTouchesMove n=1 ids=11",
                            "handleTouchesEnd n=1 ids=11"}));
    // (11, 22) points × 2 = (22, 44) pixels; the engine takes the viewport
    // off and divides by the scale: (22 / 1.1833, (44 + 59) / 1.1833).
    ASSERT_EQ(touches.calls.size(), 3u);
    EXPECT_EQ(touches.calls[0], "began 18.5916,87.0423");
}

TEST_F(ViewInputTest, WhileTheKeyboardIsUpATouchDownMakesTheFocusedFieldResign) {
    CustomUITextField idle, focused;
    view.addSubview(&idle);
    view.addSubview(&focused);
    ASSERT_TRUE(focused.becomeFirstResponder());
    // Advances past the 0.25 s show animation, so the keyboard reports itself shown.
    Pump(0.25);
    ASSERT_TRUE(view.isKeyboardShown());

    view.touchesBegan(Fingers({7}));
    EXPECT_FALSE(focused.isFirstResponder());
    EXPECT_TRUE(touches.calls.empty()) << "the tap reaches no engine touch";
    view.touchesEnded(Fingers({7}));
    EXPECT_TRUE(touches.calls.empty()) << "the keyboard is still up: the touch-up is dropped";

    Pump(0.25);  // the keyboard has hidden
    ASSERT_FALSE(view.isKeyboardShown());
    // This touch-up is passed on, but the engine never saw id 7 begin, so it delivers an empty
    // set.
    view.touchesEnded(Fingers({7}));
    EXPECT_EQ(touches.calls, (Lines{"ended (empty)"})) << "an id the engine never saw begin";
    EXPECT_NE(std::find(trace.begin(), trace.end(), "resignFirstResponder CustomUITextField"), trace.end());
}

TEST_F(ViewInputTest, AFieldThatGoesAwayLeavesTheView) {
    auto gone = std::make_unique<CustomUITextField>();
    CustomUITextField focused;
    view.addSubview(gone.get());
    view.addSubview(&focused);
    ASSERT_TRUE(focused.becomeFirstResponder());
    Pump(0.25);
    // Destroying the field takes it off the view's list. The touch-down's search for a focused
    // field then meets only live subviews.
    gone.reset();
    EXPECT_EQ(view.subviews(), std::vector<HostResponder*>{&focused});
    view.touchesBegan(Fingers({7}));  // looks through the subviews that are left
    EXPECT_FALSE(focused.isFirstResponder());

    // Moved to another view, which goes away first: the field outlives it.
    {
        // Adding the field here takes it out of view. When other is destroyed at the closing
        // brace, the field survives and can join view again.
        EAGLViewInput other(CCRectMake(0, 0, 568, 320), 2.0f);
        other.addSubview(&focused);
        EXPECT_TRUE(view.subviews().empty()) << "one superview at a time";
    }
    view.addSubview(&focused);
    EXPECT_EQ(view.subviews(), std::vector<HostResponder*>{&focused});
}

TEST_F(ViewInputTest, TheViewTakesTheKeyboardOnlyWhenTheEngineAsks) {
    // A composition is set first, so the next lines can show that asking for the focus discards
    // it.
    view.setMarkedText("ni");
    EXPECT_FALSE(view.canBecomeFirstResponder()) << "a tap does not give the engine view the focus";
    EXPECT_EQ(view.markedText(), nullptr) << "asking drops the composition";
    EXPECT_FALSE(HostKeyboard::shared().isShown());

    // Only this explicit request makes the view first responder, and it raises the keyboard.
    ASSERT_TRUE(view.becomeFirstResponder());  // the engine asked
    EXPECT_FALSE(view.isUseUITextField());
    EXPECT_EQ(receiver.notices, (Lines{"willShow"})) << "will-show at once";
    Pump(0.2);
    EXPECT_EQ(receiver.notices.size(), 1u);
    Pump(0.05);
    EXPECT_EQ(receiver.notices, (Lines{"willShow", "didShow"})) << "did-show 0.25 s later";

    // An edit box's field takes the focus: the view resigns, the keyboard stays.
    CustomUITextField field;
    // Focus passes from the view to the field without the keyboard hiding. No will-hide is heard
    // until the field resigns.
    ASSERT_TRUE(field.becomeFirstResponder());
    EXPECT_TRUE(view.isUseUITextField());
    EXPECT_TRUE(HostKeyboard::shared().isShown());
    field.resignFirstResponder();
    Pump(0.25);
    EXPECT_EQ(receiver.notices, (Lines{"willShow", "didShow", "willHide", "didHide"}));
    EXPECT_FALSE(view.isKeyboardShown());
}

TEST_F(ViewInputTest, TextReachesTheReceiverAsUtf8AndCompositionsOnlyWhenCommitted) {
    // The trace prints each byte in hex with the length, so é shows as its two UTF-8 bytes.
    view.insertText("\xC3\xA9");  // é
    EXPECT_EQ(trace, (Lines{"insertText C3 A9 len=2"}));

    view.setMarkedText("n");
    view.setMarkedText("ni");
    // Committing hands the latest composition, "ni", to the receiver as one insertion; the earlier
    // "n" was replaced, not inserted.
    view.unmarkText();
    view.unmarkText();  // nothing left to commit
    view.setMarkedText("ha");
    // Typing while "ha" is marked drops "ha" and inserts only "!".
    view.insertText("!");
    view.setMarkedText("x");
    // Deleting while "x" is marked drops "x", and the receiver still gets the delete; the unmark
    // after it has nothing to commit.
    view.deleteBackward();
    view.unmarkText();
    EXPECT_EQ(receiver.inserted, (Lines{"\xC3\xA9", "ni", "!", "<del>"}))
        << "a commit inserts the whole composition; typing or deleting replaces it";
}

TEST_F(ViewInputTest, KeyboardNoticesArriveInDesignPoints) {
    struct Case {
        const char* device;
        float contentScale;
        float scale;
        CCRect viewport;
        CCRect end;    // design points
        CCRect begin;
    };
    // On the ipad, scale 1 and no viewport offset leave the 352-high keyboard unchanged. The begin
    // frame lies one height lower, at y = -352.
    const Case cases[] = {
        // (0, 0, 162, 568) in the view → (0, 0, 568, 162) → × 2 → height
        // + 59 for the cropped strip: (0, 0, 1136, 383) → ÷ 1.1833.
        {"iphone5", 2, 1.1833333f, CCRectMake(0, -59, 1136, 758), CCRectMake(0, 0, 960, 323.66199f),
         CCRectMake(0, -323.66199f, 960, 323.66199f)},
        {"ipad", 1, 1, CCRectMake(0, 0, 1024, 768), CCRectMake(0, 0, 1024, 352), CCRectMake(0, -352, 1024, 352)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.device);
        // Each case swaps the device, engine view and content scale on the one input view, so the
        // same conversion is checked with different numbers.
        HostSystem::setDevice(*FindDeviceProfile(c.device));
        EngineView engineView(c.scale, c.viewport);
        view.setEngineView(&engineView);
        view.setContentScaleFactor(c.contentScale);
        receiver.infos.clear();
        HostKeyboard::shared().show();
        Pump(0.25);
        // Will-show and did-show both arrive within the quarter second, and the loop checks that
        // both carry the same frames.
        ASSERT_EQ(receiver.infos.size(), 2u);
        for (const CCIMEKeyboardNotificationInfo& info : receiver.infos) {
            EXPECT_NEAR(info.end.origin.x, c.end.origin.x, 1e-3);
            EXPECT_NEAR(info.end.origin.y, c.end.origin.y, 1e-3);
            EXPECT_NEAR(info.end.size.width, c.end.size.width, 1e-3);
            EXPECT_NEAR(info.end.size.height, c.end.size.height, 1e-3);
            EXPECT_NEAR(info.begin.origin.y, c.begin.origin.y, 1e-3);
            EXPECT_NEAR(info.begin.size.height, c.begin.size.height, 1e-3);
            EXPECT_FLOAT_EQ(info.duration, 0.25f);
        }
        // Keeps the caret a small font size clear of the keyboard's top.
        EXPECT_NEAR(view.caretRectForPosition().origin.y, 568 - (c.end.size.height + 12), 1e-3);
        EXPECT_EQ(view.caretRectForPosition().size.height, 0);
        HostKeyboard::shared().hide();
        Pump(0.25);
        EXPECT_EQ(view.caretRectForPosition().size.width, 0);
        // The fixture's engine is put back before engineView is destroyed at the end of the
        // iteration, so the view never keeps a pointer to a dead engine.
        view.setEngineView(&engine);
    }
}

TEST_F(ViewInputTest, AnotherEditBoxHearsTheKeptWillShowAgain) {
    // Nothing has been shown yet, so nothing is kept and the call sends no notice.
    view.doAnimationWhenAnotherEditBeClicked();
    EXPECT_TRUE(receiver.notices.empty()) << "nothing kept yet";
    HostKeyboard::shared().show();
    Pump(0.25);
    // After a full show, the kept will-show is sent again with its frame, as the comparison of
    // infos[2] with infos[0] checks.
    view.doAnimationWhenAnotherEditBeClicked();
    EXPECT_EQ(receiver.notices, (Lines{"willShow", "didShow", "willShow"}));
    EXPECT_EQ(receiver.infos[2].end.size.width, receiver.infos[0].end.size.width);
}

TEST_F(ViewInputTest, KeyboardMovesStartFromTheRestingFrame) {
    struct Case {
        float distance;
        float x;
    };
    // Design points × scale Y, halved at content scale 2: view points to the
    // right in landscape right; a negative distance is the resting frame.
    const Case cases[] = {{100, 59.166665f}, {-5, 0}, {0, 0}};
    // The frame is set once. Each case first moves by 100 and then by its own distance, so the
    // result shows whether the second move starts from this resting frame.
    view.setFrame(CCRectMake(0, 0, 568, 320));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.distance);
        view.doAnimationWhenKeyboardMoveWithDuration(0.25f, 100);
        view.doAnimationWhenKeyboardMoveWithDuration(0.25f, c.distance);
        // For 100: 100 × 1.1833333 / 2 = 59.166665. A second move added to the first would have
        // given about 118.3.
        EXPECT_FLOAT_EQ(view.frame().origin.x, c.x);
        EXPECT_EQ(view.frame().origin.y, 0);
        EXPECT_EQ(view.frame().size.width, 568);
        EXPECT_EQ(view.frame().size.height, 320);
    }
}

}  // namespace
}  // namespace kite
