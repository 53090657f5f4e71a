// The quad system over real GL, with the GL call counter: what one update
// uploads and one draw draws, the layout handed to GL, the corners of a
// plain and a turned particle, colour bytes, texture coordinates at a
// content scale factor of 2, moving between standalone and batched, the
// clamp at 16384 particles, growing the total, the foreground rebuild, and
// a system without a texture, which must never reach GL in its draw.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "kite/particle_nodes/CCParticleBatchNode.h"
#include "kite/particle_nodes/CCParticleSystemQuad.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/support/CCNotificationCenter.h"
#include "kite/textures/CCTextureAtlas.h"
#include "tests/kite/particle_nodes/particle_test.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace {

using test::GLCallCount;

class ParticleQuadTest : public test::ParticleTest {
protected:
    // A quad system of the total whose particles live 10 s, do not move or
    // spread, and have the given size, spin and colour.
    CCParticleSystemQuad* Still(unsigned int total, float size = 10, float spin = 0,
                                ccColor4F colour = ccc4f(1, 1, 1, 1)) {
        CCParticleSystemQuad* system = CCParticleSystemQuad::createWithTotalParticles(total);
        system->setLife(10);
        system->setEmissionRate(10);
        system->setDuration(kCCParticleDurationInfinity);
        system->setStartSize(size);
        system->setEndSize(kCCParticleStartSizeEqualToEndSize);
        system->setStartSpin(spin);
        system->setEndSpin(spin);
        system->setStartColor(colour);
        system->setEndColor(colour);
        return system;
    }
    static void ExpectTexCoords(const ccV3F_C4B_T2F_Quad& q, float left, float top, float right, float bottom) {
        EXPECT_EQ(q.tl.texCoords.u, left);
        EXPECT_EQ(q.tl.texCoords.v, top);
        EXPECT_EQ(q.tr.texCoords.u, right);
        EXPECT_EQ(q.tr.texCoords.v, top);
        EXPECT_EQ(q.bl.texCoords.u, left);
        EXPECT_EQ(q.bl.texCoords.v, bottom);
        EXPECT_EQ(q.br.texCoords.u, right);
        EXPECT_EQ(q.br.texCoords.v, bottom);
    }
};

TEST_F(ParticleQuadTest, ThreeLiveOfTenDrawEighteenIndicesAndUploadAllTen) {
    test::ResetGLCallCounts();
    CCParticleSystemQuad* system = Still(10);
    // The layout: x and y only for attribute 0, colour bytes normalised.
    EXPECT_EQ(test::LastAttribPointer(0).size, 2);
    EXPECT_EQ(test::LastAttribPointer(0).stride, 24);
    EXPECT_EQ(test::LastAttribPointer(1).size, 4);
    EXPECT_EQ(test::LastAttribPointer(1).type, static_cast<GLenum>(GL_UNSIGNED_BYTE));
    EXPECT_TRUE(test::LastAttribPointer(1).normalized);
    EXPECT_EQ(test::LastAttribPointer(1).pointer, reinterpret_cast<const void*>(12));
    EXPECT_EQ(test::LastAttribPointer(2).pointer, reinterpret_cast<const void*>(16));
    const GLushort* indices = system->getIndices();
    EXPECT_EQ(std::vector<GLushort>(indices + 12, indices + 18), (std::vector<GLushort>{8, 9, 10, 11, 10, 9}));

    system->setTexture(Texture(true));
    system->update(0.35f);
    ASSERT_EQ(system->getParticleCount(), 3u);
    test::ResetGLCallCounts();
    system->update(0.01f);
    EXPECT_EQ(test::ArrayBufferBytesSpecified(), 10u * 96) << "the whole quad array, every update";
    const unsigned drawsBefore = g_uNumberOfDraws;
    system->draw();
    EXPECT_EQ(GLCallCount(test::kGLDrawElements), 1u);
    EXPECT_EQ(test::LastDrawElements().count, 18);
    EXPECT_EQ(test::LastDrawElements().type, static_cast<GLenum>(GL_UNSIGNED_SHORT));
    EXPECT_EQ(g_uNumberOfDraws, drawsBefore + 1);
    EXPECT_FALSE(log.Contains("Abnormal error in particle quad"));

    // A total below the live count: only what is uploaded is drawn.
    system->setTotalParticles(2);
    system->draw();
    EXPECT_EQ(test::LastDrawElements().count, 12);
    test::ResetGLCallCounts();
    system->update(0.01f);
    EXPECT_EQ(test::ArrayBufferBytesSpecified(), 2u * 96);
    system->draw();
    EXPECT_EQ(test::LastDrawElements().count, 12);
    EXPECT_FALSE(log.Contains("Abnormal error in particle quad"));
}

// Corners of a particle of size 10 at (5, 5): rotation 90 turns the square
// a quarter clockwise, so each corner lands where its neighbour was.
TEST_F(ParticleQuadTest, CornersOfAPlainAndATurnedParticle) {
    struct Corner {
        float x, y;
    };
    struct Case {
        float rotation;
        Corner tl, bl, tr, br;
    };
    const Case cases[] = {
        {0, {0, 10}, {0, 0}, {10, 10}, {10, 0}},
        {90, {10, 10}, {0, 10}, {10, 0}, {0, 0}},
        {-90, {0, 0}, {10, 0}, {0, 10}, {10, 10}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rotation);
        CCParticleSystemQuad* system = Still(1, 10, c.rotation);
        system->setSourcePosition(CCPoint(5, 5));
        system->update(0.15f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        const ccV3F_C4B_T2F_Quad& q = system->getQuads()[0];
        const std::pair<const ccV3F_C4B_T2F*, Corner> corners[] = {{&q.tl, c.tl}, {&q.bl, c.bl}, {&q.tr, c.tr},
                                                                    {&q.br, c.br}};
        for (const auto& corner : corners) {
            EXPECT_NEAR(corner.first->vertices.x, corner.second.x, 1e-4);
            EXPECT_NEAR(corner.first->vertices.y, corner.second.y, 1e-4);
            EXPECT_EQ(corner.first->vertices.z, 0.0f);
        }
    }
}

TEST_F(ParticleQuadTest, ColourBytesTruncateWithOrWithoutOpacityInRGB) {
    struct Case {
        ccColor4F colour;
        bool opacityModifiesRGB;
        int r, g, b, a;
    };
    const Case cases[] = {
        {{1, 0.5f, 0, 0.5f}, false, 255, 127, 0, 127},
        {{1, 0.5f, 0, 0.5f}, true, 127, 63, 0, 127},
        {{0.2f, 0.4f, 0.6f, 1}, true, 51, 102, 153, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opacityModifiesRGB);
        CCParticleSystemQuad* system = Still(1, 10, 0, c.colour);
        system->setOpacityModifyRGB(c.opacityModifiesRGB);
        system->update(0.15f);
        ASSERT_EQ(system->getParticleCount(), 1u);
        const ccV3F_C4B_T2F_Quad& q = system->getQuads()[0];
        for (const ccV3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
            EXPECT_EQ(v->colors.r, c.r);
            EXPECT_EQ(v->colors.g, c.g);
            EXPECT_EQ(v->colors.b, c.b);
            EXPECT_EQ(v->colors.a, c.a);
        }
    }
}

// An 8 x 8 pixel texture at content scale 2 is 4 x 4 points: a rectangle in
// points is scaled to pixels and divided by the pixel size, no inset.
TEST_F(ParticleQuadTest, TextureCoordinatesComeFromThePixelRectangle) {
    director->setContentScaleFactor(2);
    CCTexture2D* texture = Texture(true);
    ASSERT_EQ(texture->getPixelsWide(), 8u);
    CCParticleSystemQuad* system = Still(3);
    system->setTextureWithRect(texture, CCRect(1, 1, 2, 2));
    for (unsigned int i = 0; i < 3; ++i) ExpectTexCoords(system->getQuads()[i], 0.25f, 0.25f, 0.75f, 0.75f);
    system->setTexture(texture);
    for (unsigned int i = 0; i < 3; ++i) ExpectTexCoords(system->getQuads()[i], 0, 0, 1, 1);

    // The same GL name keeps the blend state as it is; another texture
    // goes through the blend rules.
    system->setOpacityModifyRGB(false);
    system->setTextureWithRect(texture, CCRect(0, 0, 4, 4));
    EXPECT_FALSE(system->getOpacityModifyRGB());
    system->setTextureWithRect(Texture(true, "other.png"), CCRect(0, 0, 4, 4));
    EXPECT_TRUE(system->getOpacityModifyRGB());
}

TEST_F(ParticleQuadTest, AFrameGivesItsWholeTextureAndAnOffsetIsReported) {
    CCTexture2D* texture = Texture(true);
    CCParticleSystemQuad* system = Still(2);
    system->setDisplayFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 4, 4)));
    EXPECT_EQ(system->getTexture(), texture);
    ExpectTexCoords(system->getQuads()[1], 0, 0, 1, 1);
    EXPECT_FALSE(log.Contains("QuadParticle only supports SpriteFrames with no offsets"));
    system->setDisplayFrame(
        CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, 4, 4), false, CCPoint(1, 0), CCSize(4, 4)));
    EXPECT_TRUE(log.Contains("assertion failed:(spriteFrame->getOffsetInPixels().equals(CCPointZero)) QuadParticle "
                             "only supports SpriteFrames with no offsets"));
}

TEST_F(ParticleQuadTest, WithoutATextureItUpdatesButItsDrawReachesNoGL) {
    CCParticleSystemQuad* system = Still(10);
    system->update(0.35f);
    EXPECT_EQ(system->getParticleCount(), 3u);
    test::ResetGLCallCounts();
    system->draw();
    system->visit();
    EXPECT_EQ(test::GLCallTotal(), 0u);
}

TEST_F(ParticleQuadTest, JoiningABatchHandsOverTheQuadsAndLeavingTakesThemBack) {
    CCTexture2D* texture = Texture(true);
    CCParticleSystemQuad* system = Still(4);
    system->setTextureWithRect(texture, CCRect(0, 0, 4, 8));  // left half
    system->update(0.25f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    const ccV3F_C4B_T2F_Quad first = system->getQuads()[0];

    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(texture, 16);
    batch->addChild(Still(3));
    batch->addChild(system);
    EXPECT_EQ(system->getBatchNode(), batch);
    EXPECT_EQ(system->getAtlasIndex(), 3u);
    EXPECT_EQ(system->getQuads(), nullptr);
    EXPECT_EQ(system->getIndices(), nullptr);
    const ccV3F_C4B_T2F_Quad* atlas = batch->getTextureAtlas()->getQuadsReadOnly();
    EXPECT_EQ(std::memcmp(&atlas[3], &first, sizeof first), 0) << "copied, texture coordinates included";
    ExpectTexCoords(atlas[6], 0, 0, 0.5f, 1);
    test::ResetGLCallCounts();
    system->draw();
    EXPECT_EQ(test::GLCallTotal(), 0u);
    EXPECT_TRUE(log.Contains("draw should not be called when added to a particleBatchNode"));

    batch->removeChild(system, true);
    EXPECT_EQ(system->getBatchNode(), nullptr);
    ASSERT_NE(system->getQuads(), nullptr);
    ExpectTexCoords(system->getQuads()[3], 0, 0, 1, 1);  // the batch's whole texture
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 2u);
    EXPECT_EQ(system->getQuads()[0].bl.colors.a, 255) << "written again by the update";
}

TEST_F(ParticleQuadTest, TotalsPastWhat16BitIndicesReachAreClamped) {
    CCParticleSystemQuad* big = CCParticleSystemQuad::createWithTotalParticles(20000);
    ASSERT_NE(big, nullptr);
    EXPECT_EQ(big->getTotalParticles(), 16384u);
    EXPECT_TRUE(log.Contains("CCParticleSystemQuad: 20000 particles clamped to 16384"));
    EXPECT_EQ(big->getIndices()[16383 * 6 + 3], 65535) << "the last quad's last vertex";
    big->setTotalParticles(17000);
    EXPECT_EQ(big->getTotalParticles(), 16384u);
}

TEST_F(ParticleQuadTest, GrowingTheTotalKeepsTheTextureCoordinates) {
    CCParticleSystemQuad* system = Still(4);
    system->setTexture(Texture(true));
    system->update(0.25f);
    ASSERT_EQ(system->getParticleCount(), 2u);
    test::ResetGLCallCounts();
    system->setTotalParticles(20);
    EXPECT_EQ(system->getTotalParticles(), 20u);
    EXPECT_EQ(GLCallCount(test::kGLGenBuffers), 1u) << "new buffers for the new size";
    EXPECT_EQ(system->getIndices()[19 * 6], 76);
    for (unsigned int i = 0; i < 20; ++i) ExpectTexCoords(system->getQuads()[i], 0, 0, 1, 1);
    // The live records were wiped: they die at the next update.
    system->update(0.01f);
    EXPECT_EQ(system->getParticleCount(), 0u);
    system->setTotalParticles(5);
    EXPECT_EQ(system->getTotalParticles(), 5u);
    test::ResetGLCallCounts();
    system->update(0.01f);
    EXPECT_EQ(test::ArrayBufferBytesSpecified(), 5u * 96);
}

TEST_F(ParticleQuadTest, TheForegroundRebuildsTheGLObjectsOncePerSystem) {
    CCParticleSystemQuad* system = Still(4);
    system->init();  // a second init registers no second observer
    test::ResetGLCallCounts();
    CCNotificationCenter::sharedNotificationCenter()->postNotification("event_come_to_foreground");
    EXPECT_EQ(GLCallCount(test::kGLGenBuffers), 1u);
    EXPECT_EQ(GLCallCount(test::kGLGenVertexArraysOES), 1u);
    EXPECT_EQ(test::LastAttribPointer(0).size, 2);
    // The system still draws with what was made.
    system->setTexture(Texture(true));
    system->update(0.25f);
    system->draw();
    EXPECT_EQ(test::LastDrawElements().count, 12);
}

}  // namespace
}  // namespace kite
