// CCControl: the base of the interface's controls, and the plain control
// screens use as a panel to hold others.
//
// For now a least stand-in: a layer (placed by its lower-left corner, as
// layers are) that keeps the targets bound to its events and calls them when
// an event fires (sendActionsForControlEvents). It takes touches one by one:
// a touch that begins inside a visible control with a target bound is
// claimed (and swallowed, unless the layer's switch says otherwise), and its
// end inside the control fires touch-up-inside. A control bound to nothing
// claims nothing, so a plain panel lets touches through to what lies below.
// It draws nothing of its own. The interface-controls issue replaces it in
// place.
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
    bool hasTargets() const { return !m_bindings.empty(); }

    // Whether the touch lies inside the control's rectangle.
    bool isTouchInside(CCTouch* touch);
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;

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
