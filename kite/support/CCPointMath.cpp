#include "kite/support/CCPointMath.h"

#include <cmath>
#include <utility>

namespace kite {

float clampf(float value, float lo, float hi) {
    if (lo > hi) std::swap(lo, hi);
    if (value < lo) return lo;
    if (value < hi) return value;
    return hi;
}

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
