// Progress timers, motion streaks and trails through the real GL path into
// the 64 x 64 view, against reviewed goldens (tolerance 0: llvmpipe draws
// the same pixels every time). The timers show the quadrant picture (red,
// green, blue and yellow quarters, a white mark top left) so that a sweep
// in the wrong direction or a turned frame shows. Every draw must leave no
// GL error behind.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>

#include "kite/actions/CCActionManager.h"
#include "kite/actions/CCActionTrail.h"
#include "kite/misc_nodes/CCMotionStreak.h"
#include "tests/kite/misc_nodes/effect_fixture.h"

namespace kite {
namespace test {
namespace {

class EffectGolden : public EffectTest {
protected:
    // A timer of the picture centred at (x, y).
    CCProgressTimer* Place(CCNode* parent, float x, float y, const std::function<void(CCProgressTimer*)>& shape) {
        CCProgressTimer* timer = Timer();
        timer->setPosition(CCPoint(x, y));
        shape(timer);
        parent->addChild(timer);
        return timer;
    }
    // A head on a circle for 60 frames (three quarters of a turn, counter-
    // clockwise from the right), fading over one second; the ribbon's
    // texture is white on one side and blue on the other.
    RGBAImage DrawStreakOnCircle(CCTexture2D* texture, bool fast) {
        CCMotionStreak* streak = CCMotionStreak::create(1, 2, 6, ccc3(255, 220, 160), texture);
        streak->setFastMode(fast);
        for (int frame = 0; frame < 60; ++frame) {
            const float angle = 4.712389f * static_cast<float>(frame) / 59;
            streak->setPosition(CCPoint(22 * std::cos(angle), 22 * std::sin(angle)));
            streak->update(1.0f / 60);
        }
        return DrawChecked(streak);
    }
};

using ProgressGolden = EffectGolden;

// Top row clockwise, bottom row counter-clockwise; 25, 62.5 and 100 %.
TEST_F(ProgressGolden, RadialBothWays) {
    CCNode* sheet = CCNode::create();
    const float percentages[] = {25, 62.5f, 100};
    for (int column = 0; column < 3; ++column) {
        for (int row = 0; row < 2; ++row) {
            Place(sheet, -20.0f + 20.0f * static_cast<float>(column), row == 0 ? 12.0f : -12.0f,
                  [&](CCProgressTimer* t) {
                      t->setReverseDirection(row == 1);
                      t->setPercentage(percentages[column]);
                  });
        }
    }
    EXPECT_MATCHES_GOLDEN(DrawChecked(sheet), "progress_radial");
}

// Top row: rate (1, 0) from the left edge at 50 %, rate (0, 1) at 30 %,
// rate (1, 1) at 50 %. Bottom row reversed: rate (1, 1) at 50 % (the frame
// around the bar) and at 100 % (nothing), rate (1, 0) at 40 %.
TEST_F(ProgressGolden, Bars) {
    CCNode* sheet = CCNode::create();
    const struct {
        CCPoint rate, midpoint;
        float percentage;
        bool reverse;
    } bars[] = {
        {CCPoint(1, 0), CCPoint(0, 0.5f), 50, false}, {CCPoint(0, 1), CCPoint(0.5f, 0.5f), 30, false},
        {CCPoint(1, 1), CCPoint(0.5f, 0.5f), 50, false}, {CCPoint(1, 1), CCPoint(0.5f, 0.5f), 50, true},
        {CCPoint(1, 1), CCPoint(0.5f, 0.5f), 100, true}, {CCPoint(1, 0), CCPoint(0.5f, 0.5f), 40, true},
    };
    for (int i = 0; i < 6; ++i) {
        Place(sheet, -20.0f + 20.0f * static_cast<float>(i % 3), i < 3 ? 12.0f : -12.0f, [&](CCProgressTimer* t) {
            t->setType(kCCProgressTimerTypeBar);
            t->setBarChangeRate(bars[i].rate);
            t->setMidpoint(bars[i].midpoint);
            t->setReverseDirection(bars[i].reverse);
            t->setPercentage(bars[i].percentage);
        });
    }
    EXPECT_MATCHES_GOLDEN(DrawChecked(sheet), "progress_bars");
}

// The picture stored turned a quarter in its texture, shown through a
// rotated frame, sweeps exactly as the plain picture does.
TEST_F(ProgressGolden, RotatedFrameLooksLikeThePlainOne) {
    CCTexture2D* turned = MakeTexture(16, 16, [](int c, int r) { return QuadrantPicture(r, 15 - c); }, true);
    CCSprite* sprite = CCSprite::createWithTexture(turned);
    sprite->setTextureRect(CCRect(0, 0, 16, 16), true, CCSize(16, 16));
    CCProgressTimer* rotated = CCProgressTimer::create(sprite);
    CCProgressTimer* plain = Timer();
    for (CCProgressTimer* timer : {rotated, plain}) {
        timer->setScale(3);
        timer->setPercentage(62.5f);
    }
    EXPECT_MATCHES_GOLDEN(DrawChecked(plain), "progress_rotated_frame");
    // The same picture; coordinates interpolated along the other axis may
    // round a channel one step apart.
    EXPECT_MATCHES_GOLDEN_TOL(DrawChecked(rotated), "progress_rotated_frame", 1);
}

using StreakGolden = EffectGolden;

TEST_F(StreakGolden, HeadOnACircle) {
    CCTexture2D* ribbon =
        MakeTexture(8, 8, [](int x, int) { return x < 4 ? 0xFFFFFFFFu : 0x4080FFFFu; }, false);
    EXPECT_MATCHES_GOLDEN(DrawStreakOnCircle(ribbon, true), "streak_circle_fast");
    EXPECT_MATCHES_GOLDEN(DrawStreakOnCircle(ribbon, false), "streak_circle_slow");
}

using TrailGolden = EffectGolden;

// The picture moving right by one unit a frame for 30 frames, leaving
// bluish after-images every tenth of a second, each fainter than the next.
TEST_F(TrailGolden, SpriteMovingRight) {
    CCNode* stage = CCNode::create();
    CCSprite* sprite = CCSprite::createWithTexture(picture);
    sprite->setPosition(CCPoint(-18, 0));
    stage->addChild(sprite);
    stage->onEnter();
    CCActionTrail* trail = CCActionTrail::create(sprite);
    trail->SetTrailInterval(0.1f);
    trail->SetColor(ccc4f(0.5f, 0.6f, 1.0f, 1.0f));
    trail->SetTrailNumber(5);
    sprite->runAction(trail);
    CCActionManager* manager = director->getActionManager();
    for (int frame = 0; frame < 30; ++frame) {
        manager->update(1.0f / 60);
        sprite->setPosition(CCPoint(sprite->getPositionX() + 1, 0));
    }
    EXPECT_MATCHES_GOLDEN(DrawChecked(stage), "trail_moving_right");
    stage->onExit();
}

}  // namespace
}  // namespace test
}  // namespace kite
