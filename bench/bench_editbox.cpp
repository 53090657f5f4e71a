// bench_editbox: what a paste into an edit box costs before it lands.
//
//   BM_PasteCheck   the change check of a 10,000-character mixed paste
//                   (Latin, Chinese, accents, pairs, keycaps) into a field
//                   limited to 20,000 width units: composed sequences, the
//                   emoji test and the width. Baseline, in the same run: one
//                   loop over the same UTF-16 units doing a plain range test
//                   and sum. Counters: us (check, per paste), base_us
//                   (baseline, per paste), ratio = us / base_us.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "extensions/GUI/CCEditBox/EditBoxText.h"

namespace {

using Clock = std::chrono::steady_clock;
using kite::Utf16String;

Utf16String MixedPaste() {
    const char* const pieces[] = {"abc", "\xE4\xB8\xAD\xE6\x96\x87", "e\xCC\x81", "\xF0\x90\x8D\x88", "x",
                                  "\xC3\xA9", "Kite ", "1\xE2\x83\xA3"};
    std::string utf8;
    size_t characters = 0;
    for (size_t i = 0; characters < 10000; ++i) {
        const char* piece = pieces[i % (sizeof pieces / sizeof *pieces)];
        utf8 += piece;
        characters += kite::ComposedSequences(kite::Utf8ToUtf16(piece)).size();
    }
    return kite::Utf8ToUtf16(utf8);
}

void BM_PasteCheck(benchmark::State& state) {
    // The keycap pieces would be refused as emoji; keep the paste acceptable
    // so the whole check runs.
    Utf16String paste = MixedPaste();
    for (char16_t& u : paste)
        if (u == 0x20E3) u = 0x0301;
    double us = 0, baseUs = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        const kite::extension::EditBoxVerdict verdict =
            kite::extension::CheckEditBoxChange(Utf16String(), {0, 0, paste}, 20000, false);
        benchmark::DoNotOptimize(verdict.allowed);
        const auto t1 = Clock::now();
        long sum = 0;
        for (char16_t u : paste) sum += (u >= 0xD800 && u <= 0xDBFF) ? 2 : (u < 0x100 ? 1 : 2);
        benchmark::DoNotOptimize(sum);
        const auto t2 = Clock::now();
        us += std::chrono::duration<double, std::micro>(t1 - t0).count();
        baseUs += std::chrono::duration<double, std::micro>(t2 - t1).count();
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["us"] = us / n;
    state.counters["base_us"] = baseUs / n;
    state.counters["ratio"] = baseUs > 0 ? us / baseUs : 0;
}
BENCHMARK(BM_PasteCheck)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace
