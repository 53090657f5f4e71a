// CCControlStepper: a value stepped down and up by two parts side by side,
// a minus sprite and a plus sprite, each with its label ("-", "+").
//
//   +-------+--------+    a tap on a part steps once at its release; a
//   |   -   |   +    |    hold steps again at 0.45, 0.90, 1.35 and 1.80 s,
//   +-------+--------+    then every 0.15 s (the scheduler's ticks of 0.15 s
//   minus w   plus w      after a first delay of 0.45 s: ticks 0, 3, 6, 9,
//                         then each from 12)
//
// At the ends the value stops (the exhausted part's label turns light,
// 147 grey against 55) or, with wraps on, jumps to the other end. Every
// change sends the value-changed event. The range and step setters log a
// bad value (a minimum not below the maximum, a step not above 0) and store
// it all the same, as scripts expect; NaN values are refused with a log
// line, since no comparison could ever bring one back into the range.
//
// The stepper takes a touch when it is enabled and visible itself; hidden
// ancestors are not asked. A hold ends with its touch, and also when the
// stepper leaves the scene (the touch will not end here then), is disabled
// or is hidden: the repeat stops, no part looks held, and the release of
// that touch steps no more. Main thread only.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {

class CCLabelTTF;
class CCSprite;

namespace extension {

class CCControlStepper : public CCControl {
public:
    static const char* const TypeName;
    // Which part a touch holds.
    enum Part { kPartMinus = 0, kPartPlus = 1, kPartNone = 2 };
    // The autorepeat's tick and its first delay.
    static constexpr float kRepeatInterval = 0.15f;
    static constexpr float kRepeatDelay = 0.45f;
    // Ticks before the repeat speeds up, and the slow repeat's period in
    // ticks.
    static constexpr int kSlowTicks = 12;
    static constexpr int kSlowPeriod = 3;

    KITE_MEM_POOL_DECLARE();

    CCControlStepper();
    ~CCControlStepper() override;

    // Null when the control base refuses; a missing sprite is logged.
    static CCControlStepper* create(CCSprite* minusSprite, CCSprite* plusSprite);
    bool initWithMinusSpriteAndPlusSprite(CCSprite* minusSprite, CCSprite* plusSprite);

    virtual void setWraps(bool wraps);
    virtual void setMinimumValue(double minimumValue);
    virtual void setMaximumValue(double maximumValue);
    virtual void setValue(double value);
    virtual double getValue() { return m_dValue; }
    virtual void setStepValue(double stepValue);
    // Clamps (or wraps), stores, lights the labels and, when `send`, sends
    // the value-changed event.
    virtual void setValueWithSendingEvent(double value, bool send);
    virtual bool isContinuous() { return m_bContinuous; }
    virtual CCSprite* getMinusSprite() { return m_pMinusSprite; }
    virtual void setMinusSprite(CCSprite* sprite);
    virtual CCSprite* getPlusSprite() { return m_pPlusSprite; }
    virtual void setPlusSprite(CCSprite* sprite);
    virtual CCLabelTTF* getMinusLabel() { return m_pMinusLabel; }
    virtual void setMinusLabel(CCLabelTTF* label);
    virtual CCLabelTTF* getPlusLabel() { return m_pPlusLabel; }
    virtual void setPlusLabel(CCLabelTTF* label);

    double getMinimumValue() const { return m_dMinimumValue; }
    double getMaximumValue() const { return m_dMaximumValue; }
    double getStepValue() const { return m_dStepValue; }
    bool getWraps() const { return m_bWraps; }
    int getTouchedPart() const { return m_nTouchedPart; }

    void startAutorepeat();
    void stopAutorepeat();
    // One autorepeat tick.
    void update(float dt) override;
    // The part under `location` (in the stepper's space) becomes the held
    // one, unless it can go no further.
    void updateLayoutUsingTouchLocation(CCPoint location);

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    // The base's cancel event, after letting go of the part: a repeat left
    // scheduled would go on stepping with no finger on the stepper.
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    // Each ends a hold, then does the control's (the node's) own.
    void onExit() override;
    void setEnabled(bool enabled) override;
    void setVisible(bool visible) override;

private:
    // The hold is over: no repeat, no held part, no step at the release.
    void EndHold();

    CCSprite* m_pMinusSprite = nullptr;   // retained; a child
    CCSprite* m_pPlusSprite = nullptr;    // retained; a child
    CCLabelTTF* m_pMinusLabel = nullptr;  // retained; a child of the minus sprite
    CCLabelTTF* m_pPlusLabel = nullptr;   // retained; a child of the plus sprite
    double m_dValue = 0;
    bool m_bContinuous = false;
    bool m_bAutorepeat = false;
    bool m_bWraps = false;
    double m_dMinimumValue = 0;
    double m_dMaximumValue = 0;
    double m_dStepValue = 0;
    bool m_bTouchInside = false;
    // A taken touch is down and may still step.
    bool m_bHolding = false;
    int m_nTouchedPart = kPartNone;
    int m_nAutorepeatCount = 0;
};

}  // namespace extension
}  // namespace kite
