// The straight-line sampler over a cell query: where a walk stops (blocked
// samples, squeezes between diagonal corners), the cell it answers (the
// sample before the last, truncated toward zero), the inputs it refuses
// (non-finite or zero directions and lengths, samples past the int range),
// the cap on long walks, and IsStraightLine's two walks (cell corners first,
// then the points) on cases where only one of them meets a block.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kite/terrain/StraightLine.h"

namespace kite {
namespace {

using Cells = std::set<std::pair<int, int>>;

struct Blocks {
    Cells cells;
    mutable long calls = 0;
    bool operator()(int x, int y) const {
        ++calls;
        return cells.count({x, y}) != 0;
    }
};

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

struct WalkCase {
    const char* name;
    Cells blocked;
    kmVec2 start, direction;
    float length;
    bool through;
    int outX, outY;
};
// Names the case in test listings rather than dumping its bytes.
void PrintTo(const WalkCase& c, std::ostream* os) { *os << c.name; }


class StraightWalk : public ::testing::TestWithParam<WalkCase> {};

TEST_P(StraightWalk, StopsWhereTheCellsSay) {
    const WalkCase& c = GetParam();
    const Blocks blocks{c.blocked};
    AStar::Point out(-99, -99);
    EXPECT_EQ(HandleStraightLine(c.start, c.direction, c.length, out, blocks), c.through);
    EXPECT_EQ(out.x, c.outX);
    EXPECT_EQ(out.y, c.outY);
}

const WalkCase kWalks[] = {
    {"BlockedAhead", {{2, 0}}, {0.5f, 0.5f}, {1, 0}, 3, false, 1, 0},
    {"FreeRunAnswersTheSampleBeforeTheLast", {}, {0.5f, 0.5f}, {1, 0}, 3, true, 3, 0},
    // The last sample is at 3.05, the one before at 3.0499997 (the float
    // parameter's sum of tenths), both in cell 3.
    {"FloatParameter", {}, {0.55f, 0.0f}, {1, 0}, 2.5f, true, 3, 0},
    {"BlockedStartCell", {{0, 0}}, {0.5f, 0.5f}, {1, 0}, 3, false, 0, 0},
    // Along the diagonal both coordinates change cell on the same sample:
    // either corner between blocks the squeeze.
    {"DiagonalSqueezeLowerCorner", {{1, 0}}, {0.5f, 0.5f}, {1, 1}, 3, false, 0, 0},
    {"DiagonalSqueezeUpperCorner", {{0, 1}}, {0.5f, 0.5f}, {1, 1}, 3, false, 0, 0},
    {"DiagonalFree", {}, {0.5f, 0.5f}, {1, 1}, 3, true, 2, 2},
    {"HugeDirectionIsOnlyADirection", {}, {0.5f, 0.5f}, {1e30f, 0}, 3, true, 3, 0},
    {"TinyDirectionIsOnlyADirection", {}, {0.5f, 0.5f}, {1e-30f, 0}, 3, true, 3, 0},
    {"NegativeCoordinatesTruncateTowardZero", {}, {-0.5f, 0.5f}, {0, 1}, 0, true, 0, 0},
    {"NegativeLengthStaysAtTheStart", {{0, 0}}, {1.5f, 2.5f}, {1, 0}, -1, true, 1, 2},
    {"InfiniteLength", {}, {1.5f, 2.5f}, {1, 0}, kInf, false, 1, 2},
    {"NaNLength", {}, {1.5f, 2.5f}, {1, 0}, kNaN, false, 1, 2},
    {"NaNDirection", {}, {1.5f, 2.5f}, {kNaN, 0}, 3, false, 1, 2},
    {"InfiniteDirection", {}, {1.5f, 2.5f}, {0, kInf}, 3, false, 1, 2},
    {"ZeroDirection", {}, {1.5f, 2.5f}, {0, 0}, 3, false, 1, 2},
    // Near 2^31 a float holds multiples of 128: the samples step from
    // 2147483520 straight to 2^31, outside the int range, read as blocked.
    {"PastTheIntRange", {}, {2147483000.0f, 0.5f}, {1, 0}, 1000, false, 2147483520, 0},
};
INSTANTIATE_TEST_SUITE_P(Walks, StraightWalk, ::testing::ValuesIn(kWalks),
                         [](const ::testing::TestParamInfo<WalkCase>& info) { return info.param.name; });

// At 2^21 a float step of 0.1 no longer moves the parameter: a longer walk
// goes that far, exactly, and ends.
TEST(StraightLine, LongWalkStopsAtTwoToTheTwentyFirst) {
    const Blocks none;
    AStar::Point out;
    EXPECT_TRUE(HandleStraightLine({0.0f, 0.5f}, {1, 0}, 3e6f, out, none));
    // The last sample is at 2^21 exactly, the one before a float step short.
    EXPECT_EQ(out.x, 2097151);
    EXPECT_EQ(out.y, 0);
    const long calls = none.calls;
    EXPECT_GT(calls, 18000000);
    EXPECT_LT(calls, 19000000);
}

TEST(StraightLine, FindStraightEnd) {
    const Blocks wall{{{2, 0}}};
    // A zero direction gives the start back, fractions kept.
    const kmVec2 same = FindStraightEnd({1.25f, 2.75f}, {0, 0}, 5, wall);
    EXPECT_EQ(same.x, 1.25f);
    EXPECT_EQ(same.y, 2.75f);
    const kmVec2 stop = FindStraightEnd({0.5f, 0.5f}, {1, 0}, 3, wall);
    EXPECT_EQ(stop.x, 1.0f);
    EXPECT_EQ(stop.y, 0.0f);
}

TEST(StraightLine, IsStraightLineWalksTheCellCornersFirst) {
    // Corners (0,0) to (2,2) squeeze past the blocked (1,0); the points
    // (0.1,0.9) to (2.1,2.9) pass above it.
    const Blocks lower{{{1, 0}}};
    const kmVec2 a{0.1f, 0.9f}, b{2.1f, 2.9f};
    AStar::Point out;
    const kmVec2 along = kmVec2SubtractEx(b, a);
    EXPECT_TRUE(HandleStraightLine(a, along, kmVec2Length(&along), out, lower));
    EXPECT_FALSE(IsStraightLine(a, b, lower));
    EXPECT_TRUE(IsStraightLine(a, b, Blocks{}));
}

TEST(StraightLine, IsStraightLineThenWalksThePoints) {
    // Corners (0,0) to (4,1) stay in row 0 until the end; the points
    // (0.5,0.5) to (4.5,1.5) reach row 1 at x = 2.5, in the blocked (2,1).
    const Blocks upper{{{2, 1}}};
    const kmVec2 corner{0.0f, 0.0f}, cornerEnd{4.0f, 1.0f};
    AStar::Point out;
    const kmVec2 along = kmVec2SubtractEx(cornerEnd, corner);
    EXPECT_TRUE(HandleStraightLine(corner, along, kmVec2Length(&along), out, upper));
    EXPECT_FALSE(IsStraightLine({0.5f, 0.5f}, {4.5f, 1.5f}, upper));
    EXPECT_TRUE(IsStraightLine({0.5f, 0.5f}, {4.5f, 1.5f}, Blocks{}));
    // The same point twice is a walk of no length.
    EXPECT_TRUE(IsStraightLine({2.5f, 1.5f}, {2.5f, 1.5f}, upper));
}

}  // namespace
}  // namespace kite
