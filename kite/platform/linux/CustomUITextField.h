// CustomUITextField: the edit box's native text field on the host.
//
// The edit box makes one per box and puts it among the platform view's
// subviews (EAGLView::addSubview). Here it is only what the view relies on:
// a responder of the class "CustomUITextField" that can take the keyboard
// focus and give it up, so that a tap on the game while the keyboard is up
// makes the focused field resign. Main thread only.
#pragma once

#include "kite/platform/linux/HostKeyboard.h"

namespace kite {

class CustomUITextField : public HostResponder {
public:
    static const char* const kClassName;  // "CustomUITextField"

    const char* className() const override { return kClassName; }
    bool canBecomeFirstResponder() override { return true; }
};

}  // namespace kite
