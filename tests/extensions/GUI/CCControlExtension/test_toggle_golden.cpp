// Pictures of the toggles and value bars, each drawn alone into an
// offscreen target (its origin at the target's centre) over opaque black
// and compared with a reviewed golden. Parts are flat colours: grey boxes,
// a green check mark, a dark track, an orange fill, a white thumb.
//   check_unselected / check_selected: a 20 x 20 box with the title "On"
//     two points to its right; selected, the mark sits on the box's centre.
//     Tolerance 2: the title is rasterised text, whose edge pixels may
//     round differently; the flat parts match exactly.
//   radio_pair: two radio buttons of one layer after the second was
//     touched: only the right one shows its mark.
//   slider_drag: a 100 x 10 track held at 0.3: the fill ends under the
//     thumb's centre, and the held thumb is grey.
//   progress_half: a progress bar at 0.5: half the track filled, no thumb.
#include <gtest/gtest.h>

#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "tests/extensions/GUI/CCControlExtension/toggle_fixture.h"
#include "tests/extensions/GUI/offscreen_picture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlCheckButton;
using extension::CCControlProgress;
using extension::CCControlRadioButton;
using extension::CCControlRadioButtonManager;
using extension::CCControlSlider;

const uint32_t kBox = 0x707070FFu;
const uint32_t kMark = 0x20C040FFu;

class ToggleGolden : public ToggleTest {
protected:
    CCControlCheckButton* Check() {
        CCControlCheckButton* button = CCControlCheckButton::create(CCLabelTTF::create("On", "DejaVu Sans", 12, 0),
                                                                    Solid(20, 20, kBox), Solid(10, 10, kMark));
        button->setPosition(CCPoint(-24, -10));
        scene->addChild(button);
        return button;
    }
};

TEST_F(ToggleGolden, CheckButton) {
    CCControlCheckButton* button = Check();
    Tick();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(button, 64, 32), "ToggleGolden.check_unselected", 2);
    button->setSelected(true);
    Tick();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(button, 64, 32), "ToggleGolden.check_selected", 2);
}

TEST_F(ToggleGolden, RadioPair) {
    CCControlRadioButtonManager::sharedRadioManager()->release();
    CCNode* layer = CCNode::create();
    scene->addChild(layer);
    CCControlRadioButton* buttons[2];
    for (int i = 0; i < 2; ++i) {
        buttons[i] = CCControlRadioButton::create(CCLabelTTF::create("", "DejaVu Sans", 12, 0), Solid(20, 20, kBox),
                                                  Solid(10, 10, kMark));
        buttons[i]->setPosition(CCPoint(-28.0f + 32 * i, -10));
        layer->addChild(buttons[i]);
    }
    TapOn(buttons[0], 10, 10);
    TapOn(buttons[1], 10, 10);
    Tick();
    EXPECT_MATCHES_GOLDEN(OffscreenPicture(layer, 64, 32), "ToggleGolden.radio_pair");
    layer->removeFromParent();
    CCControlRadioButtonManager::sharedRadioManager()->release();
}

TEST_F(ToggleGolden, SliderHeldAtThreeTenths) {
    CCControlSlider* slider =
        CCControlSlider::create(Bar(100, 10, 0x303030FFu), Bar(100, 10, 0xF08020FFu), Solid(10, 16, 0xFFFFFFFFu));
    scene->addChild(slider);
    fingers.Began({On(slider, 1, 30, 5)});
    Tick();
    EXPECT_FLOAT_EQ(slider->getValue(), 0.3f);
    EXPECT_MATCHES_GOLDEN(OffscreenPicture(slider, 128, 32), "ToggleGolden.slider_drag");
    fingers.Ended({On(slider, 1, 30, 5)});
}

TEST_F(ToggleGolden, ProgressBarAtHalf) {
    CCControlProgress* bar = CCControlProgress::create(Bar(100, 10, 0x303030FFu), Bar(100, 10, 0xF08020FFu));
    scene->addChild(bar);
    bar->setValue(0.5f);
    Tick();
    EXPECT_MATCHES_GOLDEN(OffscreenPicture(bar, 128, 32), "ToggleGolden.progress_half");
}

}  // namespace
}  // namespace test
}  // namespace kite
