// Controls made by their factories and set up only through their property
// sets, drawn on their own into a small target, against reviewed goldens
// (tolerance 0: no text is drawn):
//
//   - the factory switch, on: the green on side with its yellow band at the
//     left, the thumb at the right edge, the mask's clear corner at the top
//     left;
//   - the same switch once "On" set to "false" has slid it (the frame that
//     starts the slide, then 12 of 1/60 s): the red off side with its
//     magenta band, the thumb at the left;
//   - a slider given its background, progress bar and thumb (in that order,
//     so each draws above the one before) and "Value" "0.5": the orange bar
//     over the left half of the rimmed track, the thumb, magenta half up,
//     in the middle.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"
#include "tests/extensions/GUI/GUIProperty/propcontrols_fixture.h"
#include "tests/extensions/GUI/offscreen_picture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlSlider;
using extension::CCControlSwitch;

class PropControlsGolden : public PropControlsTest {
protected:
    using Texts = std::vector<std::pair<std::string, std::string>>;
    CCNode* Built(const std::string& kind, const Texts& texts) {
        CCNode* node = Make(kind);
        if (!node) return nullptr;
        const extension::PropertySet& set = SetOf(kind);
        for (const auto& text : texts) {
            EXPECT_TRUE(set.isPropertyPresent(text.first)) << text.first;
            set.setProperty(node, text.first, text.second);
        }
        return node;
    }
};

// Centred: the picture's origin is its centre.
TEST_F(PropControlsGolden, SwitchOn) {
    CCNode* control = Built("CCSwitch", {{"Position", "{0, 0}"}});
    ASSERT_NE(control, nullptr) << "the factory made no switch";
    Tick();
    EXPECT_MATCHES_GOLDEN(OffscreenPicture(control, 48, 24), "PropControlsGolden.switch_on");
}

TEST_F(PropControlsGolden, SwitchOffAfterItsSlide) {
    CCNode* control = Built("CCSwitch", {{"Position", "{0, 0}"}, {"On", "false"}});
    ASSERT_NE(control, nullptr) << "the factory made no switch";
    for (int i = 0; i < 13; ++i) Tick();
    EXPECT_MATCHES_GOLDEN(OffscreenPicture(control, 48, 24), "PropControlsGolden.switch_off");
}

TEST_F(PropControlsGolden, SliderWithItsThreePictures) {
    CCControlSlider* slider = static_cast<CCControlSlider*>(Built("CCSlider", {{"AnchorPoint", "{0.5, 0.5}"},
                                                                              {"Position", "{0, 0}"},
                                                                              {"BackgroundSprite", "ui/track.png:main"},
                                                                              {"ProgressSprite", "ui/bar.png:main"},
                                                                              {"ThumbSprite", "ui/knob.png:main"},
                                                                              {"Value", "0.5"}}));
    ASSERT_NE(slider, nullptr);
    ASSERT_TRUE(TickUntil([slider] {
        for (CCNode* sprite : {static_cast<CCNode*>(slider->getBackgroundSprite()),
                               static_cast<CCNode*>(slider->getProgressSprite()),
                               static_cast<CCNode*>(slider->getThumbSprite())}) {
            CCUIResUser* user = dynamic_cast<CCUIResUser*>(sprite);
            if (!user || !user->IsResOk()) return false;
        }
        return true;
    })) << "the pictures did not arrive";
    Tick();
    EXPECT_EQ(slider->getValue(), 0.5f);
    EXPECT_MATCHES_GOLDEN(OffscreenPicture(slider, 40, 20), "PropControlsGolden.slider");
}

}  // namespace
}  // namespace test
}  // namespace kite
