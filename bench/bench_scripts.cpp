// Loading the game's scripts from a script package.
//
// 200 modules of about 5 KB of Lua each, once as plain files and once in one
// ".pak" (written by the tools' writer library) below a scratch resource
// root.
//
// RequireFromPackage: `require` of every module (package.loaded cleared
// first), found by the package loader after Lua's own searchers have missed;
// each module runs, as `require` runs it.
// PackageLoaderOnly: the package loader called directly and the chunk run:
// the same work without the searchers that miss before it.
// LoadFilePlain (the baseline): luaL_loadfile of each plain file and a run
// of the chunk, the work `require` does for a plain file once found.
// ParsePackages: PackageAnalyser::Init of the folder; its counters give the
// memory the data areas hold against the scripts' total plain size.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kite/platform/linux/CCApplication.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/lua_helper/EncryptLuaLoader.h"
#include "scripting/lua/lua_helper/PackageAnalyser.h"
#include "tests/support/scratch_dir.h"
#include "tools/pakfile/pakfile.h"

namespace {

using kite::CCLuaEngine;

constexpr int kModules = 200;

class BenchApplication : public kite::CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

std::string ModuleName(int i) {
    char name[16];
    std::snprintf(name, sizeof name, "mod%03d", i);
    return name;
}

// About 5 KB of ordinary-looking module code, different in every module.
std::string ModuleSource(int i) {
    std::string text = "local M = {}\nM.name = '" + ModuleName(i) + "'\n";
    for (int f = 0; text.size() < 5000; ++f) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "function M.step%d(a, b)\n"
                      "    local s = %d\n"
                      "    for k = 1, a do s = s + k * b + %d end\n"
                      "    if s > %d then return s - %d, 'over %d' end\n"
                      "    return s, M.name\n"
                      "end\n",
                      f, i * 7 + f, f * 13 + i, 1000 + f * i, i + f, f);
        text += line;
    }
    return text + "return M\n";
}

struct Fixture {
    kite::test::ScratchDir dir;
    uint64_t plainBytes = 0;

    Fixture() {
        kite::pakfile::FileList files;
        for (int i = 0; i < kModules; ++i) {
            const std::string source = ModuleSource(i);
            plainBytes += source.size();
            dir.Write("plain/" + ModuleName(i) + ".lua", source);
            files.emplace_back("scripts/" + ModuleName(i) + ".lua", source);
        }
        dir.Write("root/scriptspak/game.pak", kite::pakfile::Serialise(kite::pakfile::Build(files)));
    }
};

Fixture& Shared() {
    static Fixture fixture;
    return fixture;
}

struct Engine {
    BenchApplication application;
    CCLuaEngine engine;
    lua_State* L;

    Engine() {
        application.setResourceRootPath(Shared().dir / "root");
        engine.init();
        // No plain folder of these modules: every one comes from the package.
        engine.FirstLoader((Shared().dir / "no-plain-scripts").c_str());
        L = engine.getLuaState();
    }
    ~Engine() { engine.Close(); }
};

void BM_RequireFromPackage(benchmark::State& state) {
    Engine e;
    for (auto _ : state) {
        for (int i = 0; i < kModules; ++i) {
            const std::string name = ModuleName(i);
            lua_getglobal(e.L, "package");
            lua_getfield(e.L, -1, "loaded");
            lua_pushnil(e.L);
            lua_setfield(e.L, -2, name.c_str());
            lua_settop(e.L, 0);
            lua_getglobal(e.L, "require");
            lua_pushstring(e.L, name.c_str());
            if (lua_pcall(e.L, 1, 1, 0) != 0) state.SkipWithError(lua_tostring(e.L, -1));
            lua_settop(e.L, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kModules);
}
BENCHMARK(BM_RequireFromPackage)->Unit(benchmark::kMillisecond);

void BM_PackageLoaderOnly(benchmark::State& state) {
    Engine e;
    for (auto _ : state) {
        for (int i = 0; i < kModules; ++i) {
            const std::string name = ModuleName(i);
            lua_pushcfunction(e.L, kite::loader_EncryptLua);
            lua_pushstring(e.L, name.c_str());
            if (lua_pcall(e.L, 1, 1, 0) != 0 || lua_pcall(e.L, 0, 1, 0) != 0)
                state.SkipWithError(lua_tostring(e.L, -1));
            lua_settop(e.L, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kModules);
}
BENCHMARK(BM_PackageLoaderOnly)->Unit(benchmark::kMillisecond);

void BM_LoadFilePlain(benchmark::State& state) {
    Engine e;
    std::vector<std::string> paths;
    for (int i = 0; i < kModules; ++i) paths.push_back(Shared().dir / ("plain/" + ModuleName(i) + ".lua"));
    for (auto _ : state) {
        for (const std::string& path : paths) {
            if (luaL_loadfile(e.L, path.c_str()) != 0 || lua_pcall(e.L, 0, 1, 0) != 0)
                state.SkipWithError(lua_tostring(e.L, -1));
            lua_settop(e.L, 0);
        }
    }
    state.SetItemsProcessed(state.iterations() * kModules);
}
BENCHMARK(BM_LoadFilePlain)->Unit(benchmark::kMillisecond);

void BM_ParsePackages(benchmark::State& state) {
    const std::string folder = Shared().dir / "root/scriptspak";
    kite::PackageAnalyser analyser;
    for (auto _ : state) {
        if (!analyser.Init(folder.c_str())) state.SkipWithError("package refused");
    }
    state.counters["data_area_bytes"] = static_cast<double>(analyser.GetDataAreaBytes());
    state.counters["script_bytes"] = static_cast<double>(Shared().plainBytes);
    state.counters["data_area_per_script_byte"] =
        static_cast<double>(analyser.GetDataAreaBytes()) / static_cast<double>(Shared().plainBytes);
}
BENCHMARK(BM_ParsePackages)->Unit(benchmark::kMillisecond);

}  // namespace
