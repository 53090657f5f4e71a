// Loose-file reads through the resource service against the plain baseline:
//   requested with RequestAsyncLoad, read and parsed (a byte sum) on the local
//   worker, delivered by update on this thread; vs open/read/close of the same
//   files in a loop. 10,000 files of 4 KiB and 64 files of 1 MiB, warm cache.
// And the time one update takes with cheap listeners while results are
// waiting: median and maximum over every frame of a 10,000-result backlog
// (the time box is 8,000 µs, checked before each result).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "kite/resource/CCResService.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

// The files, written once per process below a temporary folder.
struct FileSet {
    std::string root;
    std::vector<std::string> small;  // "/res/s/<n>.bin", 4 KiB
    std::vector<std::string> large;  // "/res/l/<n>.bin", 1 MiB

    FileSet() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kite-bench-XXXXXX").string();
        root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(root + "/res/s");
        std::filesystem::create_directories(root + "/res/l");
        const std::string smallBody(4096, 's'), largeBody(1 << 20, 'l');
        for (int i = 0; i < 10000; ++i) small.push_back(Write("/res/s/" + std::to_string(i) + ".bin", smallBody));
        for (int i = 0; i < 64; ++i) large.push_back(Write("/res/l/" + std::to_string(i) + ".bin", largeBody));
    }
    ~FileSet() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    std::string Write(const std::string& path, const std::string& body) const {
        std::ofstream(root + path, std::ios::binary) << body;
        return path;
    }
    const std::vector<std::string>& Of(int which) const { return which == 0 ? small : large; }
};

const FileSet& Files() {
    static FileSet files;
    return files;
}

// Parses by summing a few bytes on the worker; counts deliveries.
class CheapListener final : public kite::IResourceLoadListner {
public:
    explicit CheapListener(std::atomic<int>* delivered) : m_delivered(delivered) {}
    void ParserResource(kite::ResLoadInfo& info) override {
        if (info.data) m_sum = info.data[0] + info.data[info.data_len - 1];
    }
    void OperationCompleted(uint64_t, kite::ResLoadInfo& info) override {
        benchmark::DoNotOptimize(m_sum);
        benchmark::DoNotOptimize(info.data_len);
        m_delivered->fetch_add(1, std::memory_order_relaxed);
    }
    void Free() override { delete this; }

private:
    std::atomic<int>* m_delivered;
    int m_sum = 0;
};

kite::ResService* MakeService() {
    auto* service = new kite::ResService(1);
    service->SetGameRootPath(Files().root);
    service->AddDevelopFilePack("/res", "loose");
    service->Start();
    return service;
}

void BM_ServiceRead(benchmark::State& state) {
    const std::vector<std::string>& paths = Files().Of(static_cast<int>(state.range(0)));
    kite::ResService* service = MakeService();
    int64_t bytes = 0;
    const auto begin = SteadyClock::now();
    for (auto _ : state) {
        std::atomic<int> delivered{0};
        for (const std::string& path : paths)
            service->RequestAsyncLoad(path.c_str(), new CheapListener(&delivered), 0,
                                      kite::RES_REQUEST_LOCAL, 0, "");
        while (delivered.load(std::memory_order_relaxed) < static_cast<int>(paths.size())) {
            service->update(0.f);
            std::this_thread::yield();
        }
    }
    const auto end = SteadyClock::now();
    bytes = static_cast<int64_t>(std::filesystem::file_size(Files().root + paths[0]));
    service->Stop();
    service->release();
    const auto requests = static_cast<double>(state.iterations() * paths.size());
    state.SetBytesProcessed(static_cast<int64_t>(requests) * bytes);
    state.SetItemsProcessed(static_cast<int64_t>(requests));
    state.counters["us_per_request"] =
        std::chrono::duration<double, std::micro>(end - begin).count() / requests;
}
BENCHMARK(BM_ServiceRead)->Arg(0)->Arg(1)->ArgName("large")->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RawRead(benchmark::State& state) {
    const std::vector<std::string>& paths = Files().Of(static_cast<int>(state.range(0)));
    std::vector<char> buffer(1 << 20);
    int64_t bytes = 0;
    const auto begin = SteadyClock::now();
    for (auto _ : state) {
        for (const std::string& path : paths) {
            const std::string full = Files().root + path;
            const int fd = ::open(full.c_str(), O_RDONLY);
            if (fd < 0) {
                state.SkipWithError("open failed");
                return;
            }
            const ssize_t n = ::read(fd, buffer.data(), buffer.size());
            ::close(fd);
            benchmark::DoNotOptimize(buffer.data());
            bytes = n;
        }
    }
    const auto end = SteadyClock::now();
    const auto requests = static_cast<double>(state.iterations() * paths.size());
    state.SetBytesProcessed(static_cast<int64_t>(requests) * bytes);
    state.SetItemsProcessed(static_cast<int64_t>(requests));
    state.counters["us_per_request"] =
        std::chrono::duration<double, std::micro>(end - begin).count() / requests;
}
BENCHMARK(BM_RawRead)->Arg(0)->Arg(1)->ArgName("large")->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// One batch through the service and one of open/read/close per iteration,
// so both see the same machine load; ratio is the service's time per file
// over the plain read's (lower is better).
void BM_RequestVsRead(benchmark::State& state) {
    const std::vector<std::string>& paths = Files().Of(static_cast<int>(state.range(0)));
    kite::ResService* service = MakeService();
    std::vector<std::string> full;
    for (const std::string& path : paths) full.push_back(Files().root + path);
    std::vector<char> buffer(1 << 20);
    double serviceSeconds = 0;
    double readSeconds = 0;
    for (auto _ : state) {
        auto t0 = SteadyClock::now();
        std::atomic<int> delivered{0};
        for (const std::string& path : paths)
            service->RequestAsyncLoad(path.c_str(), new CheapListener(&delivered), 0,
                                      kite::RES_REQUEST_LOCAL, 0, "");
        while (delivered.load(std::memory_order_relaxed) < static_cast<int>(paths.size())) {
            service->update(0.f);
            std::this_thread::yield();
        }
        serviceSeconds += std::chrono::duration<double>(SteadyClock::now() - t0).count();
        t0 = SteadyClock::now();
        for (const std::string& file : full) {
            const int fd = ::open(file.c_str(), O_RDONLY);
            if (fd < 0) {
                state.SkipWithError("open failed");
                break;
            }
            benchmark::DoNotOptimize(::read(fd, buffer.data(), buffer.size()));
            ::close(fd);
        }
        readSeconds += std::chrono::duration<double>(SteadyClock::now() - t0).count();
    }
    service->Stop();
    service->release();
    const double files = static_cast<double>(state.iterations() * paths.size());
    if (files > 0 && readSeconds > 0) {
        state.counters["service_us"] = serviceSeconds * 1e6 / files;
        state.counters["read_us"] = readSeconds * 1e6 / files;
        state.counters["ratio"] = serviceSeconds / readSeconds;
    }
}
BENCHMARK(BM_RequestVsRead)->Arg(0)->Arg(1)->ArgName("large")->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

double ThreadCpuMicros() {
    timespec now;
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return now.tv_sec * 1e6 + now.tv_nsec / 1e3;
}

double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// Every frame of delivering a backlog of 10,000 small results, the worker
// done before the first frame. The time box runs on the wall clock, so a
// frame in which this thread was preempted overshoots it; the thread's CPU
// time per frame shows what the service itself spent.
void BM_UpdateFrame(benchmark::State& state) {
    const std::vector<std::string>& paths = Files().small;
    std::vector<double> frames, cpu;
    for (auto _ : state) {
        kite::ResService* service = MakeService();
        std::atomic<int> delivered{0};
        for (const std::string& path : paths)
            service->RequestAsyncLoad(path.c_str(), new CheapListener(&delivered), 0,
                                      kite::RES_REQUEST_LOCAL, 0, "");
        while (service->CompletedCountForTest() < paths.size()) std::this_thread::yield();
        while (delivered.load(std::memory_order_relaxed) < static_cast<int>(paths.size())) {
            const auto start = SteadyClock::now();
            const double cpuStart = ThreadCpuMicros();
            service->update(0.f);
            cpu.push_back(ThreadCpuMicros() - cpuStart);
            frames.push_back(std::chrono::duration<double, std::micro>(SteadyClock::now() - start).count());
        }
        service->Stop();
        service->release();
    }
    state.counters["frames"] = static_cast<double>(frames.size());
    state.counters["median_us"] = Median(frames);
    state.counters["max_us"] = frames.empty() ? 0 : *std::max_element(frames.begin(), frames.end());
    state.counters["median_cpu_us"] = Median(cpu);
    state.counters["max_cpu_us"] = cpu.empty() ? 0 : *std::max_element(cpu.begin(), cpu.end());
}
BENCHMARK(BM_UpdateFrame)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
