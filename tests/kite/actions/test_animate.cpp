// CCAnimate on a real sprite: frames of one 40 x 8 texture, frame i at the
// rectangle x = 4 i, so the frame shown reads from the sprite's texture
// rectangle. Covered: split times from delay units, passes of a looped
// animation, one frame an update when frames are shorter than the frame
// time, the restore of the sprite's frame at stop, copies and reverses, a
// target that is no sprite, and a null animation; through the action
// manager as well as by driving update directly.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/actions/CCActionManager.h"
#include "kite/actions/sprite/CCActionAnimate.h"
#include "kite/cocoa/CCArray.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"

namespace kite {
namespace test {
namespace {

class AnimateTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        texture = PlainTexture(40, 8);
        sprite = CCSprite::createWithTexture(texture, CCRect(36, 0, 4, 8));
        sprite->onEnter();
    }
    void TearDown() override {
        if (sprite) sprite->onExit();
        SpriteTest::TearDown();
    }

    // Frames 0 .. n-1 with the given delay units, 0.1 s a unit.
    CCAnimation* Animation(const std::vector<float>& units, unsigned int loops = 1, bool restore = false) {
        CCArray* frames = CCArray::create();
        for (size_t i = 0; i < units.size(); ++i) {
            CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(4.0f * i, 0, 4, 8));
            CCAnimationFrame* entry = new CCAnimationFrame();
            entry->initWithSpriteFrame(frame, units[i], nullptr);
            frames->addObject(entry);
            entry->release();
        }
        CCAnimation* animation = CCAnimation::create(frames, 0.1f, loops);
        animation->setRestoreOriginalFrame(restore);
        return animation;
    }
    // The frame the sprite shows: its rectangle's x over 4 (9 at start).
    int Shown() const { return int(sprite->getTextureRect().origin.x) / 4; }
    // The frames shown after each update of the list, from a fresh start.
    std::vector<int> Run(CCAnimate* animate, const std::vector<float>& ts) {
        std::vector<int> shown;
        animate->startWithTarget(sprite);
        for (float t : ts) {
            animate->update(t);
            shown.push_back(Shown());
        }
        return shown;
    }

    CCTexture2D* texture = nullptr;
    CCSprite* sprite = nullptr;
};

TEST_F(AnimateTest, FramesStartAtTheirShareOfOnePass) {
    // Units 1, 1, 2, 1: splits 0, 0.2, 0.4, 0.8; each t lands on the frame
    // whose share it is in, from a fresh start each time.
    struct Case {
        float t;
        int frame;
    };
    const Case cases[] = {{0, 0}, {0.19f, 0}, {0.2f, 1}, {0.39f, 1}, {0.4f, 2}, {0.79f, 2}, {0.8f, 3}, {1, 3}};
    CCAnimate* animate = CCAnimate::create(Animation({1, 1, 2, 1}));
    ASSERT_NE(animate, nullptr);
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.5f);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.t);
        // One update shows one frame: four reach any frame due by t.
        EXPECT_EQ(Run(animate, std::vector<float>(4, c.t)).back(), c.frame);
    }
}

TEST_F(AnimateTest, AFrameAnUpdateWhenFramesAreShorterThanTheFrameTime) {
    // At 0.9 every frame is due, but one shows an update: the animation
    // falls behind and catches up a frame at a time.
    CCAnimate* animate = CCAnimate::create(Animation({1, 1, 1, 1}));
    EXPECT_EQ(Run(animate, {0.9f, 0.92f, 0.94f, 0.96f, 0.98f}), (std::vector<int>{0, 1, 2, 3, 3}));
}

TEST_F(AnimateTest, ALoopedAnimationStartsOverEachPass) {
    // Two passes of four frames: past 0.5 the frames begin again at 0, and
    // t = 1 stays in the last pass, ending on the last frame.
    CCAnimate* animate = CCAnimate::create(Animation({1, 1, 1, 1}, 2));
    EXPECT_FLOAT_EQ(animate->getDuration(), 0.8f);
    EXPECT_EQ(Run(animate, {0, 0.13f, 0.26f, 0.39f, 0.5f, 0.63f, 0.76f, 0.89f, 1}),
              (std::vector<int>{0, 1, 2, 3, 0, 1, 2, 3, 3}));
    // A jump straight into the second pass starts it at its first frame.
    EXPECT_EQ(Run(animate, {0, 0.9f}), (std::vector<int>{0, 0}));
}

TEST_F(AnimateTest, RunByTheManagerAndRestoredAtStop) {
    struct Case {
        bool restore;
        int afterStop;
    };
    for (const Case c : {Case{true, 9}, Case{false, 3}}) {
        SCOPED_TRACE(c.restore);
        sprite->setTextureRect(CCRect(36, 0, 4, 8));
        CCAnimate* animate = CCAnimate::create(Animation({1, 1, 1, 1}, 1, c.restore));
        sprite->runAction(animate);
        CCActionManager* manager = director->getActionManager();
        std::vector<int> shown;
        for (int i = 0; i < 6 && sprite->numberOfRunningActions() > 0; ++i) {
            manager->update(0.1f);
            shown.push_back(Shown());
        }
        EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
        // The first step shows progress 0; the step reaching 0.4 s ends it.
        EXPECT_EQ(shown, (std::vector<int>{0, 1, 2, 3, c.afterStop}));
        EXPECT_EQ(Shown(), c.afterStop);
        EXPECT_EQ(sprite->getTexture(), texture);
    }
}

TEST_F(AnimateTest, CopiesAndReverses) {
    CCAnimation* animation = Animation({1, 1, 2, 1}, 1, true);
    CCAnimate* animate = CCAnimate::create(animation);
    animate->setTag(7);
    CCAnimate* copy = static_cast<CCAnimate*>(animate->copy());
    copy->autorelease();
    EXPECT_EQ(copy->getTag(), 7);
    EXPECT_FLOAT_EQ(copy->getDuration(), 0.5f);
    EXPECT_NE(copy->getAnimation(), animation);
    EXPECT_EQ(Run(copy, {0, 0.2f, 0.4f, 0.8f}), (std::vector<int>{0, 1, 2, 3}));

    // Frames 3, 2, 1, 0 with units 1, 2, 1, 1: splits 0, 0.2, 0.6, 0.8.
    CCAnimate* reversed = static_cast<CCAnimate*>(animate->reverse());
    ASSERT_NE(reversed, nullptr);
    EXPECT_TRUE(reversed->getAnimation()->getRestoreOriginalFrame());
    EXPECT_EQ(Run(reversed, {0, 0.2f, 0.59f, 0.6f, 0.8f}), (std::vector<int>{3, 2, 2, 1, 0}));
}

TEST_F(AnimateTest, BadArgumentsAreReported) {
    EXPECT_EQ(CCAnimate::create(nullptr), nullptr);
    EXPECT_TRUE(log.Contains("Animate: argument Animation must be non-NULL"));

    // A target that is no sprite is reported and shown nothing.
    CCNode* node = CCNode::create();
    CCAnimate* animate = CCAnimate::create(Animation({1, 1}, 1, true));
    animate->startWithTarget(node);
    animate->update(0.6f);
    animate->stop();
    EXPECT_TRUE(log.Contains("CCAnimate: the target is no sprite"));
}

}  // namespace
}  // namespace test
}  // namespace kite
