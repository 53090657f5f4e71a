// Caller-side cost of the engine log call against the plain alternative.
//
// CCLog formats into memory under a short lock and leaves the file to the
// log module's writer thread; the baseline formats the same line straight
// into a buffered FILE* under one mutex. Four threads log at once.
//   *_Latency: per-call time as the caller sees it, median and p99 (ns).
//   *_Sustained: lines per second until every line is on disk (the log
//   module's Release, or fflush + fclose for the baseline).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/log/_logmodule.h"
#include "kite/platform/CCCommon.h"

namespace {

const int kThreads = 4;
const int kLatencyCalls = 200000;    // per thread
const int kSustainedLines = 250000;  // per thread

const char* const kPayload = "resource pack opened, 1234 entries";

std::string ScratchFolder() {
    char pattern[] = "/tmp/bench_log_XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    return pattern;
}

// The engine side: a module with its writer thread and client.log.
struct EngineLog {
    std::string folder = ScratchFolder();
    LogModule* module = new LogModule();
    EngineLog() {
        module->Init();
        module->SetLogLevel(5);
        kite::CCOpenLog(module, folder.c_str());
    }
    ~EngineLog() {
        module->Release();
        kite::CCCloseLog();
        delete module;
        std::remove((folder + "/client.log").c_str());
        std::remove((folder + "/client_1.log").c_str());
        std::remove(folder.c_str());
    }
};

// The baseline: one buffered FILE* under one mutex, the same line format.
struct PlainLog {
    std::string folder = ScratchFolder();
    std::FILE* file = std::fopen((folder + "/plain.log").c_str(), "w");
    std::mutex mutex;
    ~PlainLog() {
        std::fclose(file);
        std::remove((folder + "/plain.log").c_str());
        std::remove(folder.c_str());
    }
    void Line(int i) {
        thread_local time_t second = -1;
        thread_local char stamp[32];
        const time_t now = std::time(nullptr);
        if (now != second) {
            struct tm local;
            localtime_r(&now, &local);
            std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", &local);
            second = now;
        }
        std::lock_guard<std::mutex> lock(mutex);
        std::fprintf(file, "[%s] %s (%s): line %d %s\n", stamp, "engine", "Info", i, kPayload);
    }
};

EngineLog* g_engine = nullptr;
PlainLog* g_plain = nullptr;

long NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1000000000L + ts.tv_nsec;
}

void ReportPercentiles(benchmark::State& state, std::vector<long>& samples) {
    std::sort(samples.begin(), samples.end());
    const auto at = [&](double q) {
        return static_cast<double>(samples[static_cast<size_t>(q * (samples.size() - 1))]);
    };
    state.counters["median_ns"] = benchmark::Counter(at(0.5), benchmark::Counter::kAvgThreads);
    state.counters["p99_ns"] = benchmark::Counter(at(0.99), benchmark::Counter::kAvgThreads);
    state.counters["max_ns"] =
        benchmark::Counter(static_cast<double>(samples.back()), benchmark::Counter::kAvgThreads);
}

template <typename Setup, typename Teardown, typename Call>
void Latency(benchmark::State& state, Setup setup, Teardown teardown, Call call) {
    if (state.thread_index() == 0) setup();
    std::vector<long> samples;
    samples.reserve(kLatencyCalls);
    int i = 0;
    for (auto _ : state) {
        const long start = NowNs();
        call(i++);
        samples.push_back(NowNs() - start);
    }
    state.SetItemsProcessed(state.iterations());
    ReportPercentiles(state, samples);
    if (state.thread_index() == 0) teardown();
}

void BM_CCLog_Latency(benchmark::State& state) {
    Latency(
        state, [] { g_engine = new EngineLog(); },
        [] {
            delete g_engine;
            g_engine = nullptr;
        },
        [](int i) { kite::CCLog(kite::kLogInfo, "line %d %s", i, kPayload); });
}

void BM_Fprintf_Latency(benchmark::State& state) {
    Latency(
        state, [] { g_plain = new PlainLog(); },
        [] {
            delete g_plain;
            g_plain = nullptr;
        },
        [](int i) { g_plain->Line(i); });
}

// Four threads log kSustainedLines each; the time ends when all is on disk.
template <typename Log, typename Call>
void Sustained(benchmark::State& state, Call call) {
    double lines = 0, total = 0;
    for (auto _ : state) {
        Log* log = new Log();
        const long start = NowNs();
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([log, call] {
                for (int i = 0; i < kSustainedLines; ++i) call(log, i);
            });
        for (std::thread& th : threads) th.join();
        delete log;  // Release / fclose: everything written out
        const double seconds = (NowNs() - start) / 1e9;
        state.SetIterationTime(seconds);
        lines += kThreads * static_cast<double>(kSustainedLines);
        total += seconds;
    }
    state.counters["lines_per_s"] = benchmark::Counter(lines / total);
}

void BM_CCLog_Sustained(benchmark::State& state) {
    Sustained<EngineLog>(
        state, [](EngineLog*, int i) { kite::CCLog(kite::kLogInfo, "line %d %s", i, kPayload); });
}

void BM_Fprintf_Sustained(benchmark::State& state) {
    Sustained<PlainLog>(state, [](PlainLog* log, int i) { log->Line(i); });
}

}  // namespace

BENCHMARK(BM_CCLog_Latency)->Threads(kThreads)->Iterations(kLatencyCalls)->UseRealTime();
BENCHMARK(BM_Fprintf_Latency)->Threads(kThreads)->Iterations(kLatencyCalls)->UseRealTime();
BENCHMARK(BM_CCLog_Sustained)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fprintf_Sustained)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
