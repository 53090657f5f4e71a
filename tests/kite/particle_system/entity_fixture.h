// The world the mesh entity tests run in: a headless GL context, a director
// with a 64 x 64 view and 2D projection, the real resource service over a
// loose-file pack on the fixture root (fxroot: fx/ textures, mesh/ meshes),
// the texture and csprite services, the mesh and skeleton managers and the
// particle data manager, with an engine clock that moves only when a test
// ticks.
//
// Meshes and skeletons can come two ways: from files through the resource
// service (worker threads: WaitFor ticks until they have arrived), or
// handed to the manager as bytes before an entity asks (Provide), which
// makes the load end inside the request and the listener run at the next
// tick, so a test steps through the loading one completion at a time.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/mesh/CCMesh.h"
#include "kite/mesh/CCSkeleton.h"
#include "kite/mesh/MeshLayer.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/TextureServices.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_call_counter.h"
#include "tests/support/gl_test.h"
#include "tests/support/test_application.h"
#include "tests/support/test_view.h"
#include "tools/meshfile/meshfile.h"

namespace kite {
namespace test {

// A spec file of tests/data/fx/mesh as text.
inline std::string FixtureSpec(const std::string& name) {
    std::ifstream in(std::string(KITE_FX_PLAIN) + "/mesh/" + name);
    EXPECT_TRUE(in.good()) << name;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> MeshFileBytes(const std::string& spec) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(meshfile::BuildMesh(spec, bytes, error)) << error;
    return bytes;
}

inline std::vector<uint8_t> SkeletonFileBytes(const std::string& spec) {
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(meshfile::BuildSkeleton(spec, bytes, error)) << error;
    return bytes;
}

class EntityTest : public GLTest {
protected:
    void SetUp() override {
        GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CCClearEngineServices();
        ResService::RegisterWithDirector();
        RegisterTextureServices();
        RegisterSpriteServices();
        mesh::RegisterWithDirector();
        CCParticleDataManager::RegisterWithDirector();
        UseDataFolder(KITE_FX_ROOT);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new SizedTestView(kWidth, kHeight));
        director->setProjection(kCCDirectorProjection2D);
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(KITE_FX_ROOT);
        service->AddDevelopFilePack("/", "loose");
        data = CCParticleDataManager::SharedParticleDataMgr();
        data->SetTextureRootPath("fx/");
        data->SetMeshRootPath("mesh/");
        glGetError();
        ResetGLCallCounts();
    }
    void TearDown() override {
        if (!director) return;
        BeforeDirectorEnds();
        for (CCTexture2D* t : m_textures) t->release();
        director->end();
        director->mainLoop();
        CCPoolManager::purgePoolManager();
        CCParticleDataManager::PurgeParticleDataMgr();
        CCClearEngineServices();
        CCTextureBase::setMakers(CCTextureBase::Makers());
        CCTextureBase::setCachedMaker(nullptr);
    }
    // What a suite must let go of while the managers still live.
    virtual void BeforeDirectorEnds() {}

    void Tick(float seconds = 0.016f) {
        clock.AdvanceMicros(static_cast<int64_t>(seconds * 1e6f + 0.5f));
        director->mainLoop();
    }
    // Ticks (the workers run in real time) until `done` or a generous
    // bound; answers `done`.
    bool WaitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 2000 && !done(); ++i) {
            usleep(2000);
            Tick();
        }
        return done();
    }
    // The file's bytes, ready in its manager before anyone asks for it.
    static void ProvideMesh(const std::string& name, const std::string& spec) {
        const std::vector<uint8_t> bytes = MeshFileBytes(spec);
        CCMeshManager::sharedCCMeshManger()->Create(name)->SetAsEmbeded(bytes.data(),
                                                                       static_cast<uint32_t>(bytes.size()));
    }
    static void ProvideSkeleton(const std::string& name, const std::string& spec) {
        const std::vector<uint8_t> bytes = SkeletonFileBytes(spec);
        CCSkeleton3DManager::sharedCCSkeletonManger()->Create(name)->SetAsEmbeded(
            bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // A 2 x 2 texture of one colour, released at the end of the test.
    CCTexture2D* Texture(unsigned char r, unsigned char g, unsigned char b) {
        const unsigned char rgba[16] = {r, g, b, 255, r, g, b, 255, r, g, b, 255, r, g, b, 255};
        CCTexture2D* texture = new CCTexture2D();
        texture->initWithData(rgba, kCCTexture2DPixelFormat_RGBA8888, 2, 2, CCSize(2, 2));
        m_textures.push_back(texture);
        return texture;
    }

    FakeClock clock;
    CCDirector* director = nullptr;
    CCParticleDataManager* data = nullptr;

private:
    std::vector<CCTexture2D*> m_textures;
};

}  // namespace test
}  // namespace kite
