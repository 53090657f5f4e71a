// The node tree: adding and removing children, draw order by z-order and
// arrival, dynamic z-order, and what the running scene learns of it.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCArray.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "tests/kite/base_nodes/node_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using TreeTest = NodeTest;

TEST_F(TreeTest, NegativeZDrawsBeforeTheParentEqualZInArrivalOrder) {
    Probe* root = Probe::make("root");
    root->addChild(Probe::make("a"), 1);
    root->addChild(Probe::make("b"), -1);
    root->addChild(Probe::make("c"), 0);
    root->addChild(Probe::make("d"), -1);
    root->addChild(Probe::make("e"), 0);
    EXPECT_EQ(Visit(root), (Names{"b", "d", "root", "c", "e", "a"}));
}

// The sort keeps (z-order, arrival) order, stable among equals, whether a
// few children changed (the insertion pass) or all of them (the fallback),
// with z-orders at both ends of the int range.
TEST_F(TreeTest, SortingManyChildrenMatchesAStableSortOnZAndArrival) {
    CCNode* root = CCNode::create();
    std::mt19937 random(89);
    const int zs[] = {INT_MIN, -3, -1, 0, 0, 1, 2, INT_MAX};
    auto pickZ = [&] { return zs[random() % (sizeof zs / sizeof zs[0])]; };
    std::vector<CCNode*> nodes;
    for (int i = 0; i < 3000; ++i) {
        CCNode* node = CCNode::create();
        root->addChild(node, pickZ());
        nodes.push_back(node);
    }
    auto children = [&] {
        std::vector<CCNode*> out;
        for (CCObject* object : *root->getChildren()) out.push_back(static_cast<CCNode*>(object));
        return out;
    };
    auto expectSorted = [&](const char* step) {
        SCOPED_TRACE(step);
        std::vector<CCNode*> expected = children();
        std::stable_sort(expected.begin(), expected.end(), [](CCNode* a, CCNode* b) {
            return a->getZOrder() < b->getZOrder() ||
                   (a->getZOrder() == b->getZOrder() && a->getOrderOfArrival() < b->getOrderOfArrival());
        });
        root->sortAllChildren();
        EXPECT_TRUE(children() == expected);
    };
    expectSorted("all added");
    for (int i = 0; i < 5; ++i) nodes[random() % nodes.size()]->setZOrder(pickZ());
    expectSorted("a few reordered");
    for (CCNode* node : nodes) node->setZOrder(pickZ());
    expectSorted("all reordered");
    expectSorted("nothing changed");
}

TEST_F(TreeTest, ReorderingToTheSameZMovesBehindEqualSiblings) {
    Probe* root = Probe::make("root");
    Probe* x = Probe::make("x");
    root->addChild(x);
    root->addChild(Probe::make("y"));
    root->addChild(Probe::make("z"));
    EXPECT_EQ(Visit(root), (Names{"root", "x", "y", "z"}));
    EXPECT_EQ(x->getOrderOfArrival(), 0u) << "a drawn node's arrival is reset";

    x->setZOrder(0);  // unchanged: no reorder
    EXPECT_EQ(Visit(root), (Names{"root", "x", "y", "z"}));
    root->reorderChild(x, 0);
    EXPECT_EQ(Visit(root), (Names{"root", "y", "z", "x"}));
    x->setZOrder(-5);
    EXPECT_EQ(Visit(root), (Names{"x", "root", "y", "z"}));
    EXPECT_EQ(x->getZOrder(), -5);
}

TEST_F(TreeTest, DynamicZOrderDrawsHigherOnScreenFirst) {
    Probe* root = Probe::make("root");
    struct Placed {
        const char* name;
        float x, y;
    } placed[] = {{"low", 0, 50}, {"high", 0, 100}, {"low-right", 10, 50}, {"low-left", -10, 50},
                  {"above 16384", 0, 20000}};
    Probe* low = nullptr;
    for (const Placed& p : placed) {
        Probe* child = Probe::make(p.name);
        child->setPosition(p.x, p.y);
        child->setUseDynamicZOrder(true);
        root->addChild(child);
        if (!low) low = child;
    }
    // For y up to 16384 the packed value is negative: those draw before the
    // parent.
    EXPECT_EQ(Visit(root), (Names{"high", "low-left", "low", "low-right", "root", "above 16384"}));

    // A move re-sorts the child at the next visit.
    low->setPosition(0, 200);
    EXPECT_EQ(Visit(root), (Names{"low", "high", "low-left", "low-right", "root", "above 16384"}));
}

TEST(DynamicZOrder, PackedValues) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float x, y;
        int z;
    } cases[] = {
        {0, 100, -1080279041},        // (49052 << 16) | 16383
        {0, 50, -1077002241},         // (49102 << 16) | 16383
        {10.9f, 50, -1077002231},     // x truncates toward zero
        {-10.9f, 50, -1077002251},
        {0, 16384, -2147467265},      // the last negative row
        {0, 16385, 2147434495},
        {0, -20000, 236994559},       // beyond the ordered range: wraps, defined
        {1e20f, 0, -1073725442},      // clamped to the int range before packing
        {nan, nan, -1073725441},      // NaN counts as 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(CCNode::DynamicZOrderFor(c.x, c.y), c.z);
    }
}

TEST_F(TreeTest, RefusedChildrenAreLoggedAndLeftAlone) {
    CCNode* first = CCNode::create();
    CCNode* second = CCNode::create();
    CCNode* child = CCNode::create();
    first->addChild(child);
    LogCapture log;
    second->addChild(child);
    EXPECT_TRUE(log.Contains("assertion failed:(child->m_pParent == NULL) child already added. It can't be added again"));
    EXPECT_EQ(child->getParent(), first);
    EXPECT_EQ(second->getChildrenCount(), 0u);

    log.Clear();
    second->addChild(nullptr, 3, 4);
    second->addChild(nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(child != NULL) Argument must be non-nil"));
    EXPECT_EQ(second->getChildrenCount(), 0u);

    // Under itself or under its own descendant: the tree would loop.
    log.Clear();
    first->addChild(first);
    child->addChild(first);
    EXPECT_EQ(log.Count(), 2u);
    EXPECT_EQ(first->getParent(), nullptr);
    EXPECT_EQ(child->getChildrenCount(), 0u);

    log.Clear();
    first->removeChild(nullptr);
    first->reorderChild(nullptr, 2);
    EXPECT_TRUE(log.Contains("assertion failed:(child != NULL) Child must be non-nil"));
    EXPECT_EQ(first->getChildrenCount(), 1u);
}

TEST_F(TreeTest, RemovingByTagAndCounting) {
    CCNode* root = CCNode::create();
    CCNode* untagged = CCNode::create();
    CCNode* tagged = CCNode::create();
    root->addChild(untagged);  // keeps its own tag, -1
    root->addChild(tagged, 0, 7);
    tagged->addChild(CCNode::create());
    tagged->addChild(CCNode::create());
    EXPECT_EQ(root->getChildrenCount(), 2u);
    EXPECT_EQ(root->getChildrenNodeCount(), 4u);
    EXPECT_EQ(root->getChildByTag(7), tagged);
    EXPECT_EQ(root->getChildByTag(8), nullptr);

    LogCapture log;
    EXPECT_EQ(root->getChildByTag(kCCNodeTagInvalid), untagged);  // logs and searches anyway
    EXPECT_TRUE(log.Contains("assertion failed:(aTag != kCCNodeTagInvalid) Invalid tag"));
    root->removeChildByTag(kCCNodeTagInvalid);
    EXPECT_TRUE(log.Contains("assertion failed:(tag != kCCNodeTagInvalid) Invalid tag"));
    EXPECT_EQ(untagged->getParent(), nullptr);
    EXPECT_EQ(root->getChildrenCount(), 1u);

    root->removeChildByTag(99);  // nobody: nothing
    root->removeChild(untagged);  // not a child: nothing
    EXPECT_EQ(root->getChildrenCount(), 1u);

    tagged->removeFromParent();
    EXPECT_EQ(root->getChildrenCount(), 0u);
    EXPECT_EQ(tagged->getParent(), nullptr);
    tagged->removeAllChildren();
    EXPECT_EQ(tagged->getChildrenNodeCount(), 0u);
}

TEST_F(TreeTest, AddingAndReorderingMarkTheRunningScenesTouchOrder) {
    AttachView();
    CCScene* scene = CCScene::create();
    EXPECT_TRUE(scene->isPriorityDirty()) << "a new scene starts dirty";
    director->runWithScene(scene);
    Tick();
    CCNode* child = CCNode::create();

    scene->setPriorityDirty(false);
    CCNode::create()->addChild(child);  // any node, in the running scene or not
    EXPECT_TRUE(scene->isPriorityDirty());

    scene->setPriorityDirty(false);
    child->getParent()->reorderChild(child, 3);
    EXPECT_TRUE(scene->isPriorityDirty());
}

// A script's setParent keeps link and children array in step: a child
// leaves its parent's children (exit events, no cleanup) before it takes
// the new link, and a parent the node draws is refused before anything
// moves.
TEST_F(TreeTest, AScriptsParentLinkNeverDisagreesWithTheChildren) {
    struct Case {
        const char* name;
        bool held;           // the node starts as a child of `old`
        bool toOther;        // the link goes to `other`, else to none
        bool refused;        // `other` is below the node
    };
    const Case cases[] = {
        {"a child to none", true, false, false},
        {"a child to a node that does not hold it", true, true, false},
        {"a link to none", false, false, false},
        {"a link to another node", false, true, false},
        {"a child to a node below it", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCScene* scene = CCScene::create();
        scene->onEnter();
        CCNode* old = CCNode::create();
        scene->addChild(old);
        CCNode* node = CCNode::create();
        CCNode* other = CCNode::create();
        if (c.refused) node->addChild(other);
        node->runAction(CCDelayTime::create(100));
        if (c.held) old->addChild(node);
        else node->setParentLink(old);
        LogCapture log;
        node->setParentLink(c.toOther ? other : nullptr);
        if (c.refused) {
            EXPECT_TRUE(log.Contains("CCNode::setParent: a node can't be its own ancestor"));
            EXPECT_EQ(node->getParent(), old);
            EXPECT_EQ(old->getChildrenCount(), 1u);
            EXPECT_TRUE(node->isRunning());
        } else {
            EXPECT_EQ(log.Count(), 0u);
            EXPECT_EQ(node->getParent(), c.toOther ? other : nullptr);
            EXPECT_EQ(old->getChildrenCount(), 0u);
            EXPECT_EQ(other->getChildrenCount(), 0u);
            EXPECT_FALSE(node->isRunning());
            EXPECT_EQ(node->numberOfRunningActions(), 1u) << "no cleanup";
            // Nothing holds it as a child any more: another may.
            CCNode* next = CCNode::create();
            node->setParentLink(nullptr);
            next->addChild(node);
            EXPECT_EQ(node->getParent(), next);
        }
        scene->onExit();
    }
}

// The node that used to overflow the stack: a child whose link a script
// cleared took its old parent as a child, and entering either never ended.
TEST_F(TreeTest, AClearedLinkCannotCloseACircle) {
    CCScene* scene = CCScene::create();
    scene->onEnter();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    b->addChild(a);
    a->setParentLink(nullptr);
    a->addChild(b);
    scene->addChild(a);
    EXPECT_EQ(b->getChildrenCount(), 0u);
    EXPECT_TRUE(b->isRunning());
    EXPECT_EQ(Visit(scene).size(), 0u);
    scene->onExit();
}

// Kept links are walked like parent links, each kind after the other: a
// node cannot go below a node it draws through any mix of the two, by
// addChild or by a link, and a link let go of no longer counts.
TEST_F(TreeTest, TheAncestorWalkFollowsKeptLinks) {
    // top > keeper ~> kept > middle ~> second > leaf (">" a child, "~>" a
    // kept node)
    CCNode* top = CCNode::create();
    CCNode* keeper = CCNode::create();
    CCNode* kept = CCNode::create();
    CCNode* middle = CCNode::create();
    CCNode* second = CCNode::create();
    CCNode* leaf = CCNode::create();
    top->addChild(keeper);
    CCNode::addDrawLink(kept, keeper);
    kept->addChild(middle);
    CCNode::addDrawLink(second, middle);
    second->addChild(leaf);
    struct Case {
        const char* name;
        CCNode* node;
        CCNode* target;
        bool draws;
    };
    const Case cases[] = {
        {"itself", leaf, leaf, true},
        {"through a parent", top, keeper, true},
        {"through a kept link", keeper, middle, true},
        {"through two kinds", top, leaf, true},
        {"not the other way", leaf, top, false},
        {"not a sibling", kept, keeper, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CCNode::drawsNode(c.node, c.target), c.draws);
    }
    LogCapture log;
    leaf->addChild(top);
    EXPECT_EQ(top->getParent(), nullptr);
    top->setParent(leaf);
    EXPECT_EQ(top->getParent(), nullptr);
    EXPECT_TRUE(log.Contains("can't be added under itself"));
    EXPECT_TRUE(log.Contains("CCNode::setParent: a node can't be its own ancestor"));
    EXPECT_FALSE(CCNode::mayKeep(second, top, "Test::setKept", "node", "keeper"));
    EXPECT_TRUE(log.Contains("Test::setKept: the node draws the keeper itself (the node, an ancestor or a node "
                             "kept by one); the node stays as it was"));

    CCNode::removeDrawLink(second, middle);
    CCNode::removeDrawLink(kept, keeper);
    EXPECT_FALSE(CCNode::drawsNode(top, leaf));
    EXPECT_TRUE(CCNode::mayKeep(second, top, "Test::setKept", "node", "keeper"));
    leaf->addChild(top);
    EXPECT_EQ(top->getParent(), leaf);
}

TEST_F(TreeTest, ADestroyedParentLeavesItsChildrenOrphaned) {
    CCNode* parent = new CCNode();
    CCNode* child = CCNode::create();
    child->retain();
    parent->addChild(child);
    parent->release();
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
