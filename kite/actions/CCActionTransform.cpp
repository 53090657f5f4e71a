// The transforms of CCActionInterval.h: actions that drive one property of
// their target from the value found at start. Single precision throughout;
// the node's setters apply their own small tolerances.
#include <cmath>
#include <climits>

#include "kite/actions/ActionCopy.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Makes a zero-filled T, runs its initialiser and hands it out autoreleased.
// The transforms' initialisers never refuse.
template <class T, class Init, class... Args>
T* MadeZeroed(Init init, Args... args) {
    // ActionNewZeroed gives a zero-filled object, so any field the initialiser leaves alone starts
    // at 0.
    T* action = ActionNewZeroed<T>();
    (action->*init)(args...);
    action->autorelease();
    return action;
}

// A change brought into -180 .. 180, each side corrected at most once and
// only when strictly beyond: a node whose start is unreduced may still turn
// the long way.
float ShorterTurn(float change) {
    // For example, a change of 270 becomes −90 and one of −200 becomes 160. A change of 600 only
    // drops to 240, since each side is corrected once.
    if (change > 180) change -= 360;
    if (change < -180) change += 360;
    return change;
}

// The remainder by `range` keeping the sign of the value.
float Reduced(float value, float range) { return value > 0 ? std::fmod(value, range) : std::fmod(value, -range); }

// A colour or opacity value: truncated toward zero, only the low 8 bits kept
// (a tint leaving 0 .. 255 wraps). A value no int holds (NaN from a curve,
// say) shows 0 rather than an undefined conversion.
GLubyte LowByte(float value) {
    // The negated range test also catches NaN. Past it, the value is truncated and its low byte
    // kept: 300.7 gives 300 & 0xff = 44, and −1 gives 255.
    if (!(value > static_cast<float>(INT_MIN) && value < static_cast<float>(INT_MAX))) return 0;
    return static_cast<GLubyte>(static_cast<unsigned int>(static_cast<int>(value)) & 0xffu);
}

// Null when the target is null or has no colour and opacity; the colour actions then leave it
// alone.
CCRGBAProtocol* Coloured(CCNode* target) { return dynamic_cast<CCRGBAProtocol*>(target); }

// The cubic Bezier in Bernstein form.
float BezierAt(float a, float b, float c, float d, float t) {
    // a and d are the end points and b and c the control points. t = 0 gives a, t = 1 gives d, and
    // t = 0.5 gives (a + 3b + 3c + d) / 8.
    return a * powf(1 - t, 3) + b * 3 * t * powf(1 - t, 2) + c * 3 * (1 - t) * powf(t, 2) + d * powf(t, 3);
}

}  // namespace

// ------------------------------------------------------------ CCRotateTo

CCRotateTo* CCRotateTo::create(float fDuration, float fDeltaAngle) {
    // One angle drives both axes.
    return create(fDuration, fDeltaAngle, fDeltaAngle);
}

CCRotateTo* CCRotateTo::create(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    CCRotateTo* action = ActionNewZeroed<CCRotateTo>();
    action->initWithDuration(fDuration, fDeltaAngleX, fDeltaAngleY);
    action->autorelease();
    return action;
}

bool CCRotateTo::initWithDuration(float fDuration, float fDeltaAngle) {
    return initWithDuration(fDuration, fDeltaAngle, fDeltaAngle);
}

bool CCRotateTo::initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    // The base initialiser's result is not looked at; this always returns true.
    CCActionInterval::initWithDuration(fDuration);
    m_fDstAngleX = fDeltaAngleX;
    m_fDstAngleY = fDeltaAngleY;
    return true;
}

CCObject* CCRotateTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCRotateTo* copy = ActionZeroedCopyTarget<CCRotateTo>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_fDstAngleX, m_fDstAngleY);
    delete made;
    return copy;
}

void CCRotateTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) return;
    // X is taken as it stands; only Y is reduced to within one turn.
    m_fStartAngleX = pTarget->getRotationX();
    m_fDiffAngleX = ShorterTurn(m_fDstAngleX - m_fStartAngleX);
    // For example, a Y rotation of 370 reduces to 10. A destination of 300 gives a change of 290,
    // which is corrected to −70, so Y turns from 10 to −60, the same facing as 300.
    m_fStartAngleY = Reduced(pTarget->getRotationY(), 360);
    m_fDiffAngleY = ShorterTurn(m_fDstAngleY - m_fStartAngleY);
}

void CCRotateTo::update(float time) {
    if (!m_pTarget) return;
    // time runs from 0 to 1; at 1 each axis sits at its start plus the whole corrected change.
    m_pTarget->setRotationX(m_fStartAngleX + m_fDiffAngleX * time);
    m_pTarget->setRotationY(m_fStartAngleY + m_fDiffAngleY * time);
}

// ------------------------------------------------------------ CCRotateBy

CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngle) {
    return create(fDuration, fDeltaAngle, fDeltaAngle);
}

CCRotateBy* CCRotateBy::create(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    // The cast picks the three-angle initWithDuration overload for the member pointer.
    return MadeZeroed<CCRotateBy>(static_cast<bool (CCRotateBy::*)(float, float, float)>(&CCRotateBy::initWithDuration),
                                  fDuration, fDeltaAngleX, fDeltaAngleY);
}

bool CCRotateBy::initWithDuration(float fDuration, float fDeltaAngle) {
    return initWithDuration(fDuration, fDeltaAngle, fDeltaAngle);
}

bool CCRotateBy::initWithDuration(float fDuration, float fDeltaAngleX, float fDeltaAngleY) {
    CCActionInterval::initWithDuration(fDuration);
    m_fAngleX = fDeltaAngleX;
    m_fAngleY = fDeltaAngleY;
    return true;
}

CCObject* CCRotateBy::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCRotateBy* copy = ActionZeroedCopyTarget<CCRotateBy>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_fAngleX, m_fAngleY);
    delete made;
    return copy;
}

void CCRotateBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) return;
    // The angles are taken unreduced, so a by-rotation adds its change to whatever the node shows.
    m_fStartAngleX = pTarget->getRotationX();
    m_fStartAngleY = pTarget->getRotationY();
}

void CCRotateBy::update(float time) {
    if (!m_pTarget) return;
    m_pTarget->setRotationX(m_fStartAngleX + m_fAngleX * time);
    m_pTarget->setRotationY(m_fStartAngleY + m_fAngleY * time);
}

// The reverse turns back by the same angles from wherever it starts.
CCActionInterval* CCRotateBy::reverse() { return create(m_fDuration, -m_fAngleX, -m_fAngleY); }

// ------------------------------------------------------------ CCMoveTo, CCMoveBy

CCMoveTo* CCMoveTo::create(float duration, const CCPoint& position) {
    return MadeZeroed<CCMoveTo>(&CCMoveTo::initWithDuration, duration, position);
}

bool CCMoveTo::initWithDuration(float duration, const CCPoint& position) {
    CCActionInterval::initWithDuration(duration);
    m_endPosition = position;
    return true;
}

CCObject* CCMoveTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCMoveTo* copy = ActionZeroedCopyTarget<CCMoveTo>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->CCMoveTo::initWithDuration(m_fDuration, m_endPosition);
    delete made;
    return copy;
}

void CCMoveTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) return;
    m_startPosition = pTarget->getPosition();
    // The change is fixed at start, and update sets absolute positions. A node moved by something
    // else during the run is put back on the line from the recorded start.
    m_positionDelta = CCPoint(m_endPosition.x - m_startPosition.x, m_endPosition.y - m_startPosition.y);
}

void CCMoveTo::update(float time) {
    if (!m_pTarget) return;
    // Linear in time: at 0.5 the node is halfway between start and end.
    m_pTarget->setPosition(
        CCPoint(m_startPosition.x + m_positionDelta.x * time, m_startPosition.y + m_positionDelta.y * time));
}

CCMoveBy* CCMoveBy::create(float duration, const CCPoint& deltaPosition) {
    return MadeZeroed<CCMoveBy>(&CCMoveBy::initWithDuration, duration, deltaPosition);
}

bool CCMoveBy::initWithDuration(float duration, const CCPoint& deltaPosition) {
    CCActionInterval::initWithDuration(duration);
    m_positionDelta = deltaPosition;
    return true;
}

CCObject* CCMoveBy::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCMoveBy* copy = ActionZeroedCopyTarget<CCMoveBy>(pZone, made);
    CCMoveTo::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_positionDelta);
    delete made;
    return copy;
}

void CCMoveBy::startWithTarget(CCNode* pTarget) {
    // The move-to's capture measures a change to its end; the offset is put
    // back over it.
    const CCPoint offset = m_positionDelta;
    // This records the start. Example: start (10, 20) with offset (5, 0) makes update(1) place the
    // node at (15, 20).
    CCMoveTo::startWithTarget(pTarget);
    m_positionDelta = offset;
}

CCActionInterval* CCMoveBy::reverse() {
    // The reverse moves by the negated offset from wherever it starts.
    return create(m_fDuration, CCPoint(-m_positionDelta.x, -m_positionDelta.y));
}

// ------------------------------------------------------------ CCSkewTo, CCSkewBy

CCSkewTo::CCSkewTo()
    : m_fSkewX(0),
      m_fSkewY(0),
      m_fStartSkewX(0),
      m_fStartSkewY(0),
      m_fEndSkewX(0),
      m_fEndSkewY(0),
      m_fDeltaX(0),
      m_fDeltaY(0) {}

CCSkewTo* CCSkewTo::create(float t, float sx, float sy) {
    CCSkewTo* action = new CCSkewTo();
    action->initWithDuration(t, sx, sy);
    action->autorelease();
    return action;
}

// Only the ends are stored here; the starts and deltas are computed in startWithTarget.
bool CCSkewTo::initWithDuration(float t, float sx, float sy) {
    CCActionInterval::initWithDuration(t);
    m_fEndSkewX = sx;
    m_fEndSkewY = sy;
    return true;
}

CCObject* CCSkewTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCSkewTo* copy = ActionCopyTarget<CCSkewTo>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_fEndSkewX, m_fEndSkewY);
    delete made;
    return copy;
}

// X is reduced within half a turn, Y within a whole one.
void CCSkewTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) return;
    // For example, a skew X of 200 reduces to 20. A destination of −170 gives a change of −190,
    // corrected to 170, so X goes from 20 to 190.
    m_fStartSkewX = Reduced(pTarget->getSkewX(), 180);
    m_fDeltaX = ShorterTurn(m_fEndSkewX - m_fStartSkewX);
    m_fStartSkewY = Reduced(pTarget->getSkewY(), 360);
    m_fDeltaY = ShorterTurn(m_fEndSkewY - m_fStartSkewY);
}

void CCSkewTo::update(float time) {
    if (!m_pTarget) return;
    m_pTarget->setSkewX(m_fStartSkewX + m_fDeltaX * time);
    m_pTarget->setSkewY(m_fStartSkewY + m_fDeltaY * time);
}

CCSkewBy* CCSkewBy::create(float t, float deltaSkewX, float deltaSkewY) {
    CCSkewBy* action = new CCSkewBy();
    action->initWithDuration(t, deltaSkewX, deltaSkewY);
    action->autorelease();
    return action;
}

bool CCSkewBy::initWithDuration(float t, float sx, float sy) {
    // The offsets also land in the end skews through the to-initialiser; startWithTarget replaces
    // those ends.
    CCSkewTo::initWithDuration(t, sx, sy);
    m_fSkewX = sx;
    m_fSkewY = sy;
    return true;
}

CCObject* CCSkewBy::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCSkewBy* copy = ActionCopyTarget<CCSkewBy>(pZone, made);
    CCSkewTo::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_fSkewX, m_fSkewY);
    delete made;
    return copy;
}

void CCSkewBy::startWithTarget(CCNode* pTarget) {
    CCSkewTo::startWithTarget(pTarget);
    // The deltas toward the stored ends are replaced by the offsets, and the ends are rebuilt from
    // the reduced starts. Example: a skew X of 190 reduces to 10, and an offset of 30 gives an end
    // of 40.
    m_fDeltaX = m_fSkewX;
    m_fDeltaY = m_fSkewY;
    m_fEndSkewX = m_fStartSkewX + m_fDeltaX;
    m_fEndSkewY = m_fStartSkewY + m_fDeltaY;
}

CCActionInterval* CCSkewBy::reverse() { return create(m_fDuration, -m_fSkewX, -m_fSkewY); }

// ------------------------------------------------------------ CCJumpBy, CCJumpTo

CCJumpBy* CCJumpBy::create(float duration, const CCPoint& position, float height, unsigned int jumps) {
    // Created through MadeZeroed, so fields the initialiser does not set start at 0.
    return MadeZeroed<CCJumpBy>(&CCJumpBy::initWithDuration, duration, position, height, jumps);
}

bool CCJumpBy::initWithDuration(float duration, const CCPoint& position, float height, unsigned int jumps) {
    CCActionInterval::initWithDuration(duration);
    m_delta = position;
    m_height = height;
    m_nJumps = jumps;
    return true;
}

CCObject* CCJumpBy::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCJumpBy* copy = ActionZeroedCopyTarget<CCJumpBy>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->CCJumpBy::initWithDuration(m_fDuration, m_delta, m_height, m_nJumps);
    delete made;
    return copy;
}

void CCJumpBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (pTarget) m_startPosition = pTarget->getPosition();
}

//   y = height · 4 · f · (1 - f) + change.y · t,   f = frac(t · jumps)
//
// f runs 0 .. 1 once per jump, so the node touches the straight line at
// every whole jump and tops it by `height` halfway through each.
void CCJumpBy::update(float time) {
    if (!m_pTarget) return;
    // Example: 3 jumps, height 50 and time 0.5 give frac = 0.5, a rise of 50 · 4 · 0.25 = 50 above
    // the straight line. At time 1 frac is 0, so the node ends at start + change. With 0 jumps
    // frac stays 0 and the move is straight.
    const float frac = std::fmod(time * static_cast<float>(m_nJumps), 1.0f);
    float y = m_height * 4 * frac * (1 - frac);
    y += m_delta.y * time;
    const float x = m_delta.x * time;
    m_pTarget->setPosition(CCPoint(m_startPosition.x + x, m_startPosition.y + y));
}

CCActionInterval* CCJumpBy::reverse() {
    // The reverse keeps height and count, so it also arcs upward.
    return create(m_fDuration, CCPoint(-m_delta.x, -m_delta.y), m_height, m_nJumps);
}

CCJumpTo* CCJumpTo::create(float duration, const CCPoint& position, float height, int jumps) {
    return MadeZeroed<CCJumpTo>(&CCJumpTo::initWithDuration, duration, position, height, jumps);
}

bool CCJumpTo::initWithDuration(float duration, const CCPoint& position, float height, int jumps) {
    CCJumpBy::initWithDuration(duration, position, height, static_cast<unsigned int>(jumps));
    // The destination is kept separately because startWithTarget turns it into a change from the
    // start on each run, overwriting m_delta.
    m_destination = position;
    return true;
}

CCObject* CCJumpTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCJumpTo* copy = ActionZeroedCopyTarget<CCJumpTo>(pZone, made);
    CCJumpBy::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_destination, m_height, static_cast<int>(m_nJumps));
    delete made;
    return copy;
}

void CCJumpTo::startWithTarget(CCNode* pTarget) {
    CCJumpBy::startWithTarget(pTarget);
    // Example: start (100, 0) and destination (40, 0) give a change of (−60, 0) for update.
    if (pTarget) m_delta = CCPoint(m_destination.x - m_startPosition.x, m_destination.y - m_startPosition.y);
}

// ------------------------------------------------------------ CCBezierBy, CCBezierTo

CCBezierBy* CCBezierBy::create(float t, const ccBezierConfig& c) {
    return MadeZeroed<CCBezierBy>(&CCBezierBy::initWithDuration, t, c);
}

bool CCBezierBy::initWithDuration(float t, const ccBezierConfig& c) {
    CCActionInterval::initWithDuration(t);
    m_sConfig.endPosition = c.endPosition;
    m_sConfig.controlPoint_1 = c.controlPoint_1;
    m_sConfig.controlPoint_2 = c.controlPoint_2;
    return true;
}

CCObject* CCBezierBy::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCBezierBy* copy = ActionZeroedCopyTarget<CCBezierBy>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->CCBezierBy::initWithDuration(m_fDuration, m_sConfig);
    delete made;
    return copy;
}

void CCBezierBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // Only the start is captured; the config already holds offsets from it.
    if (pTarget) m_startPosition = pTarget->getPosition();
}

void CCBezierBy::update(float time) {
    if (!m_pTarget) return;
    const ccBezierConfig& c = m_sConfig;
    // The curve starts at 0 on each axis, so the path begins at the node's start position. Every
    // point in the config is an offset from that start.
    const float x = BezierAt(0, c.controlPoint_1.x, c.controlPoint_2.x, c.endPosition.x, time);
    const float y = BezierAt(0, c.controlPoint_1.y, c.controlPoint_2.y, c.endPosition.y, time);
    m_pTarget->setPosition(CCPoint(m_startPosition.x + x, m_startPosition.y + y));
}

CCActionInterval* CCBezierBy::reverse() {
    const CCPoint& e = m_sConfig.endPosition;
    ccBezierConfig r;
    r.endPosition = CCPoint(-e.x, -e.y);
    // The reverse runs the same curve backwards: points are re-expressed relative to the end, with
    // the control points swapped. Example: end (100, 0), control 1 (0, 50) and control 2 (100, 50)
    // give end (−100, 0), control 1 (0, 50) and control 2 (−100, 50).
    r.controlPoint_1 = CCPoint(m_sConfig.controlPoint_2.x - e.x, m_sConfig.controlPoint_2.y - e.y);
    r.controlPoint_2 = CCPoint(m_sConfig.controlPoint_1.x - e.x, m_sConfig.controlPoint_1.y - e.y);
    return CCBezierBy::create(m_fDuration, r);
}

CCBezierTo* CCBezierTo::create(float t, const ccBezierConfig& c) {
    return MadeZeroed<CCBezierTo>(&CCBezierTo::initWithDuration, t, c);
}

bool CCBezierTo::initWithDuration(float t, const ccBezierConfig& c) {
    CCActionInterval::initWithDuration(t);
    // The absolute points are kept apart from m_sConfig, which startWithTarget rewrites as offsets
    // on every run.
    m_sToConfig.endPosition = c.endPosition;
    m_sToConfig.controlPoint_1 = c.controlPoint_1;
    m_sToConfig.controlPoint_2 = c.controlPoint_2;
    return true;
}

CCObject* CCBezierTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCBezierTo* copy = ActionZeroedCopyTarget<CCBezierTo>(pZone, made);
    CCBezierBy::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_sToConfig);
    delete made;
    return copy;
}

void CCBezierTo::startWithTarget(CCNode* pTarget) {
    CCBezierBy::startWithTarget(pTarget);
    if (!pTarget) return;
    const CCPoint& s = m_startPosition;
    // Example: start (10, 10) and an absolute end of (110, 10) give an offset end of (100, 0),
    // which the by-update adds back to the start.
    m_sConfig.controlPoint_1 = CCPoint(m_sToConfig.controlPoint_1.x - s.x, m_sToConfig.controlPoint_1.y - s.y);
    m_sConfig.controlPoint_2 = CCPoint(m_sToConfig.controlPoint_2.x - s.x, m_sToConfig.controlPoint_2.y - s.y);
    m_sConfig.endPosition = CCPoint(m_sToConfig.endPosition.x - s.x, m_sToConfig.endPosition.y - s.y);
}

// ------------------------------------------------------------ CCScaleTo, CCScaleBy

CCScaleTo* CCScaleTo::create(float duration, float s) { return create(duration, s, s); }

CCScaleTo* CCScaleTo::create(float duration, float sx, float sy) {
    // The cast picks the two-scale initWithDuration overload for the member pointer.
    return MadeZeroed<CCScaleTo>(static_cast<bool (CCScaleTo::*)(float, float, float)>(&CCScaleTo::initWithDuration),
                                 duration, sx, sy);
}

bool CCScaleTo::initWithDuration(float duration, float s) { return initWithDuration(duration, s, s); }

bool CCScaleTo::initWithDuration(float duration, float sx, float sy) {
    CCActionInterval::initWithDuration(duration);
    m_fEndScaleX = sx;
    m_fEndScaleY = sy;
    return true;
}

CCObject* CCScaleTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCScaleTo* copy = ActionZeroedCopyTarget<CCScaleTo>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    delete made;
    return copy;
}

void CCScaleTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (!pTarget) return;
    m_fStartScaleX = pTarget->getScaleX();
    m_fStartScaleY = pTarget->getScaleY();
    // Example: a start scale of 2 and an end of 0.5 give a change of −1.5.
    m_fDeltaX = m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fEndScaleY - m_fStartScaleY;
}

void CCScaleTo::update(float time) {
    if (!m_pTarget) return;
    m_pTarget->setScaleX(m_fStartScaleX + m_fDeltaX * time);
    m_pTarget->setScaleY(m_fStartScaleY + m_fDeltaY * time);
}

CCScaleBy* CCScaleBy::create(float duration, float s) { return create(duration, s, s); }

CCScaleBy* CCScaleBy::create(float duration, float sx, float sy) {
    // The to-initialiser is used, so the factors sit in the end-scale fields.
    return MadeZeroed<CCScaleBy>(static_cast<bool (CCScaleTo::*)(float, float, float)>(&CCScaleTo::initWithDuration),
                                 duration, sx, sy);
}

CCObject* CCScaleBy::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCScaleBy* copy = ActionZeroedCopyTarget<CCScaleBy>(pZone, made);
    CCScaleTo::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_fEndScaleX, m_fEndScaleY);
    delete made;
    return copy;
}

void CCScaleBy::startWithTarget(CCNode* pTarget) {
    CCScaleTo::startWithTarget(pTarget);
    if (!pTarget) return;
    // The to-start wrote end − start; that is replaced by start × factor − start. Example: start 2
    // and factor 1.5 give 1, so the scale ends at 3.
    m_fDeltaX = m_fStartScaleX * m_fEndScaleX - m_fStartScaleX;
    m_fDeltaY = m_fStartScaleY * m_fEndScaleY - m_fStartScaleY;
}

// Reciprocal factors, so a scale by 1.5 reverses with 1 / 1.5.
CCActionInterval* CCScaleBy::reverse() { return create(m_fDuration, 1 / m_fEndScaleX, 1 / m_fEndScaleY); }

// ------------------------------------------------------------ CCBlink

CCBlink* CCBlink::create(float duration, unsigned int uBlinks) {
    return MadeZeroed<CCBlink>(&CCBlink::initWithDuration, duration, uBlinks);
}

bool CCBlink::initWithDuration(float duration, unsigned int uBlinks) {
    CCActionInterval::initWithDuration(duration);
    // The count is stored as given, 0 included; update handles that case.
    m_nTimes = uBlinks;
    return true;
}

CCObject* CCBlink::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCBlink* copy = ActionZeroedCopyTarget<CCBlink>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_nTimes);
    delete made;
    return copy;
}

void CCBlink::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // Recorded so stop can restore visibility.
    if (pTarget) m_bOriginalState = pTarget->isVisible();
}

// The last update of a run comes once the elapsed time has reached the
// duration and is skipped, so the node ends as it was before the blink.
// With 0 blinks the slice is infinite and the node stays hidden.
void CCBlink::update(float time) {
    if (!m_pTarget || isDone()) return;
    // Example: 4 blinks give a slice of 0.25. Within each slice the node is hidden for the first
    // half and shown for the second, so time 0.1 hides it and 0.2 shows it.
    const float slice = 1.0f / static_cast<float>(m_nTimes);
    const float m = std::fmod(time, slice);
    m_pTarget->setVisible(m > slice / 2);
}

void CCBlink::stop() {
    // Done before the base stop, while the target is still set.
    if (m_pTarget) m_pTarget->setVisible(m_bOriginalState);
    CCActionInterval::stop();
}

// A blink looks the same backwards, so the reverse is an identical blink.
CCActionInterval* CCBlink::reverse() { return create(m_fDuration, m_nTimes); }

// ------------------------------------------------------------ fades

CCFadeIn* CCFadeIn::create(float d) { return MadeZeroed<CCFadeIn>(&CCActionInterval::initWithDuration, d); }

CCObject* CCFadeIn::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFadeIn* copy = ActionZeroedCopyTarget<CCFadeIn>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCFadeIn::update(float time) {
    // Opacity is set outright from time rather than from the value at start, so a fade-in begins
    // at 0 whatever the node showed.
    if (CCRGBAProtocol* rgba = Coloured(m_pTarget)) rgba->setOpacity(LowByte(time * 255));
}

CCActionInterval* CCFadeIn::reverse() { return CCFadeOut::create(m_fDuration); }

CCFadeOut* CCFadeOut::create(float d) { return MadeZeroed<CCFadeOut>(&CCActionInterval::initWithDuration, d); }

CCObject* CCFadeOut::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFadeOut* copy = ActionZeroedCopyTarget<CCFadeOut>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCFadeOut::update(float time) {
    // Example: time 0.5 gives LowByte(127.5) = 127.
    if (CCRGBAProtocol* rgba = Coloured(m_pTarget)) rgba->setOpacity(LowByte((1 - time) * 255));
}

CCActionInterval* CCFadeOut::reverse() { return CCFadeIn::create(m_fDuration); }

CCFadeTo* CCFadeTo::create(float duration, GLubyte opacity) {
    return MadeZeroed<CCFadeTo>(&CCFadeTo::initWithDuration, duration, opacity);
}

bool CCFadeTo::initWithDuration(float duration, GLubyte opacity) {
    CCActionInterval::initWithDuration(duration);
    m_toOpacity = opacity;
    return true;
}

CCObject* CCFadeTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCFadeTo* copy = ActionZeroedCopyTarget<CCFadeTo>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_toOpacity);
    delete made;
    return copy;
}

void CCFadeTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    // A target without colour leaves m_fromOpacity as it was.
    if (CCRGBAProtocol* rgba = Coloured(pTarget)) m_fromOpacity = rgba->getOpacity();
}

void CCFadeTo::update(float time) {
    CCRGBAProtocol* rgba = Coloured(m_pTarget);
    if (!rgba) return;
    // Computed as int so a falling fade is negative: from 200 to 50 gives −150, and time 0.5 gives
    // 125.
    const int change = static_cast<int>(m_toOpacity) - static_cast<int>(m_fromOpacity);
    rgba->setOpacity(LowByte(static_cast<float>(m_fromOpacity) + static_cast<float>(change) * time));
}

// ------------------------------------------------------------ tints

CCTintTo* CCTintTo::create(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    return MadeZeroed<CCTintTo>(&CCTintTo::initWithDuration, duration, red, green, blue);
}

bool CCTintTo::initWithDuration(float duration, GLubyte red, GLubyte green, GLubyte blue) {
    CCActionInterval::initWithDuration(duration);
    m_to = ccc3(red, green, blue);
    return true;
}

CCObject* CCTintTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCTintTo* copy = ActionZeroedCopyTarget<CCTintTo>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_to.r, m_to.g, m_to.b);
    delete made;
    return copy;
}

void CCTintTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    if (CCRGBAProtocol* rgba = Coloured(pTarget)) m_from = rgba->getColor();
}

namespace {

GLubyte Channel(float found, int change, float time) {
    // The start value plus the signed change scaled by time, truncated to its low byte.
    return LowByte(found + static_cast<float>(change) * time);
}

}  // namespace

void CCTintTo::update(float time) {
    CCRGBAProtocol* rgba = Coloured(m_pTarget);
    if (!rgba) return;
    // The GLubyte differences promote to int, so they may be negative: from 255 to 0 gives −255,
    // and time 0.5 gives 127.
    rgba->setColor(ccc3(Channel(m_from.r, m_to.r - m_from.r, time), Channel(m_from.g, m_to.g - m_from.g, time),
                        Channel(m_from.b, m_to.b - m_from.b, time)));
}

CCTintBy* CCTintBy::create(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
    return MadeZeroed<CCTintBy>(&CCTintBy::initWithDuration, duration, deltaRed, deltaGreen, deltaBlue);
}

bool CCTintBy::initWithDuration(float duration, GLshort deltaRed, GLshort deltaGreen, GLshort deltaBlue) {
    CCActionInterval::initWithDuration(duration);
    // The deltas are GLshort, so a tint may go past a channel's range and LowByte then wraps it.
    // For example, 200 tinted by +100 shows 44 at time 1.
    m_deltaR = deltaRed;
    m_deltaG = deltaGreen;
    m_deltaB = deltaBlue;
    return true;
}

CCObject* CCTintBy::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCTintBy* copy = ActionZeroedCopyTarget<CCTintBy>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_deltaR, m_deltaG, m_deltaB);
    delete made;
    return copy;
}

void CCTintBy::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    CCRGBAProtocol* rgba = Coloured(pTarget);
    if (!rgba) return;
    const ccColor3B color = rgba->getColor();
    // The start colour is kept as three channels; update adds each signed delta to its channel.
    m_fromR = color.r;
    m_fromG = color.g;
    m_fromB = color.b;
}

void CCTintBy::update(float time) {
    CCRGBAProtocol* rgba = Coloured(m_pTarget);
    if (!rgba) return;
    rgba->setColor(ccc3(Channel(m_fromR, m_deltaR, time), Channel(m_fromG, m_deltaG, time),
                        Channel(m_fromB, m_deltaB, time)));
}

CCActionInterval* CCTintBy::reverse() {
    // The negations are cast back to GLshort, since unary minus promotes to int.
    return create(m_fDuration, static_cast<GLshort>(-m_deltaR), static_cast<GLshort>(-m_deltaG),
                  static_cast<GLshort>(-m_deltaB));
}

// ------------------------------------------------------------ CCActionTween

CCActionTween* CCActionTween::create(float aDuration, const char* key, float from, float to) {
    return MadeZeroed<CCActionTween>(&CCActionTween::initWithDuration, aDuration, key, from, to);
}

bool CCActionTween::initWithDuration(float aDuration, const char* key, float from, float to) {
    CCActionInterval::initWithDuration(aDuration);
    // A null key is reported and replaced by an empty string, so the c_str() calls below always
    // have a string.
    if (!key) CCLog(kLogError, "CCActionTween: a null key; the tween drives the key \"\"");
    m_strKey = key ? key : "";
    m_fFrom = from;
    m_fTo = to;
    return true;
}

CCObject* CCActionTween::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCActionTween* copy = ActionZeroedCopyTarget<CCActionTween>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    copy->initWithDuration(m_fDuration, m_strKey.c_str(), m_fFrom, m_fTo);
    delete made;
    return copy;
}

void CCActionTween::startWithTarget(CCNode* pTarget) {
    // A target without the delegate is only reported. The start goes ahead, and update then does
    // nothing for that target.
    if (!dynamic_cast<CCActionTweenDelegate*>(pTarget))
        CCLog(kLogError, "assertion failed:(%s) %s", "dynamic_cast<CCActionTweenDelegate*>(pTarget)",
              "target must implement CCActionTweenDelegate");
    CCActionInterval::startWithTarget(pTarget);
    m_fDelta = m_fTo - m_fFrom;
}

void CCActionTween::update(float dt) {
    if (auto* delegate = dynamic_cast<CCActionTweenDelegate*>(m_pTarget))
        delegate->updateTweenAction(m_fTo - m_fDelta * (1 - dt), m_strKey.c_str());
}

// The reverse swaps from and to on the same key.
CCActionInterval* CCActionTween::reverse() { return create(m_fDuration, m_strKey.c_str(), m_fTo, m_fFrom); }

}  // namespace kite
