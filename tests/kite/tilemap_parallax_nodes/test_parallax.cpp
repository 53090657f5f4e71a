// The parallax node: where a visit puts its children from the absolute
// position, that children move only when that position moves, removal of
// entries, the two addChild overloads, and children leaving the node while
// it moves them.
#include <gtest/gtest.h>

#include <vector>

#include "kite/tilemap_parallax_nodes/CCParallaxNode.h"
#include "tests/kite/tilemap_parallax_nodes/tilemap_test.h"

namespace kite {
namespace {

class Parallax : public test::TilemapTest {
protected:
    static void ExpectAt(CCNode* node, float x, float y) {
        EXPECT_FLOAT_EQ(node->getPosition().x, x);
        EXPECT_FLOAT_EQ(node->getPosition().y, y);
    }
};

TEST_F(Parallax, ChildrenFollowTheAbsolutePositionByTheirRatio) {
    CCNode* parent = CCNode::create();
    parent->setPosition(CCPoint(50, 0));
    CCParallaxNode* parallax = CCParallaxNode::create();
    parallax->setPosition(CCPoint(100, 0));
    parent->addChild(parallax);
    CCNode* half = CCNode::create();
    CCNode* fixed = CCNode::create();
    CCNode* full = CCNode::create();
    parallax->addChild(half, 0u, CCPoint(0.5f, 1), CCPoint(10, 0));
    parallax->addChild(fixed, 1u, CCPoint(0, 0), CCPoint(0, 5));
    parallax->addChild(full, 2u, CCPoint(1, 1), CCPoint(0, 0));
    // At once, from the node's own position only.
    ExpectAt(half, 100 * 0.5f + 10, 0);

    const struct {
        const char* step;
        CCPoint parentAt;
        float halfX, fixedX, fixedY;
    } steps[] = {
        // p = 150: -150 + 75 + 10.
        {"first visit", CCPoint(50, 0), -65, -150, 5},
        {"the parent moves", CCPoint(70, 8), -75, -170, -3},
        {"less than the threshold", CCPoint(70.0000001f, 8), -75, -170, -3},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        parent->setPosition(s.parentAt);
        parallax->visit();
        ExpectAt(half, s.halfX, half->getPosition().y);
        ExpectAt(fixed, s.fixedX, s.fixedY);
        ExpectAt(full, 0, 0);
    }
    // No movement: a child a script moved stays where the script put it.
    half->setPosition(CCPoint(1, 2));
    parallax->visit();
    ExpectAt(half, 1, 2);
}

TEST_F(Parallax, RemovedChildrenAreNoLongerMoved) {
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    parallax->addChild(a, 0u, CCPoint(0, 0), CCPoint(0, 0));
    parallax->addChild(b, 0u, CCPoint(0, 0), CCPoint(0, 0));
    a->retain();
    parallax->removeChild(a, true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 1u);
    parallax->setPosition(CCPoint(30, 0));
    parallax->visit();
    ExpectAt(a, 0, 0);
    ExpectAt(b, -30, 0);
    a->release();

    parallax->removeAllChildrenWithCleanup(true);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
    EXPECT_EQ(parallax->getChildrenCount(), 0u);
}

TEST_F(Parallax, TheTwoPlainAddChildOverloads) {
    CCParallaxNode* parallax = CCParallaxNode::create();
    CCNode* refused = CCNode::create();
    CCNode* plain = CCNode::create();
    parallax->addChild(refused, 1u, 7);
    EXPECT_TRUE(log.Contains("ParallaxNode: use addChild:z:parallaxRatio:positionOffset instead"));
    EXPECT_EQ(refused->getParent(), nullptr);
    // An int z order is the node's own addChild: a plain child.
    parallax->addChild(plain, 1, 7);
    EXPECT_EQ(plain->getParent(), parallax);
    EXPECT_EQ(plain->getTag(), 7);
    EXPECT_EQ(parallax->getParallaxArray()->num, 0u);
    plain->setPosition(CCPoint(3, 4));
    parallax->setPosition(CCPoint(40, 40));
    parallax->visit();
    ExpectAt(plain, 3, 4);

    log.Clear();
    parallax->addChild(nullptr, 0u, CCPoint(1, 1), CCPoint(0, 0));
    EXPECT_TRUE(log.Contains("assertion failed:(child != NULL) Argument must be non-nil"));
}

// A child that leaves its parent when it is moved, as a script handler
// might: the others are still moved, each once.
class LeavingNode : public CCNode {
public:
    static LeavingNode* make() {
        LeavingNode* node = new LeavingNode();
        node->init();
        node->autorelease();
        return node;
    }
    void setPosition(const CCPoint& position) override {
        CCNode::setPosition(position);
        ++moves;
        if (leave && getParent()) removeFromParentAndCleanup(true);
    }
    using CCNode::setPosition;
    bool leave = false;
    int moves = 0;
};

TEST_F(Parallax, ChildrenMayLeaveWhileMoved) {
    CCParallaxNode* parallax = CCParallaxNode::create();
    std::vector<LeavingNode*> nodes;
    for (int i = 0; i < 4; ++i) {
        LeavingNode* node = LeavingNode::make();
        node->retain();
        node->leave = i == 0 || i == 2;
        parallax->addChild(node, 0u, CCPoint(0, 0), CCPoint(static_cast<float>(i), 0));
        node->moves = 0;
        nodes.push_back(node);
    }
    parallax->setPosition(CCPoint(10, 0));
    parallax->visit();
    EXPECT_EQ(parallax->getParallaxArray()->num, 2u);
    EXPECT_EQ(parallax->getChildrenCount(), 2u);
    for (size_t i = 0; i < nodes.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(nodes[i]->moves, 1);
        ExpectAt(nodes[i], -10.0f + static_cast<float>(i), 0);
        nodes[i]->release();
    }
}

}  // namespace
}  // namespace kite
