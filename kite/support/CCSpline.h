// Curves through key points, owned by their user and used on the main thread.
//
//   CCSimpleSpline      cubic Hermite segments through kmVec3 points, with
//                       Catmull-Rom tangents (half the difference of a point's
//                       two neighbours). Particle path followers, curved
//                       particle attributes and key-frame vector values.
//   CCRotationalSpline  rotations through kmQuaternion keys by spherical
//                       quadrangle interpolation (squad). Key-frame
//                       quaternion values.
//
// Both accept their keys one by one; with automatic calculation on (the
// default) every change recalculates all tangents, so a caller that adds many
// keys turns it off and calls the recalculation once.
//
// A fraction of the whole curve treats every segment as equally long,
// whatever the distance between its points. An empty curve answers the zero
// vector (the identity rotation); a segment at or past the last point answers
// the last point; a fraction below 0 the first.
#pragma once

#include <vector>

#include "kite/kazmath/mat4.h"
#include "kite/kazmath/quaternion.h"
#include "kite/kazmath/vec2.h"
#include "kite/kazmath/vec3.h"

namespace kite {

class CCSimpleSpline {
public:
    CCSimpleSpline();

    void AddPoint(const kmVec3& p);
    // The index must be below GetNumPoints(); a bad one is reported and ignored.
    void UpdatePoint(unsigned short index, const kmVec3& value);
    // The index must be below GetNumPoints(); a bad one is reported and
    // answers the zero vector.
    const kmVec3& GetPoint(unsigned short index) const;
    // The point count cut to 16 bits.
    unsigned short GetNumPoints() const { return static_cast<unsigned short>(m_points.size()); }
    void Clear();
    // Nothing is recalculated at once.
    void SetAutoCalculate(bool autoCalc) { m_autoCalc = autoCalc; }
    void RecalcTangents();
    // Replaces every point by the given ones at z = 0 and recalculates the
    // tangents whatever the automatic flag says.
    void SetDynamicPoint(const std::vector<kmVec2>& points);

    // t in [0, 1] over the whole curve.
    kmVec3 Interpolate(float t) const;
    // t in [0, 1] from point `fromIndex` to the next. A point without a
    // calculated tangent counts as having the zero tangent.
    kmVec3 Interpolate(unsigned int fromIndex, float t) const;

private:
    bool m_autoCalc;
    std::vector<kmVec3> m_points;
    std::vector<kmVec3> m_tangents;
    // The Hermite basis, read with kmVec4Transform; see the constructor.
    kmMat4 m_coeffs;
};

class CCRotationalSpline {
public:
    CCRotationalSpline() = default;

    void addPoint(const kmQuaternion& p);
    void updatePoint(unsigned short index, const kmQuaternion& value);
    const kmQuaternion& getPoint(unsigned short index) const;
    unsigned short getNumPoints() const { return static_cast<unsigned short>(m_points.size()); }
    void clear();
    void setAutoCalculate(bool autoCalc) { m_autoCalc = autoCalc; }
    void recalcTangents();

    // The shortest-path flag is accepted for callers' sake and changes
    // nothing: the keys are interpolated with the signs they were given.
    kmQuaternion interpolate(float t, bool useShortestPath = true) const;
    // A key without a calculated tangent counts as its own tangent, which
    // makes that end of the segment a plain slerp.
    kmQuaternion interpolate(unsigned int fromIndex, float t, bool useShortestPath = true) const;

private:
    bool m_autoCalc = true;
    std::vector<kmQuaternion> m_points;
    std::vector<kmQuaternion> m_tangents;
};

}  // namespace kite
