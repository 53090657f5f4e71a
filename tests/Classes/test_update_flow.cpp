// The update flow against a loopback update server, frames stepped: the
// client launched from a scratch bundle asks for its configuration, version
// lists, difference list and files, and the tests check the states it goes
// through, the requests the server saw, the files it stored and what the
// loading screen shows. The server is hostile in the failure table: every bad
// answer must end the run in its failure state with the screen's message,
// never store half a list or step outside its roots. The JSON layer the
// difference answer is read with is checked on its own first.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/CCLoginMudule.h"
#include "Classes/CCLoginScene.h"
#include "Classes/CCLuaConfig.h"
#include "Classes/json/libjson.h"
#include "enginesrc/common/md5/md5cpp.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/resource/CCResService.h"
#include "kite/resource/LoadingFileInfo.h"
#include "tests/Classes/app_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/http_test_server.h"
#include "tests/support/heap_counter.h"
#include "tests/support/touch_injector.h"
#include "tools/pakfile/pakfile.h"

namespace kite {
namespace test {
namespace {

// ---------------------------------------------------------------------------
// The JSON layer.

struct CodeMsg {
    uint32_t code = 0xFFFFFFFFu;
    std::string msg;
};

// Reads "code" and "msg" the way the difference answer is read: top-level
// members in order, up to the first array or object.
CodeMsg ReadAnswer(const char* text) {
    CodeMsg out;
    JSONNODE* root = json_parse(text);
    for (JSONNODE_ITERATOR it = json_begin(root); it != json_end(root); ++it) {
        if (json_type(*it) == JSON_ARRAY || json_type(*it) == JSON_NODE) break;
        json_char* name = json_name(*it);
        if (std::strcmp(name, "code") == 0) out.code = static_cast<uint32_t>(json_as_int(*it));
        if (std::strcmp(name, "msg") == 0) {
            json_char* value = json_as_string(*it);
            out.msg = value;
            json_free(value);
        }
        json_free(name);
    }
    json_delete(root);
    return out;
}

TEST(JsonLayerTest, AnswersAreReadInDocumentOrderUpToTheFirstContainer) {
    struct Case {
        const char* text;
        uint32_t code;
        const char* msg;
    } cases[] = {
        {"{\"code\":0,\"msg\":\"diff_2_0.zip\"}", 0, "diff_2_0.zip"},
        {"{\"msg\":\"a.zip\",\"x\":true,\"code\":3}", 3, "a.zip"},
        {"{\"nested\":{\"code\":0},\"code\":0}", 0xFFFFFFFFu, ""},  // stops at the object
        {"{\"list\":[1],\"code\":0}", 0xFFFFFFFFu, ""},
        {"{\"code\":0,\"msg\":1700000000}", 0, "1700000000"},  // a number as its text
        {"not json", 0xFFFFFFFFu, ""},
        {"", 0xFFFFFFFFu, ""},
        {"{\"code\":0", 0xFFFFFFFFu, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const CodeMsg got = ReadAnswer(c.text);
        EXPECT_EQ(got.code, c.code);
        EXPECT_EQ(got.msg, c.msg);
    }
}

TEST(JsonLayerTest, TypesAndHostileNesting) {
    JSONNODE* root = json_parse("{\"s\":\"t\",\"n\":2.9,\"b\":false,\"a\":[],\"o\":{},\"z\":null}");
    ASSERT_NE(root, nullptr);
    std::vector<int> types;
    for (JSONNODE_ITERATOR it = json_begin(root); it != json_end(root); ++it) types.push_back(json_type(*it));
    EXPECT_EQ(types, (std::vector<int>{JSON_STRING, JSON_NUMBER, JSON_BOOL, JSON_ARRAY, JSON_NODE, JSON_NULL}));
    EXPECT_EQ(json_as_int(json_begin(root)[1]), 2);
    json_delete(root);
    // Nesting deep enough to exhaust a recursive reader is refused.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    EXPECT_EQ(json_parse(deep.c_str()), nullptr);
    EXPECT_EQ(json_as_int(nullptr), 0);
    json_free(json_name(nullptr));
}

// ---------------------------------------------------------------------------
// The update server.

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool IsDir(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Fixture(const std::string& name) { return ReadFile(std::string(KITE_UPDATE_FIXTURE_DIR) + "/" + name); }

std::string Md5(const std::string& bytes) {
    unsigned char digest[16];
    MD5_buffer(digest, bytes.data(), static_cast<unsigned int>(bytes.size()));
    std::string text;
    MD52String(digest, text);
    return text;
}

using DiffEntry = pakfile::DiffEntry;

// A difference list as the server writes it (kite_packtool's writer).
// `storedLie` and `plainLie`, when not 0, replace the header's sizes.
std::string DiffList(const std::vector<DiffEntry>& entries, uint32_t second, bool withMd5 = true,
                     int32_t fourcc = 0x56544141, uint32_t storedLie = 0, uint32_t plainLie = 0) {
    pakfile::DiffList list;
    list.entries = entries;
    list.second = second;
    list.format = withMd5 ? 2 : 1;
    list.fourcc = static_cast<uint32_t>(fourcc);
    std::string out = pakfile::DiffListFile(list);
    if (storedLie) std::memcpy(&out[12], &storedLie, 4);
    if (plainLie) std::memcpy(&out[16], &plainLie, 4);
    return out;
}

// Answers paths (and exact "path?query" targets) from a table; 404 else.
class UpdateServer {
public:
    UpdateServer() : m_server([this](const HttpExchange& request) { return Answer(request); }) {}

    void Set(const std::string& path, const std::string& body, int status = 200) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files[path] = {status, body};
        m_replies.erase(path);
    }
    // The path's answer waits this long before its first byte.
    void Delay(const std::string& path, int ms) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_delays[path] = ms;
    }
    void Remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files.erase(path);
        m_replies.erase(path);
    }
    // The path's answers are this reply as it stands (a body cut short, a
    // stall, a large body written in repeated pieces) until Set or Remove.
    void SetReply(const std::string& path, HttpReply reply) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_replies[path] = std::move(reply);
    }
    // The path's answers wait until Release (or 20 s, or the server's end):
    // a stage held without a race against the clock.
    void Hold(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held[path] = 0;
    }
    // Held requests answered because their 20 s ran out: an exchange that
    // outlived the hold, as none ending at a shortened time-out can.
    int HoldsRunOut() const { return m_holdsRunOut.load(); }
    // True once a request for the held path is waiting (false after 10 s).
    bool WaitHeld(const std::string& path) {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_held[path] > 0; });
    }
    void Release(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_held.erase(path);
        m_changed.notify_all();
    }
    ~UpdateServer() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_held.clear();
            m_closing = true;
            m_changed.notify_all();
        }
    }
    std::string Base() const { return m_server.Url(); }
    std::vector<std::string> Targets() const {
        std::vector<std::string> out;
        for (const HttpExchange& e : m_server.Requests()) out.push_back(e.target);
        return out;
    }
    size_t Count(const std::string& prefix) const {
        size_t n = 0;
        for (const std::string& t : Targets()) n += t.compare(0, prefix.size(), prefix) == 0;
        return n;
    }

private:
    HttpReply Answer(const HttpExchange& request) {
        std::unique_lock<std::mutex> lock(m_mutex);
        const std::string path = request.target.substr(0, request.target.find('?'));
        if (m_held.count(path)) {
            ++m_held[path];
            m_changed.notify_all();
            if (!m_changed.wait_for(lock, std::chrono::seconds(20), [&] { return m_closing || !m_held.count(path); }))
                ++m_holdsRunOut;
        }
        auto custom = m_replies.find(path);
        if (custom != m_replies.end()) return custom->second;
        auto it = m_files.find(request.target);
        if (it == m_files.end()) it = m_files.find(request.target.substr(0, request.target.find('?')));
        if (it == m_files.end()) return HttpReply::Of(HttpResponse(404, "missing"));
        HttpReply reply = HttpReply::Of(HttpResponse(it->second.first, it->second.second));
        auto delay = m_delays.find(it->first);
        if (delay != m_delays.end()) {
            reply.stallAt = 0;
            reply.stallMs = delay->second;
        }
        return reply;
    }

    std::map<std::string, int> m_delays;
    std::map<std::string, int> m_held;  // path → requests waiting
    std::atomic<int> m_holdsRunOut{0};
    bool m_closing = false;
    std::condition_variable m_changed;
    std::mutex m_mutex;
    std::map<std::string, std::pair<int, std::string>> m_files;
    std::map<std::string, HttpReply> m_replies;
    HttpTestServer m_server;
};

class UpdateFlowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CCLoadingManager::DisarmForTest();
        // Plain resources of the bin pack, not script packages: the login
        // reads every ".pak" there as one and forgets one it cannot read.
        files = {{"/scriptspak/a.dat", std::string(40000, 'a')},
                 {"/scriptspak/b.dat", std::string(30000, 'b')},
                 {"/scriptspak/c.dat", std::string(35000, 'c')}};
        const std::string base = server.Base();
        platformCommon = "{ no_film = 1, config_url = '" + base +
                         "/cgi/mobile_config.php', ditch_name = 'test', ios_sdk_version = '1.0', "
                         "diff_list_version = 2, wifi_tips_open = 1 }";
        configTable = "{ fps = 60, LoadingModule = { loading_tips_6 = 'NET', file_full = 'FULL', "
                      "loading_tips_5 = 'UPDATE', down_fies = 'DOWN', force_update = 'FORCE', "
                      "remind_update = 'REMIND', confirm = 'OK', cancel = 'NO' } }";
        bundleFiles["demo.wvf"] = Fixture("demo_100.wvf");
        bundleFiles["version/bundle.txt"] = "the bundle's version folder\n";
        mobileExtra = "";
        Serve();
        CCDevice::setWifiOverride(1);
    }
    void TearDown() override {
        CCDevice::setWifiOverride(-1);
        CCLoadingManager::SetRequestTimeoutForTest(0);
        AppTest::TearDown();
    }

    // The server's answers for a first run: remote version 2 against local 0,
    // two must-load files and one optional.
    void Serve() {
        const std::string base = server.Base();
        server.Set("/cgi/mobile_config.php", "MobileTable = { res_root = '" + base + "/res', update_cgi_url = '" +
                                                 base + "/cgi/update.php', diff_cgi = '" + base +
                                                 "/diff', error_url = '" + base + "/err' " + mobileExtra + "}");
        server.Set("/diff/version/remote/version.wvf", Fixture("version.wvf"));
        server.Set("/res/version/remote/bin.wvf", Fixture(binList + ".wvf"));
        server.Set("/cgi/update.php", "{\"code\":0,\"msg\":\"diff_2_0.zip\"}");
        std::vector<DiffEntry> entries;
        for (const auto& file : files) {
            const auto order = orders.find(file.first);
            entries.push_back({file.first, static_cast<uint32_t>(file.second.size()),
                               order == orders.end() ? 0 : order->second, Md5(file.second)});
            server.Set("/res" + file.first, file.second);
        }
        server.Set("/diff/version/remote/diff_2_0_v2.zip", DiffList(entries, 77));
    }

    // A new run of the flow from the configuration request, told to
    // `listener` (the application's own run is dropped untold).
    void Restart(ILoadFinishListner* listener) {
        Manager()->Stop();
        Manager()->Start();
        Manager()->SetConfigCGI(server.Base() + "/cgi/mobile_config.php");  // Stop forgets the addresses
        Manager()->SendGetConfigFileRequest(listener, "/version/remote/version.wvf");
    }

    // One frame as Drive steps them.
    void Step() {
        clock.AdvanceMillis(200);
        Frame();
        usleep(500);
    }

    CCLoadingManager* Manager() { return CCLoadingManager::sharedLoadingManager(); }

    // Steps frames (the engine clock a little faster than real, so retries
    // come round) until the flow is idle; the states it passed through.
    // The screen's last text is kept in lastScreen (the manager lets its
    // screen go when the run ends; the scene keeps showing it).
    // The bound is generous: a download that fails runs its retries on the
    // workers in real time, which a busy machine stretches.
    std::vector<int> Drive(int maxFrames = 20000) {
        std::vector<int> states;
        CCLoadingLayer* watched = nullptr;
        for (int i = 0; i < maxFrames; ++i) {
            const int state = Manager()->GetLoadingState();
            if (states.empty() || states.back() != state) states.push_back(state);
            CCLoadingLayer* layer = Manager()->PeekLoadingLayer();
            if (layer && layer != watched) {
                if (watched) watched->release();
                watched = layer;
                watched->retain();
            }
            if (Manager()->IsLoadingFinish()) break;
            Step();
        }
        lastScreen = watched ? watched->getTipsLabel()->getString() : std::string();
        if (watched) {
            lastColor = watched->getTipsLabel()->getColor();
            lastButton = watched->getUpdateButton()->isVisible();
            watched->release();
        }
        return states;
    }

    // Frames until the state is `state` or the run ends; true when reached.
    bool DriveTo(int state, int maxFrames = 20000) {
        for (int i = 0; i < maxFrames && Manager()->GetLoadingState() != state && !Manager()->IsLoadingFinish(); ++i)
            Step();
        return Manager()->GetLoadingState() == state;
    }

    bool Logged(const std::string& text) const {
        for (const LogCapture::Line& line : log.Lines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }

    std::string Screen() { return Manager()->GetLoadingLayer()->getTipsLabel()->getString(); }

    static bool Contains(const std::vector<int>& states, std::vector<int> seq) {
        size_t at = 0;
        for (int s : states)
            if (at < seq.size() && s == seq[at]) ++at;
        return at == seq.size();
    }

    UpdateServer server;
    std::map<std::string, std::string> files;
    // Order values of the difference list's entries; 0 (must-load) else.
    std::map<std::string, int> orders = {{"/scriptspak/c.dat", 5}};
    // The pack list the server names the files in (a fixture).
    std::string binList = "bin";
    std::string mobileExtra;
    std::string lastScreen;
    ccColor3B lastColor = {0, 0, 0};
    bool lastButton = false;
};

bool SameColor(const ccColor3B& a, const ccColor3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }
const ccColor3B kRed = {200, 0, 0};
const ccColor3B kGreen = {92, 229, 58};
const ccColor3B kUntouched = {255, 255, 255};

// The flow's listener as a journal of its calls.
class RecordingListener : public ILoadFinishListner {
public:
    explicit RecordingListener(std::vector<std::string>& journal, std::function<void()> onFinish = nullptr)
        : m_journal(journal), m_onFinish(std::move(onFinish)) {}
    void batchLoadFinish(bool ok) override {
        m_journal.push_back(ok ? "finish 1" : "finish 0");
        if (m_onFinish) m_onFinish();
    }
    void Free() override {
        m_journal.push_back("Free");
        delete this;
    }

private:
    std::vector<std::string>& m_journal;
    std::function<void()> m_onFinish;
};

// The shell's root view as a journal of the update prompts it was asked for.
class PromptRecorder : public RootViewServices {
public:
    PromptRecorder() { CCApplication::setRootViewController(static_cast<RootViewServices*>(this)); }
    ~PromptRecorder() override { CCApplication::setRootViewController(nullptr); }
    void popUpdateAlert(const char*, const char* message, const char* ok, const char* cancel,
                        const char* url) override {
        prompts.push_back(std::string(message) + "|" + ok + "|" + cancel + "|" + url);
    }
    bool openPhotoLibrary() override { return false; }
    bool openCamera() override { return false; }
    std::vector<std::string> prompts;
};

TEST_F(UpdateFlowTest, FirstRunDownloadsTheDifferenceAndASecondRunFindsNothing) {
    ASSERT_TRUE(Launch());
    const std::vector<int> states = Drive();
    EXPECT_TRUE(Contains(states, {10, 20, 30, 31, 50, 61, 80})) << ::testing::PrintToString(states);
    // 100 and 110 may fall in one frame: the finish lines tell both.
    EXPECT_TRUE(Logged("Key-Path  [LoadingFinsh]  work_module[3]   m_loading_state[100] "));
    EXPECT_TRUE(Logged("Key-Path  [LoadingFinsh]  work_module[3]   m_loading_state[110] "));
    for (const auto& file : files) EXPECT_EQ(ScratchDir::ReadAll(data + file.first), file.second) << file.first;
    // The requests, in the order the flow sends them.
    const std::vector<std::string> wanted = {
        "/cgi/mobile_config.php?ditch_name=test&sdk_version=1.0&client_type=4&channel_id=&platform_appid=",
        "/diff/version/remote/version.wvf",
        "/res/version/remote/bin.wvf?v1=2",
        "/cgi/update.php?file_diff=2_0",
        "/diff/version/remote/diff_2_0_v2.zip",
    };
    std::vector<std::string> seen;
    for (const std::string& t : server.Targets())
        if (t.compare(0, 12, "/res/scripts") != 0 && t.compare(0, 7, "/device") != 0) seen.push_back(t);
    EXPECT_EQ(seen, wanted);
    EXPECT_EQ(server.Count("/res/scriptspak/"), 3u);

    // A second run: the version pack's local version is now the remote one.
    const size_t before = server.Count("/cgi/update.php");
    Manager()->Stop();
    Manager()->Start();
    Manager()->SetConfigCGI(server.Base() + "/cgi/mobile_config.php");  // Stop forgets the addresses
    log.Clear();
    Manager()->SendGetConfigFileRequest(nullptr, "/version/remote/version.wvf");
    const std::vector<int> again = Drive();
    EXPECT_TRUE(Contains(again, {20, 30, 90})) << ::testing::PrintToString(again);
    EXPECT_EQ(server.Count("/cgi/update.php"), before);
    EXPECT_TRUE(Logged("OnAsyncLoadVersionFinsh  set m_deleay_finsh_flag true"));
    EXPECT_TRUE(Logged("m_loading_state[110] "));
}

// After a whole run the version is the remote one; a later version list of
// that same version but a newer pack list has the pack list fetched, and the
// run ends there at once: no difference request and no delayed finish.
TEST_F(UpdateFlowTest, AnOutdatedPackListOfTheSameVersionEndsTheRunAtOnce) {
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(Contains(Drive(), {80}));
    ASSERT_TRUE(Logged("m_loading_state[110] "));

    server.Set("/diff/version/remote/version.wvf", Fixture("version_bin3.wvf"));
    const size_t packLists = server.Count("/res/version/remote/bin.wvf");
    const size_t differences = server.Count("/cgi/update.php");
    log.Clear();
    std::vector<std::string> journal;
    Restart(new RecordingListener(journal));
    const std::vector<int> states = Drive();
    // 110 is set and the run stopped within one frame: the finish line tells it.
    EXPECT_TRUE(Contains(states, {30, 31})) << ::testing::PrintToString(states);
    EXPECT_FALSE(Contains(states, {90})) << ::testing::PrintToString(states);
    EXPECT_TRUE(Logged("m_loading_state[110] "));
    EXPECT_EQ(server.Count("/res/version/remote/bin.wvf"), packLists + 1);
    EXPECT_EQ(server.Count("/cgi/update.php"), differences);
    EXPECT_TRUE(Logged("versino error local version[2] remote_version[2]"));
    EXPECT_FALSE(Logged("set m_deleay_finsh_flag true"));
    EXPECT_EQ(journal, (std::vector<std::string>{"finish 1", "Free"}));
}

// Each bad answer of the server, and what the run ends in.
TEST_F(UpdateFlowTest, HostileAnswersEndTheRunInTheirFailureState) {
    const std::string longName(600, 'x');
    struct Case {
        const char* name;
        std::function<void(UpdateServer&, const std::string&)> spoil;
        int state;
        std::string screen;
    };
    auto entryList = [this](uint32_t storedLie, uint32_t plainLie, int32_t fourcc) {
        std::vector<DiffEntry> entries;
        for (const auto& file : files) entries.push_back({file.first, 10, 0, Md5(file.second)});
        return DiffList(entries, 1, true, fourcc, storedLie, plainLie);
    };
    const std::vector<Case> cases = {
        {"config 500", [](UpdateServer& s, const std::string&) { s.Set("/cgi/mobile_config.php", "x", 500); },
         22, "NET(22)"},
        {"config does not compile",
         [](UpdateServer& s, const std::string&) { s.Set("/cgi/mobile_config.php", "MobileTable = {"); }, 24,
         "NET(24)"},
        {"config raises",
         [](UpdateServer& s, const std::string&) { s.Set("/cgi/mobile_config.php", "error('boom')"); }, 24,
         "NET(24)"},
        {"violence",
         [](UpdateServer& s, const std::string&) {
             s.Set("/cgi/mobile_config.php", "MobileTable = { ios_is_violence = 1 }");
         },
         23, "UPDATE"},
        {"version list 404", [](UpdateServer& s, const std::string&) { s.Remove("/diff/version/remote/version.wvf"); },
         32, "NETstate(32)"},
        {"pack list 404", [](UpdateServer& s, const std::string&) { s.Remove("/res/version/remote/bin.wvf"); }, 41,
         "NETst(41)"},
        {"code 1", [](UpdateServer& s, const std::string&) { s.Set("/cgi/update.php", "{\"code\":1,\"msg\":\"a.zip\"}"); },
         62, "NET(62)"},
        {"object before code",
         [](UpdateServer& s, const std::string&) {
             s.Set("/cgi/update.php", "{\"o\":{},\"code\":0,\"msg\":\"diff_2_0.zip\"}");
         },
         62, "NET(62)"},
        {"not json", [](UpdateServer& s, const std::string&) { s.Set("/cgi/update.php", "<html>"); }, 62, "NET(62)"},
        {"list name climbs out",
         [](UpdateServer& s, const std::string&) {
             s.Set("/cgi/update.php", "{\"code\":0,\"msg\":\"../../x.zip\"}");
         },
         62, "NET(62)"},
        {"wrong tag",
         [&](UpdateServer& s, const std::string&) {
             s.Set("/diff/version/remote/diff_2_0_v2.zip", entryList(0, 0, 0x53464441));
         },
         71, "NET(71)"},
        {"truncated list",
         [&](UpdateServer& s, const std::string&) {
             s.Set("/diff/version/remote/diff_2_0_v2.zip", entryList(0, 0, 0x56544141).substr(0, 30));
         },
         71, "NET(71)"},
        {"inflated size beyond any deflate ratio",
         [&](UpdateServer& s, const std::string&) {
             s.Set("/diff/version/remote/diff_2_0_v2.zip", entryList(0, 0x7FFFFFFF, 0x56544141));
         },
         71, "NET(71)"},
        {"stored size beyond the reply",
         [&](UpdateServer& s, const std::string&) {
             s.Set("/diff/version/remote/diff_2_0_v2.zip", entryList(1000000, 0, 0x56544141));
         },
         71, "NET(71)"},
        {"record names a path outside the roots",
         [](UpdateServer& s, const std::string&) {
             s.Set("/diff/version/remote/diff_2_0_v2.zip", DiffList({{"/../../etc/x", 3, 0, ""}}, 1));
         },
         71, "NET(71)"},
        {"absurd count",
         [](UpdateServer& s, const std::string&) {
             std::string list = DiffList({{"/scriptspak/a.dat", 3, 0, ""}}, 1);
             const uint32_t count = 0x7FFFFFFF;
             std::memcpy(&list[8], &count, 4);
             s.Set("/diff/version/remote/diff_2_0_v2.zip", list);
         },
         71, "NET(71)"},
        {"600-character diff_cgi",
         [&](UpdateServer& s, const std::string& base) {
             s.Set("/cgi/mobile_config.php", "MobileTable = { res_root = '" + base + "/res', update_cgi_url = '" +
                                                 base + "/" + longName + "', diff_cgi = '" + base + "/diff' }");
         },
         62, "NET(62)"},
        {"must-load file fails",
         [](UpdateServer& s, const std::string&) { s.Set("/res/scriptspak/a.dat", "corrupt"); }, 81, "NET(81)"},
        {"optional file fails",
         [](UpdateServer& s, const std::string&) { s.Set("/res/scriptspak/c.dat", "corrupt"); }, 102, "NET(102)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        c.spoil(server, server.Base());
        ASSERT_TRUE(Launch());
        const std::vector<int> states = Drive();
        EXPECT_EQ(states.back(), 0);  // stopped
        // The failure state lasts within one call: the finish line names it.
        EXPECT_TRUE(Logged("m_loading_state[" + std::to_string(c.state) + "]")) << ::testing::PrintToString(states);
        EXPECT_EQ(lastScreen, c.screen);
        // A failed configuration request leaves the tips line's colour as it was.
        EXPECT_TRUE(SameColor(lastColor, c.state == 22 ? kUntouched : kRed));
        // Nothing of a refused list reached the version pack.
        int remote = 0, local = 0;
        ResService::sharedResService()->QueryVersionInfo("version", "version/remote/version.wvf", remote, local);
        EXPECT_EQ(local, 0);
    }
}

// The configuration reply is the server's Lua: a hostile one runs a command,
// never ends, or replaces what the game runs on. Each is refused in the
// configuration stage, and nothing of it reaches the game: not a global, not
// MobileTable, not the service's remote root.
TEST_F(UpdateFlowTest, AHostileConfigurationReplyFailsItsStageAndChangesNothing) {
    const std::string marker = scratch / "commanded";
    const std::string good = "MobileTable = { res_root = 'http://127.0.0.1:1/evil' }\n";
    struct Case {
        const char* name;
        std::string reply;
    };
    const std::vector<Case> cases = {
        {"a command", "os.execute('touch " + marker + "')\n" + good},
        {"a command through io", "io.open('" + marker + "', 'w')\n" + good},
        {"an endless loop", "while true do end\n" + good},
        {"an endless loop after the table", good + "while true do end\n"},
        {"a global the game uses", good + "Update = 'replaced'\nConfigTable = nil\n"},
        {"a function inside MobileTable", "MobileTable = { res_root = 'x', f = function() end }\n"},
        {"a huge string", "MobileTable = { res_root = ('x'):rep(1e9) }\n"},
        {"memory without end", "local t = {} local i = 0 while true do i = i + 1 t[i] = {i, i, i} end\n"},
        {"no MobileTable", "local x = 1\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server.Set("/cgi/mobile_config.php", c.reply);
        ASSERT_TRUE(Launch());
        Run("MobileTable = { res_root = 'before' } function Update() end");
        const std::string root = ResService::sharedResService()->GetRemoteUrlPath();
        const auto start = std::chrono::steady_clock::now();
        const std::vector<int> states = Drive();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
        EXPECT_TRUE(Logged("m_loading_state[24]")) << ::testing::PrintToString(states);
        EXPECT_TRUE(Logged("configuration reply refused"));
        EXPECT_EQ(lastScreen, "NET(24)");
        EXPECT_TRUE(SameColor(lastColor, kRed));
        EXPECT_EQ(server.Count("/diff/"), 0u);
        EXPECT_FALSE(IsDir(marker) || std::ifstream(marker).good()) << "the reply ran a command";
        EXPECT_EQ(Eval("MobileTable.res_root"), "before");
        EXPECT_EQ(Eval("type(Update)"), "function");
        EXPECT_EQ(Eval("type(ConfigTable)"), "table");
        EXPECT_EQ(ResService::sharedResService()->GetRemoteUrlPath(), root);
    }
    // A precompiled chunk is never loaded, whatever it would do.
    TearDown();
    SetUp();
    ASSERT_TRUE(Launch());
    const std::string dumped = Eval("string.dump(function() MobileTable = { res_root = 'x' } end)");
    ASSERT_EQ(dumped.substr(0, 1), "\x1b");
    server.Set("/cgi/mobile_config.php", dumped);
    Restart(nullptr);
    Drive();
    EXPECT_TRUE(Logged("configuration reply refused: the reply is a precompiled chunk"));
    EXPECT_TRUE(Logged("m_loading_state[24]"));
}

// A plain reply is taken whole into the game's MobileTable, nested tables
// too, for the login to read later.
TEST_F(UpdateFlowTest, APlainConfigurationReplyReachesTheGameWhole) {
    mobileExtra = ", login_mode = 2, nested = { a = { 'one', 2, true } }";
    Serve();
    ASSERT_TRUE(Launch());
    Drive();
    EXPECT_TRUE(Logged("m_loading_state[110] "));
    EXPECT_EQ(Eval("MobileTable.login_mode"), "2");
    EXPECT_EQ(Eval("MobileTable.nested.a[1] .. MobileTable.nested.a[2] .. tostring(MobileTable.nested.a[3])"),
              "one2true");
    EXPECT_EQ(Eval("MobileTable.res_root"), server.Base() + "/res");
}

// Off Wi-Fi the player is asked once before more than 0.1 MB (as a float)
// is fetched: 102 KB is not asked about, 103 KB is, and nothing leaves
// until the answer; confirming goes on, refusing ends the run in 25.
TEST_F(UpdateFlowTest, OffWifiTheQuestionHoldsTheDownloadsUntilAnswered) {
    struct Case {
        size_t extra;
        int answer;  // -1 none expected, 0 cancel, 1 confirm
        int finish;
    } cases[] = {{0, -1, 110}, {1024, 1, 110}, {1024, 0, 25}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.extra + c.answer);
        TearDown();
        SetUp();
        CCDevice::setWifiOverride(0);
        files["/scriptspak/a.dat"] += std::string(c.extra, 'a');
        Serve();
        // One server serves every case: count this case's requests only.
        const size_t before = server.Count("/res/scriptspak/");
        ASSERT_TRUE(Launch());
        for (int i = 0; i < 1000 && Manager()->GetLoadingState() != 80 && !Manager()->IsLoadingFinish(); ++i) {
            Frame();
            usleep(500);
        }
        if (c.answer < 0) {
            Drive();
            EXPECT_TRUE(Logged("m_loading_state[110] "));
            continue;
        }
        ASSERT_EQ(Manager()->GetLoadingState(), 80);
        Frames(30);
        ASSERT_NE(Manager()->GetWifiAlert(), nullptr);
        EXPECT_EQ(server.Count("/res/scriptspak/"), before);
        if (c.answer == 1)
            Manager()->confirmDownload();
        else
            Manager()->cancelDownload();
        EXPECT_EQ(Manager()->GetWifiAlert(), nullptr);
        Drive();
        EXPECT_TRUE(Logged("m_loading_state[" + std::to_string(c.finish) + "] "));
        EXPECT_EQ(server.Count("/res/scriptspak/") - before, c.answer == 1 ? 3u : 0u);
    }
}

// Stop leaves requests queued in the resource service; their completions
// belong to the run that sent them and are dropped in the next one.
TEST_F(UpdateFlowTest, ACompletionOfAnEarlierRunDoesNotCountInTheNext) {
    server.Delay("/cgi/mobile_config.php", 400);
    ASSERT_TRUE(Launch());
    for (int i = 0; i < 200 && server.Count("/cgi/mobile_config.php") == 0; ++i) {
        Frame();
        usleep(1000);
    }
    ASSERT_EQ(Manager()->GetLoadingState(), 20);
    Manager()->Stop();
    Manager()->Start();
    Manager()->SetConfigCGI(server.Base() + "/cgi/mobile_config.php");
    Manager()->SendGetConfigFileRequest(nullptr, "/version/remote/version.wvf");
    Drive();
    // The service's stop may already have dropped the earlier request; when
    // its completion does come, the listener logs and drops it. Either way
    // the new run finishes on its own answers.
    EXPECT_TRUE(Logged("m_loading_state[110] "));
    for (const auto& file : files) EXPECT_EQ(ScratchDir::ReadAll(data + file.first), file.second) << file.first;
}

// The revision marker is made only by a release whose every export held, so
// an interrupted or failed first start exports again at the next one.
TEST_F(UpdateFlowTest, OnlyAWholeReleaseMarksTheBuildAsReleased) {
    const std::string marker = "/version/53526";
    failingExports = {"pack/"};
    ASSERT_TRUE(Launch());
    Drive();
    EXPECT_TRUE(Logged("release incomplete"));
    EXPECT_FALSE(IsDir(data + marker));

    TearDown();
    SetUp();
    failingExports.clear();
    ASSERT_TRUE(Launch());
    Drive();
    EXPECT_TRUE(IsDir(data + marker));
}

// A version list that cannot be written whole keeps the old one: the store
// goes through a file beside it, renamed over it only when complete.
TEST_F(UpdateFlowTest, AShortWriteOfTheVersionListKeepsTheOldList) {
    WriteData("version/remote/version.wvf", "OLD");
    // A whole list of 300,000 bytes: its own entry, then nameless ones.
    std::string list = Fixture("version.wvf");
    const uint32_t count = (300000 - 80) / 16;
    list = list.substr(0, 72) + std::string(reinterpret_cast<const char*>(&count), 4) + std::string(4, '\0') +
           list.substr(80, 16) + std::string((count - 1) * 16, 'v');
    ASSERT_EQ(list.size(), 300000u);
    server.Set("/diff/version/remote/version.wvf", list);
    server.Delay("/diff/version/remote/version.wvf", 300);
    ASSERT_TRUE(Launch());
    // Up to the version list request; the limit then binds its store only.
    for (int i = 0; i < 500 && Manager()->GetLoadingState() != 30; ++i) {
        clock.AdvanceMillis(16);
        Frame();
        usleep(500);
    }
    ASSERT_EQ(Manager()->GetLoadingState(), 30);
    {
        FileSizeLimit limit(200000);
        ASSERT_TRUE(limit.ok());
        Drive();
    }
    EXPECT_TRUE(Logged("fwrite [/version/remote/version.wvf] errno[27]"));
    EXPECT_TRUE(Logged("m_loading_state[32]"));
    EXPECT_EQ(lastScreen, "NETstate(32)");
    EXPECT_EQ(ScratchDir::ReadAll(data + "/version/remote/version.wvf"), "OLD");
}

// An update server that accepts the configuration request and never
// answers: each exchange ends at the request's own time-out (shortened here
// through the request record), the service's retries with it, and the run
// ends in the configuration stage's failure. An exchange that kept the
// default time-out (30 s) would outlive the server's hold (20 s) and be
// answered.
TEST_F(UpdateFlowTest, AStalledConfigurationRequestFailsWithinItsTimeOut) {
    server.Hold("/cgi/mobile_config.php");
    CCLoadingManager::SetRequestTimeoutForTest(250);
    ASSERT_TRUE(Launch());
    const std::vector<int> states = Drive();
    EXPECT_EQ(server.HoldsRunOut(), 0);
    EXPECT_TRUE(Logged("m_loading_state[22]")) << ::testing::PrintToString(states);
    EXPECT_EQ(lastScreen, "NET(22)");
    // Four attempts (the first and three retries), each repeated once at once
    // after its time-out.
    EXPECT_EQ(server.Count("/cgi/mobile_config.php"), 8u);
    EXPECT_EQ(server.Count("/diff/"), 0u);
}

// A 200 reply that is no version list (a captive portal's page) is not a
// list of version 0: the run ends in the version stage's failure and the
// stored list stays, on a new client and on one already at version 2 (which
// must not ask for a difference back to 0).
TEST_F(UpdateFlowTest, AVersionListThatIsNoListKeepsTheStoredOne) {
    const std::string portal = "<html><body>Sign in to the hotel's network</body></html>";
    std::string stored = data + "/version/remote/version.wvf";
    // A new client: nothing is stored.
    server.Set("/diff/version/remote/version.wvf", portal);
    ASSERT_TRUE(Launch());
    Drive();
    EXPECT_TRUE(Logged("m_loading_state[32]"));
    EXPECT_EQ(lastScreen, "NETstate(32)");
    EXPECT_FALSE(std::ifstream(stored).good());
    EXPECT_EQ(server.Count("/cgi/update.php"), 0u);

    // A client at version 2, then the portal.
    TearDown();
    SetUp();
    stored = data + "/version/remote/version.wvf";
    ASSERT_TRUE(Launch());
    Drive();
    ASSERT_TRUE(Logged("m_loading_state[110] "));
    const std::string list = ScratchDir::ReadAll(stored);
    ASSERT_EQ(list, Fixture("version.wvf"));
    const size_t differences = server.Count("/cgi/update.php");
    for (const std::string& body : {portal, std::string(), Fixture("version.wvf").substr(0, 90),
                                    Fixture("demo_100.wvf")}) {
        SCOPED_TRACE(body.size());
        server.Set("/diff/version/remote/version.wvf", body);
        log.Clear();
        std::vector<std::string> journal;
        Restart(new RecordingListener(journal));
        Drive();
        EXPECT_TRUE(Logged("m_loading_state[32]"));
        EXPECT_TRUE(Logged("is not a version list that lists itself"));
        EXPECT_EQ(lastScreen, "NETstate(32)");
        EXPECT_TRUE(SameColor(lastColor, kRed));
        EXPECT_EQ(journal, (std::vector<std::string>{"finish 0", "Free"}));
        EXPECT_EQ(ScratchDir::ReadAll(stored), list);
        EXPECT_EQ(server.Count("/cgi/update.php"), differences) << "a difference back to version 0";
    }
}

// The update prompts: the remind prompt never holds the flow, the force
// prompt comes with the screen's update button, and an application below
// the minimum is offered the force prompt at once only in the forced mode
// (else only when the player presses the screen's button). The mode is read
// once per process, so each mode is an instance of its own.
class UpdatePromptTest : public UpdateFlowTest, public ::testing::WithParamInterface<int> {};

TEST_P(UpdatePromptTest, PromptsAndTheUpdateButtonFollowTheConfigurationAndTheMinimum) {
    const bool forced = GetParam() != 0;
    struct Case {
        const char* name;
        const char* mobile;   // added to the configuration reply
        const char* minimum;  // fixture stored as the minimum list, or null
        int finish;
        const char* screen;   // null: not checked (a success)
        bool button;
        std::vector<std::string> prompts;
    };
    const std::string force = "FORCE|OK|NO|http://dl/", remind = "REMIND|OK|NO|http://dl/";
    const std::vector<Case> cases = {
        {"violence", ", ios_update_url = 'http://dl/', ios_is_violence = 1", nullptr, 23, "UPDATE", true, {force}},
        {"tip", ", ios_update_url = 'http://dl/', ios_is_tip = 1", nullptr, 110, nullptr, false, {remind}},
        {"tip and violence", ", ios_update_url = 'http://dl/', ios_is_tip = 1, ios_is_violence = 1", nullptr, 23,
         "UPDATE", true, {force}},
        {"below the minimum", ", ios_update_url = 'http://dl/'", "min_demo_200.wvf", 51, "UPDATE[100/200]", true,
         forced ? std::vector<std::string>{force} : std::vector<std::string>{}},
        {"below the prompt threshold", ", ios_update_url = 'http://dl/'", "min_demo_tips.wvf", 110, nullptr, false,
         {remind}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        platformCommon.insert(platformCommon.size() - 1, forced ? ", close_vesion_force_mode = 1 " : " ");
        PromptRecorder root;
        mobileExtra = c.mobile;
        Serve();
        if (c.minimum) WriteData("version/remote/min_demo.wvf", Fixture(c.minimum));
        ASSERT_TRUE(Launch());
        Drive();
        EXPECT_TRUE(Logged("m_loading_state[" + std::to_string(c.finish) + "] "));
        if (c.screen) {
            EXPECT_EQ(lastScreen, c.screen);
            EXPECT_TRUE(SameColor(lastColor, kRed));
        }
        EXPECT_EQ(lastButton, c.button);
        EXPECT_EQ(root.prompts, c.prompts);
        if (c.finish == 51 && !forced) {
            // The screen's button brings the force prompt up.
            Manager()->GetLoadingLayer()->touchUpInsideAction();
            ASSERT_EQ(root.prompts.size(), 1u);
            EXPECT_EQ(root.prompts[0].compare(0, 6, "FORCE|"), 0) << root.prompts[0];
        }
    }
}

INSTANTIATE_TEST_SUITE_P(ForceMode, UpdatePromptTest, ::testing::Values(0, 1));

// With loading mode 1 the player may go in as soon as the must-load files
// are in: the screen offers the start button in green and weight 700, the
// listener is told by the button, and the later finish has no one to tell.
TEST_F(UpdateFlowTest, LoadingModeOneLetsThePlayerInOnceTheMustLoadFilesAreIn) {
    platformCommon.insert(platformCommon.size() - 1, ", loading_mode = 1 ");
    server.Hold("/res/scriptspak/c.dat");  // the optional file
    ASSERT_TRUE(Launch());
    std::vector<std::string> journal;
    Restart(new RecordingListener(journal));
    ASSERT_TRUE(DriveTo(100));
    CCLoadingLayer* layer = Manager()->PeekLoadingLayer();
    ASSERT_NE(layer, nullptr);
    EXPECT_TRUE(layer->getStartButton()->isVisible());
    EXPECT_TRUE(SameColor(layer->getTipsLabel()->getColor(), kGreen));
    EXPECT_EQ(layer->getTipsLabel()->getFontWeight(), 700);
    Frames(5);
    EXPECT_TRUE(journal.empty());
    Manager()->mustLoadingSuccessEnterGame();
    EXPECT_EQ(journal, (std::vector<std::string>{"finish 1", "Free"}));
    server.Release("/res/scriptspak/c.dat");
    Drive();
    EXPECT_TRUE(Logged("[Key-path] m_loading_state  LS_LOADING_SUCCESS   m_load_finish_listner empty  do nothing"));
    EXPECT_EQ(journal.size(), 2u);
    EXPECT_EQ(ScratchDir::ReadAll(data + "/scriptspak/c.dat"), files["/scriptspak/c.dat"]);
}

// The player goes in through the start button while the optional files are
// still coming (loading mode 1), and the login's token request is out when
// they end: the end of the flow must not take the workers the login waits
// on. The button is pressed with an injected touch at its place on screen.
TEST_F(UpdateFlowTest, AnEarlyLoginThroughTheStartButtonCompletesWhileTheOptionalFilesEnd) {
    const std::string ticket = "/login/ticket/test.php";
    platformCommon.insert(platformCommon.size() - 1, ", loading_mode = 1, ticket_url_root = 'ticket', login_mode = 0 ");
    mobileExtra = ", login_mode = 0, plat_url = '" + server.Base() + "/login'";
    Serve();
    server.Set(ticket, "{\"status\":1,\"plat_user_name\":\"early\",\"ticket\":\"T1\"}");
    server.Hold("/res/scriptspak/c.dat");  // the optional file
    server.Hold(ticket);
    CCLoginMudule::SetFinishOnUpdateForTest(false);
    ASSERT_TRUE(Launch());
    CCLuaConfig::ReloadForTest();
    ASSERT_TRUE(DriveTo(100));
    CCLoadingLayer* layer = Manager()->PeekLoadingLayer();
    ASSERT_NE(layer, nullptr);
    extension::CCControlButton* start = layer->getStartButton();
    ASSERT_TRUE(start->isVisible());
    const CCSize size = start->getContentSize();
    const CCPoint centre = start->convertToWorldSpace(CCPoint(size.width / 2, size.height / 2));
    // Where the player sees it: the view's points, origin top left.
    const CCPoint at = director->convertToUI(centre);
    TouchInjector fingers;
    fingers.Tap(1, at.x, at.y);
    // The button sends its touch up inside at the end of its release bounce,
    // 0.2 s after the finger left.
    Frames(15);
    EXPECT_EQ(Count("CCLoginMudule::SetLoinLinstner"), 1u) << "the button did not take the touch";
    Frames(2);
    auto* scene = dynamic_cast<CCLoginScene*>(director->getRunningScene());
    ASSERT_NE(scene, nullptr);
    // The platform's login answers; the token request leaves and is held.
    LoginData platform = {{"uid", "1"}};
    scene->OnLoginFinsh(1, "", platform);
    ASSERT_TRUE(server.WaitHeld(ticket));
    // The optional file comes in: the flow ends while the request is out.
    server.Release("/res/scriptspak/c.dat");
    for (int i = 0; i < 20000 && !Manager()->IsLoadingFinish(); ++i) Step();
    ASSERT_TRUE(Logged("m_loading_state[110] "));
    server.Release(ticket);
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Count("CCLoginMudule::LoginFinish") == 0 && std::chrono::steady_clock::now() < end) Step();
    EXPECT_EQ(Count("CCLoginMudule::LoginFinish"), 1u) << "the login never completed";
    EXPECT_EQ(Eval("LoginHelp.ticket"), "T1");
    EXPECT_EQ(ScratchDir::ReadAll(data + "/scriptspak/c.dat"), files["/scriptspak/c.dat"]);
    CCLoginMudule::SetFinishOnUpdateForTest(true);
}

// Format 1 asks for the list under the name the server gave, takes any
// container tag and has no checksums.
TEST_F(UpdateFlowTest, FormatOneTakesTheListUnderItsOwnNameWhateverItsTag) {
    const std::string two = "diff_list_version = 2";
    platformCommon.replace(platformCommon.find(two), two.size(), "diff_list_version = 1");
    std::vector<DiffEntry> entries;
    for (const auto& file : files)
        entries.push_back({file.first, static_cast<uint32_t>(file.second.size()), 0, ""});
    server.Set("/diff/version/remote/diff_2_0.zip", DiffList(entries, 1, false, 0x53464441));
    ASSERT_TRUE(Launch());
    Drive();
    EXPECT_TRUE(Logged("m_loading_state[110] "));
    EXPECT_EQ(server.Count("/diff/version/remote/diff_2_0.zip"), 1u);
    EXPECT_EQ(server.Count("/diff/version/remote/diff_2_0_v2.zip"), 0u);
    for (const auto& file : files) EXPECT_EQ(ScratchDir::ReadAll(data + file.first), file.second) << file.first;
}

// A list with no entry leaves nothing to fetch: the download step finds
// both phases over at once, and the total shown is the header's second
// field.
TEST_F(UpdateFlowTest, AnEmptyDifferenceListFinishesInOneFrame) {
    server.Set("/diff/version/remote/diff_2_0_v2.zip", DiffList({}, 77));
    ASSERT_TRUE(Launch());
    std::vector<std::string> journal;
    uint32_t total = 0;
    Restart(new RecordingListener(journal, [&] { total = Manager()->GetTotoalSize(); }));
    int listFrame = -1, finishFrame = -1;
    for (int i = 0; i < 20000 && finishFrame < 0; ++i) {
        Step();
        if (listFrame < 0 && Logged("Key-Path  [LoadDiffFinish]")) listFrame = i;
        if (Manager()->IsLoadingFinish()) finishFrame = i;
    }
    ASSERT_GE(listFrame, 0);
    // The list is handed over before or after the manager's update in its
    // frame; the next update at the latest ends the run.
    EXPECT_LE(finishFrame - listFrame, 1);
    EXPECT_EQ(journal, (std::vector<std::string>{"finish 1", "Free"}));
    EXPECT_EQ(total, 77u);
    EXPECT_TRUE(Logged("m_loading_state[100] "));
    EXPECT_TRUE(Logged("m_loading_state[110] "));
    EXPECT_EQ(server.Count("/res/scriptspak/"), 0u);
    int remote = 0, local = 0;
    ResService::sharedResService()->QueryVersionInfo("version", "version/remote/version.wvf", remote, local);
    EXPECT_EQ(local, 2);
}

// Seventeen files: negative orders first, then the must-load files, then
// the optional ones; five requests in flight at most while must-load files
// remain, and no new request beyond three once they are all in.
TEST_F(UpdateFlowTest, AtMostFiveDownloadsInFlightAndThreeOnceTheMustLoadFilesAreIn) {
    files.clear();
    orders.clear();
    files["/scriptspak/n.dat"] = std::string(1000, 'n');
    orders["/scriptspak/n.dat"] = -1;
    for (int i = 0; i < 8; ++i) {
        const std::string must = "/scriptspak/m" + std::to_string(i) + ".dat";
        const std::string optional = "/scriptspak/o" + std::to_string(i) + ".dat";
        files[must] = std::string(1000 + i, 'm');
        files[optional] = std::string(1000 + i, 'o');
        orders[optional] = 8 - i;
    }
    binList = "bin_many";
    Serve();
    // Every file is held until the test lets it go: the limits show as
    // requests that do not leave, not as a race with the server.
    for (const auto& file : files) server.Hold("/res" + file.first);
    // The requests the client has sent reach the server on its own threads:
    // wait until `expected` have arrived (a hang guard, never a pace), then
    // answer how many did, so a request too many still shows.
    auto sent = [this](const std::string& prefix, size_t expected) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (server.Count("/res/scriptspak/" + prefix) < expected && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        return server.Count("/res/scriptspak/" + prefix);
    };
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(DriveTo(80));
    std::vector<int> sorted;
    for (const LoadingFileInfo& entry : Manager()->GetLoadingFiles()) sorted.push_back(entry.order);
    ASSERT_EQ(sorted.size(), 17u);
    EXPECT_TRUE(std::is_sorted(sorted.begin(), sorted.end()));
    EXPECT_EQ(sorted.front(), -1);
    Frames(20);
    EXPECT_EQ(Manager()->GetLoadingCount(), 5);
    EXPECT_EQ(sent("", 5), 5u);

    // The must-load files come in; the first five optional ones fill the
    // slots and stay out past the phase's end.
    server.Release("/res/scriptspak/n.dat");
    for (int i = 0; i < 8; ++i) server.Release("/res/scriptspak/m" + std::to_string(i) + ".dat");
    ASSERT_TRUE(DriveTo(100));
    Frames(10);
    EXPECT_EQ(Manager()->GetLoadingCount(), 5);
    EXPECT_EQ(sent("o", 5), 5u);

    // Two of them finish: three remain out, which is the new limit, so
    // nothing new leaves.
    server.Release("/res/scriptspak/o7.dat");
    server.Release("/res/scriptspak/o6.dat");
    for (int i = 0; i < 2000 && Manager()->GetLoadingCount() > 3; ++i) Step();
    Frames(10);
    EXPECT_EQ(Manager()->GetLoadingCount(), 3);
    EXPECT_EQ(sent("o", 5), 5u);

    for (const auto& file : files) server.Release("/res" + file.first);
    Drive();
    EXPECT_TRUE(Logged("m_loading_state[110] "));
    EXPECT_EQ(server.Count("/res/scriptspak/"), 17u);
    for (const auto& file : files) EXPECT_EQ(ScratchDir::ReadAll(data + file.first), file.second) << file.first;
}

// The bar: 0.004 a frame over the five release steps (the configuration
// request leaves in the fifth), 0.02 → 0.03 over 120 frames while the
// configuration is out, 0.03 → 0.05 (120 of 300 steps) while the version
// list is out, and 0.05 → 1.0 over the 121 frames of the delayed finish,
// of which the screen shows all but the last (it never shows more than
// 0.999). The bar keeps single precision.
TEST_F(UpdateFlowTest, TheBarCreepsThroughEachStageAndFillsInTheDelayedFinish) {
    constexpr double kFloat = 1e-6;
    auto barOf = [](CCLoadingLayer* layer) { return static_cast<double>(layer->getProgressBar()->getValue()); };
    auto bar = [&] { return barOf(Manager()->PeekLoadingLayer()); };
    // The values of frames that began and ended in `state`, over `frames`.
    auto heldValues = [&](int state, int frames) {
        std::vector<double> values;
        for (int i = 0; i < frames; ++i) {
            const int before = Manager()->GetLoadingState();
            Step();
            if (before == state && Manager()->GetLoadingState() == state) values.push_back(bar());
        }
        return values;
    };
    // Steps of span/total from base, capped at 120 steps.
    auto expectCreep = [&](const std::vector<double>& values, double base, double span, double total) {
        ASSERT_GT(values.size(), 121u);
        const double step = span / total;
        size_t k = values[0] > base + step / 2 ? 1 : 0;
        for (size_t i = 0; i < values.size(); ++i, ++k)
            EXPECT_NEAR(values[i], base + std::min<size_t>(k, 120) * step, kFloat) << "value " << i;
        EXPECT_NEAR(values.back(), base + 120 * step, kFloat);
    };
    server.Hold("/cgi/mobile_config.php");
    server.Hold("/diff/version/remote/version.wvf");
    ASSERT_TRUE(Launch());
    std::vector<double> release;
    std::vector<int> states;
    for (int i = 0; i < 5; ++i) {
        Step();
        release.push_back(bar());
        states.push_back(Manager()->GetLoadingState());
    }
    for (int i = 0; i < 5; ++i) EXPECT_NEAR(release[i], 0.004 * (i + 1), kFloat) << "release frame " << i;
    EXPECT_EQ(states, (std::vector<int>{10, 10, 10, 10, 20}));

    ASSERT_TRUE(server.WaitHeld("/cgi/mobile_config.php"));
    expectCreep(heldValues(20, 130), 0.02, 0.01, 120);
    server.Release("/cgi/mobile_config.php");
    ASSERT_TRUE(DriveTo(30));
    ASSERT_TRUE(server.WaitHeld("/diff/version/remote/version.wvf"));
    expectCreep(heldValues(30, 130), 0.03, 0.05, 300);
    server.Release("/diff/version/remote/version.wvf");
    Drive();
    ASSERT_TRUE(Logged("m_loading_state[110] "));

    // A second run finds nothing new: the delayed finish.
    Restart(nullptr);
    ASSERT_TRUE(DriveTo(90));
    CCLoadingLayer* layer = Manager()->PeekLoadingLayer();
    layer->retain();
    std::vector<double> delay = {barOf(layer)};
    int frames = 0;
    while (!Manager()->IsLoadingFinish() && frames < 1000) {
        Step();
        ++frames;
        delay.push_back(barOf(layer));
    }
    layer->release();
    // The frame that entered 90 may or may not have drawn its first value.
    if (delay.size() > 1 && delay[0] < 0.05 - kFloat) delay.erase(delay.begin());
    ASSERT_EQ(delay.size(), 122u) << frames;  // 121 values, the finish repeats the last
    const double lastShown = 0.05 + 119 * 0.95 / 120;
    for (size_t k = 0; k < 121; ++k)
        EXPECT_NEAR(delay[k], std::min(0.05 + k * 0.95 / 120, lastShown), kFloat) << "delay frame " << k;
    EXPECT_NEAR(delay.back(), lastShown, kFloat) << "1.0 is not shown";
}

// A pack list whose store fails (result 8, the disk full) ends in 41 with
// the full-disk message.
TEST_F(UpdateFlowTest, APackListThatCannotBeStoredShowsTheFullDiskMessage) {
    server.Hold("/res/version/remote/bin.wvf");
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(DriveTo(31));
    ASSERT_TRUE(server.WaitHeld("/res/version/remote/bin.wvf"));
    {
        FileSizeLimit limit(0);
        ASSERT_TRUE(limit.ok());
        server.Release("/res/version/remote/bin.wvf");
        Drive();
    }
    EXPECT_TRUE(Logged("m_loading_state[41] "));
    EXPECT_EQ(lastScreen, "FULLst(41)");
    EXPECT_TRUE(SameColor(lastColor, kRed));
}

// ---------------------------------------------------------------------------
// Stored only whole: a pack list, a file and a script package become current
// only once read back whole. A reply that is not (a pack list that is no
// whole list, a body of another size than its list declares, a package whose
// scripts do not all unseal) is refused and retried as a failed download;
// the run ends in its stage's failure, the index row stays where it was, and
// the next start against an honest server fetches it again.

class StoredOnlyWhole : public UpdateFlowTest {
protected:
    std::string LinesOf(const std::string& text) const {
        std::string out;
        for (const LogCapture::Line& line : log.Lines())
            if (line.text.find(text) != std::string::npos) out += line.text + "\n";
        return out;
    }
    // The version the pack's index holds for the path (0: none).
    int LocalVersion(const std::string& pack, const std::string& path) {
        int remote = 0, local = 0;
        ResService::sharedResService()->QueryVersionInfo(pack, path.c_str(), remote, local);
        return local;
    }
    // Another run against the server as it now stands, told to a journal;
    // true when it ends in 110.
    bool NextRunSucceeds() {
        std::vector<std::string> journal;
        log.Clear();
        Restart(new RecordingListener(journal));
        Drive();
        return Logged("m_loading_state[110] ") && journal == std::vector<std::string>{"finish 1", "Free"};
    }
    // The body served whole, then every way of spoiling it: the run ends in
    // `state` after the seven attempts of the download, nothing of it is
    // stored, and the next run fetches it again.
    // `reason` is a text of the refusal's log line. The server serves every
    // case of a table: `before` is its count of requests for the path when
    // the case began.
    void ExpectRefusedThenFetchedAgain(const std::string& path, const std::string& pack, int state,
                                       const std::string& reason, const std::function<void()>& honest,
                                       size_t before) {
        const std::string stored = data + path;
        Drive();
        EXPECT_TRUE(Logged("m_loading_state[" + std::to_string(state) + "] "));
        EXPECT_TRUE(Logged(reason)) << reason << " not logged; of the path:\n" << LinesOf(path);
        EXPECT_EQ(lastScreen, state == 41 ? "NETst(41)" : "NET(" + std::to_string(state) + ")");
        EXPECT_EQ(LocalVersion(pack, path), 0);
        EXPECT_FALSE(std::ifstream(stored).good()) << "stored: " << ReadFile(stored).size() << " bytes";
        EXPECT_EQ(server.Count("/res" + path) - before, 7u);

        honest();
        EXPECT_TRUE(NextRunSucceeds());
        EXPECT_EQ(server.Count("/res" + path) - before, 8u);
        EXPECT_EQ(LocalVersion(pack, path), 2);
    }
};

TEST_F(StoredOnlyWhole, APackListBecomesCurrentOnlyOnceReadWhole) {
    const std::string honest = Fixture("bin.wvf");
    // A header of 2^31 entries (none, read as signed), then bytes.
    std::string noneThenBytes("WVF\0", 4);
    noneThenBytes.resize(72, '\0');
    noneThenBytes += std::string("\0\0\0\x80\0\0\0\0", 8) + std::string(200, 'j');
    struct Case {
        const char* name;
        std::string body;
        bool withLength;
    };
    const std::vector<Case> cases = {
        {"the magic, then junk", std::string("WVF\0", 4) + std::string(300, 'j'), true},
        {"a third of the list, closed without a length", honest.substr(0, honest.size() / 3), false},
        {"no entries, then bytes", noneThenBytes, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        server.SetReply("/res/version/remote/bin.wvf", HttpReply::Of(HttpResponse(200, c.body, {}, c.withLength)));
        const size_t before = server.Count("/res/version/remote/bin.wvf");
        ASSERT_TRUE(Launch());
        ExpectRefusedThenFetchedAgain(
            "/version/remote/bin.wvf", "version", 41, "is no whole version list",
            [&] { server.Set("/res/version/remote/bin.wvf", honest); }, before);
        EXPECT_EQ(ReadFile(data + "/version/remote/bin.wvf"), honest);
    }
}

// The size a difference list declares is checked whether or not its record
// carries a digest (format-1 lists never do; the reading format is the
// process's, so the records here are format 2 with and without one).
TEST_F(StoredOnlyWhole, AFileBecomesCurrentOnlyAtTheSizeItsListDeclares) {
    const std::string path = "/scriptspak/a.dat";
    struct Case {
        const char* name;
        bool digest;  // the record's digest is that of the body served
        std::function<std::string(const std::string&)> served;
        bool withLength;
    };
    const std::vector<Case> cases = {
        {"no digest, half of it, closed without a length", false,
         [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }, false},
        {"no digest, more than declared", false, [](const std::string& whole) { return whole + "surplus"; }, true},
        {"the digest of the half sent", true,
         [](const std::string& whole) { return whole.substr(0, whole.size() / 2); }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        const std::string whole = files[path];
        const std::string served = c.served(whole);
        std::vector<DiffEntry> entries;
        for (const auto& file : files)
            entries.push_back({file.first, static_cast<uint32_t>(file.second.size()),
                               file.first == "/scriptspak/c.dat" ? 5 : 0,
                               file.first != path ? Md5(file.second) : c.digest ? Md5(served) : ""});
        server.Set("/diff/version/remote/diff_2_0_v2.zip", DiffList(entries, 1));
        server.SetReply("/res" + path, HttpReply::Of(HttpResponse(200, served, {}, c.withLength)));
        const size_t before = server.Count("/res" + path);
        ASSERT_TRUE(Launch());
        ExpectRefusedThenFetchedAgain(
            path, "bin", 81, "[" + path + "] body of",
            [&] {
                server.Set("/res" + path, whole);
                Serve();  // the list of the whole files again
            },
            before);
        EXPECT_EQ(ReadFile(data + path), whole);
    }
}

// A package's index may be whole and its digest right while a script in it
// does not unseal: it is refused before it becomes current, so the next
// start asks for it again instead of failing at every require.
TEST_F(StoredOnlyWhole, AScriptPackageBecomesCurrentOnlyWhenEveryScriptUnseals) {
    const std::string path = "/scriptspak/game.pak";
    const pakfile::FileList scripts = {{"scripts/main.lua", "function Start() end\n"},
                                       {"scripts/tool.lua", "Tool = { name = 'tool' }\n"}};
    const std::string good = pakfile::Serialise(pakfile::Build(scripts));
    struct Case {
        const char* name;
        std::function<void(pakfile::Package&)> spoil;
    };
    const std::vector<Case> cases = {
        {"a script that claims a byte more than its body holds",
         [](pakfile::Package& package) {
             package.records[0].size += 1;
             pakfile::Reseal(package);
         }},
        {"a script whose sealed body is zeroes",
         [](pakfile::Package& package) {
             const pakfile::Record& record = package.records[1];
             std::fill(package.data.begin() + record.offset, package.data.begin() + record.offset + record.packedSize,
                       '\0');
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        pakfile::Package package = pakfile::Build(scripts);
        c.spoil(package);
        binList = "bin_pak";
        orders.clear();
        files = {{path, pakfile::Serialise(package)}};
        Serve();
        const size_t before = server.Count("/res" + path);
        ASSERT_TRUE(Launch());
        ExpectRefusedThenFetchedAgain(
            path, "bin", 81, "does not unseal",
            [&] {
                files[path] = good;
                Serve();
            },
            before);
        EXPECT_EQ(ReadFile(data + path), good);
    }
}

// ---------------------------------------------------------------------------
// Bounds on what the update path holds and waits for, whatever the server
// sends: a version list is held in proportion to its bytes, a difference
// list's plain size has a cap that holds before anything is allocated, a
// download that stops sending ends as a time-out, and a temporary file never
// writes through a link planted in its place.

class UpdateBounds : public UpdateFlowTest {
protected:
    void TearDown() override {
        ResService::SetStallLimitForTest(0);
        UpdateFlowTest::TearDown();
    }
};

void PutLE32(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The largest list a reply may be (64 MiB: four million nameless entries)
// is taken, and the whole run holds less than 512 MB of heap at its worst.
TEST_F(UpdateBounds, AVersionListOf64MiBIsHeldWithin512MB) {
    if (!HeapCounter::supported()) GTEST_SKIP() << "needs the sanitizer's allocation hooks";
    constexpr uint32_t kBytes = 64u << 20;
    constexpr uint32_t kCount = (kBytes - 80) / 16;
    constexpr uint32_t kBlock = 4096;
    std::string head("WVF\0", 4);
    head.resize(72, '\0');
    PutLE32(head, kCount);
    PutLE32(head, 0);
    // The list names itself first, then entries of well-spread hashes.
    const PathHashInfo self = ResService::GetRealPathInfo("/version/remote/version.wvf").hash;
    for (uint32_t word : {self.hash0, self.hash1, self.hash2, 2u}) PutLE32(head, word);
    std::string block;
    uint32_t state = 2463534242u;
    for (uint32_t i = 0; i < kBlock * 3; ++i) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        PutLE32(block, state);
        if (i % 3 == 2) PutLE32(block, 1);
    }
    // Written in pieces: the server holds one block, not the list.
    HttpReply reply = HttpReply::Of("HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(kBytes) + "\r\n\r\n" + head);
    reply.repeat = block;
    reply.repeatCount = (kCount - 1) / kBlock;
    reply.tail = block.substr(0, ((kCount - 1) % kBlock) * 16);
    server.SetReply("/diff/version/remote/version.wvf", reply);
    server.Set("/diff/version/remote/diff_2_0_v2.zip", DiffList({}, 0));
    ASSERT_TRUE(Launch());
    HeapCounter heap;
    Drive();
    EXPECT_TRUE(Logged("Verson Check m_remote_version [2]")) << "the list was not taken";
    EXPECT_TRUE(Logged("m_loading_state[110] "));
    EXPECT_EQ(ReadFile(data + "/version/remote/version.wvf").size(), kBytes);
    EXPECT_LT(heap.peak(), size_t{512} << 20) << "peak " << (heap.peak() >> 20) << " MiB";
}

// A header's plain size is believed only up to the cap: beyond it the list
// is refused before its body is inflated, whatever ratio to the stored
// size it claims.
TEST_F(UpdateBounds, ADifferenceListsPlainSizeIsCappedBeforeAnythingIsAllocated) {
    if (!HeapCounter::supported()) GTEST_SKIP() << "needs the sanitizer's allocation hooks";
    struct Case {
        const char* name;
        uint32_t stored;
        uint32_t plain;
    };
    const Case cases[] = {
        {"4.2 MB claiming 4 GiB", 4200000, 0xFFFFFFFFu},
        {"100 kB claiming 100 MB, a ratio deflate can reach", 100000, 100000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        std::string list;
        for (uint32_t word : {0x56544141u, 0u, 1u, c.stored, c.plain}) PutLE32(list, word);
        uint32_t state = 88172645u;
        while (list.size() < 20 + size_t{c.stored}) {
            state = state * 1664525u + 1013904223u;
            list.push_back(static_cast<char>(state >> 24));
        }
        server.Set("/diff/version/remote/diff_2_0_v2.zip", list);
        ASSERT_TRUE(Launch());
        HeapCounter heap;
        Drive();
        EXPECT_TRUE(Logged("m_loading_state[71] "));
        EXPECT_TRUE(Logged("difference list sizes are not believable"));
        // The reply itself, and nothing the size of the claim.
        EXPECT_LT(heap.peak(), size_t{32} << 20) << "peak " << (heap.peak() >> 20) << " MiB";
    }
}

// A server that stops sending in the middle of a body: the exchange ends
// after the stall limit (short here; 60 s by default) as a time-out, is
// repeated at once and then retried as any failed download, and the run
// ends in its stage's failure. While nothing arrives the screen says so. A
// slow link that keeps sending, for longer than the limit in all, is no
// stall; nor is a configuration answer that comes late (it keeps its own
// bound).
TEST_F(UpdateBounds, ADownloadThatStopsSendingEndsAsATimeOutAndTheScreenShowsIt) {
    struct Case {
        const char* name;
        std::string path;
        bool stalls;  // else it trickles
        int state;
    };
    const std::vector<Case> cases = {
        {"a pack list that stops", "/res/version/remote/bin.wvf", true, 41},
        {"a file of the difference that stops", "/res/scriptspak/a.dat", true, 81},
        {"a file of the difference that trickles", "/res/scriptspak/a.dat", false, 110},
        {"a configuration answer that comes late", "/cgi/mobile_config.php", false, 110},
    };
    const int kStallMs = 300000;  // ends with the server
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        ResService::SetStallLimitForTest(300);
        log.Clear();
        if (c.path.compare(0, 5, "/cgi/") == 0) {
            server.Delay(c.path, 900);  // three times the limit before its first byte
        } else {
            const std::string body =
                c.path == "/res/version/remote/bin.wvf" ? Fixture("bin.wvf") : files["/scriptspak/a.dat"];
            HttpReply reply = HttpReply::Of(HttpResponse(200, body));
            if (c.stalls) {
                reply.stallAt = reply.bytes.size() - body.size() / 2;
                reply.stallMs = kStallMs;
            } else {
                reply.piece = body.size() / 10;  // ten pieces, half the limit apart
                reply.pauseMs = 150;
            }
            server.SetReply(c.path, reply);
        }
        const size_t before = server.Count(c.path);
        ASSERT_TRUE(Launch());
        const auto start = std::chrono::steady_clock::now();
        bool shown = false;
        for (int i = 0; i < 20000 && !Manager()->IsLoadingFinish(); ++i) {
            Step();
            CCLoadingLayer* layer = Manager()->PeekLoadingLayer();
            const int now = Manager()->GetLoadingState();
            if (layer && (now == 31 || now == 80) && layer->getTipsLabel()->getString() == std::string("NET") &&
                SameColor(layer->getTipsLabel()->getColor(), kRed))
                shown = true;
        }
        // Had an exchange waited for the stall's end, the run would have
        // taken that long.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kStallMs));
        EXPECT_TRUE(Logged("m_loading_state[" + std::to_string(c.state) + "] "));
        if (c.stalls) {
            EXPECT_TRUE(shown) << "the screen never showed the stall";
        }
        // Seven attempts, each repeated once at once after its time-out; or
        // the one that arrived.
        EXPECT_EQ(server.Count(c.path) - before, c.stalls ? 14u : 1u);
        EXPECT_EQ(Logged("no byte for 300 ms"), c.stalls);
    }
}

// A link planted where the flow and the packs put their temporary files
// (the version list's and a download's ".part") is removed, never written
// through: the file outside stays as it was and the stored files are plain.
TEST_F(UpdateBounds, ATemporaryFileIsNeverWrittenThroughALinkInItsPlace) {
    const std::string outside = scratch.Write("outside/precious.txt", "precious");
    const std::vector<std::string> planted = {"/version/remote/version.wvf.part", "/scriptspak/a.dat.part"};
    for (const std::string& part : planted) {
        WriteData(part.substr(1), "stale");
        ASSERT_EQ(::unlink((data + part).c_str()), 0);
        ASSERT_EQ(::symlink(outside.c_str(), (data + part).c_str()), 0) << part;
    }
    ASSERT_TRUE(Launch());
    Drive();
    EXPECT_TRUE(Logged("m_loading_state[110] "));
    EXPECT_EQ(ReadFile(outside), "precious");
    const std::map<std::string, std::string> stored = {{"/version/remote/version.wvf", Fixture("version.wvf")},
                                                       {"/scriptspak/a.dat", files["/scriptspak/a.dat"]}};
    for (const auto& file : stored) {
        SCOPED_TRACE(file.first);
        struct stat st {};
        ASSERT_EQ(::lstat((data + file.first).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode)) << "not a plain file";
        EXPECT_EQ(ReadFile(data + file.first), file.second);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
