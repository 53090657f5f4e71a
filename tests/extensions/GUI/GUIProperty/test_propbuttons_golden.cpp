// Buttons set up only through their property sets, drawn on their own into
// a small target once their images have arrived, against reviewed goldens:
//
//   - a push button: the blue rimmed background stretched to 96 x 40
//     through "PreferredSize", the title "OK" centred on it;
//   - the same button highlighted, over its own orange background (the
//     title falls back to the Normal one);
//   - a check button selected, with a red mark given by "SelectedSprite":
//     the mark sits on the grey box's centre, and no other mark is drawn.
//
// Titles are rendered by the system's font library, whose anti-aliasing may
// move by a step between versions: a channel may differ by 2.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "extensions/GUI/GUIProperty/PropertySet.h"
#include "tests/extensions/GUI/GUIProperty/propbuttons_fixture.h"
#include "tests/extensions/GUI/offscreen_picture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlButton;
using extension::CCControlCheckButton;

constexpr int kTextTolerance = 2;

class PropButtonsGolden : public PropButtonsTest {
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
    // The push button of both pictures, centred (the picture's origin is
    // its centre).
    const Texts kButton = {{"Position", "{0, 0}"},
                           {"StateNormalBackgroundSprite", "ui/btn.png:main"},
                           {"StateNormalTitle", "OK"},
                           {"StateNormalTitleFont", "DejaVu Sans"},
                           {"StateNormalTitleSize", "16"},
                           {"PreferredSize", "{96, 40}"}};
};

TEST_F(PropButtonsGolden, Button) {
    CCControlButton* button = static_cast<CCControlButton*>(Built("CCButton", kButton));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(TickUntilLoaded(button->getBackgroundSpriteForState(1))) << "the background did not arrive";
    Tick();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(button, 104, 48), "PropButtonsGolden.button", kTextTolerance);
}

TEST_F(PropButtonsGolden, HighlightedButton) {
    Texts texts = kButton;
    texts.push_back({"StateHighlightedBackgroundSprite", "ui/btn_hi.png:main"});
    texts.push_back({"Highlighted", "true"});
    CCControlButton* button = static_cast<CCControlButton*>(Built("CCButton", texts));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(TickUntilAllLoaded({button->getBackgroundSpriteForState(1), button->getBackgroundSpriteForState(2)}))
        << "the backgrounds did not arrive";
    Tick();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(button, 104, 48), "PropButtonsGolden.highlighted",
                              kTextTolerance);
}

// The check button is placed by its lower left corner: 4 points in from the
// picture's.
TEST_F(PropButtonsGolden, SelectedCheckButtonWithItsMark) {
    CCControlCheckButton* check = static_cast<CCControlCheckButton*>(
        Built("CCCheckButton", {{"Position", "{-28, -10}"},
                                {"StateNormalBackgroundSprite", "ui/box.png:main"},
                                {"StateNormalTitle", "On"},
                                {"StateNormalTitleFont", "DejaVu Sans"},
                                {"StateNormalTitleSize", "16"},
                                {"TextInterval", "6"},
                                {"SelectedSprite", "ui/mark.png:main"},
                                {"Selected", "true"}}));
    ASSERT_NE(check, nullptr);
    ASSERT_TRUE(TickUntilAllLoaded({check->getBackgroundSpriteForState(1), check->getSelectedSprite()}))
        << "the box or the mark did not arrive";
    Tick();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(check, 64, 28), "PropButtonsGolden.check", kTextTolerance);
}

}  // namespace
}  // namespace test
}  // namespace kite
