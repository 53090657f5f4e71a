// The application's normal frame update: the scripts' clock, the two Status
// writes and the Update call through the call convention, one incremental
// collector step and the location poll, with the scripts started on a real
// launch (headless GL context, a scratch bundle; with no update or login
// server the loading flow and the login end at once, as in the app tests).
//
// AppFrameUpdate/0 runs a trivial Update, /1 one that allocates 300 small
// tables a frame over a live set of 20,000. The baseline BareUpdate calls the
// same Update in the same state with lua_getglobal + lua_pcall alone, so the
// difference is what the frame update adds. Compare both with the 16.7 ms
// budget of a 60 Hz frame.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Classes/AppDelegate.h"
#include "Classes/CCLoginMudule.h"
#include "kite/CCDirector.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/platform/linux/CCEGLView.h"
#include "linux/gl/GLContext.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"

namespace {

using kite::AppDelegate;

const char* const kScripts[] = {
    "Status = {}\n"
    "function Update(now, elapse) frames = (frames or 0) + 1 end\n",
    "Status = {}\n"
    "live = {} for i = 1, 20000 do live[i] = {i, 'k' .. i} end\n"
    "local n = 0\n"
    "function Update(now, elapse)\n"
    "  for i = 1, 300 do\n"
    "    n = n + 1\n"
    "    local t = {n, tostring(n), {x = n}}\n"
    "    if i % 10 == 0 then live[(n % 20000) + 1] = t end\n"
    "  end\n"
    "end\n",
};

// A view the director draws on in the bench's own context.
class BenchView : public kite::CCEGLView {
public:
    BenchView() { setFrameSize(960, 640); }
    bool isOpenGLReady() override { return true; }
    void swapBuffers() override {}
    void end() override {
        CCEGLView::end();
        delete this;
    }
};

class BenchApp : public AppDelegate {
protected:
    kite::CCEGLView* launchView() override { return new BenchView(); }
};

void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path) << text;
}

// One launched application with its scripts started; the process keeps it.
struct Launched {
    std::unique_ptr<kite::GLContext> context;
    BenchApp* app = nullptr;
    kite::CCDirector* director = nullptr;
    std::string folder;

    explicit Launched(const char* script) {
        std::string error;
        context = kite::GLContext::Create(kite::GLContextConfig(), &error);
        char pattern[] = "/tmp/kite-bench-app-XXXXXX";
        folder = mkdtemp(pattern);
        Write(folder + "/bundle/platform/platform.lua", "PlatformTable = { common = { no_film = 1 } }\n");
        Write(folder + "/bundle/scriptspak/engineconfig.lua", "ConfigTable = { fps = 60 }\n");
        Write(folder + "/bundle/scriptspak/device.lua", "DeviceInfo = {}\n");
        Write(folder + "/bundle/scriptspak/cn.lua", "AlertCnLanguage = {}\n");
        for (const char* file : {"demo.wvf", "res/audio/palvorin_theme.xx", "res/audio/open_film.xx",
                                 "pack/rawpack/raw_media.pzdb", "res/loading/-", "res/film/-", "res/effect/script/-",
                                 "res/effect/texture/-"})
            Write(folder + "/bundle/" + file, "-");
        Write(folder + "/data/scripts/main.lua", script);
        Write(folder + "/data/scripts/systool/systool.lua", "\n");
        kite::PlatformPaths::SetBundlePath(folder + "/bundle");
        kite::CCLoadingManager::SetNextResultForTest(true);
        kite::CCLoginMudule::SetFinishOnUpdateForTest(true);
        app = new BenchApp();
        app->setResourceRootPath(folder + "/data");
        app->setCachePath(folder + "/data/Caches");
        if (!context || !app->applicationDidFinishLaunching()) return;
        director = kite::CCDirector::sharedDirector();
        for (int i = 0; i < 10 && !app->IsScriptStarted(); ++i) {
            app->frameUpdate();
            director->mainLoop();
        }
    }
    bool ready() const { return director && app->IsScriptStarted(); }
};

Launched& Shared(int script) {
    // The engine, director and application are process-wide: one launch per
    // process, with the script of the first benchmark that asks.
    static Launched launched(kScripts[script]);
    static int loaded = script;
    if (loaded != script) {
        kite::CCLuaEngine::defaultEngine()->executeString(kScripts[script]);
        loaded = script;
    }
    return launched;
}

void BM_AppFrameUpdate(benchmark::State& state) {
    Launched& launched = Shared(static_cast<int>(state.range(0)));
    if (!launched.ready()) {
        state.SkipWithError("the launch did not reach Start (no GL?)");
        return;
    }
    for (auto _ : state) launched.app->frameUpdate();
}

void BM_BareUpdate(benchmark::State& state) {
    Launched& launched = Shared(static_cast<int>(state.range(0)));
    if (!launched.ready()) {
        state.SkipWithError("the launch did not reach Start (no GL?)");
        return;
    }
    lua_State* L = kite::CCLuaEngine::defaultEngine()->getLuaState();
    double now = 0;
    for (auto _ : state) {
        now += 0.016;
        lua_getglobal(L, "Update");
        lua_pushnumber(L, now);
        lua_pushnumber(L, 0.016);
        if (lua_pcall(L, 2, 0, 0) != 0) lua_pop(L, 1);
    }
}
// Each baseline right after the frame update it is compared with.
BENCHMARK(BM_AppFrameUpdate)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareUpdate)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AppFrameUpdate)->Arg(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_BareUpdate)->Arg(1)->Unit(benchmark::kMicrosecond);

}  // namespace
