/*
 * Makes a touch-taking, enabled control that other controls can be held on, with its own drag
 * handling. create and clone both go through init and the control base. ccTouchMoved replaces the
 * base's move handling, so drag events keep coming after the movement threshold is crossed.
 */
#include "extensions/GUI/CCControlExtension/CCControlPanel.h"

#include <cmath>

#include "kite/platform/CCCommon.h"
#include "kite/support/CCPointMath.h"
#include "kite/touch_dispatcher/CCTouch.h"

namespace kite {
namespace extension {

const char* const CCControlPanel::TypeName = "CCControlPanel";

CCControlPanel::CCControlPanel() { m_pszTypeName = TypeName; }

CCControlPanel::~CCControlPanel() {}

// A failed init releases the only reference, and null is returned.
CCControlPanel* CCControlPanel::create() {
    CCControlPanel* panel = new CCControlPanel();
    if (panel->init()) {
        panel->autorelease();
        return panel;
    }
    panel->release();
    return nullptr;
}

bool CCControlPanel::init() {
    if (!CCControl::init()) return false;
    setTouchEnabled(true);
    setEnabled(true);
    return true;
}

CCObject* CCControlPanel::clone(CCObject* into) {
    // A null into makes a new autoreleased panel. Any other object must be a control; if not,
    // nothing is copied and null comes back.
    CCControl* copy = into ? dynamic_cast<CCControl*>(into) : CCControlPanel::create();
    if (!copy) {
        CCLog(kLogError, "CCControlPanel::clone: %s", into ? "the copy is no control" : "cannot make a panel");
        return nullptr;
    }
    // Given a target, the base copies no children.
    CCControl::clone(copy);
    copy->setTouchEnabled(isTouchEnabled());
    copy->setEnabled(isEnabled());
    return copy;
}

void CCControlPanel::ccTouchMoved(CCTouch* touch, CCEvent*) {
    // A disabled or selected panel ignores moves entirely.
    if (!isEnabled() || isSelected()) return;
    if (!m_bMovedPastThreshold) {
        // The distance from the touch-down point is converted to inches, so the threshold stays
        // the same across screen densities. Once the flag is set, later moves skip this check.
        const float moved = ccpDistance(m_touchDownLocation, touch->getLocationUI());
        const double inches = std::fabs(static_cast<double>(convertDistanceFromPointToInch(moved)));
        if (inches > static_cast<double>(kMoveThresholdInches)) {
            m_bMovedPastThreshold = true;
            setHighlighted(false);
        }
    }
    // Unlike the base, on past the threshold: the script follows the drag.
    const bool inside = isTouchInside(touch);
    if (inside && !isHighlighted()) {
        m_eState = CCControlStateHighlighted;
        sendActionsForControlEvents(CCControlEventTouchDragEnter, touch);
    } else if (inside) {
        sendActionsForControlEvents(CCControlEventTouchDragInside, touch);
    } else if (isHighlighted()) {
        m_eState = CCControlStateNormal;
        sendActionsForControlEvents(CCControlEventTouchDragExit, touch);
    } else {
        sendActionsForControlEvents(CCControlEventTouchDragOutside, touch);
    }
}

}  // namespace extension
}  // namespace kite
