/*
 * Free functions on 2D points: lengths, angles, interpolation, rotation and smoothing, plus line
 * and segment crossings in parametric form. ccVertexLineToPolygon turns a polyline into a
 * triangle-strip outline of a given stroke width, two vertices per point. It then untwists the
 * strip with ccVertexLineIntersect.
 */
#include "kite/support/CCPointMath.h"

#include <cmath>
#include <utility>

namespace kite {

namespace {
// The single-precision machine epsilon.
constexpr float kAngleEpsilon = 1.1920928955078125e-7f;
}  // namespace

float ccpLength(const CCPoint& v) { return std::sqrt(ccpLengthSQ(v)); }

float ccpDistance(const CCPoint& v1, const CCPoint& v2) { return ccpLength(ccpSub(v1, v2)); }

CCPoint ccpNormalize(const CCPoint& v) { return ccpMult(v, 1.0f / ccpLength(v)); }

CCPoint ccpForAngle(float a) { return CCPoint(std::cos(a), std::sin(a)); }

float ccpToAngle(const CCPoint& v) { return std::atan2(v.y, v.x); }

CCPoint ccpClamp(const CCPoint& p, const CCPoint& from, const CCPoint& to) {
    return CCPoint(clampf(p.x, from.x, to.x), clampf(p.y, from.y, to.y));
}

CCPoint ccpFromSize(const CCSize& s) { return CCPoint(s.width, s.height); }

CCPoint ccpCompOp(const CCPoint& p, float (*opFunc)(float)) { return CCPoint(opFunc(p.x), opFunc(p.y)); }

// alpha is not clamped: 0 gives a, 1 gives b, and 2 extrapolates past b.
CCPoint ccpLerp(const CCPoint& a, const CCPoint& b, float alpha) {
    return ccpAdd(ccpMult(a, 1.0f - alpha), ccpMult(b, alpha));
}

bool ccpFuzzyEqual(const CCPoint& a, const CCPoint& b, float variance) {
    // An inclusive box test on each axis, not a distance test.
    return a.x - variance <= b.x && b.x <= a.x + variance && a.y - variance <= b.y && b.y <= a.y + variance;
}

CCPoint ccpCompMult(const CCPoint& a, const CCPoint& b) { return CCPoint(a.x * b.x, a.y * b.y); }

float ccpAngleSigned(const CCPoint& a, const CCPoint& b) {
    const CCPoint a2 = ccpNormalize(a);
    const CCPoint b2 = ccpNormalize(b);
    // atan2 of the cross and dot products gives the signed angle in (-pi, pi]. It is positive when
    // b lies counterclockwise of a with y up.
    const float angle = std::atan2(a2.x * b2.y - a2.y * b2.x, ccpDot(a2, b2));
    if (std::fabs(angle) < kAngleEpsilon) return 0.0f;
    return angle;
}

float ccpAngle(const CCPoint& a, const CCPoint& b) {
    // The dot product of two unit vectors can round a step past 1 (for a
    // vector with itself, say), where acos has no value; hold it to [-1, 1].
    const float cosine = clampf(ccpDot(ccpNormalize(a), ccpNormalize(b)), -1.0f, 1.0f);
    const float angle = std::acos(cosine);
    if (std::fabs(angle) < kAngleEpsilon) return 0.0f;
    return angle;
}

CCPoint ccpRotateByAngle(const CCPoint& v, const CCPoint& pivot, float angle) {
    const CCPoint r = ccpSub(v, pivot);
    const float cosa = std::cos(angle), sina = std::sin(angle);
    return CCPoint(r.x * cosa - r.y * sina + pivot.x, r.x * sina + r.y * cosa + pivot.y);
}

// S is the parameter along AB and T along CD. A(0,0) B(2,0) C(1,-1) D(1,1) gives denom 4, S 2/4 =
// 0.5, T 2/4 = 0.5, and the crossing lies at (1,0).
bool ccpLineIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D, float* S,
                      float* T) {
    if ((A.x == B.x && A.y == B.y) || (C.x == D.x && C.y == D.y)) return false;

    const float BAx = B.x - A.x, BAy = B.y - A.y;
    const float DCx = D.x - C.x, DCy = D.y - C.y;
    const float ACx = A.x - C.x, ACy = A.y - C.y;
    const float denom = DCy * BAx - DCx * BAy;
    *S = DCx * ACy - DCy * ACx;
    *T = BAx * ACy - BAy * ACx;

    // In this case S and T keep their numerators, not parameters.
    if (denom == 0) return *S == 0 || *T == 0;  // parallel: true only when coinciding
    *S = *S / denom;
    *T = *T / denom;
    return true;
}

bool ccpSegmentIntersect(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D) {
    float S, T;
    // Both parameters lie in [0,1] only when the crossing lies within both segments.
    return ccpLineIntersect(A, B, C, D, &S, &T) && S >= 0 && S <= 1 && T >= 0 && T <= 1;
}

CCPoint ccpIntersectPoint(const CCPoint& A, const CCPoint& B, const CCPoint& C, const CCPoint& D) {
    float S, T;
    if (ccpLineIntersect(A, B, C, D, &S, &T)) return CCPoint(A.x + S * (B.x - A.x), A.y + S * (B.y - A.y));
    // Non-crossing lines also yield the origin.
    return CCPointZero;
}

CCPoint ccpSmooth(const CCPoint& from, const CCPoint& to, CCPoint& velocity, float smoothTime, float dt) {
    const float omega = 2.0f / smoothTime;
    const float x = omega * dt;
    // The cubic is a polynomial approximation of exp(-x), the spring's decay over dt.
    const float decay = 1.0f / (1.0f + x + 0.48f * x * x + 0.235f * x * x * x);
    const CCPoint change = ccpSub(from, to);
    const CCPoint temp = ccpMult(ccpAdd(velocity, ccpMult(change, omega)), dt);
    // The velocity is carried between calls through the reference, so each caller keeps its own
    // between frames.
    velocity = ccpMult(ccpSub(velocity, ccpMult(temp, omega)), decay);
    return ccpAdd(to, ccpMult(ccpAdd(change, temp), decay));
}

float clampf(float value, float lo, float hi) {
    // Bounds given in either order work: clampf(5, 10, 0) gives 5.
    if (lo > hi) std::swap(lo, hi);
    if (value < lo) return lo;
    if (value < hi) return value;
    return hi;
}

// For example, 5 becomes 4, smears to 7 and returns 8. 8 becomes 7, stays 7 and returns 8, so a
// power of two maps to itself.
uint32_t ccNextPOT(uint32_t x) {
    // Smear the highest set bit of x - 1 into every lower bit, then step to
    // the next power. 0 wraps to all ones and back to 0.
    x = x - 1;
    x |= x >> 1;
    x |= x >> 2;
    x |= x >> 4;
    x |= x >> 8;
    x |= x >> 16;
    return x + 1;
}

bool ccVertexLineIntersect(float Ax, float Ay, float Bx, float By, float Cx, float Cy, float Dx,
                           float Dy, float* T) {
    if ((Ax == Bx && Ay == By) || (Cx == Dx && Cy == Dy)) return false;

    // Move A to the origin and turn B onto the positive x axis; the crossing
    // is then where C'-D' meets y = 0.
    const float ABx = Bx - Ax, ABy = By - Ay;
    const float length = std::sqrt(ABx * ABx + ABy * ABy);
    const float cosine = ABx / length, sine = ABy / length;
    const float cx = Cx - Ax, cy = Cy - Ay, dx = Dx - Ax, dy = Dy - Ay;
    const float Cpx = cx * cosine + cy * sine, Cpy = cy * cosine - cx * sine;
    const float Dpx = dx * cosine + dy * sine, Dpy = dy * cosine - dx * sine;
    if (Cpy == Dpy) return false;

    *T = (Dpx + (Cpx - Dpx) * Dpy / (Dpy - Cpy)) / length;
    return true;
}

}  // namespace kite

namespace kite {

void ccVertexLineToPolygon(const CCPoint* points, float stroke, ccVertex2F* vertices, unsigned int offset,
                           unsigned int count) {
    // From here on, count is one past the last point, so points[offset..count) are processed.
    count += offset;
    if (count <= 1) return;
    const float half = stroke / 2.0f;
    const unsigned int last = count - 1;

    for (unsigned int i = offset; i < count; ++i) {
        const CCPoint& p = points[i];
        CCPoint dir;
        if (i == 0) {
            dir = ccpPerp(ccpNormalize(ccpSub(p, points[1])));
        } else if (i == last) {
            dir = ccpPerp(ccpNormalize(ccpSub(points[i - 1], p)));
        } else {
            const CCPoint toNext = ccpNormalize(ccpSub(points[i + 1], p));
            const CCPoint toPrev = ccpNormalize(ccpSub(points[i - 1], p));
            const float angle = std::acos(clampf(ccpDot(toNext, toPrev), -1.0f, 1.0f));
            if (angle < 1.2217305f) {  // below 70 degrees: a sharp turn, join across it
                dir = ccpPerp(ccpNormalize(ccpMidpoint(toNext, toPrev)));
            } else if (angle < 2.9670596f) {  // below 170 degrees: mitre along the bisector
                dir = ccpNormalize(ccpMidpoint(toNext, toPrev));
            } else {  // nearly straight: the bisector is unstable, use the chord
                dir = ccpPerp(ccpNormalize(ccpSub(points[i + 1], points[i - 1])));
            }
        }
        dir = ccpMult(dir, half);
        // Each point gives two vertices, at 2i and 2i+1, half a stroke to either side along dir.
        vertices[2 * i] = vertex2(p.x + dir.x, p.y + dir.y);
        vertices[2 * i + 1] = vertex2(p.x - dir.x, p.y - dir.y);
    }

    // A mitre can put the next pair on the wrong sides; the strip then
    // crosses itself between the pairs. Swap such a pair back.
    for (unsigned int i = (offset == 0) ? 0 : offset - 1; i < last; ++i) {
        const ccVertex2F p1 = vertices[2 * i];
        const ccVertex2F p2 = vertices[2 * i + 1];
        const ccVertex2F p3 = vertices[2 * i + 2];
        const ccVertex2F p4 = vertices[2 * i + 3];
        float s;
        // The pairs are in order when the diagonal p1-p4 is crossed by the line p2-p3 within its
        // length. Otherwise, parallel included, p3 and p4 are exchanged.
        const bool untwisted = ccVertexLineIntersect(p1.x, p1.y, p4.x, p4.y, p2.x, p2.y, p3.x, p3.y, &s) &&
                               s >= 0.0f && s <= 1.0f;
        if (!untwisted) {
            vertices[2 * i + 2] = p4;
            vertices[2 * i + 3] = p3;
        }
    }
}

}  // namespace kite
