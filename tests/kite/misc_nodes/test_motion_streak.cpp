// The motion streak's points as stored: sizing from the fade, the minimum
// segment, when the head is appended, ageing and dropping, colours and
// tints, reset, the texture, and what is drawn. Updates are called with
// chosen times; the scheduler is not involved.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "kite/CCScheduler.h"
#include "kite/misc_nodes/CCMotionStreak.h"
#include "tests/kite/misc_nodes/effect_fixture.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace test {
namespace {

class MotionStreakTest : public EffectTest {
protected:
    // A streak of 1 s fade, minimum segment 10 (squared 100), stroke 4.
    CCMotionStreak* Streak(float fade = 1, float minSeg = 10, float stroke = 4) {
        return CCMotionStreak::create(fade, minSeg, stroke, ccc3(10, 20, 30), picture);
    }
    // Moves the head and updates.
    static void MoveTo(CCMotionStreak* streak, float x, float y, float dt = 0) {
        streak->setPosition(CCPoint(x, y));
        streak->update(dt);
    }
    static std::string Points(const CCMotionStreak* streak) {
        std::string out;
        for (unsigned i = 0; i < streak->getNumberOfPoints(); ++i) {
            const CCPoint& p = streak->getPointPositions()[i];
            out += (i ? " " : "") + Num(p.x) + "," + Num(p.y);
        }
        return out;
    }
};

TEST_F(MotionStreakTest, TheFadeSizesThePointArrays) {
    const struct {
        float fade;
        unsigned points;
    } cases[] = {{1, 62}, {0.5f, 32}, {0.01f, 2}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fade);
        CCMotionStreak* streak = Streak(c.fade);
        ASSERT_NE(streak, nullptr);
        EXPECT_EQ(streak->getMaxPoints(), c.points);
    }
}

// A fade that is not positive and finite would size the arrays from a
// negative or unbounded count, or divide by zero every update.
TEST_F(MotionStreakTest, ABadFadeIsRefused) {
    const float cases[] = {-1, 0, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                           1e-45f, 1e9f};
    for (float fade : cases) {
        SCOPED_TRACE(fade);
        log.Clear();
        EXPECT_EQ(Streak(fade), nullptr);
        EXPECT_TRUE(log.Contains("CCMotionStreak: a fade of")) << "refused with a line";
    }
}

TEST_F(MotionStreakTest, MinimumSegmentMinusOneIsAFifthOfTheStroke) {
    const struct {
        float minSeg, stroke, squared;
    } cases[] = {{-1, 20, 16}, {-2, 20, 4}, {3, 20, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.minSeg);
        EXPECT_EQ(Streak(1, c.minSeg, c.stroke)->getMinSegSquared(), c.squared);
    }
}

TEST_F(MotionStreakTest, InitialisationLeavesTheNodeAtTheOrigin) {
    CCMotionStreak* streak = Streak();
    EXPECT_EQ(streak->getPosition().x, 0);
    EXPECT_EQ(streak->getAnchorPoint().x, 0);
    EXPECT_TRUE(streak->isIgnoreAnchorPointForPosition());
    EXPECT_TRUE(streak->isFastMode());
    streak->setPosition(CCPoint(30, 40));
    EXPECT_EQ(streak->getPosition().x, 0) << "a position only moves the head";
    EXPECT_EQ(streak->getHeadPosition().x, 30);
    EXPECT_EQ(streak->getNumberOfPoints(), 0u) << "nothing until the update";
}

// The newest point is tested against minSeg², the second newest (when
// there is one) against 2·minSeg².
TEST_F(MotionStreakTest, TheHeadIsAppendedFarEnoughFromTheLastTwoPoints) {
    const struct {
        const char* name;
        bool twoPoints;
        CCPoint head;
        bool appended;
    } cases[] = {
        {"one point, 9 away", false, CCPoint(9, 0), false},
        {"one point, 10 away", false, CCPoint(10, 0), true},
        {"one point, the second-newest rule does not apply", false, CCPoint(0, 10), true},
        {"two points, 200 from the newest but 100 from the second", true, CCPoint(0, 10), false},
        {"two points, 100 from the newest and 200 from the second", true, CCPoint(10, 10), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCMotionStreak* streak = Streak();
        MoveTo(streak, 0, 0);
        if (c.twoPoints) MoveTo(streak, 10, 0);
        const unsigned before = streak->getNumberOfPoints();
        MoveTo(streak, c.head.x, c.head.y);
        EXPECT_EQ(streak->getNumberOfPoints(), before + (c.appended ? 1 : 0));
    }
}

TEST_F(MotionStreakTest, PointsAgeAndAStateReachingZeroIsDropped) {
    CCMotionStreak* streak = Streak();
    MoveTo(streak, 0, 0);
    MoveTo(streak, 20, 0, 0.25f);
    EXPECT_EQ(Points(streak), "0,0 20,0");
    EXPECT_EQ(streak->getPointStates()[0], 0.75f);
    EXPECT_EQ(streak->getVertexColors()[0].a, 191) << "int(0.75 · 255)";
    EXPECT_EQ(streak->getVertexColors()[1].a, 191);
    EXPECT_EQ(streak->getVertexColors()[2].a, 255);

    // The first point reaches exactly 0 and goes; the second moves down with
    // its vertices and colour.
    const ccVertex2F second = streak->getVertices()[2];
    streak->update(0.75f);
    EXPECT_EQ(Points(streak), "20,0") << "the head at the survivor is not appended";
    EXPECT_EQ(streak->getPointStates()[0], 0.25f);
    EXPECT_EQ(streak->getVertices()[0].x, second.x);
    EXPECT_EQ(streak->getVertices()[0].y, second.y);
    EXPECT_EQ(Rgba(streak->getVertexColors()[0]), "10,20,30,63");

    streak->update(0.25f);
    EXPECT_EQ(Points(streak), "20,0") << "dropped, and the head appended anew";
    EXPECT_EQ(streak->getPointStates()[0], 1.0f);
}

// A negative or undefined frame time would lift states above 1 and wrap
// the alpha bytes; it ages nothing.
TEST_F(MotionStreakTest, AFrameTimeBelowZeroOrNotANumberAgesNothing) {
    CCMotionStreak* streak = Streak();
    MoveTo(streak, 0, 0);
    MoveTo(streak, 20, 0, 0.5f);
    for (float dt : {-0.5f, std::numeric_limits<float>::quiet_NaN()}) {
        SCOPED_TRACE(dt);
        streak->update(dt);
        EXPECT_EQ(streak->getPointStates()[0], 0.5f);
        EXPECT_EQ(streak->getVertexColors()[0].a, 127);
    }
}

TEST_F(MotionStreakTest, TintKeepsAlphasAndSetColorColoursLaterPointsOnly) {
    CCMotionStreak* streak = Streak();
    MoveTo(streak, 0, 0);
    MoveTo(streak, 20, 0, 0.5f);
    streak->setColor(ccc3(1, 2, 3));
    EXPECT_EQ(Rgba(streak->getVertexColors()[0]), "10,20,30,127");
    MoveTo(streak, 40, 0);
    EXPECT_EQ(Rgba(streak->getVertexColors()[4]), "1,2,3,255");

    streak->tintWithColor(ccc3(200, 100, 50));
    EXPECT_EQ(Rgba(streak->getVertexColors()[0]), "200,100,50,127");
    EXPECT_EQ(Rgba(streak->getVertexColors()[3]), "200,100,50,255");
    MoveTo(streak, 60, 0);
    EXPECT_EQ(Rgba(streak->getVertexColors()[6]), "200,100,50,255") << "the tint is the colour from now on";
}

TEST_F(MotionStreakTest, AfterResetTheNextUpdateStartsANewRibbonAtTheHead) {
    CCMotionStreak* streak = Streak();
    MoveTo(streak, 0, 0);
    MoveTo(streak, 20, 0);
    streak->reset();
    EXPECT_EQ(streak->getNumberOfPoints(), 0u);
    streak->update(0);
    EXPECT_EQ(Points(streak), "20,0") << "no distance test against the dropped points";
    EXPECT_EQ(streak->getTexCoords()[0].v, 0);
}

TEST_F(MotionStreakTest, AStreakNeverPositionedStaysInert) {
    CCMotionStreak* streak = Streak();
    for (int i = 0; i < 5; ++i) streak->update(0.1f);
    EXPECT_EQ(streak->getNumberOfPoints(), 0u);
    ResetGLCallCounts();
    DrawChecked(streak);
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u);
}

// In fast mode the first two points get their four vertices together when
// the second arrives, each half the stroke from its point.
TEST_F(MotionStreakTest, FastModeBuildsTheFirstTwoPointsTogether) {
    CCMotionStreak* streak = Streak();
    MoveTo(streak, 0, 0);
    MoveTo(streak, 20, 0);
    const CCPoint* points = streak->getPointPositions();
    for (int v = 0; v < 4; ++v) {
        SCOPED_TRACE(v);
        const ccVertex2F& vertex = streak->getVertices()[v];
        EXPECT_FLOAT_EQ(std::hypot(vertex.x - points[v / 2].x, vertex.y - points[v / 2].y), 2);
    }
    EXPECT_EQ(Num(streak->getTexCoords()[2].v), "0.5");
    EXPECT_EQ(streak->getTexCoords()[3].u, 1);
}

TEST_F(MotionStreakTest, TheTextureIsHeldOnceAndOpacityIsNotSupported) {
    CCMotionStreak* streak = Streak();
    const unsigned refs = picture->retainCount();
    streak->setTexture(picture);
    EXPECT_EQ(picture->retainCount(), refs);

    streak->setOpacity(10);
    EXPECT_EQ(streak->getOpacity(), 0);
    EXPECT_TRUE(log.Contains("assertion failed:(false) Set opacity no supported"));
    EXPECT_TRUE(log.Contains("assertion failed:(false) Opacity no supported"));
    EXPECT_FALSE(streak->isOpacityModifyRGB());
}

TEST_F(MotionStreakTest, ARibbonOfTwoOrMorePointsIsOneStrip) {
    CCMotionStreak* streak = Streak();
    MoveTo(streak, 0, 0);
    ResetGLCallCounts();
    DrawChecked(streak);
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u) << "one point";
    MoveTo(streak, 20, 0);
    MoveTo(streak, 20, 20);
    const unsigned draws = g_uNumberOfDraws;
    DrawChecked(streak);
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 1u);
    EXPECT_EQ(g_uNumberOfDraws - draws, 1u);
}

// The scheduler retains what it updates. A streak made and never shown, or
// taken out of its scene without cleanup and then dropped, must not stay
// held (and updated) by it for the scheduler's whole life.
TEST_F(MotionStreakTest, TheSchedulerHoldsAStreakOnlyWhileItRuns) {
    CCScheduler* scheduler = director->getScheduler();
    CCMotionStreak* streak = Streak();
    EXPECT_EQ(streak->retainCount(), 1u) << "a new streak is held by its autorelease pool alone";

    CCNode* stage = CCNode::create();
    stage->onEnter();
    stage->addChild(streak);
    EXPECT_EQ(streak->retainCount(), 3u) << "pool, parent and scheduler";
    streak->setPosition(CCPoint(5, 5));
    scheduler->update(0.1f);
    EXPECT_EQ(streak->getNumberOfPoints(), 1u) << "a running streak is updated by the scheduler";

    stage->removeChild(streak, false);
    EXPECT_EQ(streak->retainCount(), 1u) << "out of the scene, even without cleanup, only the pool holds it";
    streak->setPosition(CCPoint(50, 50));
    scheduler->update(0.1f);
    EXPECT_EQ(streak->getNumberOfPoints(), 1u) << "and it is no longer updated";

    stage->addChild(streak);
    scheduler->update(0.1f);
    EXPECT_EQ(streak->getNumberOfPoints(), 2u) << "back in the scene it is updated again";
    stage->onExit();
    stage->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(streak->retainCount(), 1u);
}

// A null path is reported and never reaches the texture cache; the streak
// still ages and appends, and draws nothing.
TEST_F(MotionStreakTest, ANullPathLeavesAStreakWithoutTexture) {
    CCMotionStreak* streak = CCMotionStreak::create(1, 10, 4, ccc3(1, 1, 1), static_cast<const char*>(nullptr));
    ASSERT_NE(streak, nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(path != NULL) Invalid filename"));
    EXPECT_EQ(streak->getTexture(), nullptr);
    MoveTo(streak, 0, 0);
    MoveTo(streak, 20, 0, 0.5f);
    EXPECT_EQ(streak->getNumberOfPoints(), 2u);
    ResetGLCallCounts();
    DrawChecked(streak);
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u);
}

}  // namespace
}  // namespace test
}  // namespace kite
