/*
 * Runs the colour picker's saturation-and-brightness square. Initialisation puts four sprites onto
 * a caller's target node at one position, and the picker keeps only plain pointers to them.
 * updateWithHSV tints the background with a hue. Touches that begin or move inside the circle
 * inscribed in the background move the dragger through checkSliderPosition. updateSliderPosition
 * is the one place that moves the dragger and reads saturation and brightness from its place in
 * the value box; updateDraggerWithHSV turns values into a place and goes through it too.
 */
#include "extensions/GUI/CCControlExtension/CCControlSaturationBrightnessPicker.h"

#include <cmath>

#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {
namespace extension {

namespace {

const GLubyte kOpacityEnabled = 255;
// Dragger opacity while disabled, about half of the enabled 255; only setEnabled applies it.
const GLubyte kOpacityDisabled = 128;

// A colour component of 0..1 as a byte: truncated, then its low byte.
// NaN, which no colour should carry, gives 0 rather than an undefined cast.
GLubyte ToByte(double component) {
    // For example 0.5 gives int(127.5) = 127 and 1.0 gives 255.
    if (!(component == component)) return 0;
    return static_cast<GLubyte>(static_cast<int>(component * 255));
}

}  // namespace

const char* const CCControlSaturationBrightnessPicker::TypeName = "CCControlSaturationBrightnessPicker";

CCControlSaturationBrightnessPicker::CCControlSaturationBrightnessPicker() { m_pszTypeName = TypeName; }

CCControlSaturationBrightnessPicker::~CCControlSaturationBrightnessPicker() {
    removeAllChildrenWithCleanup(true);
    m_background = m_overlay = m_shadow = m_slider = nullptr;
}

CCControlSaturationBrightnessPicker* CCControlSaturationBrightnessPicker::create(CCNode* target, CCPoint pos) {
    CCControlSaturationBrightnessPicker* picker = new CCControlSaturationBrightnessPicker();
    // The result is ignored, so a picker comes back even when frames are missing; the methods that
    // use a sprite return early when it is null.
    picker->initWithTargetAndPos(target, pos);
    picker->autorelease();
    return picker;
}

bool CCControlSaturationBrightnessPicker::initWithTargetAndPos(CCNode* target, CCPoint pos) {
    if (!CCControl::init()) return false;
    setTouchEnabled(true);
    const CCPoint corner(0, 0);
    m_background = CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerBackground.png", target, pos, corner);
    m_overlay = CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerOverlay.png", target, pos, corner);
    m_shadow = CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPickerShadow.png", target, pos, corner);
    m_slider = CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, CCPoint(0.5f, 0.5f));
    m_startPos = pos;
    // The start and inset are stored before the frame check, so they hold even when initialisation
    // fails.
    m_boxPos = kBoxInset;
    if (!m_background || !m_overlay || !m_shadow || !m_slider) {
        CCLog(kLogError,
              "CCControlSaturationBrightnessPicker: the frames colourPickerBackground.png, colourPickerOverlay.png, "
              "colourPickerShadow.png and colourPicker.png are needed");
        return false;
    }
    // Half the background's width, truncated: a 150-wide frame gives a 75-unit value box at inset
    // 35.
    m_boxSize = static_cast<int>(m_background->getContentSize().width / 2);
    return true;
}

void CCControlSaturationBrightnessPicker::updateWithHSV(HSV hsv) {
    if (!m_background) return;
    HSV pure;
    // A grey has no hue: the square shows hue 0 for it.
    pure.h = std::isnan(hsv.h) ? 0.0 : hsv.h;
    pure.s = 1.0;
    pure.v = 1.0;
    const RGBA rgb = CCControlUtils::RGBfromHSV(pure);
    m_background->setColor(ccc3(ToByte(rgb.r), ToByte(rgb.g), ToByte(rgb.b)));
}

void CCControlSaturationBrightnessPicker::updateDraggerWithHSV(HSV hsv) {
    // The inverse of the reading in updateSliderPosition. With start (0,0), inset 35 and side 75,
    // s = 0.4 and v = 0.8 give x = 35 + 75 * 0.6 = 80 and y = 35 + 75 * 0.8 = 95.
    const float left = m_startPos.x + static_cast<float>(m_boxPos);
    const float bottom = m_startPos.y + static_cast<float>(m_boxPos);
    const float x = static_cast<float>(left + m_boxSize * (1.0 - hsv.s));
    const float y = static_cast<float>(bottom + m_boxSize * hsv.v);
    updateSliderPosition(CCPoint(x, y));
}

void CCControlSaturationBrightnessPicker::updateSliderPosition(CCPoint location) {
    // A zero side would divide by zero in the value reading below.
    if (!m_background || !m_slider || m_boxSize <= 0) return;
    // NaN would reach the dragger and every value read from it.
    if (std::isnan(location.x) || std::isnan(location.y)) {
        CCLog(kLogError, "CCControlSaturationBrightnessPicker: a dragger place that is not a number; it stays");
        return;
    }
    const CCRect box = m_background->boundingBox();
    // Only the box's size is used: the circle is centred half a width and height from the start,
    // with a radius of half the width.
    const CCPoint centre(m_startPos.x + box.size.width * 0.5f, m_startPos.y + box.size.height * 0.5f);
    const float radius = box.size.width * 0.5f;
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    const float dist = std::sqrt(dx * dx + dy * dy);
    const float angle = std::atan2(dy, dx);
    // Outside the circle the dragger keeps its angle from the centre but moves onto the rim.
    if (dist > radius) {
        location.x = centre.x + radius * std::cos(angle);
        location.y = centre.y + radius * std::sin(angle);
    }
    m_slider->setPosition(location);

    const float left = m_startPos.x + static_cast<float>(m_boxPos);
    const float bottom = m_startPos.y + static_cast<float>(m_boxPos);
    float x = location.x;
    float y = location.y;
    // The right clamp is one unit inside, so saturation stays above 0 (1/75 at side 75); the top
    // clamp lets brightness reach 1.
    if (x < left)
        x = left;
    else if (x > left + static_cast<float>(m_boxSize) - 1)
        x = left + static_cast<float>(m_boxSize) - 1;
    if (y < bottom)
        y = bottom;
    else if (y > bottom + static_cast<float>(m_boxSize))
        y = bottom + static_cast<float>(m_boxSize);
    // At side 75 and left 35, x = 65 gives saturation 1 - 30/75 = 0.6, and y = bottom + 75 gives
    // brightness 1.
    m_saturation = static_cast<float>(1.0 - std::fabs(static_cast<double>((left - x) / m_boxSize)));
    m_brightness = static_cast<float>(std::fabs(static_cast<double>((bottom - y) / m_boxSize)));
}

bool CCControlSaturationBrightnessPicker::checkSliderPosition(CCPoint location) {
    if (!m_background) return false;
    const CCRect box = m_background->boundingBox();
    const CCPoint centre(m_startPos.x + box.size.width * 0.5f, m_startPos.y + box.size.height * 0.5f);
    const float radius = box.size.width * 0.5f;
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    // The negated <= refuses a NaN distance too; a point exactly on the rim is taken.
    if (!(std::sqrt(dx * dx + dy * dy) <= radius)) return false;
    updateSliderPosition(location);
    sendActionsForControlEvents(CCControlEventValueChanged);
    return true;
}

bool CCControlSaturationBrightnessPicker::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // A disabled or hidden picker declines the touch here.
    if (!isEnabled() || !isVisible()) return false;
    return checkSliderPosition(getTouchLocation(touch));
}

void CCControlSaturationBrightnessPicker::ccTouchMoved(CCTouch* touch, CCEvent*) {
    // A move outside the circle changes nothing and sends no event, so the dragger stays at its
    // last place inside.
    checkSliderPosition(getTouchLocation(touch));
}

void CCControlSaturationBrightnessPicker::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    // Only the dragger dims; the square, overlay and shadow keep their opacity.
    if (m_slider) m_slider->setOpacity(enabled ? kOpacityEnabled : kOpacityDisabled);
}

}  // namespace extension
}  // namespace kite
