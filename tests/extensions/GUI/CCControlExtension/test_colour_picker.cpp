// The colour picker panel at the scene's origin on the sheet that
// tools/colour_picker_sheet.py writes (a 196 x 176 panel, so its corner is
// (-98, -88); the ring's bottom left at (-90, -80) and its centre at
// (-10, 0); the square's bottom left at (-70, -60), its value box from
// (-35, -25) over 60), touched through the dispatcher. A journal hears the
// panel, or the panel and its pickers by type. Covered: the new panel, the
// ring's directions, the hue set by code, the value box's corners and the
// circle around it, setColor, a disabled picker, a grey (which has no hue)
// followed by a ring drag, the panel's refusal of touches, and a missing
// sheet.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "extensions/GUI/CCControlExtension/CCControlColourPicker.h"
#include "extensions/GUI/CCControlExtension/CCControlHuePicker.h"
#include "extensions/GUI/CCControlExtension/CCControlSaturationBrightnessPicker.h"
#include "kite/cocoa/CCArray.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "tests/extensions/GUI/CCControlExtension/values_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlColourPicker;
using extension::CCControlHuePicker;
using extension::CCControlSaturationBrightnessPicker;

// Fixture for the panel tests: Make puts a fresh panel at the scene's origin and journals it, Ring
// and Square reach its two pickers, and Colour and At turn colours and positions into text so that
// expectations are exact string matches.
class ColourPicker : public ValuesTest {
protected:
    CCControlColourPicker* Make() {
        CCControlColourPicker* panel = CCControlColourPicker::create();
        scene->addChild(panel);
        // Only the panel is heard here. A test that wants a picker's own events listens to that
        // picker as well.
        journal.Listen(panel);
        return panel;
    }
    static CCControlHuePicker* Ring(CCControlColourPicker* p) { return p->getHuePicker(); }
    // getcolourPicker is the panel's saturation-brightness picker, the square inside the ring.
    static CCControlSaturationBrightnessPicker* Square(CCControlColourPicker* p) { return p->getcolourPicker(); }
    static std::string Colour(CCControlColourPicker* p) {
        const ccColor3B c = p->getColor();
        return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b);
    }
    static std::string At(const CCNode* node) {
        char text[64];
        // Two decimals make a position such as (-10, -65) read as "(-10.00,-65.00)". Fractional
        // positions like 5.12 can then be compared without a tolerance.
        std::snprintf(text, sizeof text, "(%.2f,%.2f)", node->getPosition().x, node->getPosition().y);
        return text;
    }

    // Take hands back the lines gathered since the last Take, so each step can check only its own
    // events.
    Journal journal;
};

TEST_F(ColourPicker, ANewPanelShowsHueZeroAndBlack) {
    CCControlColourPicker* panel = Make();
    ASSERT_NE(Ring(panel), nullptr);
    ASSERT_NE(Square(panel), nullptr);
    ASSERT_NE(Square(panel)->getBackground(), nullptr);
    EXPECT_STREQ(panel->getTypeName(), "CCControlColourPicker");
    EXPECT_EQ(panel->getContentSize().width, 196);
    EXPECT_EQ(Ring(panel)->getStartPos().x, -90);
    EXPECT_EQ(Square(panel)->getStartPos().y, -60);
    EXPECT_EQ(Square(panel)->getBoxSize(), 60);
    EXPECT_EQ(At(Ring(panel)->getSlider()), "(-75.00,0.00)") << "hue 0 on the left, 15 inside the ring's edge";
    EXPECT_EQ(Square(panel)->getBackground()->getColor().r, 255) << "the square shows pure red";
    EXPECT_EQ(Square(panel)->getBackground()->getColor().g, 0);
    // In the value box from (-35, -25) over 60, saturation falls from 1 at the left to 0 at the
    // right, and brightness rises from 0 at the bottom. The right edge x = -35 + 60 = 25 with the
    // bottom y = -25 is therefore saturation 0 and brightness 0.
    EXPECT_EQ(At(Square(panel)->getSlider()), "(25.00,-25.00)") << "saturation 0, brightness 0";
    EXPECT_EQ(Colour(panel), "0,0,0");
    EXPECT_TRUE(journal.lines.empty());

    // One sheet draws everything, in this order.
    CCSpriteBatchNode* sheet = dynamic_cast<CCSpriteBatchNode*>(panel->getBackground()->getParent());
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->getParent(), panel);
    const CCSprite* order[] = {panel->getBackground(),       Ring(panel)->getBackground(),
                               Ring(panel)->getSlider(),     Square(panel)->getBackground(),
                               Square(panel)->getOverlay(),  Square(panel)->getShadow(),
                               Square(panel)->getSlider()};
    // All seven sprites share one batch node, so their index in its children fixes the order in
    // which they are laid over one another.
    ASSERT_EQ(sheet->getChildren()->count(), 7u);
    for (unsigned i = 0; i < 7; ++i) EXPECT_EQ(sheet->getChildren()->objectAtIndex(i), order[i]) << i;
}

TEST_F(ColourPicker, TheRingsDirectionGivesTheHue) {
    struct Case {
        const char* name;
        float x, y;
        float hue;
    };
    // 70 from the ring's centre (-10, 0), in the band of 59 to 80.
    const Case cases[] = {
        {"above", -10, 70, 270},
        {"below", -10, -70, 90},
        {"right", 60, 0, 180},
        {"left", -80, 0, 360},
    };
    CCControlColourPicker* panel = Make();
    // With the type added, the panel's relay and the ring's own report can be told apart. The
    // panel's line comes first because it is sent inside the ring's report.
    journal.withType = true;
    journal.Listen(Ring(panel));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fingers.Began({On(panel, 1, c.x, c.y)});
        EXPECT_FLOAT_EQ(Ring(panel)->getHue(), c.hue);
        EXPECT_NEAR(panel->getHSV().h, c.hue, 1e-4);
        EXPECT_EQ(journal.Take(), (Lines{"CCControlColourPicker ev=256", "CCControlHuePicker ev=256"}))
            << "the panel reports inside the picker's own report";
        fingers.Ended({On(panel, 1, c.x, c.y)});
        journal.Take();
    }
    fingers.Began({On(panel, 1, -80, -1)});
    EXPECT_LT(Ring(panel)->getHue(), 1) << "just below the left, near 0";
    // (-10, 10) is only 10 from the ring's centre, well inside the band's inner edge, so the move
    // is ignored and the hue stays where the touch down put it.
    fingers.Moved({On(panel, 1, -10, 10)});
    EXPECT_LT(Ring(panel)->getHue(), 1) << "a move off the band changes nothing";
    fingers.Ended({On(panel, 1, -10, 10)});
}

TEST_F(ColourPicker, TheRingTakesOnlyItsBand) {
    CCControlColourPicker* panel = Make();
    Journal ring;
    ring.Listen(Ring(panel));
    // Straight up from the ring's centre, clear of the square's circle.
    const float radii[] = {59, 80, 58, 81};
    for (float r : radii) {
        fingers.Began({On(panel, 1, -10, r)});
        fingers.Ended({On(panel, 1, -10, r)});
    }
    EXPECT_TRUE(ring.lines.empty()) << "both radii are outside";
    EXPECT_EQ(Ring(panel)->getHue(), 0);
    EXPECT_TRUE(Ring(panel)->checkSliderPosition(CCPoint(-10, 59.5f)));
}

TEST_F(ColourPicker, SetHuePercentageMovesTheDragger) {
    CCControlColourPicker* panel = Make();
    // A quarter of 360 is 90, the straight-down direction. The dragger sits 65 below the centre
    // (-10, 0), the same 65 as the hue-0 spot on the left.
    Ring(panel)->setHuePercentage(0.25f);
    EXPECT_EQ(Ring(panel)->getHue(), 90);
    EXPECT_EQ(At(Ring(panel)->getSlider()), "(-10.00,-65.00)") << "below the ring's centre";
    EXPECT_TRUE(journal.lines.empty()) << "code sends nothing";
}

TEST_F(ColourPicker, TheSquareReadsItsValueBox) {
    struct Case {
        const char* name;
        float x, y;
        float saturation, brightness;
        const char* dragger;
    };
    // Inside the circle but outside the box, a touch is read at the nearest box edge while the
    // dragger stays where the finger is. For (-60, 0), x clamps to -35 (saturation 1) and
    // brightness is (0 + 25) / 60. For (0, -50), saturation is 1 - 35/60 and y clamps to
    // brightness 0.
    const Case cases[] = {
        {"bottom left", -35, -25, 1, 0, "(-35.00,-25.00)"},
        {"top right: x one unit inside", 25, 35, 1.0f / 60, 1, "(25.00,35.00)"},
        {"in the circle left of the box", -60, 0, 1, 25.0f / 60, "(-60.00,0.00)"},
        {"in the circle below the box", 0, -50, 1 - 35.0f / 60, 0, "(0.00,-50.00)"},
    };
    CCControlColourPicker* panel = Make();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fingers.Began({On(panel, 1, c.x, c.y)});
        EXPECT_NEAR(Square(panel)->getSaturation(), c.saturation, 1e-6);
        EXPECT_NEAR(Square(panel)->getBrightness(), c.brightness, 1e-6);
        EXPECT_EQ(At(Square(panel)->getSlider()), c.dragger);
        EXPECT_EQ(journal.Take(), Lines{"ev=256"});
        fingers.Ended({On(panel, 1, c.x, c.y)});
        journal.Take();
    }
    // Outside the circle (radius 60 round (-10, 0)) the square takes
    // nothing; a dragger set there by code is pulled onto the circle.
    EXPECT_FALSE(Square(panel)->checkSliderPosition(CCPoint(45, 35)));
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_TRUE(Square(panel)->checkSliderPosition(CCPoint(50, 0))) << "the circle itself is inside";
    // (110, 0) lies 120 from the centre (-10, 0). It is pulled back along the same line to radius
    // 60, which gives (50, 0).
    Square(panel)->updateSliderPosition(CCPoint(110, 0));
    EXPECT_EQ(At(Square(panel)->getSlider()), "(50.00,0.00)") << "pulled onto the circle";
}

TEST_F(ColourPicker, ADragOnTheSquareGivesTheColour) {
    CCControlColourPicker* panel = Make();
    Ring(panel)->setHue(120);
    panel->setColor(ccc3(0, 255, 0));
    journal.Take();
    // The value box's top left is saturation 1 and brightness 1, so at hue 120 the colour is full
    // green.
    fingers.Began({On(panel, 1, -35, 35)});
    EXPECT_EQ(Colour(panel), "0,255,0");
    // y = 5 is (5 + 25) / 60 = 0.5 brightness. 255 × 0.5 comes out as 127.
    fingers.Moved({On(panel, 1, -35, 5)});
    EXPECT_EQ(Colour(panel), "0,127,0") << "half brightness";
    EXPECT_EQ(Square(panel)->getBackground()->getColor().g, 255) << "the square itself keeps the pure hue";
    fingers.Ended({On(panel, 1, -35, 5)});
    // The touch down and the move each send one value change, and the lift sends none.
    EXPECT_EQ(journal.Take(), (Lines{"ev=256", "ev=256"})) << "the panel relays only value changes";
}

TEST_F(ColourPicker, SetColorMovesBothPickersAndSendsNothing) {
    CCControlColourPicker* panel = Make();
    // Pure red is saturation 1 and brightness 1, so the dragger goes to the box's left and top
    // edges.
    panel->setColor(ccc3(255, 0, 0));
    EXPECT_EQ(panel->getHSV().h, 0);
    EXPECT_EQ(panel->getHSV().s, 1);
    EXPECT_EQ(panel->getHSV().v, 1);
    EXPECT_EQ(At(Square(panel)->getSlider()), "(-35.00,35.00)") << "the value box's top left";
    EXPECT_EQ(Colour(panel), "255,0,0");
    EXPECT_EQ(panel->getBackground()->getColor().g, 255) << "the children are not tinted";
    panel->setColor(ccc3(0, 0, 255));
    EXPECT_NEAR(Ring(panel)->getHue(), 240, 1e-4);
    EXPECT_EQ(Square(panel)->getBackground()->getColor().b, 255);
    EXPECT_TRUE(journal.lines.empty());
}

TEST_F(ColourPicker, ADisabledPickerRefusesTouchesAndFadesItsDragger) {
    CCControlColourPicker* panel = Make();
    // Disabling the panel passes down to both pickers, whose draggers drop to half opacity. The
    // ring band at (-10, 70) and the box corner (-35, 35) are then both refused.
    panel->setEnabled(false);
    EXPECT_EQ(Ring(panel)->getSlider()->getOpacity(), 128);
    EXPECT_EQ(Square(panel)->getSlider()->getOpacity(), 128);
    fingers.Began({On(panel, 1, -10, 70)});
    fingers.Ended({On(panel, 1, -10, 70)});
    fingers.Began({On(panel, 1, -35, 35)});
    fingers.Ended({On(panel, 1, -35, 35)});
    EXPECT_TRUE(journal.lines.empty());
    panel->setEnabled(true);
    EXPECT_EQ(Ring(panel)->getSlider()->getOpacity(), 255);
    // Disabling reaches only the picker it is called on.
    Square(panel)->setEnabled(false);
    fingers.Began({On(panel, 1, -10, 70)});
    EXPECT_EQ(journal.Take(), Lines{"ev=256"}) << "the other picker still answers";
    fingers.Ended({On(panel, 1, -10, 70)});
}

TEST_F(ColourPicker, AGreyHasNoHueAndARingDragKeepsItGrey) {
    CCControlColourPicker* panel = Make();
    // 128 / 255 is about 0.502 brightness, so y = -25 + 60 × 0.502 ≈ 5.12. Saturation 0 puts x at
    // the box's right edge, 25.
    panel->setColor(ccc3(128, 128, 128));
    EXPECT_TRUE(std::isnan(panel->getHSV().h)) << "the record keeps what the conversion gave";
    EXPECT_EQ(panel->getHSV().s, 0);
    EXPECT_EQ(At(Ring(panel)->getSlider()), "(-75.00,0.00)") << "shown at hue 0";
    EXPECT_EQ(Square(panel)->getBackground()->getColor().r, 255);
    EXPECT_EQ(Square(panel)->getBackground()->getColor().g, 0);
    EXPECT_EQ(At(Square(panel)->getSlider()), "(25.00,5.12)");

    // At saturation 0 the hue has no effect on the colour, so moving to 270 keeps the grey near
    // 128. The square's background still switches to the 270 hue, whose blue is 255.
    fingers.Began({On(panel, 1, -10, 70)});
    EXPECT_FLOAT_EQ(Ring(panel)->getHue(), 270);
    const ccColor3B grey = panel->getColor();
    EXPECT_EQ(grey.r, grey.g);
    EXPECT_EQ(grey.g, grey.b);
    EXPECT_NEAR(grey.r, 128, 1);
    EXPECT_EQ(Square(panel)->getBackground()->getColor().b, 255) << "the square shows the new hue";
    fingers.Ended({On(panel, 1, -10, 70)});
}

TEST_F(ColourPicker, ThePanelItselfTakesNoTouch) {
    CCControlColourPicker* panel = Make();
    // The panel's corner: off the ring's band and the square's circle.
    fingers.Began({On(panel, 1, -95, 85)});
    EXPECT_EQ(fingers.TouchOf(1) != nullptr, true);
    fingers.Ended({On(panel, 1, -95, 85)});
    EXPECT_TRUE(journal.lines.empty());
    // Even called directly, the panel's own touch handler claims nothing.
    EXPECT_FALSE(panel->ccTouchBegan(nullptr, nullptr));
}

TEST_F(ColourPicker, AMissingSheetIsReportedAndThePanelStillComes) {
    // With no sheet under the bundle path, creation logs a line and still returns a panel.
    // setColor, setEnabled and a frame tick are then run on that panel.
    PlatformPaths::SetBundlePath("/nonexistent");
    CCControlColourPicker* panel = CCControlColourPicker::create();
    ASSERT_NE(panel, nullptr);
    EXPECT_TRUE(log.Contains("CCControlColourPicker: no panel image"));
    scene->addChild(panel);
    panel->setColor(ccc3(1, 2, 3));
    panel->setEnabled(false);
    Tick();
}

}  // namespace
}  // namespace test
}  // namespace kite
