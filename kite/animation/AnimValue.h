// The value of the value-animation module and the two ends every animation
// joins: a getter computes the value for a point in time, a setter receives
// it. Animations of plain values (numbers, vectors, rotations, colours) that
// scripts start and read; nodes have actions instead.
//
//   AnimValue       four doubles, read as a number, 2-D or 3-D vector,
//                   quaternion or colour, with the index and time of a key
//                   frame when it is one.
//   IAnimValGetter  the value source of an animation.
//   IAnimValSetter  the value sink; answering true from OnSetValue stops the
//                   animation.
//
// These types live outside namespace kite: the script bindings name them
// without a namespace. Getters and setters die only through Free, so the
// module and a script package may each bring their own allocator.
//
// Main thread only.
#pragma once

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/kazmath/quaternion.h"
#include "kite/kazmath/vec3.h"

// The kinds of value; the script constants carry the same numbers.
enum AnimDataType {
    ADT_NUMERIC = 0,
    ADT_VECTOR2 = 1,
    ADT_VECTOR3 = 2,
    ADT_VECTOR4 = 3,
    ADT_QUATERNION = 4,
    ADT_COLOUR = 5,
};

// How a key-frame getter fills the gaps between its key frames.
enum AnimInterpolationMode {
    AIM_LINEAR = 0,
    AIM_SPLINE = 1,
};

class AnimValue {
public:
    AnimValue() = default;

    // Component i for 0 <= i <= 3; any other index reads 0 and writes nothing.
    double Get(int i) const { return (i >= 0 && i < 4) ? m_val[i] : 0.0; }
    void Set(int i, double v) {
        if (i >= 0 && i < 4) m_val[i] = v;
    }

    // Components a setter does not name keep their values.
    void SetAsNumeric(double v) { m_val[0] = v; }
    void SetAsVector2(const kite::CCPoint& v);
    void SetAsVector3(const kite::kmVec3& v);
    void SetAsQuaternion(const kite::kmQuaternion& q);
    void SetAsColor(const kite::ccColor4F& c);

    double GetAsNumeric() const { return m_val[0]; }
    // Each returns one object shared by every AnimValue, filled from this
    // value's components as floats; the next call of the same kind overwrites
    // it, so a caller that needs two results at once copies the first.
    const kite::CCPoint& GetAsVector2() const;
    const kite::kmVec3& GetAsVector3() const;
    const kite::kmQuaternion& GetAsQuaternion() const;
    const kite::ccColor4F& GetAsColor() const;

    // Position of a key frame in its getter's ordered list and its time in
    // seconds; both 0 for a value that is no key frame.
    int GetIndex() const { return m_index; }
    void SetIndex(int index) { m_index = index; }
    double GetTime() const { return m_time; }
    void SetTime(double time) { m_time = time; }

private:
    double m_val[4] = {0.0, 0.0, 0.0, 0.0};
    int m_index = 0;
    double m_time = 0.0;
};

class IAnimValGetter {
protected:
    virtual ~IAnimValGetter() {}

public:
    virtual AnimValue GetValue(double time) = 0;
    // Length of one run in seconds.
    virtual double GetPeriod() = 0;
    virtual bool IsLoop() = 0;
    // Destroys the getter.
    virtual void Free() = 0;
};

class IAnimValSetter {
protected:
    virtual ~IAnimValSetter() {}

public:
    // True asks the animation to stop after this value.
    virtual bool OnSetValue(const AnimValue& value) = 0;
    // A non-looping animation ran its length; called once, after its last value.
    virtual void OnRegularEnd() {}
    // Destroys the setter.
    virtual void Free() = 0;
};
