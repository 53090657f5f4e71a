/*
 * Keeps control points as a retained CCArray of heap CCPoint objects and moves a node along a
 * cardinal spline through them. CCPointArray owns that array, copies points in and out, and clamps
 * reads past the end to the last point. CCCardinalSplineTo retains one CCPointArray and fixes each
 * segment's share of the run in startWithTarget. Each update then picks a segment, fetches four
 * clamped neighbours and evaluates ccCardinalSplineAt. CCCardinalSplineBy adds the node's start
 * position to every result, and the Catmull-Rom classes only fix the tension at 0.5.
 * startWithTarget must run before update, because update depends on m_fDeltaT.
 */
#include "kite/actions/CCActionCatmullRom.h"

#include <algorithm>

#include "kite/actions/ActionCopy.h"
#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// A script may ask for any capacity; only this much is reserved up front.
const unsigned int kMaxReservedPoints = 1024;

// The point comes back holding the reference from new; every caller releases it once the array has
// retained it, which leaves the array as its only owner.
CCPoint* NewPoint(const CCPoint& point) { return new CCPoint(point.x, point.y); }

// Logs a failed condition in the engine's assertion format and returns the condition unchanged, so
// the caller decides whether to go on; it never aborts.
bool Check(bool held, const char* condition, const char* message) {
    if (!held) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return held;
}

}  // namespace

// ------------------------------------------------------------ CCPointArray

CCPointArray::CCPointArray() : m_pControlPoints(nullptr) {}

CCPointArray::~CCPointArray() {
    if (m_pControlPoints) m_pControlPoints->release();
}

// Two-phase construction: a failed init releases the new object so it does not leak, and a
// successful one hands out an autoreleased object that the caller must retain to keep.
CCPointArray* CCPointArray::create(unsigned int capacity) {
    CCPointArray* points = new CCPointArray();
    if (!points->initWithCapacity(capacity)) {
        points->release();
        return nullptr;
    }
    points->autorelease();
    return points;
}

bool CCPointArray::initWithCapacity(unsigned int capacity) {
    // A requested capacity of 5000 reserves 1024 slots; 10 reserves 10. A null array from
    // createWithCapacity fails the init.
    CCArray* array = CCArray::createWithCapacity(std::min(capacity, kMaxReservedPoints));
    if (!array) return false;
    setControlPoints(array);
    return true;
}

// Retains the new array before releasing the old one, so passing in the array already held does
// not free it in between.
void CCPointArray::setControlPoints(CCArray* controlPoints) {
    if (controlPoints) controlPoints->retain();
    if (m_pControlPoints) m_pControlPoints->release();
    m_pControlPoints = controlPoints;
}

void CCPointArray::addControlPoint(CCPoint controlPoint) {
    // An array made with the default constructor has no CCArray yet, so the first add creates one;
    // insert does the same.
    if (!m_pControlPoints) setControlPoints(CCArray::create());
    CCPoint* point = NewPoint(controlPoint);
    m_pControlPoints->addObject(point);
    // Drops the creation reference; the array's retain now keeps the point alive.
    point->release();
}

void CCPointArray::insertControlPoint(CCPoint& controlPoint, unsigned int index) {
    if (!m_pControlPoints) setControlPoints(CCArray::create());
    CCPoint* point = NewPoint(controlPoint);
    m_pControlPoints->insertObject(point, index);
    point->release();
}

void CCPointArray::replaceControlPoint(CCPoint& controlPoint, unsigned int index) {
    // Unlike add and insert, this does not create an array, since there is nothing to replace.
    if (!m_pControlPoints) return;
    CCPoint* point = NewPoint(controlPoint);
    m_pControlPoints->replaceObjectAtIndex(index, point);
    point->release();
}

void CCPointArray::removeControlPointAtIndex(unsigned int index) {
    if (m_pControlPoints) m_pControlPoints->removeObjectAtIndex(index);
}

CCPoint CCPointArray::getControlPointAtIndex(unsigned int index) {
    const unsigned int n = count();
    // n is checked for zero first because n − 1 would otherwise wrap to the largest unsigned
    // value; past that check, index 7 in a three-point array reads point 2.
    if (n == 0) {
        CCLog(kLogError, "CCPointArray::getControlPointAtIndex(%u): the array has no point; (0, 0) given", index);
        return CCPoint(0, 0);
    }
    // The array is the script's to fill too (getControlPoints, setControlPoints):
    // an element that is not a point is read as none, never as a point.
    const auto* point = dynamic_cast<const CCPoint*>(m_pControlPoints->objectAtIndex(std::min(index, n - 1)));
    if (!point) {
        CCLog(kLogError, "CCPointArray::getControlPointAtIndex(%u): the element is not a point; (0, 0) given", index);
        return CCPoint(0, 0);
    }
    // Returns a fresh value, so a caller cannot change the stored point object through it.
    return CCPoint(point->x, point->y);
}

unsigned int CCPointArray::count() { return m_pControlPoints ? m_pControlPoints->count() : 0; }

// Reads from last to first; the loop counts i down from n to 1 and reads i − 1, so the unsigned
// index never wraps. Points A, B, C give C, B, A.
CCPointArray* CCPointArray::reverse() {
    const unsigned int n = count();
    CCPointArray* reversed = CCPointArray::create(n);
    for (unsigned int i = n; i > 0; --i) reversed->addControlPoint(getControlPointAtIndex(i - 1));
    return reversed;
}

void CCPointArray::reverseInline() {
    const unsigned int n = count();
    // Swaps pairs in place: 5 points exchange 0↔4 and 1↔3 and keep the middle one. With no array
    // the count is 0 and the loop never touches m_pControlPoints.
    for (unsigned int i = 0; i < n / 2; ++i) m_pControlPoints->exchangeObjectAtIndex(i, n - 1 - i);
}

// The zone is ignored; the copy gets its own point objects, so editing either array leaves the
// other alone.
CCObject* CCPointArray::copyWithZone(CCZone* pZone) {
    (void)pZone;
    const unsigned int n = count();
    CCPointArray* copy = new CCPointArray();
    copy->initWithCapacity(n);
    for (unsigned int i = 0; i < n; ++i) copy->addControlPoint(getControlPointAtIndex(i));
    return copy;
}

// ------------------------------------------------------------ the segment

//   b1 = s(-t³ + 2t² - t)         s = (1 - tension) / 2
//   b2 = s(-t³ + t²) + (2t³ - 3t² + 1)
//   b3 = s(t³ - 2t² + t) + (-2t³ + 3t²)
//   b4 = s(t³ - t²)
//
// The weights sum to 1; at t = 0 the point is p1, at t = 1 it is p2.
CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t) {
    // Worked: tension 0.5 gives s = 0.25, and at t = 0.5 the weights are −0.03125, 0.53125,
    // 0.53125, −0.03125, so points at x = 0, 1, 2, 3 give x = 1.5.
    const float t2 = t * t;
    const float t3 = t2 * t;
    const float s = (1 - tension) / 2;
    const float b1 = s * (-t3 + 2 * t2 - t);
    const float b2 = s * (-t3 + t2) + (2 * t3 - 3 * t2 + 1);
    const float b3 = s * (t3 - 2 * t2 + t) + (-2 * t3 + 3 * t2);
    const float b4 = s * (t3 - t2);
    const float x = p0.x * b1 + p1.x * b2 + p2.x * b3 + p3.x * b4;
    const float y = p0.y * b1 + p1.y * b2 + p2.y * b3 + p3.y * b4;
    return CCPoint(x, y);
}

// ------------------------------------------------------------ CCCardinalSplineTo

CCCardinalSplineTo::CCCardinalSplineTo() : m_pPoints(nullptr), m_fDeltaT(0), m_fTension(0) {}

CCCardinalSplineTo::~CCCardinalSplineTo() {
    if (m_pPoints) m_pPoints->release();
}

CCCardinalSplineTo* CCCardinalSplineTo::create(float duration, CCPointArray* points, float tension) {
    CCCardinalSplineTo* action = new CCCardinalSplineTo();
    if (!action->initWithDuration(duration, points, tension)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

// A null array fails the init, but an empty array is only logged and still accepted; update then
// moves nothing.
bool CCCardinalSplineTo::initWithDuration(float duration, CCPointArray* points, float tension) {
    if (!points) {
        Check(false, "points", "a spline needs a point array");
        return false;
    }
    Check(points->count() > 0, "points->count() > 0", "Invalid configuration. It must at least have one control point");
    if (!CCActionInterval::initWithDuration(duration)) return false;
    setPoints(points);
    m_fTension = tension;
    return true;
}

void CCCardinalSplineTo::setPoints(CCPointArray* points) {
    if (points) points->retain();
    if (m_pPoints) m_pPoints->release();
    m_pPoints = points;
}

CCObject* CCCardinalSplineTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCCardinalSplineTo* copy = ActionCopyTarget<CCCardinalSplineTo>(pZone, made);
    CCActionInterval::copyWithZone(pZone);
    // The copy retains the same m_pPoints pointer. The qualified call reaches this class's
    // three-argument init even where the copy's class declares its own initWithDuration.
    if (m_pPoints) copy->CCCardinalSplineTo::initWithDuration(m_fDuration, m_pPoints, m_fTension);
    delete made;
    return copy;
}

// With 5 points m_fDeltaT is 0.25, so point k is reached at time k × 0.25. Points added later are
// read by update with this same share.
void CCCardinalSplineTo::startWithTarget(CCNode* pTarget) {
    CCActionInterval::startWithTarget(pTarget);
    const unsigned int n = m_pPoints ? m_pPoints->count() : 0;
    // With fewer than two points there is no segment: 1 ÷ 0 would hand NaN
    // to the node.
    m_fDeltaT = n >= 2 ? 1.0f / static_cast<float>(n - 1) : 0;
}

void CCCardinalSplineTo::update(float time) {
    if (!m_pTarget || !m_pPoints) return;
    const unsigned int n = m_pPoints->count();
    if (n == 0) return;
    // A zero share means fewer than two points at start; the node is stood on whatever is now the
    // first point.
    if (m_fDeltaT == 0) {
        CCPoint only = m_pPoints->getControlPointAtIndex(0);
        updatePosition(only);
        return;
    }

    unsigned int p;
    float lt;
    // Time exactly 1 takes the last point with local time 1, which ccCardinalSplineAt turns into
    // p2, so the node ends exactly on the last point.
    if (time == 1) {
        p = n - 1;
        lt = 1;
    } else {
        // An ease may hand times outside 0 .. 1: the segment index is held
        // to the array, the local time extrapolates.
        const float segment = time / m_fDeltaT;
        // With 5 points and time 0.6, segment is 2.4, so p = 2 and lt = (0.6 − 0.5) / 0.25 = 0.4.
        // A negative or NaN time gives p = 0, because the !(segment > 0) form also catches NaN.
        // Time 1.2 gives p = n, which the neighbour reads clamp.
        p = !(segment > 0) ? 0 : segment >= static_cast<float>(n) ? n : static_cast<unsigned int>(segment);
        lt = (time - m_fDeltaT * static_cast<float>(p)) / m_fDeltaT;
    }

    // Clamps in signed long, so p − 1 at p = 0 reads index 0 instead of wrapping; at either end
    // the first or last point serves as its own neighbour.
    auto at = [&](long index) {
        const long last = static_cast<long>(n) - 1;
        return m_pPoints->getControlPointAtIndex(static_cast<unsigned int>(std::min(std::max(index, 0L), last)));
    };
    CCPoint pp0 = at(static_cast<long>(p) - 1);
    CCPoint pp1 = at(static_cast<long>(p));
    CCPoint pp2 = at(static_cast<long>(p) + 1);
    CCPoint pp3 = at(static_cast<long>(p) + 2);
    CCPoint newPos = ccCardinalSplineAt(pp0, pp1, pp2, pp3, m_fTension, lt);
    updatePosition(newPos);
}

// The To form sets the spline point as the absolute position; the By form overrides this.
void CCCardinalSplineTo::updatePosition(CCPoint& newPos) {
    if (m_pTarget) m_pTarget->setPosition(newPos);
}

CCActionInterval* CCCardinalSplineTo::reverse() {
    if (!m_pPoints) return nullptr;
    // The reversed array is autoreleased; the new action's init retains it.
    return CCCardinalSplineTo::create(m_fDuration, m_pPoints->reverse(), m_fTension);
}

// ------------------------------------------------------------ CCCardinalSplineBy

CCCardinalSplineBy::CCCardinalSplineBy() : m_startPosition(0, 0) {}

CCCardinalSplineBy* CCCardinalSplineBy::create(float duration, CCPointArray* points, float tension) {
    CCCardinalSplineBy* action = new CCCardinalSplineBy();
    if (!action->initWithDuration(duration, points, tension)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

CCObject* CCCardinalSplineBy::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCCardinalSplineBy* copy = ActionCopyTarget<CCCardinalSplineBy>(pZone, made);
    CCCardinalSplineTo::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCCardinalSplineBy::startWithTarget(CCNode* pTarget) {
    CCCardinalSplineTo::startWithTarget(pTarget);
    // The base start runs first so that m_pTarget is set; the position captured here is the origin
    // that every spline point offsets.
    if (pTarget) m_startPosition = pTarget->getPosition();
}

void CCCardinalSplineBy::updatePosition(CCPoint& newPos) {
    // Start (100, 50) and spline point (10, −5) place the node at (110, 45).
    if (m_pTarget) m_pTarget->setPosition(CCPoint(newPos.x + m_startPosition.x, newPos.y + m_startPosition.y));
}

//   forward points   P0, P1, ..., P(n-1)        (relative to the start)
//   steps            P0, D1, ..., D(n-1)        Di = Pi - P(i-1)
//   reversed         D(n-1), ..., D1, P0
//   P0 to the front, negated, then running sums of the negated steps:
//                    -P0, -P0 - D(n-1), -P0 - D(n-1) - D(n-2), ...
//
// With P0 = (0, 0), run from where the forward action ended, the points are
// P(n-1-k) - P(n-1): the same path backwards to where it began.
CCActionInterval* CCCardinalSplineBy::reverse() {
    if (!m_pPoints) return nullptr;
    const unsigned int n = m_pPoints->count();
    // An empty array reverses to an action over a new empty array, whose emptiness the init logs.
    if (n == 0) return CCCardinalSplineBy::create(m_fDuration, CCPointArray::create(0), m_fTension);

    // Works on a copy so the shared array the action reads is not rewritten; copy() gives an owned
    // object, which is released once reversed exists.
    CCPointArray* steps = static_cast<CCPointArray*>(m_pPoints->copy());
    CCPoint previous = steps->getControlPointAtIndex(0);
    // Turns points 1 to n−1 into steps, so (0,0), (10,0), (10,20) becomes (0,0), (10,0), (0,20);
    // point 0 stays as given.
    for (unsigned int i = 1; i < n; ++i) {
        const CCPoint current = steps->getControlPointAtIndex(i);
        CCPoint step(current.x - previous.x, current.y - previous.y);
        steps->replaceControlPoint(step, i);
        previous = current;
    }
    CCPointArray* reversed = steps->reverse();
    steps->release();

    // Reversed, the example reads (0,20), (10,0), (0,0); the trailing old P0 moves to the front
    // negated, giving (0,0), (0,20), (10,0).
    CCPoint first = reversed->getControlPointAtIndex(n - 1);
    reversed->removeControlPointAtIndex(n - 1);
    first = CCPoint(-first.x, -first.y);
    reversed->insertControlPoint(first, 0);
    CCPoint sum = first;
    // Running sums of the negated steps turn the example into (0,0), (0,−20), (−10,−20), which is
    // each of P2, P1, P0 minus P2 = (10,20).
    for (unsigned int i = 1; i < n; ++i) {
        const CCPoint current = reversed->getControlPointAtIndex(i);
        CCPoint next(-current.x + sum.x, -current.y + sum.y);
        reversed->replaceControlPoint(next, i);
        sum = next;
    }
    return CCCardinalSplineBy::create(m_fDuration, reversed, m_fTension);
}

// ------------------------------------------------------------ Catmull-Rom

CCCatmullRomTo* CCCatmullRomTo::create(float dt, CCPointArray* points) {
    CCCatmullRomTo* action = new CCCatmullRomTo();
    if (!action->initWithDuration(dt, points)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCCatmullRomTo::initWithDuration(float dt, CCPointArray* points) {
    // Only fixes the tension at 0.5; all point handling is the cardinal spline's.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCObject* CCCatmullRomTo::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCCatmullRomTo* copy = ActionCopyTarget<CCCatmullRomTo>(pZone, made);
    // The class adds no field of its own, so the base copy with the same zone carries the points,
    // duration and tension.
    CCCardinalSplineTo::copyWithZone(pZone);
    delete made;
    return copy;
}

CCCatmullRomBy* CCCatmullRomBy::create(float dt, CCPointArray* points) {
    CCCatmullRomBy* action = new CCCatmullRomBy();
    if (!action->initWithDuration(dt, points)) {
        action->release();
        return nullptr;
    }
    action->autorelease();
    return action;
}

bool CCCatmullRomBy::initWithDuration(float dt, CCPointArray* points) {
    // Calls CCCardinalSplineTo's init directly, since CCCardinalSplineBy adds none; the relative
    // movement comes from the By start and updatePosition.
    return CCCardinalSplineTo::initWithDuration(dt, points, 0.5f);
}

CCObject* CCCatmullRomBy::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCCatmullRomBy* copy = ActionCopyTarget<CCCatmullRomBy>(pZone, made);
    CCCardinalSplineBy::copyWithZone(pZone);
    delete made;
    return copy;
}

}  // namespace kite
