#include "kite/support/CCSpline.h"

#include "kite/kazmath/vec4.h"
#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Where the fraction t of a whole curve of `count` points (count >= 1) falls,
// every segment counting as equally long:
//
//   t:      0           1/(n-1)        2/(n-1)   ...        1
//   point:  0 --------- 1 ------------ 2 -- ... -- n-2 ---- n-1
//
// A t below 0 (or not a number) lands on the first point, and one at or past
// 1 on the last (segment n-1, which has no next point), so no caller's t can
// turn into an index past the lists or overflow the conversion.
void locate(float t, size_t count, unsigned int* segment, float* local) {
    *segment = 0;
    *local = 0.0f;
    if (!(t >= 0.0f)) return;
    const float last = static_cast<float>(count - 1);
    const float s = t * last;
    if (s >= last) {
        *segment = static_cast<unsigned int>(count - 1);
        return;
    }
    *segment = static_cast<unsigned int>(s);
    *local = s - static_cast<float>(*segment);
}

const kmVec3 kZeroVec3 = {0.0f, 0.0f, 0.0f};
const kmQuaternion kIdentityQuaternion = {0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

// ---------------------------------------------------------------------------
// CCSimpleSpline

CCSimpleSpline::CCSimpleSpline() : m_autoCalc(true) {
    // The Hermite basis. kmVec4Transform reads four floats at a time as the
    // weights of one input component, so these are the rows
    //   (2, -2, 1, 1), (-3, 3, -2, -1), (0, 0, 1, 0), (1, 0, 0, 0)
    // and (t^3, t^2, t, 1) comes out as (h00, h01, h10, h11).
    static const kmScalar kHermite[16] = {2, -2, 1, 1, -3, 3, -2, -1, 0, 0, 1, 0, 1, 0, 0, 0};
    kmMat4Fill(&m_coeffs, kHermite);
}

void CCSimpleSpline::AddPoint(const kmVec3& p) {
    m_points.push_back(p);
    if (m_autoCalc) RecalcTangents();
}

void CCSimpleSpline::UpdatePoint(unsigned short index, const kmVec3& value) {
    if (!KITE_ASSERT(index < m_points.size(), "CCSimpleSpline::UpdatePoint index out of range"))
        return;
    m_points[index] = value;
    if (m_autoCalc) RecalcTangents();
}

const kmVec3& CCSimpleSpline::GetPoint(unsigned short index) const {
    if (!KITE_ASSERT(index < m_points.size(), "CCSimpleSpline::GetPoint index out of range"))
        return kZeroVec3;
    return m_points[index];
}

void CCSimpleSpline::Clear() {
    m_points.clear();
    m_tangents.clear();
}

void CCSimpleSpline::RecalcTangents() {
    const size_t n = m_points.size();
    if (n < 2) return;

    // A curve whose ends meet runs through its end point smoothly: the end
    // point's neighbours are the second and the second-to-last points.
    const bool closed = kmVec3AreEqual(&m_points[0], &m_points[n - 1]);
    m_tangents.resize(n, kZeroVec3);

    for (size_t i = 0; i < n; ++i) {
        size_t next, prev;
        if (i == 0) {
            next = 1;
            prev = closed ? n - 2 : 0;
        } else if (i == n - 1) {
            if (closed) {
                m_tangents[i] = m_tangents[0];
                continue;
            }
            next = n - 1;
            prev = n - 2;
        } else {
            next = i + 1;
            prev = i - 1;
        }
        kmVec3Subtract(&m_tangents[i], &m_points[next], &m_points[prev]);
        kmVec3Scale(&m_tangents[i], &m_tangents[i], 0.5f);
    }
}

void CCSimpleSpline::SetDynamicPoint(const std::vector<kmVec2>& points) {
    m_points.clear();
    m_points.reserve(points.size());
    for (const kmVec2& p : points) m_points.push_back({p.x, p.y, 0.0f});
    RecalcTangents();
}

kmVec3 CCSimpleSpline::Interpolate(float t) const {
    if (m_points.empty()) return kZeroVec3;
    unsigned int segment;
    float local;
    locate(t, m_points.size(), &segment, &local);
    return Interpolate(segment, local);
}

kmVec3 CCSimpleSpline::Interpolate(unsigned int fromIndex, float t) const {
    if (m_points.empty()) return kZeroVec3;
    if (fromIndex >= m_points.size() - 1) return m_points.back();
    if (t == 0.0f) return m_points[fromIndex];
    if (t == 1.0f) return m_points[fromIndex + 1];

    const kmVec3& p0 = m_points[fromIndex];
    const kmVec3& p1 = m_points[fromIndex + 1];
    const kmVec3& t0 = fromIndex < m_tangents.size() ? m_tangents[fromIndex] : kZeroVec3;
    const kmVec3& t1 = fromIndex + 1 < m_tangents.size() ? m_tangents[fromIndex + 1] : kZeroVec3;

    // (t^3, t^2, t, 1) x basis = the four Hermite weights; the weights x the
    // matrix of rows (P0, 1), (P1, 1), (T0, 1), (T1, 1) = the point.
    kmVec4 powers, weights, result;
    kmVec4Fill(&powers, t * t * t, t * t, t, 1.0f);
    kmVec4Transform(&weights, &powers, &m_coeffs);
    const kmScalar rows[16] = {p0.x, p0.y, p0.z, 1, p1.x, p1.y, p1.z, 1,
                               t0.x, t0.y, t0.z, 1, t1.x, t1.y, t1.z, 1};
    kmMat4 pointMatrix;
    kmMat4Fill(&pointMatrix, rows);
    kmVec4Transform(&result, &weights, &pointMatrix);
    return {result.x, result.y, result.z};
}

// ---------------------------------------------------------------------------
// CCRotationalSpline

void CCRotationalSpline::addPoint(const kmQuaternion& p) {
    m_points.push_back(p);
    if (m_autoCalc) recalcTangents();
}

void CCRotationalSpline::updatePoint(unsigned short index, const kmQuaternion& value) {
    if (!KITE_ASSERT(index < m_points.size(), "CCRotationalSpline::updatePoint index out of range"))
        return;
    m_points[index] = value;
    if (m_autoCalc) recalcTangents();
}

const kmQuaternion& CCRotationalSpline::getPoint(unsigned short index) const {
    if (!KITE_ASSERT(index < m_points.size(), "CCRotationalSpline::getPoint index out of range"))
        return kIdentityQuaternion;
    return m_points[index];
}

void CCRotationalSpline::clear() {
    m_points.clear();
    m_tangents.clear();
}

void CCRotationalSpline::recalcTangents() {
    const size_t n = m_points.size();
    if (n < 2) return;

    m_tangents.resize(n, kmQuaternion{0.0f, 0.0f, 0.0f, 0.0f});
    const bool closed = kmQuaternionEqual(&m_points[0], &m_points[n - 1]);

    // The inner control point of key q_i, chosen so that the rotation's rate
    // runs on smoothly through the key:
    //   s_i = q_i * exp(-(log(q_i^-1 q_next) + log(q_i^-1 q_prev)) / 4).
    // At an open end the missing neighbour is the key itself, whose
    // logarithm is zero.
    for (size_t i = 0; i < n; ++i) {
        const kmQuaternion& p = m_points[i];
        const kmQuaternion& next = (i == n - 1) ? (closed ? m_points[1] : p) : m_points[i + 1];
        const kmQuaternion& prev = (i == 0) ? (closed ? m_points[n - 2] : p) : m_points[i - 1];

        kmQuaternion inverse, toNext, toPrev, logNext, logPrev, sum, e;
        kmQuaternionInverse(&inverse, &p);
        kmQuaternionMultiply(&toNext, &inverse, &next);
        kmQuaternionMultiply(&toPrev, &inverse, &prev);
        kmQuaternionLog(&logNext, &toNext);
        kmQuaternionLog(&logPrev, &toPrev);
        kmQuaternionAdd(&sum, &logNext, &logPrev);
        kmQuaternionScale(&sum, &sum, -0.25f);
        kmQuaternionExp(&e, &sum);
        kmQuaternionMultiply(&m_tangents[i], &p, &e);
    }
}

kmQuaternion CCRotationalSpline::interpolate(float t, bool useShortestPath) const {
    if (m_points.empty()) return kIdentityQuaternion;
    unsigned int segment;
    float local;
    locate(t, m_points.size(), &segment, &local);
    return interpolate(segment, local, useShortestPath);
}

kmQuaternion CCRotationalSpline::interpolate(unsigned int fromIndex, float t,
                                             bool /*useShortestPath*/) const {
    if (m_points.empty()) return kIdentityQuaternion;
    if (fromIndex >= m_points.size() - 1) return m_points.back();
    if (t == 0.0f) return m_points[fromIndex];
    if (t == 1.0f) return m_points[fromIndex + 1];

    const kmQuaternion& q0 = m_points[fromIndex];
    const kmQuaternion& q1 = m_points[fromIndex + 1];
    const kmQuaternion& s0 = fromIndex < m_tangents.size() ? m_tangents[fromIndex] : q0;
    const kmQuaternion& s1 = fromIndex + 1 < m_tangents.size() ? m_tangents[fromIndex + 1] : q1;
    kmQuaternion out;
    kmQuaternionSquad(&out, &q0, &s0, &s1, &q1, t);
    return out;
}

}  // namespace kite
