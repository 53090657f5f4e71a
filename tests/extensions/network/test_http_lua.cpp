// Responses reaching real Lua handlers: the arguments as the script sees
// them, and a handler replaced before its response still answering it.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "extensions/network/HttpClient.h"
#include "extensions/network/HttpManager.h"
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/support/http_test_server.h"

namespace kite {
namespace test {
namespace {

using extension::CCHttpClient;
using extension::HttpManager;

class HttpLuaTest : public LuaEngineTest {
protected:
    // Steps frames until every sent request has been delivered.
    bool Deliver() {
        for (int waited = 0; waited < 10000; waited += 2) {
            CCDirector::sharedDirector()->getScheduler()->update(1.0f / 60);
            CCPoolManager::sharedPoolManager()->pop();
            if (CCHttpClient::getPendingCount() == 0) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return false;
    }
    // Sends to each URL in turn from one builder holding the handler.
    void Send(const std::vector<std::string>& urls, int handler) {
        auto* manager = new HttpManager();
        manager->SetCallBackFunc(handler);
        for (const std::string& url : urls) {
            manager->SetUrl(url.c_str());
            manager->AsyncHttpRequest();
        }
        manager->release();
    }

    HttpTestServer server{[](const HttpExchange& r) {
        if (r.target == "/zero") return HttpReply::Of(HttpResponse(200, std::string("ab\0cd", 5)));
        return HttpReply::Of(HttpResponse(404, "nope"));
    }};
};

TEST_F(HttpLuaTest, HandlerReceivesCodeBodyLengthAndFlag) {
    Run("got = {}");
    const int handler = Handler("function(code, data, length, ok) got[#got + 1] = {code, data, length, ok} end");
    Send({server.Url("/zero"), server.Url("/missing")}, handler);
    ASSERT_TRUE(Deliver());
    ASSERT_EQ(Eval("#got"), "2");
    // The whole body, its zero byte included, not text cut at it.
    EXPECT_EQ(Eval("got[1][1]"), "200");
    EXPECT_EQ(Eval("#got[1][2]"), "5");
    EXPECT_EQ(Eval("got[1][2]:byte(3)"), "0");
    EXPECT_EQ(Eval("got[1][2]:sub(4)"), "cd");
    EXPECT_EQ(Eval("got[1][3]"), "5");
    EXPECT_EQ(Eval("got[1][4]"), "false");
    EXPECT_EQ(Eval("table.concat({got[2][1], got[2][2], got[2][3], tostring(got[2][4])}, ' ')"), "404 nope 4 false");
    EXPECT_TRUE(Errors().empty());
}

TEST_F(HttpLuaTest, ReplacedHandlerStillAnswersItsRequest) {
    Run("calls = 0");
    const int first = Handler("function() calls = calls + 1 end");
    const int second = Handler("function() calls = calls + 10 end");
    auto* manager = new HttpManager();
    manager->SetUrl(server.Url("/missing").c_str());
    manager->SetCallBackFunc(first);
    manager->AsyncHttpRequest();
    // Replaced before the response: the request holds its own reference.
    manager->SetCallBackFunc(second);
    ASSERT_TRUE(Deliver());
    EXPECT_EQ(Eval("calls"), "1");
    manager->AsyncHttpRequest();
    ASSERT_TRUE(Deliver());
    EXPECT_EQ(Eval("calls"), "11");
    manager->release();
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace test
}  // namespace kite
