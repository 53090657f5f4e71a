// The slider and the progress bar on a running director, dragged through
// the dispatcher, events through script handlers. A 100 x 10 track, a fill
// that records the clip the slider gives it, and a 10 x 16 thumb: the thumb
// sits at value fraction × 100 and the fill shows up to it. Covered: a
// fresh slider, setValue's clamping and its event on every call, allowed
// ranges under touches, the range setters (one mended: a minimum moved
// past the maximum left the allowed maximum behind, and every touch gave
// the minimum), narrow ranges, the hit box and the clamped touch place,
// the drag's events and grey thumb, cancel, disabled, the progress bar,
// clones and bad input.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "tests/extensions/GUI/CCControlExtension/toggle_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlProgress;
using extension::CCControlSlider;
using extension::CCScale9Sprite;

// A fill that keeps the last clip it was given.
class ClipSpy : public CCScale9Sprite {
public:
    // Makes a solid w x h image, builds the scale-9 fill from its texture through a batch node
    // over the image's full rectangle, and autoreleases it. Whatever takes the fill has to retain
    // it.
    static ClipSpy* create(int w, int h) {
        CCSprite* image = Solid(w, h, 0xF08020FFu);
        ClipSpy* spy = new ClipSpy();
        spy->initWithBatchNode(CCSpriteBatchNode::createWithTexture(image->getTexture(), 9),
                               CCRect(0, 0, float(w), float(h)), false, CCRect());
        spy->autorelease();
        return spy;
    }
    // Records the flag and rectangle before passing them on. Tests read the slider's last clip
    // request from here, and the base call keeps the fill drawing as usual.
    void setClipRect(bool enable, const CCRect& rect) override {
        clipped = enable;
        clip = rect;
        CCScale9Sprite::setClipRect(enable, rect);
    }
    // Starts false, so a test can tell whether the slider ever asked for a clip.
    bool clipped = false;
    CCRect clip;
};

// The slider tests share a scene. Watch registers each slider under the name "s", so Events()
// returns its events as "s ev=N at=(x,y)" lines and clears them.
class Slider : public ToggleTest {
protected:
    // Each call replaces `fill` and `thumb`. In a loop that makes several sliders, they point at
    // the newest one's sprites.
    CCControlSlider* Make() {
        fill = ClipSpy::create(100, 10);
        thumb = Solid(10, 16, 0xFFFFFFFFu);
        CCControlSlider* slider = CCControlSlider::create(Bar(100, 10, 0x404040FFu), fill, thumb);
        scene->addChild(slider);
        Watch(slider, "s");
        return slider;
    }
    // Prints the range, allowed range and value with %g, so 0.5 shows as "0.5" and 1 as "1". A
    // whole state can then be compared as one string.
    static std::string Range(CCControlSlider* s) {
        char text[96];
        std::snprintf(text, sizeof text, "%g..%g allowed %g..%g value %g", s->getMinimumValue(),
                      s->getMaximumValue(), s->getMinimumAllowedValue(), s->getMaximumAllowedValue(), s->getValue());
        return text;
    }
    ClipSpy* fill = nullptr;
    CCSprite* thumb = nullptr;
};

TEST_F(Slider, AFreshSliderRestsAtTheLeftEnd) {
    CCControlSlider* slider = Make();
    EXPECT_STREQ(slider->getTypeName(), "CCControlSlider");
    // A fresh slider has no event lines: the only line checked below comes from the resize.
    EXPECT_EQ(Range(slider), "0..1 allowed 0..1 value 0");
    EXPECT_EQ(slider->getContentSize().width, 100);
    EXPECT_EQ(slider->getContentSize().height, 10);
    EXPECT_FALSE(slider->isIgnoreAnchorPointForPosition());
    EXPECT_EQ(thumb->getPosition().x, 0);
    EXPECT_EQ(thumb->getPosition().y, 4) << "one point below the middle";
    EXPECT_TRUE(fill->clipped);
    EXPECT_EQ(fill->clip.size.width, 0) << "an empty fill";
    EXPECT_EQ(fill->getAnchorPoint().x, 0);
    EXPECT_EQ(slider->getBackgroundSprite()->getAnchorPoint().y, 0);
    // A height of 30 puts the middle at 15, so the thumb moves to 14.
    slider->setContentSize(CCSize(120, 30));
    EXPECT_EQ(thumb->getPosition().y, 14);
    EXPECT_EQ(Events(), (Lines{"s ev=256 at=(0,0)"})) << "a resize sends the value again";
}

TEST_F(Slider, SetValueClampsIntoTheValueRangeAndAlwaysReports) {
    CCControlSlider* slider = Make();
    struct Case {
        float given, stored, thumbX;
    };
    // The value 0.25 is given twice. The second time the value is unchanged, and the event must
    // still come.
    const Case cases[] = {{5, 1, 100}, {-1, 0, 0}, {0.25f, 0.25f, 25}, {0.25f, 0.25f, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        slider->setValue(c.given);
        EXPECT_EQ(slider->getValue(), c.stored);
        // The thumb's x is the value's fraction of the range times the 100-point track. The fill's
        // clip width always matches it.
        EXPECT_EQ(thumb->getPosition().x, c.thumbX);
        EXPECT_EQ(fill->clip.size.width, c.thumbX);
        EXPECT_EQ(Events(), (Lines{"s ev=256 at=(0,0)"})) << "one event, also when the value stays";
    }
}

TEST_F(Slider, RangeSettersMoveTheOtherEndAndItsAllowedBound) {
    struct Case {
        const char* what;
        bool minimum;
        float to;
        const char* range;
    };
    // Each case uses a new slider starting at 0..1. A setter that crosses the other end moves that
    // end to one unit beyond: a minimum of 3 gives a maximum of 4, and a maximum of -2 gives a
    // minimum of -3. Both allowed bounds follow, and the value is clamped, so in the last case it
    // stays 0.
    const Case cases[] = {
        // Mended: the allowed maximum stayed 1, so every touch gave 3.
        {"minimum past the maximum", true, 3, "3..4 allowed 3..4 value 3"},
        {"maximum below the minimum", false, -2, "-3..-2 allowed -3..-2 value -2"},
        {"minimum inside", true, 0.5f, "0.5..1 allowed 0.5..1 value 0.5"},
        {"maximum inside", false, 0.5f, "0..0.5 allowed 0..0.5 value 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCControlSlider* slider = Make();
        // Drains the lines left by the previous case's touches, so the next check sees only the
        // setter's event.
        Events();
        if (c.minimum)
            slider->setMinimumValue(c.to);
        else
            slider->setMaximumValue(c.to);
        EXPECT_EQ(Range(slider), c.range);
        EXPECT_EQ(Events(), (Lines{"s ev=256 at=(0,0)"}));
        // A touch that begins and ends at x 75 of the 100-point track picks 0.75 of the range. For
        // 3..4 that is 3.75, for -3..-2 it is -2.25, and for 0..0.5 it is 0.375.
        fingers.Began({On(slider, 1, 75, 5)});
        fingers.Ended({On(slider, 1, 75, 5)});
        const float expected = slider->getMinimumValue() + 0.75f * (slider->getMaximumValue() - slider->getMinimumValue());
        EXPECT_FLOAT_EQ(slider->getValue(), expected) << "a touch reaches the whole range";
        // Takes this case's slider out of the scene before the next one is made at the same place
        // under the same finger.
        slider->removeFromParent();
    }
}

TEST_F(Slider, TouchesStayInsideTheAllowedRange) {
    CCControlSlider* slider = Make();
    slider->setMinimumAllowedValue(0.2f);
    slider->setMaximumAllowedValue(0.8f);
    EXPECT_EQ(Events(), Lines{}) << "the allowed bounds are only stored";
    struct Case {
        float x;
        float value;
    };
    // Touches at -3 and 104 still hit: the hit box reaches 5 points past each end. They clamp to
    // the track ends, 0 and 1, and are then held to the allowed 0.2 and 0.8. The middle touch
    // gives 0.5 unchanged.
    for (const Case& c : {Case{-3, 0.2f}, Case{0, 0.2f}, Case{50, 0.5f}, Case{100, 0.8f}, Case{104, 0.8f}}) {
        SCOPED_TRACE(c.x);
        fingers.Began({On(slider, 1, c.x, 5)});
        EXPECT_FLOAT_EQ(slider->getValue(), c.value);
        fingers.Ended({On(slider, 1, c.x, 5)});
    }
    // setValue is held only to the value range 0..1, so 0 is stored even though it lies under the
    // allowed minimum.
    slider->setValue(0);
    EXPECT_EQ(slider->getValue(), 0) << "code is held to the value range only";
}

TEST_F(Slider, ARangeNarrowerThanTheRoundingShowsFull) {
    CCControlSlider* slider = Make();
    // With a maximum of 5e-8, a value of 0 is drawn at the far end of the track and the fill
    // covers all 100 points.
    slider->setMaximumValue(0.00000005f);
    slider->setValue(0);
    EXPECT_EQ(thumb->getPosition().x, 100);
    EXPECT_EQ(fill->clip.size.width, 100);
}

TEST_F(Slider, TheHitBoxReachesHalfAThumbBeyondEachEnd) {
    CCControlSlider* slider = Make();
    struct Case {
        float x, y;
        bool taken;
        float value;
    };
    // The thumb is 10 wide, so half a thumb reaches to -5 and 105. Points at 4.5 past an end hit;
    // points at 5.5 past do not. Heights -1 and 11 miss the 0..10 track, while 10 itself hits and
    // x 30 gives 0.3.
    const Case cases[] = {
        {-4.5f, 5, true, 0}, {104.5f, 5, true, 1}, {-5.5f, 5, false, 0}, {105.5f, 5, false, 0},
        {50, -1, false, 0},  {50, 11, false, 0},   {30, 10, true, 0.3f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
        // Resets the value and drains its event, so each case's value comes from its own touch
        // alone.
        slider->setValue(0);
        Events();
        fingers.Began({On(slider, 1, c.x, c.y)});
        EXPECT_EQ(slider->isSelected(), c.taken);
        EXPECT_FLOAT_EQ(slider->getValue(), c.value);
        fingers.Ended({On(slider, 1, c.x, c.y)});
    }
}

TEST_F(Slider, ADragReportsEachPlaceAndTheEndOnceMore) {
    CCControlSlider* slider = Make();
    Events();
    // The touch at 20 sets 0.2 and sends the first of the four value lines checked at the end.
    fingers.Began({On(slider, 1, 20, 5)});
    EXPECT_TRUE(slider->isSelected());
    EXPECT_EQ(thumb->getColor().r, 166) << "grey while held";
    fingers.Moved({On(slider, 1, 140, 30)});
    EXPECT_EQ(slider->getValue(), 1) << "the place clamps to the track; the height does not matter";
    fingers.Moved({On(slider, 1, 60, 5)});
    // The last move left the thumb at 60, so the end keeps 0.6 and not the 0.9 under the lifted
    // finger. Began, both moves and the end each send one value line.
    fingers.Ended({On(slider, 1, 90, 5)});
    EXPECT_FLOAT_EQ(slider->getValue(), 0.6f) << "the end sets what the thumb shows, not where the finger lifts";
    EXPECT_FALSE(slider->isSelected());
    EXPECT_EQ(thumb->getColor().r, 255);
    EXPECT_EQ(Events(), (Lines{"s ev=256 at=(0,0)", "s ev=256 at=(0,0)", "s ev=256 at=(0,0)", "s ev=256 at=(0,0)"}));
}

TEST_F(Slider, ACancelReportsAndLeavesTheDragUntilTheNextEnd) {
    CCControlSlider* slider = Make();
    Events();
    fingers.Began({On(slider, 1, 40, 5)});
    fingers.Cancelled({On(slider, 1, 40, 5)});
    // The began touch at 40 sends a value line. The cancel adds an ev=128 line that carries the
    // touch point.
    EXPECT_EQ(Events(), (Lines{"s ev=256 at=(0,0)", "s ev=128 at=(40,5)"}));
    EXPECT_TRUE(slider->isSelected());
    EXPECT_EQ(thumb->getColor().r, 166);
    // After the cancel the drag is still open. This tap's end closes it, restores the colour and
    // leaves 0.7.
    TapOn(slider, 70, 5);
    EXPECT_FALSE(slider->isSelected());
    EXPECT_EQ(thumb->getColor().r, 255);
    EXPECT_FLOAT_EQ(slider->getValue(), 0.7f);
}

TEST_F(Slider, ADisabledSliderDimsItsThumbAndTakesNoTouch) {
    CCControlSlider* slider = Make();
    slider->setEnabled(false);
    // Disabling halves the thumb's opacity from 255 to 128, and re-enabling restores it.
    EXPECT_EQ(thumb->getOpacity(), 128);
    TapOn(slider, 50, 5);
    EXPECT_EQ(slider->getValue(), 0);
    slider->setValue(0.5f);
    EXPECT_EQ(slider->getValue(), 0.5f) << "code still sets it";
    slider->setEnabled(true);
    EXPECT_EQ(thumb->getOpacity(), 255);
}

TEST_F(Slider, AProgressBarShowsItsValueAndIgnoresTouches) {
    // The progress bar takes only a track and a fill. It reports the slider's type name, hides its
    // thumb and turns touches off.
    fill = ClipSpy::create(100, 10);
    CCControlProgress* bar = CCControlProgress::create(Bar(100, 10, 0x404040FFu), fill);
    scene->addChild(bar);
    Watch(bar, "p");
    EXPECT_STREQ(bar->getTypeName(), "CCControlSlider");
    EXPECT_FALSE(bar->getThumbSprite()->isVisible());
    EXPECT_FALSE(bar->isTouchEnabled());
    bar->setValue(0.5f);
    // A value of 0.5 on the 0..1 range clips the fill to 50 of the track's 100 points.
    EXPECT_EQ(fill->clip.size.width, 50) << "half the track";
    Events();
    // The bar takes no touch, so the tap changes nothing and sends nothing.
    TapOn(bar, 80, 5);
    EXPECT_EQ(bar->getValue(), 0.5f);
    EXPECT_EQ(Events(), Lines{});

    CCObject* copy = bar->clone(nullptr);
    EXPECT_EQ(dynamic_cast<CCControlProgress*>(copy), nullptr) << "a progress bar clones as a plain slider";
    ASSERT_NE(dynamic_cast<CCControlSlider*>(copy), nullptr);
}

TEST_F(Slider, AClonedSliderStartsAtZero) {
    CCControlSlider* slider = Make();
    slider->setMaximumValue(10);
    slider->setValue(7);
    slider->setEnabled(false);
    // The copy gets the default range and value, but keeps the enabled flag. Its thumb is a new
    // sprite parented to the copy, and its fill is not the original's.
    CCControlSlider* copy = dynamic_cast<CCControlSlider*>(slider->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(Range(copy), "0..1 allowed 0..1 value 0");
    EXPECT_FALSE(copy->isEnabled());
    ASSERT_NE(copy->getThumbSprite(), nullptr);
    EXPECT_NE(copy->getThumbSprite(), thumb);
    EXPECT_EQ(copy->getThumbSprite()->getParent(), copy);
    EXPECT_NE(copy->getProgressSprite(), fill);
}

// Bounds that are no finite number are refused as NaN is; bounds at the far
// ends of float still give a thumb on the track and drags that land inside
// the range, though their difference does not fit in a float.
TEST_F(Slider, InfiniteBoundsAreRefusedAndHugeOnesKeepTheThumbOnTheTrack) {
    const float inf = std::numeric_limits<float>::infinity();
    const float most = std::numeric_limits<float>::max();
    CCControlSlider* slider = Make();
    log.Clear();
    // Each infinity goes to all four range setters. The eight "not a number" lines counted below
    // are two values times four setters, and the range stays as it was.
    for (float bad : {inf, -inf}) {
        SCOPED_TRACE(bad);
        slider->setMinimumValue(bad);
        slider->setMaximumValue(bad);
        slider->setMinimumAllowedValue(bad);
        slider->setMaximumAllowedValue(bad);
        EXPECT_EQ(Range(slider), "0..1 allowed 0..1 value 0");
    }
    EXPECT_EQ(ErrorLines("not a number"), 8u) << LogText();

    struct Case {
        float low, high;
    };
    // In the first two cases the span, 6e38 and twice the float maximum, exceeds what a float can
    // hold. So the test works out positions in double, and the slider must still place the thumb
    // at share × 100.
    for (const Case& c : {Case{-3e38f, 3e38f}, Case{-most, most}, Case{-most, 0}}) {
        SCOPED_TRACE(std::to_string(c.low) + ".." + std::to_string(c.high));
        slider->setMaximumValue(c.high);
        slider->setMinimumValue(c.low);
        const double span = static_cast<double>(c.high) - c.low;
        for (double share : {0.0, 0.25, 0.5, 1.0}) {
            // For example, share 0.25 of -3e38..3e38 asks for -1.5e38, and the thumb should sit at
            // x 25.
            slider->setValue(static_cast<float>(c.low + share * span));
            EXPECT_NEAR(thumb->getPosition().x, 100 * share, 1e-3) << share;
            EXPECT_NEAR(fill->clip.size.width, 100 * share, 1e-3) << share;
        }
        // Drags from 25 to 75 and lifts there. The value should land at 0.75 of the span and stay
        // finite.
        fingers.Began({On(slider, 1, 25, 5)});
        fingers.Moved({On(slider, 1, 75, 5)});
        fingers.Ended({On(slider, 1, 75, 5)});
        ASSERT_TRUE(std::isfinite(slider->getValue()));
        // The subtraction is done in double because value minus low, 4.5e38 in the first case,
        // would be infinite as a float.
        EXPECT_NEAR((static_cast<double>(slider->getValue()) - c.low) / span, 0.75, 1e-5);
        EXPECT_NEAR(thumb->getPosition().x, 75, 1e-3);
        // Puts the default range back, so the next case's setters start from 0..1.
        slider->setMinimumValue(0);
        slider->setMaximumValue(1);
    }
}

TEST_F(Slider, BadInputGivesALineAndNoCrash) {
    CCControlSlider* slider = Make();
    // Clears the log, so the counts below see only this test's lines.
    log.Clear();
    slider->setValue(0.5f);
    slider->setValue(std::numeric_limits<float>::quiet_NaN());
    // The NaN value is logged and stored as the range's minimum, 0, replacing the earlier 0.5. The
    // NaN minimum and NaN allowed maximum are logged and ignored, which makes three lines in all.
    EXPECT_EQ(slider->getValue(), 0) << "stored as the minimum";
    slider->setMinimumValue(std::numeric_limits<float>::quiet_NaN());
    slider->setMaximumAllowedValue(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(Range(slider), "0..1 allowed 0..1 value 0");
    EXPECT_EQ(ErrorLines("not a number"), 3u) << LogText();

    // Null sprites are refused; the held ones stay.
    slider->setThumbSprite(nullptr);
    slider->setProgressSprite(nullptr);
    slider->setBackgroundSprite(nullptr);
    EXPECT_EQ(slider->getThumbSprite(), thumb);
    EXPECT_EQ(ErrorLines("needs the sprite"), 3u) << LogText();

    // An inverted allowed range gives its minimum.
    slider->setMinimumAllowedValue(0.9f);
    slider->setMaximumAllowedValue(0.1f);
    // The point at 50 is the middle of the track. With the allowed minimum 0.9 above the allowed
    // maximum 0.1, the result is the allowed minimum.
    EXPECT_FLOAT_EQ(slider->valueForLocation(CCPoint(50, 0)), 0.9f);

    // A track of no width has no places: the allowed minimum.
    slider->setContentSize(CCSize(0, 10));
    // A zero-width track turns any point into the allowed minimum, again 0.9.
    EXPECT_FLOAT_EQ(slider->valueForLocation(CCPoint(0, 0)), 0.9f);

    // Short of a sprite: reported, false, and the slider lays out nothing.
    log.Clear();
    // Both missing sprites are named in the log, but create still returns an object. The test then
    // checks that setValue, a tap and clone on it do not crash.
    CCControlSlider* empty = CCControlSlider::create(nullptr, Bar(10, 10, 0xFFFFFFFFu), nullptr);
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(log.Contains("(backgroundSprite) Background sprite must be not nil"));
    EXPECT_TRUE(log.Contains("(thumbSprite) Thumb sprite must be not nil"));
    EXPECT_FALSE(log.Contains("Progress sprite"));
    EXPECT_FALSE(empty->initWithSprites(nullptr, nullptr, nullptr));
    scene->addChild(empty);
    empty->setValue(0.5f);
    TapOn(empty, 0, 0);
    empty->clone(nullptr);
}

}  // namespace
}  // namespace test
}  // namespace kite
