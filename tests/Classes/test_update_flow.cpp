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

#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "Classes/json/libjson.h"
#include "enginesrc/common/md5/md5cpp.h"
#include "kite/common/CCDataEncrypt.h"
#include "kite/common/DataDeflate.h"
#include "kite/common/DataFileKeys.h"
#include "kite/layers_scenes_transitions_nodes/CCLoadingManager.h"
#include "kite/platform/linux/CCDevice.h"
#include "kite/resource/CCResService.h"
#include "tests/Classes/app_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/http_test_server.h"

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

struct DiffEntry {
    std::string name;
    uint32_t size;
    int32_t order;
    std::string md5;
};

void Put32(std::string& out, uint32_t value) { out.append(reinterpret_cast<const char*>(&value), 4); }

// A difference list as the server writes it: the 20-byte header, then the
// records deflated and enciphered. `storedLie` and `plainLie`, when not 0,
// replace the header's sizes.
std::string DiffList(const std::vector<DiffEntry>& entries, uint32_t second, bool withMd5 = true,
                     int32_t fourcc = 0x56544141, uint32_t storedLie = 0, uint32_t plainLie = 0) {
    std::string plain;
    for (const DiffEntry& e : entries) {
        Put32(plain, static_cast<uint32_t>(e.name.size()));
        plain += e.name;
        Put32(plain, e.size);
        Put32(plain, static_cast<uint32_t>(e.order));
        if (withMd5) {
            Put32(plain, static_cast<uint32_t>(e.md5.size()));
            plain += e.md5;
        }
    }
    std::string packed(plain.size() + 64, '\0');
    const int size = DataDeflate::Deflate(&packed[0], static_cast<unsigned int>(packed.size()), plain.data(),
                                          static_cast<unsigned int>(plain.size()));
    packed.resize(size > 0 ? static_cast<size_t>(size) : 0);
    DataEncrypt::EncryptDataAsWow(&packed[0], static_cast<uint32_t>(packed.size()), ScriptPackageKey());
    std::string out;
    Put32(out, static_cast<uint32_t>(fourcc));
    Put32(out, second);
    Put32(out, static_cast<uint32_t>(entries.size()));
    Put32(out, storedLie ? storedLie : static_cast<uint32_t>(packed.size()));
    Put32(out, plainLie ? plainLie : static_cast<uint32_t>(plain.size()));
    return out + packed;
}

// Answers paths (and exact "path?query" targets) from a table; 404 else.
class UpdateServer {
public:
    UpdateServer() : m_server([this](const HttpExchange& request) { return Answer(request); }) {}

    void Set(const std::string& path, const std::string& body, int status = 200) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files[path] = {status, body};
    }
    // The path's answer waits this long before its first byte.
    void Delay(const std::string& path, int ms) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_delays[path] = ms;
    }
    void Remove(const std::string& path) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_files.erase(path);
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
        std::lock_guard<std::mutex> lock(m_mutex);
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
    std::mutex m_mutex;
    std::map<std::string, std::pair<int, std::string>> m_files;
    HttpTestServer m_server;
};

class UpdateFlowTest : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        CCLoadingManager::DisarmForTest();
        files = {{"/scriptspak/a.pak", std::string(40000, 'a')},
                 {"/scriptspak/b.pak", std::string(30000, 'b')},
                 {"/scriptspak/c.pak", std::string(35000, 'c')}};
        const std::string base = server.Base();
        platformCommon = "{ no_film = 1, config_url = '" + base +
                         "/cgi/mobile_config.php', ditch_name = 'test', ios_sdk_version = '1.0', "
                         "diff_list_version = 2, wifi_tips_open = 1 }";
        configTable = "{ fps = 60, LoadingModule = { loading_tips_6 = 'NET', file_full = 'FULL', "
                      "loading_tips_5 = 'UPDATE', down_fies = 'DOWN' } }";
        bundleFiles["demo.wvf"] = Fixture("demo_100.wvf");
        bundleFiles["version/bundle.txt"] = "the bundle's version folder\n";
        mobileExtra = "";
        Serve();
        CCDevice::setWifiOverride(1);
    }
    void TearDown() override {
        CCDevice::setWifiOverride(-1);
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
        server.Set("/res/version/remote/bin.wvf", Fixture("bin.wvf"));
        server.Set("/cgi/update.php", "{\"code\":0,\"msg\":\"diff_2_0.zip\"}");
        std::vector<DiffEntry> entries;
        int i = 0;
        for (const auto& file : files) {
            entries.push_back({file.first, static_cast<uint32_t>(file.second.size()), i == 2 ? 5 : 0, Md5(file.second)});
            server.Set("/res" + file.first, file.second);
            ++i;
        }
        server.Set("/diff/version/remote/diff_2_0_v2.zip", DiffList(entries, 77));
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
            clock.AdvanceMillis(200);
            Frame();
            usleep(500);
        }
        lastScreen = watched ? watched->text() : std::string();
        if (watched) watched->release();
        return states;
    }

    bool Logged(const std::string& text) const {
        for (const LogCapture::Line& line : log.Lines())
            if (line.text.find(text) != std::string::npos) return true;
        return false;
    }

    std::string Screen() { return Manager()->GetLoadingLayer()->text(); }

    static bool Contains(const std::vector<int>& states, std::vector<int> seq) {
        size_t at = 0;
        for (int s : states)
            if (at < seq.size() && s == seq[at]) ++at;
        return at == seq.size();
    }

    UpdateServer server;
    std::map<std::string, std::string> files;
    std::string mobileExtra;
    std::string lastScreen;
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
             std::string list = DiffList({{"/scriptspak/a.pak", 3, 0, ""}}, 1);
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
         [](UpdateServer& s, const std::string&) { s.Set("/res/scriptspak/a.pak", "corrupt"); }, 81, "NET(81)"},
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
        // Nothing of a refused list reached the version pack.
        int remote = 0, local = 0;
        ResService::sharedResService()->QueryVersionInfo("version", "version/remote/version.wvf", remote, local);
        EXPECT_EQ(local, 0);
    }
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
        files["/scriptspak/a.pak"] += std::string(c.extra, 'a');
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
    server.Set("/diff/version/remote/version.wvf", std::string(300000, 'v'));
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

}  // namespace
}  // namespace test
}  // namespace kite
