// The script-facing request builder: its settings, the request it builds
// from them, and the handlers it and its requests hold.
#include <gtest/gtest.h>

#include "extensions/network/HttpManager.h"
#include "tests/extensions/network/http_client_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCHttpClient;
using extension::HttpManager;

// The builder as scripts hold it: made and released by the binding.
struct Builder {
    Builder() : manager(new HttpManager()) {}
    ~Builder() { manager->release(); }
    HttpManager* operator->() const { return manager; }
    HttpManager* manager;
};

TEST_F(HttpClientTest, BuilderKeepsItsSettings) {
    Builder b;
    EXPECT_EQ(b->GetParamByKey("k"), nullptr);
    b->SetParams("k", "1");
    b->SetParams("k", "2");
    EXPECT_STREQ(b->GetParamByKey("k"), "2");
    EXPECT_EQ(b->GetUploadFilePathByKey("file"), nullptr);
    b->SetUploadFilePath("file", "logs/x.txt");
    EXPECT_STREQ(b->GetUploadFilePathByKey("file"), "logs/x.txt");

    // The time-outs are the client's, shared by every builder.
    Builder other;
    b->SetConnectTimeOut(7);
    b->SetReadTimeOut(9);
    EXPECT_EQ(other->GetConnectTimeOut(), 7);
    EXPECT_EQ(CCHttpClient::getInstance()->getTimeoutForRead(), 9);
}

TEST_F(HttpClientTest, BuilderSendsGetAndAgain) {
    HttpTestServer server([](const HttpExchange& r) { return HttpReply::Of(HttpResponse(200, r.target)); });
    Builder b;
    b->SetUrl(server.Url("/cgi").c_str());
    b->SetParams("b", "2");
    b->SetParams("a", "1");
    b->SetCallBackFunc(7);
    b->SetLoadPriority(3);
    b->AsyncHttpRequest();
    b->SetLoadPriority(0);
    b->AsyncHttpRequest();
    ASSERT_TRUE(RunUntilDelivered());
    ASSERT_TRUE(server.WaitRequests(2));
    auto requests = server.Requests();
    EXPECT_EQ(requests[0].target, "/cgi?a=1&b=2");
    // The priority is kept by the builder only: both requests are alike.
    EXPECT_EQ(requests[0].raw, requests[1].raw);
    ASSERT_EQ(Callbacks().size(), 2u);
    EXPECT_EQ(Callbacks()[1].data, "/cgi?a=1&b=2");
    EXPECT_EQ(m_engine->CallsTo("pushFunction")[0].args[0].i, 1007);
}

TEST_F(HttpClientTest, BuilderPostsItsUploadFiles) {
    HttpTestServer server([](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "ok")); });
    m_dir.Write("Caches/logs/x.txt", "log line");
    Builder b;
    b->SetUrl(server.Url("/up").c_str());
    b->SetIsPost(true);
    b->SetParams("who", "me");
    b->SetUploadFilePath("file", "logs/x.txt");
    b->SetCallBackFunc(3);
    b->AsyncHttpRequest();
    ASSERT_TRUE(RunUntilDelivered());
    ASSERT_TRUE(server.WaitRequests(1));
    const HttpExchange r = server.Requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/up");
    size_t part = r.body.find("name=\"file\"; filename=\"x.txt\"");
    ASSERT_NE(part, std::string::npos);
    EXPECT_NE(r.body.find("log line", part), std::string::npos);
    EXPECT_NE(r.body.find("name=\"who\"\r\n\r\nme"), std::string::npos);
}

TEST_F(HttpClientTest, EachRequestHoldsItsOwnHandlerUntilItEnds) {
    HttpTestServer server([](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "ok")); });
    auto* b = new HttpManager();
    b->SetUrl(server.Url("/x").c_str());
    b->SetCallBackFunc(4);
    b->SetCallBackFunc(4);
    EXPECT_TRUE(m_engine->CallsTo("removeScriptHandler").empty()) << "the same id set again is kept";
    b->AsyncHttpRequest();
    // Replaced while the request is on its way: the manager's id goes now,
    // the request answers through its own copy and then releases it.
    b->SetCallBackFunc(5);
    EXPECT_EQ(b->GetCallBackFunc(), 5);
    b->AsyncHttpRequest();
    b->release();
    auto removed = m_engine->CallsTo("removeScriptHandler");
    ASSERT_EQ(removed.size(), 2u);
    EXPECT_EQ(removed[0].args[0].i, 4);
    EXPECT_EQ(removed[1].args[0].i, 5);
    ASSERT_TRUE(RunUntilDelivered());
    auto pushed = m_engine->CallsTo("pushFunction");
    ASSERT_EQ(pushed.size(), 2u);
    EXPECT_EQ(pushed[0].args[0].i, 1004);
    EXPECT_EQ(pushed[1].args[0].i, 1005);
    removed = m_engine->CallsTo("removeScriptHandler");
    ASSERT_EQ(removed.size(), 4u);
    EXPECT_EQ(removed[2].args[0].i, 1004);
    EXPECT_EQ(removed[3].args[0].i, 1005);
}

}  // namespace
}  // namespace test
}  // namespace kite
