/*
 * Holds a double value between a minimum and a maximum and changes it by a step from two
 * side-by-side parts: a minus sprite on the left and a plus sprite to its right. Each part carries
 * a label whose colour shows whether that part can still move the value. A touch picks a part in
 * updateLayoutUsingTouchLocation, tints it, and starts a scheduled update that repeats the step
 * while the touch is held; the touch's end adds one more step when it lands inside. With wrapping,
 * a value past one end jumps to the other. EndHold clears the hold on cancel, exit, disable and
 * hide.
 */
#include "extensions/GUI/CCControlExtension/CCControlStepper.h"

#include <cmath>

#include "extensions/GUI/CCControlExtension/CCControlUtils.h"
#include "kite/CCScheduler.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {
namespace extension {

namespace {

// Font and size of the minus and plus labels.
const char* const kLabelFont = "CourierNewPSMT";
const float kLabelFontSize = 40;
// A part that can go no further shows its label light; otherwise dark.
const ccColor3B kLabelExhausted = {147, 147, 147};
const ccColor3B kLabelActive = {55, 55, 55};
// The held part's sprite, and the others.
const ccColor3B kPartHeld = {166, 166, 166};
const ccColor3B kPartFree = {255, 255, 255};

// A NaN would pass every range test and stay: refused with a line.
bool IsNumber(double value, const char* what) {
    // Only NaN is refused; an infinite value passes and is clamped, or wrapped, by
    // setValueWithSendingEvent.
    if (!std::isnan(value)) return true;
    CCLog(kLogError, "CCControlStepper: %s is not a number; kept the old one", what);
    return false;
}

}  // namespace

const char* const CCControlStepper::TypeName = "CCControlStepper";

CCControlStepper::CCControlStepper() { m_pszTypeName = TypeName; }

CCControlStepper::~CCControlStepper() {
    // The repeat timer is stopped before the held objects are emptied.
    unscheduleAllSelectors();
    // Each held field is set to null through CCHoldObject; the casts give the null the field's own
    // pointer type.
    CCHoldObject(m_pMinusSprite, static_cast<CCSprite*>(nullptr));
    CCHoldObject(m_pPlusSprite, static_cast<CCSprite*>(nullptr));
    CCHoldObject(m_pMinusLabel, static_cast<CCLabelTTF*>(nullptr));
    CCHoldObject(m_pPlusLabel, static_cast<CCLabelTTF*>(nullptr));
}

// A failed init deletes the object and gives null, so a caller has to check the result.
CCControlStepper* CCControlStepper::create(CCSprite* minusSprite, CCSprite* plusSprite) {
    CCControlStepper* stepper = new CCControlStepper();
    if (stepper->initWithMinusSpriteAndPlusSprite(minusSprite, plusSprite)) {
        stepper->autorelease();
        return stepper;
    }
    delete stepper;
    return nullptr;
}

bool CCControlStepper::initWithMinusSpriteAndPlusSprite(CCSprite* minusSprite, CCSprite* plusSprite) {
    if (!CCControl::init()) return false;
    // The asserts' results are not looked at: init goes on with a missing sprite.
    KITE_ASSERT(minusSprite, "Minus sprite must be not nil");
    KITE_ASSERT(plusSprite, "Plus sprite must be not nil");

    setTouchEnabled(true);
    // Defaults: continuous events, autorepeat on, no wrap, range 0 to 100, value 0, step 1.
    m_bContinuous = true;
    m_bAutorepeat = true;
    m_bWraps = false;
    m_dMinimumValue = 0;
    m_dMaximumValue = 100;
    m_dValue = 0;
    m_dStepValue = 1;
    ignoreAnchorPointForPosition(false);

    // A missing sprite leaves its part without picture and label: zero
    // wide, so the other part takes every touch.
    const CCSize minus = minusSprite ? minusSprite->getContentSize() : CCSizeZero;
    const CCSize plus = plusSprite ? plusSprite->getContentSize() : CCSizeZero;
    setMinusSprite(minusSprite);
    if (minusSprite) {
        // Sprites anchor at their middle by default, so half its size puts the minus sprite's
        // corner at the origin.
        minusSprite->setPosition(CCPoint(minus.width / 2, minus.height / 2));
        addChild(minusSprite);
        setMinusLabel(CCLabelTTF::create("-", kLabelFont, kLabelFontSize, 0));
        // The value starts at the minimum, so minus starts light and plus starts dark.
        m_pMinusLabel->setColor(kLabelExhausted);
        // The label is the sprite's child, so this centres it in the sprite's own space.
        m_pMinusLabel->setPosition(CCPoint(minus.width / 2, minus.height / 2));
        minusSprite->addChild(m_pMinusLabel);
    }
    setPlusSprite(plusSprite);
    if (plusSprite) {
        // The plus part starts where the minus part ends, and its y uses the minus height: minus
        // 40×30 and plus 50×40 put the plus part's middle at (65, 15).
        plusSprite->setPosition(CCPoint(minus.width + plus.width / 2, minus.height / 2));
        addChild(plusSprite);
        setPlusLabel(CCLabelTTF::create("+", kLabelFont, kLabelFontSize, 0));
        m_pPlusLabel->setColor(kLabelActive);
        m_pPlusLabel->setPosition(CCPoint(plus.width / 2, plus.height / 2));
        plusSprite->addChild(m_pPlusLabel);
    }

    const CCRect minusBox = minusSprite ? minusSprite->boundingBox() : CCRectZero;
    const CCRect plusBox = plusSprite ? plusSprite->boundingBox() : CCRectZero;
    // The width is the two widths added and the height is the union's: in the example above, 90
    // wide and 40 high, since the plus box reaches from y -5 to 35.
    const CCRect both = CCControlUtils::CCRectUnion(minusBox, plusBox);
    setContentSize(CCSize(minus.width + plus.width, both.size.height));
    return true;
}

// These setters only hold the object; adding it as a child is init's work.
void CCControlStepper::setMinusSprite(CCSprite* sprite) { CCHoldObject(m_pMinusSprite, sprite); }
void CCControlStepper::setPlusSprite(CCSprite* sprite) { CCHoldObject(m_pPlusSprite, sprite); }
void CCControlStepper::setMinusLabel(CCLabelTTF* label) { CCHoldObject(m_pMinusLabel, label); }
void CCControlStepper::setPlusLabel(CCLabelTTF* label) { CCHoldObject(m_pPlusLabel, label); }

void CCControlStepper::setWraps(bool wraps) {
    m_bWraps = wraps;
    // Turning wrap on makes both labels dark; turning it off leaves the recolouring to setValue
    // below, which also sends a value-changed event.
    if (m_bWraps) {
        if (m_pMinusLabel) m_pMinusLabel->setColor(kLabelActive);
        if (m_pPlusLabel) m_pPlusLabel->setColor(kLabelActive);
    }
    setValue(m_dValue);
}

void CCControlStepper::setMinimumValue(double minimumValue) {
    if (!IsNumber(minimumValue, "the minimum")) return;
    // The assert does not stop the setter: the minimum is stored even when it is not below the
    // maximum.
    if (minimumValue >= m_dMaximumValue) KITE_ASSERT(0, "Must be numerically less than maximumValue.");
    m_dMinimumValue = minimumValue;
    setValue(m_dValue);
}

void CCControlStepper::setMaximumValue(double maximumValue) {
    if (!IsNumber(maximumValue, "the maximum")) return;
    if (maximumValue <= m_dMinimumValue) KITE_ASSERT(0, "Must be numerically greater than minimumValue.");
    m_dMaximumValue = maximumValue;
    setValue(m_dValue);
}

void CCControlStepper::setStepValue(double stepValue) {
    if (!IsNumber(stepValue, "the step")) return;
    // As above, a step of zero or less is still stored.
    if (stepValue <= 0) KITE_ASSERT(0, "Must be numerically greater than 0.");
    // The value is not moved onto the new step.
    m_dStepValue = stepValue;
}

void CCControlStepper::setValue(double value) { setValueWithSendingEvent(value, true); }

void CCControlStepper::setValueWithSendingEvent(double value, bool send) {
    if (!IsNumber(value, "the value")) return;
    // Wrapping jumps to the far end rather than counting around: with range 0 to 100, 98 + 5 gives
    // 103 and so 0; without wrap, it gives 100.
    if (value < m_dMinimumValue)
        value = m_bWraps ? m_dMaximumValue : m_dMinimumValue;
    else if (value > m_dMaximumValue)
        value = m_bWraps ? m_dMinimumValue : m_dMaximumValue;
    m_dValue = value;
    if (!m_bWraps) {
        // Exact equality: only a value right at an end lights its label.
        if (m_pMinusLabel) m_pMinusLabel->setColor(value == m_dMinimumValue ? kLabelExhausted : kLabelActive);
        if (m_pPlusLabel) m_pPlusLabel->setColor(value == m_dMaximumValue ? kLabelExhausted : kLabelActive);
    }
    // Sent whenever send is true, also when the value stayed the same.
    if (send) sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlStepper::startAutorepeat() {
    // The first tick raises the count to 0, which passes the modulo test, so the first repeat
    // steps.
    m_nAutorepeatCount = -1;
    // The first tick comes after kRepeatDelay and each next one after kRepeatInterval, until
    // stopAutorepeat.
    schedule(schedule_selector(CCControlStepper::update), kRepeatInterval, kCCRepeatForever, kRepeatDelay);
}

void CCControlStepper::stopAutorepeat() { unschedule(schedule_selector(CCControlStepper::update)); }

void CCControlStepper::update(float) {
    ++m_nAutorepeatCount;
    // Below kSlowTicks, only every kSlowPeriod-th tick steps; from then on every tick does, so a
    // long hold speeds up.
    if (m_nAutorepeatCount < kSlowTicks && m_nAutorepeatCount % kSlowPeriod != 0) return;
    // The event goes out per tick only when continuous; otherwise the value changes quietly until
    // the setValue at the end sends one. With no part held, nothing steps.
    if (m_nTouchedPart == kPartMinus)
        setValueWithSendingEvent(m_dValue - m_dStepValue, m_bContinuous);
    else if (m_nTouchedPart == kPartPlus)
        setValueWithSendingEvent(m_dValue + m_dStepValue, m_bContinuous);
}

void CCControlStepper::updateLayoutUsingTouchLocation(CCPoint location) {
    const float minusWidth = m_pMinusSprite ? m_pMinusSprite->getContentSize().width : 0;
    bool minusHeld = false;
    bool plusHeld = false;
    // A part is held only while it can move the value, whatever the wrap setting: at the minimum,
    // the minus side picks no part and stays untinted.
    if (location.x < minusWidth && m_dValue > m_dMinimumValue) {
        m_nTouchedPart = kPartMinus;
        minusHeld = true;
    } else if (location.x >= minusWidth && m_dValue < m_dMaximumValue) {
        m_nTouchedPart = kPartPlus;
        plusHeld = true;
    } else {
        m_nTouchedPart = kPartNone;
    }
    if (m_pMinusSprite) m_pMinusSprite->setColor(minusHeld ? kPartHeld : kPartFree);
    if (m_pPlusSprite) m_pPlusSprite->setColor(plusHeld ? kPartHeld : kPartFree);
}

bool CCControlStepper::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    updateLayoutUsingTouchLocation(getTouchLocation(touch));
    m_bTouchInside = true;
    m_bHolding = true;
    // The timer starts even when no part was picked; update then steps nothing.
    if (m_bAutorepeat) startAutorepeat();
    return true;
}

void CCControlStepper::ccTouchMoved(CCTouch* touch, CCEvent*) {
    if (!m_bHolding) return;
    if (isTouchInside(touch)) {
        updateLayoutUsingTouchLocation(getTouchLocation(touch));
        // Coming back inside restarts the repeat, so the count and its slow phase begin again.
        if (!m_bTouchInside) {
            m_bTouchInside = true;
            if (m_bAutorepeat) startAutorepeat();
        }
        return;
    }
    // Leaving the control drops the part and the tint and stops the repeat, but holding stays set,
    // so coming back resumes.
    m_bTouchInside = false;
    m_nTouchedPart = kPartNone;
    if (m_pMinusSprite) m_pMinusSprite->setColor(kPartFree);
    if (m_pPlusSprite) m_pPlusSprite->setColor(kPartFree);
    if (m_bAutorepeat) stopAutorepeat();
}

void CCControlStepper::ccTouchEnded(CCTouch* touch, CCEvent*) {
    if (m_pMinusSprite) m_pMinusSprite->setColor(kPartFree);
    if (m_pPlusSprite) m_pPlusSprite->setColor(kPartFree);
    if (m_bAutorepeat) stopAutorepeat();
    // Read before clearing: only a touch that is still held ends in a step.
    const bool held = m_bHolding;
    m_bHolding = false;
    if (!held || !isTouchInside(touch)) return;
    const float minusWidth = m_pMinusSprite ? m_pMinusSprite->getContentSize().width : 0;
    // The end steps from where the touch is now, not from the part picked, and once more after any
    // repeats; at the maximum without wrap, the step clamps back and still sends the event.
    if (getTouchLocation(touch).x < minusWidth)
        setValue(m_dValue - m_dStepValue);
    else
        setValue(m_dValue + m_dStepValue);
}

void CCControlStepper::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    // Cleared first, so no timer steps and a later end for this touch finds no hold and gives no
    // step.
    EndHold();
    CCControl::ccTouchCancelled(touch, event);
}

void CCControlStepper::EndHold() {
    m_bHolding = false;
    m_bTouchInside = false;
    m_nTouchedPart = kPartNone;
    if (m_pMinusSprite) m_pMinusSprite->setColor(kPartFree);
    if (m_pPlusSprite) m_pPlusSprite->setColor(kPartFree);
    // Whatever the autorepeat flag says now: it may have been switched off
    // after the repeat started.
    stopAutorepeat();
}

void CCControlStepper::onExit() {
    // Leaving the scene also stops the timer, so no step runs on a control that is off the stage.
    EndHold();
    CCControl::onExit();
}

void CCControlStepper::setEnabled(bool enabled) {
    // Only disabling ends the hold; enabling changes nothing here.
    if (!enabled) EndHold();
    CCControl::setEnabled(enabled);
}

void CCControlStepper::setVisible(bool visible) {
    // As with disabling, only hiding ends the hold.
    if (!visible) EndHold();
    CCControl::setVisible(visible);
}

}  // namespace extension
}  // namespace kite
