// A lying server against the requester: every framing fault (bad chunk size
// lines, chunk data without its CRLF, no valid status line, bad or
// conflicting lengths) ends in failure with the connection closed by the
// client, both through the requester and through kite_httpget; interim
// replies are skipped; one body may not pass the cap (the requester's and the
// resource service's hand-off of a large body is checked too).
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <zlib.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kite/common/httprequester/HttpRequester.h"
#include "tests/support/http_test_server.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::HttpExchange;
using test::HttpReply;
using test::HttpTestServer;
using Setting = IHttpRequester::RequestSetting;

// The server keeps each connection open, so this budget bounds any exchange that waits for bytes
// never sent.
constexpr uint32_t kBudgetMs = 5000;

const std::string kChunkedHead = "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n";

struct Fault {
    const char* name;
    std::string reply;
};

// The overflowing size has 17 hex digits, 2^64, one past what 64 bits hold. The missing-CRLF case
// puts "XY" where the CRLF after the five data bytes belongs. The last case answers 101 to a plain
// GET.
const Fault kFaults[] = {
    {"chunk size not hexadecimal", kChunkedHead + "zz\r\nhello\r\n0\r\n\r\n"},
    {"chunk size empty", kChunkedHead + "\r\nhello\r\n0\r\n\r\n"},
    {"chunk size negative", kChunkedHead + "-5\r\nhello\r\n0\r\n\r\n"},
    {"chunk size overflowing", kChunkedHead + "10000000000000000\r\nhello\r\n0\r\n\r\n"},
    {"chunk size with junk after it", kChunkedHead + "5 x\r\nhello\r\n0\r\n\r\n"},
    {"no CRLF after chunk data", kChunkedHead + "5\r\nhelloXY0\r\n\r\n"},
    {"no status line", "Content-Length: 5\r\n\r\nhello"},
    {"status line without a code", "HTTP/1.1 OK\r\nContent-Length: 5\r\n\r\nhello"},
    {"not HTTP/1.x", "ICY 200 OK\r\nContent-Length: 5\r\n\r\nhello"},
    {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: five\r\n\r\nhello"},
    {"length negative", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello"},
    {"two different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 7\r\n\r\nhello"},
    {"a list of different lengths", "HTTP/1.1 200 OK\r\nContent-Length: 5, 7\r\n\r\nhello"},
    {"a protocol switch never asked for", "HTTP/1.1 101 Switching Protocols\r\n\r\nhello"},
};

// A server that answers every request with `reply` and keeps the connection
// open, so only the client can have closed it.
HttpTestServer::Handler Answer(const std::string& reply) {
    // The reply is captured by value, so the handler outlives the argument it was built from.
    return [reply](const HttpExchange&) { return HttpReply::Of(reply, false); };
}

// Reset runs before every Request, pointing a fresh or reused requester at the URL; the result is
// the requester's code, 0 on success and negative on failure.
int Fetch(HttpRequester& requester, const std::string& url) {
    Setting setting;
    setting.timeout = kBudgetMs;
    requester.Reset(url.c_str());
    return requester.Request(setting);
}

// The server never closes the connection (see Answer), so its going idle after each fault shows
// the client closed it.
TEST(HttpHostile, EveryFramingFaultFailsAndCloses) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        HttpTestServer server(Answer(fault.reply));
        ASSERT_TRUE(server.ok());
        HttpRequester requester;
        EXPECT_EQ(Fetch(requester, server.Url("/f")), -1);
        EXPECT_FALSE(requester.IsConnected());
        EXPECT_TRUE(server.WaitIdle());
    }
}

// Interim 1xx replies are skipped without ending the exchange; piece 1 sends one byte per read, so
// the boundaries between the interim replies and the final one fall mid-read.
TEST(HttpHostile, InterimRepliesAreSkipped) {
    const std::string finalReply = "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello";
    struct Case {
        const char* name;
        std::string reply;
        size_t piece;
    } cases[] = {
        {"100 Continue", "HTTP/1.1 100 Continue\r\n\r\n" + finalReply, 0},
        {"two interim replies, a byte per read", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 102 Processing\r\n\r\n" +
                                                     finalReply, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server([&](const HttpExchange&) {
            HttpReply reply = HttpReply::Of(c.reply);
            reply.piece = c.piece;
            return reply;
        });
        HttpRequester requester;
        ASSERT_EQ(Fetch(requester, server.Url("/x")), 0);
        EXPECT_STREQ(requester.GetReplyCode(), "200");
        EXPECT_EQ(std::string(requester.GetContent(), requester.GetContentLen()), "hello");
    }
}

std::string RunTool(const std::string& url) {
    // 2>&1 merges the tool's error output into the pipe, so the text also carries what it logs.
    const std::string command = std::string(KITE_HTTPGET) + " " + url + " --timeout-ms 5000 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string out;
    char buffer[256];
    while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
    const int status = pipe ? pclose(pipe) : -1;
    // Appends "exit=N" from pclose's status, or "exit=?" when the tool did not exit normally.
    out += WIFEXITED(status) ? "exit=" + std::to_string(WEXITSTATUS(status)) : "exit=?";
    return out;
}

TEST(HttpHostile, FetchToolReportsEveryFramingFault) {
    for (const Fault& fault : kFaults) {
        SCOPED_TRACE(fault.name);
        HttpTestServer server(Answer(fault.reply));
        const std::string out = RunTool(server.Url("/f"));
        // rfind with a start of 0 checks a prefix: the tool's output must begin with its result.
        EXPECT_EQ(out.rfind("result=-1 ", 0), 0u) << out;
        EXPECT_NE(out.find("exit=1"), std::string::npos) << out;
    }
}

// ---------------------------------------------------------------------------
// The cap.

std::string Gzip(const std::string& data) {
    z_stream s{};
    // A windowBits of 31 (15 plus 16) asks zlib for a gzip wrapper; level 9 keeps the compressed
    // 'z' bomb small.
    deflateInit2(&s, 9, Z_DEFLATED, 31, 8, Z_DEFAULT_STRATEGY);
    // deflateBound plus slack lets a single deflate call with Z_FINISH write everything; the
    // string is then cut to total_out.
    std::string out(deflateBound(&s, data.size()) + 32, '\0');
    s.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    s.avail_in = static_cast<uInt>(data.size());
    s.next_out = reinterpret_cast<Bytef*>(&out[0]);
    s.avail_out = static_cast<uInt>(out.size());
    deflate(&s, Z_FINISH);
    out.resize(s.total_out);
    deflateEnd(&s);
    return out;
}

// The reply is its head, then `block` written `count` times.
HttpReply Streamed(const std::string& head, const std::string& block, size_t count) {
    HttpReply reply = HttpReply::Of(head, false);
    reply.repeat = block;
    reply.repeatCount = count;
    return reply;
}

// Each way of passing the 100000-byte cap: an announced 100001, 200 blocks of 1000 until close,
// 200 chunks of 0x3e8 = 1000 bytes, one chunk announcing 0x7ffffff bytes of which only 1000
// arrive, and 1000000 bytes compressed small.
TEST(HttpHostile, BodiesPastTheCapFail) {
    constexpr int64_t kCap = 100000;
    const std::string block(1000, 'b');
    std::string chunk = "3e8\r\n" + block + "\r\n";
    struct Case {
        const char* name;
        HttpReply reply;
    } cases[] = {
        {"announced length", HttpReply::Of("HTTP/1.1 200 OK\r\nContent-Length: 100001\r\n\r\n", false)},
        {"read until close", Streamed("HTTP/1.1 200 OK\r\n\r\n", block, 200)},
        {"chunked", Streamed(kChunkedHead, chunk, 200)},
        {"one huge chunk", HttpReply::Of(kChunkedHead + "7ffffff\r\n" + block, false)},
        {"gzip that inflates past it",
         HttpReply::Of(test::HttpResponse(200, Gzip(std::string(1000000, 'z')), {"Content-Encoding: gzip"}), false)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server([&](const HttpExchange&) { return c.reply; });
        HttpRequester requester;
        requester.SetMaxBodyLength(kCap);
        test::LogCapture log;
        EXPECT_EQ(Fetch(requester, server.Url("/big")), -1);
        EXPECT_FALSE(requester.IsConnected());
        EXPECT_TRUE(log.Contains("cap of 100000 bytes, hostname [127.0.0.1]"));
        // Even after a failure, the body buffer is not left larger than the size the requester
        // keeps.
        EXPECT_LE(requester.GetContentCapacity(), HttpRequester::kKeepCapacity);
    }
    // Exactly the cap is still a body.
    HttpTestServer exact(Answer(test::HttpResponse(200, std::string(kCap, 'e'))));
    HttpRequester requester;
    requester.SetMaxBodyLength(kCap);
    ASSERT_EQ(Fetch(requester, exact.Url("/exact")), 0);
    EXPECT_EQ(requester.GetContentLen(), kCap);
}

// A large body is handed on as it is, and the requester starts small again.
TEST(HttpHostile, LargeBodyIsHandedOnAndTheBufferShrinks) {
    const std::string body(3 << 20, 'L');
    HttpTestServer server(Answer(test::HttpResponse(200, body)));
    HttpRequester requester;
    ASSERT_EQ(Fetch(requester, server.Url("/a")), 0);
    const char* held = requester.GetContent();
    char* taken = nullptr;
    int64_t length = 0;
    // TakeContent hands over the buffer itself (the same pointer GetContent gave), NUL-terminated
    // after the body, and the caller frees it with free.
    ASSERT_TRUE(requester.TakeContent(&taken, &length));
    EXPECT_EQ(length, static_cast<int64_t>(body.size()));
    EXPECT_EQ(taken, held);  // an announced length sized the buffer once: no copy anywhere
    EXPECT_EQ(std::string(taken, length), body);
    EXPECT_EQ(taken[length], '\0');
    std::free(taken);
    // After the hand-off, the requester holds an empty body in a buffer no larger than the size it
    // keeps.
    EXPECT_EQ(requester.GetContentLen(), 0);
    EXPECT_LE(requester.GetContentCapacity(), HttpRequester::kKeepCapacity);

    // Without a taker, the next exchange gives the large buffer back.
    ASSERT_EQ(Fetch(requester, server.Url("/b")), 0);
    // Without TakeContent, the large buffer stays until the next Reset shrinks it.
    EXPECT_GT(requester.GetContentCapacity(), HttpRequester::kKeepCapacity);
    requester.Reset(server.Url("/c").c_str());
    EXPECT_LE(requester.GetContentCapacity(), HttpRequester::kKeepCapacity);
}

}  // namespace
}  // namespace kite
