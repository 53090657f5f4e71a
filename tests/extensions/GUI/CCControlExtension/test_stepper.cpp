// The stepper on a running director: a 40 x 30 minus part and a 50 x 30
// plus part, touched through the dispatcher and held over frames of 1/60 s,
// so the autorepeat runs on the real scheduler. Covered: the defaults and
// the labels' colours, taps at and past the ends with and without wrapping,
// the timing of a held part (the ticks it steps at, the release's own
// step), dragging out and back in, a cancelled hold, the range and step
// setters' refusals, NaN, a touch inside a hidden parent and a stepper let
// go while held.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlStepper.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "tests/extensions/GUI/CCControlExtension/values_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlStepper;

// The red channel of a part's label colour, as MinusShade and PlusShade read it. A part that can
// step no further shows kExhausted, and the other part shows kActive.
const int kExhausted = 147;
const int kActive = 55;

// The stepper tests share a scene. Journal.Listen records each of a stepper's events as an "ev=N"
// line, and Take returns and clears them.
class Stepper : public ValuesTest {
protected:
    CCControlStepper* Make(CCNode* parent = nullptr) {
        // The minus image comes first and the plus image second. The parts sit side by side, so
        // minus covers x 0..40 and plus covers 40..90.
        CCControlStepper* stepper = CCControlStepper::create(Solid(40, 30, 0x808080FFu), Solid(50, 30, 0x606060FFu));
        // Uses EXPECT rather than ASSERT because gtest's ASSERT can only be used in a function
        // returning void. Callers check for null themselves.
        EXPECT_NE(stepper, nullptr);
        if (!stepper) return nullptr;
        (parent ? parent : scene)->addChild(stepper);
        journal.Listen(stepper);
        return stepper;
    }
    static int MinusShade(CCControlStepper* s) { return s->getMinusLabel()->getColor().r; }
    static int PlusShade(CCControlStepper* s) { return s->getPlusLabel()->getColor().r; }
    // Points on the two parts, in the stepper's space.
    void TapMinus(CCControlStepper* s) { TapOn(s, 20, 15); }
    // 65 is the centre of the plus part, 40 + 50/2. The 20 used for minus is the centre of the
    // 40-wide minus part.
    void TapPlus(CCControlStepper* s) { TapOn(s, 65, 15); }
    // Runs frames 0 to `last` and notes those in which the value changed.
    // Frame 0 is the one a touch just made lands in (its timers start
    // counting there), as kite_ui numbers input and ticks.
    std::vector<int> HoldFor(CCControlStepper* s, int last) {
        std::vector<int> steps;
        for (int frame = 0; frame <= last; ++frame) {
            const double before = s->getValue();
            Tick();
            if (s->getValue() != before) steps.push_back(frame);
        }
        return steps;
    }

    Journal journal;
};

TEST_F(Stepper, DefaultsSizeAndLabels) {
    CCControlStepper* s = Make();
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->getTypeName(), "CCControlStepper");
    EXPECT_EQ(s->getValue(), 0);
    EXPECT_EQ(s->getMinimumValue(), 0);
    EXPECT_EQ(s->getMaximumValue(), 100);
    EXPECT_EQ(s->getStepValue(), 1);
    EXPECT_FALSE(s->getWraps());
    EXPECT_TRUE(s->isContinuous());
    EXPECT_EQ(s->getContentSize().width, 90) << "the two parts side by side";
    EXPECT_EQ(s->getContentSize().height, 30);
    // The plus sprite's x is its centre: the minus width 40 plus half its own 50.
    EXPECT_EQ(s->getPlusSprite()->getPosition().x, 65);
    EXPECT_EQ(s->getMinusLabel()->getParent(), s->getMinusSprite());
    // The label sits at the centre of its part sprite, half of 40, in that sprite's space.
    EXPECT_EQ(s->getMinusLabel()->getPosition().x, 20);
    EXPECT_EQ(MinusShade(s), kExhausted) << "at the minimum the minus part can go no further";
    EXPECT_EQ(PlusShade(s), kActive);
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(Stepper, TapsStepOnceAndStopOrWrapAtTheEnds) {
    struct Case {
        const char* name;
        bool wraps;
        double from;
        bool plus;
        double to;
        int minusShade, plusShade;
    };
    // Without wrapping, a part at its end leaves the value where it is and shows exhausted. With
    // wrapping, minus at 0 goes to 100 and plus at 100 goes to 0, and neither part shows
    // exhausted.
    const Case cases[] = {
        {"plus at 0", false, 0, true, 1, kActive, kActive},
        {"minus at 0 stays", false, 0, false, 0, kExhausted, kActive},
        {"plus at 100 stays", false, 100, true, 100, kActive, kExhausted},
        {"wrapping minus at 0", true, 0, false, 100, kActive, kActive},
        {"wrapping plus at 100", true, 100, true, 0, kActive, kActive},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCControlStepper* s = Make();
        ASSERT_NE(s, nullptr);
        s->setWraps(c.wraps);
        // setValue sends its own event, and Take drains it so the tap's line is checked alone.
        s->setValue(c.from);
        journal.Take();
        c.plus ? TapPlus(s) : TapMinus(s);
        EXPECT_EQ(s->getValue(), c.to);
        EXPECT_EQ(journal.Take(), Lines{"ev=256"}) << "one event, also when the value stays";
        EXPECT_EQ(MinusShade(s), c.minusShade);
        EXPECT_EQ(PlusShade(s), c.plusShade);
        // Takes this stepper out of the scene, so the next case's taps reach only its own stepper.
        s->removeFromParent();
    }
}

TEST_F(Stepper, SetValueClampsAndLightsTheExhaustedPart) {
    CCControlStepper* s = Make();
    ASSERT_NE(s, nullptr);
    // 250 is clamped to the maximum 100, which exhausts the plus part and frees the minus part.
    s->setValue(250);
    EXPECT_EQ(s->getValue(), 100);
    EXPECT_EQ(PlusShade(s), kExhausted);
    EXPECT_EQ(MinusShade(s), kActive);
    s->setValueWithSendingEvent(-3, false);
    EXPECT_EQ(s->getValue(), 0);
    // The one line is from setValue(250). The clamp to 0 with sending off adds none.
    EXPECT_EQ(journal.Take(), Lines{"ev=256"}) << "the silent form sends nothing";
}

TEST_F(Stepper, HoldingAPartStepsSlowlyThenFastAndTheReleaseStepsOnceMore) {
    CCControlStepper* s = Make();
    ASSERT_NE(s, nullptr);
    fingers.Began({On(s, 1, 65, 15)});
    EXPECT_EQ(s->getPlusSprite()->getColor().r, 166) << "the held part is grey";
    EXPECT_EQ(s->getMinusSprite()->getColor().r, 255);
    // 2.3 s: 0.45, 0.90, 1.35, 1.80 s, then every 0.15 s from 2.25 s.
    EXPECT_EQ(HoldFor(s, 138), (std::vector<int>{27, 54, 81, 108, 135}));
    EXPECT_EQ(s->getValue(), 5);
    fingers.Ended({On(s, 1, 65, 15)});
    EXPECT_EQ(s->getValue(), 6) << "the release makes a step of its own";
    EXPECT_EQ(s->getPlusSprite()->getColor().r, 255);
    // Six lines: five repeated steps and the release's step. The touch's start sends none.
    EXPECT_EQ(journal.Take().size(), 6u);
    EXPECT_TRUE(HoldFor(s, 60).empty()) << "the repeat stops with the touch";
}

TEST_F(Stepper, DraggingOutStopsTheRepeatAndBackInRestartsItFromItsFirstDelay) {
    CCControlStepper* s = Make();
    ASSERT_NE(s, nullptr);
    fingers.Began({On(s, 1, 65, 15)});
    EXPECT_EQ(HoldFor(s, 30), std::vector<int>{27});
    // y 80 is above the 30-high stepper, so no part is touched, the highlight goes and the repeat
    // stops.
    fingers.Moved({On(s, 1, 65, 80)});
    EXPECT_EQ(s->getTouchedPart(), CCControlStepper::kPartNone);
    EXPECT_EQ(s->getPlusSprite()->getColor().r, 255);
    EXPECT_TRUE(HoldFor(s, 60).empty());
    fingers.Moved({On(s, 1, 65, 15)});
    // Coming back restarts the timer, so the step again comes at frame 27, bringing the value to
    // 2.
    EXPECT_EQ(HoldFor(s, 30), std::vector<int>{27}) << "0.45 s again after coming back";
    fingers.Moved({On(s, 1, 20, 15)});
    EXPECT_EQ(s->getTouchedPart(), CCControlStepper::kPartMinus) << "moving onto the other part switches";
    EXPECT_EQ(s->getMinusSprite()->getColor().r, 166);
    // The release is outside both parts, so the value stays at the two repeated steps.
    fingers.Ended({On(s, 1, 65, 80)});
    EXPECT_EQ(s->getValue(), 2) << "a release outside makes no step";
}

TEST_F(Stepper, ACancelledHoldStopsRepeatingAndReportsTheCancel) {
    CCControlStepper* s = Make();
    ASSERT_NE(s, nullptr);
    fingers.Began({On(s, 1, 65, 15)});
    EXPECT_EQ(HoldFor(s, 30), std::vector<int>{27});
    fingers.Cancelled({On(s, 1, 65, 15)});
    // The step at frame 27 and then the cancel's own line.
    EXPECT_EQ(journal.Take(), (Lines{"ev=256", "ev=128"}));
    EXPECT_TRUE(HoldFor(s, 120).empty()) << "no finger, no steps";
    EXPECT_EQ(s->getPlusSprite()->getColor().r, 255);
    EXPECT_EQ(s->getValue(), 1);
}

TEST_F(Stepper, HoldingAnExhaustedPartHighlightsNothingButItsReleaseStillReports) {
    CCControlStepper* s = Make();
    ASSERT_NE(s, nullptr);
    // The minus part is exhausted at 0, so the touch selects no part and nothing repeats. The
    // release still sends one event.
    fingers.Began({On(s, 1, 20, 15)});
    EXPECT_EQ(s->getTouchedPart(), CCControlStepper::kPartNone);
    EXPECT_EQ(s->getMinusSprite()->getColor().r, 255);
    EXPECT_TRUE(HoldFor(s, 60).empty());
    fingers.Ended({On(s, 1, 20, 15)});
    EXPECT_EQ(s->getValue(), 0);
    EXPECT_EQ(journal.Take(), Lines{"ev=256"});
}

TEST_F(Stepper, BadRangesAndStepsAreReportedAndStored) {
    CCControlStepper* s = Make();
    ASSERT_NE(s, nullptr);
    // Each bad setting logs an assertion line and is stored anyway. The minimum of 200 pulls the
    // value from 0 up to 200, and a maximum of 150 below it and a step of 0 are kept as given.
    s->setMinimumValue(200);
    EXPECT_TRUE(log.Contains("assertion failed:(0) Must be numerically less than maximumValue."));
    EXPECT_EQ(s->getMinimumValue(), 200);
    EXPECT_EQ(s->getValue(), 200) << "below the new minimum, clamped up";
    s->setMaximumValue(150);
    EXPECT_TRUE(log.Contains("assertion failed:(0) Must be numerically greater than minimumValue."));
    EXPECT_EQ(s->getMaximumValue(), 150);
    s->setStepValue(0);
    EXPECT_TRUE(log.Contains("assertion failed:(0) Must be numerically greater than 0."));
    EXPECT_EQ(s->getStepValue(), 0);

    log.Clear();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    CCControlStepper* t = Make();
    ASSERT_NE(t, nullptr);
    // All four NaN calls are logged and ignored. The later tap then steps from 0 to 1 with the
    // default step.
    t->setValue(nan);
    t->setMinimumValue(nan);
    t->setMaximumValue(nan);
    t->setStepValue(nan);
    EXPECT_EQ(log.Count(), 4u);
    EXPECT_TRUE(log.Contains("CCControlStepper: the value is not a number"));
    EXPECT_EQ(t->getValue(), 0);
    EXPECT_EQ(t->getMaximumValue(), 100);
    EXPECT_EQ(t->getStepValue(), 1);
    TapPlus(t);
    EXPECT_EQ(t->getValue(), 1);
}

TEST_F(Stepper, VisibilityIsItsOwnNotItsAncestors) {
    CCNode* parent = CCNode::create();
    scene->addChild(parent);
    CCControlStepper* s = Make(parent);
    ASSERT_NE(s, nullptr);
    // Only the stepper's own visibility and enabled flag decide whether it takes a touch. A hidden
    // parent does not.
    parent->setVisible(false);
    TapPlus(s);
    EXPECT_EQ(s->getValue(), 1) << "a visible stepper in a hidden parent takes the touch";
    s->setVisible(false);
    TapPlus(s);
    EXPECT_EQ(s->getValue(), 1) << "a hidden one does not";
    s->setVisible(true);
    s->setEnabled(false);
    TapPlus(s);
    EXPECT_EQ(s->getValue(), 1) << "nor a disabled one";
}

TEST_F(Stepper, AStepperLetGoWhileHeldLeavesNoRepeatBehind) {
    CCControlStepper* s = Make();
    ASSERT_NE(s, nullptr);
    fingers.Began({On(s, 1, 65, 15)});
    Tick(10);
    // Removing with cleanup while plus is held must stop the repeat. The 60 frames after it would
    // otherwise step a stepper no longer in the scene.
    s->removeFromParentAndCleanup(true);
    Tick(60);
    // The end uses a plain finger with id 1 at (0,0) rather than On(s, ...), so it no longer
    // refers to the removed stepper.
    fingers.Ended({Finger{1, 0, 0}});
    SUCCEED() << "no step reached a stepper that is gone";
}

// Calls `react` on every value change of the control it listens to.
class Reaction : public CCObject {
public:
    explicit Reaction(std::function<void()> react) : m_react(std::move(react)) {}
    void On(CCObject*, unsigned int) { m_react(); }

private:
    std::function<void()> m_react;
};

// A held part whose stepper leaves the scene (closed without cleanup and
// shown again), or is disabled or hidden by its own handler, steps no more,
// and its release adds nothing.
TEST_F(Stepper, AHoldEndsWhenTheStepperLeavesIsDisabledOrHidden) {
    struct Case {
        const char* name;
        std::function<void(CCControlStepper*)> interrupt;  // at the first repeated step
    };
    const Case cases[] = {
        {"taken off the scene and put back",
         [this](CCControlStepper* s) {
             // Retains before removing, so the stepper survives while off the scene. It is
             // released once the scene holds it again.
             s->retain();
             s->removeFromParentAndCleanup(false);
             scene->addChild(s);
             s->release();
         }},
        {"disabled", [](CCControlStepper* s) { s->setEnabled(false); }},
        {"hidden", [](CCControlStepper* s) { s->setVisible(false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCControlStepper* s = Make();
        ASSERT_NE(s, nullptr);
        // Only the first value change, the repeated step at frame 27, runs the interruption.
        bool once = false;
        Reaction reaction([&] {
            if (once) return;
            once = true;
            c.interrupt(s);
        });
        s->addTargetWithActionForControlEvents(&reaction, static_cast<extension::SEL_CCControlHandler>(&Reaction::On),
                                               extension::CCControlEventValueChanged);
        fingers.Began({On(s, 1, 65, 15)});
        EXPECT_EQ(HoldFor(s, 30), std::vector<int>{27});
        ASSERT_TRUE(once);
        EXPECT_TRUE(HoldFor(s, 180).empty()) << "no steps with the hold over";
        EXPECT_EQ(s->getPlusSprite()->getColor().r, 255) << "no part looks held";
        fingers.Ended({On(s, 1, 65, 15)});
        EXPECT_EQ(s->getValue(), 1) << "the release adds nothing";
        s->removeTargetWithActionForControlEvents(&reaction, nullptr, extension::CCControlEventValueChanged);
        s->removeFromParentAndCleanup(true);
    }
}

TEST_F(Stepper, MissingSpritesAreReported) {
    // Both missing sprites are logged, yet create returns a stepper that can still store a value.
    CCControlStepper* s = CCControlStepper::create(nullptr, nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(minusSprite) Minus sprite must be not nil"));
    EXPECT_TRUE(log.Contains("assertion failed:(plusSprite) Plus sprite must be not nil"));
    ASSERT_NE(s, nullptr);
    scene->addChild(s);
    s->setValue(3);
    EXPECT_EQ(s->getValue(), 3);
}

}  // namespace
}  // namespace test
}  // namespace kite
