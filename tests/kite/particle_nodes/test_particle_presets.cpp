// The eleven presets against their tables on the 64 x 64 view (W = H = 64),
// the explosion's burst, the snow's fixed rate, the built-in picture made
// once and decoded against its formula, and presets whose picture fails.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kite/particle_nodes/CCParticleExamples.h"
#include "kite/particle_nodes/CCParticleFirePng.h"
#include "tests/kite/particle_nodes/particle_test.h"

namespace kite {
namespace {

// Adds nothing; `director` and `log` come from test::ParticleTest.
class ParticlePresetTest : public test::ParticleTest {};

// One row for each preset: a factory plus the expected values. Each two-element array holds a
// value and then its variance, and `rate` is the expected emission rate.
struct PresetCase {
    const char* name;
    std::function<CCParticleSystemQuad*()> make;
    unsigned int total;
    float duration;
    float gravity[2];
    float speed[2], radial[2], tangential[2], angle[2];
    float position[2], posVar[2];
    float life[2], size[2];
    float rate;
    ccColor4F start, startVar, end, endVar;
    bool additive;
};

// Matches the 64 x 64 window checked at the start of the table test, so positions such as W / 2 or
// H + 10 are the ones the presets compute.
const float W = 64, H = 64;

// Rates total / life, total / duration, 10 and 20, with the default totals.
const PresetCase kPresets[] = {
    {"Fire", [] { return CCParticleFire::create(); }, 250, -1, {0, 0}, {60, 20}, {0, 0}, {0, 0}, {90, 10},
     {W / 2, 60}, {40, 20}, {3, 0.25f}, {54, 10}, 250 / 3.0f, {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1},
     {0, 0, 0, 0}, true},
    {"Fireworks", [] { return CCParticleFireworks::create(); }, 1500, -1, {0, -90}, {180, 50}, {0, 0}, {0, 0},
     {90, 20}, {W / 2, H / 2}, {0, 0}, {3.5f, 1}, {8, 2}, 1500 / 3.5f, {0.5f, 0.5f, 0.5f, 1},
     {0.5f, 0.5f, 0.5f, 0.1f}, {0.1f, 0.1f, 0.1f, 0.2f}, {0.1f, 0.1f, 0.1f, 0.2f}, false},
    {"Sun", [] { return CCParticleSun::create(); }, 350, -1, {0, 0}, {20, 5}, {0, 0}, {0, 0}, {90, 360},
     {W / 2, H / 2}, {0, 0}, {1, 0.5f}, {30, 10}, 350, {0.76f, 0.25f, 0.12f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1},
     {0, 0, 0, 0}, true},
    {"Galaxy", [] { return CCParticleGalaxy::create(); }, 200, -1, {0, 0}, {60, 10}, {-80, 0}, {80, 0}, {90, 360},
     {W / 2, H / 2}, {0, 0}, {4, 1}, {37, 10}, 50, {0.12f, 0.25f, 0.76f, 1}, {0, 0, 0, 0}, {0, 0, 0, 1},
     {0, 0, 0, 0}, true},
    {"Flower", [] { return CCParticleFlower::create(); }, 250, -1, {0, 0}, {80, 10}, {-60, 0}, {15, 0}, {90, 360},
     {W / 2, H / 2}, {0, 0}, {4, 1}, {30, 10}, 62.5f, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0.5f},
     {0, 0, 0, 1}, {0, 0, 0, 0}, true},
    {"Meteor", [] { return CCParticleMeteor::create(); }, 150, -1, {-200, 200}, {15, 5}, {0, 0}, {0, 0}, {90, 360},
     {W / 2, H / 2}, {0, 0}, {2, 1}, {60, 10}, 75, {0.2f, 0.4f, 0.7f, 1}, {0, 0, 0.2f, 0.1f}, {0, 0, 0, 1},
     {0, 0, 0, 0}, true},
    {"Spiral", [] { return CCParticleSpiral::create(); }, 500, -1, {0, 0}, {150, 0}, {-380, 0}, {45, 0}, {90, 0},
     {W / 2, H / 2}, {0, 0}, {12, 0}, {20, 0}, 500 / 12.0f, {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0},
     {0.5f, 0.5f, 0.5f, 1}, {0.5f, 0.5f, 0.5f, 0}, false},
    {"Explosion", [] { return CCParticleExplosion::create(); }, 700, 0.1f, {0, 0}, {70, 40}, {0, 0}, {0, 0},
     {90, 360}, {W / 2, H / 2}, {0, 0}, {5, 2}, {15, 10}, 700 / 0.1f, {0.7f, 0.1f, 0.2f, 1}, {0.5f, 0.5f, 0.5f, 0},
     {0.5f, 0.5f, 0.5f, 0}, {0.5f, 0.5f, 0.5f, 0}, false},
    {"Smoke", [] { return CCParticleSmoke::create(); }, 200, -1, {0, 0}, {25, 10}, {0, 0}, {0, 0}, {90, 5},
     {W / 2, 0}, {20, 0}, {4, 1}, {60, 10}, 50, {0.8f, 0.8f, 0.8f, 1}, {0.02f, 0.02f, 0.02f, 0}, {0, 0, 0, 1},
     {0, 0, 0, 0}, false},
    {"Snow", [] { return CCParticleSnow::create(); }, 700, -1, {0, -1}, {5, 1}, {0, 1}, {0, 1}, {-90, 5},
     {W / 2, H + 10}, {W / 2, 0}, {45, 15}, {10, 5}, 10, {1, 1, 1, 1}, {0, 0, 0, 0}, {1, 1, 1, 0}, {0, 0, 0, 0},
     false},
    {"Rain", [] { return CCParticleRain::create(); }, 1000, -1, {10, -10}, {130, 30}, {0, 1}, {0, 1}, {-90, 5},
     {W / 2, H}, {W / 2, 0}, {4.5f, 0}, {4, 2}, 20, {0.7f, 0.8f, 1, 1}, {0, 0, 0, 0}, {0.7f, 0.8f, 1, 0.5f},
     {0, 0, 0, 0}, false},
};

// Compares each channel with exact equality, labelling failures with `what`.
void ExpectColour(const ccColor4F& actual, const ccColor4F& expected, const char* what) {
    EXPECT_EQ(actual.r, expected.r) << what;
    EXPECT_EQ(actual.g, expected.g) << what;
    EXPECT_EQ(actual.b, expected.b) << what;
    EXPECT_EQ(actual.a, expected.a) << what;
}

TEST_F(ParticlePresetTest, EachPresetSetsItsTable) {
    // Without this guard, every position row would fail for a reason unrelated to the presets.
    ASSERT_EQ(director->getWinSize().width, W);
    for (const PresetCase& c : kPresets) {
        SCOPED_TRACE(c.name);
        // Each factory call builds a fresh system, so no row depends on another.
        CCParticleSystemQuad* s = c.make();
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->getTotalParticles(), c.total);
        EXPECT_EQ(s->getDuration(), c.duration);
        EXPECT_EQ(s->getEmitterMode(), kCCParticleModeGravity);
        EXPECT_EQ(s->getGravity().x, c.gravity[0]);
        EXPECT_EQ(s->getGravity().y, c.gravity[1]);
        EXPECT_EQ(s->getSpeed(), c.speed[0]);
        EXPECT_EQ(s->getSpeedVar(), c.speed[1]);
        EXPECT_EQ(s->getRadialAccel(), c.radial[0]);
        EXPECT_EQ(s->getRadialAccelVar(), c.radial[1]);
        EXPECT_EQ(s->getTangentialAccel(), c.tangential[0]);
        EXPECT_EQ(s->getTangentialAccelVar(), c.tangential[1]);
        EXPECT_EQ(s->getAngle(), c.angle[0]);
        EXPECT_EQ(s->getAngleVar(), c.angle[1]);
        EXPECT_EQ(s->getPosition().x, c.position[0]);
        EXPECT_EQ(s->getPosition().y, c.position[1]);
        EXPECT_EQ(s->getPosVar().x, c.posVar[0]);
        EXPECT_EQ(s->getPosVar().y, c.posVar[1]);
        EXPECT_EQ(s->getLife(), c.life[0]);
        EXPECT_EQ(s->getLifeVar(), c.life[1]);
        EXPECT_EQ(s->getStartSize(), c.size[0]);
        EXPECT_EQ(s->getStartSizeVar(), c.size[1]);
        // No row carries an end size, because every preset is expected to use the
        // start-size-equals-end-size constant.
        EXPECT_EQ(s->getEndSize(), kCCParticleStartSizeEqualToEndSize);
        // Exact equality requires the preset to compute the same float; for example, Fire gives
        // 250 / 3.0 ≈ 83.33 and Explosion gives 700 / 0.1 = 7000.
        EXPECT_EQ(s->getEmissionRate(), c.rate);
        ExpectColour(s->getStartColor(), c.start, "start colour");
        ExpectColour(s->getStartColorVar(), c.startVar, "start colour variance");
        ExpectColour(s->getEndColor(), c.end, "end colour");
        ExpectColour(s->getEndColorVar(), c.endVar, "end colour variance");
        EXPECT_EQ(s->isBlendAdditive(), c.additive);
        // The blend source is checked only for non-additive presets.
        if (!c.additive) {
            EXPECT_EQ(s->getBlendFunc().src, static_cast<uint32_t>(GL_ONE)) << "premultiplied picture";
        }
        EXPECT_EQ(s->getOpacityModifyRGB(), std::string(c.name) != "Sun")
            << "the premultiplied picture met (1, 771), but for the sun, additive first";
        EXPECT_EQ(s->getTexture(), CCParticlePresetTexture::getDefaultTexture());
    }
    // No preset may log an assertion while building its picture or its settings.
    EXPECT_FALSE(log.Contains("assertion failed"));
}

TEST_F(ParticlePresetTest, TheExplosionBurstsForATenthOfASecond) {
    CCParticleExplosion* s = CCParticleExplosion::create();
    // At 7000 per second, 0.1 s yields 700 particles, the total cap; the lower bound tolerates one
    // fewer.
    s->update(0.1f);
    EXPECT_LE(s->getParticleCount(), 700u);
    EXPECT_GE(s->getParticleCount(), 699u);
    EXPECT_TRUE(s->isActive()) << "0.1 is not past a duration of 0.1";
    // A total of 0.15 s is now past the duration of 0.1, so the emitter stops.
    s->update(0.05f);
    EXPECT_FALSE(s->isActive());
    const unsigned int count = s->getParticleCount();
    // A life of 5 ± 2 gives 3 to 7 s; up to 0.15 s has elapsed since the earliest birth, hence the
    // bound of 3 - 0.15 = 2.85.
    for (unsigned int i = 0; i < count; ++i) {
        EXPECT_GE(s->getParticles()[i].timeToLive, 3 - 0.15f);
        EXPECT_LE(s->getParticles()[i].timeToLive, 7.0f);
    }
    // About 1.15 s at most has elapsed since any birth, which is below the shortest life of 3 s.
    s->update(1.0f);
    EXPECT_EQ(s->getParticleCount(), count) << "none emitted, none dead before 3 s";
}

TEST_F(ParticlePresetTest, SnowFallsTenASecondWhateverItsCount) {
    // Only the total changes here; the rate stays fixed at 10 per second.
    CCParticleSnow* s = CCParticleSnow::createWithTotalParticles(50);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->getTotalParticles(), 50u);
    EXPECT_EQ(s->getEmissionRate(), 10.0f);
    EXPECT_EQ(s->getPosition().y, H + 10) << "above the top of the window";
    // Ten steps of 0.1 s make 1 s at 10 per second, so 10 particles, with one fewer tolerated. A
    // life of 45 ± 15 means none die in that time.
    for (int i = 0; i < 10; ++i) s->update(0.1f);
    EXPECT_GE(s->getParticleCount(), 9u);
    EXPECT_LE(s->getParticleCount(), 10u);
}

TEST_F(ParticlePresetTest, TheBuiltInPictureIsMadeOnceAndShared) {
    CCTextureCache* cache = CCTextureCache::sharedTextureCache();
    // The key must be absent at the start, so each test has to begin with a cache that lacks it.
    ASSERT_EQ(cache->textureForKey("__firePngData"), nullptr);
    // The count is taken so that exactly one addition can be checked.
    const unsigned int before = cache->count();
    CCParticleFire* fire = CCParticleFire::create();
    CCTexture2D* picture = cache->textureForKey("__firePngData");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(fire->getTexture(), picture);
    EXPECT_EQ(cache->count(), before + 1);
    // Further presets, including one created with a total, reuse the cached picture and add
    // nothing to the cache.
    EXPECT_EQ(CCParticleRain::create()->getTexture(), picture);
    EXPECT_EQ(CCParticleSun::createWithTotalParticles(10)->getTexture(), picture);
    EXPECT_EQ(cache->count(), before + 1);
}

// White everywhere; alpha = round(239 * max(0, 1 - d / 15.5)) with d the
// pixel centre's distance from the image centre; chunks in their order.
TEST_F(ParticlePresetTest, TheBuiltInPictureIsTheSoftSpot) {
    DecodedPicture picture;
    ASSERT_TRUE(DecodePicture(kFirePngData, kFirePngDataLength, &picture));
    ASSERT_EQ(picture.width, 32u);
    ASSERT_EQ(picture.height, 32u);
    EXPECT_TRUE(picture.hasAlpha);
    for (int y = 0; y < 32; ++y) {
        for (int x = 0; x < 32; ++x) {
            // Pixels are RGBA, four bytes each, stored row by row with 32 to a row.
            const uint8_t* p = &picture.pixels[(static_cast<size_t>(y) * 32 + x) * 4];
            // For example, pixel (15, 15) has its centre at (15.5, 15.5), so d ≈ 0.707 and alpha =
            // round(239 × 0.954) = 228. Corner (0, 0) has d ≈ 21.9 > 15.5, so its alpha is 0.
            const double d = std::hypot(x + 0.5 - 16, y + 0.5 - 16);
            const int alpha = static_cast<int>(std::lround(239 * std::max(0.0, 1 - d / 15.5)));
            ASSERT_EQ(p[3], alpha) << x << ", " << y;
            // The bitwise AND of the three colour channels equals 255 only when all three are 255.
            ASSERT_EQ(p[0] & p[1] & p[2], 255) << x << ", " << y;
        }
    }
    std::vector<std::string> chunks;
    // Skips the 8-byte PNG signature. Each chunk is a 4-byte big-endian length, a 4-byte type, the
    // data and a 4-byte CRC, hence the step of 12 + length.
    for (unsigned int at = 8; at + 8 <= kFirePngDataLength;) {
        const unsigned int length = (kFirePngData[at] << 24) | (kFirePngData[at + 1] << 16) |
                                    (kFirePngData[at + 2] << 8) | kFirePngData[at + 3];
        chunks.emplace_back(reinterpret_cast<const char*>(kFirePngData + at + 4), 4);
        at += 12 + length;
    }
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "gAMA", "tEXt", "IDAT", "IEND"}));
}

TEST_F(ParticlePresetTest, APictureThatFailsLeavesNoTextureAndTheBareBlend) {
    // `sizeof` includes the terminating NUL, so the bytes handed over end in a zero byte.
    const unsigned char junk[] = "not a picture";
    // Replaces the bytes that presets created after this call decode into their picture.
    CCParticlePresetTexture::setImageBytes(junk, sizeof junk);
    struct Case {
        const char* name;
        CCParticleSystemQuad* system;
        ccBlendFunc blend;
    };
    // The fire and sun presets keep the additive pair; smoke keeps the pair it gets without a
    // picture.
    const Case cases[] = {
        {"fire", CCParticleFire::create(), {GL_SRC_ALPHA, GL_ONE}},
        {"sun", CCParticleSun::create(), {GL_SRC_ALPHA, GL_ONE}},
        {"smoke", CCParticleSmoke::create(), {GL_ONE, GL_ONE_MINUS_SRC_ALPHA}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.system, nullptr);
        EXPECT_EQ(c.system->getTexture(), nullptr);
        EXPECT_EQ(c.system->getBlendFunc().src, c.blend.src);
        EXPECT_EQ(c.system->getBlendFunc().dst, c.blend.dst);
    }
    // A failed decode leaves nothing cached under the picture's key.
    EXPECT_EQ(CCTextureCache::sharedTextureCache()->textureForKey("__firePngData"), nullptr);
}

}  // namespace
}  // namespace kite
