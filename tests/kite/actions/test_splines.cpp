// Point arrays and spline actions: the curve passes every control point at
// its share of the run and ends exactly on the last, neighbours are clamped
// at the ends, Catmull-Rom is the cardinal spline of tension 0.5, reverses
// retrace the path (the By reverse back to the forward start), copies share
// the points, and the degenerate arrays: one point stands the node on it, no
// point moves nothing (reported), a null array makes no action.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kite/actions/CCActionCatmullRom.h"
#include "kite/cocoa/CCArray.h"
#include "tests/kite/actions/action_fixture.h"

namespace kite {
namespace test {
namespace {

using SplineTest = ActionTest;

// Sizes the array for the list and adds the points in list order, so index k holds the k-th point
// given.
CCPointArray* Points(std::initializer_list<CCPoint> points) {
    CCPointArray* array = CCPointArray::create(static_cast<unsigned>(points.size()));
    for (const CCPoint& p : points) array->addControlPoint(p);
    return array;
}

// Drives the action straight through update, not the action manager, so t is the fraction of the
// run from 0 to 1, not a frame time; startWithTarget must come first.
CCPoint At(CCActionInterval* action, CCNode* node, float t) {
    action->update(t);
    return node->getPosition();
}

TEST_F(SplineTest, ToPassesEveryPointAtItsShareAndEndsOnTheLast) {
    CCNode* node = RunningNode();
    const CCPoint a(10, 10), b(110, 60), c(40, 200);

    // With only two points both outer neighbours are clamped to the ends, so at any tension the
    // curve stays on the straight segment from a to b.
    CCCardinalSplineTo* two = CCCardinalSplineTo::create(2, Points({a, b}), 0.3f);
    two->startWithTarget(node);
    for (int k = 0; k <= 10; ++k) {
        const CCPoint p = At(two, node, k / 10.0f);
        // On the segment: no sideways part, and between the ends.
        const float cross = (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x);
        // The 2D cross product of b − a and p − a is zero only on the line through a and b; the
        // midpoint (60, 35) gives 100 × 25 − 50 × 50 = 0.
        EXPECT_NEAR(cross, 0, 1e-2) << "t " << k / 10.0f;
        EXPECT_GE(p.x, a.x - 1e-4f);
        EXPECT_LE(p.x, b.x + 1e-4f);
    }
    // The loop's last pass is t = 1, so the node must sit on b exactly, not just close to it.
    EXPECT_EQ(node->getPosition().x, b.x);
    EXPECT_EQ(node->getPosition().y, b.y);

    CCCardinalSplineTo* three = CCCardinalSplineTo::create(2, Points({a, b, c}), 0.3f);
    three->startWithTarget(node);
    EXPECT_EQ(At(three, node, 0).x, a.x);
    // Three points make two segments of half the run each, so t = 0.5 is the end of the first and
    // must equal b to the bit.
    const CCPoint half = At(three, node, 0.5f);
    EXPECT_EQ(half.x, b.x);
    EXPECT_EQ(half.y, b.y);
    const CCPoint end = At(three, node, 1);
    EXPECT_EQ(end.x, c.x);
    EXPECT_EQ(end.y, c.y);
}

// The positions are compared with ASSERT_EQ, not a tolerance, so the Catmull-Rom actions must
// compute the very same floats as a cardinal spline of tension 0.5.
TEST_F(SplineTest, CatmullRomIsTensionHalf) {
    CCNode* one = RunningNode();
    CCNode* other = RunningNode();
    CCPointArray* points = Points({CCPoint(0, 0), CCPoint(30, 80), CCPoint(90, -20), CCPoint(140, 40)});
    struct Pair {
        CCActionInterval* catmull;
        CCActionInterval* cardinal;
    };
    const Pair pairs[] = {{CCCatmullRomTo::create(1, points), CCCardinalSplineTo::create(1, points, 0.5f)},
                          {CCCatmullRomBy::create(1, points), CCCardinalSplineBy::create(1, points, 0.5f)}};
    for (const Pair& pair : pairs) {
        // Both nodes go back to (5, 5) before each pair: the To pass leaves them on the last
        // point, and the By actions move relative to where they start.
        one->setPosition(CCPoint(5, 5));
        other->setPosition(CCPoint(5, 5));
        pair.catmull->startWithTarget(one);
        pair.cardinal->startWithTarget(other);
        for (int k = 0; k <= 40; ++k) {
            const CCPoint p = At(pair.catmull, one, k / 40.0f);
            const CCPoint q = At(pair.cardinal, other, k / 40.0f);
            ASSERT_EQ(p.x, q.x) << k;
            ASSERT_EQ(p.y, q.y) << k;
        }
    }
}

TEST_F(SplineTest, ByMovesFromTheStartAndItsReverseReturnsThere) {
    CCNode* node = RunningNode();
    node->setPosition(CCPoint(100, 100));
    CCCardinalSplineBy* jumpy = CCCardinalSplineBy::create(1, Points({CCPoint(20, 0), CCPoint(50, 50)}), 0.2f);
    jumpy->startWithTarget(node);
    // A By adds each point to the start position, so a first point of (20, 0) puts the node at 100
    // + 20 = 120 as soon as t is 0.
    const CCPoint first = At(jumpy, node, 0);
    EXPECT_EQ(first.x, 120) << "a first point off (0, 0) jumps at the start";

    node->setPosition(CCPoint(100, 100));
    CCCardinalSplineBy* by = CCCardinalSplineBy::create(
        1, Points({CCPoint(0, 0), CCPoint(40, 90), CCPoint(-30, 150), CCPoint(60, 20)}), 0.1f);
    by->startWithTarget(node);
    for (int k = 0; k <= 20; ++k) At(by, node, k / 20.0f);
    // The end is the start plus the last point: (100 + 60, 100 + 20) = (160, 120).
    EXPECT_FLOAT_EQ(node->getPosition().x, 160);
    EXPECT_FLOAT_EQ(node->getPosition().y, 120);
    // The reverse stays a CCCardinalSplineBy; started from (160, 120), at t = 1 it brings the node
    // back to (100, 100) within 1e-4.
    CCActionInterval* back = by->reverse();
    ASSERT_NE(dynamic_cast<CCCardinalSplineBy*>(back), nullptr);
    back->startWithTarget(node);
    const CCPoint home = At(back, node, 1);
    EXPECT_NEAR(home.x, 100, 1e-4);
    EXPECT_NEAR(home.y, 100, 1e-4);

    // The To reverse runs the points from last to first.
    CCCardinalSplineTo* to = CCCardinalSplineTo::create(1, Points({CCPoint(1, 2), CCPoint(3, 4), CCPoint(5, 6)}), 0);
    // With tension 0 the reversed points run (5, 6), (3, 4), (1, 2), so t = 0.5 lands on the
    // middle x of 3.
    CCActionInterval* toBack = to->reverse();
    toBack->startWithTarget(node);
    EXPECT_EQ(At(toBack, node, 0).x, 5);
    EXPECT_EQ(At(toBack, node, 0.5f).x, 3);
    EXPECT_EQ(At(toBack, node, 1).x, 1);

    // A copy of a By is a By over the same (shared) points.
    auto* copy = static_cast<CCCardinalSplineBy*>(by->copy());
    EXPECT_NE(dynamic_cast<CCCardinalSplineBy*>(copy), nullptr);
    // Equal pointers: the copy holds the very same point array, not a duplicate.
    EXPECT_EQ(copy->getPoints(), by->getPoints());
    node->setPosition(CCPoint(0, 0));
    copy->startWithTarget(node);
    // Started from (0, 0), the copy ends at the last point's offset, (60, 20).
    EXPECT_FLOAT_EQ(At(copy, node, 1).x, 60) << "relative to its own start";
    // The test releases each copy itself, balancing the reference that copy() hands back.
    copy->release();
    auto* catmull = static_cast<CCActionInterval*>(CCCatmullRomBy::create(1, by->getPoints())->copy());
    EXPECT_NE(dynamic_cast<CCCatmullRomBy*>(catmull), nullptr);
    catmull->release();
}

TEST_F(SplineTest, PointArrayOperations) {
    CCPointArray* points = Points({CCPoint(1, 1), CCPoint(2, 2), CCPoint(3, 3)});
    // An index past the end reads the last point rather than failing.
    EXPECT_EQ(points->getControlPointAtIndex(7).x, 3) << "past the end: the last point";

    // Reversing in place turns [1, 2, 3] into [3, 2, 1]; with an odd count the middle point keeps
    // its index.
    points->reverseInline();
    EXPECT_EQ(points->getControlPointAtIndex(0).x, 3);
    EXPECT_EQ(points->getControlPointAtIndex(1).x, 2) << "the middle stays";
    EXPECT_EQ(points->getControlPointAtIndex(2).x, 1);

    CCPointArray* reversed = points->reverse();
    EXPECT_EQ(reversed->getControlPointAtIndex(0).x, 1);
    EXPECT_EQ(points->getControlPointAtIndex(0).x, 3) << "reverse leaves the array as it was";

    CCPoint p(9, 9);
    // Traced from [3, 2, 1]: insert 9 at 1 gives [3, 9, 2, 1], replace 0 gives [9, 9, 2, 1],
    // removing index 3 leaves [9, 9, 2].
    points->insertControlPoint(p, 1);
    points->replaceControlPoint(p, 0);
    points->removeControlPointAtIndex(3);
    EXPECT_EQ(points->count(), 3u);
    EXPECT_EQ(points->getControlPointAtIndex(0).x, 9);
    EXPECT_EQ(points->getControlPointAtIndex(1).x, 9);
    EXPECT_EQ(points->getControlPointAtIndex(2).x, 2);

    auto* copy = static_cast<CCPointArray*>(points->copy());
    CCPoint q(0, 0);
    copy->replaceControlPoint(q, 0);
    EXPECT_EQ(points->getControlPointAtIndex(0).x, 9) << "the copy's points are its own";
    copy->release();

    LogCapture log;
    CCPoint far(1, 1);
    // Index 10 lies outside three points for all three calls; the test asks only that the count
    // stays the same and that at least two of them are reported.
    points->insertControlPoint(far, 10);
    points->replaceControlPoint(far, 10);
    points->removeControlPointAtIndex(10);
    EXPECT_EQ(points->count(), 3u) << "indices outside the array change nothing";
    EXPECT_GE(log.Count(), 2u);
}

TEST_F(SplineTest, OnePointStandsTheNodeOnItAndNoPointMovesNothing) {
    CCNode* node = RunningNode();
    node->setPosition(CCPoint(10, 10));
    // One point gives the node a fixed offset: from (10, 10) it stands on (13, 14) at every t.
    CCCardinalSplineBy* one = CCCardinalSplineBy::create(1, Points({CCPoint(3, 4)}), 0.5f);
    one->startWithTarget(node);
    for (float t : {0.0f, 0.3f, 1.0f}) {
        const CCPoint p = At(one, node, t);
        EXPECT_EQ(p.x, 13);
        EXPECT_EQ(p.y, 14);
    }

    LogCapture log;
    CCPointArray* empty = CCPointArray::create(4);
    // An empty array still makes an action, with an assertion logged; it then leaves the node at
    // (13, 14).
    CCCardinalSplineTo* none = CCCardinalSplineTo::create(1, empty, 0.5f);
    ASSERT_NE(none, nullptr);
    EXPECT_TRUE(
        log.Contains("assertion failed:(points->count() > 0) Invalid configuration. It must at least have one control point"));
    none->startWithTarget(node);
    for (float t : {0.0f, 0.5f, 1.0f}) At(none, node, t);
    EXPECT_EQ(node->getPosition().x, 13) << "nothing moved";
    log.Clear();
    EXPECT_EQ(empty->getControlPointAtIndex(0).x, 0);
    EXPECT_TRUE(log.Contains("has no point"));

    // Points added later count from the next start.
    empty->addControlPoint(CCPoint(0, 0));
    // The action holds the same array, so the added points are seen at once, but they only form a
    // segment after the next start.
    empty->addControlPoint(CCPoint(50, 0));
    none->update(0.5f);
    EXPECT_EQ(node->getPosition().x, 0) << "no segment at its start: it stands on the first point";
    none->startWithTarget(node);
    EXPECT_EQ(At(none, node, 1).x, 50);

    log.Clear();
    // A null array makes no action for either class, and each refusal logs one line.
    EXPECT_EQ(CCCardinalSplineTo::create(1, nullptr, 0.5f), nullptr);
    EXPECT_EQ(CCCatmullRomBy::create(1, nullptr), nullptr);
    EXPECT_EQ(log.Count(), 2u);
}

}  // namespace
}  // namespace test
}  // namespace kite
