// CCControlSaturationBrightnessPicker: the colour picker's square, tinted
// with the hue, on which a dragger sets saturation (high on the left) and
// brightness (high at the top).
//
//   startPos + (0, 120) +--------------+      the dragger goes anywhere in
//                       |   +------+   |      the circle inscribed in the
//                       |   | value|   |      square (a touch outside it
//                       |   |  box |   |      is not taken); the values come
//            35 + side  |   +------+   |      from its place clamped to the
//                       |  35          |      value box: inset 35, side
//              startPos +--------------+      int(width / 2), the right edge
//                                             one unit inside, the top not
//
// Its sprites are children of the target given at initialisation (the
// panel's sheet); the picker keeps plain pointers to them.
//
// Main thread only.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlUtils.h"

namespace kite {

class CCSprite;

namespace extension {

class CCControlSaturationBrightnessPicker : public CCControl {
public:
    static const char* const TypeName;
    // The value box's inset from the square's corner.
    static constexpr int kBoxInset = 35;

    KITE_MEM_POOL_DECLARE();

    CCControlSaturationBrightnessPicker();
    ~CCControlSaturationBrightnessPicker() override;

    // Autoreleased, whatever initWithTargetAndPos gave.
    static CCControlSaturationBrightnessPicker* create(CCNode* target, CCPoint pos);
    static CCControlSaturationBrightnessPicker* pickerWithTargetAndPos(CCNode* target, CCPoint pos) {
        return create(target, pos);
    }

    virtual float getSaturation() { return m_saturation; }
    virtual float getBrightness() { return m_brightness; }
    virtual CCSprite* getBackground() { return m_background; }
    virtual CCSprite* getOverlay() { return m_overlay; }
    virtual CCSprite* getShadow() { return m_shadow; }
    virtual CCSprite* getSlider() { return m_slider; }
    virtual CCPoint getStartPos() { return m_startPos; }
    // The square, overlay, shadow and dragger at `pos` on `target`; false
    // when the base refuses or a frame is missing.
    virtual bool initWithTargetAndPos(CCNode* target, CCPoint pos);
    // Tints the square with hsv's hue at full saturation and value.
    virtual void updateWithHSV(HSV hsv);
    // Puts the dragger on hsv's saturation and value.
    virtual void updateDraggerWithHSV(HSV hsv);

    // Moves the dragger to `location` (pulled onto the circle when outside
    // it) and reads the values there. Sends nothing.
    void updateSliderPosition(CCPoint location);
    // Inside the circle: updateSliderPosition, the value-changed event and
    // true; elsewhere false.
    bool checkSliderPosition(CCPoint location);

    int getBoxPos() const { return m_boxPos; }
    int getBoxSize() const { return m_boxSize; }

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void setEnabled(bool enabled) override;

private:
    float m_saturation = 0;
    float m_brightness = 0;
    CCSprite* m_background = nullptr;  // children of the target
    CCSprite* m_overlay = nullptr;
    CCSprite* m_shadow = nullptr;
    CCSprite* m_slider = nullptr;
    CCPoint m_startPos;
    int m_boxPos = 0;
    int m_boxSize = 0;
};

}  // namespace extension
}  // namespace kite
