/*
 * Holds the conversion constants and the Radian members that need Degree's full type. Sums that
 * mix the two types convert the Degree to radians before adding.
 */
#include "kite/kazmath/angle.h"

#include <cmath>

namespace kite {

const float PI = static_cast<float>(4.0 * std::atan(1.0));
const float fRad2Deg = 180.0f / PI;
const float fDeg2Rad = PI / 180.0f;

float RadiansToDegrees(float radians) { return radians * fRad2Deg; }
float DegreesToRadians(float degrees) { return degrees * fDeg2Rad; }

Radian::Radian(const Degree& degrees) : m_value(degrees.valueRadians()) {}

Radian Radian::operator+(const Degree& other) const { return Radian(m_value + other.valueRadians()); }
Radian Radian::operator-(const Degree& other) const { return Radian(m_value - other.valueRadians()); }

}  // namespace kite
