// The straight-line sampler (StraightLine.h).
#include "kite/terrain/StraightLine.h"

#include <cmath>
#include <cstdlib>

namespace {

using kite::kmVec2;

using AStar::TruncateToCell;

// The cell of a point for an answer: out-of-range coordinates saturate, NaN
// gives 0.
AStar::Point AnswerCell(const kmVec2& p) {
    // Bounds are tested before the cast because a float outside the int32 range cannot be
    // converted; 2147483647.0f rounds to 2^31, hence >= there.
    const auto one = [](float v) -> int32_t {
        if (std::isnan(v)) return 0;
        if (v >= 2147483647.0f) return 2147483647;
        if (v <= -2147483648.0f) return -2147483647 - 1;
        return static_cast<int32_t>(v);
    };
    return AStar::Point(one(p.x), one(p.y));
}

// The direction scaled to length 1, or false for a zero or non-finite one.
// Huge and tiny directions are scaled by a power of two first, so the length
// neither overflows nor vanishes.
bool UnitDirection(const kmVec2& direction, kmVec2& unit) {
    if (!std::isfinite(direction.x) || !std::isfinite(direction.y)) return false;
    if (direction.x == 0.0f && direction.y == 0.0f) return false;
    kmVec2 v = direction;
    float length = kite::kmVec2Length(&v);
    // A length that overflows to infinity is scaled down by 2^-64, and one that underflows to 0
    // from nonzero components is scaled up by 2^64; neither changes the direction.
    if (!std::isfinite(length)) {
        v.x = std::ldexp(v.x, -64);
        v.y = std::ldexp(v.y, -64);
    } else if (length == 0.0f) {
        v.x = std::ldexp(v.x, 64);
        v.y = std::ldexp(v.y, 64);
    }
    kite::kmVec2Normalize(&unit, &v);
    // Normalizing can still give a non-finite result, which is refused as well.
    return std::isfinite(unit.x) && std::isfinite(unit.y);
}

}  // namespace

bool HandleStraightLine(const kmVec2& start, const kmVec2& direction, float length, AStar::Point& out,
                        BlockQuery isBlock) {
    // Set first so that each early return answers the start's cell.
    out = AnswerCell(start);
    if (!std::isfinite(length)) return false;
    if (length <= 0.0f) return true;
    kmVec2 unit;
    if (!UnitDirection(direction, unit)) return false;

    const float limit = length < kMaxStraightWalk ? length : kMaxStraightWalk;
    kmVec2 previous = start, sample = start;
    int32_t previousX = 0, previousY = 0;
    // When the start's cell does not fit an int, the diagonal test is skipped for the first step.
    bool previousInside = TruncateToCell(start.x, previousX) && TruncateToCell(start.y, previousY);
    float t = 0.0f;
    while (t < limit) {
        previous = sample;
        float next = t + 0.1f;
        // Steps are 0.1; the last step is shortened to land on the limit, and once t + 0.1 rounds
        // back to t the walk jumps to the limit. A length of 0.25 samples t = 0.1, 0.2, 0.25.
        if (next > limit || next <= t) next = limit;
        t = next;
        sample.x = start.x + unit.x * t;
        sample.y = start.y + unit.y * t;
        int32_t x, y;
        // An out-of-range or blocked sample ends the walk at the previous sample's cell.
        if (!TruncateToCell(sample.x, x) || !TruncateToCell(sample.y, y) || isBlock(x, y)) {
            out = AnswerCell(previous);
            return false;
        }
        // Moving from (3,4) to (4,5) also tests (3,5) and (4,4). The differences are taken in 64
        // bits so cells near the int limits cannot overflow.
        if (previousInside && std::abs(int64_t(x) - previousX) == 1 && std::abs(int64_t(y) - previousY) == 1 &&
            (isBlock(previousX, y) || isBlock(x, previousY))) {
            out = AnswerCell(previous);
            return false;
        }
        previousX = x;
        previousY = y;
        previousInside = true;
    }
    // The cell before the last sample: length 0.25 from (0,0) along x answers the cell of t = 0.2,
    // which is (0,0).
    out = AnswerCell(previous);
    return true;
}

bool IsStraightLine(const kmVec2& a, const kmVec2& b, BlockQuery isBlock) {
    // The corner-to-corner walk runs first; the exact walk is tried only when it passes.
    const kmVec2 cornerA{std::trunc(a.x), std::trunc(a.y)};
    const kmVec2 cornerB{std::trunc(b.x), std::trunc(b.y)};
    AStar::Point out;
    kmVec2 along = kite::kmVec2SubtractEx(cornerB, cornerA);
    if (!HandleStraightLine(cornerA, along, kite::kmVec2Length(&along), out, isBlock)) return false;
    along = kite::kmVec2SubtractEx(b, a);
    return HandleStraightLine(a, along, kite::kmVec2Length(&along), out, isBlock);
}

kmVec2 FindStraightEnd(const kmVec2& start, const kmVec2& direction, float length, BlockQuery isBlock) {
    // A zero direction keeps the start with its fractions; any other direction answers a whole
    // cell.
    if (direction.x == 0.0f && direction.y == 0.0f) return start;
    AStar::Point out;
    HandleStraightLine(start, direction, length, out, isBlock);
    return kmVec2{static_cast<float>(out.x), static_cast<float>(out.y)};
}
