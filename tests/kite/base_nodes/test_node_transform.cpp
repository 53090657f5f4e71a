// Node geometry: change thresholds, snapped translations, anchors, rotation
// and skew, the cached world transform, accumulated scale and cloning.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "kite/shaders/CCGLProgram.h"
#include "tests/kite/base_nodes/node_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using TransformTest = NodeTest;

// A node whose bone follower shows whether the node counted as changed: every
// change re-places the follower, which the test has moved away beforehand.
struct Watched {
    // The follower's position is set after RegisterBone, so only changes made later can bring its
    // x back to 0.
    Watched() : node(CCNode::create()), follower(CCNode::create()) {
        node->RegisterBone(follower);
        follower->setPosition(50, 50);
    }
    bool Changed() const { return follower->getPositionX() == 0; }
    CCNode* node;
    CCNode* follower;
};

TEST_F(TransformTest, SmallChangesAreIgnored) {
    struct Case {
        const char* name;
        std::function<void(CCNode*)> change;
        bool counts;
    } cases[] = {
        {"scale x by 0.0005", [](CCNode* n) { n->setScaleX(1.0005f); }, false},
        {"scale x by 0.002", [](CCNode* n) { n->setScaleX(1.002f); }, true},
        {"scale y by 0.0009", [](CCNode* n) { n->setScaleY(0.9991f); }, false},
        {"rotation x by 0.0009", [](CCNode* n) { n->setRotationX(0.0009f); }, false},
        {"rotation y by 0.5", [](CCNode* n) { n->setRotationY(0.5f); }, true},
        {"position by 0.0000005", [](CCNode* n) { n->setPosition(0.0000005f, 0); }, false},
        {"position by 0.00001", [](CCNode* n) { n->setPosition(0, 0.00001f); }, true},
        {"anchor by 0.0000005", [](CCNode* n) { n->setAnchorPoint(CCPoint(0, 0.0000005f)); }, false},
        {"same content size", [](CCNode* n) { n->setContentSize(CCSize(0, 0)); }, false},
        // These always count, even unchanged.
        {"same scale", [](CCNode* n) { n->setScale(1); }, true},
        {"same rotation", [](CCNode* n) { n->setRotation(0); }, true},
        {"same skew", [](CCNode* n) { n->setSkewX(0); }, true},
        {"vertex z", [](CCNode* n) { n->setVertexZ(3); }, false},
    };
    // Each case gets a new Watched, so no change from an earlier case carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Watched w;
        c.change(w.node);
        EXPECT_EQ(w.Changed(), c.counts);
    }
    // An ignored change is not stored at all: the scale still reads exactly 1, not 1.0005.
    CCNode* node = CCNode::create();
    node->setScaleX(1.0005f);
    EXPECT_EQ(node->getScaleX(), 1.0f);
}

TEST_F(TransformTest, TranslationSnapsToWholeUnits) {
    struct Case {
        float position;
        float drawnAt;
    } cases[] = {{10.00005f, 10}, {10.0002f, 11}, {-0.5f, 0}, {3.2f, 4}, {-3.2f, -3}, {7, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        CCNode* node = CCNode::create();
        node->setPosition(c.position, c.position);
        EXPECT_EQ(node->nodeToParentTransform().tx, c.drawnAt);
        EXPECT_EQ(node->nodeToParentTransform().ty, c.drawnAt);
        EXPECT_EQ(node->getPositionX(), c.position) << "the position itself is kept";
    }
}

TEST_F(TransformTest, AnchorRotationAndSkew) {
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(10, 20));
    node->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // The anchor in points is the anchor times the content size: 0.5 x 10 = 5 and 0.5 x 20 = 10.
    EXPECT_EQ(node->getAnchorPointInPoints().x, 5);
    EXPECT_EQ(node->getAnchorPointInPoints().y, 10);
    node->setPosition(100, 100);
    node->setScale(2);
    // The anchor lands on the position: the corner is 2 x (5, 10) away.
    CCPoint corner = node->convertToWorldSpace(CCPoint(0, 0));
    EXPECT_FLOAT_EQ(corner.x, 90);
    EXPECT_FLOAT_EQ(corner.y, 80);
    // The AR conversions measure from the anchor, so the node's origin maps to the position
    // itself, 100.
    EXPECT_FLOAT_EQ(node->convertToWorldSpaceAR(CCPoint(0, 0)).x, 100);
    // World x 102 is 2 right of the anchor; dividing by the scale of 2 gives 1 node unit.
    EXPECT_NEAR(node->convertToNodeSpaceAR(CCPoint(102, 100)).x, 1, 1e-5);

    CCNode* cornered = CCNode::create();
    cornered->setContentSize(CCSize(10, 20));
    cornered->setAnchorPoint(CCPoint(0.5f, 0.5f));
    cornered->setPosition(100, 100);
    cornered->ignoreAnchorPointForPosition(true);  // the corner sits at the position
    // Without ignoring the anchor, the corner would be at 100 - 5 = 95.
    EXPECT_FLOAT_EQ(cornered->convertToWorldSpace(CCPoint(0, 0)).x, 100);

    // Rotation is clockwise in degrees.
    CCNode* turned = CCNode::create();
    turned->setRotation(90);
    // Turning (1, 0) 90 degrees clockwise gives (0, -1).
    CCPoint p = turned->convertToWorldSpace(CCPoint(1, 0));
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, -1, 1e-6);

    // Skew X by 45 degrees shears x by y.
    CCNode* skewed = CCNode::create();
    skewed->setSkewX(45);
    // tan 45 = 1, so x gains y x 1: (0, 1) becomes (1, 1), and y is unchanged.
    p = skewed->convertToWorldSpace(CCPoint(0, 1));
    EXPECT_NEAR(p.x, 1, 1e-6);
    EXPECT_NEAR(p.y, 1, 1e-6);
    // With an anchor, the skew turns about it.
    skewed->setContentSize(CCSize(4, 4));
    skewed->setAnchorPoint(CCPoint(0.5f, 0.5f));
    // (2, 2) is the anchor in points, and the anchor lands on the position (0, 0), so the skew
    // leaves it there.
    p = skewed->convertToWorldSpace(CCPoint(2, 2));
    EXPECT_NEAR(p.x, 0, 1e-6);
    EXPECT_NEAR(p.y, 0, 1e-6);

    // m is taken before vertex z is set, so it may differ from withZ only at index 14.
    const kmMat4 m = node->nodeToParentMat4();
    node->setVertexZ(-7);
    const kmMat4 withZ = node->nodeToParentMat4();
    const CCAffineTransform& t = node->nodeToParentTransform();
    // The 2D affine values are spread into a column-major 4x4 matrix, with vertex z in the
    // translation column.
    const float expected[16] = {t.a, t.b, 0, 0, t.c, t.d, 0, 0, 0, 0, 1, 0, t.tx, t.ty, -7, 1};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(withZ.mat[i], expected[i]);
        EXPECT_EQ(m.mat[i], i == 14 ? 0.0f : expected[i]);
    }
}

TEST_F(TransformTest, WorldTransformFollowsEveryAncestor) {
    CCNode* root = CCNode::create();
    CCNode* middle = CCNode::create();
    CCNode* leaf = CCNode::create();
    root->addChild(middle);
    middle->addChild(leaf);
    root->setPosition(100, 0);
    middle->setScale(2);
    leaf->setPosition(10, 0);
    // (1, 0) in the leaf is x 11 in middle, 22 after middle's scale of 2, and 122 after root's
    // offset of 100.
    EXPECT_FLOAT_EQ(leaf->convertToWorldSpace(CCPoint(1, 0)).x, 122);

    // The world transforms are cached now; each later change must reach the
    // leaf, however often its ancestors were marked in between.
    root->setPosition(200, 0);
    root->setPosition(300, 0);
    // The two root moves come before any read, and the leaf still gets the last one: 300 + 2 x 10
    // = 320.
    EXPECT_FLOAT_EQ(leaf->nodeToWorldTransform().tx, 320);
    middle->setPosition(5, 0);
    // 300 + 5 + 2 x (10 + 1) = 327; the inverse conversion on the next line maps that back to 1.
    EXPECT_FLOAT_EQ(leaf->convertToWorldSpace(CCPoint(1, 0)).x, 327);
    EXPECT_FLOAT_EQ(leaf->convertToNodeSpace(CCPoint(327, 0)).x, 1);
    EXPECT_FLOAT_EQ(leaf->parentToNodeTransform().tx, -10);

    // Re-parenting counts as a change.
    CCNode* other = CCNode::create();
    other->setPosition(-50, 0);
    leaf->removeFromParent();
    other->addChild(leaf);
    // other is at -50 and the leaf at 10, so -40. The 4x4 form puts the same value at index 12.
    EXPECT_FLOAT_EQ(leaf->nodeToWorldTransform().tx, -40);
    EXPECT_FLOAT_EQ(leaf->nodeToWorldMat4().mat[12], -40);
}

TEST_F(TransformTest, ScaleIsAccumulatedAndCloneCopiesOwnValues) {
    CCNode* parent = CCNode::create();
    parent->setScale(3);
    CCNode* node = CCNode::create();
    parent->addChild(node);
    node->setScaleX(2);
    node->setScaleY(5);
    node->setRotationX(10);
    node->setRotationY(20);
    // 3 from the parent times the node's own 2 on x gives 6; getScaleX still reads just the node's
    // own value.
    EXPECT_EQ(node->getScale(), 6) << "scripts read the accumulated scale";
    EXPECT_EQ(node->getScaleX(), 2);

    node->setTag(9);
    node->setContentSize(CCSize(4, 6));
    node->setAnchorPoint(CCPoint(0.25f, 1));
    node->setPosition(7, 8);
    node->setVisible(false);
    node->_setZOrder(-3);
    node->setVertexZ(2);
    node->setSkewX(11);
    node->setSkewY(12);
    CCGLProgram* program = new CCGLProgram();
    node->setShaderProgram(program);
    program->release();
    node->addChild(CCNode::create());

    // clone returns a CCObject, hence the cast. It copies the node's own values but neither its
    // children nor its parent.
    CCNode* copy = static_cast<CCNode*>(node->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getScaleX(), 2);
    EXPECT_EQ(copy->getScaleY(), 5);
    EXPECT_EQ(copy->getRotationX(), 10);
    EXPECT_EQ(copy->getRotationY(), 20);
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_EQ(copy->getContentSize().height, 6);
    // 0.25 of the width of 4 gives an anchor x of 1 point.
    EXPECT_EQ(copy->getAnchorPointInPoints().x, 1);
    EXPECT_EQ(copy->getPositionY(), 8);
    EXPECT_FALSE(copy->isVisible());
    EXPECT_EQ(copy->getZOrder(), -3);
    EXPECT_EQ(copy->getVertexZ(), 2);
    EXPECT_EQ(copy->getSkewY(), 12);
    EXPECT_EQ(copy->getShaderProgram(), program);
    EXPECT_EQ(copy->getChildrenCount(), 0u);
    EXPECT_EQ(copy->getParent(), nullptr);
    // The copy draws as the original does in its parent.
    const CCAffineTransform& a = node->nodeToParentTransform();
    const CCAffineTransform& b = copy->nodeToParentTransform();
    EXPECT_FLOAT_EQ(a.a, b.a);
    EXPECT_FLOAT_EQ(a.d, b.d);
    EXPECT_FLOAT_EQ(a.tx, b.tx);

    LogCapture log;
    // Rotation x and y differ (10 and 20), so the getter logs and returns the x value.
    EXPECT_EQ(node->getRotation(), 10);
    EXPECT_TRUE(log.Contains("assertion failed:(m_fRotationX == m_fRotationY) CCNode#rotation. RotationX != "
                             "RotationY. Don't know which one to return"));
}

TEST_F(TransformTest, BoundingBoxIsInTheParentsSpace) {
    CCNode* node = CCNode::create();
    node->setContentSize(CCSize(10, 20));
    node->setPosition(100, 50);
    node->setScale(2);
    CCRect box = node->boundingBox();
    // The box is the content size scaled by 2 (20 by 40), and its origin x equals the position x
    // of 100.
    EXPECT_EQ(box.origin.x, 100);
    EXPECT_EQ(box.size.width, 20);
    EXPECT_EQ(box.size.height, 40);
    // boundingBox has just rebuilt the box, so with no change since, there is nothing to rebuild.
    EXPECT_FALSE(node->updateBounding()) << "rebuilt only after a change";
    node->setPosition(0, 0);
    EXPECT_TRUE(node->updateBounding());
    EXPECT_EQ(node->boundingBox().origin.x, 0);

    // A custom rectangle wins over the content size, whatever it becomes.
    node->setCustomBoundingBox(true, CCRect(-1, -2, 3, 4));
    node->setContentSize(CCSize(500, 500));
    EXPECT_TRUE(node->getMyRect().equals(CCRect(-1, -2, 3, 4)));
    // The custom width of 3 times the scale of 2 gives 6; the content size of 500 plays no part.
    EXPECT_EQ(node->boundingBox().size.width, 6);
    node->setCustomBoundingBox(false, CCRect(0, 0, 1, 1));
    // Turning the custom box off ignores the rectangle passed and goes back to the content size.
    EXPECT_EQ(node->getMyRect().size.width, 500);

    CCNode* plain = CCNode::create();
    // This builds the box first, so the check below sees only what the setCustomBoundingBox call
    // changed.
    plain->boundingBox();
    plain->setCustomBoundingBox(false, CCRect(0, 0, 9, 9));  // off and stays off: nothing
    EXPECT_FALSE(plain->updateBounding());
}

}  // namespace
}  // namespace test
}  // namespace kite
