// The markup parser on hostile text: never-closed tags with line breaks in
// them ("<a><br>" repeated) against plain text of the same size, both parsed
// in every iteration. The counter `ratio` is the nested text's time over the
// plain text's; it stays flat from 1 KiB to 256 KiB while the parser is
// linear, and climbs with the size once some text costs more than linear.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "kite/support/CCMiniHtmlParser.h"

namespace {

std::string Filled(const std::string& unit, size_t size) {
    std::string text;
    while (text.size() + unit.size() <= size) text += unit;
    return text;
}

void BM_MarkupNestedVsPlain(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    const std::string nested = Filled("<a><br>", size);
    const std::string plain = Filled("a plain line of chat text, ", size);
    kite::CCMiniHtmlParser parser;
    double nestedSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(parser.Parse(nested.c_str()).size());
        auto middle = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(parser.Parse(plain.c_str()).size());
        auto end = std::chrono::steady_clock::now();
        const double n = std::chrono::duration<double>(middle - start).count();
        nestedSeconds += n;
        plainSeconds += std::chrono::duration<double>(end - middle).count();
        state.SetIterationTime(n);
    }
    state.counters["plain_us"] = plainSeconds * 1e6 / static_cast<double>(state.iterations());
    state.counters["ratio"] = plainSeconds > 0 ? nestedSeconds / plainSeconds : 0;
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(nested.size()));
}
BENCHMARK(BM_MarkupNestedVsPlain)->Arg(1 << 10)->Arg(16 << 10)->Arg(256 << 10)->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

}  // namespace
