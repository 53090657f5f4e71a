// Path handling cost per resource path: normalizeFilePath and split over
// 1e6 resource-style paths, against a plain std::string copy of each path
// (the floor any path function pays to produce its result).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "kite/support/StrUtil.h"

namespace {

using kite::StrUtil;

constexpr int kPaths = 1000000;

// Paths as loaders pass them: mixed separators, "." and ".." steps, doubled
// slashes, 20 to 60 bytes.
const std::vector<std::string>& Paths() {
    // Built once, on the first call, by the lambda; each benchmark calls Paths() before its timed
    // loop, so only that first call pays for building it.
    static const std::vector<std::string> paths = [] {
        const char* forms[] = {
            "ui/panel/btn_%d.png",
            "Res\\UI\\..\\Icons\\item_%d.png",
            "effect/skill/%d/../fx_%d.csprite",
            "./map//zone_%d/tiles/%d.tga",
            "sound/music/theme_%d.ogg",
        };
        std::vector<std::string> out;
        out.reserve(kPaths);
        char buf[128];
        for (int i = 0; i < kPaths; ++i) {
            // Forms with one %d ignore the extra i / 7 argument; for example i = 3 yields
            // "./map//zone_3/tiles/0.tga", and i = 2 yields "effect/skill/2/../fx_0.csprite".
            std::snprintf(buf, sizeof buf, forms[i % 5], i, i / 7);
            out.emplace_back(buf);
        }
        return out;
    }();
    return paths;
}

void PerPath(benchmark::State& state) {
    // The rate flag multiplies kPaths by the iteration count and divides by elapsed time, and
    // kInvert turns that into time per path; 50 ms an iteration gives 50 ns per path.
    state.counters["per_path"] = benchmark::Counter(static_cast<double>(kPaths),
                                                    benchmark::Counter::kIsIterationInvariantRate |
                                                        benchmark::Counter::kInvert);
}

void BM_CopyPath(benchmark::State& state) {
    const auto& paths = Paths();
    for (auto _ : state) {
        for (const std::string& p : paths) {
            // Copying only sets the baseline that normalizeFilePath and split are compared
            // against.
            std::string copy = p;
            benchmark::DoNotOptimize(copy);
        }
    }
    PerPath(state);
}
BENCHMARK(BM_CopyPath)->Unit(benchmark::kMillisecond);

void BM_NormalizeFilePath(benchmark::State& state) {
    const auto& paths = Paths();
    // Arg(0) runs without lowercasing and Arg(1) runs with it.
    const bool lower = state.range(0) != 0;
    for (auto _ : state) {
        for (const std::string& p : paths) {
            std::string out = StrUtil::normalizeFilePath(p, lower);
            benchmark::DoNotOptimize(out);
        }
    }
    PerPath(state);
}
BENCHMARK(BM_NormalizeFilePath)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_SplitPath(benchmark::State& state) {
    const auto& paths = Paths();
    for (auto _ : state) {
        for (const std::string& p : paths) {
            // The delimiter string holds both slash and backslash, as the generated paths mix
            // them.
            auto pieces = StrUtil::split(p, "/\\");
            benchmark::DoNotOptimize(pieces);
        }
    }
    PerPath(state);
}
BENCHMARK(BM_SplitPath)->Unit(benchmark::kMillisecond);

}  // namespace
