// CCControl: the base of the interface's controls, and the plain control
// screens use as a panel to hold others.
//
// For now a recording stand-in: a layer placed by its centred anchor that
// keeps the targets bound to its events and calls them when a test fires an
// event (sendActionsForControlEvents); it takes no touches and draws nothing
// of its own. The interface-controls issue replaces it in place.
#pragma once

#include <vector>

#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

namespace kite {
namespace extension {

typedef void (CCObject::*SEL_CCControlHandler)(CCObject* sender, unsigned int controlEvent);

enum : unsigned int { CCControlEventTouchUpInside = 0x20 };
enum : unsigned int {
    CCControlStateNormal = 1,
    CCControlStateHighlighted = 2,
    CCControlStateDisabled = 4,
    CCControlStateSelected = 8,
};

// mempool-roster: stand-in
class CCControl : public CCLayer {
public:
    CCControl();
    // Null never: the stand-in cannot fail.
    static CCControl* create();

    void addTargetWithActionForControlEvents(CCObject* target, SEL_CCControlHandler action, unsigned int events);
    // Calls every target bound to one of the events, with this control.
    void sendActionsForControlEvents(unsigned int events);

private:
    struct Binding {
        CCObject* target;
        SEL_CCControlHandler action;
        unsigned int events;
    };
    std::vector<Binding> m_bindings;
};

}  // namespace extension
}  // namespace kite
