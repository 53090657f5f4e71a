// The sprite outside any batch node: corner snapping and layout, texture
// coordinates (plain, rotated, flipped), colour and opacity against the
// texture's alpha, resource scale, display frames, the data id, what is
// drawn, tinting, bones and cloning. Quads are read back as text; what
// reaches GL is counted by the GL call counter.
#include <gtest/gtest.h>

#include <string>

#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCAnimationCache.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace test {
namespace {

// Each case pairs a coordinate with where Snap puts it. 10.00005 falls back to 10, just below it.
// Other values move up to the next whole unit: 10.3 goes to 11, -0.5 to 0 and -1.2 to -1.
TEST(SpriteSnap, CornersLandOnWholeUnits) {
    const struct {
        float in, out;
    } cases[] = {{10.00005f, 10}, {10.3f, 11}, {-0.5f, 0}, {10.0f, 10}, {-1.2f, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in);
        EXPECT_EQ(CCSprite::Snap(c.in), c.out);
    }
}

// Corners lists top-left, bottom-left, top-right and bottom-right, as the expected strings show.
// With the offset -0.5 the left edge sits at -0.5 and snaps to 0. The right edge at -0.5 + 10.3 =
// 9.8 snaps to 10, and the height 10.00005 falls back to 10. The content size keeps the unsnapped
// 10.3.
TEST_F(SpriteTest, TheRectangleIsLaidOutFromTheOffsetAndSnapped) {
    CCSprite* sprite = CCSprite::create();
    sprite->setUnflippedOffsetPositionFromCenter(CCPoint(-0.5f, 0));
    sprite->setTextureRect(CCRect(0, 0, 10.3f, 10.00005f));
    EXPECT_EQ(Corners(sprite->getQuad()), "0,10 0,0 10,10 10,0");
    EXPECT_EQ(sprite->getContentSize().width, 10.3f);

    // Untrimmed 20 x 20 with the image 4 up from the centre.
    sprite->setUnflippedOffsetPositionFromCenter(CCPoint(0, 4));
    sprite->setTextureRect(CCRect(0, 0, 10, 6), false, CCSize(20, 20));
    // The offset is the untrimmed margin plus the offset from the centre. For x that is (20 - 10)
    // / 2 + 0 = 5, and for y it is (20 - 6) / 2 + 4 = 11. So the quad spans 5..15 across and
    // 11..17 up.
    EXPECT_EQ(sprite->getOffsetPosition().x, 5);
    EXPECT_EQ(sprite->getOffsetPosition().y, 11);
    EXPECT_EQ(Corners(sprite->getQuad()), "5,17 5,11 15,17 15,11");
    EXPECT_EQ(sprite->getMyRect().origin.y, 11) << "the picked box starts at the image";
}

// On a premultiplied texture the quad colour is scaled by opacity: 200 * 128 / 255 gives 100, 100
// gives 50 and 50 gives 25. A straight texture keeps 200,100,50, and only the alpha carries 128.
// The blend source follows suit: GL_ONE for premultiplied, GL_SRC_ALPHA otherwise.
TEST_F(SpriteTest, ColourFollowsOpacityOnlyWhenOpacityModifiesIt) {
    const struct {
        const char* name;
        bool premultiplied;
        const char* displayed;
        GLenum src;
    } cases[] = {
        {"premultiplied texture", true, "100,50,25,128", GL_ONE},
        {"straight texture", false, "200,100,50,128", GL_SRC_ALPHA},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCSprite* sprite = CCSprite::createWithTexture(PlainTexture(8, 8, c.premultiplied));
        EXPECT_EQ(sprite->isOpacityModifyRGB(), c.premultiplied);
        EXPECT_EQ(sprite->getBlendFunc().src, c.src);
        EXPECT_EQ(sprite->getBlendFunc().dst, GLenum(GL_ONE_MINUS_SRC_ALPHA));
        sprite->setOpacity(128);
        sprite->setColor(ccc3(200, 100, 50));
        EXPECT_EQ(Colour(sprite->getQuad().tl), c.displayed);
        EXPECT_EQ(Colour(sprite->getQuad().br), c.displayed);
        // getColor returns the colour as it was set, not the scaled values written into the quad.
        const ccColor3B colour = sprite->getColor();
        EXPECT_EQ(colour.r, 200);
        EXPECT_EQ(colour.g, 100);
        EXPECT_EQ(colour.b, 50);
        // The colour checks above are made against the colour quad; the mask quad's alpha stays 0
        // whatever opacity and colour are set.
        EXPECT_EQ(sprite->getMaskQuad().tl.colors.a, 0) << "the mask quad never takes colour";
    }
}

TEST_F(SpriteTest, ATextureInitialisationKeepsOpacityAndProgram) {
    CCSprite* sprite = CCSprite::createWithTexture(PlainTexture(8, 8, true));
    CCGLProgram* gray = CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionGray");
    sprite->ToGray();
    sprite->setOpacity(100);
    sprite->setColor(ccc3(10, 20, 30));
    sprite->setFlipX(true);
    sprite->setPosition(7, 8);
    // A new texture keeps the gray program, the opacity and the position. The checks below show
    // the colour back to white, the flip cleared and the content size taken from the 16-wide
    // texture.
    sprite->initWithTexture(PlainTexture(16, 4, true));
    EXPECT_EQ(sprite->getShaderProgram(), gray);
    EXPECT_EQ(sprite->getOpacity(), 100);
    EXPECT_EQ(sprite->getColor().g, 255) << "white again";
    EXPECT_FALSE(sprite->isFlipX());
    EXPECT_EQ(sprite->getPositionX(), 7);
    EXPECT_EQ(sprite->getContentSize().width, 16);
}

// Resource scale 0.5: everything shown twice as large as the texture
// rectangle.
TEST_F(SpriteTest, ResourceScaleEnlargesWhatAFrameShows) {
    CCTexture2D* texture = PlainTexture(64, 32);
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 64, 32));
    frame->setResScale(0.5);
    CCSprite* sprite = CCSprite::createWithSpriteFrame(frame);
    ASSERT_NE(sprite, nullptr);
    // 64 / 0.5 = 128 and 32 / 0.5 = 64, while the UVs still cover the whole texture from 0 to 1.
    EXPECT_EQ(sprite->getContentSize().width, 128);
    EXPECT_EQ(sprite->getContentSize().height, 64);
    EXPECT_EQ(Corners(sprite->getQuad()), "0,64 0,0 128,64 128,0");
    EXPECT_EQ(UVs(sprite->getQuad()), "0,0 0,1 1,0 1,1") << "the same texels";
}

// A 32 x 16 texture; the rectangle (8, 4, 16, 8), stored rotated or not.
TEST_F(SpriteTest, TextureCoordinatesSwapWithFlipsAndRotation) {
    const struct {
        const char* name;
        bool rotated, flipX, flipY;
        const char* uvs;
    } cases[] = {
        {"plain", false, false, false, "0.25,0.25 0.25,0.75 0.75,0.25 0.75,0.75"},
        {"flip x", false, true, false, "0.75,0.25 0.75,0.75 0.25,0.25 0.25,0.75"},
        {"flip y", false, false, true, "0.25,0.75 0.25,0.25 0.75,0.75 0.75,0.25"},
        // Rotated: left = 8/32, right = (8+8)/32, top = 4/16, bottom = (4+16)/16.
        {"rotated", true, false, false, "0.5,0.25 0.25,0.25 0.5,1.25 0.25,1.25"},
        {"rotated, flip x swaps top and bottom", true, true, false, "0.5,1.25 0.25,1.25 0.5,0.25 0.25,0.25"},
        {"rotated, flip y swaps left and right", true, false, true, "0.25,0.25 0.5,0.25 0.25,1.25 0.5,1.25"},
    };
    // Unrotated, the rectangle (8,4,16,8) in the 32x16 texture gives u from 8/32 = 0.25 to 24/32 =
    // 0.75. It gives v from 4/16 = 0.25 to 12/16 = 0.75. Flip x swaps the u pair and flip y swaps
    // the v pair.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCSprite* sprite = CCSprite::createWithTexture(PlainTexture(32, 16));
        // The untrimmed size 16x8 matches the rectangle, so the content size is 16 wide in every
        // case.
        sprite->setTextureRect(CCRect(8, 4, 16, 8), c.rotated, CCSize(16, 8));
        sprite->setFlipX(c.flipX);
        sprite->setFlipY(c.flipY);
        EXPECT_EQ(UVs(sprite->getQuad()), c.uvs);
        EXPECT_EQ(sprite->getContentSize().width, 16) << "flips keep the size";
    }
}

// The data id moves with corners and coordinates, never with colour.
TEST_F(SpriteTest, TheDataIdCountsGeometryChangesOnly) {
    CCTexture2D* texture = PlainTexture(32, 32, true);
    CCSprite* sprite = CCSprite::createWithTexture(texture);
    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 8));
    const struct {
        const char* name;
        std::function<void()> change;
        bool moves;
    } cases[] = {
        {"colour", [&] { sprite->setColor(ccc3(1, 2, 3)); }, false},
        {"opacity", [&] { sprite->setOpacity(9); }, false},
        {"flip x", [&] { sprite->setFlipX(true); }, true},
        {"flip x again", [&] { sprite->setFlipX(true); }, false},
        {"frame", [&] { sprite->setDisplayFrame(frame); }, true},
        {"UVs", [&] { sprite->setTextureUV(0, 0, 1, 1); }, true},
        {"mask UVs", [&] { sprite->setMaskTextureUV(0, 0, 1, 1); }, true},
        {"same offset",
         [&] { sprite->setUnflippedOffsetPositionFromCenter(sprite->getUnflippedOffsetPositionFromCenter()); },
         false},
    };
    // The cases run in order on one sprite. So "flip x again" sets a flip that is already set, and
    // "same offset" sets the offset to its own value; neither may move the id. Whenever the id
    // stays, the UVs must stay too.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const uint32_t before = sprite->getDataID();
        const std::string uvs = UVs(sprite->getQuad());
        c.change();
        EXPECT_EQ(sprite->getDataID() != before, c.moves);
        if (!c.moves) {
            EXPECT_EQ(UVs(sprite->getQuad()), uvs);
        }
    }
}

TEST_F(SpriteTest, ADisplayFrameBringsItsOwnFlipAndTexture) {
    CCTexture2D* first = PlainTexture(16, 16);
    CCTexture2D* second = PlainTexture(32, 32);
    CCSpriteFrame* reversed = CCSpriteFrame::createWithTexture(second, CCRect(0, 0, 8, 8));
    reversed->setReversed(true);
    CCSpriteFrame* plain = CCSpriteFrame::createWithTexture(second, CCRect(8, 0, 8, 8));
    CCSprite* sprite = CCSprite::createWithTexture(first);
    sprite->setFlipX(true);
    // Setting a frame replaces the sprite's flip with the frame's reversed flag and switches to
    // the frame's texture.
    sprite->setDisplayFrame(plain);
    EXPECT_FALSE(sprite->isFlipX()) << "a frame that is not reversed clears the caller's flip";
    EXPECT_EQ(sprite->getTexture(), second);
    EXPECT_TRUE(sprite->isFrameDisplayed(plain));
    EXPECT_FALSE(sprite->isFrameDisplayed(reversed));
    sprite->setDisplayFrame(reversed);
    EXPECT_TRUE(sprite->isFlipX());
    // The reversed frame (0,0,8,8) covers u 0..0.25 of the 32-wide texture, mirrored so that the
    // left corners read 0.25.
    EXPECT_EQ(UVs(sprite->getQuad()), "0.25,0 0.25,0.25 0,0 0,0.25");

    // The frame returned here has the texture and rectangle shown, but not the reversed flag.
    CCSpriteFrame* shown = sprite->displayFrame();
    EXPECT_EQ(shown->getTexture(), second);
    EXPECT_TRUE(shown->getRect().equals(CCRect(0, 0, 8, 8)));
    EXPECT_FALSE(shown->isReversed()) << "not carried";

    sprite->setOpacity(77);
    // Setting no frame drops the texture and the content size but keeps the opacity.
    sprite->setDisplayFrameToNull();
    EXPECT_EQ(sprite->getTexture(), nullptr);
    EXPECT_EQ(sprite->getOpacity(), 77);
    EXPECT_EQ(sprite->getContentSize().width, 0);
}

// Frames and animations by name, from the caches.
TEST_F(SpriteTest, FramesByNameComeFromTheCaches) {
    CCTexture2D* texture = PlainTexture(32, 32);
    CCSpriteFrame* a = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 8, 8));
    CCSpriteFrame* b = CCSpriteFrame::createWithTexture(texture, CCRect(8, 0, 16, 8));
    CCSpriteFrameCache::sharedSpriteFrameCache()->addSpriteFrame(a, "a.png");
    CCAnimation* walk = CCAnimation::create();
    walk->addSpriteFrame(a);
    walk->addSpriteFrame(b);
    CCAnimationCache::sharedAnimationCache()->addAnimation(walk, "walk");

    CCSprite* sprite = CCSprite::createWithSpriteFrameName("a.png");
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->isFrameDisplayed(a));
    EXPECT_EQ(CCSprite::createWithSpriteFrameName("none.png"), nullptr);
    EXPECT_TRUE(log.Contains("CCSprite: no sprite frame named none.png"));

    const struct {
        const char* name;
        int index;
        CCSpriteFrame* shown;
        const char* logged;
    } cases[] = {
        {"walk", 1, b, nullptr},
        {"walk", 0, a, nullptr},
        {"walk", 2, a, "CCSprite#setDisplayFrame. Invalid frame"},
        {"walk", -1, a, "CCSprite#setDisplayFrame. Invalid frame"},
        {"run", 0, a, "CCSprite#setDisplayFrameWithAnimationName: Frame not found"},
        {nullptr, 0, a, "animationName must not be NULL"},
    };
    // The cases run in order on one sprite. The bad index 2, the bad index -1, the unknown
    // animation "run" and the null name each leave frame a, shown by the case before, and only
    // log.
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name ? c.name : "(null)") + " " + std::to_string(c.index));
        log.Clear();
        sprite->setDisplayFrameWithAnimationName(c.name, c.index);
        EXPECT_TRUE(sprite->isFrameDisplayed(c.shown));
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
    // Both caches are shared singletons, so they are purged here before later tests.
    CCSpriteFrameCache::purgeSharedSpriteFrameCache();
    CCAnimationCache::purgeSharedAnimationCache();
}

// A null frame makes creation return null and init return false. The assertion is then found in
// the log, not met as an abort.
TEST_F(SpriteTest, NoFrameNoSprite) {
    EXPECT_EQ(CCSprite::createWithSpriteFrame(nullptr), nullptr);
    CCSprite* sprite = CCSprite::create();
    EXPECT_FALSE(sprite->initWithSpriteFrame(nullptr));
    EXPECT_TRUE(log.Contains("assertion failed:(pSpriteFrame != NULL)"));
}

// Nothing reaches GL for a quad at most 2 units wide and high.
TEST_F(SpriteTest, SmallQuadsAreNotDrawn) {
    CCTexture2D* texture = PlainTexture(8, 8);
    const struct {
        const char* name;
        CCRect rect;
        unsigned draws;
    } cases[] = {
        {"empty", CCRect(0, 0, 0, 0), 0},
        {"2 x 2", CCRect(0, 0, 2, 2), 0},
        {"2.5 wide", CCRect(0, 0, 2.5f, 1), 1},
        {"3 high", CCRect(0, 0, 1, 3), 1},
    };
    // A quad is skipped only when both sides are at most 2. So 2.5 wide by 1 high, and 1 wide by 3
    // high, each give one glDrawArrays.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCSprite* sprite = CCSprite::createWithTexture(texture, c.rect);
        // The counters are reset after creation, so only the calls made by draw are counted.
        ResetGLCallCounts();
        sprite->draw();
        EXPECT_EQ(GLCallCount(kGLDrawArrays), c.draws);
    }
    ResetGLCallCounts();
    CCSprite::create()->draw();
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u) << "create() is empty";
}

TEST_F(SpriteTest, ASpriteWithoutProgramIsReportedAndNotDrawn) {
    CCSprite* sprite = CCSprite::createWithTexture(PlainTexture(8, 8));
    sprite->setShaderProgram(nullptr);
    ResetGLCallCounts();
    // Without a program, draw logs the assertion and issues no draw call.
    sprite->draw();
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u);
    EXPECT_TRUE(log.Contains("assertion failed:(getShaderProgram()) No shader program set for this node"));
}

TEST_F(SpriteTest, TintsPickTheirProgramsAndReachChildren) {
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    CCSprite* parent = CCSprite::create();
    CCSprite* child = CCSprite::create();
    parent->addChild(child);
    // The red tint set on the parent reaches the child's program. UnGray afterwards restores
    // ShaderPositionTextureColor.
    parent->ToRed();
    EXPECT_EQ(child->getShaderProgram(), shaders->programForKey("ShaderPositionRed"));
    parent->UnRed();
    parent->ToGray();
    EXPECT_EQ(parent->getShaderProgram(), shaders->programForKey("ShaderPositionGray"));
    parent->UnGray();
    EXPECT_EQ(child->getShaderProgram(), shaders->programForKey("ShaderPositionTextureColor"));
    // SetRecuOpacity reaches the child's opacity and is written into the child's quad alpha.
    parent->SetRecuOpacity(12);
    EXPECT_EQ(child->getOpacity(), 12);
    EXPECT_EQ(child->getQuad().bl.colors.a, 12);
}

// A sprite following a 100 x 50 sprite in the top mode sits on the middle of
// its image's top edge, from the anchor.
TEST_F(SpriteTest, ABoneChildSitsOnTopOfTheImage) {
    CCSprite* parent = CCSprite::create();
    parent->setTextureRect(CCRect(0, 0, 100, 50));
    parent->setAnchorPoint(CCPoint(0.5f, 0.5f));
    parent->setUnflippedOffsetPositionFromCenter(CCPoint(0, 4));
    CCSprite* follower = CCSprite::create();
    parent->RegisterBone(follower);
    follower->SetBonePosition(CCPoint(10, 20));
    CCPoint out;
    // The top edge of the 50-high image lies 50 / 2 + 4 = 29 above the middle anchor. The bone
    // position (10, 20) therefore gives (10, 29 + 20) = (10, 49); x stays 10 because the middle of
    // that edge is above the anchor.
    follower->ReCalPosByBoneModeTop(out);
    EXPECT_EQ(out.x, 10);
    EXPECT_EQ(out.y, 49);
    // In the top mode the follower's own position takes that result, and after the parent moves to
    // (1,1) its y reads 49.
    follower->SetBoneMode(kCCBoneModeTop);
    parent->setPosition(1, 1);
    EXPECT_EQ(follower->getPositionY(), 49);
}

TEST_F(SpriteTest, ACloneShowsTheSameRectangleOfTheSameTexture) {
    CCTexture2D* texture = PlainTexture(32, 32);
    CCSprite* sprite = CCSprite::createWithTexture(texture, CCRect(4, 4, 8, 12));
    sprite->setPosition(3, 4);
    sprite->setTag(9);
    // The clone carries the texture, the rectangle, the UVs, the tag and the position. Cloning an
    // empty sprite still yields a sprite, with no texture.
    CCSprite* copy = static_cast<CCSprite*>(sprite->clone(nullptr));
    EXPECT_EQ(copy->getTexture(), texture);
    EXPECT_TRUE(copy->getTextureRect().equals(CCRect(4, 4, 8, 12)));
    EXPECT_EQ(UVs(copy->getQuad()), UVs(sprite->getQuad()));
    EXPECT_EQ(copy->getTag(), 9);
    EXPECT_EQ(copy->getPositionX(), 3);
    CCSprite* empty = static_cast<CCSprite*>(CCSprite::create()->clone(nullptr));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTexture(), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace kite
