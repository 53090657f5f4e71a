// CCControlColourPicker: a panel choosing a colour by hue (a ring) and by
// saturation and brightness (a square tinted with the hue).
//
//   +------------------------+  196 x 176, centred on the panel's origin;
//   |  ring at corner+(8,8)  |  all images are frames of one sheet
//   |   square at (28,28)    |  ("extensions/CCControlColourPickerSpriteSheet"
//   |                        |  .plist and .png) and children of one batch
//   +------------------------+  node, drawn panel, ring, hue dragger, square,
//   corner                      overlay, shadow, square dragger
//
// The panel keeps the colour as HSV (the record of truth) and writes the
// control's colour field from it after each picker's change, without
// tinting its children, then sends the value-changed event; setColor from
// outside sends nothing. The panel itself takes no touch; the pickers do.
//
// A grey has no hue: the ring then shows hue 0 while hsv keeps the NaN, and
// a later drag on the ring gives the grey back (saturation 0 stays).
//
// Main thread only.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlUtils.h"

namespace kite {

class CCSprite;
class CCSpriteBatchNode;

namespace extension {

class CCControlHuePicker;
class CCControlSaturationBrightnessPicker;

class CCControlColourPicker : public CCControl {
public:
    static const char* const TypeName;
    static const char* const kSheetList;
    static const char* const kSheetImage;

    KITE_MEM_POOL_DECLARE();

    CCControlColourPicker();
    ~CCControlColourPicker() override;

    // Autoreleased, whatever init gave (a missing sheet is logged).
    static CCControlColourPicker* create();
    static CCControlColourPicker* colourPicker() { return create(); }

    bool init() override;
    // Sets the colour and moves both pickers to it; sends nothing.
    void setColor(const ccColor3B& colour) override;
    // Refuses every touch: the pickers take them.
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void setEnabled(bool enabled) override;

    void hueSliderValueChanged(CCObject* sender, unsigned int controlEvent);
    void colourSliderValueChanged(CCObject* sender, unsigned int controlEvent);
    void updateControlPicker();
    void updateHueAndControlPicker();

    const HSV& getHSV() const { return m_hsv; }

    virtual CCControlSaturationBrightnessPicker* getcolourPicker() { return m_colourPicker; }
    virtual void setcolourPicker(CCControlSaturationBrightnessPicker* picker);
    virtual CCControlHuePicker* getHuePicker() { return m_huePicker; }
    virtual void setHuePicker(CCControlHuePicker* picker);
    virtual CCSprite* getBackground() { return m_background; }
    virtual void setBackground(CCSprite* sprite);

private:
    // The colour field from hsv, without tinting the children.
    void StoreColourFromHSV();

    HSV m_hsv;
    CCControlSaturationBrightnessPicker* m_colourPicker = nullptr;  // a child
    CCControlHuePicker* m_huePicker = nullptr;                      // a child
    CCSprite* m_background = nullptr;                               // on the sheet
};

}  // namespace extension
}  // namespace kite
