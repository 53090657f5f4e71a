// Script error reports: logged every time, sent once per distinct text while
// the HTTP setting is on, and the traceback of protected calls.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "extensions/network/HttpClient.h"
#include "extensions/network/HttpUrlCoding.h"
#include "scripting/lua/kite_support/CCLuaError.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/support/http_test_server.h"

namespace kite {
namespace {

using test::LuaEngineTest;

// Turns HTTP reporting on and points it at a local server that answers every request with an empty
// 200, so each case can read back which reports were sent.
class LuaErrorTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        // Reporting is switched on after the base SetUp, and before any case raises an error, so
        // the first meeting of each text may send it.
        LogConfig::SetHttpLogEnable(1);
        LogConfig::SetRemoteErrorUrl(server.Url("/report.php"));
    }
    // The error_msg parameters of the reports the server has received. The
    // client transfers in the order of sending, so once a marker sent now
    // has arrived, every report sent before it has too.
    std::vector<std::string> Sent() {
        // The marker goes through the same client as the reports. The client transfers in order,
        // so its arrival shows that every report queued before it has been transferred.
        auto* marker = new extension::CCHttpRequest();
        marker->setUrl(server.Url("/marker").c_str());
        marker->setRequestType(extension::CCHttpRequest::kHttpGet);
        extension::CCHttpClient::getInstance()->send(marker);
        marker->release();
        // Counts markers across calls, so a second Sent() in one case waits for two /marker
        // requests rather than finding the first one already there.
        const size_t markers = ++m_markers;
        auto arrived = [&] {
            size_t seen = 0;
            for (const test::HttpExchange& r : server.Requests()) seen += r.target == "/marker";
            return seen >= markers;
        };
        // Polls every 5 ms for up to 10000 ms in all. A timeout only fails the EXPECT below, and
        // the reports seen so far are still returned.
        for (int waited = 0; !arrived() && waited < 10000; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_TRUE(arrived());

        // The key is encoded as every key: "_" is escaped.
        const std::string prefix = "/report.php?error%5Fmsg=";
        // Every request other than a marker must be a GET whose target starts with the prefix. The
        // rest is URL-decoded, so "two+2" reads back as "two 2".
        std::vector<std::string> texts;
        for (const test::HttpExchange& r : server.Requests()) {
            if (r.target == "/marker") continue;
            EXPECT_EQ(r.method, "GET");
            EXPECT_EQ(r.target.compare(0, prefix.size(), prefix), 0) << r.target;
            texts.push_back(extension::HttpUrlDecode(r.target.c_str() + prefix.size()));
        }
        return texts;
    }

    // The handler ignores the request and answers 200 with an empty body, so only the request
    // targets matter.
    test::HttpTestServer server{[](const test::HttpExchange&) {
        return test::HttpReply::Of(test::HttpResponse(200, ""));
    }};
    // The number of markers sent so far by Sent() in the running case.
    size_t m_markers = 0;
};

TEST_F(LuaErrorTest, EachTextIsLoggedEveryTimeAndSentOnce) {
    // The text goes in as an argument, not as the format, so its "%" is kept as it is.
    LUA_ERROR("%s", "one 100% text");
    LUA_ERROR("%s", "one 100% text");
    LUA_ERROR("two %d", 2);
    // The log keeps both copies of the repeated text, but the server gets it only once.
    EXPECT_EQ(Errors(), (std::vector<std::string>{"one 100% text", "one 100% text", "two 2"}));
    EXPECT_EQ(Sent(), (std::vector<std::string>{"one 100% text", "two 2"}));
    // Index 1 is the second report, since the marker is sent last. Its space is encoded as "+".
    EXPECT_EQ(server.Requests()[1].target, "/report.php?error%5Fmsg=two+2");
}

// Both texts share the 4095-character prefix and differ only after it. Once cut, they are equal,
// so the second is logged but counts as a duplicate and is not sent.
TEST_F(LuaErrorTest, TextsAreCutTo4095Characters) {
    const std::string prefix(4095, 'e');
    LUA_ERROR("%s", (prefix + "A").c_str());
    LUA_ERROR("%s", (prefix + "B, later").c_str());
    ASSERT_EQ(Errors().size(), 2u);
    EXPECT_EQ(Errors()[1], prefix);
    EXPECT_EQ(Sent(), std::vector<std::string>{prefix}) << "equal once cut: one error";
}

TEST_F(LuaErrorTest, ATextFirstMetWithHttpOffIsNeverSent) {
    // The process's count of distinct texts: what the suite's other cases met stays in it.
    const int before = LuaErrorDistinctCount();
    // "quiet" is met while reporting is off and still counts as met, so turning reporting back on
    // does not send its second copy.
    LogConfig::SetHttpLogEnable(0);
    LUA_ERROR("%s", "quiet");
    LogConfig::SetHttpLogEnable(1);
    LUA_ERROR("%s", "quiet");
    LUA_ERROR("%s", "loud");
    EXPECT_EQ(Errors().size(), 3u);
    EXPECT_EQ(Sent(), std::vector<std::string>{"loud"});
    // Two new distinct texts, "quiet" and "loud". The count is relative because earlier cases stay
    // in it.
    EXPECT_EQ(LuaErrorDistinctCount() - before, 2);
}

TEST_F(LuaErrorTest, TracebackStartsAtTheInnermostLevelAndIsCut) {
    Run("function deep(n)\n"
        "  if n == 0 then return nil + 1 end\n"
        "  return deep(n - 1) + 1\n"
        "end\n"
        "function shallow() local t = nil; return t.x end\n");
    // Clears what Run logged, so only the reports of the failing call are counted.
    log.Clear();
    EXPECT_EQ(engine->CallFunctionDirectly("shallow", ""), -1);
    // Three reports: the error text, the traceback, and the line naming the call.
    ASSERT_EQ(Errors().size(), 3u);
    EXPECT_NE(Errors()[0].find(":5: attempt to index local 't'"), std::string::npos) << Errors()[0];
    const std::string trace = Errors()[1];
    EXPECT_EQ(trace.rfind("    File: [string \"function deep(n)...\"], Currentline: 5", 0), 0u) << trace;

    log.Clear();
    EXPECT_EQ(engine->CallFunctionDirectly("deep", "i", 400), -1);
    ASSERT_EQ(Errors().size(), 3u);
    const std::string deep = Errors()[1];
    EXPECT_EQ(deep.size(), 4095u);
    EXPECT_EQ(deep.rfind("    File: [string \"function deep(n)...\"], Currentline: 2    File: ", 0), 0u)
        << deep.substr(0, 120);
    // The failed protected call leaves nothing on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaErrorTest, ErrorValuesWithoutTextAreNamedByType) {
    // error({}) and error() raise values that carry no text, so each report names the value's type
    // instead.
    Run("function raiseTable() error({}) end function raiseNil() error() end");
    log.Clear();
    engine->CallFunctionDirectly("raiseTable", "");
    engine->CallFunctionDirectly("raiseNil", "");
    EXPECT_EQ(Errors("(error object is a table value)").size(), 1u);
    EXPECT_EQ(Errors("(error object is a nil value)").size(), 1u);
}

}  // namespace
}  // namespace kite
