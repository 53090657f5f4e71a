// The potentiometer on a running director: a 40 x 40 track, a radial
// progress timer and a thumb, all at the control's origin (the turning
// centre), turned by a finger moving around it through the dispatcher.
// Covered: the value's picture (fill and rotation), the range setters'
// jumps, quarter turns both ways and the crossing below the centre, the
// strict hit circle, visibility, the disabled thumb, a cancelled turn, and
// NaN.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "extensions/GUI/CCControlExtension/CCControlPotentiometer.h"
#include "kite/misc_nodes/CCProgressTimer.h"
#include "tests/extensions/GUI/CCControlExtension/values_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlPotentiometer;

// Turns degrees into radians in At.
const double kPi = 3.14159265358979323846;

class Potentiometer : public ValuesTest {
protected:
    // Builds a knob with a track and timer of the given size and an 8 x 8 thumb, adds it under
    // parent or the scene, and records its events. The test fails if init fails.
    CCControlPotentiometer* Make(CCNode* parent = nullptr, CCSize size = CCSize(40, 40)) {
        CCControlPotentiometer* knob = new CCControlPotentiometer();
        const bool made = knob->initWithTrackSprite_ProgressTimer_ThumbSprite(
            Solid(int(size.width), int(size.height), 0x404040FFu),
            CCProgressTimer::create(Solid(int(size.width), int(size.height), 0xF08020FFu)), Solid(8, 8, 0xFFFFFFFFu));
        knob->autorelease();
        EXPECT_TRUE(made);
        (parent ? parent : scene)->addChild(knob);
        journal.Listen(knob);
        return knob;
    }
    // A finger at `degrees` clockwise from straight up, 15 from the centre.
    Finger At(CCControlPotentiometer* knob, double degrees) {
        const double radians = degrees * kPi / 180;
        // Worked: 90 degrees gives (15, 0) and 180 gives (0, −15), both 15 points from the knob's
        // origin.
        return On(knob, 1, float(15 * std::sin(radians)), float(15 * std::cos(radians)));
    }
    // Down at `from`, along in steps of 30 degrees or less, then up at `to`.
    void Turn(CCControlPotentiometer* knob, double from, double to) {
        fingers.Began({At(knob, from)});
        // At least one move per 30 degrees: 0 to 90 moves at 30, 60 and 90, and 160 to 200 moves
        // at 180 and 200.
        const int steps = int(std::ceil(std::fabs(to - from) / 30));
        for (int i = 1; i <= steps; ++i) fingers.Moved({At(knob, from + (to - from) * i / steps)});
        fingers.Ended({At(knob, to)});
    }

    Journal journal;
};

TEST_F(Potentiometer, TheValueFillsTheTimerAndTurnsTheThumb) {
    CCControlPotentiometer* knob = Make();
    EXPECT_STREQ(knob->getTypeName(), "CCControlPotentiometer");
    EXPECT_EQ(knob->getValue(), 0);
    EXPECT_EQ(knob->getProgressTimer()->getPercentage(), 0);
    EXPECT_EQ(knob->getThumbSprite()->getRotation(), 0);
    EXPECT_EQ(knob->getThumbSprite()->getZOrder(), 2);
    EXPECT_EQ(knob->getProgressTimer()->getZOrder(), 1);
    // Drops the events raised while the knob was built.
    journal.Take();
    knob->setValue(0.25f);
    EXPECT_EQ(knob->getProgressTimer()->getPercentage(), 25);
    // A quarter of the range is a quarter turn: 0.25 × 360 = 90 degrees.
    EXPECT_EQ(knob->getThumbSprite()->getRotation(), 90);
    knob->setValue(0.25f);
    // The journal holds the events of both setValue calls to 0.25.
    EXPECT_EQ(journal.Take(), (Lines{"ev=256", "ev=256"})) << "also when the value stays";
    knob->setValue(7);
    // A value of 7 lies past the maximum and is held at 1.
    EXPECT_EQ(knob->getValue(), 1);
}

TEST_F(Potentiometer, RangeSettersJumpTheValueToTheFarEnd) {
    struct Step {
        bool minimum;
        float to;
        float low, high, value;
    };
    // Trace: a minimum of 5 passes the maximum 3, so the maximum moves to 6 and the value to 6. A
    // maximum of −2 below the minimum 5 pulls the minimum to −3, and the value goes there too.
    const Step steps[] = {
        {true, 0.5f, 0.5f, 1, 1},  // the value goes to the maximum
        {false, 3, 0.5f, 3, 0.5f},  // and to the minimum
        {true, 5, 5, 6, 6},         // past the maximum: the range stays 1 wide
        {false, -2, -3, -2, -3},
    };
    CCControlPotentiometer* knob = Make();
    for (const Step& s : steps) {
        SCOPED_TRACE(std::string(s.minimum ? "minimum " : "maximum ") + std::to_string(s.to));
        s.minimum ? knob->setMinimumValue(s.to) : knob->setMaximumValue(s.to);
        EXPECT_EQ(knob->getMinimumValue(), s.low);
        EXPECT_EQ(knob->getMaximumValue(), s.high);
        EXPECT_EQ(knob->getValue(), s.value);
    }
}

TEST_F(Potentiometer, AFingerTurningAroundTheCentreTurnsTheValue) {
    struct Case {
        const char* name;
        float start;
        double from, to;
        float expected;
    };
    // Crossing below the centre, 160 to 200 is 40 degrees clockwise, so 0.5 + 40 / 360 ≈ 0.611. A
    // quarter turn from 0.9 would reach 1.15 and is held at 1.
    const Case cases[] = {
        {"a quarter turn clockwise", 0, 0, 90, 0.25f},
        {"a quarter turn back", 0.5f, 90, 0, 0.25f},
        {"across the bottom, right to left: clockwise", 0.5f, 160, 200, 0.5f + 40.0f / 360},
        {"across the bottom, left to right: back", 0.5f, 200, 160, 0.5f - 40.0f / 360},
        {"past the end holds there", 0.9f, 0, 90, 1},
    };
    // All rows share one knob; setValue gives each row its starting value.
    CCControlPotentiometer* knob = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        knob->setValue(c.start);
        // Drains the journal so that the non-empty check afterwards counts only events from the
        // turn.
        journal.Take();
        Turn(knob, c.from, c.to);
        EXPECT_NEAR(knob->getValue(), c.expected, 1e-5);
        EXPECT_FALSE(journal.lines.empty());
        EXPECT_FALSE(knob->isSelected());
        // After the finger lifts the thumb's red is back to 255; while the knob is held it reads
        // 166.
        EXPECT_EQ(knob->getThumbSprite()->getColor().r, 255);
    }
}

TEST_F(Potentiometer, TheHitCircleIsStrict) {
    struct Case {
        CCSize size;
        float x, y;
        bool taken;
    };
    // The radius is half the smaller side: 20 for 40 x 40 and 15 for 40 x 30. A touch exactly on
    // the circle is refused.
    const Case cases[] = {
        {CCSize(40, 40), 20, 0, false},     // on the circle of radius 20
        {CCSize(40, 40), 19.5f, 0, true},
        {CCSize(40, 40), 0, -20, false},
        {CCSize(40, 30), 0, 15, false},     // the smaller side sets the radius
        {CCSize(40, 30), 14.5f, 0, true},
        {CCSize(40, 30), 16, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.size.height) + " high, at " + std::to_string(c.x) + "," + std::to_string(c.y));
        // A fresh knob for each size, removed at the end of its row.
        CCControlPotentiometer* knob = Make(nullptr, c.size);
        fingers.Began({On(knob, 1, c.x, c.y)});
        EXPECT_EQ(knob->isSelected(), c.taken);
        fingers.Ended({On(knob, 1, c.x, c.y)});
        knob->removeFromParent();
    }
}

TEST_F(Potentiometer, VisibilityIsItsOwnAndADisabledKnobIsFaded) {
    CCNode* parent = CCNode::create();
    scene->addChild(parent);
    CCControlPotentiometer* knob = Make(parent);
    // Hiding the parent leaves the knob's own visible flag on.
    parent->setVisible(false);
    fingers.Began({At(knob, 0)});
    EXPECT_TRUE(knob->isSelected()) << "a visible knob in a hidden parent takes the touch";
    fingers.Ended({At(knob, 0)});
    knob->setVisible(false);
    fingers.Began({At(knob, 0)});
    EXPECT_FALSE(knob->isSelected());
    fingers.Ended({At(knob, 0)});
    knob->setVisible(true);
    knob->setEnabled(false);
    // Disabling fades the thumb to opacity 128; enabling again brings back 255.
    EXPECT_EQ(knob->getThumbSprite()->getOpacity(), 128);
    fingers.Began({At(knob, 0)});
    EXPECT_FALSE(knob->isSelected());
    fingers.Ended({At(knob, 0)});
    knob->setEnabled(true);
    EXPECT_EQ(knob->getThumbSprite()->getOpacity(), 255);
}

TEST_F(Potentiometer, ACancelledTurnReportsTheCancelAndStaysSelected) {
    CCControlPotentiometer* knob = Make();
    journal.Take();
    fingers.Began({At(knob, 0)});
    EXPECT_EQ(knob->getThumbSprite()->getColor().r, 166);
    fingers.Cancelled({At(knob, 0)});
    // Only the cancel is reported. The knob stays selected and the thumb keeps the colour it has
    // while held.
    EXPECT_EQ(journal.Take(), Lines{"ev=128"});
    EXPECT_TRUE(knob->isSelected());
    EXPECT_EQ(knob->getThumbSprite()->getColor().r, 166);
}

TEST_F(Potentiometer, NotANumberIsRefused) {
    CCControlPotentiometer* knob = Make();
    knob->setValue(0.5f);
    // Cleared after the valid value, so the count covers only the four NaN calls, one line each.
    log.Clear();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    knob->setValue(nan);
    knob->setMinimumValue(nan);
    knob->setMaximumValue(nan);
    // Called directly with a NaN point, not through a finger.
    knob->potentiometerMoved(CCPoint(nan, nan));
    EXPECT_EQ(log.Count(), 4u);
    EXPECT_TRUE(log.Contains("CCControlPotentiometer: the value is not a number"));
    // All four were refused, so the value, the maximum and the timer's fill stay at 0.5, 1 and 50.
    EXPECT_EQ(knob->getValue(), 0.5f);
    EXPECT_EQ(knob->getMaximumValue(), 1);
    EXPECT_EQ(knob->getProgressTimer()->getPercentage(), 50);
}

TEST_F(Potentiometer, MissingPartsMakeNoKnob) {
    // Built with new and never autoreleased, so it is released by hand after init fails on the
    // missing timer and thumb.
    CCControlPotentiometer* knob = new CCControlPotentiometer();
    EXPECT_FALSE(knob->initWithTrackSprite_ProgressTimer_ThumbSprite(Solid(8, 8, 0xFFFFFFFFu), nullptr, nullptr));
    EXPECT_TRUE(log.Contains("progress thumb missing"));
    knob->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
