// Bones: a node that follows another node (its bone parent) by a bone
// position, a mode and a type.
#include <gtest/gtest.h>

#include "kite/sprite_nodes/CCSprite.h"
#include "tests/kite/base_nodes/node_fixture.h"

namespace kite {
namespace test {
namespace {

using BoneTest = NodeTest;

TEST_F(BoneTest, HandlesCountFromOneAndAreNeverReused) {
    CCNode* parent = CCNode::create();
    CCNode* a = CCNode::create();
    CCNode* b = CCNode::create();
    CCNode* c = CCNode::create();
    EXPECT_EQ(parent->RegisterBone(a), 1);
    EXPECT_EQ(parent->RegisterBone(b), 2);
    EXPECT_EQ(a->GetBoneParent(), parent);
    EXPECT_EQ(b->GetBoneHandle(), 2);
    parent->UnRegisterBone(1);
    EXPECT_EQ(a->GetBoneParent(), nullptr);
    EXPECT_EQ(a->GetBoneHandle(), -1);
    EXPECT_EQ(parent->RegisterBone(c), 3);
    EXPECT_EQ(parent->RegisterBone(nullptr), -1);

    // Unknown, none and spent handles change nothing.
    for (int handle : {-1, 1, 99}) parent->UnRegisterBone(handle);
    EXPECT_EQ(b->GetBoneParent(), parent);
    EXPECT_EQ(c->GetBoneParent(), parent);
}

TEST_F(BoneTest, ModesPlaceTheFollowerWhenItsBoneParentMoves) {
    struct Case {
        const char* name;
        bool spriteParent;
        CCPoint anchor, offset;
        int mode;
        CCPoint bonePosition, placed;
    } cases[] = {
        {"default", false, {}, {}, kCCBoneModeDefault, {5, 7}, {5, 7}},
        {"bottom", false, {}, {}, kCCBoneModeBottom, {5, 7}, {5, 7}},
        {"left", false, {}, {}, kCCBoneModeLeft, {5, 7}, {5, 7}},
        {"right", false, {}, {}, kCCBoneModeRigth, {5, 7}, {5, 7}},
        {"odd mode", false, {}, {}, 3, {5, 7}, {5, 7}},
        {"mode beyond 8", false, {}, {}, 9, {5, 7}, {5, 7}},
        {"negative mode", false, {}, {}, -2, {5, 7}, {5, 7}},
        {"top of a plain node", false, {}, {}, kCCBoneModeTop, {5, 7}, {0, 0}},
        // 40 x 60 image, anchored at its bottom centre: its top centre.
        {"top of a sprite", true, {0.5f, 0}, {0, 0}, kCCBoneModeTop, {0, 10}, {0, 70}},
        {"top of a sprite anchored top left", true, {0, 1}, {0, 3}, kCCBoneModeTop, {1, 10}, {21, 13}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCNode* parent;
        if (c.spriteParent) {
            CCSprite* sprite = CCSprite::create();
            sprite->setTextureRect(CCRect(100, 100, 40, 60));
            sprite->setAnchorPoint(c.anchor);
            sprite->setUnflippedOffsetPositionFromCenter(c.offset);
            parent = sprite;
        } else {
            parent = CCNode::create();
        }
        CCNode* follower = CCNode::create();
        parent->RegisterBone(follower);
        follower->SetBonePosition(c.bonePosition);
        follower->SetBoneMode(c.mode);
        follower->setPosition(99, 99);
        parent->setPosition(1, 1);
        EXPECT_EQ(follower->getPositionX(), c.placed.x);
        EXPECT_EQ(follower->getPositionY(), c.placed.y);
    }
}

TEST_F(BoneTest, TypesDecideWhichUpdatesPlaceTheFollower) {
    CCNode* parent = CCNode::create();
    CCNode* dym = CCNode::create();
    CCNode* once = CCNode::create();
    CCNode* manual = CCNode::create();
    for (CCNode* n : {dym, once, manual}) {
        parent->RegisterBone(n);
        n->SetBonePosition(CCPoint(5, 5));  // placed now, whatever the type
        n->setPosition(0, 0);
    }
    once->SetBoneType(kCCBoneTypeManualOnce);
    manual->SetBoneType(kCCBoneTypeManual);

    struct Step {
        bool allowManual;
        bool dymPlaced, oncePlaced, manualPlaced;
    } steps[] = {
        {false, true, false, false},  // plain moves place only the dynamic one
        {true, true, true, true},     // the allowed move places all, once the last time
        {false, true, false, false},  // the allowance was used up
        {true, true, false, true},
    };
    int n = 0;
    for (const Step& s : steps) {
        SCOPED_TRACE(n);
        for (CCNode* follower : {dym, once, manual}) follower->setPosition(0, 0);
        parent->EnableManualBoneNextUpdate(s.allowManual);
        parent->setPosition(static_cast<float>(++n), 0);
        EXPECT_EQ(dym->getPositionX() == 5, s.dymPlaced);
        EXPECT_EQ(once->getPositionX() == 5, s.oncePlaced);
        EXPECT_EQ(manual->getPositionX() == 5, s.manualPlaced);
    }
    EXPECT_FALSE(once->IsChangeBonePosEnable());
    EXPECT_TRUE(manual->IsChangeBonePosEnable());

    // A move too small to count places nobody.
    parent->setPosition(0.5f, 0);
    dym->setPosition(0, 0);
    parent->setPosition(0.5000005f, 0);
    EXPECT_EQ(dym->getPositionX(), 0);
}

TEST_F(BoneTest, AHiddenFollowerShowsAtItsNextPlacement) {
    Probe* root = Probe::make("root");
    Probe* follower = Probe::make("follower");
    root->addChild(follower);
    follower->SetVisibleBeforeBoneUpdate(false);
    EXPECT_EQ(Visit(root), Names{"root"});

    follower->SetBonePosition(CCPoint(1, 1));  // no bone parent yet: stays hidden
    EXPECT_EQ(Visit(root), Names{"root"});
    CCNode* parent = CCNode::create();
    parent->RegisterBone(follower);
    follower->SetChangeBonePosEnable(false);
    parent->setPosition(3, 3);  // bone placement switched off: stays hidden
    EXPECT_EQ(Visit(root), Names{"root"});
    follower->SetChangeBonePosEnable(true);
    parent->setPosition(4, 4);
    EXPECT_EQ(Visit(root), (Names{"root", "follower"}));
}

TEST_F(BoneTest, DestructionUnregistersBothWays) {
    CCNode* parent = new CCNode();
    CCNode* follower = new CCNode();
    CCNode* other = CCNode::create();
    parent->RegisterBone(follower);
    follower->release();
    parent->setPosition(5, 5);  // the gone follower must not be touched

    follower = CCNode::create();
    parent->RegisterBone(follower);
    parent->release();
    EXPECT_EQ(follower->GetBoneParent(), nullptr);
    EXPECT_EQ(follower->GetBoneHandle(), -1);

    // Following a second parent leaves the first: neither keeps a pointer to
    // a follower that is gone.
    CCNode* first = CCNode::create();
    CCNode* hopper = new CCNode();
    first->RegisterBone(hopper);
    other->RegisterBone(hopper);
    EXPECT_EQ(hopper->GetBoneParent(), other);
    hopper->release();
    first->setPosition(1, 1);
    other->setPosition(1, 1);
}

}  // namespace
}  // namespace test
}  // namespace kite
