// Render groups: what their children take from them, their drawing order and
// their custom cameras.
#include <gtest/gtest.h>

#include "tests/kite/layers_scenes_transitions_nodes/game_scene_fixture.h"

namespace kite {
namespace test {
namespace {

using RenderGroupTest = GameSceneTest;

// Notes the model-view matrix it is drawn under.
class MatrixProbe : public CCNode {
public:
    static MatrixProbe* make() {
        MatrixProbe* probe = new MatrixProbe();
        // No init call: the probe only needs draw to be reached during a visit.
        probe->autorelease();
        return probe;
    }
    void draw() override {
        // Records the matrix current at draw time, so tests can compare it with a camera's lookup
        // matrix.
        kmGLGetMatrix(KM_GL_MODELVIEW, &drawnUnder);
        ++draws;
    }
    kmMat4 drawnUnder;
    int draws = 0;
};

TEST_F(RenderGroupTest, ChildrenTakeTheGroupsDynamicZOrderFlag) {
    // Every pair of group and node flags, through each addChild form: the child always ends with
    // the group's flag and never its own.
    for (bool groupFlag : {false, true}) {
        for (bool nodeFlag : {false, true}) {
            for (int form = 1; form <= 3; ++form) {
                SCOPED_TRACE(testing::Message() << "group " << groupFlag << ", node " << nodeFlag << ", addChild/"
                                                << form);
                CCRenderGroup* group = CCRenderGroup::create(60);
                group->setChildrenDynamicZOrder(groupFlag);
                CCNode* node = CCNode::create();
                node->setUseDynamicZOrder(nodeFlag);
                if (form == 1) group->addChild(node);
                if (form == 2) group->addChild(node, 4);
                if (form == 3) group->addChild(node, 4, 7);
                EXPECT_EQ(node->getParent(), group);
                EXPECT_EQ(node->isUseDynamicZOrder(), groupFlag);
            }
        }
    }
}

TEST_F(RenderGroupTest, ARefusedChildKeepsItsFlag) {
    CCRenderGroup* group = CCRenderGroup::create(60);
    CCNode* elsewhere = CCNode::create();
    CCNode* node = CCNode::create();
    elsewhere->addChild(node);
    group->setChildrenDynamicZOrder(true);
    // The node already has a parent, so the add is refused and the group's flag is not applied.
    group->addChild(node);  // already has a parent: refused
    EXPECT_EQ(node->getParent(), elsewhere);
    EXPECT_FALSE(node->isUseDynamicZOrder());
}

TEST_F(RenderGroupTest, WithoutSortingChildrenDrawInOrderOfAddition) {
    struct Case {
        bool needSort;
        Names drawn;
    };
    const Case cases[] = {
        {false, {"z5", "z1", "z3"}},
        {true, {"z1", "z3", "z5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.needSort ? "sorting" : "not sorting");
        CCRenderGroup* group = CCRenderGroup::create(60);
        group->setNeedSort(c.needSort);
        // Dynamic z-order is off, so only needSort decides the order. With no sort, z 5, 1, 3 draw
        // as added.
        group->setChildrenDynamicZOrder(false);
        group->addChild(Probe::make("z5"), 5);
        group->addChild(Probe::make("z1"), 1);
        group->addChild(Probe::make("z3"), 3);
        CCNode* root = CCNode::create();
        root->addChild(group);
        EXPECT_EQ(Visit(root), c.drawn);
    }
}

TEST_F(RenderGroupTest, SwitchingTheCustomCameraOffAndOnStartsAfresh) {
    CCRenderGroup* group = CCRenderGroup::create(100);
    group->setUseCustomCamera(true);
    ASSERT_NE(group->getCustomCamera(), nullptr);
    CCCamera* moved = group->getCustomCamera();
    // Kept alive by the test, so its count can be read after the group lets go of it.
    moved->retain();
    moved->setEyeXYZ(5, 6, 7);

    group->setUseCustomCamera(false);
    EXPECT_EQ(group->getCustomCamera(), nullptr);
    // 1 is the test's own retain alone.
    EXPECT_EQ(moved->retainCount(), 1u) << "the group let go of it";
    group->setUseCustomCamera(true);
    CCCamera* fresh = group->getCustomCamera();
    ASSERT_NE(fresh, nullptr);
    // Switching back on makes a new camera rather than reusing the moved one. It starts with the
    // eye at (0, 0, the director's z eye) and the up vector's y at 1.
    EXPECT_NE(fresh, moved);
    float x, y, z;
    fresh->getEyeXYZ(&x, &y, &z);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(z, director->getZEye());
    fresh->getCenterXYZ(&x, &y, &z);
    EXPECT_EQ(x + y + z, 0);
    fresh->getUpXYZ(&x, &y, &z);
    EXPECT_EQ(y, 1);
    moved->release();
}

// A camera given while the flag is off waits; switching on draws through it.
TEST_F(RenderGroupTest, AGivenCameraIsUsedOnceTheFlagIsOn) {
    CCGameScene* scene = RunNew();
    MatrixProbe* probe = MatrixProbe::make();
    scene->addToRenderGroup(probe, 30, 0, 0);  // not culled, no camera of its own
    CCRenderGroup* group = scene->getRenderGroup(30);
    CCCamera* camera = new CCCamera();
    LookAt(camera, 300, 0);

    group->setCustomCamera(camera);
    // The count is 1 from new plus 1 from the group's retain.
    EXPECT_EQ(camera->retainCount(), 2u);
    // Setting a camera does not turn the flag on. Until it is on, the group draws under the scene
    // camera.
    EXPECT_FALSE(group->isUseCustomCamera());
    Frame();
    EXPECT_TRUE(SameMatrix(probe->drawnUnder, scene->getCamera()->getLookupMat()));

    group->setUseCustomCamera(true);
    EXPECT_EQ(group->getCustomCamera(), camera);
    Frame();
    EXPECT_TRUE(SameMatrix(probe->drawnUnder, camera->getLookupMat()));

    // Null is ignored, and setting the same camera again leaves its count unchanged.
    group->setCustomCamera(nullptr);
    group->setCustomCamera(camera);
    EXPECT_EQ(group->getCustomCamera(), camera);
    EXPECT_EQ(camera->retainCount(), 2u) << "neither none nor the same camera changes anything";
    camera->release();
}

// Around a group with a camera of its own the scene's camera ends and begins
// again, so a zoomed scene camera does not zoom the interface.
TEST_F(RenderGroupTest, TheSceneCameraPausesAroundACustomCameraGroup) {
    CCGameScene* scene = RunNew();
    // A scale of 2 halves the first projection element, as the world probe shows below.
    scene->getCamera()->setScale(2);
    MatrixProbe* ui = MatrixProbe::make();
    scene->addToRenderGroup(ui, 100, 0, 0);
    // Read before the frame, to check both the zoom and that the stack comes back unchanged.
    const kmMat4 projectionBefore = TopOf(KM_GL_PROJECTION);

    struct ProjectionProbe : CCNode {
        void draw() override { kmGLGetMatrix(KM_GL_PROJECTION, &seen); }
        kmMat4 seen;
    };
    ProjectionProbe* inWorld = new ProjectionProbe();
    ProjectionProbe* inUi = new ProjectionProbe();
    scene->addToRenderGroup(inWorld, 30, 0, 0);
    scene->addToRenderGroup(inUi, 100, 0, 0);
    inWorld->release();
    // Each probe was made with new and retained by the scene, so after this release the scene
    // holds the only reference.
    inUi->release();
    Frame();
    EXPECT_FLOAT_EQ(inWorld->seen.mat[0], projectionBefore.mat[0] / 2) << "the scene camera zooms the world";
    // Group 100 draws through its own camera with the scene camera paused, so its projection is
    // the unzoomed one.
    EXPECT_FLOAT_EQ(inUi->seen.mat[0], projectionBefore.mat[0]) << "not the interface";
    EXPECT_TRUE(SameMatrix(ui->drawnUnder, scene->getRenderGroup(100)->getCustomCamera()->getLookupMat()));
    EXPECT_TRUE(SameMatrix(TopOf(KM_GL_PROJECTION), projectionBefore)) << "every begin was ended";
}

}  // namespace
}  // namespace test
}  // namespace kite
