/*
 * Stores key frames in a multimap ordered by time and answers a value by finding the two frames
 * that bracket a time. AddKeyFrame only inserts and sets the dirty flag; every query first calls
 * RebuildInnerData. That rebuild refreshes the first and last times, numbers the frames in time
 * order and, in spline mode, refills the one spline that matches the data type. GetValue uses the
 * lower frame's number as the spline segment, so the numbering and the spline's point order must
 * stay the same.
 */
#include "kite/animation/KeyFrameAnimValGetter.h"

#include <cmath>
#include <iterator>

#include "kite/platform/CCCommon.h"
#include "kite/support/CCSpline.h"

namespace kite {

namespace {

// Closer key frames than this give the lower value instead of a division by
// a tiny difference.
constexpr double kMinFrameGap = 0.001;

// The spline works in floats, so the doubles are narrowed; components past the first three are not
// carried.
kmVec3 FirstThree(const AnimValue& v) {
    return {static_cast<float>(v.Get(0)), static_cast<float>(v.Get(1)),
            static_cast<float>(v.Get(2))};
}

kmQuaternion AsQuaternion(const AnimValue& v) {
    return {static_cast<float>(v.Get(0)), static_cast<float>(v.Get(1)),
            static_cast<float>(v.Get(2)), static_cast<float>(v.Get(3))};
}

}  // namespace

KeyFrameAnimValGetter::KeyFrameAnimValGetter(AnimDataType type, bool loop, bool spline)
    : m_dataType(type), m_interpolationMode(spline ? AIM_SPLINE : AIM_LINEAR), m_loop(loop) {}

KeyFrameAnimValGetter::~KeyFrameAnimValGetter() {
    delete m_simpleSpline;
    delete m_rotationalSpline;
}

// The destructor is protected, so Free is how an owner ends a getter.
void KeyFrameAnimValGetter::Free() { delete this; }

void KeyFrameAnimValGetter::AddKeyFrame(const AnimValue& value) {
    const double time = value.GetTime();
    if (std::isnan(time)) {
        // The logged number is the count of frames stored so far; refused frames do not advance
        // it.
        CCLog(kLogError, "KeyFrameAnimValGetter: key frame %zu has no time (nan), ignored",
              m_keyFrames.size());
        return;
    }
    // A multimap inserts after its equal keys, so equal times keep their order.
    m_keyFrames.insert(std::make_pair(time, value));
    m_dirty = true;
}

int KeyFrameAnimValGetter::GetAnimValueOperNum() const {
    switch (m_dataType) {
    case ADT_NUMERIC: return 1;
    case ADT_VECTOR2: return 2;
    case ADT_VECTOR3: return 3;
    // ADT_VECTOR4, ADT_COLOUR, ADT_QUATERNION and any other kind land here.
    default: return 4;
    }
}

AnimValue KeyFrameAnimValGetter::LinearInterpolate(const AnimValue& a, const AnimValue& b, double f,
                                                   int n) {
    AnimValue out;
    if (n > 4) n = 4;
    // Example: a = 0, b = 10, f = 0.25 gives 0·0.75 + 10·0.25 = 2.5.
    for (int i = 0; i < n; ++i) out.Set(i, a.Get(i) * (1.0 - f) + b.Get(i) * f);
    return out;
}

void KeyFrameAnimValGetter::RebuildInnerData() {
    if (!m_dirty) return;
    if (m_keyFrames.empty()) {
        m_minFrameTime = m_maxFrameTime = 0.0;
    } else {
        m_minFrameTime = m_keyFrames.begin()->first;
        m_maxFrameTime = m_keyFrames.rbegin()->first;
    }
    // Numbers follow time order, the same order in which points go into the spline, so a frame's
    // index names the spline segment that starts at it.
    int index = 0;
    for (auto& entry : m_keyFrames) {
        entry.second.SetIndex(index++);
        entry.second.SetTime(entry.first);
    }
    // In linear mode no spline is made, and GetValue never touches the spline pointers.
    if (m_interpolationMode == AIM_SPLINE) {
        if (m_dataType == ADT_QUATERNION) {
            if (!m_rotationalSpline) m_rotationalSpline = new CCRotationalSpline();
            m_rotationalSpline->clear();
            // Auto calculation is off while points go in; the explicit recalc after the last point
            // sets the tangents.
            m_rotationalSpline->setAutoCalculate(false);
            for (const auto& entry : m_keyFrames) m_rotationalSpline->addPoint(AsQuaternion(entry.second));
            m_rotationalSpline->recalcTangents();
        } else {
            if (!m_simpleSpline) m_simpleSpline = new CCSimpleSpline();
            m_simpleSpline->Clear();
            m_simpleSpline->SetAutoCalculate(false);
            for (const auto& entry : m_keyFrames) m_simpleSpline->AddPoint(FirstThree(entry.second));
            m_simpleSpline->RecalcTangents();
        }
    }
    // Cleared only here, so a batch of AddKeyFrame calls costs one rebuild.
    m_dirty = false;
}

AnimValue KeyFrameAnimValGetter::GetValue(double time) {
    AnimValue result;
    RebuildInnerData();
    if (m_keyFrames.empty()) return result;

    // Gives the first frame at or after time. With frames at 0, 1 and 2, time 1.5 picks 2 as upper
    // and 1 as lower, f = 0.5; time exactly 1 picks 1 as upper and 0 as lower, f = 1, giving frame
    // 1's value.
    auto upper = m_keyFrames.lower_bound(time);
    if (upper == m_keyFrames.end()) return m_keyFrames.rbegin()->second;
    if (upper == m_keyFrames.begin()) return upper->second;
    // Among frames that share a time, the one added last becomes the lower frame for later times.
    auto lower = std::prev(upper);

    const double gap = upper->first - lower->first;
    // Example: frames at 1.0 and 1.0005 give f = 0, the lower value.
    const double f = gap > kMinFrameGap ? (time - lower->first) / gap : 0.0;
    const AnimValue& a = lower->second;
    const AnimValue& b = upper->second;

    if (m_interpolationMode == AIM_LINEAR) {
        if (m_dataType == ADT_QUATERNION) {
            const kmQuaternion qa = AsQuaternion(a);
            const kmQuaternion qb = AsQuaternion(b);
            kmQuaternion q;
            // Quaternions are blended by normalized lerp, not component by component.
            kmQuaternionNlerp(&q, &qa, &qb, static_cast<float>(f));
            result.SetAsQuaternion(q);
            return result;
        }
        return LinearInterpolate(a, b, f, GetAnimValueOperNum());
    }

    const unsigned int from = static_cast<unsigned int>(a.GetIndex());
    if (m_dataType == ADT_QUATERNION) {
        result.SetAsQuaternion(m_rotationalSpline->interpolate(from, static_cast<float>(f),
                                                               m_shortestPath));
        return result;
    }
    result.SetAsVector3(m_simpleSpline->Interpolate(from, static_cast<float>(f)));
    // The spline carries three components, so the fourth of a vector or colour is blended
    // linearly.
    if (m_dataType == ADT_VECTOR4 || m_dataType == ADT_COLOUR)
        result.Set(3, a.Get(3) * (1.0 - f) + b.Get(3) * f);
    return result;
}

// The last frame's time, not the span: frames at 0.5 and 2.0 give 2.0; no frames give 0.
double KeyFrameAnimValGetter::GetPeriod() {
    RebuildInnerData();
    return m_maxFrameTime;
}

bool KeyFrameAnimValGetter::IsLoop() {
    RebuildInnerData();
    return m_loop;
}

double KeyFrameAnimValGetter::GetMinFrameTime() {
    RebuildInnerData();
    return m_minFrameTime;
}

double KeyFrameAnimValGetter::GetMaxFrameTime() {
    RebuildInnerData();
    return m_maxFrameTime;
}

}  // namespace kite
