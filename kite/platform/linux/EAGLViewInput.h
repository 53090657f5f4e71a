// EAGLViewInput: the input half of the platform view (EAGLView derives from
// it), where fingers and the keyboard meet the engine. It needs no GL, so it
// can be driven on its own.
//
//   touches ──▶ flat arrays (≤ 10, × content scale) ──▶ engine view's handleTouches*
//   text, backspace, compositions ──▶ CCIMEDispatcher (the focused receiver)
//   keyboard notices ──▶ design points ──▶ CCIMEDispatcher (every receiver)
//
// While the keyboard is shown, touches do not reach the engine: a touch-down
// makes the focused CustomUITextField among the subviews resign (the
// keyboard then hides) and the other phases are dropped. The view takes the
// keyboard focus only when the engine asks for it (CCEGLView's
// setIMEKeyboardState): until then it refuses it, and a tap never gives it.
//
// Keyboard rectangles come in the view's own coordinates and are turned to
// the engine's orientation (the host stands in landscape right), to pixels
// and then to design points by the engine view's scales; where the viewport
// crops the design area above (negative y origin) the heights grow by the
// cropped strip:
//
//   landscape right: (x, y, w, h) → (y, x, h, w), view size (w, h) → (h, w)
//   end (0, 0, 162, 568) at content scale 2, viewport y −59, scales 1.1833:
//   → (0, 0, 568, 162) → ×2 (0, 0, 1136, 324) → h + 59 → ÷1.1833 (0, 0, 960, 323.7)
//
// The resting frame the keyboard moves start from is the frame the view was
// last given by its owner (setFrame), not one a keyboard move put it in.
//
// Every call that leaves the view can be traced, one line each, such as
// "handleTouchesBegin n=3 ids=11,12,13" or "insertText C3 A9 len=2".
// Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kite/cocoa/CCGeometry.h"
#include "kite/platform/linux/HostKeyboard.h"

namespace kite {

class CCEGLViewProtocol;

class EAGLViewInput : public HostResponder {
public:
    enum Orientation { kPortrait, kPortraitUpsideDown, kLandscapeLeft, kLandscapeRight };
    // Entries of one event's touch arrays; the rest of a larger event is
    // left out.
    static constexpr int kMaxTouches = 10;
    // The platform's small system font size, which the caret keeps clear of
    // the keyboard by.
    static constexpr float kSmallSystemFontSize = 12;

    // One finger of an event: a stable id from down to up, and where it is
    // in the view, in points.
    struct Touch {
        int id;
        CCPoint location;
    };

    EAGLViewInput(const CCRect& frame, float contentScale);
    ~EAGLViewInput() override;
    EAGLViewInput(const EAGLViewInput&) = delete;
    EAGLViewInput& operator=(const EAGLViewInput&) = delete;

    const CCRect& frame() const { return m_frame; }
    // Also the resting frame of keyboard moves.
    void setFrame(const CCRect& frame);
    CCRect bounds() const { return CCRectMake(0, 0, m_frame.size.width, m_frame.size.height); }
    float contentScaleFactor() const { return m_contentScale; }
    virtual void setContentScaleFactor(float scale) { m_contentScale = scale; }

    // ---- touches
    void touchesBegan(const std::vector<Touch>& touches);
    void touchesMoved(const std::vector<Touch>& touches);
    void touchesEnded(const std::vector<Touch>& touches);
    void touchesCancelled(const std::vector<Touch>& touches);
    // The first CustomUITextField among the subviews that holds the focus
    // gives it up.
    void handleTouchesAfterKeyboardShow();

    // The native views inside this one, in order (not owned). A view has one
    // superview: adding it here takes it out of another, and a view that
    // goes away leaves the list by itself.
    void addSubview(HostResponder* view);
    void removeSubview(HostResponder* view);
    const std::vector<HostResponder*>& subviews() const { return m_subviews; }

    // ---- keyboard focus
    const char* className() const override { return "EAGLView"; }
    // Drops the marked text; yes only once the engine asked for the focus.
    bool canBecomeFirstResponder() override;
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    bool isUseUITextField() const { return m_isUseUITextField; }

    // ---- key and text input
    bool hasText() const { return false; }
    void insertText(const std::string& text);
    void deleteBackward();
    // A composition in progress; nothing reaches the engine until it is
    // committed (unmarkText) or replaced by typed text.
    void setMarkedText(const std::string& text);
    void unmarkText();
    const std::string* markedText() const { return m_markedText.get(); }
    CCRect caretRectForPosition() const { return m_caretRect; }

    // ---- keyboard notices and moves
    // Listens to the keyboard's notices (once, however often it moves), and
    // becomes the window's view.
    void didMoveToWindow();
    // The view that last moved to a window (where native fields go), or
    // null once it is gone.
    static EAGLViewInput* windowView();
    void onUIKeyboardNotification(const KeyboardNotification& notice);
    // Moves the view from its resting frame by `distance` design points
    // (negative counts as 0, which brings it back to rest).
    void doAnimationWhenKeyboardMoveWithDuration(float duration, float distance);
    // Posts the kept will-show notice again, to every listener.
    void doAnimationWhenAnotherEditBeClicked();
    bool isKeyboardShown() const { return m_keyboardShown; }
    const KeyboardNotification* keyboardShowNotification() const { return m_keyboardShowNotification.get(); }

    // The engine view touches and scales come from; the shared CCEGLView
    // unless set (null: the shared one again).
    void setEngineView(CCEGLViewProtocol* view) { m_engineView = view; }
    CCEGLViewProtocol* engineView() const;
    void setInterfaceOrientation(Orientation orientation) { m_orientation = orientation; }

    // Gets one line for every call that leaves any view; null for none.
    static void setInputTrace(std::function<void(const std::string&)> trace);

protected:
    // Where frames land; a subclass hears of every change here.
    virtual void placeFrame(const CCRect& frame) { m_frame = frame; }

    CCRect m_frame;
    float m_contentScale;

private:
    enum Phase { kBegan, kMoved, kEnded, kCancelled };
    void deliverTouches(Phase phase, const std::vector<Touch>& touches);
    void dropMarkedText() { m_markedText.reset(); }
    void dispatchText(const std::string& text);

    bool m_isUseUITextField = true;
    std::unique_ptr<std::string> m_markedText;
    CCRect m_caretRect;
    CCRect m_originalRect;
    std::unique_ptr<KeyboardNotification> m_keyboardShowNotification;
    bool m_keyboardShown = false;
    std::vector<HostResponder*> m_subviews;
    CCEGLViewProtocol* m_engineView = nullptr;
    Orientation m_orientation = kLandscapeRight;
    int m_keyboardToken = 0;
};

}  // namespace kite
