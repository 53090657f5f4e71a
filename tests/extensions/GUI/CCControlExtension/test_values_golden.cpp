// Pictures of the value controls, each drawn alone into an offscreen target
// (its origin at the target's centre) and compared with a reviewed golden,
// tolerance 0. The potentiometer at a quarter: the fill must cover the
// quarter from straight up to the right and the needle must point right.
// The colour panel after setColor(0, 128, 255): the square tinted azure with
// its dragger at the value box's top left, the ring's dragger at hue 210
// (up and right of the ring's centre), on the panel of the generated sheet.
#include <gtest/gtest.h>

#include "extensions/GUI/CCControlExtension/CCControlColourPicker.h"
#include "extensions/GUI/CCControlExtension/CCControlPotentiometer.h"
#include "kite/misc_nodes/CCProgressTimer.h"
#include "tests/extensions/GUI/CCControlExtension/values_fixture.h"
#include "tests/extensions/GUI/offscreen_picture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlColourPicker;
using extension::CCControlPotentiometer;

class ValuesGolden : public ValuesTest {
protected:
    // A disc of `rgba` filling a w x w image.
    static CCSprite* Disc(int w, uint32_t rgba) {
        return Painted(w, w, [w, rgba](int x, int y) {
            const float dx = x + 0.5f - w / 2.0f, dy = y + 0.5f - w / 2.0f;
            return dx * dx + dy * dy <= w * w / 4.0f ? rgba : 0u;
        });
    }
};

TEST_F(ValuesGolden, PotentiometerAtAQuarter) {
    CCControlPotentiometer* knob = new CCControlPotentiometer();
    // The needle: the upper half of a 4 x 32 image, so it points up unturned.
    CCSprite* needle = Painted(4, 32, [](int, int y) { return y >= 16 ? 0xFFFFFFFFu : 0u; });
    ASSERT_TRUE(knob->initWithTrackSprite_ProgressTimer_ThumbSprite(
        Disc(40, 0x505050FFu), CCProgressTimer::create(Disc(36, 0xF08020FFu)), needle));
    knob->autorelease();
    scene->addChild(knob);
    knob->setValue(0.25f);
    Tick();
    EXPECT_MATCHES_GOLDEN(OffscreenPicture(knob, 48, 48), "ValuesGolden.potentiometer");
}

TEST_F(ValuesGolden, ColourPanelAfterSetColor) {
    CCControlColourPicker* panel = CCControlColourPicker::create();
    scene->addChild(panel);
    panel->setColor(ccc3(0, 128, 255));
    Tick();
    EXPECT_MATCHES_GOLDEN(OffscreenPicture(panel, 196, 176), "ValuesGolden.colourpanel");
}

}  // namespace
}  // namespace test
}  // namespace kite
