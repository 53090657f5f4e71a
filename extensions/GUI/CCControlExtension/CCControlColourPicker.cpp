/*
 * Builds a colour panel from one sprite sheet: a background image with a hue ring and a
 * saturation-brightness square placed at fixed offsets from the image's bottom-left corner, all
 * drawn through one batch node. The panel registers itself as the value-changed target of both
 * pickers. Each picker's change updates its part of m_hsv, recomputes the byte colour from it and
 * sends the panel's own value-changed event; after a hue change it also re-tints the square. A
 * colour set from outside goes the other way, from bytes to HSV and out to both pickers, with no
 * event.
 */
#include "extensions/GUI/CCControlExtension/CCControlColourPicker.h"

#include "extensions/GUI/CCControlExtension/CCControlHuePicker.h"
#include "extensions/GUI/CCControlExtension/CCControlSaturationBrightnessPicker.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"

namespace kite {
namespace extension {

namespace {

// Where the ring and the square sit from the panel image's corner.
const CCPoint kHueOffset(8, 8);
const CCPoint kSquareOffset(28, 28);

// Maps a 0..1 component to a byte by truncation, so 0.5 gives 127. A NaN compares unequal to
// itself and gives 0.
GLubyte ToByte(double component) {
    if (!(component == component)) return 0;
    return static_cast<GLubyte>(static_cast<int>(component * 255));
}

// The panel holds one reference to each part from init on, so that a
// setter's release always matches a retain of its own.
}  // namespace

const char* const CCControlColourPicker::TypeName = "CCControlColourPicker";
const char* const CCControlColourPicker::kSheetList = "extensions/CCControlColourPickerSpriteSheet.plist";
const char* const CCControlColourPicker::kSheetImage = "extensions/CCControlColourPickerSpriteSheet.png";

CCControlColourPicker::CCControlColourPicker() { m_pszTypeName = TypeName; }

// Takes the background off the sheet and the pickers off the panel, then drops the references held
// on all three.
CCControlColourPicker::~CCControlColourPicker() {
    if (m_background) m_background->removeFromParentAndCleanup(true);
    if (m_huePicker) m_huePicker->removeFromParentAndCleanup(true);
    if (m_colourPicker) m_colourPicker->removeFromParentAndCleanup(true);
    CCHoldObject(m_background, static_cast<CCSprite*>(nullptr));
    CCHoldObject(m_huePicker, static_cast<CCControlHuePicker*>(nullptr));
    CCHoldObject(m_colourPicker, static_cast<CCControlSaturationBrightnessPicker*>(nullptr));
}

CCControlColourPicker* CCControlColourPicker::create() {
    CCControlColourPicker* picker = new CCControlColourPicker();
    picker->init();
    picker->autorelease();
    return picker;
}

bool CCControlColourPicker::init() {
    if (!CCControl::init()) return false;
    setTouchEnabled(true);

    // The plist's frames go into the shared cache first, because every sprite below is made from a
    // frame name.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFramesWithFile(kSheetList);
    CCSpriteBatchNode* sheet = CCSpriteBatchNode::create(kSheetImage);
    if (sheet) addChild(sheet);

    // Reset to a default HSV before updateHueAndControlPicker first places the pickers.
    m_hsv = HSV();
    CCHoldObject(m_background, CCControlUtils::addSpriteToTargetWithPosAndAnchor("menuColourPanelBackground.png", sheet,
                                                                         CCPointZero, CCPoint(0.5f, 0.5f)));
    if (!m_background) {
        CCLog(kLogError, "CCControlColourPicker: no panel image (frame menuColourPanelBackground.png of %s)",
              kSheetList);
        return false;
    }
    // The background sits at the origin with a centre anchor, so its bottom-left corner is minus
    // half its size. For a 196 x 176 panel the corner is (-98, -88), the ring goes at (-90, -80)
    // and the square at (-70, -60).
    const CCSize panel = m_background->getContentSize();
    const CCPoint corner(m_background->getPosition().x - panel.width / 2,
                         m_background->getPosition().y - panel.height / 2);

    // new leaves one reference and holding adds one; the release then drops the creation's. The
    // panel's hold is left as the only reference, which is what the setters expect. Each picker
    // adds its sprites to the sheet, not to itself.
    CCControlHuePicker* hue = new CCControlHuePicker();
    CCHoldObject(m_huePicker, hue);
    hue->release();
    hue->initWithTargetAndPos(sheet, CCPoint(corner.x + kHueOffset.x, corner.y + kHueOffset.y));
    CCControlSaturationBrightnessPicker* square = new CCControlSaturationBrightnessPicker();
    CCHoldObject(m_colourPicker, square);
    square->release();
    square->initWithTargetAndPos(sheet, CCPoint(corner.x + kSquareOffset.x, corner.y + kSquareOffset.y));

    m_huePicker->addTargetWithActionForControlEvents(
        this, static_cast<SEL_CCControlHandler>(&CCControlColourPicker::hueSliderValueChanged),
        CCControlEventValueChanged);
    m_colourPicker->addTargetWithActionForControlEvents(
        this, static_cast<SEL_CCControlHandler>(&CCControlColourPicker::colourSliderValueChanged),
        CCControlEventValueChanged);

    // Places the ring and the square's dragger for the default hsv. The pickers then join the
    // panel as children, and the content size becomes the panel image's.
    updateHueAndControlPicker();
    addChild(m_huePicker);
    addChild(m_colourPicker);
    setContentSize(m_background->getContentSize());
    return true;
}

void CCControlColourPicker::setcolourPicker(CCControlSaturationBrightnessPicker* picker) {
    CCHoldObject(m_colourPicker, picker);
}
void CCControlColourPicker::setHuePicker(CCControlHuePicker* picker) { CCHoldObject(m_huePicker, picker); }
void CCControlColourPicker::setBackground(CCSprite* sprite) { CCHoldObject(m_background, sprite); }

// Writes m_tColor directly. Calling setColor instead would turn the bytes back into HSV, lose the
// picker's precision and move the pickers again.
void CCControlColourPicker::StoreColourFromHSV() {
    const RGBA rgb = CCControlUtils::RGBfromHSV(m_hsv);
    m_tColor = ccc3(ToByte(rgb.r), ToByte(rgb.g), ToByte(rgb.b));
}

// Senders that are not a hue picker are ignored. The colour field is made current before listeners
// hear the event. Only then is the square re-tinted for the new hue; setHue sends nothing, so
// writing the hue back does not re-enter this handler.
void CCControlColourPicker::hueSliderValueChanged(CCObject* sender, unsigned int) {
    CCControlHuePicker* picker = dynamic_cast<CCControlHuePicker*>(sender);
    if (!picker) return;
    m_hsv.h = picker->getHue();
    StoreColourFromHSV();
    sendActionsForControlEvents(CCControlEventValueChanged);
    updateControlPicker();
}

// Saturation and brightness come together from the square. The hue is unchanged, so neither picker
// needs redrawing.
void CCControlColourPicker::colourSliderValueChanged(CCObject* sender, unsigned int) {
    CCControlSaturationBrightnessPicker* picker = dynamic_cast<CCControlSaturationBrightnessPicker*>(sender);
    if (!picker) return;
    m_hsv.s = picker->getSaturation();
    m_hsv.v = picker->getBrightness();
    StoreColourFromHSV();
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlColourPicker::updateControlPicker() {
    if (m_huePicker) m_huePicker->setHue(static_cast<float>(m_hsv.h));
    if (m_colourPicker) m_colourPicker->updateWithHSV(m_hsv);
}

// Also moves the square's dragger, which a drag on the square places by itself. It is used when
// the colour comes from outside, in init and setColor.
void CCControlColourPicker::updateHueAndControlPicker() {
    updateControlPicker();
    if (m_colourPicker) m_colourPicker->updateDraggerWithHSV(m_hsv);
}

// Each byte becomes a 0..1 component: 255 gives 1.0 and 51 gives 0.2, and alpha is 1. m_tColor
// keeps the exact bytes given, not bytes recomputed from HSV.
void CCControlColourPicker::setColor(const ccColor3B& colour) {
    m_tColor = colour;
    RGBA rgba;
    rgba.r = static_cast<double>(colour.r / 255.0f);
    rgba.g = static_cast<double>(colour.g / 255.0f);
    rgba.b = static_cast<double>(colour.b / 255.0f);
    rgba.a = 1.0;
    m_hsv = CCControlUtils::HSVfromRGB(rgba);
    updateHueAndControlPicker();
}

bool CCControlColourPicker::ccTouchBegan(CCTouch*, CCEvent*) { return false; }

// The flag goes to both pickers as well, since they take the touches the panel refuses.
void CCControlColourPicker::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_huePicker) m_huePicker->setEnabled(enabled);
    if (m_colourPicker) m_colourPicker->setEnabled(enabled);
}

}  // namespace extension
}  // namespace kite
