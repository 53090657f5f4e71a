// The game scene: its groups, culling through its camera, cameras of its
// own, and screen-to-world conversions.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>

#include "tests/kite/layers_scenes_transitions_nodes/game_scene_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using GameSceneGroupsTest = GameSceneTest;

// One probe in every group, named by the group's id, at the world's origin.
void ProbeEveryGroup(CCGameScene* scene) {
    // Every child can be cast to a render group because the scene refuses any other child (see
    // OnlyGroupsBecomeChildren).
    for (CCObject* child : *scene->getChildren()) {
        CCRenderGroup* group = static_cast<CCRenderGroup*>(child);
        // The 10 x 10 probe runs from (-5, -5) to (5, 5) and straddles the origin, so culling
        // groups still draw it while the camera looks at the origin.
        group->addChild(BoxProbe(std::to_string(group->getGroupID()), -5, -5, 10, 10));
    }
}

// RunNew gives a scene with the 13 groups in `made`. Adding a node to an unknown non-negative id
// creates that group in its sorted place; a negative id creates nothing; an existing id adds no
// group.
TEST_F(GameSceneGroupsTest, GroupsDrawInAscendingId) {
    const Names made = {"11", "30", "40", "90", "98", "100", "102", "108", "110", "112", "118", "120", "122"};
    struct Case {
        int added;
        Names drawn;
    };
    Names with60 = made;
    // Inserting at index 3 places "60" after "11", "30" and "40" and before "90", which keeps the
    // list in ascending id order.
    with60.insert(with60.begin() + 3, "60");
    Names with5 = made;
    with5.insert(with5.begin(), "5");
    // The cases are -1 (rejected, no group), 60 (new, mid-list), 5 (new, lowest) and 122 (already
    // present, so the count stays 13).
    const Case cases[] = {{-1, made}, {60, with60}, {5, with5}, {122, made}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.added);
        CCGameScene* scene = RunNew();
        LogCapture log;
        scene->addToRenderGroup(BoxProbe("node", 1000, 0, 1, 1), c.added, 0, 0);
        // Only the negative id should log the message, so the check compares the log against
        // `c.added < 0` for every case.
        EXPECT_EQ(c.added < 0, log.Contains("no group has the id -1")) << "a negative id is reported";
        // The child count equals the expected list's length: 13 groups, or 14 when a new group was
        // made.
        EXPECT_EQ(scene->getChildrenCount(), c.drawn.size());
        ProbeEveryGroup(scene);
        Names drawn = Frame();
        // The added node at x = 1000 may or may not be drawn, depending on its group's culling.
        // Removing it leaves only the group probes to compare.
        drawn.erase(std::remove(drawn.begin(), drawn.end(), "node"), drawn.end());
        EXPECT_EQ(drawn, c.drawn);
    }
}

// What each group does with its children, made with the scene or on first
// use; an id of no special meaning behaves as group 10.
TEST_F(GameSceneGroupsTest, EachGroupHasItsSettings) {
    struct Case {
        int id;
        bool culled, sorts, dynamicZ, ownCamera;
    };
    // Each row gives id, culled, sorts, dynamicZ and ownCamera. Ids 50 and 200 have no special
    // meaning and match group 10's row.
    const Case cases[] = {
        {10, true, true, true, false},    {11, true, false, true, false},   {20, true, true, true, false},
        {30, false, false, false, false}, {32, true, true, true, false},    {35, true, true, true, false},
        {40, false, true, false, false},  {60, true, true, true, false},    {80, true, true, true, false},
        {90, false, true, false, true},   {98, false, true, false, true},   {100, false, true, false, true},
        {102, false, true, false, true},  {108, false, true, false, true},  {110, false, true, false, true},
        {112, false, true, false, true},  {118, false, true, false, true},  {120, false, true, false, true},
        {122, false, true, false, true},  {50, true, true, true, false},    {200, true, true, true, false},
    };
    // The scene is created but not run, so every group here comes from ensureRenderGroup on first
    // use.
    CCGameScene* scene = CCGameScene::create();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        CCRenderGroup* group = scene->ensureRenderGroup(c.id);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->getGroupID(), c.id);
        // A group's z order and tag both equal its id; z order is what makes groups draw in
        // ascending id order.
        EXPECT_EQ(group->getZOrder(), c.id);
        EXPECT_EQ(group->getTag(), c.id);
        EXPECT_EQ(scene->ensureRenderGroup(c.id), group) << "one group per id";
        EXPECT_EQ(group->isInSAP(), c.culled);
        EXPECT_EQ(group->isNeedSort(), c.sorts);
        CCNode* child = CCNode::create();
        group->addChild(child);
        // The dynamic-z setting is checked on a child added after the group exists, so the group
        // passes it to its new children.
        EXPECT_EQ(child->isUseDynamicZOrder(), c.dynamicZ);
        EXPECT_EQ(group->isUseCustomCamera(), c.ownCamera);
        EXPECT_EQ(group->getCustomCamera() != nullptr, c.ownCamera);
    }
    // -1 yields no group from either call. Id 61 was never ensured, which shows that
    // getRenderGroup only looks a group up and never creates one.
    EXPECT_EQ(scene->ensureRenderGroup(-1), nullptr);
    EXPECT_EQ(scene->getRenderGroup(-1), nullptr);
    EXPECT_EQ(scene->getRenderGroup(61), nullptr);
}

// Each add variant is handed a plain node; the scene must drop it without giving it a parent.
TEST_F(GameSceneGroupsTest, OnlyGroupsBecomeChildren) {
    CCGameScene* scene = CCGameScene::create();
    const std::function<void(CCNode*)> adds[] = {
        [&](CCNode* n) { scene->addChild(n); },
        [&](CCNode* n) { scene->addChild(n, 1); },
        [&](CCNode* n) { scene->addChild(n, 1, 2); },
        [&](CCNode* n) { static_cast<CCNode*>(scene)->addChild(n, 1, 2); },
    };
    for (const auto& add : adds) {
        CCNode* node = CCNode::create();
        add(node);
        EXPECT_EQ(node->getParent(), nullptr);
        // 13 is the number of groups a freshly created scene already holds; none of the four adds
        // may raise it.
        EXPECT_EQ(scene->getChildrenCount(), 13u);
    }
}

TEST_F(GameSceneGroupsTest, HidingEveryGroupButOne) {
    CCGameScene* scene = RunNew();
    ProbeEveryGroup(scene);
    // Hiding every group except 100 leaves only group 100's probe in the frame.
    scene->setGroupVisibleExcept(100, false);
    EXPECT_EQ(Frame(), Names{"100"});
    scene->getRenderGroup(100)->setVisible(false);
    // Showing every group except 100 turns the other 12 back on and leaves 100 hidden as set just
    // before, so the frame has 12 names.
    scene->setGroupVisibleExcept(100, true);
    EXPECT_EQ(Frame().size(), 12u) << "group 100 keeps its own visibility";
}

// A scene that dies while a script still holds one of its groups leaves no
// node pointing into the culling set it took with it.
TEST_F(GameSceneGroupsTest, AHeldGroupOutlivesItsScene) {
    // Creating the scene with `new` gives one reference, held by the test; the release below
    // destroys the scene.
    CCGameScene* scene = new CCGameScene();
    CCRenderGroup* group = scene->ensureRenderGroup(60);
    // The extra reference keeps group 60 alive after its scene is gone.
    group->retain();
    ASSERT_TRUE(group->isInSAP());
    scene->release();
    EXPECT_FALSE(group->isInSAP());
    EXPECT_EQ(group->getParent(), nullptr);
    // Adding a child and visiting after the scene's death must not touch the culling set that was
    // destroyed with it.
    group->addChild(CCNode::create());
    group->visit();
    group->release();
}

using GameSceneCameraTest = GameSceneTest;

// Where a node at the given place is drawn, by group, with the camera looking
// at the origin: the world groups cull, terrain, shadows and interface don't.
TEST_F(GameSceneCameraTest, OnlyTheWorldGroupsAreCulled) {
    struct Case {
        int group;
        bool culled;
    };
    const Case cases[] = {{10, true}, {11, true}, {30, false}, {40, false}, {60, true},
                          {80, true}, {90, false}, {100, false}, {122, false}};
    CCGameScene* scene = RunNew();
    for (const Case& c : cases) {
        // The near box sits at the origin inside the 960 x 640 view; the far box at x = 3000 lies
        // outside it.
        scene->addToRenderGroup(BoxProbe("near " + std::to_string(c.group), 0, 0, 10, 10), c.group, 0, 0);
        scene->addToRenderGroup(BoxProbe("far " + std::to_string(c.group), 3000, 0, 10, 10), c.group, 0, 0);
    }
    // In the first frame every node has just entered and is drawn, so all 18 probes appear;
    // culling starts with the next frame.
    EXPECT_EQ(Frame().size(), 2 * (sizeof cases / sizeof cases[0])) << "nodes are drawn in the frame they enter";
    const Names drawn = Frame();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const std::string id = std::to_string(c.group);
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "near " + id), 1);
        EXPECT_EQ(std::count(drawn.begin(), drawn.end(), "far " + id), c.culled ? 0 : 1);
    }
}

// The camera's box is set before the frame numbers are given, a node's box in
// its own visit after: a camera move counts at once, a node move a frame
// later.
TEST_F(GameSceneCameraTest, CameraMovesCountAtOnceNodeMovesAFrameLater) {
    CCGameScene* scene = RunNew();
    Probe* node = BoxProbe("node", 2000, 0, 10, 10);
    scene->addToRenderGroup(node, 60, 0, 0);
    // The first frame draws the node on entry; from the second frame on, it is culled at x = 2000.
    Frame();
    EXPECT_EQ(Frame(), Names{});

    LookAt(scene->getCamera(), 2000, 0);
    EXPECT_EQ(Frame(), Names{"node"});
    node->setPosition(-3000, 0);
    // After the move to -3000, this frame still tests the box from x = 2000 and draws the node;
    // the next frame uses the new box.
    EXPECT_EQ(Frame(), Names{"node"}) << "stamped on its previous box";
    EXPECT_EQ(Frame(), Names{});
    // The reverse case: the first frame after the move still judges the box at -3000, and only the
    // frame after draws the node.
    node->setPosition(1999, 0);
    EXPECT_EQ(Frame(), Names{});
    EXPECT_EQ(Frame(), Names{"node"});
}

TEST_F(GameSceneCameraTest, AnotherCameraTakesOverTheCulling) {
    CCGameScene* scene = RunNew();
    CCCamera* own = scene->getCamera();
    scene->addToRenderGroup(BoxProbe("origin", 0, 0, 10, 10), 60, 0, 0);
    scene->addToRenderGroup(BoxProbe("far", 5000, 5000, 10, 10), 60, 0, 0);
    Frame();
    EXPECT_EQ(Frame(), Names{"origin"});

    CCCamera* other = new CCCamera();
    LookAt(other, 5000, 5000);
    scene->setCamera(other);
    EXPECT_EQ(scene->getCamera(), other);
    // setCamera takes no reference, so the test must keep `other` alive while the scene uses it
    // and release it afterwards.
    EXPECT_EQ(other->retainCount(), 1u) << "not retained";
    EXPECT_EQ(Frame(), Names{"far"});
    // The view is 960 wide and centred on x = 5000, so its left edge is 5000 - 480 = 4520.
    EXPECT_FLOAT_EQ(scene->GetVisibleWorldRect().origin.x, 4520);

    // Setting null and then `other` again must leave `other` in charge, with culling unchanged.
    scene->setCamera(nullptr);
    scene->setCamera(other);
    EXPECT_EQ(scene->getCamera(), other);
    EXPECT_EQ(Frame(), Names{"far"});

    scene->setCamera(own);
    EXPECT_EQ(Frame(), Names{"origin"});
    other->release();
}

TEST_F(GameSceneCameraTest, ScreenPointsInWorldAndInterface) {
    struct Case {
        const char* name;
        std::function<void(CCGameScene*)> setUp;
        bool visit;
        CCRect rect;
        kmVec2 world, ui;  // of the screen point (0, 0)
    };
    // Before any visit, the rect is (0, 0, 16383, 16383) and the interface point of (0, 0) is
    // minus half that size. After a visit, the screen point (0, 0) maps to the view's top left,
    // e.g. (-480, 320). Zooming out by 2 doubles both results. Moving the interface camera to (50,
    // -60) shifts only the interface point, to (-430, 260).
    const Case cases[] = {
        {"before the first visit", [](CCGameScene*) {}, false, CCRect(0, 0, 16383, 16383), {0, 16383}, {-8191.5f, 8191.5f}},
        {"camera at the origin", [](CCGameScene*) {}, true, CCRect(-480, -320, 960, 640), {-480, 320}, {-480, 320}},
        {"camera over (100, 200)", [](CCGameScene* s) { LookAt(s->getCamera(), 100, 200); }, true,
         CCRect(-380, -120, 960, 640), {-380, 520}, {-480, 320}},
        {"camera zoomed out", [](CCGameScene* s) { s->getCamera()->setScale(2); }, true,
         CCRect(-960, -640, 1920, 1280), {-960, 640}, {-960, 640}},
        {"interface camera over (50, -60)", [](CCGameScene* s) { LookAt(s->getRenderGroup(100)->getCustomCamera(), 50, -60); },
         true, CCRect(-480, -320, 960, 640), {-480, 320}, {-430, 260}},
        {"no interface group", [](CCGameScene* s) { s->removeChild(s->getRenderGroup(100)); }, true,
         CCRect(-480, -320, 960, 640), {-480, 320}, {0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCGameScene* scene = CCGameScene::create();
        c.setUp(scene);
        // Only a visit replaces the initial rect with the camera's view; the first case skips it
        // to check that initial state.
        if (c.visit) scene->visit();
        // 1 / (2 / 960) comes back from single precision a hair off 480.
        const CCRect& rect = scene->GetVisibleWorldRect();
        EXPECT_FLOAT_EQ(rect.origin.x, c.rect.origin.x);
        EXPECT_FLOAT_EQ(rect.origin.y, c.rect.origin.y);
        EXPECT_FLOAT_EQ(rect.size.width, c.rect.size.width);
        EXPECT_FLOAT_EQ(rect.size.height, c.rect.size.height);
        const kmVec2 world = scene->screenToWorld(0, 0);
        EXPECT_FLOAT_EQ(world.x, c.world.x);
        EXPECT_FLOAT_EQ(world.y, c.world.y);
        const kmVec2 ui = scene->screenToUIWorld(0, 0);
        EXPECT_FLOAT_EQ(ui.x, c.ui.x);
        EXPECT_FLOAT_EQ(ui.y, c.ui.y);
        // Screen y runs down, world and interface y up.
        const kmVec2 worldStep = scene->screenToWorld(10, 20);
        EXPECT_FLOAT_EQ(worldStep.x - world.x, 10);
        EXPECT_FLOAT_EQ(worldStep.y - world.y, -20);
        const kmVec2 uiStep = scene->screenToUIWorld(10, 20);
        // A result of (0, 0) marks the case with no interface group, where there is no mapping
        // whose step could be checked.
        if (c.ui.x != 0 || c.ui.y != 0) {
            EXPECT_FLOAT_EQ(uiStep.x - ui.x, 10);
            EXPECT_FLOAT_EQ(uiStep.y - ui.y, -20);
        }
    }
}

TEST_F(GameSceneCameraTest, CustomCameraBracketsForMissingOrPlainGroupsDoNothing) {
    struct Case {
        int id;
        bool switches;
    };
    // Groups 100 and 90 have cameras of their own; 60 and 30 are plain; 55 was never made; -3 is
    // not a valid id.
    const Case cases[] = {{100, true}, {90, true}, {60, false}, {30, false}, {55, false}, {-3, false}};
    CCGameScene* scene = CCGameScene::create();
    // Ensuring 60 makes it an existing plain group, as distinct from 55, which is missing.
    scene->ensureRenderGroup(60);
    // The translation makes `before` differ from identity, so any unwanted replacement of the
    // matrix shows.
    kmGLTranslatef(7, 8, 0);
    const kmMat4 before = TopOf(KM_GL_MODELVIEW);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        scene->beginCustomCamera(c.id);
        const kmMat4 inside = TopOf(KM_GL_MODELVIEW);
        if (c.switches) {
            EXPECT_TRUE(SameMatrix(inside, scene->getRenderGroup(c.id)->getCustomCamera()->getLookupMat()));
        } else {
            EXPECT_TRUE(SameMatrix(inside, before));
        }
        scene->endCustomCamera(c.id);
        // endCustomCamera must restore the matrix from before the bracket in every case, including
        // those where begin changed nothing.
        EXPECT_TRUE(SameMatrix(TopOf(KM_GL_MODELVIEW), before));
    }
}

TEST_F(GameSceneCameraTest, ApplyingACameraMatrix) {
    CCGameScene* scene = CCGameScene::create();
    CCCamera* camera = new CCCamera();
    LookAt(camera, 40, 50);
    kmGLTranslatef(7, 8, 0);
    // The camera's lookup matrix replaces the top of the modelview stack; the earlier translation
    // does not survive.
    scene->applyCameraMatrix(camera);
    EXPECT_TRUE(SameMatrix(TopOf(KM_GL_MODELVIEW), camera->getLookupMat()));
    kmGLTranslatef(7, 8, 0);
    scene->applyCameraMatrix(nullptr);
    const kmMat4 m = TopOf(KM_GL_MODELVIEW);
    // Elements 12 to 14 hold the translation in kazmath's column-major layout. With no camera, x
    // and y are 0 and z is -ZEye, the default look-at.
    EXPECT_FLOAT_EQ(m.mat[12], 0);
    EXPECT_FLOAT_EQ(m.mat[13], 0);
    EXPECT_FLOAT_EQ(m.mat[14], -director->getZEye()) << "the default look-at, unsnapped";
    camera->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
