// The controls' utilities: RGB and HSV conversions from a table (black, the
// greys with their undefined hue, hues past 360 and below 0, a grey of any
// hue), rectangles' union and intersection, and a sprite put on a node from
// a named frame, or refused with a log line.
#include <gtest/gtest.h>

#include <cmath>

#include "extensions/GUI/CCControlExtension/CCControlUtils.h"
#include "kite/cocoa/CCArray.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "tests/extensions/GUI/CCControlExtension/control_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlUtils;
using extension::HSV;
using extension::RGBA;

// NaN stands for the undefined hue of a grey in both tables; Same treats two NaNs as equal,
// because NaN never compares equal to itself.
const double kNaN = std::nan("");

// Equal when both are NaN or when they differ by less than an absolute 1e-9; that is tight enough
// to pin 0.66666666666666674 in the HSV table to the computed double.
bool Same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || std::fabs(a - b) < 1e-9; }

TEST(ControlUtils, RGBToHSV) {
    struct Case {
        RGBA rgb;
        HSV hsv;
    };
    // Worked rows: (0.2, 0.4, 0.4) has max 0.4 and min 0.2, so v = 0.4 and s = 0.2 / 0.4 = 0.5,
    // with green and blue tied at the top for hue 180. In (1, 0, 0.5) red is largest and (g − b) /
    // (max − min) = −0.5 of a 60-degree sector gives −30.
    const Case cases[] = {
        {{1, 0, 0, 1}, {0, 1, 1}},     {{0, 1, 0, 1}, {120, 1, 1}},   {{0, 0, 1, 1}, {240, 1, 1}},
        {{1, 0, 0.5, 1}, {330, 1, 1}},  // -30 wraps to 330
        {{0, 0, 0, 1}, {-1, 0, 0}},     // black: no hue
        {{0.5, 0.5, 0.5, 0}, {kNaN, 0, 0.5}},  // a grey: no defined hue
        {{0.2, 0.4, 0.4, 1}, {180, 0.5, 0.4}},
    };
    for (const Case& c : cases) {
        // Prints the input so that a failing row can be told apart from the others.
        SCOPED_TRACE(testing::Message() << c.rgb.r << "," << c.rgb.g << "," << c.rgb.b);
        const HSV out = CCControlUtils::HSVfromRGB(c.rgb);
        EXPECT_TRUE(Same(out.h, c.hsv.h)) << out.h;
        EXPECT_TRUE(Same(out.s, c.hsv.s)) << out.s;
        EXPECT_TRUE(Same(out.v, c.hsv.v)) << out.v;
    }
}

TEST(ControlUtils, HSVToRGB) {
    struct Case {
        const char* name;
        HSV hsv;
        RGBA rgb;
    };
    // Worked row: 200 degrees falls in the sector from 180, 1/3 of the way in. With v 0.8 and s
    // 0.5 the lowest channel is 0.8 × 0.5 = 0.4, blue takes v, and green is 0.8 × (1 − 0.5 / 3) ≈
    // 0.6667.
    const Case cases[] = {
        {"red", {0, 1, 1}, {1, 0, 0, 1}},
        {"360 is 0", {360, 1, 1}, {1, 0, 0, 1}},
        {"past 360 is 0 too", {500, 1, 1}, {1, 0, 0, 1}},
        {"magenta", {300, 1, 1}, {1, 0, 1, 1}},
        {"a sector per 60 degrees", {200, 0.5, 0.8}, {0.4, 0.66666666666666674, 0.8, 1}},
        {"black back from its -1", {-1, 0, 0}, {0, 0, 0, 1}},
        {"a grey back from its NaN", {kNaN, 0, 0.5}, {0.5, 0.5, 0.5, 1}},
        {"a grey of any hue stays grey", {120, 0, 0.7}, {0.7, 0.7, 0.7, 1}},
        {"below -60: the last sector", {-90, 1, 1}, {1, 0, 1.5, 1}},
        {"a hue past any sector number", {-1e300, 1, 1}, {1, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const RGBA out = CCControlUtils::RGBfromHSV(c.hsv);
        EXPECT_TRUE(Same(out.r, c.rgb.r)) << out.r;
        EXPECT_TRUE(Same(out.g, c.rgb.g)) << out.g;
        EXPECT_TRUE(Same(out.b, c.rgb.b)) << out.b;
        // Every row expects alpha 1, whatever hue went in.
        EXPECT_EQ(out.a, 1.0);
    }
    // The round trip of a grey.
    const RGBA grey = CCControlUtils::RGBfromHSV(CCControlUtils::HSVfromRGB({0.5, 0.5, 0.5, 1}));
    // Exact equality: the grey must come back unchanged through its NaN hue, not just close.
    EXPECT_EQ(grey.r, 0.5);
    EXPECT_EQ(grey.g, 0.5);
    EXPECT_EQ(grey.b, 0.5);
}

TEST(ControlUtils, UnionAndIntersectionOfRectangles) {
    // a spans 0 to 10 on both axes and b spans 20 to 25, so the two share no point and the union
    // runs from 0 to 25.
    const CCRect a(0, 0, 10, 10), b(20, 20, 5, 5);
    EXPECT_TRUE(CCControlUtils::CCRectUnion(a, b).equals(CCRect(0, 0, 25, 25)));
    EXPECT_TRUE(CCControlUtils::CCRectInsect(a, b).equals(CCRect(20, 20, 0, 0)))
        << "disjoint: zero-sized at the larger minimum corner";
    // Overlap: x runs from max(0, 5) = 5 to min(10, 15) = 10 and y from max(0, −5) = 0 to min(10,
    // 5) = 5.
    EXPECT_TRUE(CCControlUtils::CCRectInsect(CCRect(0, 0, 10, 10), CCRect(5, -5, 10, 10)).equals(CCRect(5, 0, 5, 5)));
    // Negative corners: x runs from −5 to max(−3, 2) = 2, giving width 7, and y from −1 to max(5,
    // 0) = 5, giving height 6.
    EXPECT_TRUE(CCControlUtils::CCRectUnion(CCRect(-5, 3, 2, 2), CCRect(1, -1, 1, 1)).equals(CCRect(-5, -1, 7, 6)));
}

class ControlUtilsSprites : public ControlTest {};

TEST_F(ControlUtilsSprites, ASpriteFromANamedFrameJoinsTheTargetOrNothingDoes) {
    // Registers the frame under the name the helper looks up; the frame has no texture, only an 8
    // x 6 rectangle.
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(
        CCSpriteFrame::createWithTexture(nullptr, CCRect(0, 0, 8, 6)), "knob.png");
    CCNode* target = CCNode::create();
    CCSprite* sprite =
        CCControlUtils::addSpriteToTargetWithPosAndAnchor("knob.png", target, CCPoint(3, 4), CCPoint(0, 1));
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getParent(), target);
    EXPECT_EQ(sprite->getPosition().x, 3);
    EXPECT_EQ(sprite->getAnchorPoint().y, 1);

    LogCapture log;
    // A missing frame and a missing target each return null and log a line that names the frame.
    EXPECT_EQ(CCControlUtils::addSpriteToTargetWithPosAndAnchor("nothing.png", target, CCPoint(), CCPoint()), nullptr);
    EXPECT_TRUE(log.Contains("no sprite frame named nothing.png"));
    EXPECT_EQ(CCControlUtils::addSpriteToTargetWithPosAndAnchor("knob.png", nullptr, CCPoint(), CCPoint()), nullptr);
    EXPECT_TRUE(log.Contains("no node to add the sprite knob.png to"));
    // Neither refused call attached anything, so the target still holds only the first sprite.
    EXPECT_EQ(target->getChildren()->count(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace kite
