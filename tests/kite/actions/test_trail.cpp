// The trail on a textured sprite on stage, stepped by the director's action
// manager at 60 Hz: when after-images are placed, where and how bright,
// how they fade, how an ending trail stops itself, and the settings.
// After-images are read back from the trail's ring.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "kite/actions/CCActionManager.h"
#include "kite/actions/CCActionTrail.h"
#include "tests/kite/misc_nodes/effect_fixture.h"

namespace kite {
namespace test {
namespace {

constexpr float kFrame = 1.0f / 60;

class TrailTest : public EffectTest {
protected:
    void TearDown() override {
        for (CCActionTrail* trail : m_trails) trail->release();
        m_trails.clear();
        for (CCNode* node : m_staged) {
            node->onExit();
            node->release();
        }
        m_staged.clear();
        EffectTest::TearDown();
    }
    // A sprite on stage showing the picture (or nothing).
    CCSprite* Staged(bool textured = true) {
        CCSprite* sprite = textured ? CCSprite::createWithTexture(picture) : CCSprite::create();
        sprite->retain();
        sprite->onEnter();
        m_staged.push_back(sprite);
        return sprite;
    }
    // A trail of the sprite run on it; the test holds a reference too, so the
    // trail can be read after it stopped.
    CCActionTrail* Run(CCSprite* sprite) {
        CCActionTrail* trail = CCActionTrail::create(sprite);
        trail->retain();
        m_trails.push_back(trail);
        sprite->runAction(trail);
        return trail;
    }
    void Step(float dt = kFrame) { director->getActionManager()->update(dt); }
    static std::string Opacities(const CCActionTrail* trail) {
        std::string out;
        for (unsigned i = 0; i < trail->getTrailCount(); ++i)
            out += (i ? " " : "") + std::to_string(trail->getTrailImage(i)->getOpacity());
        return out;
    }
private:
    std::vector<CCNode*> m_staged;
    std::vector<CCActionTrail*> m_trails;
};

// The first step records where the source is; the second places the first
// after-image where the sprite was then, behind it and at full alpha.
TEST_F(TrailTest, TheFirstStepOnlyRecordsTheSecondPlaces) {
    CCSprite* sprite = Staged();
    sprite->setPosition(CCPoint(10, 0));
    CCActionTrail* trail = Run(sprite);
    Step();
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    sprite->setPosition(CCPoint(16, 0));
    Step();
    ASSERT_EQ(sprite->getChildrenCount(), 1u);
    CCSprite* image = trail->getTrailImage(0);
    EXPECT_EQ(image->getParent(), sprite);
    EXPECT_EQ(image->getZOrder(), -10);
    EXPECT_EQ(image->getPosition().x, -6) << "at the previous position, in the sprite's space";
    EXPECT_EQ(image->getAnchorPoint().x, 0);
    EXPECT_EQ(image->getOpacity(), 255);
    EXPECT_EQ(image->getTexture(), picture);
}

// 0.8333/s × 1/60 s × 255 = 3.54: 3 a step, so a fresh after-image is gone
// after 85 steps. Images never placed fade as well, from 255.
TEST_F(TrailTest, AfterImagesFadeThreeAStep) {
    CCSprite* sprite = Staged();
    CCActionTrail* trail = Run(sprite);
    EXPECT_NEAR(trail->getFadeSpeed(), 1.0f / 1.2f, 1e-6);
    Step();
    Step();
    ASSERT_EQ(trail->getTrailImage(0)->getOpacity(), 255);
    for (int step = 1; step <= 85; ++step) {
        Step();
        ASSERT_EQ(trail->getTrailImage(0)->getOpacity(), 255 - 3 * step) << "step " << step;
    }
    EXPECT_EQ(trail->getTrailImage(0)->getParent(), sprite) << "faded images stay attached";
}

// A long pause (2 s, k = 6.67) fills the whole ring in one placement,
// walking back from the start: a = 1 − 0.67 · 0.25 = 0.83, then 0.25 less
// each, the last below 0 and so at 0. The images lie a piece apart along
// the way back.
TEST_F(TrailTest, ALongPauseFillsEverySlot) {
    CCSprite* sprite = Staged();
    CCActionTrail* trail = Run(sprite);
    Step();
    Step();
    sprite->setPosition(CCPoint(20, 0));
    Step(2.0f);
    EXPECT_EQ(Opacities(trail), "212 0 21 85 148");
    EXPECT_EQ(sprite->getChildrenCount(), 5u);
    EXPECT_EQ(trail->getTrailImage(0)->getPosition().x, -20);
    EXPECT_EQ(Num(trail->getTrailImage(4)->getPosition().x), "-17");
    EXPECT_EQ(Num(trail->getTrailImage(1)->getPosition().x), "-8");
}

TEST_F(TrailTest, AfterImagesKeepTheirPlaceWhileTheSpriteMoves) {
    CCSprite* sprite = Staged();
    CCActionTrail* trail = Run(sprite);
    Step();
    Step();
    sprite->setPosition(CCPoint(5, 0));
    Step();
    EXPECT_EQ(trail->getTrailImage(0)->getPosition().x, -5);
    sprite->setPosition(CCPoint(12, 3));
    Step();
    EXPECT_EQ(trail->getTrailImage(0)->getPosition().x, -12);
    EXPECT_EQ(trail->getTrailImage(0)->getPosition().y, -3);
}

// After the end is announced nothing is placed, the images ride with the
// sprite, and once all are at 0 the trail stops itself: its images leave
// the sprite and the manager lets go of it.
TEST_F(TrailTest, AnEndingTrailFadesOutAndStopsItself) {
    CCSprite* sprite = Staged();
    CCActionTrail* trail = Run(sprite);
    Step();
    Step();
    trail->NotifyEndTrail();
    sprite->setPosition(CCPoint(30, 0));
    Step();
    EXPECT_EQ(trail->getTrailImage(0)->getPosition().x, 0) << "rides with the sprite";
    // 74 a step: the four images never placed reach 0 at the fourth.
    for (int step = 1; step <= 4; ++step) {
        EXPECT_EQ(sprite->getChildrenCount(), 1u) << "nothing placed, step " << step;
        Step(0.35f);  // past the interval
    }
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    EXPECT_TRUE(trail->isStopped());
    EXPECT_EQ(trail->getTrailImage(0), nullptr);
    EXPECT_EQ(trail->getTarget(), sprite) << "stop leaves the target set";
}

TEST_F(TrailTest, ATrailEndedBeforeItPlacedStopsAtTheNextStep) {
    CCSprite* sprite = Staged();
    Run(sprite)->NotifyEndTrail();
    Step();
    EXPECT_EQ(sprite->numberOfRunningActions(), 1u) << "the first step only records";
    Step();
    EXPECT_EQ(sprite->numberOfRunningActions(), 0u);
}

TEST_F(TrailTest, SettersStoreAndTheSpeedFollowsTheNextTrailNumber) {
    CCActionTrail* trail = CCActionTrail::create(nullptr);
    trail->SetTrailNumber(3);
    EXPECT_EQ(trail->getTrailCount(), 5u) << "never shrinks";
    trail->SetTrailInterval(0.1f);
    EXPECT_NEAR(trail->getFadeSpeed(), 1.0f / 1.2f, 1e-6) << "the interval alone changes nothing yet";
    trail->SetAlpha(0.5f);
    trail->SetTrailNumber(7);
    EXPECT_EQ(trail->getTrailCount(), 7u);
    EXPECT_FLOAT_EQ(trail->getFadeSpeed(), 0.5f / (0.1f * 6));

    const float refused[] = {0, -1, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()};
    for (float interval : refused) {
        SCOPED_TRACE(interval);
        log.Clear();
        trail->SetTrailInterval(interval);
        EXPECT_EQ(trail->getTrailInterval(), 0.1f);
        EXPECT_TRUE(log.Contains("CCActionTrail: a trail interval of"));
    }
}

TEST_F(TrailTest, ACopyKeepsTheSettingsAndNotTheRun) {
    CCSprite* sprite = Staged();
    CCActionTrail* trail = Run(sprite);
    trail->setTag(4);
    trail->SetTrailInterval(0.2f);
    trail->SetTrailNumber(6);
    Step();
    Step();
    CCActionTrail* copy = static_cast<CCActionTrail*>(trail->copy());
    EXPECT_EQ(copy->getTag(), 4);
    EXPECT_EQ(copy->getTrailCount(), 6u);
    EXPECT_EQ(copy->getTrailInterval(), 0.2f);
    EXPECT_EQ(copy->getFadeSpeed(), trail->getFadeSpeed());
    EXPECT_EQ(copy->getTarget(), nullptr);
    EXPECT_EQ(copy->getTrailImage(0)->getParent(), nullptr);
    EXPECT_STREQ(copy->getActionType(), "CCActionTrail");
    EXPECT_FALSE(copy->isDone());
    copy->release();
}

// Without a textured sprite target nothing is placed; a missing texture
// keeps the last position, so the first placement after the texture arrives
// covers the way since.
TEST_F(TrailTest, TargetsThatCannotShowAfterImages) {
    CCSprite* bare = Staged(false);
    CCActionTrail* trail = Run(bare);
    Step();
    bare->setPosition(CCPoint(5, 0));
    Step();
    EXPECT_EQ(bare->getChildrenCount(), 0u);
    bare->initWithTexture(picture);
    bare->setPosition(CCPoint(8, 0));
    Step();
    ASSERT_EQ(bare->getChildrenCount(), 1u);
    EXPECT_EQ(trail->getTrailImage(0)->getPosition().x, -8);

    CCSprite* holder = Staged();
    CCNode* plain = CCNode::create();
    holder->addChild(plain);  // on stage with its parent
    plain->runAction(CCActionTrail::create(holder));
    CCSprite* orphan = Staged();
    orphan->runAction(CCActionTrail::create(nullptr));
    for (int i = 0; i < 3; ++i) Step();
    EXPECT_EQ(plain->getChildrenCount(), 0u);
    EXPECT_EQ(orphan->getChildrenCount(), 0u);
}

// Steps of zero time at the start place after-image 0 more than once; it is
// attached once.
TEST_F(TrailTest, ZeroTimeStepsAttachTheFirstImageOnce) {
    CCSprite* sprite = Staged();
    Run(sprite);
    for (int i = 0; i < 4; ++i) Step(0);
    EXPECT_EQ(sprite->getChildrenCount(), 1u);
}

// Stopped from outside, the trail takes its images off and lets go of them;
// later steps and stops do nothing, and it dies cleanly with its sprite.
TEST_F(TrailTest, AStoppedTrailIsInert) {
    CCSprite* sprite = Staged();
    CCActionTrail* trail = Run(sprite);
    Step();
    Step();
    sprite->stopAllActions();
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
    EXPECT_TRUE(trail->isStopped());
    trail->step(kFrame);
    trail->stop();
    EXPECT_EQ(sprite->getChildrenCount(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace kite
