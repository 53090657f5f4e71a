// CCControlPanel: a control that takes every touch beginning inside its box,
// whether a handler is registered or not, and, swallowing it, keeps it from
// whatever is drawn below; screens hold other controls on it.
//
// Its touches raise the control events of the base, but a drag goes on
// raising drag events past the 0.175-inch threshold, so that a script can
// follow it over the whole panel:
//
//   down      1
//   a move    8 (enter) / 2 (inside) / 16 (exit) / 4 (outside), before and
//             after the move that crosses the threshold (which clears the
//             highlight)
//   the end   32 (up inside), or 64 (up outside) after the crossing or
//             outside the box
//
// Nothing sets the highlight flag, so each move inside counts as an entry
// and writes state 2. A selected panel raises no drag events.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {
namespace extension {

class CCControlPanel : public CCControl {
public:
    static const char* const TypeName;

    KITE_MEM_POOL_DECLARE();

    CCControlPanel();
    ~CCControlPanel() override;

    // Null when init fails.
    static CCControlPanel* create();
    // The control's init, then touch on and enabled.
    bool init() override;
    // Into `into` (a new panel when null): the control's copy, then the
    // touch-enabled and enabled flags. Children are not copied.
    CCObject* clone(CCObject* into) override;

    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
};

}  // namespace extension
}  // namespace kite
