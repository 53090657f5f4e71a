/*
 * Builds a knob control from a track sprite, a radial progress timer and a thumb sprite, and turns
 * circular drags into a clamped value. A touch begins inside a circle around the timer's position
 * and greys the thumb. Each move measures the angle swept around that centre since the last point
 * and adds that share of the range through setValue. setValue fills the timer, rotates the thumb
 * and sends the value-changed event; the touch's end restores the thumb's colour. The range
 * setters move the value to the new bound.
 */
#include "extensions/GUI/CCControlExtension/CCControlPotentiometer.h"

#include <algorithm>
#include <cmath>

#include "kite/cocoa/CCHeldObject.h"
#include "kite/misc_nodes/CCProgressTimer.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {
namespace extension {

namespace {

const GLubyte kOpacityEnabled = 255;
const GLubyte kOpacityDisabled = 128;
const ccColor3B kThumbHeld = {166, 166, 166};
const ccColor3B kThumbFree = {255, 255, 255};
const double kPi = 3.14159265358979323846;

// Logs and returns false for NaN, so the setters keep their old value; infinities pass.
bool IsNumber(float value, const char* what) {
    if (!std::isnan(value)) return true;
    CCLog(kLogError, "CCControlPotentiometer: %s is not a number; kept the old one", what);
    return false;
}

}  // namespace

const char* const CCControlPotentiometer::TypeName = "CCControlPotentiometer";

CCControlPotentiometer::CCControlPotentiometer() { m_pszTypeName = TypeName; }

CCControlPotentiometer::~CCControlPotentiometer() {
    CCHoldObject(m_pThumbSprite, static_cast<CCSprite*>(nullptr));
    CCHoldObject(m_pProgressTimer, static_cast<CCProgressTimer*>(nullptr));
}

CCControlPotentiometer* CCControlPotentiometer::create(const char* trackFile, const char* progressFile,
                                                       const char* thumbFile) {
    CCControlPotentiometer* control = new CCControlPotentiometer();
    CCSprite* track = CCSprite::create(trackFile);
    CCSprite* thumb = CCSprite::create(thumbFile);
    CCSprite* progress = CCSprite::create(progressFile);
    // The timer is made only when its sprite was created. A missing image of any of the three
    // therefore reaches init as null and fails there.
    CCProgressTimer* timer = progress ? CCProgressTimer::create(progress) : nullptr;
    if (control->initWithTrackSprite_ProgressTimer_ThumbSprite(track, timer, thumb)) {
        control->autorelease();
        return control;
    }
    control->release();
    return nullptr;
}

bool CCControlPotentiometer::initWithTrackSprite_ProgressTimer_ThumbSprite(CCSprite* trackSprite,
                                                                           CCProgressTimer* progressTimer,
                                                                           CCSprite* thumbSprite) {
    if (!CCControl::init()) return false;
    // Without any of the three there is nothing to turn or to show.
    if (!trackSprite || !progressTimer || !thumbSprite) {
        CCLog(kLogError, "CCControlPotentiometer: the track, progress timer and thumb are all needed (%s%s%s missing)",
              trackSprite ? "" : " track", progressTimer ? "" : " progress", thumbSprite ? "" : " thumb");
        return false;
    }
    setTouchEnabled(true);
    // The timer and thumb are held. All three become children, with the thumb above the timer
    // above the track. The thumb starts on the timer's position, the centre the angles are
    // measured around.
    setProgressTimer(progressTimer);
    setThumbSprite(thumbSprite);
    thumbSprite->setPosition(progressTimer->getPosition());
    addChild(thumbSprite, 2);
    addChild(progressTimer, 1);
    addChild(trackSprite);
    // The track's size becomes the content size, which sets the touch radius in isTouchInside.
    setContentSize(trackSprite->getContentSize());
    m_fMinimumValue = 0;
    m_fMaximumValue = 1;
    // The 0..1 range is set before setValue divides by its width. This first setValue already
    // sends a value-changed event.
    setValue(m_fMinimumValue);
    return true;
}

void CCControlPotentiometer::setThumbSprite(CCSprite* sprite) { CCHoldObject(m_pThumbSprite, sprite); }
void CCControlPotentiometer::setProgressTimer(CCProgressTimer* timer) { CCHoldObject(m_pProgressTimer, timer); }

void CCControlPotentiometer::setValue(float value) {
    if (!IsNumber(value, "the value")) return;
    if (value < m_fMinimumValue) value = m_fMinimumValue;
    if (value > m_fMaximumValue) value = m_fMaximumValue;
    m_fValue = value;
    // With range 0..10, a value of 2.5 gives a fraction of 0.25: the timer shows 25% and the thumb
    // turns 90 degrees. A value of 12 is clamped to 10 first.
    const float fraction = (value - m_fMinimumValue) / (m_fMaximumValue - m_fMinimumValue);
    if (m_pProgressTimer) m_pProgressTimer->setPercentage(fraction * 100.0f);
    if (m_pThumbSprite) m_pThumbSprite->setRotation(fraction * 360.0f);
    sendActionsForControlEvents(CCControlEventValueChanged);
}

void CCControlPotentiometer::setMinimumValue(float minimumValue) {
    if (!IsNumber(minimumValue, "the minimum")) return;
    m_fMinimumValue = minimumValue;
    // A minimum of 5 against a maximum of 1 makes the maximum 6, and the value then jumps to 6.
    if (m_fMinimumValue >= m_fMaximumValue) m_fMaximumValue = m_fMinimumValue + 1.0f;
    setValue(m_fMaximumValue);
}

void CCControlPotentiometer::setMaximumValue(float maximumValue) {
    if (!IsNumber(maximumValue, "the maximum")) return;
    m_fMaximumValue = maximumValue;
    // A maximum of -2 against a minimum of 0 makes the minimum -3, and the value then jumps to it.
    if (m_fMaximumValue <= m_fMinimumValue) m_fMinimumValue = m_fMaximumValue - 1.0f;
    setValue(m_fMinimumValue);
}

bool CCControlPotentiometer::isTouchInside(CCTouch* touch) {
    if (!m_pProgressTimer) return false;
    const CCPoint location = getTouchLocation(touch);
    const float distance = distanceBetweenPointAndPoint(m_pProgressTimer->getPosition(), location);
    const CCSize size = getContentSize();
    // A 100 x 80 track gives a radius of 40 around the timer's position; a touch at exactly 40 is
    // refused.
    const float radius = std::min(size.width, size.height) / 2;
    return distance < radius;
}

void CCControlPotentiometer::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    if (m_pThumbSprite) m_pThumbSprite->setOpacity(enabled ? kOpacityEnabled : kOpacityDisabled);
}

bool CCControlPotentiometer::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // The start point is kept as the base for the first move's angle.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible()) return false;
    m_tPreviousLocation = getTouchLocation(touch);
    potentiometerBegan(m_tPreviousLocation);
    return true;
}

void CCControlPotentiometer::ccTouchMoved(CCTouch* touch, CCEvent*) { potentiometerMoved(getTouchLocation(touch)); }

void CCControlPotentiometer::ccTouchEnded(CCTouch*, CCEvent*) { potentiometerEnded(CCPointZero); }

void CCControlPotentiometer::potentiometerBegan(CCPoint) {
    setSelected(true);
    if (m_pThumbSprite) m_pThumbSprite->setColor(kThumbHeld);
}

void CCControlPotentiometer::potentiometerMoved(CCPoint location) {
    if (!m_pProgressTimer) return;
    const CCPoint centre = m_pProgressTimer->getPosition();
    float angle = angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(centre, location, centre,
                                                                                     m_tPreviousLocation);
    // Returning early also keeps the previous point, so the next move measures from the last good
    // one.
    if (std::isnan(angle)) {
        CCLog(kLogError, "CCControlPotentiometer: a turn of no measurable angle; the value stays");
        return;
    }
    // A finger crossing below the centre goes from 179 degrees to -179. The raw difference of -358
    // wraps to +2, a small clockwise turn, instead of a near full turn back. With range 0..1 that
    // adds about 0.0056.
    if (angle > 180)
        angle -= 360;
    else if (angle < -180)
        angle += 360;
    setValue(m_fValue + angle / 360.0f * (m_fMaximumValue - m_fMinimumValue));
    // The previous point advances even when setValue clamped. Turning past an end is therefore
    // lost rather than stored.
    m_tPreviousLocation = location;
}

void CCControlPotentiometer::potentiometerEnded(CCPoint) {
    // Restores the thumb's colour before clearing the selection; the location argument is not
    // used.
    if (m_pThumbSprite) m_pThumbSprite->setColor(kThumbFree);
    setSelected(false);
}

float CCControlPotentiometer::distanceBetweenPointAndPoint(CCPoint point1, CCPoint point2) {
    const float dx = point1.x - point2.x;
    const float dy = point1.y - point2.y;
    return static_cast<float>(std::sqrt(static_cast<double>(dx * dx + dy * dy)));
}

float CCControlPotentiometer::angleInDegreesBetweenLineFromPoint_toPoint_toLineFromPoint_toPoint(
    CCPoint beginLineA, CCPoint endLineA, CCPoint beginLineB, CCPoint endLineB) {
    // x first: the angles run clockwise from +y, so a clockwise turn of the
    // finger is a positive angle.
    const float a = static_cast<float>(
        std::atan2(static_cast<double>(endLineA.x - beginLineA.x), static_cast<double>(endLineA.y - beginLineA.y)));
    const float b = static_cast<float>(
        std::atan2(static_cast<double>(endLineB.x - beginLineB.x), static_cast<double>(endLineB.y - beginLineB.y)));
    // Converts the difference from radians to degrees. Line A pointing right (90 degrees) against
    // line B pointing straight up (0 degrees) gives +90.
    return static_cast<float>(static_cast<double>((a - b) * 180.0f) / kPi);
}

}  // namespace extension
}  // namespace kite
