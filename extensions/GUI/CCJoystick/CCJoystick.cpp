#include "extensions/GUI/CCJoystick/CCJoystick.h"

#include <cmath>

#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "kite/support/CCPointMath.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {
namespace extension {

namespace {

// Asked before every layer (layers number their priorities down from the
// largest int), so the stick wins over what lies under it.
const int kTouchPriority = -10;
// The thumb sprite snaps onto its place once it is this close (squared):
// halving forever would never arrive.
const float kEaseSnapDistanceSq = 1.0f;
// Closer than this (squared) it is there already.
const float kEaseRestDistanceSq = 0.0001f;
// "Everywhere": the whole range the engine's world coordinates use.
const CCRect kEverywhere(-16383, -16383, 32766, 32766);

}  // namespace

const char* const CCJoystick::TypeName = "CCJoystick";

CCJoystick::CCJoystick() : m_trackBox(kEverywhere) {
    m_pszTypeName = TypeName;
    // The track box says where a touch may begin, not the layer's rectangle.
    setEventClipping(false);
}

CCJoystick::~CCJoystick() {}

CCJoystick* CCJoystick::Create(CCPoint centre, float radius, const char* file, const char* baseName,
                               const char* thumbName) {
    CCJoystick* stick = new CCJoystick();
    if (stick->init(centre, radius, file, baseName, thumbName)) {
        stick->autorelease();
        return stick;
    }
    stick->release();
    return nullptr;
}

bool CCJoystick::init(CCPoint centre, float radius, const char* file, const char* baseName, const char* thumbName) {
    if (!CCLayer::init()) return false;
    if (!(radius > 0.0f) || !std::isfinite(radius)) {
        CCLog(kLogError, "CCJoystick: the radius %g is not a positive number", static_cast<double>(radius));
        return false;
    }
    m_fRadius = radius;
    m_fRadiusSq = radius * radius;
    m_pBase = CCSpriteUI::createWithResCSpriteLoader(file, baseName);
    m_pThumb = CCSpriteUI::createWithResCSpriteLoader(file, thumbName);
    m_centre = centre;
    m_thumbPosition = centre;
    if (!m_pBase || !m_pThumb) {
        CCLog(kLogError, "CCJoystick: cannot make the sprites %s and %s of %s", baseName ? baseName : "(null)",
              thumbName ? thumbName : "(null)", file ? file : "(null)");
        m_pBase = m_pThumb = nullptr;
        return false;
    }
    m_pBase->setPosition(centre);
    m_pThumb->setPosition(centre);
    addChild(m_pBase);
    addChild(m_pThumb);
    if (m_bFollowTouch) {
        m_centre = CCPointZero;
        setVisible(false);
    }
    setActive(true);
    return true;
}

void CCJoystick::Register(bool on) {
    if (on == m_bRegistered) return;
    CCDirector* director = CCDirector::sharedDirector();
    CCScheduler* scheduler = director->getScheduler();
    CCTouchDispatcher* dispatcher = director->getTouchDispatcher();
    if (on) {
        if (scheduler) scheduler->scheduleUpdateForTarget(this, 0, false);
        if (dispatcher) dispatcher->addTargetedDelegate(this, kTouchPriority, true);
    } else {
        if (scheduler) scheduler->unscheduleAllForTarget(this);
        if (dispatcher) dispatcher->removeDelegate(this);
    }
    m_bRegistered = on;
}

void CCJoystick::setActive(bool active) {
    m_bActive = active;
    // A stick made and switched on by a script, never added to a scene, is
    // held by the scheduler and the touch dispatcher alone: letting go of
    // them would free it inside this call. It lives to the end of the frame
    // instead, so the script may still turn it back on.
    if (!active && m_bRegistered) {
        retain();
        autorelease();
    }
    Register(active);
}

void CCJoystick::onEnter() {
    CCLayer::onEnter();
    if (m_bActive) Register(true);
}

void CCJoystick::onExit() {
    // Both would hold the stick past its scene: the dispatcher would hand it
    // the touches of the next scene first, and neither would let it die.
    Register(false);
    CCLayer::onExit();
}

CCPoint CCJoystick::getDirection() {
    const CCPoint offset = ccpSub(m_thumbPosition, m_centre);
    // At rest there is no direction; a unit vector of nothing would be NaN.
    if (ccpLengthSQ(offset) <= 0.0f) return CCPointZero;
    return ccpNormalize(offset);
}

float CCJoystick::getVelocity() { return ccpDistance(m_centre, m_thumbPosition); }

void CCJoystick::update(float) {
    if (!isVisible() || !m_pThumb) return;
    const CCPoint current = m_pThumb->getPosition();
    const CCPoint remaining = ccpSub(m_thumbPosition, current);
    const float distanceSq = ccpLengthSQ(remaining);
    if (distanceSq >= kEaseSnapDistanceSq)
        m_pThumb->setPosition(ccpAdd(current, ccpMult(remaining, 0.5f)));
    else if (distanceSq > kEaseRestDistanceSq)
        m_pThumb->setPosition(m_thumbPosition);

    if (!m_bFading) return;
    const GLubyte opacity = m_pThumb->getOpacity();
    if (opacity) {
        const GLubyte halved = static_cast<GLubyte>(opacity >> 1);
        m_pBase->setOpacity(halved);
        m_pThumb->setOpacity(halved);
    } else {
        setVisible(false);
        m_bFading = false;
    }
}

bool CCJoystick::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!m_bActive || !touch || !m_pThumb) return false;
    const CCPoint location = touch->getLocationUI();
    if (!m_trackBox.containsPoint(location)) return false;
    setVisible(true);
    if (m_bFollowTouch) {
        m_thumbPosition = location;
        m_centre = location;
        m_pBase->setPosition(location);
        m_pThumb->setPosition(location);
        m_pBase->setOpacity(255);
        m_pThumb->setOpacity(255);
        // A stick fading out under a new finger would vanish within nine
        // frames while held: the new touch ends the fade.
        m_bFading = false;
        return true;
    }
    if (ccpDistanceSQ(location, m_centre) > m_fRadiusSq) return false;
    m_thumbPosition = location;
    return true;
}

void CCJoystick::ccTouchMoved(CCTouch* touch, CCEvent*) {
    const CCPoint location = touch->getLocationUI();
    if (ccpDistanceSQ(location, m_centre) > m_fRadiusSq)
        m_thumbPosition = ccpAdd(m_centre, ccpMult(ccpNormalize(ccpSub(location, m_centre)), m_fRadius));
    else
        m_thumbPosition = location;
}

void CCJoystick::ccTouchEnded(CCTouch*, CCEvent*) {
    m_thumbPosition = m_centre;
    if (m_bFollowTouch) m_bFading = true;
}

void CCJoystick::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    // The system took the touch away: the thumb lets go, or the character
    // would keep walking with nobody holding the stick.
    ccTouchEnded(touch, event);
}

}  // namespace extension
}  // namespace kite
