// CCControlPotentiometer: a value turned with a knob.
//
//            0°            a track image, a radial progress timer filled in
//        .-"""-.           proportion to the value (z 1) and a thumb (z 2)
//      /    |    \         turned by fraction × 360°. The finger's angle
//  270°|----o----| 90°     around the timer's position is measured clockwise
//      \         /         from straight up; each move adds the angle swept
//        '-...-'           since the last (wrapped into ±180°, so crossing
//           180°           the line below the centre does not jump) as that
//                          share of the whole range: a full turn covers it.
//
// Touches land inside the circle of radius half the smaller side around the
// timer's position, the circle itself excluded; the control tests its own
// visibility, not its ancestors'. A cancel is the control base's: it sends
// the cancel event and leaves the selection and the grey thumb as they are.
// NaN values and angles are refused with a log line.
//
// Main thread only.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {

class CCProgressTimer;
class CCSprite;

namespace extension {

class CCControlPotentiometer : public CCControl {
public:
    static const char* const TypeName;

    KITE_MEM_POOL_DECLARE();

    CCControlPotentiometer();
    ~CCControlPotentiometer() override;

    // The three sprites from their files; null when the control base
    // refuses or an image is missing.
    static CCControlPotentiometer* create(const char* trackFile, const char* progressFile, const char* thumbFile);
    bool initWithTrackSprite_ProgressTimer_ThumbSprite(CCSprite* trackSprite, CCProgressTimer* progressTimer,
                                                       CCSprite* thumbSprite);

    float getValue() const { return m_fValue; }
    // Clamped to the range; fills the timer, turns the thumb and sends the
    // value-changed event, also when the value stays.
    void setValue(float value);
    float getMinimumValue() const { return m_fMinimumValue; }
    // Jumps the value to the new maximum (the range stays at least 1 wide
    // when the minimum passes the maximum).
    void setMinimumValue(float minimumValue);
    float getMaximumValue() const { return m_fMaximumValue; }
    // Jumps the value to the new minimum.
    void setMaximumValue(float maximumValue);

    bool isTouchInside(CCTouch* touch) override;
    void setEnabled(bool enabled) override;
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;

    void potentiometerBegan(CCPoint location);
    void potentiometerMoved(CCPoint location);
    void potentiometerEnded(CCPoint location);

    float distanceBetweenPointAndPoint(CCPoint point1, CCPoint point2);
    // The angle from line B to line A in degrees, each measured clockwise
    // from +y.
    float angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(CCPoint beginLineA, CCPoint endLineA,
                                                                          CCPoint beginLineB, CCPoint endLineB);

    virtual CCSprite* getThumbSprite() { return m_pThumbSprite; }
    virtual void setThumbSprite(CCSprite* sprite);
    virtual CCProgressTimer* getProgressTimer() { return m_pProgressTimer; }
    virtual void setProgressTimer(CCProgressTimer* timer);
    virtual CCPoint getPreviousLocation() { return m_tPreviousLocation; }
    virtual void setPreviousLocation(CCPoint location) { m_tPreviousLocation = location; }

private:
    CCSprite* m_pThumbSprite = nullptr;           // retained; child at z 2
    CCProgressTimer* m_pProgressTimer = nullptr;  // retained; child at z 1
    CCPoint m_tPreviousLocation;
    float m_fValue = 0;
    float m_fMinimumValue = 0;
    float m_fMaximumValue = 0;
};

}  // namespace extension
}  // namespace kite
