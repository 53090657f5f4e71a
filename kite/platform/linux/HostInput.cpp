/*
 * Delivers a user's actions to the running engine the way a device's system would. Touches are
 * scaled and handed to the shared platform view. Text edits go to the focused CustomUITextField,
 * or else to that view. Accelerometer samples are queued on the dispatcher and positions are
 * passed to the location manager. pump() must run between frames so the keyboard's and
 * accelerometer's queued work reaches the engine.
 */
#include "kite/platform/linux/HostInput.h"

#include "kite/platform/linux/CCAccelerometer.h"
#include "kite/platform/linux/CustomUITextField.h"
#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/HostKeyboard.h"
#include "kite/platform/linux/HostRunLoop.h"
#include "kite/platform/linux/LocationService.h"

namespace kite {

// With no view, yet or any more, nothing is delivered and false is returned, so the caller can
// tell the touch was dropped.
bool HostInput::touches(TouchPhase phase, const std::vector<TouchPoint>& points) {
    EAGLView* view = EAGLView::sharedEGLView();
    if (!view) return false;
    // The system hands the view places in points; the view makes pixels of
    // them again by its content scale.
    const float scale = view->contentScaleFactor();
    std::vector<EAGLViewInput::Touch> touches;
    touches.reserve(points.size());
    // Each place is divided by the content scale. At scale 2 a finger at (100, 50) reaches the
    // view as (50, 25). Ids pass through unchanged.
    for (const TouchPoint& p : points) touches.push_back({p.id, CCPointMake(p.x / scale, p.y / scale)});
    switch (phase) {
        case TouchPhase::kBegin:
            view->touchesBegan(touches);
            break;
        case TouchPhase::kMove:
            view->touchesMoved(touches);
            break;
        case TouchPhase::kEnd:
            view->touchesEnded(touches);
            break;
        case TouchPhase::kCancel:
            view->touchesCancelled(touches);
            break;
    }
    return true;
}

namespace {

// Typing goes to the text field holding the keyboard focus, as on a device;
// without one, to the platform view.
CustomUITextField* FocusedField() {
    // The cast gives null both when nothing holds the focus and when the holder is another kind of
    // responder, and either way the caller falls back to the view.
    return dynamic_cast<CustomUITextField*>(HostKeyboard::shared().firstResponder());
}

}  // namespace

bool HostInput::insertText(const std::string& utf8) {
    if (CustomUITextField* field = FocusedField()) {
        field->insertText(utf8);
        return true;
    }
    EAGLView* view = EAGLView::sharedEGLView();
    if (view) view->insertText(utf8);
    // True only when the view took the text; with neither a focused field nor a view the text is
    // dropped.
    return view != nullptr;
}

bool HostInput::deleteBackward() {
    if (CustomUITextField* field = FocusedField()) {
        field->deleteBackward();
        return true;
    }
    EAGLView* view = EAGLView::sharedEGLView();
    if (view) view->deleteBackward();
    return view != nullptr;
}

bool HostInput::setMarkedText(const std::string& utf8) {
    if (CustomUITextField* field = FocusedField()) {
        field->setMarkedText(utf8);
        return true;
    }
    EAGLView* view = EAGLView::sharedEGLView();
    if (view) view->setMarkedText(utf8);
    return view != nullptr;
}

bool HostInput::unmarkText() {
    if (CustomUITextField* field = FocusedField()) {
        field->unmarkText();
        return true;
    }
    EAGLView* view = EAGLView::sharedEGLView();
    if (view) view->unmarkText();
    return view != nullptr;
}

bool HostInput::returnKey() {
    if (CustomUITextField* field = FocusedField()) {
        field->returnKey();
        return true;
    }
    // The engine's own text fields take a line break as the end of input.
    EAGLView* view = EAGLView::sharedEGLView();
    if (view) view->insertText("\n");
    return view != nullptr;
}

void HostInput::accelerate(double x, double y, double z) {
    AccelerometerDispatcher::sharedAccelerometerDispather()->injectSample(x, y, z);
}

bool HostInput::location(double latitude, double longitude) {
    return HostLocationManager::injectPosition(latitude, longitude);
}

void HostInput::pump() {
    HostKeyboard::shared().pump();
    // Keyboard work runs first. The accelerometer then gets the run loop's monotonic time in
    // seconds, so 1,500,000,000 ns becomes 1.5, which it paces its queued samples by.
    const double now = static_cast<double>(HostRunLoop::NowNs()) / HostRunLoop::kNsPerSecond;
    AccelerometerDispatcher::sharedAccelerometerDispather()->pump(now);
}

}  // namespace kite
