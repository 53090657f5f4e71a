// The hit effect on a real node with a sprite child and a coloured layer
// child: what each accumulated time shows (nothing in the first segment,
// key frame d moving toward d + 1 by u seconds, the last segment and the
// exact end holding the last key frame, scale and sprite opacity not
// interpolated, opacity wrapping past 100 %), the end that takes the node
// from its parent once, with one clean-up, also from inside the manager's
// walk, a node without parent left in place, restarts that keep the time,
// copies without key frames, and the 65th key frame.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kite/actions/CCActionManager.h"
#include "kite/actions/sprite/CCAttackEffectAction.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"

namespace kite {
namespace test {
namespace {

// A node that counts its clean-ups and exits.
class CountingNode : public CCNode {
public:
    static CountingNode* make() {
        CountingNode* node = new CountingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void cleanup() override {
        ++cleanups;
        CCNode::cleanup();
    }
    void onExit() override {
        ++exits;
        CCNode::onExit();
    }
    int cleanups = 0;
    int exits = 0;
};

struct Key {
    int x, y, scale, opacity;
};
// 0.5 s, five key frames: segments of 0.1 s.
const Key kKeys[] = {{0, 0, 100, 100}, {10, -20, 150, 50}, {20, -40, 50, 100}, {30, -60, 200, 300}, {40, -80, 120, 0}};

class AttackEffectTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        parent = CCNode::create();
        parent->retain();
        node = CountingNode::make();
        node->setPosition(3.7f, -2.9f);
        sprite = CCSprite::create();
        layer = CCLayerColor::create(ccc4(1, 2, 3, 200));
        node->addChild(sprite);
        node->addChild(layer);
        parent->addChild(node);
        parent->onEnter();
    }
    void TearDown() override {
        if (parent) {
            parent->onExit();
            parent->release();
        }
        SpriteTest::TearDown();
    }
    static CCAttackEffectAction* Effect(float total = 0.5f) {
        CCAttackEffectAction* effect = CCAttackEffectAction::create(total);
        for (int i = 0; i < 5; ++i) effect->addFrameValue(i, kKeys[i].x, kKeys[i].y, kKeys[i].scale, kKeys[i].opacity);
        return effect;
    }

    CCNode* parent = nullptr;
    CountingNode* node = nullptr;
    CCSprite* sprite = nullptr;
    CCLayerColor* layer = nullptr;
};

TEST_F(AttackEffectTest, EachTimeShowsItsKeyFrame) {
    struct Case {
        float time;
        int d;     // the segment: (int)(time / 0.5 x 5)
        int key;   // -1: nothing changes
        int next;  // the key frame moved toward
        GLubyte opacity;
    };
    const Case cases[] = {
        {0.05f, 0, -1, -1, 255},  // the first segment shows nothing
        {0.15f, 1, 1, 2, 127},
        {0.25f, 2, 2, 3, 255},
        {0.35f, 3, 3, 4, 253},  // 300 % wraps: 765 & 0xFF
        {0.45f, 4, 4, 4, 0},    // the last segment holds
        {0.5f, 5, 4, 4, 0},     // exactly at the end: the last one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.time);
        node->setPosition(3.7f, -2.9f);
        node->setScale(1);
        sprite->setOpacity(255);
        CCAttackEffectAction* effect = Effect();
        effect->startWithTarget(node);
        effect->step(c.time);
        EXPECT_FALSE(effect->isDone());
        if (c.key < 0) {
            EXPECT_EQ(node->getPositionX(), 3.7f);
            EXPECT_EQ(node->getScaleX(), 1);
        } else {
            // Start (3, -2): the position cut toward zero; u in seconds,
            // 0.05 inside a segment, 0 at the exact end.
            const Key& k = kKeys[c.key];
            const Key& k1 = kKeys[c.next];
            const float u = c.time - float(c.d) * (0.5f / 5);
            EXPECT_NEAR(u, c.d == 5 ? 0 : 0.05f, 1e-6);
            EXPECT_FLOAT_EQ(node->getPositionX(), float(3 + k.x) + float(k1.x - k.x) * u);
            EXPECT_FLOAT_EQ(node->getPositionY(), float(-2 + k.y) + float(k1.y - k.y) * u);
            EXPECT_EQ(node->getScaleX(), float(k.scale) / 100);
            EXPECT_EQ(node->getScaleY(), float(k.scale) / 100);
        }
        EXPECT_EQ(sprite->getOpacity(), c.opacity);
        EXPECT_EQ(layer->getOpacity(), 200) << "a child that is no sprite is left alone";
    }
}

TEST_F(AttackEffectTest, PastTheTotalTimeItIsDoneAndTakesTheNodeFromItsParentOnce) {
    CCActionManager* manager = director->getActionManager();
    node->runAction(Effect());
    int steps = 0;
    while (node->getParent() && steps < 100) {
        manager->update(0.1f);
        ++steps;
    }
    // Accumulated 0.1 a step: 0.6 > 0.5 at the sixth.
    EXPECT_EQ(steps, 6);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(node->cleanups, 1);
    EXPECT_EQ(node->exits, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(AttackEffectTest, StoppedFromOutsideItStillRemovesTheNodeOnce) {
    CCAttackEffectAction* effect = Effect();
    effect->retain();
    node->runAction(effect);
    director->getActionManager()->update(0.1f);
    node->stopAction(effect);
    EXPECT_EQ(node->getParent(), nullptr);
    EXPECT_EQ(node->cleanups, 1);
    effect->stop();  // a second stop has no target
    EXPECT_EQ(node->cleanups, 1);
    effect->release();
}

TEST_F(AttackEffectTest, ANodeWithoutParentIsLeftInPlace) {
    node->retain();
    node->removeFromParentAndCleanup(false);
    node->onEnter();
    const int cleanups = node->cleanups;
    node->runAction(Effect());
    for (int i = 0; i < 8; ++i) director->getActionManager()->update(0.1f);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_EQ(node->cleanups, cleanups);
    node->onExit();
    node->release();
}

TEST_F(AttackEffectTest, ARestartKeepsTheAccumulatedTime) {
    CCAttackEffectAction* effect = Effect();
    effect->startWithTarget(node);
    effect->step(0.12f);
    node->removeFromParentAndCleanup(false);  // so that stop leaves it be
    effect->stop();
    effect->startWithTarget(node);
    effect->step(0.13f);
    EXPECT_FLOAT_EQ(effect->getAccumulatedTime(), 0.25f);
    EXPECT_EQ(node->getScaleX(), 0.5f) << "key frame 2";
    parent->addChild(node);
}

TEST_F(AttackEffectTest, ACopyHasTheTimeButNoKeyFramesAndExtraKeyFramesAreDropped) {
    CCAttackEffectAction* effect = Effect(0.75f);
    effect->setTag(5);
    for (int i = 0; i < 70; ++i) effect->addFrameValue(i, 0, 0, 100, 100);
    EXPECT_EQ(effect->getKeyFrameCount(), CCAttackEffectAction::kMaxKeyFrames);
    EXPECT_EQ(effect->reverse(), nullptr);

    CCAttackEffectAction* copy = static_cast<CCAttackEffectAction*>(effect->copy());
    copy->autorelease();
    EXPECT_EQ(copy->getTotalTime(), 0.75f);
    EXPECT_EQ(copy->getKeyFrameCount(), 0);
    EXPECT_EQ(copy->getTag(), 5);
    EXPECT_EQ(copy->getDuration(), 0) << "the interval's duration stays 0";
    // Without key frames it ends at its first step.
    node->runAction(copy);
    director->getActionManager()->update(0.01f);
    EXPECT_EQ(node->getParent(), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace kite
