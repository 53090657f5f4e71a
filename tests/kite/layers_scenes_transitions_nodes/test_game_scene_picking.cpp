// Picking in the game scene: which nodes a screen point or a world box finds,
// the texture test of sprites, one node per pick info, and the front-to-back
// order.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kite/doubles/Record.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/CCTexture2D.h"
#include "tests/kite/layers_scenes_transitions_nodes/game_scene_fixture.h"
#include "tests/support/gl_test.h"

namespace kite {
namespace test {
namespace {

using Nodes = std::vector<CCNode*>;

CCNode* Pickable(float x, float y, float w, float h, int info, int type = 1) {
    CCNode* node = CCNode::create();
    node->setPosition(x, y);
    node->setContentSize(CCSize(w, h));
    node->setPickInfo(info);
    node->setPickType(type);
    return node;
}

// The hit tests the texture was asked, as "x,y".
std::vector<std::string> HitTests(size_t mark) {
    std::vector<std::string> out;
    const auto& record = doubles::Record();
    const std::string prefix = "CCTexture2D::hitTest ";
    for (size_t i = mark; i < record.size(); ++i)
        if (record[i].compare(0, prefix.size(), prefix) == 0) out.push_back(record[i].substr(prefix.size()));
    return out;
}

// A real texture that notes each hit test as "CCTexture2D::hitTest x,y".
class NotedTexture : public CCTexture2D {
public:
    // Autoreleased, w x h, its pick bitmap sampled from a picture opaque in
    // the listed 20 x 20 cells (col, row) only. Sampling visits a pixel of
    // every cell the tests name.
    static NotedTexture* make(unsigned int w, unsigned int h, std::vector<std::pair<unsigned, unsigned>> cells) {
        NotedTexture* texture = new NotedTexture();
        texture->initWithData(nullptr, kCCTexture2DPixelFormat_RGBA8888, w, h, CCSize(float(w), float(h)));
        std::vector<unsigned char> rgba(size_t(w) * h * 4, 0);
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x)
                for (const auto& cell : cells)
                    if (x / 20 == cell.first && y / 20 == cell.second) rgba[(size_t(y) * w + x) * 4 + 3] = 255;
        texture->initHitSampling(rgba.data(), w, h);
        texture->autorelease();
        return texture;
    }
    bool hitTest(unsigned int x, unsigned int y) override {
        doubles::Note("CCTexture2D::hitTest " + std::to_string(x) + "," + std::to_string(y));
        return CCTexture2D::hitTest(x, y);
    }
};

class PickingTest : public GameSceneTest {
public:
    // Textures are GL objects.
    static void SetUpTestSuite() { GLTest::SetUpTestSuite(); }
    static void TearDownTestSuite() { GLTest::TearDownTestSuite(); }

protected:
    void SetUp() override {
        GameSceneTest::SetUp();
        scene = RunNew();
        Frame();  // the camera looks at the origin: the world rect is (-480, -320, 960, 640)
    }
    // Picks at the screen point over the world point (x, y).
    Nodes Pick(float x, float y, int mask, IntersectResult* into = nullptr) {
        IntersectResult own;
        IntersectResult& result = into ? *into : own;
        scene->IntersectQuery(x + 480, 320 - y, result, mask);
        return result.nodes;
    }
    Nodes PickBox(float x0, float y0, float x1, float y1, int mask) {
        kmAABB box;
        box.min = {x0, y0, 0};
        box.max = {x1, y1, 0};
        IntersectResult result;
        scene->IntersectQueryByAABB(box, mask, result);
        return result.nodes;
    }

    CCGameScene* scene = nullptr;
};

// Terrain and every group from 88 to 122 are left out of point picking.
TEST_F(PickingTest, OnlyTheWorldGroupsAreSearched) {
    const struct {
        int group;
        bool searched;
    } cases[] = {{10, true},  {11, true},  {29, true},  {30, false}, {31, true},   {40, true},  {60, true},
                 {87, true},  {88, false}, {90, false}, {100, false}, {122, false}, {123, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        CCNode* node = Pickable(0, 0, 10, 10, 1000 + c.group);
        scene->addToRenderGroup(node, c.group, 0, 0);
        const Nodes found = Pick(5, 5, 1);
        EXPECT_EQ(found.size(), c.searched ? 1u : 0u);
        if (c.searched && !found.empty()) {
            EXPECT_EQ(found[0], node);
        }
        node->removeFromParent();
    }
}

// Sprites with a texture are asked whether the texture is opaque at the
// point; other nodes are taken on their box.
TEST_F(PickingTest, TransparentSpritesAreLeftOut) {
    CCTexture2D* texture = NotedTexture::make(64, 64, {{0, 0}});  // the top left 20 x 20 pixels only
    struct Case {
        const char* name;
        bool sprite, textured;
        float x, y;
        bool found;
    };
    const Case cases[] = {
        {"sprite, opaque", true, true, 5, 60, true},
        {"sprite, transparent", true, true, 5, 5, false},
        {"sprite without texture", true, false, 5, 5, true},
        {"plain node", false, false, 5, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* node;
        if (c.sprite) {
            CCSprite* sprite = c.textured ? CCSprite::createWithTexture(texture) : CCSprite::create();
            sprite->setAnchorPoint(CCPointZero);
            node = sprite;
        } else {
            node = CCNode::create();
        }
        node->setContentSize(CCSize(64, 64));
        node->setPickInfo(7);
        node->setPickType(1);
        scene->addToRenderGroup(node, 60, 0, 0);
        EXPECT_EQ(Pick(c.x, c.y, 1).size(), c.found ? 1u : 0u);
        node->removeFromParent();
    }
}

// Where in the texture the point falls: a 64 x 64 texture shown by a sprite
// whose world rectangle starts at (100, 200), asked at (110, 205).
TEST_F(PickingTest, TheTexturePointOfAWorldPoint) {
    struct Case {
        const char* name;
        bool flipped;
        float x, y;
        const char* asked;
        bool taken;
    };
    // Outside the texture a negative value arrives as a huge unsigned one:
    // a miss either way.
    const Case cases[] = {
        {"as drawn", false, 110, 205, "10,59", true},
        {"flipped", true, 110, 205, "54,59", true},
        {"fractions truncate", false, 110.9f, 205.9f, "10,59", true},
        {"left of the rectangle", false, 90, 205, "4294967286,59", false},
        {"below the rectangle", false, 110, 130, "10,134", false},
        {"above the rectangle", false, 110, 270, "10,4294967290", false},
    };
    std::vector<std::pair<unsigned, unsigned>> all;
    for (unsigned int col = 0; col < 4; ++col)
        for (unsigned int row = 0; row < 4; ++row) all.push_back({col, row});
    CCTexture2D* texture = NotedTexture::make(64, 64, all);
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    sprite->setAnchorPoint(CCPointZero);
    sprite->setPosition(100, 200);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        sprite->setFlipX(c.flipped);
        IntersectResult result;
        IntersectionVisitor visitor(result, 0);
        const size_t mark = doubles::Record().size();
        visitor.OnQueryObject(sprite, c.x, c.y);
        EXPECT_EQ(HitTests(mark), std::vector<std::string>{c.asked});
        EXPECT_EQ(result.nodes.size(), c.taken ? 1u : 0u);
    }
}

TEST_F(PickingTest, OneNodePerPickInfo) {
    CCNode* first = Pickable(0, 0, 10, 10, 5);
    CCNode* second = Pickable(0, 0, 20, 20, 5);
    CCNode* other = Pickable(0, 0, 10, 10, 6);
    CCNode* unnamed1 = Pickable(0, 0, 10, 10, 0);
    CCNode* unnamed2 = Pickable(0, 0, 10, 10, 0);
    for (CCNode* n : {first, second, other, unnamed1, unnamed2}) scene->addToRenderGroup(n, 60, 0, 0);
    IntersectResult result;
    Pick(5, 5, 1, &result);
    ASSERT_EQ(result.nodes.size(), 3u);
    EXPECT_NE(std::find(result.nodes.begin(), result.nodes.end(), first), result.nodes.end());
    EXPECT_NE(std::find(result.nodes.begin(), result.nodes.end(), other), result.nodes.end());
    EXPECT_NE(std::find(result.nodes.begin(), result.nodes.end(), unnamed1), result.nodes.end());

    // A second query appends to the same result: only new pick infos join.
    CCNode* late = Pickable(100, 100, 10, 10, 8);
    CCNode* lateTwin = Pickable(100, 100, 10, 10, 5);
    scene->addToRenderGroup(late, 60, 0, 0);
    scene->addToRenderGroup(lateTwin, 60, 0, 0);
    Pick(105, 105, 1, &result);
    EXPECT_EQ(result.nodes.size(), 4u);
    EXPECT_NE(std::find(result.nodes.begin(), result.nodes.end(), late), result.nodes.end());
}

// The mask filters by pick type but never stops the search below a node;
// mask 0 takes the groups themselves, whose pick info 0 then stands for
// every other node without one.
TEST_F(PickingTest, MasksFilterWithoutPruning) {
    CCNode* parent = Pickable(0, 0, 50, 50, 1, /*type*/ 1);
    CCNode* child = Pickable(0, 0, 10, 10, 2, /*type*/ 2);
    CCNode* anonymous = Pickable(0, 0, 10, 10, 0, /*type*/ 1);
    parent->addChild(child);
    scene->addToRenderGroup(parent, 60, 0, 0);
    scene->addToRenderGroup(anonymous, 60, 0, 0);
    struct Case {
        int mask;
        Nodes found;
    };
    const Case cases[] = {
        {1, {parent, anonymous}},
        {2, {child}},
        {4, {}},
        {3, {parent, child, anonymous}},
        {0, {scene->getRenderGroup(11), parent, child}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mask);
        Nodes found = Pick(5, 5, c.mask);
        Nodes expected = c.found;
        std::sort(found.begin(), found.end());
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(found, expected);
    }
}

TEST_F(PickingTest, AnInvisibleNodeHidesItsSubtreeFromThePointOnly) {
    CCNode* hidden = Pickable(0, 0, 50, 50, 1);
    CCNode* below = Pickable(0, 0, 10, 10, 2);
    hidden->addChild(below);
    scene->addToRenderGroup(hidden, 60, 0, 0);
    Frame();  // the boxes reach the culling set
    hidden->setVisible(false);
    EXPECT_EQ(Pick(5, 5, 1), Nodes{});
    Nodes byBox = PickBox(4, 4, 6, 6, 1);
    std::sort(byBox.begin(), byBox.end());
    Nodes both = {hidden, below};
    std::sort(both.begin(), both.end());
    EXPECT_EQ(byBox, both);
}

// The box query searches the culling set only: nodes under the terrain and
// interface groups are not in it; others are, whatever their group.
TEST_F(PickingTest, TheBoxQuerySearchesTheCullingSet) {
    CCNode* world = Pickable(0, 0, 10, 10, 1);
    CCNode* effect = Pickable(0, 0, 10, 10, 2);
    CCNode* terrain = Pickable(0, 0, 10, 10, 3);
    CCNode* ui = Pickable(0, 0, 10, 10, 4);
    CCNode* elsewhere = Pickable(500, 500, 10, 10, 5);
    scene->addToRenderGroup(world, 60, 0, 0);
    scene->addToRenderGroup(effect, 11, 0, 0);
    scene->addToRenderGroup(terrain, 30, 0, 0);
    scene->addToRenderGroup(ui, 100, 0, 0);
    scene->addToRenderGroup(elsewhere, 60, 0, 0);
    Frame();
    Nodes found = PickBox(-1, -1, 2, 2, 1);
    std::sort(found.begin(), found.end());
    Nodes expected = {world, effect};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(found, expected);
}

// The box query tests textures at the box's minimum corner.
TEST_F(PickingTest, TheBoxQueryTestsTexturesAtItsMinimumCorner) {
    // Bottom left; 50 wide, as sampling a 64-wide picture never visits that cell.
    CCTexture2D* texture = NotedTexture::make(50, 64, {{0, 3}});
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    sprite->setAnchorPoint(CCPointZero);
    sprite->setContentSize(CCSize(64, 64));
    sprite->setPickType(1);
    scene->addToRenderGroup(sprite, 60, 0, 0);
    Frame();

    size_t mark = doubles::Record().size();
    EXPECT_EQ(PickBox(2, 3, 60, 60, 1), Nodes{sprite});
    EXPECT_EQ(HitTests(mark), std::vector<std::string>{"2,61"});
    mark = doubles::Record().size();
    EXPECT_EQ(PickBox(30, 3, 60, 60, 1), Nodes{}) << "transparent at (30, 3) although the box overlaps";
    EXPECT_EQ(HitTests(mark), std::vector<std::string>{"30,61"});
}

// A node that left the scene since the last frame may be gone already; the
// box query must not reach it through the set's pending removal.
TEST_F(PickingTest, TheBoxQueryNeverReachesANodeThatLeft) {
    CCNode* gone = Pickable(0, 0, 10, 10, 1);
    CCNode* stays = Pickable(0, 0, 10, 10, 2);
    scene->addToRenderGroup(gone, 60, 0, 0);
    scene->addToRenderGroup(stays, 60, 0, 0);
    Frame();
    gone->removeFromParent();  // the group held the last reference
    EXPECT_EQ(PickBox(0, 0, 5, 5, 1), Nodes{stays});
}

TEST_F(PickingTest, FrontMostFirst) {
    CCNode* back = Pickable(0, 100, 10, 10, 1);
    CCNode* front = Pickable(0, 50, 10, 60, 2);  // lower on the screen, reaching up to the point
    scene->addToRenderGroup(back, 60, 0, 0);
    scene->addToRenderGroup(front, 60, 0, 0);
    EXPECT_EQ(Pick(5, 105, 1), (Nodes{front, back}));
}

// Nodes of one tree by descending z; trees by ascending y (within 0.001 the
// same), then by descending x; a node outside any group is never before
// another.
TEST_F(PickingTest, TheOrderOfTwoNodes) {
    CCRenderGroup* group = CCRenderGroup::create(60);
    group->setChildrenDynamicZOrder(false);
    CCNode* high = Pickable(0, 100, 1, 1, 0);
    CCNode* highX = Pickable(10, 100.0005f, 1, 1, 0);
    CCNode* low = Pickable(500, 50, 1, 1, 0);
    CCNode* inHighZ2 = Pickable(0, 0, 1, 1, 0);
    CCNode* inHighZ1 = Pickable(0, 0, 1, 1, 0);
    CCNode* deep = Pickable(0, 0, 1, 1, 0);
    for (CCNode* n : {high, highX, low}) group->addChild(n);
    high->addChild(inHighZ2, 2);
    high->addChild(inHighZ1, 1);
    inHighZ1->addChild(deep, 9);
    CCNode* orphan = Pickable(0, -100, 1, 1, 0);
    struct Case {
        const char* name;
        CCNode *a, *b;
        bool before;
    };
    const Case cases[] = {
        {"lower y first", low, high, true},
        {"higher y later", high, low, false},
        {"y within 0.001: greater x first", highX, high, true},
        {"y within 0.001: smaller x later", high, highX, false},
        {"one tree: higher z first", inHighZ2, inHighZ1, true},
        {"one tree: lower z later", inHighZ1, inHighZ2, false},
        {"one tree: the top node's z 0 is lower", high, inHighZ1, false},
        {"one tree, any depth", deep, inHighZ2, true},
        {"a tree's nodes go by their top node", inHighZ2, low, false},
        {"outside any group", orphan, high, false},
        {"against one outside", high, orphan, false},
        {"the group itself", group, high, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ZOrderCompare()(c.a, c.b), c.before);
    }
}

// The predicate is no strict weak ordering (equal y is not transitive, z
// within a tree differs while trees tie); a large result must still come
// back as the same nodes, and fully tied entries in their order of arrival.
TEST_F(PickingTest, LargeTiedResultsSortSafely) {
    const int trees = 5000;
    CCRenderGroup* group = scene->ensureRenderGroup(60);
    group->setChildrenDynamicZOrder(false);
    group->setNeedSort(false);
    Nodes arrival;
    for (int i = 0; i < trees; ++i) {
        // y steps of 0.0004: neighbours tie, trees three apart do not.
        CCNode* top = Pickable(0, static_cast<float>(i % 7) * 0.0004f, 10, 10, 2 * i + 1);
        CCNode* inner = Pickable(0, 0, 10, 10, 2 * i + 2);
        top->addChild(inner, 1 + i % 3);
        group->addChild(top);
        arrival.push_back(top);
        arrival.push_back(inner);
    }
    IntersectResult result;
    Pick(5, 5, 1, &result);
    ASSERT_EQ(result.nodes.size(), arrival.size());
    Nodes sorted = result.nodes;
    std::sort(sorted.begin(), sorted.end());
    std::sort(arrival.begin(), arrival.end());
    EXPECT_EQ(sorted, arrival) << "every node once";

    CCRenderGroup* tied = scene->ensureRenderGroup(61);
    Nodes tiedArrival;
    for (int i = 0; i < 10000; ++i) {
        CCNode* node = Pickable(1000, 1000, 10, 10, 100000 + i);
        tied->addChild(node);
        tiedArrival.push_back(node);
    }
    IntersectResult tiedResult;
    Pick(1005, 1005, 1, &tiedResult);
    EXPECT_EQ(tiedResult.nodes, tiedArrival);
}

}  // namespace
}  // namespace test
}  // namespace kite
