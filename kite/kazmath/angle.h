// Angles the script maths package hands out: a value kept in radians and one
// kept in degrees, each convertible to the other and combinable with either.
// All arithmetic is single precision, like the rest of the maths kit.
#pragma once

namespace kite {

class Degree;

// PI is 4·atan(1) in double precision, kept as a float (3.14159274); the two
// factors are computed from it in single precision.
extern const float PI;
extern const float fRad2Deg;
extern const float fDeg2Rad;

float RadiansToDegrees(float radians);
float DegreesToRadians(float degrees);

class Radian {
public:
    explicit Radian(float radians = 0) : m_value(radians) {}
    explicit Radian(const Degree& degrees);

    float valueRadians() const { return m_value; }
    float valueDegrees() const { return RadiansToDegrees(m_value); }

    Radian operator+(const Radian& other) const { return Radian(m_value + other.m_value); }
    Radian operator+(const Degree& other) const;
    Radian operator-() const { return Radian(-m_value); }
    Radian operator-(const Radian& other) const { return Radian(m_value - other.m_value); }
    Radian operator-(const Degree& other) const;
    Radian operator*(float factor) const { return Radian(m_value * factor); }
    Radian operator*(const Radian& other) const { return Radian(m_value * other.m_value); }
    Radian operator/(float divisor) const { return Radian(m_value / divisor); }
    bool operator<(const Radian& other) const { return m_value < other.m_value; }
    bool operator<=(const Radian& other) const { return m_value <= other.m_value; }
    bool operator==(const Radian& other) const { return m_value == other.m_value; }

private:
    float m_value;
};

// There is no Degree made from a Radian, and no comparison across the two.
class Degree {
public:
    explicit Degree(float degrees = 0) : m_value(degrees) {}

    float valueDegrees() const { return m_value; }
    float valueRadians() const { return DegreesToRadians(m_value); }

    Degree operator+(const Degree& other) const { return Degree(m_value + other.m_value); }
    Degree operator+(const Radian& other) const { return Degree(m_value + other.valueDegrees()); }
    Degree operator-() const { return Degree(-m_value); }
    Degree operator-(const Degree& other) const { return Degree(m_value - other.m_value); }
    Degree operator-(const Radian& other) const { return Degree(m_value - other.valueDegrees()); }
    Degree operator*(float factor) const { return Degree(m_value * factor); }
    Degree operator*(const Degree& other) const { return Degree(m_value * other.m_value); }
    Degree operator/(float divisor) const { return Degree(m_value / divisor); }
    bool operator<(const Degree& other) const { return m_value < other.m_value; }
    bool operator<=(const Degree& other) const { return m_value <= other.m_value; }
    bool operator==(const Degree& other) const { return m_value == other.m_value; }

private:
    float m_value;
};

}  // namespace kite
