// The resource service's HTTP workers against the loopback test server: the
// version check that decides between the pack and a download, the "v1"
// query, the digest and version-list checks, storing, retries in engine
// time, stopping, CGI requests and the download statistics.
//
// Each test copies the "client" fixture tree (raw packs "media" for /res and
// "version" for /version, written by kite_packtool) into a scratch folder,
// and the server answers from the "server" tree, with faults set per path.
// What a case fetched shows in the server's request lines; what it stored in
// the pack's body file and index row.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/common/md5/md5cpp.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/memtool.h"
#include "tests/support/fake_clock.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/http_test_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using namespace std::chrono_literals;
using test::HttpExchange;
using test::HttpFault;
using test::HttpFileTree;
using test::HttpReply;
using test::HttpTestServer;

const std::string kFixtures = KITE_DOWNLOAD_FIXTURE_DIR;

struct Result {
    int code = -1;
    bool hasData = false;
    std::string bytes;
};

class ResultListener final : public IResourceLoadListner {
public:
    explicit ResultListener(std::function<void(const Result&)> done) : m_done(std::move(done)) {}
    void ParserResource(ResLoadInfo&) override {}
    void OperationCompleted(uint64_t, ResLoadInfo& info) override {
        Result r;
        r.code = info.load_result;
        r.hasData = info.data != nullptr;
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

std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A level-4 line holding the text.
bool Logged(const test::LogCapture& cap, const std::string& text) {
    for (const auto& line : cap.Lines())
        if (line.level == kLogInfo && line.text.find(text) != std::string::npos) return true;
    return false;
}

std::string Get(const std::string& target) { return "GET " + target + " HTTP/1.1"; }

class DownloadTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        std::filesystem::copy(kFixtures + "/client", scratch.path(), std::filesystem::copy_options::recursive);
        server = std::make_unique<HttpTestServer>([this](const HttpExchange& request) {
            {
                std::lock_guard<std::mutex> lock(attemptLock);
                attemptTimes[request.target.substr(0, request.target.find('?'))].push_back(engineTime.load());
            }
            return tree.Answer(request);
        });
        ASSERT_TRUE(server->ok());
        service = new ResService(1);
        service->SetEngineTimeSource([this] { return engineTime.load(); });
        service->SetGameRootPath(scratch.path());
        service->SetRemoteUrlPath(server->Url());
        service->AddRawFilePack("/res", "media");
        service->AddRawFilePack("/version", "version");
        ASSERT_TRUE(service->Start());
        service->StartHttpThread(workers);
    }
    void TearDown() override {
        if (service) {
            service->Stop();
            service->release();
        }
        MemTool::SetFailAboveForTest(-1);
    }

    // Delivers frames (each after `eachFrame`) until the request's listener
    // has been called, for at most 10 s.
    Result Load(const std::string& path, ResRequestType type, ResHttpRetryType retry = 0,
                const std::string& md5 = "", const std::function<void()>& eachFrame = {}, int64_t size = -1) {
        std::atomic<bool> done{false};
        Result result;
        service->RequestAsyncLoad(path.c_str(), new ResultListener([&](const Result& r) {
                                      result = r;
                                      done = true;
                                  }),
                                  0, type, retry, md5, size);
        Pump([&] { return done.load(); }, eachFrame);
        EXPECT_TRUE(done.load()) << path;
        return result;
    }
    void Pump(const std::function<bool()>& until, const std::function<void()>& eachFrame = {}) {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (!until() && std::chrono::steady_clock::now() < deadline) {
            if (eachFrame) eachFrame();
            service->update(0.016f);
            std::this_thread::sleep_for(1ms);
        }
    }
    int LocalVersion(const std::string& path) {
        int remote = -1, local = -1;
        service->QueryVersionInfo(path.rfind("/version", 0) == 0 ? "version" : "media", path.c_str(), remote, local);
        return local;
    }
    std::string StoredBody(const std::string& path) { return test::ScratchDir::ReadAll(scratch / path); }
    std::vector<std::string> Lines() { return server->RequestLines(); }
    std::vector<uint32_t> Attempts(const std::string& path) {
        std::lock_guard<std::mutex> lock(attemptLock);
        return attemptTimes[path];
    }

    unsigned workers = 2;
    test::ScratchDir scratch;
    HttpFileTree tree{kFixtures + "/server"};
    std::mutex attemptLock;
    std::map<std::string, std::vector<uint32_t>> attemptTimes;  // engine time of each request, by path
    std::atomic<uint32_t> engineTime{100000};
    std::unique_ptr<HttpTestServer> server;
    ResService* service = nullptr;
};

// ---------------------------------------------------------------------------
// One request each: whether the pack or the server serves it, and what is
// stored. The fixture lists /res/a.png with 7 and stores it with 7; b.png is
// stored with 6 and listed with 7; unlisted.png is stored but not listed.

struct Case {
    const char* name;
    const char* path;
    ResRequestType type;
    std::function<void(HttpFileTree&)> faults;
    std::string md5;            // given with the request
    int result;
    const char* fetched;        // the one request line; null: no exchange
    int versionAfter;           // index row afterwards
    std::string deliveredFile;  // expected delivery: this server file; "" = see `delivered`
    std::string delivered;
    bool storedAsServed;        // the body file equals the server's file
    bool removeBody = false;    // delete the stored body file first
};

const std::string kOldB = "b.png as stored, version 6";
const std::string kTwelve = "twelve bytes";

const Case kCases[] = {
    {"listed 7, stored 7, local kind", "/res/a.png", RES_REQUEST_LOCAL, {}, "", kResLoadOk, nullptr, 7, "",
     "a.png as stored, version 7", false},
    {"listed 7, stored 7, versioned kind", "/res/a.png", RES_REQUEST_HTTP, {}, "", kResLoadOk, nullptr, 7, "",
     "a.png as stored, version 7", false},
    {"listed 7, stored 6", "/res/b.png", RES_REQUEST_LOCAL, {}, "", kResLoadOk, "/res/b.png?v1=7", 7,
     "/res/b.png", "", true},
    {"xml delivered inflated, stored as downloaded", "/res/ui/c.xml", RES_REQUEST_LOCAL, {}, "", kResLoadOk,
     "/res/ui/c.xml?v1=7", 7, "", "<ui version=\"7\"><button name=\"ok\" x=\"10\" y=\"20\"/></ui>", true},
    {"listed 7, stored 7, body file gone", "/res/a.png", RES_REQUEST_HTTP, {}, "", kResLoadQueued, nullptr, 7, "",
     "", false, true},
    {"unlisted", "/res/unlisted.png", RES_REQUEST_HTTP, {}, "", kResLoadQueued, nullptr, 6, "", "", false},
    {"not found", "/res/nf.png", RES_REQUEST_HTTP, {}, "", kResLoadHttpFailed, "/res/nf.png?v1=7", 6, "", "",
     false},
    {"unavailable", "/res/b.png", RES_REQUEST_HTTP,
     [](HttpFileTree& t) { t.SetFault("/res/b.png", HttpFault::Status(503)); }, "", kResLoadHttpFailed,
     "/res/b.png?v1=7", 6, "", "", false},
    {"digest differs", "/res/b.png", RES_REQUEST_HTTP,
     [](HttpFileTree& t) { t.SetFault("/res/b.png", HttpFault::WrongBody(kTwelve)); }, Md5Text("b.png, version 7"),
     kResLoadHttpFailed, "/res/b.png?v1=7", 6, "", "", false},
    {"no digest given, no check", "/res/b.png", RES_REQUEST_HTTP,
     [](HttpFileTree& t) { t.SetFault("/res/b.png", HttpFault::WrongBody(kTwelve)); }, "", kResLoadOk,
     "/res/b.png?v1=7", 7, "", kTwelve, false},
    {"digest given in lower case", "/res/b.png", RES_REQUEST_HTTP, {}, Lower(Md5Text("b.png, version 7")),
     kResLoadOk, "/res/b.png?v1=7", 7, "/res/b.png", "", true},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class DownloadCaseTest : public DownloadTest, public testing::WithParamInterface<Case> {};

TEST_P(DownloadCaseTest, PackOrServer) {
    const Case& c = GetParam();
    if (c.faults) c.faults(tree);
    if (c.removeBody) std::filesystem::remove(scratch / c.path);
    const std::string oldBody = StoredBody(c.path);
    test::LogCapture cap;
    const Result r = Load(c.path, c.type, 0, c.md5);
    EXPECT_EQ(r.code, c.result);
    if (c.result == kResLoadOk) {
        EXPECT_EQ(r.bytes, c.deliveredFile.empty() ? c.delivered : tree.File(c.deliveredFile));
    } else {
        EXPECT_FALSE(r.hasData);
    }
    if (c.fetched) {
        EXPECT_EQ(Lines(), std::vector<std::string>{Get(c.fetched)});
    } else {
        EXPECT_TRUE(Lines().empty());
    }
    EXPECT_EQ(LocalVersion(c.path), c.versionAfter);
    if (c.storedAsServed) {
        EXPECT_EQ(StoredBody(c.path), tree.File(c.path));
    } else if (c.result == kResLoadOk && c.fetched) {
        EXPECT_EQ(StoredBody(c.path), c.delivered);
    } else {
        EXPECT_EQ(StoredBody(c.path), oldBody);
    }
    if (c.result == kResLoadQueued) {
        EXPECT_TRUE(Logged(cap, std::string(c.removeBody ? "ExcuteHttpResRequest Read Fail ["
                                                         : "ExcuteHttpResRequest version error [") +
                                    c.path + "]"));
    }
    // Only version lists, archives and the configuration have their steps
    // logged.
    EXPECT_FALSE(Logged(cap, "StepNotifyFun"));
    if (c.result == kResLoadHttpFailed) {
        EXPECT_TRUE(Logged(cap, std::string("SendHttpResRequest [") + c.path + "] fail"));
        EXPECT_TRUE(Logged(cap, std::string("res_load_info->request_type[2] path[") + c.path +
                                    "]   ExcuteHttpResRequest Fail"));
    }
}

INSTANTIATE_TEST_SUITE_P(Downloads, DownloadCaseTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// ---------------------------------------------------------------------------

// A failing download is tried retry + 1 times, each retry at least 5,000 ms
// of engine time after the attempt before it, and then completes with 5; a
// later success stores the file. The engine clock is stepped a second a
// frame, so no real time passes but the idle workers' waits, of which five
// workers shorten the longest.
class DownloadRetryTest : public DownloadTest {
protected:
    DownloadRetryTest() { workers = 5; }
};

TEST_F(DownloadRetryTest, RetriesWaitInEngineTime) {
    const struct {
        int retry;
        int failures;  // -1: every attempt
        size_t attempts;
        int result;
    } cases[] = {
        {6, -1, 7, kResLoadHttpFailed},
        {0, -1, 1, kResLoadHttpFailed},
        {6, 2, 3, kResLoadOk},
    };
    auto step = [&] { engineTime += 1000; };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "retry " << c.retry << ", failures " << c.failures);
        tree.SetFault("/res/b.png", HttpFault::Status(503, c.failures));
        {
            std::lock_guard<std::mutex> lock(attemptLock);
            attemptTimes.clear();
        }
        test::LogCapture cap;
        const Result r = Load("/res/b.png", RES_REQUEST_HTTP, c.retry, "", step);
        EXPECT_EQ(r.code, c.result);
        const std::vector<uint32_t> times = Attempts("/res/b.png");
        ASSERT_EQ(times.size(), c.attempts);
        for (size_t i = 1; i < times.size(); ++i)
            EXPECT_GE(times[i] - times[i - 1], ResService::kRetryDelayMillis) << "attempt " << i;
        EXPECT_EQ(LocalVersion("/res/b.png"), c.result == kResLoadOk ? 7 : 6);
        if (c.retry > 0) {
            EXPECT_TRUE(Logged(cap, "ExcuteHttpResRequest  iRetHttpReslut 0  /res/b.png  cur_retry_count 1 "));
            const std::string last = "ExcuteHttpResRequest_in_delay [/res/b.png]  result [" +
                                     std::to_string(c.result == kResLoadOk ? 1 : 0) + "]   retry_type[6]   "
                                     "cur_retry_count[" + std::to_string(c.attempts - 1) + "]";
            EXPECT_TRUE(Logged(cap, last)) << last;
        }
    }
}

// A body cut short (Content-Length 1000, 400 bytes, close) fails the attempt
// and leaves the old body and row; the retry stores the whole file.
TEST_F(DownloadTest, TruncatedBodyLeavesTheOldCopy) {
    tree.SetFault("/res/trunc.png", HttpFault::CutBody(400, 1));
    const std::string oldBody = StoredBody("res/trunc.png");
    test::LogCapture cap;
    std::atomic<bool> done{false};
    Result result;
    service->RequestAsyncLoad("/res/trunc.png", new ResultListener([&](const Result& r) {
                                  result = r;
                                  done = true;
                              }),
                              0, RES_REQUEST_HTTP, 1, "");
    // The engine clock stands still, so the retry waits.
    Pump([&] { return Logged(cap, "ExcuteHttpResRequest  iRetHttpReslut 0  /res/trunc.png  cur_retry_count 1"); });
    ASSERT_FALSE(done.load());
    EXPECT_TRUE(Logged(cap, "SendHttpResRequest [/res/trunc.png] fail"));
    EXPECT_EQ(LocalVersion("/res/trunc.png"), 6);
    EXPECT_EQ(StoredBody("res/trunc.png"), oldBody);

    engineTime += ResService::kRetryDelayMillis + 1;
    Pump([&] { return done.load(); });
    ASSERT_TRUE(done.load());
    EXPECT_EQ(result.code, kResLoadOk);
    EXPECT_EQ(result.bytes.size(), 1000u);
    EXPECT_EQ(StoredBody("res/trunc.png"), tree.File("/res/trunc.png"));
    EXPECT_EQ(LocalVersion("/res/trunc.png"), 7);
    EXPECT_EQ(Lines().size(), 2u);
}

// ---------------------------------------------------------------------------
// A file the difference list names is held to its entry on every download,
// whoever asked and whatever the request brought: a body of another size, or
// of another digest where the entry gives one, fails the attempt (5) and the
// pack keeps its old copy. The server's b.png is 16 bytes.

const std::string kServedB = "b.png, version 7";

struct ListedCase {
    const char* name;
    ResRequestType type;
    const char* listedAs;    // the entry's name; null: nothing listed
    uint32_t listedSize;
    std::string listedMd5;
    std::string requestMd5;  // what the request brings
    int64_t requestSize;
    bool clearList;          // the list is cleared again before the request
    int result;
};

const ListedCase kListedCases[] = {
    {"local request, listed longer", RES_REQUEST_LOCAL, "/res/b.png", 30, "", "", -1, false, kResLoadHttpFailed},
    {"versioned request, listed shorter", RES_REQUEST_HTTP, "/res/b.png", 15, "", "", -1, false,
     kResLoadHttpFailed},
    {"request size agrees, list does not", RES_REQUEST_HTTP, "/res/b.png", 30, "", "", 16, false,
     kResLoadHttpFailed},
    {"listed size, another listed digest", RES_REQUEST_HTTP, "/res/b.png", 16, Md5Text("another body"), "", -1,
     false, kResLoadHttpFailed},
    {"listed without the leading slash", RES_REQUEST_LOCAL, "res//b.png", 30, "", "", -1, false,
     kResLoadHttpFailed},
    {"request digest kept where the list gives none", RES_REQUEST_HTTP, "/res/b.png", 16, "",
     Md5Text("another body"), -1, false, kResLoadHttpFailed},
    {"list digest over a stale request digest", RES_REQUEST_HTTP, "/res/b.png", 16, Md5Text(kServedB),
     Md5Text("another body"), -1, false, kResLoadOk},
    {"listed as served, digest in lower case", RES_REQUEST_LOCAL, "/res/b.png", 16, Lower(Md5Text(kServedB)), "",
     -1, false, kResLoadOk},
    {"list cleared", RES_REQUEST_HTTP, "/res/b.png", 30, "", "", -1, true, kResLoadOk},
};

void PrintTo(const ListedCase& c, std::ostream* os) { *os << c.name; }

class ListedDownloadTest : public DownloadTest, public testing::WithParamInterface<ListedCase> {};

TEST_P(ListedDownloadTest, HeldToTheListEntry) {
    const ListedCase& c = GetParam();
    if (c.listedAs) service->AddDiffSouceInfo({0, c.listedSize, c.listedAs, c.listedMd5});
    if (c.clearList) service->DiffentSourceInfoClean();
    const Result r = Load("/res/b.png", c.type, 0, c.requestMd5, {}, c.requestSize);
    EXPECT_EQ(r.code, c.result);
    EXPECT_EQ(Lines(), std::vector<std::string>{Get("/res/b.png?v1=7")});
    if (c.result == kResLoadOk) {
        EXPECT_EQ(r.bytes, kServedB);
        EXPECT_EQ(StoredBody("res/b.png"), kServedB);
        EXPECT_EQ(LocalVersion("/res/b.png"), 7);
    } else {
        EXPECT_FALSE(r.hasData);
        EXPECT_EQ(StoredBody("res/b.png"), kOldB);
        EXPECT_EQ(LocalVersion("/res/b.png"), 6);
    }
}

INSTANTIATE_TEST_SUITE_P(Downloads, ListedDownloadTest, testing::ValuesIn(kListedCases),
                         [](const testing::TestParamInfo<ListedCase>& info) {
                             std::string name;
                             for (const char* p = info.param.name; *p; ++p)
                                 name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                             return name;
                         });

// A body the pack cannot store (the file-size limit stops its write) ends
// the attempt with 8 and is retried; the index row stays.
TEST_F(DownloadTest, StoreFailureIsRetried) {
    test::LogCapture cap;
    Result r;
    {
        test::FileSizeLimit limit(10);
        ASSERT_TRUE(limit.ok());
        r = Load("/res/b.png", RES_REQUEST_HTTP, 1, "", [&] { engineTime += 1000; });
    }
    EXPECT_EQ(r.code, kResLoadWriteFailed);
    EXPECT_FALSE(r.hasData);
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_EQ(LocalVersion("/res/b.png"), 6);
    EXPECT_EQ(StoredBody("res/b.png"), kOldB);
    EXPECT_TRUE(Logged(cap, "res_load_info->request_type[2] path[/res/b.png]   ExcuteHttpResRequest Fail"));
}

// A stop reaches a worker stuck in a stalled download within a slice of the
// requester's waits; the stopped attempt waits in the retry queue, stores
// nothing, and completes once, whole, when workers run again.
TEST_F(DownloadTest, StopEndsAStalledDownloadWhichResumesAfterRestart) {
    tree.SetFault("/res/stall.png", HttpFault::Stall(400, 30000, 1));
    std::atomic<int> completions{0};
    Result result;
    service->RequestAsyncLoad("/res/stall.png", new ResultListener([&](const Result& r) {
                                  result = r;
                                  ++completions;
                              }),
                              0, RES_REQUEST_HTTP, 1, "");
    ASSERT_TRUE(server->WaitStalls(1));
    service->StopHttpThread();
    EXPECT_EQ(server->StallsRunOut(), 0) << "the stop waited for the stalled body";
    EXPECT_EQ(LocalVersion("/res/stall.png"), 0);
    EXPECT_FALSE(std::filesystem::exists(scratch / "res/stall.png"));
    for (int i = 0; i < 5; ++i) service->update(0.016f);
    EXPECT_EQ(completions.load(), 0);

    engineTime += 10000;
    service->StartHttpThread(2);
    Pump([&] { return completions > 0; });
    for (int i = 0; i < 20; ++i) service->update(0.016f);
    EXPECT_EQ(completions.load(), 1);
    EXPECT_EQ(result.code, kResLoadOk);
    EXPECT_EQ(StoredBody("res/stall.png"), tree.File("/res/stall.png"));
    EXPECT_EQ(LocalVersion("/res/stall.png"), 7);
    EXPECT_EQ(Lines().size(), 2u);
}

// Stop with downloads in flight stops the workers before it ends the
// listeners: each is freed once and never called afterwards (a call after
// Free would be a use after free under the sanitizer, a buffer left behind
// a leak).
TEST_F(DownloadTest, StopDuringDownloadsFreesEveryListenerOnce) {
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
    const uint64_t before = MemTool::m_resload_size - MemTool::m_resunload_size;
    for (int i = 50; i < 56; ++i) {
        const std::string path = "/res/e2e/f" + std::to_string(i) + ".txt";
        if (i < 54) tree.SetFault(path, HttpFault::Stall(10, 30000));
        service->RequestAsyncLoad(path.c_str(), new Counting(completions, frees), 0, RES_REQUEST_LOCAL, 3, "");
    }
    ASSERT_TRUE(server->WaitStalls(2));
    service->Stop();
    EXPECT_EQ(server->StallsRunOut(), 0) << "the stop waited for a stalled body";
    service->update(0.016f);
    EXPECT_EQ(frees.load(), 6);
    EXPECT_EQ(completions.load(), 0);
    EXPECT_EQ(MemTool::m_resload_size - MemTool::m_resunload_size, before);
}

// Version lists: a ".wvf" body without the magic is never stored, is retried
// and ends with 1; a good list fetched into the "version" pack and the
// "media" pack registered again make its new entries drive the next
// downloads.
TEST_F(DownloadTest, VersionListsAreCheckedAndRefreshThePack) {
    test::LogCapture cap;
    Result r = Load("/res/lists/bad.wvf", RES_REQUEST_HTTP, 1, "", [&] { engineTime += 1000; });
    EXPECT_EQ(r.code, kResLoadFailed);
    EXPECT_EQ(Lines().size(), 2u);
    EXPECT_FALSE(std::filesystem::exists(scratch / "res/lists/bad.wvf"));
    EXPECT_EQ(LocalVersion("/res/lists/bad.wvf"), 0);
    EXPECT_TRUE(Logged(cap, "res_load_info->request_type[2] path[/res/lists/bad.wvf]   ExcuteHttpResRequest Fail"));
    EXPECT_TRUE(Logged(cap, "StepNotifyFun res_name [res/lists/bad.wvf] step_name ["));

    // Not in the list yet: a version error without an exchange.
    r = Load("/res/new.png", RES_REQUEST_LOCAL);
    EXPECT_EQ(r.code, kResLoadQueued);
    EXPECT_EQ(Lines().size(), 2u);

    r = Load("version/remote/media.wvf", RES_REQUEST_HTTP);
    EXPECT_EQ(r.code, kResLoadOk);
    EXPECT_EQ(Lines().back(), Get("/version/remote/media.wvf?v1=3"));
    EXPECT_EQ(StoredBody("version/remote/media.wvf"), tree.File("/version/remote/media.wvf"));
    EXPECT_EQ(LocalVersion("/version/remote/media.wvf"), 3);

    service->AddRawFilePack("/res", "media");
    r = Load("/res/new.png", RES_REQUEST_LOCAL);
    EXPECT_EQ(r.code, kResLoadOk);
    EXPECT_EQ(r.bytes, "new.png, version 5");
    EXPECT_EQ(Lines().back(), Get("/res/new.png?v1=5"));
    EXPECT_EQ(LocalVersion("/res/new.png"), 5);
}

// A CGI request goes to the directory of its URL with its own pairs, in
// order, and no "v1"; a failed one ends with 8.
TEST_F(DownloadTest, CgiRequestSendsItsPairsWithoutVersion) {
    HttpRequestInfo description;
    std::snprintf(description.url, sizeof description.url, "%s", server->Url("/dir/index.php").c_str());
    std::snprintf(description.cgi_name, sizeof description.cgi_name, "mobile_config.php");
    description.param_count = 2;
    std::snprintf(description.param_names[0], sizeof description.param_names[0], "a");
    std::snprintf(description.param_values[0], sizeof description.param_values[0], "1");
    std::snprintf(description.param_names[1], sizeof description.param_names[1], "b");
    std::snprintf(description.param_values[1], sizeof description.param_values[1], "2");

    auto request = [&] {
        std::atomic<bool> done{false};
        Result result;
        service->AsyncHttpRequest(description, new ResultListener([&](const Result& r) {
                                      result = r;
                                      done = true;
                                  }),
                                  false, nullptr, false, 0, "");
        Pump([&] { return done.load(); });
        EXPECT_TRUE(done.load());
        return result;
    };
    test::LogCapture cap;
    Result r = request();
    EXPECT_EQ(r.code, kResLoadOk);
    EXPECT_EQ(r.bytes, "server=127.0.0.1");
    EXPECT_EQ(Lines(), std::vector<std::string>{Get("/dir/mobile_config.php?a=1&b=2")});
    EXPECT_TRUE(Logged(cap, "StepNotifyFun res_name [mobile_config.php] step_name ["));

    tree.SetFault("/dir/mobile_config.php", HttpFault::Status(503));
    r = request();
    EXPECT_EQ(r.code, kResLoadWriteFailed);
    EXPECT_FALSE(r.hasData);
}

// A body whose buffer cannot be allocated ends with 4 and no data, is not
// retried and stores nothing; a CGI reply too, as callers read a 0 as text.
TEST_F(DownloadTest, BodyWithoutMemoryEndsWithFour) {
    MemTool::SetFailAboveForTest(10);
    Result r = Load("/res/b.png", RES_REQUEST_HTTP, 3);
    EXPECT_EQ(r.code, kResLoadNoMemory);
    EXPECT_FALSE(r.hasData);
    EXPECT_EQ(Lines().size(), 1u);
    EXPECT_EQ(LocalVersion("/res/b.png"), 6);
    EXPECT_EQ(StoredBody("res/b.png"), kOldB);

    HttpRequestInfo description;
    std::snprintf(description.url, sizeof description.url, "%s", server->Url("/dir/index.php").c_str());
    std::snprintf(description.cgi_name, sizeof description.cgi_name, "mobile_config.php");
    std::atomic<bool> done{false};
    service->AsyncHttpRequest(description, new ResultListener([&](const Result& res) {
                                  r = res;
                                  done = true;
                              }),
                              false, nullptr, false, 3, "");
    Pump([&] { return done.load(); });
    ASSERT_TRUE(done.load());
    EXPECT_EQ(r.code, kResLoadNoMemory);
    EXPECT_FALSE(r.hasData);
    EXPECT_EQ(Lines().size(), 2u);
}

// 100,000 bytes received, then two seconds of the statistics timer: the
// overall speed is 50 bytes/ms and the first sample took every byte.
class DownloadStatisticsTest : public DownloadTest {
protected:
    test::FakeClock clock;  // made before the service, so its timer reads it
};

TEST_F(DownloadStatisticsTest, ReceivedBytesOverTheStatisticsTimer) {
    const Result r = Load("/res/big.bin", RES_REQUEST_HTTP);
    ASSERT_EQ(r.code, kResLoadOk);
    EXPECT_DOUBLE_EQ(service->GetCurrentDownSize(), 100000);
    clock.AdvanceMillis(1000);
    service->update(0.016f);
    clock.AdvanceMillis(1000);
    service->update(0.016f);
    EXPECT_NEAR(service->GetGloablSpeed(), 50, 0.01);
    EXPECT_NEAR(service->GetCurrentSpeed(), 100.0 / 5, 0.01);
}

// The sampling alone: five one-second samples newest first; a second start
// restarts the totals but keeps the samples; a reset clears the samples and
// the byte counts and keeps the speeds.
TEST(DownloadStatisticsSamplingTest, SpeedsFollowTheStatisticsTimer) {
    test::FakeClock clock;
    ResService* service = new ResService(1);
    service->StartHttpThread(0);
    service->update(0.016f);  // less than a second since the timer started: no sample
    EXPECT_DOUBLE_EQ(service->GetCurrentSpeed(), 0);
    service->NotifyForDownSizeChange(40000, -1);
    clock.AdvanceMillis(1000);
    service->update(0.016f);
    service->NotifyForDownSizeChange(60000, 100000);
    clock.AdvanceMillis(500);
    service->update(0.016f);  // half a second: no sample
    EXPECT_NEAR(service->GetCurrentSpeed(), 40 / 5.0, 0.01);
    clock.AdvanceMillis(500);
    service->update(0.016f);
    EXPECT_DOUBLE_EQ(service->GetCurrentDownSize(), 100000);
    EXPECT_NEAR(service->GetGloablSpeed(), 50, 0.01);
    EXPECT_NEAR(service->GetCurrentSpeed(), (40 + 60) / 5.0, 0.01);

    service->StartHttpThread(0);
    EXPECT_DOUBLE_EQ(service->GetCurrentDownSize(), 0);
    // The last sample time restarts at 0: the next update samples at once,
    // over the whole life of the timer.
    service->NotifyForDownSizeChange(4000, -1);
    service->update(0.016f);
    EXPECT_NEAR(service->GetCurrentSpeed(), (2 + 40 + 60) / 5.0, 0.01);

    service->ResetCalculateData();
    EXPECT_DOUBLE_EQ(service->GetCurrentDownSize(), 0);
    EXPECT_NEAR(service->GetCurrentSpeed(), (2 + 40 + 60) / 5.0, 0.01);
    service->NotifyForDownSizeChange(5000, -1);
    clock.AdvanceMillis(1000);
    service->update(0.016f);
    EXPECT_NEAR(service->GetCurrentSpeed(), 5 / 5.0, 0.01);
    service->StopHttpThread();
    service->release();
}

// End to end, as a new user's client would run: 101 requests through the
// local worker and 5 HTTP workers. 50 files are current, 50 stored with an
// older version, one listed with version 0 is missing. The 50 outdated ones
// are fetched with their listed version; a second run fetches nothing.
class DownloadEndToEndTest : public DownloadTest {
protected:
    DownloadEndToEndTest() { workers = 5; }
};

TEST_F(DownloadEndToEndTest, HundredAndOneRequests) {
    auto path = [](int i) {
        char text[32];
        std::snprintf(text, sizeof text, "/res/e2e/f%02d.txt", i);
        return std::string(text);
    };
    auto run = [&] {
        std::map<std::string, Result> results;
        std::mutex lock;
        for (int i = 0; i <= 100; ++i) {
            const std::string p = i < 100 ? path(i) : "/res/e2e/missing.txt";
            service->RequestAsyncLoad(p.c_str(), new ResultListener([&, p](const Result& r) {
                                          std::lock_guard<std::mutex> hold(lock);
                                          results[p] = r;
                                      }),
                                      0, RES_REQUEST_LOCAL, 3, "");
        }
        Pump([&] {
            std::lock_guard<std::mutex> hold(lock);
            return results.size() == 101;
        });
        return results;
    };

    std::map<std::string, Result> results = run();
    ASSERT_EQ(results.size(), 101u);
    std::vector<std::string> expected;
    double fetchedBytes = 0;
    for (int i = 0; i < 100; ++i) {
        SCOPED_TRACE(path(i));
        EXPECT_EQ(results[path(i)].code, kResLoadOk);
        EXPECT_EQ(results[path(i)].bytes, tree.File(path(i)));
        EXPECT_EQ(LocalVersion(path(i)), 3);
        if (i >= 50) {
            expected.push_back(Get(path(i) + "?v1=3"));
            fetchedBytes += static_cast<double>(tree.File(path(i)).size());
        }
    }
    EXPECT_EQ(results["/res/e2e/missing.txt"].code, kResLoadQueued);
    std::vector<std::string> lines = Lines();
    std::sort(lines.begin(), lines.end());
    EXPECT_EQ(lines, expected);
    // Five workers counted their bytes into one total; none is lost.
    EXPECT_DOUBLE_EQ(service->GetCurrentDownSize(), fetchedBytes);

    results = run();
    ASSERT_EQ(results.size(), 101u);
    for (int i = 0; i < 100; ++i) EXPECT_EQ(results[path(i)].bytes, tree.File(path(i))) << path(i);
    EXPECT_EQ(results["/res/e2e/missing.txt"].code, kResLoadQueued);
    EXPECT_EQ(Lines().size(), 50u);
}

// The update flow sets the remote root from its configuration reply while
// the workers it started for that request are downloading. Each worker
// takes the root as it starts an exchange; a root replaced meanwhile must
// neither tear nor crash that read (under the sanitizer, a read of the
// replaced text is a use after free).
TEST_F(DownloadEndToEndTest, RemoteRootSetWhileWorkersDownload) {
    const std::string root = server->Url();
    std::atomic<int> ok{0}, ended{0};
    for (int i = 50; i < 100; ++i) {
        const std::string path = "/res/e2e/f" + std::to_string(i) + ".txt";
        service->RequestAsyncLoad(path.c_str(), new ResultListener([&](const Result& r) {
                                      if (r.code == kResLoadOk) ++ok;
                                      ++ended;
                                  }),
                                  0, RES_REQUEST_HTTP, 0, "");
    }
    Pump([&] { return ended == 50; }, [&] {
        for (int i = 0; i < 1000; ++i) service->SetRemoteUrlPath(root);
    });
    EXPECT_EQ(ended.load(), 50);
    EXPECT_EQ(ok.load(), 50);
}

}  // namespace
}  // namespace kite
