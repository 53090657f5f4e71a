// CCControlHuePicker: the colour picker's ring, on which a dragger sets the
// hue by its angle around the ring image's centre.
//
//              270              hue 0 (and 360) on the left, growing
//         .-''''''''-.          counter-clockwise; the dragger rides 15
//       /   .------.   \        inside the ring image's edge. A touch is
//  0/360|  |(-10, 0)|  |180     taken on the band between radii 59 and 80
//       \   '------'   /        (both excluded) around (-10, 0) of the
//         '-........-'          picker's own space: the sheet's geometry,
//               90              the ring placed at (8, 8) of the panel.
//
// Its sprites are children of the target given at initialisation (the
// panel's sheet), not of the picker. A NaN hue (a grey's, which has none)
// shows the dragger at hue 0 while `hue` keeps the NaN.
//
// Main thread only.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"

namespace kite {

class CCSprite;

namespace extension {

class CCControlHuePicker : public CCControl {
public:
    static const char* const TypeName;
    // The ring band, in the picker's space.
    static constexpr float kRingCentreX = -10;
    static constexpr double kRingInner = 59;
    static constexpr double kRingOuter = 80;
    // How far inside the ring image's edge the dragger rides.
    static constexpr float kDraggerInset = 15;

    KITE_MEM_POOL_DECLARE();

    CCControlHuePicker();
    ~CCControlHuePicker() override;

    // Autoreleased, whatever initWithTargetAndPos gave.
    static CCControlHuePicker* create(CCNode* target, CCPoint pos);
    static CCControlHuePicker* pickerWithTargetAndPos(CCNode* target, CCPoint pos) { return create(target, pos); }

    virtual float getHue() { return m_hue; }
    // Degrees; moves the dragger. Sends nothing.
    virtual void setHue(float hueValue);
    virtual float getHuePercentage() { return m_huePercentage; }
    virtual void setHuePercentage(float hueValueInPercent);
    virtual CCSprite* getBackground() { return m_background; }
    virtual void setBackground(CCSprite* sprite);
    virtual CCSprite* getSlider() { return m_slider; }
    virtual void setSlider(CCSprite* sprite);
    virtual CCPoint getStartPos() { return m_startPos; }
    // The ring at `pos` (its bottom-left corner) and the dragger, on
    // `target`; false when the base refuses or a frame is missing.
    virtual bool initWithTargetAndPos(CCNode* target, CCPoint pos);

    // The hue of `location`'s direction from the ring's centre; sends the
    // value-changed event.
    void updateSliderPosition(CCPoint location);
    // On the band: updateSliderPosition and true; elsewhere false.
    bool checkSliderPosition(CCPoint location);

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void setEnabled(bool enabled) override;

private:
    float m_hue = 0;
    float m_huePercentage = 0;
    CCSprite* m_background = nullptr;  // retained; a child of the target
    CCSprite* m_slider = nullptr;      // retained; a child of the target
    CCPoint m_startPos;
};

}  // namespace extension
}  // namespace kite
