/*
 * Draws the colour picker's hue ring and its dragger on a target node and turns touches on the
 * ring into a hue. A touch, begun or moved, is taken only on the ring band. Its direction from the
 * ring image's centre becomes a hue in degrees, which moves the dragger and sends the
 * value-changed event. setHue and setHuePercentage keep the hue and its 0..1 fraction in step and
 * place the dragger without sending anything. initWithTargetAndPos must run first.
 */
#include "extensions/GUI/CCControlExtension/CCControlHuePicker.h"

#include <cmath>

#include "extensions/GUI/CCControlExtension/CCControlUtils.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {
namespace extension {

namespace {

// The dragger is fully opaque when enabled and half transparent when disabled.
const GLubyte kOpacityEnabled = 255;
const GLubyte kOpacityDisabled = 128;
// Degrees to radians and back, in single precision.
const float kRadiansPerDegree = 0.017453292f;
const float kDegreesPerRadian = 57.29578f;

}  // namespace

const char* const CCControlHuePicker::TypeName = "CCControlHuePicker";

CCControlHuePicker::CCControlHuePicker() { m_pszTypeName = TypeName; }

// Removes the picker's own children, then drops the references held on the ring and dragger
// sprites.
CCControlHuePicker::~CCControlHuePicker() {
    removeAllChildrenWithCleanup(true);
    CCHoldObject(m_background, static_cast<CCSprite*>(nullptr));
    CCHoldObject(m_slider, static_cast<CCSprite*>(nullptr));
}

CCControlHuePicker* CCControlHuePicker::create(CCNode* target, CCPoint pos) {
    CCControlHuePicker* picker = new CCControlHuePicker();
    picker->initWithTargetAndPos(target, pos);
    picker->autorelease();
    return picker;
}

bool CCControlHuePicker::initWithTargetAndPos(CCNode* target, CCPoint pos) {
    if (!CCControl::init()) return false;
    setTouchEnabled(true);
    setBackground(
        CCControlUtils::addSpriteToTargetWithPosAndAnchor("huePickerBackground.png", target, pos, CCPoint(0, 0)));
    setSlider(CCControlUtils::addSpriteToTargetWithPosAndAnchor("colourPicker.png", target, pos, CCPoint(0.5f, 0.5f)));
    // The start position and a zero hue are stored before the frame check, so they are set even
    // when init fails.
    m_startPos = pos;
    m_hue = 0;
    m_huePercentage = 0;
    if (!m_background || !m_slider) {
        CCLog(kLogError, "CCControlHuePicker: the frames huePickerBackground.png and colourPicker.png are needed");
        return false;
    }
    // Starts the dragger at the ring image's left edge, half its height up, on the side where hue
    // 0 lies. setHue later moves it onto the inset track.
    m_slider->setPosition(CCPoint(pos.x, pos.y + m_background->boundingBox().size.height * 0.5f));
    return true;
}

void CCControlHuePicker::setBackground(CCSprite* sprite) { CCHoldObject(m_background, sprite); }
void CCControlHuePicker::setSlider(CCSprite* sprite) { CCHoldObject(m_slider, sprite); }

void CCControlHuePicker::setHue(float hueValue) {
    m_hue = hueValue;
    setHuePercentage(m_hue / 360.0f);
}

void CCControlHuePicker::setHuePercentage(float hueValueInPercent) {
    // The percentage is kept as given, and the hue is recomputed from it.
    m_huePercentage = hueValueInPercent;
    m_hue = m_huePercentage * 360.0f;
    if (!m_background || !m_slider) return;
    // A grey has no hue: its dragger rests where hue 0 does.
    const float shown = std::isnan(m_huePercentage) ? 0.0f : m_huePercentage;
    const CCRect box = m_background->boundingBox();
    const CCPoint centre(m_startPos.x + box.size.width * 0.5f, m_startPos.y + box.size.height * 0.5f);
    // The dragger runs on a circle 15 inside the image's half-width. Hue 0 maps to -180 degrees,
    // where cos is -1, so the dragger sits left of the centre. Hue 90 (0.25) maps to -90 degrees,
    // straight below.
    const float limit = box.size.width * 0.5f - kDraggerInset;
    const float angle = (shown * 360.0f - 180.0f) * kRadiansPerDegree;
    m_slider->setPosition(CCPoint(centre.x + limit * std::cos(angle), centre.y + limit * std::sin(angle)));
}

void CCControlHuePicker::updateSliderPosition(CCPoint location) {
    if (!m_background) return;
    const CCRect box = m_background->boundingBox();
    const CCPoint centre(m_startPos.x + box.size.width * 0.5f, m_startPos.y + box.size.height * 0.5f);
    const float dx = location.x - centre.x;
    const float dy = location.y - centre.y;
    // atan2 gives -180..180 degrees, shifted here to 0..360. A point right of the centre gives
    // 180, one above it 270, and one directly left 360 rather than 0.
    const float degrees = std::atan2(dy, dx) * kDegreesPerRadian + 180.0f;
    setHue(degrees);
    // The event is sent only here, on a touch, never by setHue.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

bool CCControlHuePicker::checkSliderPosition(CCPoint location) {
    // The band is measured from (-10, 0) in the picker's space, not from the image centre used for
    // the angle. (-10, 70) lies 70 away, inside the band; (70, 0) lies exactly 80 away and is
    // outside.
    const float x = location.x - kRingCentreX;
    const float y = location.y;
    const double distance = std::sqrt(static_cast<double>(x * x + y * y));
    if (distance < kRingOuter && distance > kRingInner) {
        updateSliderPosition(location);
        return true;
    }
    return false;
}

bool CCControlHuePicker::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isEnabled() || !isVisible()) return false;
    return checkSliderPosition(getTouchLocation(touch));
}

// A moved touch is tested against the band again; off the band it is ignored.
void CCControlHuePicker::ccTouchMoved(CCTouch* touch, CCEvent*) { checkSliderPosition(getTouchLocation(touch)); }

void CCControlHuePicker::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_slider) m_slider->setOpacity(enabled ? kOpacityEnabled : kOpacityDisabled);
}

}  // namespace extension
}  // namespace kite
