/*
 * Keeps a float value inside a value range and shows it with three child sprites: a track and a
 * fill stretched to the content size from the origin, and a thumb at the value's fraction of the
 * track width, with the fill clipped at the thumb's x. Every change of value, value-range bound or
 * size ends in setValue, which clamps, calls needsLayout and sends the value-changed event. A
 * touch passes through isTouchInside, locationFromTouch and valueForLocation (which also clamps to
 * the allowed range) into setValue. Resource-pack sprites call back when their image arrives, and
 * onUISourceLoaded lays out again. CCControlProgress reuses this with a hidden thumb and no
 * touches.
 */
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"

#include <algorithm>
#include <cmath>

#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "kite/touch_dispatcher/CCTouch.h"

namespace kite {
namespace extension {

namespace {

// The thumb's tint while a touch holds it, and its tint after the touch ends.
const ccColor3B kThumbHeld = {166, 166, 166};
const ccColor3B kThumbFree = {255, 255, 255};
// Thumb opacity for an enabled and a disabled slider; 128 of 255 is about half.
const GLubyte kOpacityEnabled = 255;
const GLubyte kOpacityDisabled = 128;
// A range narrower than this shows as full: the fraction's division would
// only magnify rounding.
const double kNarrowestRange = 1e-7;

// Whether a bound given to `what` is a finite number. NaN and the
// infinities are refused with a line: an infinite end leaves no place on
// the track for any value but itself (its differences are infinite or NaN).
bool IsNumber(float value, const char* what) {
    // isfinite refuses NaN and both infinities, while any finite value, however large, passes.
    if (std::isfinite(value)) return true;
    CCLog(kLogError, "CCControlSlider::%s: not a number (%g); kept the old bound", what, static_cast<double>(value));
    return false;
}

// A resource-pack sprite lays the slider out again when its image arrives
// (at once when it is there). One bound to no image waits for nothing: a
// callback there would hold the slider for ever.
void WaitForImage(CCUIResUser* sprite, CCControl* slider) {
    // A null here means the dynamic_cast found a plain sprite, whose image needs no waiting.
    if (!sprite) return;
    if (sprite->IsResOk() || !sprite->getResName().empty())
        sprite->registerUserCallback(new CCControlResCallback(slider));
}

}  // namespace

const char* const CCControlSlider::TypeName = "CCControlSlider";

// The type name the control reports is this class's own.
CCControlSlider::CCControlSlider() { m_pszTypeName = TypeName; }

// Drops the reference each of the three sprite fields holds; a slider whose init failed may have
// null fields, and those are skipped.
CCControlSlider::~CCControlSlider() {
    if (m_thumbSprite) m_thumbSprite->release();
    if (m_progressSprite) m_progressSprite->release();
    if (m_backgroundSprite) m_backgroundSprite->release();
}

// The init's result is not looked at, so the caller always gets an autoreleased slider and must
// retain it to keep it.
CCControlSlider* CCControlSlider::create(CCScale9Sprite* backgroundSprite, CCScale9Sprite* progressSprite,
                                         CCSprite* thumbSprite) {
    CCControlSlider* slider = new CCControlSlider();
    slider->initWithSprites(backgroundSprite, progressSprite, thumbSprite);
    slider->autorelease();
    return slider;
}

// No file is checked here: whatever the sprite factories give goes on to the sprite create, where
// a null sprite makes init report and fail.
CCControlSlider* CCControlSlider::create(const char* backgroundFile, const char* progressFile,
                                         const char* thumbFile) {
    CCScale9Sprite* background = CCScale9Sprite::create(backgroundFile);
    CCScale9Sprite* progress = CCScale9Sprite::create(progressFile);
    CCSprite* thumb = CCSprite::create(thumbFile);
    return create(background, progress, thumb);
}

bool CCControlSlider::initWithSprites(CCScale9Sprite* backgroundSprite, CCScale9Sprite* progressSprite,
                                      CCSprite* thumbSprite) {
    if (!CCControl::init()) return false;
    // Each assert comes before its && so that all three run even after one has failed, and every
    // missing sprite is reported, not only the first.
    bool complete = KITE_ASSERT(backgroundSprite, "Background sprite must be not nil");
    complete = KITE_ASSERT(progressSprite, "Progress sprite must be not nil") && complete;
    complete = KITE_ASSERT(thumbSprite, "Thumb sprite must be not nil") && complete;
    // Layout and touches need all three: a slider short of one stays as
    // made, empty and still.
    if (!complete) return false;

    // The anchor point then counts in positioning the slider in its parent.
    ignoreAnchorPointForPosition(false);
    setTouchEnabled(true);
    // Children are added in this order, so with equal z the fill draws over the track and the
    // thumb over both.
    setBackgroundSprite(backgroundSprite);
    setProgressSprite(progressSprite);
    setThumbSprite(thumbSprite);

    // The range is set before the content size because setContentSize calls setValue, which clamps
    // to it; the allowed range starts equal to it.
    m_minimumValue = 0;
    m_maximumValue = 1;
    m_minimumAllowedValue = m_minimumValue;
    m_maximumAllowedValue = m_maximumValue;
    // This already sends one value-changed event through setValue, and the next line sends a
    // second.
    setContentSize(backgroundSprite->boundingBox().size);
    setValue(m_minimumValue);
    return true;
}

// ------------------------------------------------------------ sprites

template <class T>
bool CCControlSlider::Replace(T*& slot, T* sprite, const char* what) {
    // Null is refused so the three fields, once filled by init, stay non-null.
    if (!sprite) {
        CCLog(kLogError, "CCControlSlider::%s: a slider needs the sprite; kept the old one", what);
        return false;
    }
    // The same sprite again returns false, so the caller neither sets its anchor nor registers a
    // second callback.
    if (sprite == slot) return false;
    // The old sprite leaves the slider's children before the slot takes the new one.
    if (slot) slot->removeFromParent();
    CCHoldObject(slot, sprite);
    addChild(sprite);
    return true;
}

void CCControlSlider::setThumbSprite(CCSprite* sprite) {
    if (!Replace(m_thumbSprite, sprite, "setThumbSprite")) return;
    // Only a resource-pack sprite gets past the cast; a plain one gives null and WaitForImage
    // returns.
    WaitForImage(dynamic_cast<CCSpriteUI*>(sprite), this);
}

void CCControlSlider::setProgressSprite(CCScale9Sprite* sprite) {
    if (!Replace(m_progressSprite, sprite, "setProgressSprite")) return;
    // With the anchor at (0, 0), the position (0, 0) set in setContentSize puts the fill's corner
    // at the slider's origin, where its clip rectangle starts.
    sprite->setAnchorPoint(CCPointZero);
    WaitForImage(dynamic_cast<CCScale9SpriteUI*>(sprite), this);
}

void CCControlSlider::setBackgroundSprite(CCScale9Sprite* sprite) {
    if (!Replace(m_backgroundSprite, sprite, "setBackgroundSprite")) return;
    sprite->setAnchorPoint(CCPointZero);
    WaitForImage(dynamic_cast<CCScale9SpriteUI*>(sprite), this);
}

// Runs when a waited-for image arrives: the anchors are set again and the slider is sized to the
// background's box, which through setValue lays out and sends a value-changed event.
void CCControlSlider::onUISourceLoaded() {
    if (m_backgroundSprite) m_backgroundSprite->setAnchorPoint(CCPointZero);
    if (m_progressSprite) m_progressSprite->setAnchorPoint(CCPointZero);
    if (m_thumbSprite) m_thumbSprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
    if (m_backgroundSprite) setContentSize(m_backgroundSprite->boundingBox().size);
}

// The base size comes first, then track and fill are stretched to it, then the thumb is placed on
// the vertical middle.
void CCControlSlider::setContentSize(const CCSize& size) {
    CCControl::setContentSize(size);
    if (m_backgroundSprite) {
        m_backgroundSprite->setPreferredSize(size);
        m_backgroundSprite->setPosition(CCPointZero);
    }
    if (m_progressSprite) {
        m_progressSprite->setPreferredSize(size);
        m_progressSprite->setPosition(CCPointZero);
    }
    // One point below the middle; layout moves only its x.
    if (m_thumbSprite) m_thumbSprite->setPosition(CCPoint(0, size.height / 2 - 1));
    // Lays out for the new width through setValue: with width 200 and value 0.25 in 0 to 1, the
    // thumb moves to x 50.
    setValue(m_value);
}

// ------------------------------------------------------------ values

void CCControlSlider::setValue(float value) {
    // NaN fails both comparisons below and would be stored as it is, so it is replaced before the
    // clamp.
    if (std::isnan(value)) {
        CCLog(kLogError, "CCControlSlider::setValue: not a number; the value becomes the minimum %g",
              static_cast<double>(m_minimumValue));
        value = m_minimumValue;
    }
    // Infinities clamp to the ends; with 0 to 1, 1.5 becomes 1 and -2 becomes 0.
    if (value < m_minimumValue) value = m_minimumValue;
    if (value > m_maximumValue) value = m_maximumValue;
    m_value = value;
    needsLayout();
    // Sent on every call, also when the value did not change.
    sendActionsForControlEvents(CCControlEventValueChanged);
}

// Example: range 0 to 1, value 0, setMinimumValue(5) gives range 5 to 6, allowed range 5 to 6, and
// the value clamped to 5.
void CCControlSlider::setMinimumValue(float minimumValue) {
    if (!IsNumber(minimumValue, "setMinimumValue")) return;
    m_minimumValue = minimumValue;
    m_minimumAllowedValue = minimumValue;
    // Equal counts too, so a minimum set onto the maximum still pushes the maximum 1 higher.
    if (minimumValue >= m_maximumValue) {
        // The maximum moves out of the way, and with it the bound of what a
        // touch may give: left behind, every touch would give the minimum.
        m_maximumValue = minimumValue + 1;
        m_maximumAllowedValue = m_maximumValue;
    }
    // Clamps the kept value into the new range, lays out and sends the event.
    setValue(m_value);
}

void CCControlSlider::setMaximumValue(float maximumValue) {
    if (!IsNumber(maximumValue, "setMaximumValue")) return;
    m_maximumValue = maximumValue;
    m_maximumAllowedValue = maximumValue;
    if (maximumValue <= m_minimumValue) {
        // Mirror of setMinimumValue: with range 0 to 1, setMaximumValue(-3) gives range -4 to -3,
        // and the value clamps to -3.
        m_minimumValue = maximumValue - 1;
        m_minimumAllowedValue = m_minimumValue;
    }
    setValue(m_value);
}

void CCControlSlider::setMinimumAllowedValue(float value) {
    // Not checked against the value range or the other allowed bound; when the allowed minimum
    // ends above the allowed maximum, valueForLocation's outer max gives the allowed minimum for
    // every touch.
    if (IsNumber(value, "setMinimumAllowedValue")) m_minimumAllowedValue = value;
}

void CCControlSlider::setMaximumAllowedValue(float value) {
    if (IsNumber(value, "setMaximumAllowedValue")) m_maximumAllowedValue = value;
}

void CCControlSlider::needsLayout() {
    if (!m_thumbSprite || !m_backgroundSprite || !m_progressSprite) return;
    // The float difference overflows to infinity when the ends lie far apart; the double copy is
    // what gets compared with the double bound.
    const float range = m_maximumValue - m_minimumValue;
    const double wide = range;
    // The full track is the default, kept for a zero or too narrow range.
    float fraction = 1;
    // Example: a range of -3e38 to 3e38 overflows float, but in double the difference is 6e38, and
    // a value of 0 gives the fraction 0.5.
    if (!std::isfinite(range)) {
        // Ends far apart (near the ends of float): their difference only
        // fits in a double.
        fraction = static_cast<float>((static_cast<double>(m_value) - m_minimumValue) /
                                      (static_cast<double>(m_maximumValue) - m_minimumValue));
    } else if (range != 0 && !(wide > -kNarrowestRange && wide < kNarrowestRange)) {
        // Example: range 0 to 10 and value 2.5 give 0.25, so on a 200-wide track the thumb stands
        // at x 50 and the fill shows 50 wide.
        fraction = (m_value - m_minimumValue) / range;
    }
    // The thumb keeps the y set by setContentSize; only x changes.
    CCPoint thumb = m_thumbSprite->getPosition();
    thumb.x = fraction * m_backgroundSprite->getContentSize().width;
    m_thumbSprite->setPosition(thumb);
    // The fill stays stretched to full size, and the clip rectangle shows only the part left of
    // the thumb.
    m_progressSprite->setClipRect(true, CCRect(0, 0, thumb.x, m_progressSprite->getContentSize().height));
}

void CCControlSlider::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    // The base runs first, then the thumb alone is dimmed; track and fill keep their opacity.
    if (m_thumbSprite) m_thumbSprite->setOpacity(enabled ? kOpacityEnabled : kOpacityDisabled);
}

// ------------------------------------------------------------ touches

bool CCControlSlider::isTouchInside(CCTouch* touch) {
    // The bounding box is in the parent's space, so the touch goes there too; without a parent or
    // a touch, nothing is inside.
    CCNode* parent = getParent();
    if (!parent || !touch) return false;
    const CCPoint location = parent->convertToNodeSpace(touch->getLocationUI());
    // Half a thumb beyond either end still catches it.
    CCRect box = boundingBox();
    const float thumbWidth = m_thumbSprite ? m_thumbSprite->getContentSize().width : 0;
    // Example: a box from x 100 that is 200 wide, with a thumb 20 wide, catches x from 90 to 310.
    box.origin.x -= thumbWidth / 2;
    box.size.width += thumbWidth;
    return box.containsPoint(location);
}

CCPoint CCControlSlider::locationFromTouch(CCTouch* touch) {
    // Only x is clamped, to 0 and the track width; y stays as touched, and valueForLocation reads
    // only x.
    CCPoint location = convertToNodeSpace(touch->getLocationUI());
    const float width = m_backgroundSprite ? m_backgroundSprite->getContentSize().width : 0;
    if (location.x < 0)
        location.x = 0;
    else if (location.x > width)
        location.x = width;
    return location;
}

float CCControlSlider::valueForLocation(CCPoint location) {
    const float width = m_backgroundSprite ? m_backgroundSprite->getContentSize().width : 0;
    // A track of no width has no places: the lowest value a touch may give.
    if (!(width > 0)) return m_minimumAllowedValue;
    // Example: range 0 to 10, a track 200 wide and x 50 give 2.5; with the allowed range 3 to 8,
    // the last line turns it into 3.
    const float fraction = location.x / width;
    const float range = m_maximumValue - m_minimumValue;
    // Ends too far apart for their difference to fit in a float: in
    // double, as in needsLayout.
    const float value = std::isfinite(range) ? m_minimumValue + fraction * range
                                             : static_cast<float>(m_minimumValue + static_cast<double>(fraction) *
                                                                                       (static_cast<double>(m_maximumValue) - m_minimumValue));
    return std::max(m_minimumAllowedValue, std::min(value, m_maximumAllowedValue));
}

bool CCControlSlider::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // A refused touch is not claimed, so no move or end arrives here for it; a hidden parent also
    // refuses it.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    sliderBegan(locationFromTouch(touch));
    return true;
}

// Moves check neither selection nor enabled state; each one sets the value under the finger.
void CCControlSlider::ccTouchMoved(CCTouch* touch, CCEvent*) { sliderMoved(locationFromTouch(touch)); }

// The end ignores the touch's place and reads the thumb's.
void CCControlSlider::ccTouchEnded(CCTouch*, CCEvent*) { sliderEnded(CCPointZero); }

void CCControlSlider::sliderBegan(CCPoint location) {
    setSelected(true);
    if (m_thumbSprite) m_thumbSprite->setColor(kThumbHeld);
    setValue(valueForLocation(location));
}

void CCControlSlider::sliderMoved(CCPoint location) { setValue(valueForLocation(location)); }

void CCControlSlider::sliderEnded(CCPoint) {
    // A handler may let the slider go.
    retain();
    if (isSelected()) {
        setSelected(false);
        // The thumb is a child, so its position is in the same space that locationFromTouch gives;
        // mapping it back clamps to the allowed range once more and sends one more value-changed
        // event.
        if (m_thumbSprite) setValue(valueForLocation(m_thumbSprite->getPosition()));
    }
    // The thumb's tint is restored even when the slider was not selected.
    if (m_thumbSprite) m_thumbSprite->setColor(kThumbFree);
    // The last step: after this release the slider may be gone, so nothing may follow it.
    release();
}

// ------------------------------------------------------------ clone

CCObject* CCControlSlider::clone(CCObject* into) {
    // Each sprite is cloned and cast back; a clone of another type gives null, and the slider's
    // init then reports it.
    CCScale9Sprite* background =
        m_backgroundSprite ? dynamic_cast<CCScale9Sprite*>(m_backgroundSprite->clone(nullptr)) : nullptr;
    CCScale9Sprite* progress =
        m_progressSprite ? dynamic_cast<CCScale9Sprite*>(m_progressSprite->clone(nullptr)) : nullptr;
    CCSprite* thumb = m_thumbSprite ? dynamic_cast<CCSprite*>(m_thumbSprite->clone(nullptr)) : nullptr;
    CCControlSlider* copy = nullptr;
    if (into) {
        copy = dynamic_cast<CCControlSlider*>(into);
        // An object that is not a slider gets only the control base's copy; the sprite clones made
        // above are not used.
        if (!copy) return CCControl::clone(into);
        // The given slider is initialised anew; the result is not looked at, as in create.
        copy->initWithSprites(background, progress, thumb);
    } else {
        copy = create(background, progress, thumb);
    }
    // The base's clone runs last, on the slider already initialised with the new sprites.
    CCControl::clone(copy);
    return copy;
}

// ------------------------------------------------------------ progress bar

CCControlProgress* CCControlProgress::create(CCScale9Sprite* backgroundSprite, CCScale9Sprite* progressSprite) {
    CCControlProgress* bar = new CCControlProgress();
    bar->initWithSprites(backgroundSprite, progressSprite);
    bar->autorelease();
    return bar;
}

bool CCControlProgress::initWithSprites(CCScale9Sprite* backgroundSprite, CCScale9Sprite* progressSprite) {
    // An empty sprite fills the thumb slot, so init's check passes and layout has a thumb to move.
    if (!CCControlSlider::initWithSprites(backgroundSprite, progressSprite, CCSprite::create())) return false;
    m_thumbSprite->setVisible(false);
    // The slider's init turned touches on; they are turned off again here.
    setTouchEnabled(false);
    return true;
}

}  // namespace extension
}  // namespace kite
