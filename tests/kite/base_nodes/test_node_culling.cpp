// Culling-set membership, the world box, tinting and touch tests of nodes.
#include <gtest/gtest.h>

#include "kite/sap/ArraySAP.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "tests/kite/base_nodes/node_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using SweepAndPrune::ArraySAP;
using CullingTest = NodeTest;

// A flat box in the z = 0 plane. Around(0, 0, 0, 0) is a point query at the origin.
kmAABB Around(float x0, float y0, float x1, float y1) {
    kmAABB box;
    box.min = {x0, y0, 0};
    box.max = {x1, y1, 0};
    return box;
}

// The parent at x 60 plus the node at 40 starts the node at x 100. The first extension point
// widens the low corner, giving 100 - 10 = 90 and 50 - 5 = 45. The second widens the high corner,
// giving 200 + 20 = 220 and y stays 80. z spans -0.5 to 0.5.
TEST_F(CullingTest, TheWorldBoxIsWidenedByTheExtension) {
    CCNode* parent = CCNode::create();
    parent->setPosition(60, 0);
    CCNode* node = CCNode::create();
    parent->addChild(node);
    node->setPosition(40, 50);
    node->setContentSize(CCSize(100, 30));  // world x 100..200, y 50..80
    node->SetExtendAABB(CCPoint(10, 5), CCPoint(20, 0));
    const kmAABB box = node->GetAABB();
    EXPECT_EQ(box.min.x, 90);
    EXPECT_EQ(box.max.x, 220);
    EXPECT_EQ(box.min.y, 45);
    EXPECT_EQ(box.max.y, 80);
    EXPECT_EQ(box.min.z, -0.5f);
    EXPECT_EQ(box.max.z, 0.5f);
}

TEST_F(CullingTest, RegisteredNodesPairWithTheCameraOnly) {
    ArraySAP set;
    CCNode* root = CCNode::create();
    CCNode* child = CCNode::create();
    root->addChild(child);
    child->addChild(CCNode::create());
    // Registering the root takes its whole subtree into the set.
    root->registerIntoSAP(&set);
    EXPECT_TRUE(root->isInSAP());
    EXPECT_EQ(root->getSAP(), &set);
    EXPECT_TRUE(child->isInSAP());

    int camera = 0;
    set.AddObject(&camera, Around(-1, -1, 1, 1), 2, 1);
    // All three sit in a zero box at the origin until their next visit.
    EXPECT_EQ(set.DumpPairs(), 3) << "node boxes pair with the camera, never with each other";
    EXPECT_EQ(set.QueryObjectsByAABB(Around(0, 0, 0, 0), nullptr, 1), 3);

    // Three pairs still, so registering again adds no second entry.
    root->registerIntoSAP(&set);  // already in: keeps its handle
    EXPECT_EQ(set.DumpPairs(), 3);

    child->removeFromSAP();  // takes the subtree with it
    EXPECT_FALSE(child->isInSAP());
    EXPECT_TRUE(root->isInSAP());
    // Only the root's pair with the camera is left.
    EXPECT_EQ(set.DumpPairs(), 1);
    CCNode* outside = CCNode::create();
    outside->addChild(CCNode::create());
    root->removeChild(child);
    outside->addChild(child);
    child->registerIntoSAP(&set);
    // outside is not in the set itself, but the removal still reaches child, so one pair remains.
    outside->removeFromSAP();  // not in a set itself, passes it on
    EXPECT_EQ(set.DumpPairs(), 1);
    // Leaves the set empty before it goes out of scope.
    root->removeFromSAP();
}

TEST_F(CullingTest, VisitSendsTheRealBoxAndDrawsOnlyStampedNodes) {
    ArraySAP set;
    Probe* root = Probe::make("root");
    Probe* node = Probe::make("node");
    root->addChild(node);
    node->setPosition(100, 100);
    node->setContentSize(CCSize(10, 10));
    node->registerIntoSAP(&set);
    set.DumpPairs();
    const unsigned int frame = director->getTotalFrames();

    // Culled this frame: the box still goes to the set, nothing draws.
    node->setSAPVisibleFrame(frame + 1);
    EXPECT_EQ(Visit(root), Names{"root"});
    set.DumpPairs();
    EXPECT_EQ(set.QueryObjectsByAABB(Around(0, 0, 0, 0), nullptr, 1), 0);
    // The visit still moved the node's box to 100..110, so it no longer covers the origin but
    // covers 105, 105.
    EXPECT_EQ(set.QueryObjectsByAABB(Around(105, 105, 105, 105), nullptr, 1), 1);

    node->setSAPVisibleFrame(frame);
    EXPECT_EQ(Visit(root), (Names{"root", "node"}));

    // A culled node hides its children, in a set or not.
    Probe* late = Probe::make("late");
    node->addChild(late);
    // Added with addChild alone, late does not join the set.
    EXPECT_FALSE(late->isInSAP());
    EXPECT_EQ(Visit(root), (Names{"root", "node", "late"}));
    node->setSAPVisibleFrame(frame + 1);
    EXPECT_EQ(Visit(root), Names{"root"});

    // Out of the set, the stamp no longer matters.
    node->removeFromSAP();
    EXPECT_EQ(Visit(root), (Names{"root", "node", "late"}));
}

TEST_F(CullingTest, EnteringUnderARegisteredParentJoinsItsSet) {
    ArraySAP set;
    Probe* group = Probe::make("group");
    group->registerIntoSAP(&set);
    group->onEnter();
    group->setSAPVisibleFrame(director->getTotalFrames());

    Probe* child = Probe::make("child");
    Probe* grandchild = Probe::make("grandchild");
    child->addChild(grandchild);
    // A stale stamp that entering must replace.
    child->setSAPVisibleFrame(12345);
    group->addChild(child);
    EXPECT_TRUE(child->isInSAP());
    EXPECT_TRUE(grandchild->isInSAP());
    // Stamped on entering: drawn in its first frame, before any pairs.
    EXPECT_EQ(child->getSAPVisibleFrame(), director->getTotalFrames());
    EXPECT_EQ(Visit(group), (Names{"group", "child", "grandchild"}));

    group->removeChild(child);
    EXPECT_FALSE(child->isInSAP());
    EXPECT_FALSE(grandchild->isInSAP());
    set.DumpPairs();
    // Removing child takes its grandchild out too, so the all-covering query finds only group.
    EXPECT_EQ(set.QueryObjectsByAABB(Around(-1e6f, -1e6f, 1e6f, 1e6f), nullptr, 0xFFFF), 1);
    group->onExit();
    EXPECT_FALSE(group->isInSAP());
}

TEST_F(CullingTest, AFullSetLeavesTheNodeOutAndDrawn) {
    ArraySAP set;
    int filler = 0;
    // Uses up every handle, so the next registration cannot get one.
    for (unsigned int i = 0; i < ArraySAP::kMaxHandles; ++i) set.AddObject(&filler, Around(0, 0, 1, 1), 4, 4);
    Probe* node = Probe::make("node");
    node->setSAPVisibleFrame(director->getTotalFrames() + 1);
    LogCapture log;
    node->registerIntoSAP(&set);
    EXPECT_TRUE(log.Contains("all 65536 handles are in use"));
    EXPECT_FALSE(node->isInSAP());
    // 0xFFFFFFFF is the handle of a node outside any set.
    EXPECT_EQ(node->getSAPHandle(), 0xFFFFFFFFu);
    // Outside any set the next-frame stamp is ignored, so the node still draws.
    EXPECT_EQ(Visit(node), Names{"node"});
}

TEST_F(CullingTest, TintAndOpacityReachEverySprite) {
    CCNode* node = CCNode::create();
    CCSprite* a = CCSprite::create();
    CCSprite* b = CCSprite::create();
    CCNode* middle = CCNode::create();
    node->addChild(a);
    node->addChild(middle);
    middle->addChild(b);

    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    // The tint reaches sprites at any depth, including b under the plain middle node, and leaves
    // the plain node itself without a program.
    node->ToGray();
    EXPECT_EQ(a->getShaderProgram(), shaders->programForKey("ShaderPositionGray"));
    EXPECT_EQ(b->getShaderProgram(), shaders->programForKey("ShaderPositionGray"));
    EXPECT_EQ(node->getShaderProgram(), nullptr) << "a plain node has no tint of its own";
    node->UnGray();
    EXPECT_EQ(b->getShaderProgram(), shaders->programForKey("ShaderPositionTextureColor"));
    node->ToRed();
    EXPECT_EQ(a->getShaderProgram(), shaders->programForKey("ShaderPositionRed"));
    node->UnRed();
    EXPECT_EQ(a->getShaderProgram(), shaders->programForKey("ShaderPositionTextureColor"));
    // Opacity reaches b through middle as well.
    node->SetRecuOpacity(40);
    EXPECT_EQ(a->getOpacity(), 40);
    EXPECT_EQ(b->getOpacity(), 40);
}

// Refuses touches, as a clipping layer does outside its area.
class Refusing : public CCNode {
public:
    // Autoreleased like the other nodes the tests make.
    static Refusing* make() {
        Refusing* r = new Refusing();
        r->autorelease();
        return r;
    }
    // Refuses every touch.
    bool touchHitInside(CCTouch*) override { return false; }
};

// leaf refuses while clip is among its ancestors, and accepts once it has no parent.
TEST_F(CullingTest, TouchesHitInsideOnlyWhenEveryAncestorAccepts) {
    CCNode* root = CCNode::create();
    Refusing* clip = Refusing::make();
    CCNode* inner = CCNode::create();
    CCNode* leaf = CCNode::create();
    root->addChild(clip);
    clip->addChild(inner);
    inner->addChild(leaf);
    EXPECT_TRUE(root->touchHitInside(nullptr));
    EXPECT_FALSE(leaf->touchHitInside(nullptr));
    inner->removeChild(leaf);
    EXPECT_TRUE(leaf->touchHitInside(nullptr));
}

}  // namespace
}  // namespace test
}  // namespace kite
