// Nodes set up only through their property sets, drawn on their own into a
// small target once their images have arrived, against reviewed goldens:
//
//   - the arrow sprite flipped on x (its head points left, its blue mark
//     moves to the top right), tinted FF3366CC at opacity 128;
//   - the nine-slice frame stretched to 96 x 48 through "PreferredSize" set
//     before "Image": red corners keep their 10 x 10, green edges stretch;
//   - the label "Kite" in yellow, centred in a 120 x 30 box. Text is
//     rendered by the system's font library, whose anti-aliasing may move by
//     a step between versions: a channel may differ by 2.
#include <gtest/gtest.h>

#include "extensions/GUI/GUIProperty/PropertySet.h"
#include "tests/extensions/GUI/GUIProperty/propsets_fixture.h"
#include "tests/extensions/GUI/offscreen_picture.h"

namespace kite {
namespace test {
namespace {

constexpr int kTextTolerance = 2;

class PropSetsGolden : public PropSetsTest {
protected:
    using Texts = std::vector<std::pair<std::string, std::string>>;
    // The texts in order, on a fresh node of the kind.
    CCNode* Built(const std::string& kind, const Texts& texts) {
        CCNode* node = Make(kind);
        if (node) Apply(kind, node, texts);
        return node;
    }
    void Apply(const std::string& kind, CCNode* node, const Texts& texts) {
        const extension::PropertySet& set = SetOf(kind);
        for (const auto& text : texts) {
            EXPECT_TRUE(set.isPropertyPresent(text.first)) << text.first;
            set.setProperty(node, text.first, text.second);
        }
    }
};

// A sprite takes its frame afresh when the image arrives (flips off, colour
// white), as a layout's sprite does: the look is set once it has.
TEST_F(PropSetsGolden, FlippedTintedArrow) {
    CCNode* arrow = Built("CCSprite", {{"Image", "/ui/arrow.png:main"}});
    ASSERT_NE(arrow, nullptr);
    ASSERT_TRUE(TickUntilLoaded(arrow)) << "the arrow did not arrive";
    Apply("CCSprite", arrow, {{"AnchorPoint", "{0.5, 0.5}"},
                              {"Position", "{0, 0}"},
                              {"FlipX", "true"},
                              {"Color", "FF3366CC"},
                              {"Opacity", "128"}});
    Tick();
    EXPECT_MATCHES_GOLDEN(OffscreenPicture(arrow, 32, 24), "PropSetsGolden.arrow");
}

// The size given before the image stays once it has arrived.
TEST_F(PropSetsGolden, StretchedFrame) {
    CCNode* frame = Built("CCScale9Sprite", {{"AnchorPoint", "{0.5, 0.5}"},
                                             {"Position", "{0, 0}"},
                                             {"PreferredSize", "{96, 48}"},
                                             {"Image", "/ui/frame.png:main"}});
    ASSERT_NE(frame, nullptr);
    ASSERT_TRUE(TickUntilLoaded(frame)) << "the frame did not arrive";
    Tick();
    EXPECT_MATCHES_GOLDEN(OffscreenPicture(frame, 112, 64), "PropSetsGolden.frame");
}

// The settings before the text: the label's first text renders at once,
// with what it has by then.
TEST_F(PropSetsGolden, CentredLabel) {
    CCNode* label = Built("CCLabelTTF", {{"AnchorPoint", "{0.5, 0.5}"},
                                         {"Position", "{0, 0}"},
                                         {"FontName", "DejaVu Sans"},
                                         {"FontSize", "20"},
                                         {"FontColor", "FFFFCC00"},
                                         {"Dimensions", "{120, 30}"},
                                         {"HorizontalAlignment", "kCCTextAlignmentCenter"},
                                         {"String", "Kite"}});
    ASSERT_NE(label, nullptr);
    Tick();
    EXPECT_MATCHES_GOLDEN_TOL(OffscreenPicture(label, 128, 40), "PropSetsGolden.label", kTextTolerance);
}

}  // namespace
}  // namespace test
}  // namespace kite
