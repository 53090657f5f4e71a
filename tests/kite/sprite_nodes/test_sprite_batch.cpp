// The batch node and its sprites: lazy adoption of a texture, growth, the
// descendant list and atlas order under removal and sorting, parking,
// the batch transform (dirty marking, hidden parents, world coordinates,
// clipping) and the bad input a batch node refuses. Each scene is checked
// against the batch invariants (BatchFaults) besides its own expectations.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace test {
namespace {

// Each test starts from the sprite fixture plus one 16x16 premultiplied texture. SetUp returns
// early when the fixture skipped or failed, so the texture is then never made.
class BatchTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        texture = PlainTexture(16, 16, true);
    }
    // A sprite of the whole texture anchored at its lower left corner, so
    // that its corners are its position plus (0..16, 0..16).
    CCSprite* Sprite(int tag = 0, CCTexture2D* with = nullptr) {
        CCSprite* sprite = CCSprite::createWithTexture(with ? with : texture);
        sprite->setAnchorPoint(CCPointZero);
        sprite->setTag(tag);
        return sprite;
    }
    // Tags of the descendants in list order.
    static std::string Order(CCSpriteBatchNode* batch) {
        std::string out;
        for (CCSprite* s : batch->getDescendantList()) out += (out.empty() ? "" : " ") + std::to_string(s->getTag());
        return out;
    }
    // The index is an atlas slot, not a tag; the corners come from the quad stored in the atlas.
    static std::string AtlasCorners(CCSpriteBatchNode* batch, unsigned int index) {
        return Corners(batch->getTextureAtlas()->getQuadsReadOnly()[index]);
    }

    CCTexture2D* texture = nullptr;
};

// A batch made without a texture has neither texture nor atlas. The first sprite or a setTexture
// call supplies both, with the default capacity 29. A requested capacity of 0 also gives 29.
TEST_F(BatchTest, ALazyNodeTakesTheTextureOfItsFirstSprite) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(nullptr);
    EXPECT_EQ(batch->getTexture(), nullptr);
    EXPECT_EQ(batch->getTextureAtlas(), nullptr);
    batch->addChild(Sprite());
    ASSERT_NE(batch->getTextureAtlas(), nullptr);
    EXPECT_EQ(batch->getTexture(), texture);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), 29u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 1u);
    EXPECT_EQ(CCSpriteBatchNode::createWithTexture(texture, 0)->getTextureAtlas()->getCapacity(), 29u)
        << "capacity 0 means 29";
    CCSpriteBatchNode* given = CCSpriteBatchNode::createWithTexture(nullptr);
    given->setTexture(texture);
    ASSERT_NE(given->getTextureAtlas(), nullptr) << "a texture given to a lazy node makes its atlas";
    EXPECT_EQ(given->getTextureAtlas()->getCapacity(), 29u);
    EXPECT_EQ(BatchFaults(batch, false), "");
}

// Up to 29 sprites, and again at 40, nothing grows. Each growth sets the capacity a third above
// the sprite count that overflowed. So 30 sprites give 30 * 4 / 3 = 40, and 41 give 41 * 4 / 3 =
// 54 with the fraction dropped.
TEST_F(BatchTest, TheAtlasGrowsByAThird) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    const struct {
        unsigned int sprites, capacity;
    } steps[] = {{29, 29}, {30, 40}, {40, 40}, {41, 54}};
    unsigned int added = 0;
    for (const auto& step : steps) {
        while (added < step.sprites) batch->addChild(Sprite(int(added++)));
        EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), step.capacity) << step.sprites << " sprites";
    }
    EXPECT_EQ(BatchFaults(batch, false), "");
}

// 16-bit indices reach 16384 quads: a sprite past them stays out, and an
// index past them is refused instead of growing for ever.
TEST_F(BatchTest, NoGrowthPastWhatTheIndicesReach) {
    // Starting one below the limit, filling up to kMaxCapacity forces one growth. That growth is
    // clamped at the limit instead of adding a third.
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, CCTextureAtlas::kMaxCapacity - 1);
    for (unsigned int i = 0; i < CCTextureAtlas::kMaxCapacity; ++i) Sprite()->addToBatchNode(batch);
    EXPECT_EQ(batch->getTextureAtlas()->getCapacity(), CCTextureAtlas::kMaxCapacity) << "clamped";
    CCSprite* late = Sprite();
    // The next sprite is refused and logged, and it keeps no batch node.
    late->addToBatchNode(batch);
    EXPECT_TRUE(log.Contains("CCSpriteBatchNode: the atlas is full at 16384 quads"));
    EXPECT_EQ(late->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getDescendantList().size(), size_t(CCTextureAtlas::kMaxCapacity));
    // A parked sprite whose texture arrives while the atlas is full stays in the mark set instead
    // of joining.
    CCSprite* parked = CCSprite::create();
    parked->addToBatchNode(batch);
    parked->initWithTexture(texture);
    EXPECT_EQ(parked->getMarkBatchNode(), batch) << "still parked";
    EXPECT_EQ(parked->getBatchNode(), nullptr);
    // An insert index past the limit is refused, so the quad count stays at kMaxCapacity.
    batch->insertQuadFromSprite(Sprite(), CCTextureAtlas::kMaxCapacity + 3);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), CCTextureAtlas::kMaxCapacity);
    EXPECT_EQ(BatchFaults(batch, false), "");
}

TEST_F(BatchTest, RemovalClosesTheGap) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* first = Sprite(0);
    batch->addChild(first);
    batch->addChild(Sprite(1));
    batch->addChild(Sprite(2));
    // Removing the first sprite moves each later one down one slot. The removed sprite loses its
    // batch node, and its index becomes kNoAtlasIndex.
    batch->removeChild(first, true);
    EXPECT_EQ(Order(batch), "1 2");
    EXPECT_EQ(batch->getDescendantList()[0]->getAtlasIndex(), 0u);
    EXPECT_EQ(batch->getDescendantList()[1]->getAtlasIndex(), 1u);
    EXPECT_EQ(first->getBatchNode(), nullptr);
    EXPECT_EQ(first->getAtlasIndex(), CCSprite::kNoAtlasIndex);
    EXPECT_EQ(BatchFaults(batch, false), "");
}

TEST_F(BatchTest, SortingPutsTheQuadsInZOrderOnce) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    // Sprites go in with z 1, -1 and 0, tagged 11, 9 and 10 and placed 20 units apart by z. Until
    // a visit the list keeps insertion order; the visit sorts it to 9 10 11.
    for (int z : {1, -1, 0}) {
        CCSprite* sprite = Sprite(10 + z);
        sprite->setPosition(float(z * 20), 0);
        batch->addChild(sprite, z);
    }
    EXPECT_EQ(Order(batch), "11 9 10");
    batch->visit();
    EXPECT_EQ(Order(batch), "9 10 11");
    // Slot 0 now holds tag 9 at x -20, spanning -20..-4 across and 0..16 up.
    EXPECT_EQ(AtlasCorners(batch, 0), "-20,16 -20,0 -4,16 -4,0");
    EXPECT_EQ(BatchFaults(batch, true), "");
    batch->visit();  // uploads what moved
    ASSERT_FALSE(batch->getTextureAtlas()->isDirty());
    // With the atlas already uploaded, sorting again with nothing changed leaves it clean.
    batch->sortAllChildren();
    EXPECT_FALSE(batch->getTextureAtlas()->isDirty()) << "nothing changed, nothing moved";

    // Raising tag 9 to z 5 moves it to the last slot after the next visit.
    batch->reorderChild(batch->getChildByTag(9), 5);
    batch->visit();
    EXPECT_EQ(Order(batch), "10 11 9");
    EXPECT_EQ(BatchFaults(batch, true), "");
}

// Inside a sprite, a child with negative z goes before its parent and a child with positive z goes
// after it. The batch's own child at z 2 follows all three.
TEST_F(BatchTest, ChildrenOfASpriteGoAroundItByTheirZ) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* parent = Sprite(10);
    batch->addChild(parent);
    parent->addChild(Sprite(11), 1);
    parent->addChild(Sprite(9), -1);
    batch->addChild(Sprite(20), 2);
    batch->visit();
    EXPECT_EQ(Order(batch), "9 10 11 20");
    EXPECT_EQ(BatchFaults(batch, true), "");
    // Removing the parent takes its children out of the list with it.
    batch->removeChild(parent, true);
    EXPECT_EQ(Order(batch), "20") << "a child leaves with its children";
    EXPECT_EQ(BatchFaults(batch, false), "");
}

// The cases share one batch and one stranger with an 8x8 texture. Every refusal must log, leave
// the batch holding only tag 1 and leave the stranger unbatched, since later cases start from that
// state.
TEST_F(BatchTest, AnotherTextureOrNoSpriteChangesNothing) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    batch->addChild(Sprite(1));
    CCSprite* stranger = Sprite(2, PlainTexture(8, 8, true));
    const struct {
        const char* name;
        std::function<void()> act;
        const char* logged;
    } cases[] = {
        {"another texture appended", [&] { batch->appendChild(stranger); }, "CCSprite is not using the same texture id"},
        {"another texture inserted", [&] { batch->insertChild(stranger, 0); }, "CCSprite is not using the same texture id"},
        {"no sprite", [&] { batch->addChild(CCNode::create()); }, "CCSpriteBatchNode only supports CCSprites"},
        {"none", [&] { batch->addChild(nullptr, 0, 0); }, "child should not be null"},
        {"none to a sprite", [&] { stranger->addToBatchNode(nullptr); },
         "CCSprite::addToBatchNode batch node must be not null"},
        {"none appended", [&] { batch->appendChild(nullptr); }, "sprite->getTexture() != NULL"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        c.act();
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(Order(batch), "1");
        EXPECT_EQ(stranger->getBatchNode(), nullptr);
        EXPECT_EQ(batch->getChildrenCount(), 1u);
        EXPECT_EQ(BatchFaults(batch, false), "");
    }
}

// A sprite without texture waits in the mark set and joins at the end of
// the atlas when its texture arrives.
TEST_F(BatchTest, ParkedSpritesJoinWhenTheirTextureArrives) {
    // Sprites without a texture wait in the mark set (count 2) outside the list, whether added by
    // addChild or by addToBatchNode. Each one joins at the end when its texture arrives, in
    // arrival order. So tag 1 through initWithTexture and then tag 3 through a display frame give
    // "2 1 3".
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* loading = CCSprite::create();
    loading->setTag(1);
    batch->addChild(loading);
    batch->addChild(Sprite(2));
    CCSprite* appended = CCSprite::create();
    appended->setTag(3);
    appended->addToBatchNode(batch);
    EXPECT_EQ(Order(batch), "2");
    EXPECT_EQ(batch->getMarkChildCount(), 2u);
    loading->initWithTexture(texture);
    EXPECT_EQ(Order(batch), "2 1");
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 8));
    appended->setDisplayFrame(frame);
    EXPECT_EQ(Order(batch), "2 1 3");
    EXPECT_EQ(batch->getMarkChildCount(), 0u);
    EXPECT_EQ(BatchFaults(batch, false), "");

    // A parked sprite that leaves drops its mark batch node, and a sprite that has joined leaves
    // the list.
    CCSprite* leaving = CCSprite::create();
    leaving->addToBatchNode(batch);
    leaving->removeFromBatchNode();
    EXPECT_EQ(leaving->getMarkBatchNode(), nullptr);
    appended->removeFromBatchNode();
    EXPECT_EQ(Order(batch), "2 1");

    // With the director's switch off, addToBatchNode adds nothing. The switch is turned back on
    // because the director is shared.
    director->setUseAddToBatchNode(false);
    Sprite(4)->addToBatchNode(batch);
    EXPECT_EQ(Order(batch), "2 1") << "switched off";
    director->setUseAddToBatchNode(true);

    // Children that leave while parked do not come back with their texture.
    CCSprite* removed = CCSprite::create();
    // removeAllChildrenWithCleanup empties the mark set too, so the texture that arrives later
    // does not bring this sprite in.
    batch->addChild(removed);
    batch->removeAllChildrenWithCleanup(true);
    removed->initWithTexture(texture);
    EXPECT_EQ(removed->getBatchNode(), nullptr);
    EXPECT_EQ(batch->getMarkChildCount(), 0u);
    EXPECT_EQ(BatchFaults(batch, false), "");
}

TEST_F(BatchTest, AMovedSpriteKeepsItsCornersUntilTheNextDraw) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* sprite = Sprite();
    batch->addChild(sprite);
    batch->visit();
    const std::string before = AtlasCorners(batch, 0);
    // Moving a sprite only marks it dirty; its own quad and the atlas both keep the old corners.
    sprite->setPosition(5, 6);
    EXPECT_TRUE(sprite->isDirty());
    EXPECT_EQ(AtlasCorners(batch, 0), before);
    EXPECT_EQ(Corners(sprite->getQuad()), before);
    // A colour change writes the quad into the atlas with those old corners.
    sprite->setColor(ccc3(1, 2, 3));
    EXPECT_EQ(AtlasCorners(batch, 0), before) << "a colour writes the quad as it is";
    // The visit applies the move: position (5,6) plus the 16x16 size gives 5..21 and 6..22. The
    // colour is kept and the dirty mark is cleared.
    batch->visit();
    EXPECT_EQ(AtlasCorners(batch, 0), "5,22 5,6 21,22 21,6");
    EXPECT_EQ(batch->getTextureAtlas()->getQuadsReadOnly()[0].tl.colors.g, 2);
    EXPECT_FALSE(sprite->isDirty());
}

// P (visible or not) holds C; the batch writes both quads either way.
TEST_F(BatchTest, AHiddenParentZeroesItsChildren) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* parent = Sprite(1);
    CCSprite* child = Sprite(2);
    parent->setPosition(10, 10);
    child->setPosition(3, 0);
    batch->addChild(parent);
    parent->addChild(child);
    batch->visit();
    // The child at (3,0) under the parent at (10,10) spans 13..29 and 10..26 in slot 1.
    EXPECT_EQ(AtlasCorners(batch, 1), "13,26 13,10 29,26 29,10");
    // Hiding the parent writes zero corners into both slots rather than removing them, so the
    // slots keep their places. Showing the parent again restores the child's corners.
    parent->setVisible(false);
    batch->visit();
    EXPECT_EQ(AtlasCorners(batch, 0), "0,0 0,0 0,0 0,0");
    EXPECT_EQ(AtlasCorners(batch, 1), "0,0 0,0 0,0 0,0");
    EXPECT_TRUE(parent->shouldBeHidden());
    parent->setVisible(true);
    batch->visit();
    EXPECT_EQ(AtlasCorners(batch, 1), "13,26 13,10 29,26 29,10");
    EXPECT_EQ(BatchFaults(batch, true), "");
}

// Sprites drawn by the batch without being its children are placed in the
// world, through whatever holds them.
TEST_F(BatchTest, AppendedSpritesAreDrawnInWorldCoordinates) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCNode* holder = CCNode::create();
    holder->setPosition(100, 50);
    CCSprite* sprite = Sprite();
    sprite->setPosition(1, 2);
    holder->addChild(sprite);
    // The holder at (100,50) plus the sprite at (1,2) gives 101..117 and 52..68. addToBatchNode
    // leaves the holder as the sprite's parent.
    sprite->addToBatchNode(batch);
    EXPECT_EQ(sprite->getParent(), holder) << "not taken as a child";
    batch->visit();
    EXPECT_EQ(Corners(sprite->getQuad()), "101,68 101,52 117,68 117,52");
    // Only the holder moves, yet the next visit places the sprite again; a hidden holder then
    // zeroes its quad.
    holder->setPosition(0, 0);
    batch->visit();
    EXPECT_EQ(Corners(sprite->getQuad()), "1,18 1,2 17,18 17,2") << "moved with its holder, itself clean";
    holder->setVisible(false);
    batch->visit();
    EXPECT_EQ(Corners(sprite->getQuad()), "0,0 0,0 0,0 0,0");
    EXPECT_EQ(BatchFaults(batch, true), "");
}

// The sprite is 16x16 at its parent's origin. A clip starting at x 8 cuts away the left half, with
// u from 0.5. A clip whose top is -50 + 54 = 4 keeps the lower 4 units, with v 0.75..1. A clip
// that misses the quad zeroes its corners and leaves the UVs. The rotated sprite keeps its full
// UVs. The sprite under a parent scaled by 2 keeps both its UVs and its whole 32-unit quad.
TEST_F(BatchTest, ClippingCutsAxisAlignedQuadsOnly) {
    const struct {
        const char* name;
        CCRect clip;
        float rotation, parentScale;
        const char* corners;
        const char* uvs;
    } cases[] = {
        {"inside", CCRect(-50, -50, 100, 100), 0, 1, "0,16 0,0 16,16 16,0", "0,0 0,1 1,0 1,1"},
        {"half inside", CCRect(8, -50, 100, 100), 0, 1, "8,16 8,0 16,16 16,0", "0.5,0 0.5,1 1,0 1,1"},
        {"lower quarter", CCRect(-50, -50, 100, 54), 0, 1, "0,4 0,0 16,4 16,0", "0,0.75 0,1 1,0.75 1,1"},
        {"outside", CCRect(100, 100, 10, 10), 0, 1, "0,0 0,0 0,0 0,0", "0,0 0,1 1,0 1,1"},
        {"rotated", CCRect(8, -50, 100, 100), 90, 1, nullptr, "0,0 0,1 1,0 1,1"},
        {"under a scaled parent", CCRect(8, -50, 100, 100), 0, 2, "0,32 0,0 32,32 32,0", "0,0 0,1 1,0 1,1"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh batch for each case, so no clip or quad state carries over between cases.
        CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
        CCSprite* parent = Sprite();
        parent->setScale(c.parentScale);
        batch->addChild(parent);
        CCSprite* sprite = Sprite();
        parent->addChild(sprite);
        sprite->setRotation(c.rotation);
        sprite->setBatchNodeClip(true, c.clip);
        batch->visit();
        if (c.corners) {
            EXPECT_EQ(Corners(sprite->getQuad()), c.corners);
        }
        EXPECT_EQ(UVs(sprite->getQuad()), c.uvs);
        EXPECT_EQ(BatchFaults(batch, true), "");
    }
}

// The data id shows when the sprite is laid out again. Turning the clip off when it is already off
// changes nothing, and neither does turning it on with the same rectangle; switching it on changes
// the id.
TEST_F(BatchTest, ClipSettingsLayTheSpriteOutOnlyWhenTheyChange) {
    CCSprite* sprite = Sprite();
    const uint32_t start = sprite->getDataID();
    sprite->setBatchNodeClip(false, CCRect(0, 0, 4, 4));
    sprite->setBatchNodeClip(false, CCRect(1, 1, 4, 4));
    EXPECT_EQ(sprite->getDataID(), start) << "off twice: nothing";
    sprite->setBatchNodeClip(true, CCRect(0, 0, 4, 4));
    const uint32_t on = sprite->getDataID();
    EXPECT_NE(on, start);
    sprite->setBatchNodeClip(true, CCRect(0, 0, 4, 4));
    EXPECT_EQ(sprite->getDataID(), on) << "the same rectangle again: nothing";
}

// The batch link's end lays the corners out for direct drawing, at the
// sprite's resource scale.
TEST_F(BatchTest, LeavingTheBatchLaysTheCornersOutAgain) {
    // The 8x4 frame at resource scale 0.5 shows 16x8. At position (40,40) with the anchor in the
    // middle, that spans 32..48 and 36..44 in batch space.
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 4));
    frame->setResScale(0.5);
    CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
    sprite->setPosition(40, 40);
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    batch->addChild(sprite);
    batch->visit();
    EXPECT_EQ(Corners(sprite->getQuad()), "32,44 32,36 48,44 48,36") << "batch space, anchor in the middle";
    const uint32_t before = sprite->getDataID();
    // After removal the corners are laid out locally from 0, still 16x8, and the data id moves.
    batch->removeChild(sprite, true);
    EXPECT_EQ(Corners(sprite->getQuad()), "0,8 0,0 16,8 16,0");
    EXPECT_NE(sprite->getDataID(), before);
}

TEST_F(BatchTest, OneDrawCallForTheWholeBatch) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    for (int i = 0; i < 50; ++i) batch->addChild(Sprite(i));
    batch->visit();
    // After one of the 50 sprites moves, the visit issues a single glDrawElements for the whole
    // batch and no glDrawArrays.
    ResetGLCallCounts();
    batch->getChildByTag(7)->setPosition(3, 3);
    batch->visit();
    EXPECT_EQ(GLCallCount(kGLDrawElements), 1u);
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u);

    ResetGLCallCounts();
    CCSpriteBatchNode::createWithTexture(texture)->visit();
    EXPECT_EQ(GLCallCount(kGLDrawElements), 0u) << "an empty batch draws nothing";
    // Without a program the batch logs and issues no draw call.
    batch->setShaderProgram(nullptr);
    batch->visit();
    EXPECT_EQ(GLCallCount(kGLDrawElements), 0u) << "no program, no draw";
    EXPECT_TRUE(log.Contains("No shader program set for this node"));
}

// A batched sprite whose parent is no sprite has no transform to the batch:
// its own update is logged and leaves the quad; the world update of the
// batch's draw places it.
TEST_F(BatchTest, ASpriteUnderAPlainNodeIsReportedNotBroken) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    CCSprite* top = Sprite(1);
    CCNode* plain = CCNode::create();
    plain->setPosition(5, 0);
    top->addChild(plain);
    batch->addChild(top);
    CCSprite* deep = Sprite(2);
    plain->addChild(deep);
    // deep hangs under the plain node inside the sprite top. The batch draw places it at the plain
    // node's x of 5, spanning 5..21.
    deep->addToBatchNode(batch);
    batch->visit();
    EXPECT_TRUE(log.Contains("Logic error in CCSprite. Parent must be a CCSprite"));
    EXPECT_EQ(Corners(deep->getQuad()), "5,16 5,0 21,16 21,0");
    EXPECT_EQ(BatchFaults(batch, true), "");
}

TEST_F(BatchTest, ACloneHasClonesOfTheChildren) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    batch->addChild(Sprite(1));
    batch->addChild(Sprite(2));
    // The clone uses the same texture and lists its children in the same order, but as new sprite
    // objects.
    CCSpriteBatchNode* copy = static_cast<CCSpriteBatchNode*>(batch->clone(nullptr));
    ASSERT_NE(copy, batch);
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_EQ(Order(copy), "1 2");
    EXPECT_NE(copy->getDescendantList()[0], batch->getDescendantList()[0]);
    EXPECT_EQ(BatchFaults(copy, false), "");
}

// The per node is visited with the batch node, outside its children:
// nothing that draws the batch node goes under it.
TEST_F(BatchTest, ThePerNodeTakesNothingThatDrawsTheBatch) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture, 4);
    CCNode* above = CCNode::create();
    CCNode* per = batch->getPerNode();
    // The per node refuses the batch itself, and also above once above holds the batch. Each
    // refusal logs and leaves the per node empty; a plain node is accepted.
    for (CCNode* node : {static_cast<CCNode*>(batch), above}) {
        if (node == above) above->addChild(batch);
        log.Clear();
        per->addChild(node);
        EXPECT_TRUE(log.Contains("a node can't be added under itself"));
        EXPECT_EQ(per->getChildrenCount(), 0u);
    }
    per->addChild(CCNode::create());
    EXPECT_EQ(per->getChildrenCount(), 1u);
    // Drawing above then visits the batch while its per node holds that plain node.
    Draw(above);
}

// Destroying either side leaves the other whole.
TEST_F(BatchTest, EitherSideMayGoFirst) {
    CCSpriteBatchNode* batch = new CCSpriteBatchNode();
    batch->initWithTexture(texture, 4);
    // kept and parked are retained so the test can check them after the batch is released. gone is
    // made with new and released right after joining, which leaves one descendant.
    CCSprite* kept = Sprite();
    kept->retain();
    kept->addToBatchNode(batch);
    CCSprite* parked = CCSprite::create();
    parked->retain();
    parked->addToBatchNode(batch);
    CCSprite* gone = new CCSprite();
    gone->initWithTexture(texture);
    gone->addToBatchNode(batch);
    gone->release();
    EXPECT_EQ(batch->getDescendantList().size(), 1u);
    // Releasing the batch clears kept's batch node and parked's mark batch node. After that the
    // sprites' own releases are made without a batch.
    batch->release();
    EXPECT_EQ(kept->getBatchNode(), nullptr);
    EXPECT_EQ(parked->getMarkBatchNode(), nullptr);
    kept->release();
    parked->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
