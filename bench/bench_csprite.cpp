// The road from a csprite package to its first animation: a package of 20
// textures (256 x 256 PNG pictures, one single-frame animation on each),
// asked whole and asked for one animation, through the real resource
// service over loose files, the real texture decoder and the csprite
// manager, one frame of the three per millisecond. Reported per load:
//   frames      frames until the first animation could be shown
//   ms          wall milliseconds until then
//   peak_rss_mb the process's peak resident memory during the load (the
//               peak is reset before each load)
// The whole load is the baseline the partial one is read against.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/decoda/TexDecoder.h"
#include "kite/doubles/Record.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "linux/gl/GLContext.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_view.h"

namespace {

using namespace kite;

constexpr int kTextures = 20;

// Peak resident memory in MB since the last reset.
double PeakRssMb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.compare(0, 6, "VmHWM:") == 0) return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void ResetPeakRss() {
    std::ofstream clear("/proc/self/clear_refs");
    clear << "5";
}

class Done final : public ResObj::Listner {
public:
    explicit Done(bool* flag) : m_flag(flag) {}
    void OnPreparedCompleted(ResObj*) override { *m_flag = true; }
    void Free() override { delete this; }

private:
    bool* m_flag;
};

void Load(benchmark::State& state, const char* animation) {
    std::string error;
    GLContextConfig config;
    config.width = 64;
    config.height = 64;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &error);
    if (!context) {
        state.SkipWithError(("no GL context: " + error).c_str());
        return;
    }
    context->MakeCurrent();
    doubles::SetRecording(false);
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new test::SizedTestView(64, 64));

    test::ScratchDir dir;
    std::string description;
    for (int i = 0; i < kTextures; ++i)
        description += "texture png 256x256 quad=FF0000FF,00FF00FF,0000FFFF,FFFFFF" + std::to_string(10 + i) + "\n";
    for (int i = 0; i < kTextures; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "a%02d", i);
        description += std::string("sprite ") + name + " loop=0 delay=100 sort=0,0\nframe tex=" + std::to_string(i) +
                " px=0,0,256,256 offset=0,0 orig=256,256\n";
    }
    const std::string specPath = dir.Write("big.csspec", description);
    dir.Write("game/res/.keep", "");
    const std::string command =
        std::string("\"") + KITE_CSPRITE_TOOL + "\" build \"" + specPath + "\" \"" + (dir / "game/res/big.csprite") + "\"";
    if (std::system(command.c_str()) != 0) {
        state.SkipWithError("kite_csprite could not write the package");
        return;
    }

    double frames = 0, ms = 0, rss = 0;
    for (auto _ : state) {
        ResObjManager::ResetMemoryGate();
        ResService* service = new ResService(1);
        service->SetGameRootPath(dir / "game");
        service->SetGameTempRootPath(dir / "cache");
        service->AddDevelopFilePack("/res", "loose");
        service->Start();
        TexDecoder* decoder = new TexDecoder();
        decoder->Start();
        CCResCspriteManager* manager = new CCResCspriteManager();
        ResetPeakRss();

        bool done = false;
        const auto start = std::chrono::steady_clock::now();
        std::unique_ptr<CCResAnimatonCspriteLoader> loader(
            new CCResAnimatonCspriteLoader("/res/big.csprite", animation, new Done(&done), 0xFFDF));
        int count = 0;
        while (!done && count < 100000) {
            service->update(0.016f);
            decoder->update(0.016f);
            manager->update(0.016f);
            ++count;
            if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        frames = count;
        rss = PeakRssMb();
        CCResCsprite* res = dynamic_cast<CCResCsprite*>(loader->GetCsprite());
        if (!res || !res->IsOk() || !res->GetFirstAnimation()) state.SkipWithError("the load failed");

        loader.reset();
        manager->release();
        decoder->Stop();
        decoder->release();
        service->Stop();
        service->release();
        CCPoolManager::sharedPoolManager()->pop();
    }
    state.counters["frames"] = frames;
    state.counters["ms"] = ms;
    state.counters["peak_rss_mb"] = rss;
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
}

void BM_CspriteWhole(benchmark::State& state) { Load(state, "default"); }
BENCHMARK(BM_CspriteWhole)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_CspriteOneAnimation(benchmark::State& state) { Load(state, "a07"); }
BENCHMARK(BM_CspriteOneAnimation)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
