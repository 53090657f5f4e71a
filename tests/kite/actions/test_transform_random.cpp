// Seeded random start states and parameters: every By action followed by its
// reverse, each run to its end in random frame times, brings the node back
// to where it started (within a tolerance per kind: the node's setters skip
// rotation and scale changes up to 0.001, the curves round in float); every
// To action ends on its destination (fades, tints, the tween and the splines
// exactly; moves and scales within rounding; rotations and skews modulo their
// reductions). No NaN ever reaches the node.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "kite/actions/CCActionCatmullRom.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "tests/kite/actions/action_fixture.h"

namespace kite {
namespace test {
namespace {

// A colour layer that also takes tweens, so one node serves every kind.
class Subject : public CCLayerColor, public CCActionTweenDelegate {
public:
    // Each call builds a fresh node that starts black at full opacity. Autorelease hands it to the
    // current pool, which the seed loops below pop, so nothing here releases it by hand.
    static Subject* make() {
        Subject* subject = new Subject();
        subject->initWithColor(ccc4(0, 0, 0, 255));
        subject->autorelease();
        return subject;
    }
    // Only the last value is kept and the key is ignored, so the final State entry shows where the
    // most recent tween left off.
    void updateTweenAction(float value, const char* key) override {
        (void)key;
        tween = value;
    }
    // Starts at 0 so State reads a defined tween value before any tween has run.
    float tween = 0;
};

// Everything an action may drive, as numbers.
std::vector<float> State(Subject* s) {
    const ccColor3B c = s->getColor();
    // The 13 entries are x, y, rotation X and Y, skew X and Y, scale X and Y, red, green, blue,
    // opacity and tween, in that order. Each Kind's tolerance and the "entry i" messages index
    // this layout.
    return {s->getPosition().x, s->getPosition().y, s->getRotationX(), s->getRotationY(), s->getSkewX(),
            s->getSkewY(),      s->getScaleX(),     s->getScaleY(),    static_cast<float>(c.r),
            static_cast<float>(c.g), static_cast<float>(c.b), static_cast<float>(s->getOpacity()), s->tween};
}

class Random {
public:
    // A fixed seed gives the same draws on every run, so a failure reported with its seed can be
    // replayed.
    explicit Random(unsigned seed) : m_engine(seed) {}
    // The distributions are built on each call. The real one draws from [lo, hi) and the integer
    // one from lo to hi inclusive.
    float Real(float lo, float hi) { return std::uniform_real_distribution<float>(lo, hi)(m_engine); }
    int Int(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_engine); }
    float Sign() { return Int(0, 1) ? 1.0f : -1.0f; }

private:
    std::mt19937 m_engine;
};

using TransformReverse = ActionTest;

// Runs the action to its end in random frames, checking for NaN each frame.
void RunToEnd(CCActionInterval* action, Subject* node, Random& random) {
    action->startWithTarget(node);
    action->step(random.Real(0, 0.05f));
    // After a short first step, one frame in five (Int(0, 4) == 0) jumps up to 0.5 s and the rest
    // stay within 0.03 s, mixing overshooting frames with fine ones. The 10000 frames bound the
    // loop in case isDone never turns true.
    for (int frame = 0; frame < 10000 && !action->isDone(); ++frame) {
        action->step(random.Int(0, 4) == 0 ? random.Real(0, 0.5f) : random.Real(0, 0.03f));
        for (float v : State(node)) ASSERT_FALSE(std::isnan(v)) << "frame " << frame;
    }
    ASSERT_TRUE(action->isDone());
    action->stop();
}

// One randomised By action. make draws its parameters, and any start state, from the shared Random
// before State is captured; tolerance gives the allowed end drift for each State entry.
struct Kind {
    const char* name;
    std::function<CCActionInterval*(Random&, Subject*)> make;  // may set the start state
    std::vector<float> tolerance;                             // per State() entry
};

TEST_F(TransformReverse, Random) {
    const float kRot = 0.0011f;  // the setter skips changes up to 0.001
    // The base tolerance is 1e-3 on position and 0 elsewhere, so entries an action does not drive
    // must come back exactly, apart from the relative term added in the check.
    const std::vector<float> p = {1e-3f, 1e-3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Takes the vector by value and returns the edited copy, so nesting two calls changes two
    // entries without touching p.
    auto with = [](std::vector<float> t, size_t i, float v) {
        t[i] = v;
        return t;
    };
    const Kind kinds[] = {
        {"MoveBy",
         [](Random& r, Subject*) { return CCMoveBy::create(r.Real(0, 2), CCPoint(r.Real(-500, 500), r.Real(-500, 500))); },
         p},
        {"RotateBy",
         [](Random& r, Subject* s) {
             s->setRotationX(r.Real(-720, 720));
             s->setRotationY(r.Real(-720, 720));
             return CCRotateBy::create(r.Real(0, 2), r.Real(-1000, 1000), r.Real(-1000, 1000));
         },
         with(with(p, 2, kRot), 3, kRot)},
        {"SkewBy",
         [](Random& r, Subject* s) {
             // Start and end inside the ranges the capture keeps as they are.
             const float x = r.Real(-170, 170), y = r.Real(-350, 350);
             s->setSkewX(x);
             s->setSkewY(y);
             // The change keeps the end inside ±175 for X and ±355 for Y. With x = 100 the X
             // change lies in [−275, 75), ending between −175 and 175.
             return CCSkewBy::create(r.Real(0, 2), r.Real(-175 - x, 175 - x), r.Real(-355 - y, 355 - y));
         },
         with(with(p, 4, 1e-3f), 5, 1e-3f)},
        {"JumpBy",
         [](Random& r, Subject*) {
             return CCJumpBy::create(r.Real(0, 2), CCPoint(r.Real(-300, 300), r.Real(-300, 300)), r.Real(-80, 80),
                                     static_cast<unsigned>(r.Int(0, 5)));
         },
         p},
        {"BezierBy",
         [](Random& r, Subject*) {
             ccBezierConfig c;
             c.controlPoint_1 = CCPoint(r.Real(-300, 300), r.Real(-300, 300));
             c.controlPoint_2 = CCPoint(r.Real(-300, 300), r.Real(-300, 300));
             c.endPosition = CCPoint(r.Real(-300, 300), r.Real(-300, 300));
             return CCBezierBy::create(r.Real(0, 2), c);
         },
         p},
        {"ScaleBy",
         [](Random& r, Subject* s) {
             // Start and factors carry random signs, so mirrored scales are covered. A start of 5
             // and a factor of 4 reach 20 on the way, and the scale entries allow 0.004.
             s->setScale(r.Real(0.2f, 5) * r.Sign());
             return CCScaleBy::create(r.Real(0, 2), r.Real(0.25f, 4) * r.Sign(), r.Real(0.25f, 4) * r.Sign());
         },
         with(with(p, 6, 0.004f), 7, 0.004f)},
        {"TintBy",
         [](Random& r, Subject* s) {
             const int red = r.Int(0, 255), green = r.Int(0, 255), blue = r.Int(0, 255);
             s->setColor(ccc3(static_cast<GLubyte>(red), static_cast<GLubyte>(green), static_cast<GLubyte>(blue)));
             // Each delta lies in [−c, 255 − c] for its channel value c, so the tinted colour
             // never wraps past 0 or 255. For example, red 200 allows −200 to 55.
             return CCTintBy::create(r.Real(0, 2), static_cast<GLshort>(r.Int(-red, 255 - red)),
                                     static_cast<GLshort>(r.Int(-green, 255 - green)),
                                     static_cast<GLshort>(r.Int(-blue, 255 - blue)));
         },
         p},
        {"CardinalSplineBy",
         [](Random& r, Subject*) {
             CCPointArray* points = CCPointArray::create(6);
             // The path starts at the origin with one to five more points and a tension in [−1,
             // 1). Position allows 2e-3.
             points->addControlPoint(CCPoint(0, 0));
             const int n = r.Int(1, 5);
             for (int i = 0; i < n; ++i) points->addControlPoint(CCPoint(r.Real(-300, 300), r.Real(-300, 300)));
             return CCCardinalSplineBy::create(r.Real(0, 2), points, r.Real(-1, 1));
         },
         {2e-3f, 2e-3f, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
    };

    // The loop runs 150 seeds times eight kinds. Each kind gets its own Random(seed), so its draws
    // do not depend on how many draws the kinds before it used.
    for (unsigned seed = 1; seed <= 150; ++seed) {
        for (const Kind& kind : kinds) {
            SCOPED_TRACE(testing::Message() << kind.name << " seed " << seed);
            Random random(seed);
            Subject* node = Subject::make();
            node->setPosition(CCPoint(random.Real(-400, 400), random.Real(-400, 400)));
            CCActionInterval* action = kind.make(random, node);
            // Captured after make, so a start state set by make is what the round trip must
            // restore.
            const std::vector<float> start = State(node);
            RunToEnd(action, node, random);
            CCActionInterval* back = action->reverse();
            ASSERT_NE(back, nullptr);
            RunToEnd(back, node, random);
            const std::vector<float> end = State(node);
            for (size_t i = 0; i < start.size(); ++i)
                ASSERT_NEAR(end[i], start[i], kind.tolerance[i] + 1e-5f * std::fabs(start[i])) << "entry " << i;
            // An ASSERT inside RunToEnd returns only from that function, so this check ends the
            // test at the first fatal failure, skipping the pool pop.
            if (HasFatalFailure()) return;
        }
        // Pops the autorelease pool after each seed, so that seed's nodes and actions are let go
        // before the next one.
        CCPoolManager::sharedPoolManager()->pop();
    }
}

TEST_F(TransformReverse, ToActionsEndOnTheirDestination) {
    for (unsigned seed = 1; seed <= 150; ++seed) {
        SCOPED_TRACE(testing::Message() << "seed " << seed);
        Random random(seed);
        Subject* node = Subject::make();
        node->setPosition(CCPoint(random.Real(-400, 400), random.Real(-400, 400)));
        // Rotation Y and both skews start well past a whole turn, so the To actions' reductions
        // are exercised.
        node->setRotationX(random.Real(-170, 170));
        node->setRotationY(random.Real(-720, 720));
        node->setSkewX(random.Real(-720, 720));
        node->setSkewY(random.Real(-720, 720));
        node->setScale(random.Real(-3, 3));
        node->setOpacity(static_cast<GLubyte>(random.Int(0, 255)));
        node->setColor(ccc3(static_cast<GLubyte>(random.Int(0, 255)), 7, 200));

        const CCPoint to(random.Real(-400, 400), random.Real(-400, 400));
        RunToEnd(CCMoveTo::create(random.Real(0, 2), to), node, random);
        // The tolerance is 1e-3 of the destination's size, floored at 1e-3: x = 300 allows 0.3,
        // and x = 0.5 allows 0.001.
        EXPECT_NEAR(node->getPosition().x, to.x, 1e-3f * std::max(1.0f, std::fabs(to.x)));
        EXPECT_NEAR(node->getPosition().y, to.y, 1e-3f * std::max(1.0f, std::fabs(to.y)));

        const float sx = random.Real(-4, 4), sy = random.Real(-4, 4);
        RunToEnd(CCScaleTo::create(random.Real(0, 2), sx, sy), node, random);
        EXPECT_NEAR(node->getScaleX(), sx, 0.0011f);
        EXPECT_NEAR(node->getScaleY(), sy, 0.0011f);

        // Rotations and skews reach the destination modulo a whole turn (the
        // start is reduced, the change corrected by a turn).
        const float angle = random.Real(-180, 180), skewX = random.Real(-90, 90), skewY = random.Real(-180, 180);
        RunToEnd(CCRotateTo::create(random.Real(0, 2), angle), node, random);
        // std::remainder maps the difference into [−180, 180], so ends a whole turn apart count as
        // equal: 370 against 10 gives 0.
        EXPECT_NEAR(std::remainder(node->getRotationX() - angle, 360.0f), 0, 0.0011f);
        EXPECT_NEAR(std::remainder(node->getRotationY() - angle, 360.0f), 0, 0.0011f);
        RunToEnd(CCSkewTo::create(random.Real(0, 2), skewX, skewY), node, random);
        EXPECT_NEAR(std::remainder(node->getSkewX() - skewX, 360.0f), 0, 1e-3f);
        EXPECT_NEAR(std::remainder(node->getSkewY() - skewY, 360.0f), 0, 1e-3f);

        const GLubyte opacity = static_cast<GLubyte>(random.Int(0, 255));
        RunToEnd(CCFadeTo::create(random.Real(0, 2), opacity), node, random);
        EXPECT_EQ(node->getOpacity(), opacity);
        // Fade-in ends at 255 and fade-out at 0, whatever opacity the previous action left.
        RunToEnd(CCFadeIn::create(random.Real(0, 2)), node, random);
        EXPECT_EQ(node->getOpacity(), 255);
        RunToEnd(CCFadeOut::create(random.Real(0, 2)), node, random);
        EXPECT_EQ(node->getOpacity(), 0);
        const GLubyte r = static_cast<GLubyte>(random.Int(0, 255)), g = static_cast<GLubyte>(random.Int(0, 255));
        RunToEnd(CCTintTo::create(random.Real(0, 2), r, g, 3), node, random);
        EXPECT_EQ(node->getColor().r, r);
        EXPECT_EQ(node->getColor().g, g);
        EXPECT_EQ(node->getColor().b, 3);

        const float from = random.Real(-100, 100), end = random.Real(-100, 100);
        RunToEnd(CCActionTween::create(random.Real(0, 2), "v", from, end), node, random);
        // Exact equality, so the last value delivered must be end to the bit.
        EXPECT_EQ(node->tween, end);

        CCPointArray* points = CCPointArray::create(4);
        for (int i = random.Int(1, 5); i > 0; --i) points->addControlPoint(CCPoint(random.Real(-300, 300), random.Real(-300, 300)));
        // Read before running, since the spline To must end exactly on its last control point.
        const CCPoint last = points->getControlPointAtIndex(points->count() - 1);
        RunToEnd(CCCardinalSplineTo::create(random.Real(0, 2), points, random.Real(-1, 1)), node, random);
        EXPECT_EQ(node->getPosition().x, last.x);
        EXPECT_EQ(node->getPosition().y, last.y);
        // points->reverse() yields the same points back to front, so the Catmull-Rom run ends on
        // the original first point. Only x is checked.
        RunToEnd(CCCatmullRomTo::create(random.Real(0, 2), points->reverse()), node, random);
        EXPECT_EQ(node->getPosition().x, points->getControlPointAtIndex(0).x);
        // HasFailure also counts EXPECT failures, so the loop stops at the first seed that fails
        // anything.
        if (HasFailure()) return;
        CCPoolManager::sharedPoolManager()->pop();
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
