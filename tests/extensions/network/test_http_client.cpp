// The HTTP client end to end against a loopback server: what each method
// sends, how responses reach their callbacks frame by frame, write-file mode,
// and the transfer thread's end.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "extensions/network/HttpClient.h"
#include "kite/platform/CCCommon.h"
#include "tests/extensions/network/http_client_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using extension::CCHttpClient;
using extension::CCHttpRequest;
using extension::CCHttpResponse;

// Request types as the integers that Request casts to HttpRequestType; the outcomes test expects
// kUnset to make no transfer and report code -1.
enum { kGet = 0, kPost = 1, kUnset = 2 };

// The handler ignores the exchange and answers every request with the same code and body. It
// captures by value, so it holds its own copies.
HttpTestServer::Handler Answer(int code, const std::string& body) {
    return [=](const HttpExchange&) { return HttpReply::Of(HttpResponse(code, body)); };
}

// Each case fixes the exact request target. Parameters come out in key order: {b=2, a=1} gives
// "?a=1&b=2". A space becomes "+", reserved bytes and UTF-8 bytes become %XX, and a query already
// in the URL is kept with "&a=1" after it.
TEST_F(HttpClientTest, GetQueryInKeyOrderAndEncoded) {
    struct Case {
        const char* path;
        std::map<std::string, std::string> params;
        const char* target;
    } cases[] = {
        {"/q", {{"b", "2"}, {"a", "1"}}, "/q?a=1&b=2"},
        {"/q", {{"k y", "a&b=c"}, {"~", "\xE4\xB8\xAD"}}, "/q?k+y=a%26b%3Dc&%7E=%E4%B8%AD"},
        {"/q?v=1", {{"a", "1"}}, "/q?v=1&a=1"},
        {"/q", {}, "/q"},
    };
    HttpTestServer server(Answer(200, "ok"));
    // Counts the requests sent so far, so that WaitRequests(++seen) waits until the server has
    // recorded this case's request before back() is read.
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.target);
        CCHttpRequest* request = Request(server.Url(c.path), kGet);
        request->setRequestData(c.params);
        Send(request);
        ASSERT_TRUE(RunUntilDelivered());
        ASSERT_TRUE(server.WaitRequests(++seen));
        EXPECT_EQ(server.Requests().back().method, "GET");
        EXPECT_EQ(server.Requests().back().target, c.target);
    }
    // One callback per case, in send order.
    ASSERT_EQ(Callbacks().size(), 4u);
    const HttpCallback first = Callbacks()[0];
    EXPECT_EQ(first.code, 200);
    EXPECT_EQ(first.data, "ok");
    EXPECT_EQ(first.length, 2);
    // Outside write-file mode scripts judge by the code.
    EXPECT_FALSE(first.success);
    EXPECT_TRUE(m_engine->Balanced()) << m_engine->Problems();
}

// Responses reach their callbacks one per frame. The dispatch timer is paused while idle, resumes
// on send, and pauses on the frame that delivers the last queued response.
TEST_F(HttpClientTest, OneResponseAFrameThenPaused) {
    HttpTestServer server([](const HttpExchange& r) { return HttpReply::Of(HttpResponse(200, r.target)); });
    EXPECT_TRUE(DispatchPaused());
    for (int i = 1; i <= 3; ++i) Send(Request(server.Url("/r" + std::to_string(i)), kGet, 10 + i));
    EXPECT_FALSE(DispatchPaused());
    // All three responses are queued before any frame runs, so each later frame has one ready and
    // the count of callbacks per frame is what gets measured.
    ASSERT_TRUE(WaitQueued(3));
    // The dispatch timer's very first tick only starts it.
    for (int i = 0; i < 2 && Callbacks().empty(); ++i) Frame();
    // Frame 1 was already produced by the loop above; each later frame must add exactly one
    // callback, and only the third must leave the dispatch paused.
    for (size_t frame = 1; frame <= 3; ++frame) {
        if (frame > 1) Frame();
        ASSERT_EQ(Callbacks().size(), frame);
        EXPECT_EQ(Callbacks().back().data, "/r" + std::to_string(frame));
        EXPECT_EQ(DispatchPaused(), frame == 3);
    }
    std::vector<int> handlers;
    // Handler ids are 10 + i, so pushFunction must see 11, 12 and 13 in send order.
    for (const ScriptCall& call : m_engine->CallsTo("pushFunction")) handlers.push_back(static_cast<int>(call.args[0].i));
    EXPECT_EQ(handlers, (std::vector<int>{11, 12, 13}));
    EXPECT_EQ(server.Requests()[0].target, "/r1");
    EXPECT_EQ(server.Requests()[2].target, "/r3");
}

TEST_F(HttpClientTest, OutcomesAsTheScriptSeesThem) {
    // The port of a server that is destroyed at the end of the scope, so a connection to it
    // afterwards is expected to fail with code -1.
    unsigned short closedPort;
    {
        HttpTestServer closed(Answer(200, ""));
        closedPort = closed.Port();
    }
    // Built with an explicit length of 5, so the NUL byte stays in the body and the case checks
    // that data and length survive it.
    std::string body("ab\0cd", 5);
    HttpTestServer server([&](const HttpExchange& r) {
        if (r.target == "/zero") return HttpReply::Of(HttpResponse(200, body));
        // The Location header is made from the request's Host header, so the redirect leads back
        // to this same server's "/landed".
        if (r.target == "/moved") return HttpReply::Of(HttpResponse(302, "", {"Location: " + r.Header("Host").insert(0, "http://") + "/landed"}));
        if (r.target == "/landed") return HttpReply::Of(HttpResponse(200, "landed"));
        return HttpReply::Of(HttpResponse(404, "nope"));
    });
    struct Case {
        const char* name;
        std::string url;
        int type;
        HttpCallback expected;
    };
    // The 302 case uses the same URL for GET and POST: GET must end at "/landed", while POST must
    // hand back the 302 with an empty body.
    const Case cases[] = {
        {"a zero byte inside the body", server.Url("/zero"), kGet, {200, body, 5, false}},
        {"not found", server.Url("/missing"), kGet, {404, "nope", 4, false}},
        {"GET follows redirects", server.Url("/moved"), kGet, {200, "landed", 6, false}},
        {"POST does not", server.Url("/moved"), kPost, {302, "", 0, false}},
        {"no status at all", "http://127.0.0.1:" + std::to_string(closedPort) + "/x", kGet, {-1, "", 0, false}},
        {"type not set: no transfer", server.Url("/unset"), kUnset, {-1, "", 0, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so Callbacks()[0] belongs to this case's request.
        m_engine->ClearCalls();
        Send(Request(c.url, c.type));
        ASSERT_TRUE(RunUntilDelivered());
        ASSERT_EQ(Callbacks().size(), 1u);
        const HttpCallback got = Callbacks()[0];
        EXPECT_EQ(got.code, c.expected.code);
        EXPECT_EQ(got.data, c.expected.data);
        EXPECT_EQ(got.length, c.expected.length);
        EXPECT_EQ(got.success, c.expected.success);
    }
    // A request with no type set must never reach the server.
    for (const HttpExchange& r : server.Requests()) EXPECT_NE(r.target, "/unset");
}

// Records what a member-function callback receives.
class Receiver : public CCObject {
public:
    // Copies every field while the callback runs; index i of each vector belongs to the i-th
    // response delivered.
    void onResponse(CCHttpClient* client, CCHttpResponse* response) {
        clients.push_back(client);
        codes.push_back(response->getResponseCode());
        succeeded.push_back(response->isSucceed());
        bodies.emplace_back(response->getResponseData()->begin(), response->getResponseData()->end());
        errors.push_back(response->getErrorBuffer());
    }
    std::vector<CCHttpClient*> clients;
    std::vector<int> codes;
    std::vector<bool> succeeded;
    std::vector<std::string> bodies;
    std::vector<std::string> errors;
};

// Both requests share one receiver. Index 0 is expected to be the answered request and index 1 the
// refused connection to loopback port 1, which gets code -1 and a non-empty error buffer.
TEST_F(HttpClientTest, MemberFunctionCallbackWithHeaders) {
    HttpTestServer server([](const HttpExchange& r) { return HttpReply::Of(HttpResponse(200, "token " + r.Header("X-Token"))); });
    auto* receiver = new Receiver();
    CCHttpRequest* request = Request(server.Url("/h"), kGet, 5);
    request->setResponseCallback(receiver, httpresponse_selector(Receiver::onResponse));
    // The server echoes this header's value, so the body "token 7" proves the header was sent.
    request->setHeaders({"X-Token: 7"});
    Send(request);
    CCHttpRequest* failing = Request("http://127.0.0.1:1/none", kGet, 0);
    failing->setResponseCallback(receiver, httpresponse_selector(Receiver::onResponse));
    Send(failing);
    ASSERT_TRUE(RunUntilDelivered());
    ASSERT_EQ(receiver->codes.size(), 2u);
    EXPECT_EQ(receiver->clients[0], Client());
    EXPECT_EQ(receiver->codes[0], 200);
    EXPECT_TRUE(receiver->succeeded[0]);
    EXPECT_EQ(receiver->bodies[0], "token 7");
    EXPECT_EQ(receiver->codes[1], -1);
    EXPECT_FALSE(receiver->succeeded[1]);
    EXPECT_FALSE(receiver->errors[1].empty());
    // The member function takes precedence; no script call is made.
    EXPECT_TRUE(m_engine->CallsTo("pushFunction").empty());
    // The receiver was created with new and is given up through its reference count.
    receiver->release();
}

// The download path is taken relative to the fixture's game root, so files are expected under
// game/downloads/new, a folder that does not exist beforehand.
TEST_F(HttpClientTest, WriteFileMode) {
    HttpTestServer server([](const HttpExchange& r) {
        return HttpReply::Of(r.target == "/files/pic.png" ? HttpResponse(200, "PICTURE") : HttpResponse(404, "no file"));
    });
    const std::string folder = m_dir / "game/downloads/new";
    struct Case {
        const char* path;
        HttpCallback expected;
        bool written;
    } cases[] = {
        {"/files/pic.png", {200, "pic.png", 7, true}, true},
        {"/files/gone.png", {404, "no file", 7, false}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        m_engine->ClearCalls();
        CCHttpRequest* request = Request(server.Url(c.path), kGet);
        request->setWriteFileMode(true);
        request->setDownloadPath("downloads/new");
        Send(request);
        ASSERT_TRUE(RunUntilDelivered());
        ASSERT_EQ(Callbacks().size(), 1u);
        const HttpCallback got = Callbacks()[0];
        EXPECT_EQ(got.code, c.expected.code);
        EXPECT_EQ(got.data, c.expected.data);
        EXPECT_EQ(got.length, c.expected.length);
        EXPECT_EQ(got.success, c.expected.success);
        // The file name is what follows the last '/': "/files/pic.png" gives "pic.png".
        const std::string file = folder + "/" + std::string(std::strrchr(c.path, '/') + 1);
        EXPECT_EQ(std::filesystem::exists(file), c.written);
    }
    EXPECT_EQ(ScratchDir::ReadAll(folder + "/pic.png"), "PICTURE");
}

TEST_F(HttpClientTest, WriteFileModeCannotOpenTheFile) {
    HttpTestServer server(Answer(200, "x"));
    // A plain file sits where the download folder should be made, so the download cannot be
    // written. The callback still carries the name "a.txt", with success false.
    m_dir.Write("game/blocked", "a file where the folder should be");
    CCHttpRequest* request = Request(server.Url("/a.txt"), kGet);
    request->setWriteFileMode(true);
    request->setDownloadPath("blocked");
    Send(request);
    ASSERT_TRUE(RunUntilDelivered());
    ASSERT_EQ(Callbacks().size(), 1u);
    EXPECT_EQ(Callbacks()[0].data, "a.txt");
    EXPECT_FALSE(Callbacks()[0].success);
}

TEST_F(HttpClientTest, MultipartPostWithACachedFile) {
    HttpTestServer server(Answer(200, "stored"));
    // The upload path "logs/x.txt" is expected to be resolved under the data folder's Caches
    // directory, where the file is written here.
    m_dir.Write("Caches/logs/x.txt", "file contents\n");
    CCHttpRequest* request = Request(server.Url("/upload"), kPost);
    request->setRequestData("error_msg", "boom");
    request->setRequestData("a", "1");
    request->setUploadFilePath({{"file", "logs/x.txt"}});
    Send(request);
    ASSERT_TRUE(RunUntilDelivered());
    ASSERT_TRUE(server.WaitRequests(1));
    const HttpExchange r = server.Requests()[0];
    EXPECT_EQ(r.method, "POST");
    EXPECT_EQ(r.target, "/upload");
    EXPECT_NE(r.Header("Content-Type").find("multipart/form-data"), std::string::npos);
    // Parameters in key order, then the file.
    size_t a = r.body.find("name=\"a\"\r\n\r\n1\r\n");
    size_t msg = r.body.find("name=\"error_msg\"\r\n\r\nboom\r\n");
    // The filename is the last part of the upload path, "x.txt".
    size_t file = r.body.find("name=\"file\"; filename=\"x.txt\"");
    ASSERT_NE(a, std::string::npos);
    ASSERT_NE(msg, std::string::npos);
    ASSERT_NE(file, std::string::npos);
    EXPECT_LT(a, msg);
    EXPECT_LT(msg, file);
    // The search starts at the file part's header, so the contents must follow it.
    EXPECT_NE(r.body.find("file contents\n", file), std::string::npos);
    ASSERT_EQ(Callbacks().size(), 1u);
    EXPECT_EQ(Callbacks()[0].code, 200);

    // A file that is not there fails the transfer; nothing is sent.
    m_engine->ClearCalls();
    CCHttpRequest* missing = Request(server.Url("/upload"), kPost);
    missing->setUploadFilePath({{"file", "logs/none.txt"}});
    Send(missing);
    ASSERT_TRUE(RunUntilDelivered());
    ASSERT_EQ(Callbacks().size(), 1u);
    EXPECT_EQ(Callbacks()[0].code, -1);
    // The server's count stays at 1, so the request with a missing file was never sent.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST_F(HttpClientTest, NullRequestOnlyLogs) {
    LogCapture log;
    Client()->send(nullptr);
    EXPECT_TRUE(log.Contains("[HTTP_TRACE] CCHttpClient send request is null"));
    EXPECT_EQ(CCHttpClient::getPendingCount(), 0);
    // A null request leaves nothing pending and does not resume the dispatch.
    EXPECT_TRUE(DispatchPaused());
}

// The server stalls far longer than the delivery waits (the stall ends with
// the server, so it costs nothing): a client that waited for the body
// instead of its own second is still waiting when the delivery gives up.
TEST_F(HttpClientTest, TimeOutsAreTheClients) {
    HttpReply slow = HttpReply::Of(HttpResponse(200, "late"));
    // "late" is the last 4 bytes, so the server sends the status and headers and then stalls
    // before the body.
    slow.stallAt = slow.bytes.size() - 4;  // the header comes, the body does not
    slow.stallMs = 60000;
    HttpTestServer server([&](const HttpExchange&) { return slow; });
    // The default time-outs, 30 and 60, are checked before the read time-out is cut to 1.
    EXPECT_EQ(Client()->getTimeoutForConnect(), 30);
    EXPECT_EQ(Client()->getTimeoutForRead(), 60);
    Client()->setTimeoutForRead(1);
    Send(Request(server.Url("/slow"), kGet));
    ASSERT_TRUE(RunUntilDelivered());
    // A stall that did not run out ended with the server, which shows the client gave up on its
    // own time-out.
    EXPECT_EQ(server.StallsRunOut(), 0) << "the client waited for the body, not for its time-out";
    ASSERT_EQ(Callbacks().size(), 1u);
    // The status already read is kept even though the body never came.
    EXPECT_EQ(Callbacks()[0].code, 200);  // the status came, the body did not
    EXPECT_EQ(Callbacks()[0].data, "");
}

TEST_F(HttpClientTest, BrokenWakeUpEndsTheThreadButNotTheQueues) {
    HttpTestServer server(Answer(200, "ok"));
    Send(Request(server.Url("/first"), kGet));
    ASSERT_TRUE(RunUntilDelivered());

    LogCapture log;
    // Makes the transfer thread's next wait fail; the thread logs an error and ends.
    CCHttpClient::failNextWaitForTest();
    // Wakes the thread: its wait fails, it ends and drops what is queued.
    // Whether this request was still queued then depends on timing; either
    // way nothing stays pending and the dispatch stops.
    Send(Request(server.Url("/second"), kGet));
    ASSERT_TRUE(WaitFor([&] { return log.Contains("HttpRequest async thread semaphore error"); }, 10000));
    ASSERT_TRUE(RunUntilDelivered());
    Frame();
    EXPECT_TRUE(DispatchPaused());

    // The next send starts a new thread on the same queues.
    m_engine->ClearCalls();
    // A later send must start a new thread that serves the same queues.
    Send(Request(server.Url("/third"), kGet));
    ASSERT_TRUE(RunUntilDelivered());
    ASSERT_EQ(Callbacks().size(), 1u);
    EXPECT_EQ(Callbacks()[0].code, 200);
    EXPECT_EQ(server.Requests().back().target, "/third");
}

TEST_F(HttpClientTest, DestroyStopsARunningTransfer) {
    HttpReply stalled = HttpReply::Of(HttpResponse(200, "never"));
    // Stalls before the first byte, so one request hangs in transfer while "/queued" waits behind
    // it.
    stalled.stallAt = 0;
    stalled.stallMs = 30000;
    HttpTestServer server([&](const HttpExchange&) { return stalled; });
    Send(Request(server.Url("/stall"), kGet, 2));
    Send(Request(server.Url("/queued"), kGet, 3));
    ASSERT_TRUE(server.WaitStalls(1));
    // Must return without waiting for the stall: StallsRunOut stays 0.
    CCHttpClient::destroyInstance();
    EXPECT_EQ(server.StallsRunOut(), 0) << "the destruction waited for the stalled answer";
    CCPoolManager::sharedPoolManager()->pop();
    // Only the stalled request reached the server; the queued one was dropped unsent.
    EXPECT_EQ(server.Requests().size(), 1u);
    // Neither request was answered; each gave up its script handler.
    EXPECT_TRUE(m_engine->CallsTo("pushFunction").empty());
    std::vector<int> released;
    for (const auto& call : m_engine->CallsTo("removeScriptHandler")) released.push_back(call.args[0].i);
    // Sorted because the order in which the two handlers are removed is not fixed.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<int>{2, 3}));
    // A new client starts clean.
    EXPECT_EQ(CCHttpClient::getPendingCount(), 0);
    EXPECT_TRUE(DispatchPaused());
}

// The director's end stops the transfer thread before it closes the client
// log: the thread's last line is in client.log, the stalled request is given
// up without waiting for its answer, and no request is left to answer.
TEST_F(HttpClientTest, TheDirectorsEndStopsTheTransferThreadBeforeTheLogCloses) {
    HttpReply stalled = HttpReply::Of(HttpResponse(200, "never"));
    stalled.stallAt = 0;
    stalled.stallMs = 30000;
    HttpTestServer server([&](const HttpExchange&) { return stalled; });
    CCDirector* director = CCDirector::sharedDirector();
    // Opens the director's log module in the scratch folder; its file is read back as client.log.
    CCOpenLog(director->GetLogMoule(), m_dir.path().c_str());
    Send(Request(server.Url("/stall"), kGet, 2));
    Send(Request(server.Url("/queued"), kGet, 3));
    ASSERT_TRUE(server.WaitStalls(1));
    // end() alone does not stop the director; the mainLoop call that follows acts on it.
    director->end();
    director->mainLoop();
    EXPECT_EQ(server.StallsRunOut(), 0) << "the director's end waited for the stalled answer";
    EXPECT_EQ(CCHttpClient::getPendingCount(), 0);
    std::vector<int> released;
    for (const auto& call : m_engine->CallsTo("removeScriptHandler")) released.push_back(call.args[0].i);
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<int>{2, 3}));
    const std::string log = ScratchDir::ReadAll(m_dir / "client.log");
    // The thread's quit line must be in the file, so the thread wrote it before the log closed.
    EXPECT_NE(log.find("[HTTP_TRACE] networkThread need quit!"), std::string::npos) << log;
}

}  // namespace
}  // namespace test
}  // namespace kite
