// The resource service's HTTP workers against the loopback test server: the
// version check that decides between the pack and a download, the "v1"
// query, the digest and version-list checks, storing, retries in engine
// time, CGI requests and the download statistics.
//
// The packs here are in memory, with versions set per path, so each case
// shows what was fetched and what was stored without pack files.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/common/md5/md5cpp.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/basefilepack.h"
#include "kite/resource/memtool.h"
#include "tests/support/fake_clock.h"
#include "tests/support/http_test_server.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using namespace std::chrono_literals;
using test::HttpExchange;
using test::HttpReply;
using test::HttpResponse;
using test::HttpTestServer;

// A versioned pack in memory: per path a listed and a stored version (0 for
// none) and the stored bytes.
class MemoryPack : public BaseFilePack {
public:
    struct File {
        int listed = 0;
        int stored = 0;
        std::string bytes;
    };
    explicit MemoryPack(const std::string& name) : BaseFilePack(name) {}

    void Set(const std::string& path, int listed, int stored, const std::string& bytes = "LOCAL") {
        std::lock_guard<std::mutex> lock(m_lock);
        m_files[path] = File{listed, stored, bytes};
    }
    File Get(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_files[path];
    }

    bool IsFileInPack(const std::string& path) override { return MatchesVirtualRoot(path); }
    void QueryVersionInfo(const RealPathInfo& info, bool& localExist, int& localVersion, std::string&,
                          bool& remoteExist, int& remoteVersion, bool& listLoaded) override {
        File f = Get(info.path);
        localExist = f.stored != 0;
        localVersion = f.stored;
        remoteExist = f.listed != 0;
        remoteVersion = f.listed;
        listLoaded = true;
    }
    ResLoadInfo ReadFile(const RealPathInfo& info) override {
        File f = Get(info.path);
        ResLoadInfo out;
        out.path_info = info;
        out.load_result = kResLoadFailed;
        if (f.stored && MemTool::MallocResLoadInfo(out, static_cast<int>(f.bytes.size()))) {
            std::memcpy(out.data, f.bytes.data(), f.bytes.size());
            out.load_result = kResLoadOk;
        }
        return out;
    }
    bool WriteFile(const RealPathInfo& info, const unsigned char* data, int length, int version,
                   const std::string&) override {
        std::lock_guard<std::mutex> lock(m_lock);
        File& f = m_files[info.path];
        f.stored = version;
        f.bytes.assign(reinterpret_cast<const char*>(data), static_cast<size_t>(length));
        return true;
    }
    bool CheckNeedUpdateFiles(std::vector<RealPathInfo>&) override { return false; }

private:
    std::mutex m_lock;
    std::map<std::string, File> m_files;
};

struct Result {
    int code = -1;
    std::string bytes;
};

class ResultListener final : public IResourceLoadListner {
public:
    explicit ResultListener(std::function<void(const Result&)> done) : m_done(std::move(done)) {}
    void ParserResource(ResLoadInfo&) override {}
    void OperationCompleted(uint64_t, ResLoadInfo& info) override {
        Result r;
        r.code = info.load_result;
        if (info.data) r.bytes.assign(reinterpret_cast<const char*>(info.data), static_cast<size_t>(info.data_len));
        m_done(r);
    }
    void Free() override { delete this; }

private:
    std::function<void(const Result&)> m_done;
};

std::string Md5Text(const std::string& bytes) {
    unsigned char digest[16];
    MD5_buffer(digest, bytes.data(), static_cast<unsigned int>(bytes.size()));
    std::string text;
    MD52String(digest, text);
    return text;
}

class DownloadTest : public testing::Test {
protected:
    void SetUp() override {
        server = std::make_unique<HttpTestServer>([this](const HttpExchange& request) {
            std::lock_guard<std::mutex> lock(replyLock);
            return reply(request);
        });
        ASSERT_TRUE(server->ok());
        service = new ResService(1);
        service->SetEngineTimeSource([this] { return engineTime.load(); });
        service->SetRemoteUrlPath(server->Url("/remote"));
        pack = new MemoryPack("v");
        pack->SetVirtualRootPathList({"/res"});
        service->RegisterFilePack("v", pack);
        ASSERT_TRUE(service->Start());
        service->StartHttpThread(2);
    }
    void TearDown() override {
        service->Stop();
        service->release();
    }
    void Serve(std::function<HttpReply(const HttpExchange&)> handler) {
        std::lock_guard<std::mutex> lock(replyLock);
        reply = std::move(handler);
    }
    // Delivers frames until the request's listener has been called.
    Result Load(const char* path, ResRequestType type, ResHttpRetryType retry = 0, const std::string& md5 = "",
                const std::function<void()>& eachFrame = {}) {
        std::atomic<bool> done{false};
        Result result;
        service->RequestAsyncLoad(path, new ResultListener([&](const Result& r) {
                                      result = r;
                                      done = true;
                                  }),
                                  0, type, retry, md5);
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!done && std::chrono::steady_clock::now() < deadline) {
            if (eachFrame) eachFrame();
            service->update(0.016f);
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_TRUE(done.load()) << path;
        return result;
    }

    std::mutex replyLock;
    std::function<HttpReply(const HttpExchange&)> reply = [](const HttpExchange&) {
        return HttpReply::Of(HttpResponse(200, "REMOTE"));
    };
    std::unique_ptr<HttpTestServer> server;
    std::atomic<uint32_t> engineTime{100000};
    ResService* service = nullptr;
    MemoryPack* pack = nullptr;
};

// Whether the pack or the server serves a file, and what is stored.
TEST_F(DownloadTest, VersionsDecideBetweenPackAndDownload) {
    const std::string good = "REMOTE";
    const struct {
        const char* name;
        const char* path;
        int listed, stored;
        int status;               // what the server answers
        std::string body;
        std::string md5;          // expected digest given with the request
        int result;
        const char* target;       // request seen by the server; null: none
        int storedAfter;
        const char* delivered;
    } cases[] = {
        {"current", "/res/a.png", 7, 7, 200, good, "", kResLoadOk, nullptr, 7, "LOCAL"},
        {"outdated", "/res/b.png", 7, 6, 200, good, "", kResLoadOk, "/remote/res/b.png?v1=7", 7, "REMOTE"},
        {"unlisted", "/res/c.png", 0, 6, 200, good, "", kResLoadQueued, nullptr, 6, ""},
        {"missing", "/res/d.png", 0, 0, 200, good, "", kResLoadQueued, nullptr, 0, ""},
        {"not found", "/res/e.png", 7, 6, 404, good, "", kResLoadHttpFailed, "/remote/res/e.png?v1=7", 6, ""},
        {"unavailable", "/res/f.png", 7, 6, 503, good, "", kResLoadHttpFailed, "/remote/res/f.png?v1=7", 6, ""},
        {"digest differs", "/res/g.png", 7, 6, 200, "twelve bytes", Md5Text("other"), kResLoadHttpFailed,
         "/remote/res/g.png?v1=7", 6, ""},
        {"digest matches in lower case", "/res/h.png", 7, 6, 200, good, Md5Text(good), kResLoadOk,
         "/remote/res/h.png?v1=7", 7, "REMOTE"},
        {"version list of the wrong kind", "/res/i.wvf", 7, 6, 200, "WVFX....", "", kResLoadFailed,
         "/remote/res/i.wvf?v1=7", 6, ""},
        {"version list", "/res/j.wvf", 7, 6, 200, std::string("WVF\0list", 8), "", kResLoadOk,
         "/remote/res/j.wvf?v1=7", 7, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pack->Set(c.path, c.listed, c.stored);
        Serve([&c](const HttpExchange&) { return HttpReply::Of(HttpResponse(c.status, c.body)); });
        const size_t before = server->Requests().size();
        const Result r = Load(c.path, RES_REQUEST_HTTP, 0, c.md5);
        EXPECT_EQ(r.code, c.result);
        if (c.delivered) {
            EXPECT_EQ(r.bytes, c.delivered);
        }
        const auto requests = server->Requests();
        if (c.target) {
            ASSERT_EQ(requests.size(), before + 1);
            EXPECT_EQ(requests.back().target, c.target);
        } else {
            EXPECT_EQ(requests.size(), before);
        }
        const MemoryPack::File f = pack->Get(c.path);
        EXPECT_EQ(f.stored, c.storedAfter);
        EXPECT_EQ(f.bytes, c.storedAfter == c.listed && c.target ? c.body : std::string("LOCAL"));
    }
}

// A failing download is tried retry + 1 times, each retry at least 5,000 ms
// of engine time after the attempt before it, then completes with 5; the
// final success of a later attempt stores the file.
TEST_F(DownloadTest, RetriesWaitInEngineTime) {
    std::atomic<int> failures{3};
    std::mutex timesLock;
    std::vector<uint32_t> attemptTimes;
    Serve([&](const HttpExchange&) {
        {
            std::lock_guard<std::mutex> lock(timesLock);
            attemptTimes.push_back(engineTime.load());
        }
        if (failures-- > 0) return HttpReply::Of(HttpResponse(503, "busy"));
        return HttpReply::Of(HttpResponse(200, "FRESH"));
    });
    auto step = [&] { engineTime += 100; };

    pack->Set("/res/r.png", 7, 6);
    Result r = Load("/res/r.png", RES_REQUEST_HTTP, 2, "", step);
    EXPECT_EQ(r.code, kResLoadHttpFailed);
    {
        std::lock_guard<std::mutex> lock(timesLock);
        ASSERT_EQ(attemptTimes.size(), 3u);
        for (size_t i = 1; i < attemptTimes.size(); ++i)
            EXPECT_GE(attemptTimes[i] - attemptTimes[i - 1], ResService::kRetryDelayMillis);
    }
    EXPECT_EQ(pack->Get("/res/r.png").stored, 6);

    // One failure left, one retry allowed: the second attempt stores it.
    r = Load("/res/r.png", RES_REQUEST_HTTP, 1, "", step);
    EXPECT_EQ(r.code, kResLoadOk);
    EXPECT_EQ(r.bytes, "FRESH");
    EXPECT_EQ(pack->Get("/res/r.png").stored, 7);

    // Retry count 0: delivered at once after one failure.
    failures = 1;
    pack->Set("/res/s.png", 7, 6);
    const size_t before = server->Requests().size();
    r = Load("/res/s.png", RES_REQUEST_HTTP, 0);
    EXPECT_EQ(r.code, kResLoadHttpFailed);
    EXPECT_EQ(server->Requests().size(), before + 1);
}

// A truncated body fails the attempt and leaves the stored copy; the retry
// stores the whole file.
TEST_F(DownloadTest, TruncatedBodyStoresNothing) {
    std::atomic<int> calls{0};
    const std::string whole(1000, 'x');
    Serve([&](const HttpExchange&) {
        if (calls++ == 0)
            return HttpReply::Of("HTTP/1.1 200 OK\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'x'));
        return HttpReply::Of(HttpResponse(200, whole));
    });
    pack->Set("/res/t.png", 7, 6);
    test::LogCapture cap;
    Result r = Load("/res/t.png", RES_REQUEST_HTTP, 1, "", [&] { engineTime += 200; });
    EXPECT_EQ(calls.load(), 2);
    EXPECT_TRUE(cap.Contains("SendHttpResRequest [/res/t.png] fail"));
    EXPECT_EQ(r.code, kResLoadOk);
    EXPECT_EQ(pack->Get("/res/t.png").bytes, whole);
}

// A stop reaches a worker stuck in a stalled download; the stopped attempt
// waits in the retry queue and completes once, whole, when workers run again.
TEST_F(DownloadTest, StopEndsAStalledDownloadWhichResumesAfterRestart) {
    const std::string whole(1000, 'y');
    std::atomic<int> calls{0};
    Serve([&](const HttpExchange&) {
        HttpReply r = HttpReply::Of(HttpResponse(200, whole));
        if (calls++ == 0) {
            r.stallAt = r.bytes.size() - 600;
            r.stallMs = 30000;
        }
        return r;
    });
    pack->Set("/res/u.png", 7, 6);
    std::atomic<int> completions{0};
    Result result;
    service->RequestAsyncLoad("/res/u.png", new ResultListener([&](const Result& r) {
                                  result = r;
                                  ++completions;
                              }),
                              0, RES_REQUEST_HTTP, 1, "");
    ASSERT_TRUE(server->WaitRequests(1));
    std::this_thread::sleep_for(100ms);
    const auto before = std::chrono::steady_clock::now();
    service->StopHttpThread();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    EXPECT_EQ(pack->Get("/res/u.png").stored, 6);

    engineTime += 10000;
    service->StartHttpThread(2);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (completions == 0 && std::chrono::steady_clock::now() < deadline) {
        service->update(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    for (int i = 0; i < 20; ++i) service->update(0.016f);
    EXPECT_EQ(completions.load(), 1);
    EXPECT_EQ(result.code, kResLoadOk);
    EXPECT_EQ(pack->Get("/res/u.png").bytes, whole);
    EXPECT_EQ(calls.load(), 2);
}

// Stop with downloads in flight joins the workers before it ends the
// listeners: each is freed once and never called afterwards (a call after
// Free would be a use after free under the sanitizer).
TEST_F(DownloadTest, StopDuringDownloadsFreesEveryListenerOnce) {
    Serve([](const HttpExchange&) {
        HttpReply r = HttpReply::Of(HttpResponse(200, std::string(1000, 'z')));
        r.stallAt = 100;
        r.stallMs = 30000;
        return r;
    });
    std::atomic<int> completions{0}, frees{0};
    struct Counting final : IResourceLoadListner {
        std::atomic<int>& completions;
        std::atomic<int>& frees;
        Counting(std::atomic<int>& c, std::atomic<int>& f) : completions(c), frees(f) {}
        void ParserResource(ResLoadInfo&) override {}
        void OperationCompleted(uint64_t, ResLoadInfo&) override { ++completions; }
        void Free() override {
            ++frees;
            delete this;
        }
    };
    for (int i = 0; i < 4; ++i) {
        const std::string path = "/res/stop" + std::to_string(i) + ".png";
        pack->Set(path, 7, 6);
        service->RequestAsyncLoad(path.c_str(), new Counting(completions, frees), 0, RES_REQUEST_HTTP, 3, "");
    }
    ASSERT_TRUE(server->WaitRequests(2));
    const auto before = std::chrono::steady_clock::now();
    service->Stop();
    EXPECT_LT(std::chrono::steady_clock::now() - before, 2s);
    service->update(0.016f);
    EXPECT_EQ(frees.load(), 4);
    EXPECT_EQ(completions.load(), 0);
}

// A CGI request goes to the directory of its URL with its own pairs, in
// order, and no "v1".
TEST_F(DownloadTest, CgiRequestSendsItsPairsWithoutVersion) {
    Serve([](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "config")); });
    HttpRequestInfo description;
    std::snprintf(description.url, sizeof description.url, "%s", server->Url("/dir/index.php").c_str());
    std::snprintf(description.cgi_name, sizeof description.cgi_name, "mobile_config.php");
    description.param_count = 2;
    std::snprintf(description.param_names[0], 64, "a");
    std::snprintf(description.param_values[0], 512, "1");
    std::snprintf(description.param_names[1], 64, "b");
    std::snprintf(description.param_values[1], 512, "2");

    std::atomic<bool> done{false};
    Result result;
    service->AsyncHttpRequest(description, new ResultListener([&](const Result& r) {
                                  result = r;
                                  done = true;
                              }),
                              false, nullptr, false, 0, "");
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (!done && std::chrono::steady_clock::now() < deadline) {
        service->update(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_TRUE(done.load());
    EXPECT_EQ(result.code, kResLoadOk);
    EXPECT_EQ(result.bytes, "config");
    ASSERT_EQ(server->Requests().size(), 1u);
    EXPECT_EQ(server->Requests()[0].target, "/dir/mobile_config.php?a=1&b=2");
}

// Overall speed is bytes over the milliseconds since the start; the current
// speed the mean of the five latest one-second samples.
TEST(DownloadStatisticsTest, SpeedsFollowTheStatisticsTimer) {
    test::FakeClock clock;
    ResService* service = new ResService(1);
    service->StartHttpThread(0);
    service->NotifyForDownSizeChange(40000, -1);
    clock.AdvanceMillis(1000);
    service->update(0.016f);
    service->NotifyForDownSizeChange(60000, -1);
    clock.AdvanceMillis(1000);
    service->update(0.016f);
    EXPECT_DOUBLE_EQ(service->GetCurrentDownSize(), 100000);
    EXPECT_NEAR(service->GetGloablSpeed(), 50, 0.01);
    EXPECT_NEAR(service->GetCurrentSpeed(), (40 + 60) / 5.0, 0.01);

    // A second start restarts the totals but keeps the samples.
    service->StartHttpThread(0);
    EXPECT_DOUBLE_EQ(service->GetCurrentDownSize(), 0);
    clock.AdvanceMillis(1000);
    service->update(0.016f);
    EXPECT_NEAR(service->GetCurrentSpeed(), (0 + 40 + 60) / 5.0, 0.01);
    service->ResetCalculateData();
    EXPECT_DOUBLE_EQ(service->GetCurrentSpeed(), 0);
    service->StopHttpThread();
    service->release();
}

}  // namespace
}  // namespace kite
