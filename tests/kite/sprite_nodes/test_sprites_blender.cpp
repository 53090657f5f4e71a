// The two-sprite mask blender on the suite's GL context: the sprites it
// takes out of the scene graph, the quad it copies from them and when it
// copies again (its update, scheduled from its making), the one draw it
// makes with two textures, and its picture against a reviewed golden.
#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cstddef>

#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/sprite_nodes/CCSpritesBlender.h"
#include "tests/kite/misc_nodes/offscreen_fixture.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace test {
namespace {

constexpr uint32_t kGrey = 0x808080FFu;

// 32 x 32: red above, blue below, so a flip shows.
uint32_t Background(int, int y) { return y < 16 ? 0xFF0000FFu : 0x0000FFFFu; }
// 32 x 32 white, alpha 0 on the left half and 255 on the right.
uint32_t Mask(int x, int) { return x < 16 ? 0xFFFFFF00u : 0xFFFFFFFFu; }

class BlenderTest : public OffscreenTest {
protected:
    void SetUp() override {
        OffscreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        background = CCSprite::createWithTexture(MakeTexture(32, 32, Background, false));
        mask = CCSprite::createWithTexture(MakeTexture(32, 32, Mask, false));
        mask->setMaskTextureUV(0, 0, 1, 1);
    }
    // One scheduler tick: the blender's update.
    void Tick() { director->getScheduler()->update(0.016f); }
    // The blender over grey.
    RGBAImage Drawn(CCNode* blender) {
        Clear(0.5f, 0.5f, 0.5f);
        blender->visit();
        return Capture();
    }

    CCSprite* background = nullptr;
    CCSprite* mask = nullptr;
};

// Both sprites leave their parents without cleanup (their actions go on)
// and follow the blender's scene entry and exit; the blender takes the
// background's size and anchor.
TEST_F(BlenderTest, TakesTheSpritesOutOfTheSceneGraph) {
    CCNode* parent = CCNode::create();
    parent->addChild(background);
    parent->addChild(mask);
    background->setAnchorPoint(ccp(0.25f, 0.75f));
    background->runAction(CCMoveBy::create(10, ccp(5, 5)));
    CCSpritesBlender* blender = CCSpritesBlender::create(background, mask);
    ASSERT_NE(blender, nullptr);
    EXPECT_EQ(background->getParent(), nullptr);
    EXPECT_EQ(mask->getParent(), nullptr);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(background->numberOfRunningActions(), 1u) << "not cleaned up";
    EXPECT_EQ(blender->GetSpriteBG(), background);
    EXPECT_EQ(blender->GetSpriteMask(), mask);
    EXPECT_EQ(blender->getContentSize().width, 32.0f);
    EXPECT_EQ(blender->getAnchorPoint().y, 0.75f);

    blender->onEnter();
    EXPECT_TRUE(background->isRunning());
    EXPECT_TRUE(mask->isRunning());
    EXPECT_TRUE(blender->isRunning());
    blender->onExit();
    EXPECT_FALSE(background->isRunning());
    EXPECT_FALSE(mask->isRunning());
    background->stopAllActions();
}

// Out of the scene graph, the sprites are cleaned up only through the
// blender: a removal with clean-up stops what runs on them (an action left
// running holds its sprite, and the water effect's cells leaked a sprite and
// its animation each), one without leaves them running to be added again.
TEST_F(BlenderTest, ARemovalWithCleanUpReachesTheSprites) {
    for (const bool cleanup : {false, true}) {
        SCOPED_TRACE(cleanup ? "with clean-up" : "without");
        background->runAction(CCMoveBy::create(10, ccp(5, 5)));
        mask->runAction(CCRotateBy::create(10, 90));
        CCSpritesBlender* blender = CCSpritesBlender::create(background, mask);
        ASSERT_NE(blender, nullptr);
        CCNode* parent = CCNode::create();
        parent->addChild(blender);
        const unsigned int held = background->retainCount();
        blender->removeFromParentAndCleanup(cleanup);
        const unsigned int running = cleanup ? 0u : 1u;
        EXPECT_EQ(background->numberOfRunningActions(), running);
        EXPECT_EQ(mask->numberOfRunningActions(), running);
        EXPECT_EQ(background->retainCount(), held - (cleanup ? 1u : 0u)) << "the action let its sprite go";
        background->stopAllActions();
        mask->stopAllActions();
    }
}

// The blender enters both sprites with itself: neither can take the
// blender, or a node above it, as a child (entering would enter the
// blender, which enters the sprite, without end).
TEST_F(BlenderTest, NeitherSpriteCanTakeTheBlenderBelowIt) {
    CCSpritesBlender* blender = CCSpritesBlender::create(background, mask);
    ASSERT_NE(blender, nullptr);
    CCNode* above = CCNode::create();
    for (CCSprite* sprite : {background, mask}) {
        for (CCNode* node : {static_cast<CCNode*>(blender), above}) {
            if (node == above) above->addChild(blender);
            log.Clear();
            sprite->addChild(node);
            EXPECT_TRUE(log.Contains("a node can't be added under itself"));
            EXPECT_EQ(node->getParent(), nullptr);
        }
        above->removeChild(blender, false);
    }
    above->addChild(blender);
    above->onEnter();
    EXPECT_TRUE(background->isRunning());
    above->onExit();
}

TEST_F(BlenderTest, AMissingSpriteMakesNoBlender) {
    EXPECT_EQ(CCSpritesBlender::create(nullptr, mask), nullptr);
    EXPECT_EQ(CCSpritesBlender::create(background, nullptr), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(bg && mask) sprite_bg and sprite_mask must both be valid"));
    EXPECT_EQ(mask->retainCount(), 1u) << "only the pool holds it";
}

// A change of either sprite's data shows from the next update on, which
// runs every frame whether or not the blender is in a running scene.
TEST_F(BlenderTest, FollowsTheSpritesFromTheNextUpdate) {
    CCSpritesBlender* blender = CCSpritesBlender::create(background, mask);
    ASSERT_FALSE(blender->isRunning());
    const CCSpritesBlender::Vertex before = blender->getQuad()[2];  // tr

    background->setTextureRect(CCRect(0, 0, 16, 8));
    mask->setMaskTextureUV(0.5f, 0, 1.5f, 1);
    EXPECT_EQ(blender->getQuad()[2].vertices.x, before.vertices.x) << "not before the update";
    EXPECT_EQ(blender->getContentSize().width, 32.0f);
    Tick();
    const ccV3F_C4B_T2F_Quad quad = background->getQuad();
    const ccV3F_C4B_T2F* corners[4] = {&quad.tl, &quad.bl, &quad.tr, &quad.br};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(blender->getQuad()[i].vertices.x, corners[i]->vertices.x);
        EXPECT_EQ(blender->getQuad()[i].vertices.y, corners[i]->vertices.y);
        EXPECT_EQ(blender->getQuad()[i].texCoords.u, corners[i]->texCoords.u);
        EXPECT_EQ(blender->getQuad()[i].texCoords.v, corners[i]->texCoords.v);
    }
    EXPECT_EQ(blender->getContentSize().width, 16.0f);
    EXPECT_EQ(blender->getContentSize().height, 8.0f);
    EXPECT_EQ(blender->getQuad()[0].maskTexCoords.u, 0.5f) << "tl";
    EXPECT_EQ(blender->getQuad()[3].maskTexCoords.u, 1.5f) << "br";
    EXPECT_EQ(blender->getQuad()[3].maskTexCoords.v, 1.0f);
}

// The mask's coordinates move the mask over the background; the
// background's own position moves nothing, the blender's does.
TEST_F(BlenderTest, WhatMovesTheDrawing) {
    CCSpritesBlender* blender = CCSpritesBlender::create(background, mask);
    const RGBAImage first = Drawn(blender);
    // The 32 x 32 quad sits at the view's centre: view x 16..47, y 16..47.
    EXPECT_EQ(PixelAt(first, 20, 20), kGrey) << "left half masked away";
    EXPECT_EQ(PixelAt(first, 40, 20), 0xFF0000FFu) << "right half, top: red";
    EXPECT_EQ(PixelAt(first, 40, 40), 0x0000FFFFu) << "right half, bottom: blue";

    background->setPosition(ccp(13, -7));
    background->setScale(2);
    background->setRotation(30);
    Tick();
    EXPECT_EQ(Drawn(blender).pixels, first.pixels);

    blender->setPosition(ccp(4, 0));
    EXPECT_EQ(PixelAt(Drawn(blender), 51, 20), 0xFF0000FFu) << "the blender's position moves it";
    blender->setPosition(ccp(0, 0));

    // Shifted by half the mask, the mask's visible right half lands on the
    // quad's left half; beyond it the clamped edge is opaque too.
    mask->setMaskTextureUV(0.5f, 0, 1.5f, 1);
    Tick();
    const RGBAImage shifted = Drawn(blender);
    EXPECT_EQ(PixelAt(shifted, 20, 20), 0xFF0000FFu);
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// One triangle strip of four 32-byte vertices, one counted draw, the mask
// on texture unit 1; no GL error on a context where client arrays need VAO 0.
TEST_F(BlenderTest, DrawsOneStripFromClientMemory) {
    CCSpritesBlender* blender = CCSpritesBlender::create(background, mask);
    const unsigned drawsBefore = g_uNumberOfDraws;
    ResetGLCallCounts();
    blender->draw();
    EXPECT_EQ(g_uNumberOfDraws, drawsBefore + 1);
    EXPECT_EQ(GLCallCount(kGLDrawArrays), 1u);
    EXPECT_EQ(LastDrawArrays().mode, GLenum(GL_TRIANGLE_STRIP));
    EXPECT_EQ(LastDrawArrays().count, 4);
    const char* base = reinterpret_cast<const char*>(blender->getQuad());
    const size_t offsets[4] = {0, 12, 16, 24};
    const GLint sizes[4] = {3, 4, 2, 2};
    for (GLuint i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(LastAttribPointer(i).stride, 32);
        EXPECT_EQ(LastAttribPointer(i).size, sizes[i]);
        EXPECT_EQ(LastAttribPointer(i).pointer, base + offsets[i]);
    }
    EXPECT_EQ(LastAttribPointer(1).normalized, GLboolean(GL_TRUE));
    GLint program = 0;
    glGetIntegerv(GL_CURRENT_PROGRAM, &program);
    GLint unit = -1;
    glGetUniformiv(GLuint(program), glGetUniformLocation(GLuint(program), "CC_Texture1"), &unit);
    EXPECT_EQ(unit, 1);
    // The draw left unit 1 active (the state cache knows it so).
    GLint active = 0;
    glGetIntegerv(GL_ACTIVE_TEXTURE, &active);
    EXPECT_EQ(active, GL_TEXTURE1);
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(GLuint(bound), mask->getTexture()->getName());
    EXPECT_EQ(Error(), GLenum(GL_NO_ERROR));
}

// The background's red top and blue bottom through a mask whose left half
// has alpha 0, over grey.
TEST_F(BlenderTest, Picture) {
    CCSpritesBlender* blender = CCSpritesBlender::create(background, mask);
    EXPECT_MATCHES_GOLDEN(Drawn(blender), "BlenderGolden.mask");
}

}  // namespace
}  // namespace test
}  // namespace kite
