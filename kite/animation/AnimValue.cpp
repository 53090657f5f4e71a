/*
 * Converts an AnimValue's four double components to and from the engine's vector, quaternion and
 * colour types. Setters copy the named fields into the leading components. Readers narrow
 * components to float into one shared object per type, kept in a function static, and return a
 * reference to it. That result lasts only until the next reader of the same type.
 */
#include "kite/animation/AnimValue.h"

namespace {

// The shared results of the GetAs... readers. Function statics, so that they
// exist before the first reader whatever the order of static construction.
kite::CCPoint& SharedVector2() {
    static kite::CCPoint point;
    return point;
}
kite::kmVec3& SharedVector3() {
    static kite::kmVec3 vector{0.0f, 0.0f, 0.0f};
    return vector;
}
kite::kmQuaternion& SharedQuaternion() {
    static kite::kmQuaternion quaternion{0.0f, 0.0f, 0.0f, 0.0f};
    return quaternion;
}
kite::ccColor4F& SharedColor() {
    static kite::ccColor4F color{0.0f, 0.0f, 0.0f, 0.0f};
    return color;
}

float F(double v) { return static_cast<float>(v); }

}  // namespace

void AnimValue::SetAsVector2(const kite::CCPoint& v) {
    // Only components 0 and 1 are written. A value set as a colour and then as a Vector2 keeps its
    // blue and alpha in components 2 and 3.
    m_val[0] = v.x;
    m_val[1] = v.y;
}

void AnimValue::SetAsVector3(const kite::kmVec3& v) {
    m_val[0] = v.x;
    m_val[1] = v.y;
    m_val[2] = v.z;
}

void AnimValue::SetAsQuaternion(const kite::kmQuaternion& q) {
    m_val[0] = q.x;
    m_val[1] = q.y;
    m_val[2] = q.z;
    m_val[3] = q.w;
}

void AnimValue::SetAsColor(const kite::ccColor4F& c) {
    m_val[0] = c.r;
    m_val[1] = c.g;
    m_val[2] = c.b;
    m_val[3] = c.a;
}

const kite::CCPoint& AnimValue::GetAsVector2() const {
    kite::CCPoint& out = SharedVector2();
    out.setPoint(F(m_val[0]), F(m_val[1]));
    return out;
}

const kite::kmVec3& AnimValue::GetAsVector3() const {
    kite::kmVec3& out = SharedVector3();
    out = {F(m_val[0]), F(m_val[1]), F(m_val[2])};
    return out;
}

const kite::kmQuaternion& AnimValue::GetAsQuaternion() const {
    kite::kmQuaternion& out = SharedQuaternion();
    out = {F(m_val[0]), F(m_val[1]), F(m_val[2]), F(m_val[3])};
    return out;
}

const kite::ccColor4F& AnimValue::GetAsColor() const {
    kite::ccColor4F& out = SharedColor();
    out.r = F(m_val[0]);
    out.g = F(m_val[1]);
    out.b = F(m_val[2]);
    out.a = F(m_val[3]);
    return out;
}
