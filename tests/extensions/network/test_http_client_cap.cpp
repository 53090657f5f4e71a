// The libcurl client's body cap: a reply past it, announced or streamed,
// fails with an empty body and a log line naming the host and the cap; a
// reply of exactly the cap still arrives whole.
#include <gtest/gtest.h>

#include <string>

#include "extensions/network/HttpClient.h"
#include "tests/extensions/network/http_client_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

constexpr int kGet = 0;

TEST_F(HttpClientTest, BodiesPastTheCapFail) {
    const std::string block(1000, 'c');
    HttpTestServer server([&](const HttpExchange& r) {
        if (r.target == "/announced") return HttpReply::Of(HttpResponse(200, std::string(5000, 'a')));
        if (r.target == "/exact") return HttpReply::Of(HttpResponse(200, std::string(4000, 'e')));
        HttpReply reply = HttpReply::Of(HttpResponse(200, "", {}, false));
        reply.repeat = block;
        reply.repeatCount = 50;
        return reply;
    });
    Client()->setMaxBodyLength(4000);
    struct Case {
        const char* target;
        size_t length;
    } cases[] = {{"/announced", 0}, {"/streamed", 0}, {"/exact", 4000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        m_engine->ClearCalls();
        LogCapture log;
        Send(Request(server.Url(c.target), kGet));
        ASSERT_TRUE(RunUntilDelivered());
        ASSERT_EQ(Callbacks().size(), 1u);
        EXPECT_EQ(Callbacks()[0].data.size(), c.length);
        EXPECT_EQ(log.Contains("body larger than the cap of 4000 bytes, host 127.0.0.1"), c.length == 0);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
