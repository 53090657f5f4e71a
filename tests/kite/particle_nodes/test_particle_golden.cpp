// Pixels of particle systems on the 64 x 64 view against reviewed goldens,
// after srand(1) and 60 steps of 1/60 s: the fire and the galaxy presets, a
// turning system with an asymmetric texture and opacity in its colours, and
// a batch node drawing two systems of one texture. A root node puts the
// origin at the view's bottom-left corner, where the presets expect it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "kite/particle_nodes/CCParticleBatchNode.h"
#include "kite/particle_nodes/CCParticleExamples.h"
#include "tests/kite/particle_nodes/particle_test.h"

namespace kite {
namespace {

class Particles2dGolden : public test::ParticleTest {
protected:
    void SetUp() override {
        ParticleTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::srand(1);
        root = CCNode::create();
        root->setPosition(CCPoint(-kWidth / 2.0f, -kHeight / 2.0f));
    }
    // 60 steps of 1/60 s, then one frame of the root.
    RGBAImage Run(const std::vector<CCParticleSystem*>& systems) {
        for (int i = 0; i < 60; ++i)
            for (CCParticleSystem* s : systems) s->update(1.0f / 60);
        Clear(0, 0, 0);
        root->visit();
        return Capture();
    }
    CCNode* root = nullptr;
};

TEST_F(Particles2dGolden, Fire) {
    CCParticleFire* fire = CCParticleFire::create();
    // Half size, from the bottom: the preset's 60 points is near the top of
    // this small view.
    fire->setScale(0.5f);
    fire->setPosition(CCPoint(32, 4));
    root->addChild(fire);
    EXPECT_MATCHES_GOLDEN(Run({fire}), "particles2d_fire");
}

TEST_F(Particles2dGolden, Galaxy) {
    CCParticleGalaxy* galaxy = CCParticleGalaxy::create();
    galaxy->setScale(0.5f);  // the whole spiral on the small view
    root->addChild(galaxy);
    EXPECT_MATCHES_GOLDEN(Run({galaxy}), "particles2d_galaxy");
}

// A 16 x 16 picture opaque white in its top-left quarter, faint green in
// the top-right and clear below: a turned particle shows which way it
// turned. The premultiplied picture under (1, 771) multiplies the particles'
// alpha into their colour.
TEST_F(Particles2dGolden, TurningTexturedSystem) {
    std::vector<uint8_t> pixels(16 * 16 * 4, 0);
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 16; ++x) {
            uint8_t* p = &pixels[(y * 16 + x) * 4];
            if (x < 8) {
                p[0] = p[1] = p[2] = p[3] = 255;
            } else {
                p[1] = 255;
                p[3] = 96;
            }
        }
    }
    std::vector<uint8_t> png;
    ASSERT_TRUE(EncodePng(pixels.data(), 16, 16, true, &png));
    CCTexture2D* texture =
        CCTextureCache::sharedTextureCache()->addImage(dir.Write("quarters.png", std::string(png.begin(), png.end())).c_str());
    ASSERT_NE(texture, nullptr);

    CCParticleSystemQuad* s = CCParticleSystemQuad::createWithTotalParticles(12);
    s->setTexture(texture);
    ASSERT_TRUE(s->getOpacityModifyRGB());
    s->setPosition(CCPoint(32, 32));
    s->setDuration(kCCParticleDurationInfinity);
    s->setLife(1.5f);
    s->setEmissionRate(8);
    s->setAngle(0);
    s->setAngleVar(180);
    s->setSpeed(18);
    s->setStartSize(14);
    s->setEndSize(6);
    s->setStartSpin(0);
    s->setEndSpin(270);
    s->setEndSpinVar(90);
    s->setStartColor(ccc4f(1, 0.8f, 0.2f, 1));
    s->setEndColor(ccc4f(0.2f, 0.4f, 1, 0.3f));
    root->addChild(s);
    EXPECT_MATCHES_GOLDEN(Run({s}), "particles2d_turning");
}

// Two systems of the built-in picture in one batch: a red one rising on the
// left drawn over by a blue one falling on the right (z 1).
TEST_F(Particles2dGolden, BatchOfTwo) {
    CCTexture2D* picture = CCParticlePresetTexture::getDefaultTexture();
    ASSERT_NE(picture, nullptr);
    CCParticleBatchNode* batch = CCParticleBatchNode::createWithTexture(picture, 100);
    root->addChild(batch);
    std::vector<CCParticleSystem*> systems;
    const struct {
        float x, y, angle;
        ccColor4F colour;
        int z;
    } kinds[] = {{22, 10, 90, {1, 0.2f, 0.1f, 1}, 0}, {42, 54, -90, {0.1f, 0.3f, 1, 1}, 1}};
    for (const auto& k : kinds) {
        CCParticleSystemQuad* s = CCParticleSystemQuad::createWithTotalParticles(40);
        s->setTexture(picture);
        s->setPosition(CCPoint(k.x, k.y));
        s->setDuration(kCCParticleDurationInfinity);
        s->setLife(1.2f);
        s->setLifeVar(0.3f);
        s->setEmissionRate(30);
        s->setAngle(k.angle);
        s->setAngleVar(15);
        s->setSpeed(35);
        s->setPosVar(CCPoint(6, 0));
        s->setStartSize(12);
        s->setStartSizeVar(4);
        s->setEndSize(kCCParticleStartSizeEqualToEndSize);
        s->setStartColor(k.colour);
        ccColor4F end = k.colour;
        end.a = 0;
        s->setEndColor(end);
        batch->addChild(s, k.z);
        systems.push_back(s);
    }
    const unsigned before = g_uNumberOfDraws;
    const RGBAImage image = Run(systems);
    EXPECT_EQ(g_uNumberOfDraws, before + 1);
    EXPECT_MATCHES_GOLDEN(image, "particles2d_batch");
}

}  // namespace
}  // namespace kite
