// KeyFrameAnimValGetter: a value source made of time-stamped values (key
// frames), interpolated linearly or along a spline.
//
//   value
//     |        k1 ●───────● k2       before k0: k0's value
//     |      ╱                       after the last: the last value
//     |  k0 ●                        between: lower ⟶ upper by
//     +-----+------+-------+---- t     f = (t − lower) / (upper − lower)
//          0.0    1.0     2.0        period = time of the last key frame
//
// The ordering, numbering and spline tangents are built once, at the first
// query; later queries search the ordered key frames and interpolate without
// allocating. Several key frames may share a time; they keep the order in
// which they were added. Adding a key frame after a query marks the getter
// for rebuilding. Key frames with a time that is not a number are refused
// (logged): they have no place in the order.
//
// Main thread only; a template getter serves any number of animations.
#pragma once

#include <map>

#include "kite/animation/AnimValue.h"

namespace kite {

class CCSimpleSpline;
class CCRotationalSpline;

class KeyFrameAnimValGetter : public IAnimValGetter {
public:
    KeyFrameAnimValGetter(AnimDataType type, bool loop, bool spline);

    void AddKeyFrame(const AnimValue& value);

    AnimValue GetValue(double time) override;
    double GetPeriod() override;
    bool IsLoop() override;
    void Free() override;

    double GetMinFrameTime();
    double GetMaxFrameTime();
    // Components that carry the kind: 1, 2, 3, or 4 for the four-component kinds.
    int GetAnimValueOperNum() const;
    AnimDataType GetDataType() const { return m_dataType; }
    int GetInterpolationMode() const { return m_interpolationMode; }
    size_t GetKeyFrameCount() const { return m_keyFrames.size(); }

    // The first n components a·(1 − f) + b·f; index, time and the other
    // components 0.
    static AnimValue LinearInterpolate(const AnimValue& a, const AnimValue& b, double f, int n);

protected:
    ~KeyFrameAnimValGetter() override;

private:
    void RebuildInnerData();

    AnimDataType m_dataType;
    double m_minFrameTime = 0.0;
    double m_maxFrameTime = 0.0;
    CCSimpleSpline* m_simpleSpline = nullptr;
    CCRotationalSpline* m_rotationalSpline = nullptr;
    int m_interpolationMode;
    std::multimap<double, AnimValue> m_keyFrames;
    bool m_dirty = true;
    bool m_shortestPath = false;
    bool m_loop;
};

}  // namespace kite
