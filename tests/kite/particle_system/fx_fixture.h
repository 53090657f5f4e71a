// The world the effect tests run in: a director with a headless view and a
// running game scene, the real resource service over a loose-file pack on
// the deflated fixtures (fxroot), the real particle data manager with the
// test emitter, affector and renderer, the recording script engine, and an
// engine clock that moves only when a test ticks.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleSystemReader.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/resource/CCResService.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fx_test_types.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/test_application.h"
#include "tests/support/test_view.h"

namespace kite {
namespace test {

class FxTest : public ::testing::Test {
protected:
    void SetUp() override {
        CCClearEngineServices();
        ResService::RegisterWithDirector();
        CCParticleDataManager::RegisterWithDirector();
        UseDataFolder(KITE_FX_ROOT);
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new SizedTestView(960, 640));
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(KITE_FX_ROOT);
        service->AddDevelopFilePack("/", "loose");
        manager = CCParticleDataManager::SharedParticleDataMgr();
        RegisterFxTestTypes();
        manager->SetScriptRootPath("fx/");
        scene = CCGameScene::create();
        director->runWithScene(scene);
        Tick();
    }
    void TearDown() override {
        if (director) EndDirector();
        CCPoolManager::purgePoolManager();
        CCClearEngineServices();
    }
    void EndDirector() {
        director->end();
        director->mainLoop();
        director = nullptr;
    }
    void Tick(double seconds = 0.016) {
        clock.AdvanceMicros(static_cast<int64_t>(seconds * 1e6 + 0.5));
        director->mainLoop();
    }
    // A template from script text.
    CCMyParticleSystem* Template(const std::string& name, const std::string& xml) {
        return manager->ParseScriptWithData(xml.data(), xml.size(), name);
    }
    // Ticks until the effect is loaded or its request has ended.
    bool WaitLoaded(CCMyParticleSystem* effect) {
        for (int i = 0; i < 1000 && !effect->IsLoadFinish() && ParticleSystemLoader::LiveCount() > 0; ++i) {
            usleep(2000);
            Tick();
        }
        return effect->IsLoadFinish();
    }
    static std::string Attribute(CCMyParticleSystem* effect, const char* name) {
        char text[512] = "untouched";
        effect->GetAttribute(name, text, sizeof text);
        return text;
    }

    FakeClock clock{1000, 0};
    ScopedRecordingEngine engine;
    CCDirector* director = nullptr;
    CCParticleDataManager* manager = nullptr;
    CCGameScene* scene = nullptr;
};

// A technique element of one test emitter and one test renderer.
inline std::string Technique(const std::string& settings, const std::string& emitter = "<count>1</count>") {
    return "<Technique>" + settings + "<render type=\"TestRenderer\"/><Emitter type=\"TestEmitter\">" + emitter +
           "</Emitter></Technique>";
}

}  // namespace test
}  // namespace kite
