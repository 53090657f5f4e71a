/*
 * Builds, applies, composes, inverts and converts affine transforms. Every function is a pure
 * calculation on values passed in, so none of them depend on call order. Point and size mapping
 * widen each factor to double and narrow the result to float once. The translate, scale, rotate,
 * concat and invert arithmetic stays in float throughout.
 */
#include "kite/cocoa/CCAffineTransform.h"

#include <algorithm>
#include <cmath>

namespace kite {

CCAffineTransform __CCAffineTransformMake(float a, float b, float c, float d, float tx, float ty) {
    return {a, b, c, d, tx, ty};
}

CCAffineTransform CCAffineTransformMakeIdentity() { return __CCAffineTransformMake(1, 0, 0, 1, 0, 0); }

CCPoint __CCPointApplyAffineTransform(const CCPoint& point, const CCAffineTransform& t) {
    const double x = point.x, y = point.y;
    // For t = (2, 0, 0, 3, 5, 7) and the point (1, 1), the result is x = 2*1 + 0*1 + 5 = 7 and y =
    // 0*1 + 3*1 + 7 = 10.
    return CCPoint(static_cast<float>(double{t.a} * x + double{t.c} * y + t.tx),
                   static_cast<float>(double{t.b} * x + double{t.d} * y + t.ty));
}

CCSize __CCSizeApplyAffineTransform(const CCSize& size, const CCAffineTransform& t) {
    const double w = size.width, h = size.height;
    return CCSize(static_cast<float>(double{t.a} * w + double{t.c} * h),
                  static_cast<float>(double{t.b} * w + double{t.d} * h));
}

CCRect CCRectApplyAffineTransform(const CCRect& rect, const CCAffineTransform& t) {
    const float x0 = rect.getMinX(), y0 = rect.getMinY();
    const float x1 = rect.getMaxX(), y1 = rect.getMaxY();
    // All four corners are mapped because a rotation or shear can move any of them to an extreme.
    // A 90-degree rotation, for example, sends the max-x corner to the max-y side.
    const CCPoint corners[4] = {
        __CCPointApplyAffineTransform(CCPoint(x0, y0), t),
        __CCPointApplyAffineTransform(CCPoint(x1, y0), t),
        __CCPointApplyAffineTransform(CCPoint(x0, y1), t),
        __CCPointApplyAffineTransform(CCPoint(x1, y1), t),
    };
    // The bounds start from the first corner rather than from infinities, so the result is always
    // built from real mapped points.
    float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const CCPoint& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    return CCRect(minX, minY, maxX - minX, maxY - minY);
}

CCAffineTransform CCAffineTransformTranslate(const CCAffineTransform& t, float tx, float ty) {
    // The new offset is t applied to the point (tx, ty). With a = d = 2, c = b = 0 and a translate
    // of (3, 4), tx grows by 6 and ty by 8.
    return {t.a, t.b, t.c, t.d, t.tx + t.a * tx + t.c * ty, t.ty + t.b * tx + t.d * ty};
}

CCAffineTransform CCAffineTransformScale(const CCAffineTransform& t, float sx, float sy) {
    // Scaling first multiplies the first column (a, b) by sx and the second column (c, d) by sy.
    // The offset is left alone.
    return {t.a * sx, t.b * sx, t.c * sy, t.d * sy, t.tx, t.ty};
}

CCAffineTransform CCAffineTransformRotate(const CCAffineTransform& t, float anAngle) {
    const float s = static_cast<float>(std::sin(static_cast<double>(anAngle)));
    const float k = static_cast<float>(std::cos(static_cast<double>(anAngle)));
    // The columns (a, b) and (c, d) are mixed by the cosine k and sine s of the angle. At angle 0,
    // s is 0 and k is 1, which gives back t unchanged.
    return {t.a * k + t.c * s, t.b * k + t.d * s, t.c * k - t.a * s, t.d * k - t.b * s, t.tx, t.ty};
}

CCAffineTransform CCAffineTransformConcat(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    // Maps a point through t1 first and then through t2. The offset of t1 is carried through t2's
    // linear part before t2's own offset is added.
    return {t1.a * t2.a + t1.b * t2.c,
            t1.a * t2.b + t1.b * t2.d,
            t1.c * t2.a + t1.d * t2.c,
            t1.c * t2.b + t1.d * t2.d,
            t1.tx * t2.a + t1.ty * t2.c + t2.tx,
            t1.tx * t2.b + t1.ty * t2.d + t2.ty};
}

bool CCAffineTransformEqualToTransform(const CCAffineTransform& t1, const CCAffineTransform& t2) {
    return t1.a == t2.a && t1.b == t2.b && t1.c == t2.c && t1.d == t2.d && t1.tx == t2.tx &&
           t1.ty == t2.ty;
}

CCAffineTransform CCAffineTransformInvert(const CCAffineTransform& t) {
    // k is the reciprocal of the determinant. For a = 2, d = 4 and b = c = 0, k = 0.125, so the
    // inverse has a = 0.5 and d = 0.25.
    const float k = 1.0f / (t.a * t.d - t.b * t.c);
    return {k * t.d, -k * t.b, -k * t.c, k * t.a, k * (t.c * t.ty - t.d * t.tx),
            k * (t.b * t.tx - t.a * t.ty)};
}

// m must have room for 16 floats. Every one of the 16 slots is written.
void CGAffineToGL(const CCAffineTransform* t, float* m) {
    m[0] = t->a;
    m[1] = t->b;
    m[2] = m[3] = 0;
    m[4] = t->c;
    m[5] = t->d;
    m[6] = m[7] = 0;
    m[8] = m[9] = 0;
    m[10] = 1;
    m[11] = 0;
    m[12] = t->tx;
    m[13] = t->ty;
    m[14] = 0;
    m[15] = 1;
}

void GLToCGAffine(const float* m, CCAffineTransform* t) {
    t->a = m[0];
    t->b = m[1];
    t->c = m[4];
    t->d = m[5];
    t->tx = m[12];
    t->ty = m[13];
}

}  // namespace kite
