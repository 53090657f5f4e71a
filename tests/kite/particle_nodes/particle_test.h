// What the particle suites share: a director on the 64 x 64 test view,
// pictures to make textures of, the fixture lists written by kite_p2dplist,
// and a system that journals what the frame step hands its drawing step.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "kite/particle_nodes/CCParticleExamples.h"
#include "kite/particle_nodes/CCParticleSystem.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/support/gl_scene_test.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {

// A fixture list or picture written at build time.
inline std::string P2dFixture(const std::string& name) { return std::string(KITE_P2D_DATA) + "/" + name; }

// One float from R = 2 * (r / 2^31) - 1, as the system draws it.
inline float SpreadOf(int r) { return 2.0f * (static_cast<float>(r) / 2147483648.0f) - 1.0f; }

class ParticleTest : public GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        director->setContentScaleFactor(1.0f);
    }
    void TearDown() override {
        GLSceneTest::TearDown();
        CCTextureCache::purgeSharedTextureCache();
        CCParticlePresetTexture::setImageBytes(nullptr, 0);
        PlatformPaths::SetBundlePath("");
    }

    // A texture of an 8 x 8 picture: with alpha it is premultiplied, without
    // it is straight.
    CCTexture2D* Texture(bool alpha, const std::string& name = "") {
        const uint32_t side = 8;
        std::vector<uint8_t> pixels(side * side * (alpha ? 4 : 3), 200);
        std::vector<uint8_t> png;
        EXPECT_TRUE(EncodePng(pixels.data(), side, side, alpha, &png));
        const std::string file = name.empty() ? (alpha ? "rgba.png" : "rgb.png") : name;
        const std::string path = dir.Write(file, std::string(png.begin(), png.end()));
        return CCTextureCache::sharedTextureCache()->addImage(path.c_str());
    }

    ScratchDir dir;
};

// A system that notes what the frame step hands its drawing step, each
// post step, and its end.
class JournalSystem : public CCParticleSystem {
public:
    struct Drawn {
        unsigned int index;  // the record's place in the update
        float x, y;          // drawing position
    };

    static JournalSystem* make(unsigned int total, std::vector<std::string>* ends = nullptr) {
        JournalSystem* system = new JournalSystem(ends);
        system->initWithTotalParticles(total);
        system->autorelease();
        return system;
    }
    ~JournalSystem() override {
        if (m_ends) m_ends->push_back("gone");
    }
    void updateQuadWithParticle(sCCParticle*, const CCPoint& at) override { drawn.push_back({m_uParticleIdx, at.x, at.y}); }
    void postStep() override { ++postSteps; }
    float elapsed() const { return m_fElapsed; }

    std::vector<Drawn> drawn;
    int postSteps = 0;

private:
    explicit JournalSystem(std::vector<std::string>* ends) : m_ends(ends) {}
    std::vector<std::string>* m_ends;
};

}  // namespace test
}  // namespace kite
