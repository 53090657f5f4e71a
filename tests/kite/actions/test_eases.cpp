// Eases: what each curve hands its inner action at the points where a slip
// shows (ends, the exponential's off-by-0.001 end, the bounce bounds, the
// back curves' overshoot), the elastic period of 0 (the in-out substitute
// kept by copies and reverses; no NaN from the in and out curves), reverses
// and copies of every class, and the wrapper's contract with its inner
// action: duration frozen at creation, never stepped, both stops passed on.
#include <gtest/gtest.h>

#include <cfloat>
#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <typeindex>
#include <vector>

#include "kite/actions/CCActionEase.h"
#include "tests/kite/actions/action_fixture.h"
#include "tests/support/interval_probe.h"

namespace kite {
namespace test {
namespace {

using EaseTest = ActionTest;
using Make = std::function<CCActionEase*(CCActionInterval*)>;

// What the ease hands its inner action at progress t.
float Mapped(CCActionEase* ease, float t) {
    // Each ease here wraps an IntervalProbe, so the cast holds; update(t) passes the eased value
    // to the inner action's update, and the probe keeps it in last, which is what this returns.
    auto* inner = static_cast<IntervalProbe*>(ease->getInnerAction());
    ease->update(t);
    return inner->last;
}

// A fresh probe of duration 1 per call, so no earlier update leaks into the next case.
CCActionEase* Around(const Make& make) { return make(IntervalProbe::make("inner", 1)); }

TEST_F(EaseTest, CurvesAtTheirTellingPoints) {
    struct Case {
        const char* name;
        Make make;
        float t;
        float expected;
        float tolerance;  // 0: exact
    };
    // Worked values: EaseIn rate 2 at 0.5 gives 0.5 squared, 0.25; EaseOut rate 2 at 0.25 gives
    // its square root, 0.5; EaseInOut rate 2 at 0.25 doubles t to 0.5 and halves its square,
    // 0.125, and at 0.75 gives 1 minus that, 0.875. The exponential in-out misses both ends by
    // 0.00048828125, which is 2 to the -11, while the plain base classes hand t through unchanged.
    const Case cases[] = {
        {"ExponentialIn at 0", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, 0, 0, 0},
        {"ExponentialIn ends at 0.999", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, 1, 0.999f, 0},
        {"ExponentialOut at 0", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, 0, 0, 0},
        {"ExponentialOut at 1", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, 1, 1, 0},
        {"ExponentialInOut at 0", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, 0,
         0.00048828125f, 0},
        {"ExponentialInOut at 1", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); }, 1,
         0.99951171875f, 0},
        {"BounceOut at 1", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, 1, 1, 0},
        {"BounceIn at 0", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, 0, 0, 0},
        {"BackIn dips", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, 0.42f, -0.1f, 0.005f},
        {"BackOut overshoots", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, 0.58f, 1.1f, 0.005f},
        {"BackInOut ends at 1", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, 1, 1, 0},
        {"EaseIn rate 2", [](CCActionInterval* a) { return CCEaseIn::create(a, 2); }, 0.5f, 0.25f, 0},
        {"EaseOut rate 2", [](CCActionInterval* a) { return CCEaseOut::create(a, 2); }, 0.25f, 0.5f, 0},
        {"EaseInOut rate 2, first half", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, 0.25f,
         0.125f, 0},
        {"EaseInOut rate 2, second half", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, 0.75f,
         0.875f, 0},
        {"SineInOut at 0.5", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); }, 0.5f, 0.5f, 1e-7f},
        {"wrapper passes t", [](CCActionInterval* a) { return CCActionEase::create(a); }, 0.3f, 0.3f, 0},
        {"rate base passes t", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 3); }, 0.3f, 0.3f, 0},
        {"elastic base passes t", [](CCActionInterval* a) { return CCEaseElastic::create(a); }, 0.3f, 0.3f, 0},
        {"bounce base passes t", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, 0.3f, 0.3f, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float got = Mapped(Around(c.make), c.t);
        // A zero tolerance demands bit-for-bit equality, so an end value that is off by one float
        // fails here.
        if (c.tolerance == 0) {
            EXPECT_EQ(got, c.expected);
        } else {
            EXPECT_NEAR(got, c.expected, c.tolerance);
        }
    }
}

TEST_F(EaseTest, ElasticEndsArePassedThroughWhateverThePeriod) {
    // Each factory builds its own probe, so every period starts from a new ease.
    const std::vector<std::function<CCActionEase*(float)>> makes = {
        [](float p) { return CCEaseElasticIn::create(IntervalProbe::make("i", 1), p); },
        [](float p) { return CCEaseElasticOut::create(IntervalProbe::make("i", 1), p); },
        [](float p) { return CCEaseElasticInOut::create(IntervalProbe::make("i", 1), p); },
    };
    for (size_t i = 0; i < makes.size(); ++i) {
        // A period of 0 is included so the ends and the sweep below are checked on the value that
        // gets substituted later.
        for (float period : {0.3f, 0.0f, 0.45f, 2.0f}) {
            SCOPED_TRACE(testing::Message() << "curve " << i << " period " << period);
            CCActionEase* ease = makes[i](period);
            EXPECT_EQ(Mapped(ease, 0), 0);
            EXPECT_EQ(Mapped(ease, 1), 1);
            // Only t of 0 and 1 have run so far; the period must still be the given one, 0
            // included.
            EXPECT_EQ(static_cast<CCEaseElastic*>(ease)->getPeriod(), period) << "the ends store nothing";
            // Interior points 0.01 to 0.99 must all be finite; for a period of 0 the first of them
            // is the first update that can replace it.
            for (int k = 1; k < 100; ++k) {
                const float v = Mapped(ease, k / 100.0f);
                ASSERT_TRUE(std::isfinite(v)) << "t " << k / 100.0f;
            }
        }
    }
}

TEST_F(EaseTest, ZeroPeriodIsReplacedAtTheFirstInnerUpdate) {
    struct Case {
        const char* name;
        std::function<CCEaseElastic*(CCActionInterval*)> make;
        // The period expected after the first interior update when 0 was given.
        float substitute;
    };
    const Case cases[] = {
        {"InOut", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0); }, 0.45000002f},
        {"In", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0); }, 0.3f},
        {"Out", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0); }, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCEaseElastic* ease = c.make(IntervalProbe::make("i", 1));
        EXPECT_EQ(ease->getPeriod(), 0);
        // 0.25 is interior, so this update is the one that stores the substitute.
        ease->update(0.25f);
        EXPECT_EQ(ease->getPeriod(), c.substitute);
        // The copy must carry the substitute, not the 0 given at creation.
        auto* copy = static_cast<CCEaseElastic*>(ease->copy());
        EXPECT_EQ(copy->getPeriod(), c.substitute);
        copy->release();
        // dynamic_cast, not static_cast, so a reverse that is not an elastic class fails the next
        // assert instead of reading a bad period.
        auto* reversed = dynamic_cast<CCEaseElastic*>(ease->reverse());
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(reversed->getPeriod(), c.substitute);
    }
}

TEST_F(EaseTest, BounceIsOneOnBothSidesOfEachBound) {
    CCEaseBounce* bounce = CCEaseBounce::create(IntervalProbe::make("i", 1));
    // The three bounds split bounceTime into its pieces; the curve must be continuous there, so
    // both neighbours of each bound come out near 1.
    for (double bound : {1 / 2.75, 2 / 2.75, 2.5 / 2.75}) {
        SCOPED_TRACE(bound);
        // The last float below the bound and the first at or above it.
        float above = static_cast<float>(bound);
        if (static_cast<double>(above) < bound) above = std::nextafter(above, 2.0f);
        // The float just under above, so the pair straddles the bound with nothing between them.
        const float below = std::nextafter(above, 0.0f);
        ASSERT_LT(static_cast<double>(below), bound);
        EXPECT_NEAR(bounce->bounceTime(below), 1.0f, 2e-6f);
        EXPECT_NEAR(bounce->bounceTime(above), 1.0f, 2e-6f);
    }
    EXPECT_EQ(bounce->bounceTime(0), 0);
    // The expected value at 1 is spelt as the last piece's arithmetic in float, so the comparison
    // pins that computation rather than a rounded 1.
    EXPECT_EQ(bounce->bounceTime(1), 7.5625f * (1 - 0.95454544f) * (1 - 0.95454544f) + 0.984375f);
}

// Every class: its reverse's class and parameter, and whether its copy keeps
// the tag (only the wrapper runs the interval copy).
TEST_F(EaseTest, ReversesAndCopiesOfEveryClass) {
    struct Case {
        const char* name;
        Make make;
        std::type_index reverse;
        float parameter;  // the reverse's rate or period; 0 for none
    };
    // Rates reverse to their reciprocal (2 gives 0.5) except InOut, which keeps 2; the In and Out
    // curves swap class, the InOut ones reverse to themselves, and the elastic ones keep their 0.4
    // period.
    const Case cases[] = {
        {"Ease", [](CCActionInterval* a) { return CCActionEase::create(a); }, typeid(CCActionEase), 0},
        {"Rate 2", [](CCActionInterval* a) { return CCEaseRateAction::create(a, 2); }, typeid(CCEaseRateAction), 0.5f},
        {"In 2", [](CCActionInterval* a) { return CCEaseIn::create(a, 2); }, typeid(CCEaseIn), 0.5f},
        {"Out 2", [](CCActionInterval* a) { return CCEaseOut::create(a, 2); }, typeid(CCEaseOut), 0.5f},
        {"InOut 2", [](CCActionInterval* a) { return CCEaseInOut::create(a, 2); }, typeid(CCEaseInOut), 2},
        {"ExpIn", [](CCActionInterval* a) { return CCEaseExponentialIn::create(a); }, typeid(CCEaseExponentialOut), 0},
        {"ExpOut", [](CCActionInterval* a) { return CCEaseExponentialOut::create(a); }, typeid(CCEaseExponentialIn), 0},
        {"ExpInOut", [](CCActionInterval* a) { return CCEaseExponentialInOut::create(a); },
         typeid(CCEaseExponentialInOut), 0},
        {"SineIn", [](CCActionInterval* a) { return CCEaseSineIn::create(a); }, typeid(CCEaseSineOut), 0},
        {"SineOut", [](CCActionInterval* a) { return CCEaseSineOut::create(a); }, typeid(CCEaseSineIn), 0},
        {"SineInOut", [](CCActionInterval* a) { return CCEaseSineInOut::create(a); }, typeid(CCEaseSineInOut), 0},
        {"ElasticIn", [](CCActionInterval* a) { return CCEaseElasticIn::create(a, 0.4f); }, typeid(CCEaseElasticOut),
         0.4f},
        {"ElasticOut", [](CCActionInterval* a) { return CCEaseElasticOut::create(a, 0.4f); }, typeid(CCEaseElasticIn),
         0.4f},
        {"ElasticInOut", [](CCActionInterval* a) { return CCEaseElasticInOut::create(a, 0.4f); },
         typeid(CCEaseElasticInOut), 0.4f},
        {"Bounce", [](CCActionInterval* a) { return CCEaseBounce::create(a); }, typeid(CCEaseBounce), 0},
        {"BounceIn", [](CCActionInterval* a) { return CCEaseBounceIn::create(a); }, typeid(CCEaseBounceOut), 0},
        {"BounceOut", [](CCActionInterval* a) { return CCEaseBounceOut::create(a); }, typeid(CCEaseBounceIn), 0},
        {"BounceInOut", [](CCActionInterval* a) { return CCEaseBounceInOut::create(a); }, typeid(CCEaseBounceInOut),
         0},
        {"BackIn", [](CCActionInterval* a) { return CCEaseBackIn::create(a); }, typeid(CCEaseBackOut), 0},
        {"BackOut", [](CCActionInterval* a) { return CCEaseBackOut::create(a); }, typeid(CCEaseBackIn), 0},
        {"BackInOut", [](CCActionInterval* a) { return CCEaseBackInOut::create(a); }, typeid(CCEaseBackInOut), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Duration 2 and tag 7 are the values the copy checks below look for.
        CCActionEase* ease = c.make(IntervalProbe::make("i", 2));
        ease->setTag(7);

        CCActionInterval* reversed = ease->reverse();
        ASSERT_NE(reversed, nullptr);
        EXPECT_EQ(std::type_index(typeid(*reversed)), c.reverse);
        auto* inner = dynamic_cast<IntervalProbe*>(static_cast<CCActionEase*>(reversed)->getInnerAction());
        ASSERT_NE(inner, nullptr);
        // The expected name is the inner action's own reverse, not the original probe under a new
        // ease.
        EXPECT_EQ(inner->name(), "i'") << "around the inner action's reverse";
        if (auto* rate = dynamic_cast<CCEaseRateAction*>(reversed)) {
            EXPECT_EQ(rate->getRate(), c.parameter);
        }
        if (auto* elastic = dynamic_cast<CCEaseElastic*>(reversed)) {
            EXPECT_EQ(elastic->getPeriod(), c.parameter);
        }

        auto* copy = static_cast<CCActionEase*>(ease->copy());
        EXPECT_EQ(std::type_index(typeid(*copy)), std::type_index(typeid(*ease)));
        EXPECT_EQ(copy->getTag(), typeid(*ease) == typeid(CCActionEase) ? 7 : -1);
        // The copy's duration comes from the inner action's 2, whichever class copies it.
        EXPECT_EQ(copy->getDuration(), 2);
        // A copy must own a separate inner action, or stepping one would move the other.
        EXPECT_NE(copy->getInnerAction(), ease->getInnerAction());
        if (auto* rate = dynamic_cast<CCEaseRateAction*>(copy)) {
            EXPECT_EQ(rate->getRate(), static_cast<CCEaseRateAction*>(ease)->getRate());
        }
        if (auto* elastic = dynamic_cast<CCEaseElastic*>(copy)) {
            EXPECT_EQ(elastic->getPeriod(), static_cast<CCEaseElastic*>(ease)->getPeriod());
        }
        copy->release();
    }

    // The log is captured so the assertion texts that come with the null reverses can be checked.
    LogCapture log;
    // The elastic base class has no reverse of its own: it yields null and logs an assertion.
    EXPECT_EQ(CCEaseElastic::create(IntervalProbe::make("i", 1))->reverse(), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(0) Override me"));
    log.Clear();
    // A plain interval has no reverse, so the ease is built around null, which fails its pAction
    // assertion and yields null too; both messages must appear.
    EXPECT_EQ(CCEaseIn::create(CCActionInterval::create(1), 2)->reverse(), nullptr) << "no reverse inside";
    EXPECT_TRUE(log.Contains("reverse not implemented"));
    EXPECT_TRUE(log.Contains("pAction != NULL"));
}

TEST_F(EaseTest, NullInnerActionMakesNothing) {
    const std::vector<std::function<CCActionInterval*()>> makes = {
        [] { return CCActionEase::create(nullptr); },         [] { return CCEaseRateAction::create(nullptr, 2); },
        [] { return CCEaseIn::create(nullptr, 2); },          [] { return CCEaseOut::create(nullptr, 2); },
        [] { return CCEaseInOut::create(nullptr, 2); },       [] { return CCEaseExponentialIn::create(nullptr); },
        [] { return CCEaseExponentialOut::create(nullptr); }, [] { return CCEaseExponentialInOut::create(nullptr); },
        [] { return CCEaseSineIn::create(nullptr); },         [] { return CCEaseSineOut::create(nullptr); },
        [] { return CCEaseSineInOut::create(nullptr); },      [] { return CCEaseElastic::create(nullptr); },
        [] { return CCEaseElasticIn::create(nullptr); },      [] { return CCEaseElasticOut::create(nullptr, 1); },
        [] { return CCEaseElasticInOut::create(nullptr); },   [] { return CCEaseBounce::create(nullptr); },
        [] { return CCEaseBounceIn::create(nullptr); },       [] { return CCEaseBounceOut::create(nullptr); },
        [] { return CCEaseBounceInOut::create(nullptr); },    [] { return CCEaseBackIn::create(nullptr); },
        [] { return CCEaseBackOut::create(nullptr); },        [] { return CCEaseBackInOut::create(nullptr); },
    };
    LogCapture log;
    // The index is streamed so a failure names the factory that returned something.
    for (size_t i = 0; i < makes.size(); ++i) EXPECT_EQ(makes[i](), nullptr) << i;
    // One assertion line per factory, so a factory that returns null without asserting, or asserts
    // twice, changes the count.
    EXPECT_EQ(CountLines(log, "assertion failed:(pAction != NULL)"), makes.size());
}

TEST_F(EaseTest, InnerActionRunsOnlyThroughTheEase) {
    CCNode* node = RunningNode();
    // The probe lasts 0.5 s and writes its starts and stops into the fixture's journal.
    IntervalProbe* inner = IntervalProbe::make("inner", 0.5f, &journal);
    CCEaseInOut* ease = CCEaseInOut::create(inner, 2);
    // Changing the inner duration after creation must not reach the ease, which copied 0.5 when it
    // was made.
    inner->setDuration(4);
    EXPECT_EQ(ease->getDuration(), 0.5f) << "taken at creation, not followed";
    node->runAction(ease);
    // At 0.1 s a frame the 0.5 s ease finishes in a few frames; the cap of 40 stops a stuck action
    // from looping forever.
    for (int frame = 0; frame < 40 && node->numberOfRunningActions() > 0; ++frame) manager->update(0.1f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    // Elapsed stays 0 because the ease drives the inner action only through update, never through
    // step.
    EXPECT_EQ(inner->getElapsed(), 0) << "never stepped";
    EXPECT_EQ(inner->starts, 1);
    // The last value handed in is 1, so the inner action saw the end of its curve.
    EXPECT_EQ(inner->last, 1);
    // The manager stops the finished ease twice and each stop reaches the inner action, so the
    // journal holds two stops.
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "stop inner"), 2) << "both stops of the manager";
    EXPECT_EQ(journal.front(), "start inner");
}

}  // namespace
}  // namespace test
}  // namespace kite
