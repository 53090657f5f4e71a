/*
 * Turns the host's touches, text and keyboard notices into calls on the engine view and the IME
 * dispatcher. Touches arrive in points, are copied into fixed arrays scaled to pixels, and go to
 * the engine view's touch handlers, except while the keyboard is shown, when a press makes the
 * focused text field resign. Text and backspace go through a marked-text slot that any typed input
 * clears. Keyboard notices are reoriented, scaled to design points and broadcast; did-show and
 * did-hide toggle the shown state and the caret rectangle, and the will-show notice is kept to be
 * posted again. An optional process-wide trace callback gets one line for each outgoing call.
 */
#include "kite/platform/linux/EAGLViewInput.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>

#include "kite/platform/linux/CCEGLView.h"
#include "kite/platform/linux/CustomUITextField.h"
#include "kite/text_input_node/CCIMEDispatcher.h"

namespace kite {

namespace {

// A function-local static shared by every view; an empty function means tracing is off.
std::function<void(const std::string&)>& Trace() {
    static std::function<void(const std::string&)> trace;
    return trace;
}

void TraceLine(const std::string& line) {
    if (Trace()) Trace()(line);
}

std::string RectText(const CCRect& r) {
    // snprintf truncates rather than overruns if the four numbers need more than the buffer.
    char text[96];
    std::snprintf(text, sizeof text, "(%g,%g,%g,%g)", static_cast<double>(r.origin.x), static_cast<double>(r.origin.y),
                  static_cast<double>(r.size.width), static_cast<double>(r.size.height));
    return text;
}

// (10, 20, 30, 40) becomes (20, 10, 40, 30): axes exchanged for the landscape orientations.
CCRect Swapped(const CCRect& r) { return CCRectMake(r.origin.y, r.origin.x, r.size.height, r.size.width); }

CCRect Scaled(const CCRect& r, float sx, float sy) {
    return CCRectMake(r.origin.x * sx, r.origin.y * sy, r.size.width * sx, r.size.height * sy);
}

}  // namespace

void EAGLViewInput::setInputTrace(std::function<void(const std::string&)> trace) { Trace() = std::move(trace); }

EAGLViewInput::EAGLViewInput(const CCRect& frame, float contentScale)
    : m_frame(frame), m_contentScale(contentScale), m_caretRect(CCRectZero), m_originalRect(frame) {}

namespace {
// Set by didMoveToWindow and cleared by the destructor only while it names that view.
EAGLViewInput* g_windowView = nullptr;
}  // namespace

EAGLViewInput* EAGLViewInput::windowView() { return g_windowView; }

EAGLViewInput::~EAGLViewInput() {
    if (g_windowView == this) g_windowView = nullptr;
    // Unregisters the observer whose lambda captures this, so no notice arrives after destruction.
    if (m_keyboardToken) HostKeyboard::shared().removeObserver(m_keyboardToken);
    // Each subview's back link is cleared so it no longer refers to this view.
    for (HostResponder* view : m_subviews) view->m_superview = nullptr;
}

void EAGLViewInput::setFrame(const CCRect& frame) {
    // Only setFrame records the resting frame; keyboard moves call placeFrame directly and leave
    // it unchanged.
    m_originalRect = frame;
    placeFrame(frame);
}

CCEGLViewProtocol* EAGLViewInput::engineView() const {
    // Resolved on each call, so a null engine view follows whatever CCEGLView is shared at that
    // moment.
    return m_engineView ? m_engineView : CCEGLView::sharedOpenGLView();
}

// ------------------------------------------------------------ touches

void EAGLViewInput::touchesBegan(const std::vector<Touch>& touches) {
    if (m_keyboardShown) {
        handleTouchesAfterKeyboardShow();
        return;
    }
    deliverTouches(kBegan, touches);
}

void EAGLViewInput::touchesMoved(const std::vector<Touch>& touches) {
    // A finger that went down before the keyboard appeared loses its moves and release here.
    if (!m_keyboardShown) deliverTouches(kMoved, touches);
}

void EAGLViewInput::touchesEnded(const std::vector<Touch>& touches) {
    if (!m_keyboardShown) deliverTouches(kEnded, touches);
}

void EAGLViewInput::touchesCancelled(const std::vector<Touch>& touches) {
    if (!m_keyboardShown) deliverTouches(kCancelled, touches);
}

void EAGLViewInput::deliverTouches(Phase phase, const std::vector<Touch>& touches) {
    // Zero-filled, so entries past count are 0 rather than stale stack values.
    int ids[kMaxTouches] = {};
    float xs[kMaxTouches] = {};
    float ys[kMaxTouches] = {};
    // The arrays hold ten fingers; an event with more keeps its first ten.
    const int count = static_cast<int>(std::min<size_t>(touches.size(), kMaxTouches));
    for (int i = 0; i < count; ++i) {
        ids[i] = touches[i].id;
        // Points to pixels: (100, 50) at content scale 2 becomes (200, 100).
        xs[i] = touches[i].location.x * m_contentScale;
        ys[i] = touches[i].location.y * m_contentScale;
    }
    static const char* const kNames[] = {"handleTouchesBegin", "handleTouchesMove", "handleTouchesEnd",
                                         "handleTouchesCancel"};
    if (Trace()) {
        std::string line = std::string(kNames[phase]) + " n=" + std::to_string(count) + " ids=";
        for (int i = 0; i < count; ++i) line += (i ? "," : "") + std::to_string(ids[i]);
        TraceLine(line);
    }
    CCEGLViewProtocol* view = engineView();
    switch (phase) {
        case kBegan:
            view->handleTouchesBegin(count, ids, xs, ys);
            break;
        case kMoved:
            view->handleTouchesMove(count, ids, xs, ys);
            break;
        case kEnded:
            view->handleTouchesEnd(count, ids, xs, ys);
            break;
        case kCancelled:
            view->handleTouchesCancel(count, ids, xs, ys);
            break;
    }
}

void EAGLViewInput::handleTouchesAfterKeyboardShow() {
    for (HostResponder* view : m_subviews) {
        // Matched by class name through strcmp and the focus test; other subviews are skipped.
        if (std::strcmp(view->className(), CustomUITextField::kClassName) != 0 || !view->isFirstResponder())
            continue;
        TraceLine(std::string("resignFirstResponder ") + view->className());
        // Stops after the first match, so at most one field resigns per touch.
        view->resignFirstResponder();
        return;
    }
}

void EAGLViewInput::addSubview(HostResponder* view) {
    // Null, self and an existing child are ignored, so the list never holds duplicates.
    if (!view || view == this || view->m_superview == this) return;
    // A view has one superview: moving it takes it out of the old one.
    if (view->m_superview) view->m_superview->removeSubview(view);
    view->m_superview = this;
    m_subviews.push_back(view);
}

void EAGLViewInput::removeSubview(HostResponder* view) {
    if (!view || view->m_superview != this) return;
    view->m_superview = nullptr;
    // Removes every occurrence of the view from the list.
    m_subviews.erase(std::remove(m_subviews.begin(), m_subviews.end(), view), m_subviews.end());
}

// ------------------------------------------------------------ focus

bool EAGLViewInput::canBecomeFirstResponder() {
    // The composition is dropped even when the answer is no.
    dropMarkedText();
    // m_isUseUITextField starts true, so the view refuses the focus until becomeFirstResponder has
    // run.
    return !m_isUseUITextField;
}

bool EAGLViewInput::becomeFirstResponder() {
    // The flag flips before the base call, whatever the base returns.
    m_isUseUITextField = false;
    return HostResponder::becomeFirstResponder();
}

bool EAGLViewInput::resignFirstResponder() {
    // Resigning arms the refusal again, so only another becomeFirstResponder gives back the focus.
    m_isUseUITextField = true;
    return HostResponder::resignFirstResponder();
}

// ------------------------------------------------------------ text

void EAGLViewInput::dispatchText(const std::string& text) {
    if (Trace()) {
        std::string line = "insertText";
        char byte[4];
        for (unsigned char c : text) {
            // Each byte becomes a space and two hex digits, three characters plus the terminator,
            // which fills the four-byte buffer.
            std::snprintf(byte, sizeof byte, " %02X", c);
            line += byte;
        }
        TraceLine(line + " len=" + std::to_string(text.size()));
    }
    CCIMEDispatcher::sharedDispatcher()->dispatchInsertText(text.data(), static_cast<int>(text.size()));
}

void EAGLViewInput::insertText(const std::string& text) {
    // Typed text discards a pending composition rather than committing it.
    dropMarkedText();
    dispatchText(text);
}

void EAGLViewInput::deleteBackward() {
    dropMarkedText();
    TraceLine("deleteBackward");
    CCIMEDispatcher::sharedDispatcher()->dispatchDeleteBackward();
}

void EAGLViewInput::setMarkedText(const std::string& text) {
    // Setting the same text again keeps the existing string.
    if (m_markedText && *m_markedText == text) return;
    m_markedText.reset(new std::string(text));
}

void EAGLViewInput::unmarkText() {
    if (!m_markedText) return;
    // The slot is emptied before dispatch, so no composition is held while listeners run.
    const std::string text = std::move(*m_markedText);
    m_markedText.reset();
    dispatchText(text);
}

// ------------------------------------------------------------ keyboard

void EAGLViewInput::didMoveToWindow() {
    g_windowView = this;
    // The observer is added once; later moves only update the window view.
    if (m_keyboardToken) return;
    m_keyboardToken =
        HostKeyboard::shared().addObserver([this](const KeyboardNotification& n) { onUIKeyboardNotification(n); });
}

void EAGLViewInput::onUIKeyboardNotification(const KeyboardNotification& notice) {
    CCRect begin = notice.frameBegin;
    CCRect end = notice.frameEnd;
    CCSize viewSize = m_frame.size;
    switch (m_orientation) {
        case kPortrait:
            // Portrait measures y from the other edge: a view height of 568 with y 352 and height
            // 216 gives 568 − 352 − 216 = 0.
            begin.origin.y = viewSize.height - begin.origin.y - begin.size.height;
            end.origin.y = viewSize.height - end.origin.y - end.size.height;
            break;
        case kPortraitUpsideDown:
            // Upside down mirrors x across the view width instead.
            begin.origin.x = viewSize.width - (begin.origin.x + begin.size.width);
            end.origin.x = viewSize.width - (end.origin.x + end.size.width);
            break;
        case kLandscapeRight:
            begin = Swapped(begin);
            end = Swapped(end);
            std::swap(viewSize.width, viewSize.height);
            break;
        case kLandscapeLeft:
            begin = Swapped(begin);
            end = Swapped(end);
            std::swap(viewSize.width, viewSize.height);
            // Swapped put the old x in y; measure it from the other edge.
            begin.origin.y = viewSize.height - begin.origin.y - begin.size.height;
            end.origin.y = viewSize.height - end.origin.y - end.size.height;
            break;
    }
    const CCEGLViewProtocol* view = engineView();
    const float scaleX = view->getScaleX();
    const float scaleY = view->getScaleY();
    // Only a scale of exactly 2 doubles the rectangles; any other scale leaves them in points.
    if (m_contentScale == 2.0f) {
        begin = Scaled(begin, 2, 2);
        end = Scaled(end, 2, 2);
    }
    const float cropped = view->getViewPortRect().origin.y;
    // A negative viewport origin grows both heights by the cropped strip and moves the begin
    // origin up by it; the end origin y is left as is.
    if (cropped < 0) {
        begin.origin.y += cropped;
        begin.size.height -= cropped;
        end.size.height -= cropped;
    }
    CCIMEKeyboardNotificationInfo info;
    info.begin = CCRectMake(begin.origin.x / scaleX, begin.origin.y / scaleY, begin.size.width / scaleX,
                            begin.size.height / scaleY);
    info.end = CCRectMake(end.origin.x / scaleX, end.origin.y / scaleY, end.size.width / scaleX,
                          end.size.height / scaleY);
    info.duration = static_cast<float>(notice.duration);

    const char* name = nullptr;
    CCIMEDispatcher* dispatcher = CCIMEDispatcher::sharedDispatcher();
    // An unrecognised notice returns before anything is dispatched or traced; only will-show is
    // kept for replay.
    if (notice.name == UIKeyboardWillShowNotification) {
        name = "keyboardWillShow";
        m_keyboardShowNotification.reset(new KeyboardNotification(notice));
    } else if (notice.name == UIKeyboardDidShowNotification) {
        name = "keyboardDidShow";
    } else if (notice.name == UIKeyboardWillHideNotification) {
        name = "keyboardWillHide";
    } else if (notice.name == UIKeyboardDidHideNotification) {
        name = "keyboardDidHide";
    } else {
        return;  // not a keyboard notice
    }
    if (Trace()) {
        char duration[32];
        std::snprintf(duration, sizeof duration, "%g", static_cast<double>(info.duration));
        TraceLine(std::string(name) + " begin=" + RectText(info.begin) + " end=" + RectText(info.end) +
                  " duration=" + duration);
    }
    if (notice.name == UIKeyboardWillShowNotification) {
        dispatcher->dispatchKeyboardWillShow(info);
    } else if (notice.name == UIKeyboardDidShowNotification) {
        dispatcher->dispatchKeyboardDidShow(info);
        m_caretRect = info.end;
        // With a view height of 320 and an end at y 0, height 162, the caret y is 320 − (0 + 162 +
        // 12) = 146, and its height is zero.
        m_caretRect.origin.y = viewSize.height - (info.end.origin.y + info.end.size.height + kSmallSystemFontSize);
        m_caretRect.size.height = 0;
        m_keyboardShown = true;
    } else if (notice.name == UIKeyboardWillHideNotification) {
        dispatcher->dispatchKeyboardWillHide(info);
    } else {
        // Did-hide clears the caret before the dispatch, then stops swallowing touches.
        m_caretRect = CCRectZero;
        dispatcher->dispatchKeyboardDidHide(info);
        m_keyboardShown = false;
    }
}

void EAGLViewInput::doAnimationWhenKeyboardMoveWithDuration(float duration, float distance) {
    // The host does not animate views: the move is immediate.
    (void)duration;
    // Zero returns the view to its resting frame.
    if (distance < 0) distance = 0;
    // Design points to view points: 100 × scaleY 1.1833 = 118.33, then halved at content scale 2
    // to 59.17.
    distance *= engineView()->getScaleY();
    if (m_contentScale == 2.0f) distance /= 2;
    CCRect moved = m_originalRect;
    switch (m_orientation) {
        case kPortrait:
            // Portrait lifts the view (y decreases); the other orientations move along their own
            // axis and direction.
            moved.origin.y -= distance;
            break;
        case kPortraitUpsideDown:
            moved.origin.y += distance;
            break;
        case kLandscapeLeft:
            moved.origin.x -= distance;
            break;
        case kLandscapeRight:
            moved.origin.x += distance;
            break;
    }
    // placeFrame, not setFrame, so the resting frame stays where the owner last put it.
    placeFrame(moved);
}

void EAGLViewInput::doAnimationWhenAnotherEditBeClicked() {
    // Nothing is posted until a will-show notice has been seen.
    if (!m_keyboardShowNotification) return;
    // A copy: a listener may replace the kept notice while it is posted.
    const KeyboardNotification notice = *m_keyboardShowNotification;
    HostKeyboard::shared().post(notice);
}

}  // namespace kite
