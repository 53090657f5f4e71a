// Moving a node along a smooth curve through control points.
//
//   CCPointArray          the control points (a node, though nothing draws
//                         it): a CCArray of CCPoint objects
//   ccCardinalSplineAt    one segment of a cardinal spline, from p1 (t = 0)
//                         to p2 (t = 1), shaped by p0 and p3 and the tension
//   CCCardinalSplineTo    through absolute points with a tension
//   CCCardinalSplineBy    through points relative to the position at start
//   CCCatmullRomTo/By     the same with the tension 0.5
//
// The curve reaches point k at k ÷ (count − 1) of the run. The segment time
// is fixed at start; the count and the points are read at every step, with
// the neighbours of a segment clamped to the first and last points. A run
// over a single point stands the target on it; a run over no point moves
// nothing (the array's emptiness is reported when the action is made).
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/base_nodes/CCNode.h"

namespace kite {

class CCArray;

class CCPointArray : public CCNode {
public:
    KITE_MEM_POOL_DECLARE();

    CCPointArray();
    ~CCPointArray() override;

    // Autoreleased; the capacity is only a reservation (capped, the array
    // grows as points are added).
    static CCPointArray* create(unsigned int capacity);
    static CCPointArray* arrayWithCapacity(unsigned int capacity) { return create(capacity); }
    bool initWithCapacity(unsigned int capacity);

    void addControlPoint(CCPoint controlPoint);
    // Indices outside the array are reported by the array and change nothing.
    void insertControlPoint(CCPoint& controlPoint, unsigned int index);
    void replaceControlPoint(CCPoint& controlPoint, unsigned int index);
    void removeControlPointAtIndex(unsigned int index);
    // A copy of the point; past the end the last point; (0, 0), reported,
    // when there is none.
    CCPoint getControlPointAtIndex(unsigned int index);
    unsigned int count();

    // A new autoreleased array of the points in reverse order.
    CCPointArray* reverse();
    void reverseInline();

    // Every point copied; the caller owns the copy.
    CCObject* copyWithZone(CCZone* pZone) override;

    CCArray* getControlPoints() { return m_pControlPoints; }
    void setControlPoints(CCArray* controlPoints);

private:
    CCArray* m_pControlPoints;  // owned
};

CCPoint ccCardinalSplineAt(CCPoint& p0, CCPoint& p1, CCPoint& p2, CCPoint& p3, float tension, float t);

class CCCardinalSplineTo : public CCActionInterval {
public:
    KITE_MEM_POOL_DECLARE();

    CCCardinalSplineTo();
    ~CCCardinalSplineTo() override;

    // Autoreleased; null (reported) without a point array.
    static CCCardinalSplineTo* create(float duration, CCPointArray* points, float tension);
    static CCCardinalSplineTo* actionWithDuration(float duration, CCPointArray* points, float tension) {
        return create(duration, points, tension);
    }
    bool initWithDuration(float duration, CCPointArray* points, float tension);

    // A copy of the same class sharing the same point array.
    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    void update(float time) override;
    // The same points backwards.
    CCActionInterval* reverse() override;
    virtual void updatePosition(CCPoint& newPos);

    CCPointArray* getPoints() { return m_pPoints; }
    void setPoints(CCPointArray* points);

protected:
    CCPointArray* m_pPoints;  // retained
    float m_fDeltaT;          // one segment's share of the run; 0: fewer than two points at start
    float m_fTension;
};

class CCCardinalSplineBy : public CCCardinalSplineTo {
public:
    KITE_MEM_POOL_DECLARE();

    CCCardinalSplineBy();

    static CCCardinalSplineBy* create(float duration, CCPointArray* points, float tension);
    static CCCardinalSplineBy* actionWithDuration(float duration, CCPointArray* points, float tension) {
        return create(duration, points, tension);
    }

    CCObject* copyWithZone(CCZone* pZone) override;
    void startWithTarget(CCNode* pTarget) override;
    // Retraces the path from the end back to the start.
    CCActionInterval* reverse() override;
    void updatePosition(CCPoint& newPos) override;

protected:
    CCPoint m_startPosition;
};

class CCCatmullRomTo : public CCCardinalSplineTo {
public:
    KITE_MEM_POOL_DECLARE();

    static CCCatmullRomTo* create(float dt, CCPointArray* points);
    static CCCatmullRomTo* actionWithDuration(float dt, CCPointArray* points) { return create(dt, points); }
    bool initWithDuration(float dt, CCPointArray* points);

    CCObject* copyWithZone(CCZone* pZone) override;
};

class CCCatmullRomBy : public CCCardinalSplineBy {
public:
    KITE_MEM_POOL_DECLARE();

    static CCCatmullRomBy* create(float dt, CCPointArray* points);
    static CCCatmullRomBy* actionWithDuration(float dt, CCPointArray* points) { return create(dt, points); }
    bool initWithDuration(float dt, CCPointArray* points);

    CCObject* copyWithZone(CCZone* pZone) override;
};

}  // namespace kite
