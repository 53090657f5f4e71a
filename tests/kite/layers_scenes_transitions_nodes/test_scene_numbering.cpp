// Touch numbering by draw order: which touch-enabled nodes take which numbers
// from the running scene, and when.
#include <gtest/gtest.h>

#include <climits>
#include <functional>

#include "kite/sprite_nodes/CCSprite.h"
#include "tests/kite/layers_scenes_transitions_nodes/game_scene_fixture.h"

namespace kite {
namespace test {
namespace {

// Does in its visit what a touch-enabled layer does: while the running scene
// is dirty it takes the next number before visiting itself.
class TouchNode : public CCNode {
public:
    static TouchNode* make(bool enabled = true) {
        TouchNode* node = new TouchNode();
        node->enabled = enabled;
        node->autorelease();
        return node;
    }
    void visit() override {
        CCScene* running = CCDirector::sharedDirector()->getRunningScene();
        if (enabled && running && running->isPriorityDirty()) {
            priority = running->getPriorityNumber();
            ++taken;
        }
        CCNode::visit();
    }

    bool enabled = true;
    int priority = 0;
    int taken = 0;
};

const int kFirst = INT_MAX - 1;

using NumberingTest = GameSceneTest;

TEST_F(NumberingTest, LayersAreNumberedInDrawOrderAfterEachTreeChange) {
    struct Case {
        const char* name;
        std::function<void(CCScene*, TouchNode* a, TouchNode* b)> change;
        bool renumbered;
        int a, b;  // numbers after the change's frame
    };
    const Case cases[] = {
        {"no change", [](CCScene*, TouchNode*, TouchNode*) {}, false, kFirst, kFirst - 1},
        {"A reordered over B", [](CCScene* s, TouchNode* a, TouchNode*) { s->reorderChild(a, 1); }, true, kFirst - 1,
         kFirst},
        {"sprite added under B", [](CCScene*, TouchNode*, TouchNode* b) { b->addChild(CCSprite::create()); }, true,
         kFirst, kFirst - 1},
        {"sprite added outside the scene", [](CCScene*, TouchNode*, TouchNode*) { CCNode::create()->addChild(CCSprite::create()); },
         true, kFirst, kFirst - 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScene* scene = CCScene::create();
        TouchNode* a = TouchNode::make();
        TouchNode* b = TouchNode::make();
        scene->addChild(a);
        scene->addChild(b);
        director->runWithScene(scene);
        Frame();
        ASSERT_EQ(a->priority, kFirst) << "a new scene is dirty: the first frame numbers it";
        ASSERT_EQ(b->priority, kFirst - 1) << "drawn last, smallest number";

        c.change(scene, a, b);
        Frame();
        EXPECT_EQ(a->taken, c.renumbered ? 2 : 1);
        EXPECT_EQ(b->taken, c.renumbered ? 2 : 1);
        EXPECT_EQ(a->priority, c.a);
        EXPECT_EQ(b->priority, c.b);
        EXPECT_FALSE(scene->isPriorityDirty());
    }
}

TEST_F(NumberingTest, CountsDownFromTheTopAfterEveryVisit) {
    CCScene* scene = CCScene::create();
    director->runWithScene(scene);
    Frame();
    EXPECT_EQ(scene->getPriorityNumber(), kFirst);
    EXPECT_EQ(scene->getPriorityNumber(), kFirst - 1);
    EXPECT_EQ(scene->getPriorityNumber(), kFirst - 2);
    scene->visit();
    EXPECT_EQ(scene->getPriorityNumber(), kFirst);
}

// Numbers go to touch-enabled nodes as the visit reaches them: an invisible
// one still takes its own, its children are not reached, disabled ones take
// none.
TEST_F(NumberingTest, OnlyReachedTouchEnabledNodesTakeNumbers) {
    CCScene* scene = CCScene::create();
    TouchNode* hidden = TouchNode::make();
    hidden->setVisible(false);
    TouchNode* underHidden = TouchNode::make();
    hidden->addChild(underHidden);
    TouchNode* disabled = TouchNode::make(false);
    TouchNode* last = TouchNode::make();
    scene->addChild(hidden);
    scene->addChild(disabled);
    scene->addChild(last);
    director->runWithScene(scene);
    Frame();
    EXPECT_EQ(hidden->priority, kFirst);
    EXPECT_EQ(underHidden->taken, 0);
    EXPECT_EQ(disabled->taken, 0);
    EXPECT_EQ(last->priority, kFirst - 1);
}

// A scene drawn outside the director (into a texture) numbers nothing of its
// own: its nodes draw from the running scene's counter, and only while that
// one is dirty.
TEST_F(NumberingTest, OnlyTheRunningSceneHandsOutNumbers) {
    CCScene* running = CCScene::create();
    director->runWithScene(running);
    Frame();
    CCScene* offscreen = CCScene::create();
    TouchNode* node = TouchNode::make();
    offscreen->addChild(node);  // marks the running scene dirty
    ASSERT_TRUE(offscreen->isPriorityDirty());

    running->setPriorityDirty(false);
    offscreen->visit();
    EXPECT_EQ(node->taken, 0) << "the running scene is clean";

    running->setPriorityDirty(true);
    offscreen->visit();
    EXPECT_EQ(node->priority, kFirst);
    EXPECT_EQ(running->getPriorityNumber(), kFirst - 1) << "taken from the running scene's counter";
}

// In the game scene the numbers follow the groups' order, culled groups
// included, and the pass ends after the last group.
TEST_F(NumberingTest, TheGameSceneNumbersAcrossItsGroups) {
    CCGameScene* scene = RunNew();
    TouchNode* ui = TouchNode::make();
    TouchNode* world = TouchNode::make();
    TouchNode* effect = TouchNode::make();
    world->setPosition(9000, 9000);  // far outside the camera's view
    scene->addToRenderGroup(ui, 120, 0, 0);
    scene->addToRenderGroup(world, 60, 0, 0);
    scene->addToRenderGroup(effect, 11, 0, 0);
    Frame();
    EXPECT_EQ(effect->priority, kFirst);
    EXPECT_EQ(world->priority, kFirst - 1);
    EXPECT_EQ(ui->priority, kFirst - 2);
    EXPECT_FALSE(scene->isPriorityDirty());
    EXPECT_EQ(scene->getPriorityNumber(), kFirst);
}

}  // namespace
}  // namespace test
}  // namespace kite
