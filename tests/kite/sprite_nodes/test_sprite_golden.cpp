// Sprites and batch nodes through the real GL path into the 64 x 64 view,
// against reviewed goldens (tolerance 0: llvmpipe draws the same pixels
// every time). The picture is 16 x 8 with premultiplied alpha, as decoded
// PNGs are: its left half red, its right half green, a white mark in its top
// left corner, so that a flip, a rotation or a wrong texture rectangle
// shows. Each sprite is shown twice its size over black.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace test {
namespace {

// The picture, (x, y) from its top left corner.
uint32_t Picture(int x, int y) {
    if (x < 4 && y < 3) return 0xFFFFFFFFu;
    return x < 8 ? 0xFF0000FFu : 0x00FF00FFu;
}

class SpriteGolden : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        texture = MakeTexture(16, 8, Picture, true);
    }
    CCSprite* Shown(float scale = 2) {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        sprite->setScale(scale);
        return sprite;
    }

    CCTexture2D* texture = nullptr;
};

TEST_F(SpriteGolden, Looks) {
    const struct {
        const char* golden;
        std::function<void(CCSprite*)> change;
    } cases[] = {
        {"sprite_plain", [](CCSprite*) {}},
        {"sprite_flip_x", [](CCSprite* s) { s->setFlipX(true); }},
        {"sprite_flip_y", [](CCSprite* s) { s->setFlipY(true); }},
        {"sprite_flip_xy",
         [](CCSprite* s) {
             s->setFlipX(true);
             s->setFlipY(true);
         }},
        {"sprite_rotation_30", [](CCSprite* s) { s->setRotation(30); }},
        {"sprite_rotation_90", [](CCSprite* s) { s->setRotation(90); }},
        {"sprite_colour", [](CCSprite* s) { s->setColor(ccc3(255, 128, 0)); }},
        {"sprite_opacity_128", [](CCSprite* s) { s->setOpacity(128); }},
        {"sprite_anchor_00", [](CCSprite* s) { s->setAnchorPoint(CCPoint(0, 0)); }},
        {"sprite_anchor_11", [](CCSprite* s) { s->setAnchorPoint(CCPoint(1, 1)); }},
        {"sprite_gray", [](CCSprite* s) { s->ToGray(); }},
        {"sprite_red", [](CCSprite* s) { s->ToRed(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.golden);
        CCSprite* sprite = Shown();
        c.change(sprite);
        EXPECT_MATCHES_GOLDEN(Draw(sprite), c.golden);
    }
}

// The same picture stored turned a quarter clockwise in an 8 x 16 texture,
// shown through a rotated texture rectangle, and the picture shown through a
// frame of resource scale 0.5: both look like the plain sprite.
TEST_F(SpriteGolden, RotatedRectangleAndResourceScaleShowThePlainPicture) {
    CCTexture2D* turned = MakeTexture(8, 16, [](int c, int r) { return Picture(r, 7 - c); }, true);
    CCSprite* rotated = CCSprite::createWithTexture(turned);
    rotated->setTextureRect(CCRect(0, 0, 16, 8), true, CCSize(16, 8));
    rotated->setScale(2);
    EXPECT_MATCHES_GOLDEN(Draw(rotated), "sprite_plain");

    CCSpriteFrame* frame = CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 16, 8));
    frame->setResScale(0.5);
    CCSprite* scaled = CCSprite::createWithSpriteFrame(frame);
    EXPECT_EQ(scaled->getContentSize().width, 32);
    EXPECT_MATCHES_GOLDEN(Draw(scaled), "sprite_plain");
}

// Three sprites of one batch overlapping, each tinted apart (z -1 blue-ish,
// 0 as drawn, 1 darkened), and a fourth clipped to its left half; one draw
// call for all of them.
using BatchGolden = SpriteGolden;

TEST_F(BatchGolden, OverlapAndClip) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    const struct {
        int z;
        float x, y;
        ccColor3B colour;
    } placed[] = {{1, 6, 6, {128, 128, 128}}, {-1, -6, -6, {0, 128, 255}}, {0, 0, 0, {255, 255, 255}}};
    for (const auto& p : placed) {
        CCSprite* sprite = Shown();
        sprite->setPosition(p.x, p.y);
        sprite->setColor(p.colour);
        batch->addChild(sprite, p.z);
    }
    CCSprite* clipped = Shown(1);
    clipped->setPosition(0, -24);
    batch->addChild(clipped, 2);
    clipped->setBatchNodeClip(true, CCRect(-8, -40, 8, 40));
    ResetGLCallCounts();
    const RGBAImage image = Draw(batch);
    EXPECT_EQ(GLCallCount(kGLDrawElements), 1u) << "one draw per batch node per frame";
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 0u);
    EXPECT_MATCHES_GOLDEN(image, "batch_overlap_clip");
}

// The batch's tint reaches the "u_color" program, which ignores the vertex
// colours: yellow at half opacity.
TEST_F(BatchGolden, TintThroughUColor) {
    CCSpriteBatchNode* batch = CCSpriteBatchNode::createWithTexture(texture);
    batch->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTexture_uColor"));
    batch->setColor(ccc3(255, 255, 0));
    batch->setOpacity(128);
    CCSprite* sprite = Shown();
    sprite->setColor(ccc3(0, 0, 255));
    batch->addChild(sprite);
    EXPECT_MATCHES_GOLDEN(Draw(batch), "batch_ucolor");

    batch->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey("ShaderPositionTextureColor"));
    sprite->setColor(ccc3(255, 255, 255));
    EXPECT_MATCHES_GOLDEN(Draw(batch), "sprite_plain") << "another program takes no tint";
}

}  // namespace
}  // namespace test
}  // namespace kite
