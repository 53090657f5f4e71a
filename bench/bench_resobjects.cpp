// Resource objects over the resource service against the bare service:
//   10,000 loose files of 4 KiB loaded through a manager's AsyncLoad, copied
//   into each object's raw stream and presented synchronously (a byte sum),
//   delivered by the service's and the manager's updates on this thread; vs
//   RequestAsyncLoad of the same files with listeners that only count.
// And one timed-release pass over 10,000 due entries whose objects users
// still hold (so none is released): without a delay memory the pass walks
// and drops them all; with one it walks them and keeps them, frame after
// frame. Baseline: walking a std::multimap of 10,000 entries.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/resource/ByteBuffer.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/CCResService.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
// kCount sets the number of files FileSet writes, the number of objects HeldQueue holds and the
// divisor in ReportPerObject, so all three change together.
constexpr int kCount = 10000;

struct FileSet {
    std::string root;
    std::vector<std::string> paths;  // "/res/o/<n>.bin", 4 KiB

    FileSet() {
        std::string pattern = (std::filesystem::temp_directory_path() / "kite-bench-XXXXXX").string();
        // mkdtemp rewrites the XXXXXX in pattern's own buffer, so on success the made folder name
        // is read back from pattern itself.
        root = ::mkdtemp(pattern.data()) ? pattern : std::string();
        std::filesystem::create_directories(root + "/res/o");
        const std::string body(4096, 'o');
        for (int i = 0; i < kCount; ++i) {
            paths.push_back("/res/o/" + std::to_string(i) + ".bin");
            // The unnamed stream writes and closes within the statement; paths stay relative to
            // root because the service resolves them against its game root path.
            std::ofstream(root + paths.back(), std::ios::binary) << body;
        }
    }
    ~FileSet() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
};

// Built on first use by whichever benchmark runs first and removed at process exit, so the 10,000
// files are written once per process.
const FileSet& Files() {
    static FileSet files;
    return files;
}

class SumObj final : public kite::ResObj {
public:
    SumObj(const std::string& path, kite::ResObjManager* manager) : ResObj(path.c_str(), manager) {}
    // Only the first and last bytes of the copied raw stream are read; DoNotOptimize keeps that
    // read from being dropped.
    void PresentImpl() override {
        const kite::ByteBuffer* stream = GetOrgResStream();
        if (stream && stream->size()) m_sum = stream->contents()[0] + stream->contents()[stream->size() - 1];
        benchmark::DoNotOptimize(m_sum);
    }

private:
    int m_sum = 0;
};

class SumManager final : public kite::ResObjManager {
public:
    // A name already registered returns its existing object, so a repeated request for a path
    // shares one object. A new object gets the next handle, and its retain is matched by
    // autorelease, which gives it back when the pool is popped.
    kite::ResObj* Create(const std::string& name) override {
        if (kite::ResObj* existing = GetByName(name)) return existing;
        auto* object = new SumObj(name, this);
        object->SetHandle(GetNextResourceHandle());
        object->retain();
        object->autorelease();
        AddResource(object);
        return object;
    }
};

class CountListner final : public kite::ResObj::Listner {
public:
    explicit CountListner(int* done) : m_done(done) {}
    // Only objects that report IsOk add to done, so a failed load is never counted.
    void OnPreparedCompleted(kite::ResObj* object) override { *m_done += object->IsOk() ? 1 : 0; }
    // Free deletes the listener, so each one must be made with new and handed over.
    void Free() override { delete this; }

private:
    int* m_done;
};

class CountServiceListener final : public kite::IResourceLoadListner {
public:
    explicit CountServiceListener(int* done) : m_done(done) {}
    void ParserResource(kite::ResLoadInfo&) override {}
    // Counts only results that carry data; ParserResource does nothing, leaving the cost to the
    // service.
    void OperationCompleted(uint64_t, kite::ResLoadInfo& info) override { *m_done += info.data ? 1 : 0; }
    void Free() override { delete this; }

private:
    int* m_done;
};

// Maps "/res" to loose files below the FileSet root, so a request for "/res/o/7.bin" reads the
// file written there. Start runs before returning, so requests can be served at once.
kite::ResService* MakeService() {
    auto* service = new kite::ResService(1);
    service->SetGameRootPath(Files().root);
    service->AddDevelopFilePack("/res", "loose");
    service->Start();
    return service;
}

// For example, 3 iterations make 30,000 objects; 60 ms spent gives 2 µs per object.
void ReportPerObject(benchmark::State& state, SteadyClock::duration spent) {
    const double objects = static_cast<double>(state.iterations()) * kCount;
    state.SetItemsProcessed(static_cast<int64_t>(objects));
    state.counters["us_per_object"] = std::chrono::duration<double, std::micro>(spent).count() / objects;
}

// A fresh manager every round, so every object is made, requested, copied
// and presented; the frame ends with the pool drain the director does.
void BM_ObjectLoad(benchmark::State& state) {
    const std::vector<std::string>& paths = Files().paths;
    kite::ResService* service = MakeService();
    SteadyClock::duration spent{};
    for (auto _ : state) {
        const auto begin = SteadyClock::now();
        // A new manager every round keeps Create from ever finding an existing object.
        auto* manager = new SumManager();
        int done = 0;
        for (const std::string& path : paths) {
            kite::ResObj* object = nullptr;
            manager->AsyncLoad(path, new CountListner(&done), &object, kite::ResObj::kDefaultPriority,
                               kite::ResObj::kNoLoadTimeout, false);
        }
        // Each pass delivers the service's results, lets the manager present them and drains the
        // pool as a frame would; the yield leaves the core to the worker.
        while (done < kCount) {
            service->update(0.f);
            manager->update(0.f);
            kite::CCPoolManager::sharedPoolManager()->pop();
            std::this_thread::yield();
        }
        spent += SteadyClock::now() - begin;
        // The manager's release falls outside the timed span, so tearing down 10,000 objects is
        // not counted.
        state.PauseTiming();
        manager->release();
        state.ResumeTiming();
    }
    service->Stop();
    service->release();
    ReportPerObject(state, spent);
}
BENCHMARK(BM_ObjectLoad)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_BareRequest(benchmark::State& state) {
    const std::vector<std::string>& paths = Files().paths;
    kite::ResService* service = MakeService();
    SteadyClock::duration spent{};
    for (auto _ : state) {
        const auto begin = SteadyClock::now();
        int done = 0;
        for (const std::string& path : paths)
            service->RequestAsyncLoad(path.c_str(), new CountServiceListener(&done), kite::ResObj::kDefaultPriority,
                                      kite::RES_REQUEST_LOCAL, 0, "");
        while (done < kCount) {
            service->update(0.f);
            std::this_thread::yield();
        }
        spent += SteadyClock::now() - begin;
    }
    service->Stop();
    service->release();
    ReportPerObject(state, spent);
}
BENCHMARK(BM_BareRequest)->MinTime(2)->Unit(benchmark::kMillisecond)->UseRealTime();

// 10,000 objects that users hold, each queued once, all due.
struct HeldQueue {
    SumManager* manager = new SumManager();
    std::vector<kite::ResObj*> objects;

    HeldQueue() {
        // Time and memory readings come from these fixed lambdas for the whole benchmark; the
        // destructor sets both sources back to null.
        kite::ResObjManager::SetEngineTimeSource([] { return 1000000u; });
        kite::ResObjManager::SetMemoryUsageSource([] { return uint64_t(1) << 40; });
        kite::ResObjManager::ResetMemoryGate();
        for (int i = 0; i < kCount; ++i) {
            objects.push_back(manager->Create("/q/" + std::to_string(i)));
            // This extra retain is the user's hold that keeps the timed pass from releasing the
            // object.
            objects.back()->retain();
        }
        // Draining the pool gives back the autoreleases Create made before any pass runs.
        kite::CCPoolManager::sharedPoolManager()->pop();
    }
    ~HeldQueue() {
        for (kite::ResObj* object : objects) object->release();
        manager->release();
        kite::ResObjManager::SetEngineTimeSource(nullptr);
        kite::ResObjManager::SetMemoryUsageSource(nullptr);
    }
    void Fill() {
        for (size_t i = 0; i < objects.size(); ++i)
            manager->AddToTimedReleaseQueue(objects[i], static_cast<uint32_t>(i));
    }
};

void BM_TimedPass(benchmark::State& state) {
    const bool delayMemory = state.range(0) != 0;
    HeldQueue queue;
    // With a delay memory the entries survive every pass, so one fill serves all iterations;
    // without one, each pass drops them, so each iteration refills them untimed.
    if (delayMemory) {
        queue.manager->SetDelayMem(1);
        queue.Fill();
    }
    for (auto _ : state) {
        if (!delayMemory) {
            state.PauseTiming();
            queue.Fill();
            state.ResumeTiming();
        }
        queue.manager->update(0.f);
    }
    // The queue size after the last pass shows which case ran: entries kept with a delay memory,
    // dropped without one.
    state.counters["entries_left"] = static_cast<double>(queue.manager->TimedQueueSizeForTest());
}
BENCHMARK(BM_TimedPass)->Arg(0)->Arg(1)->ArgName("delay_memory")->Unit(benchmark::kMicrosecond);

void BM_MultimapWalk(benchmark::State& state) {
    std::multimap<uint32_t, uint32_t> entries;
    for (uint32_t i = 0; i < kCount; ++i) entries.emplace(i, i + 1);
    for (auto _ : state) {
        uint64_t sum = 0;
        // The bound of 1000000 is the fixed engine time above; every key from 0 to 9,999 is below
        // it, so all entries are visited.
        for (auto it = entries.begin(); it != entries.end() && it->first < 1000000u; ++it) sum += it->second;
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(BM_MultimapWalk)->Unit(benchmark::kMicrosecond);

}  // namespace
