// The requester against a server on 127.0.0.1 that each test starts: the
// request bytes it sends, the responses it reads (split, chunked,
// compressed, cut, stalled), keep-alive reuse, the time budget, redirects,
// and that every failure leaves no connection whose stale bytes the next
// exchange would read.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/common/platform/thread/thread.h"
#include "kite/common/httprequester/HttpRequester.h"
#include "tests/support/fake_clock.h"
#include "tests/support/http_test_server.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::ChunkedBody;
using test::HttpExchange;
using test::HttpReply;
using test::HttpResponse;
using test::HttpTestServer;
using Setting = IHttpRequester::RequestSetting;

// Every exchange of these tests is bounded by this budget.
constexpr uint32_t kBudgetMs = 5000;

// windowBits selects the wrapper: 31 for gzip, 15 for zlib. deflateBound plus slack lets a single
// Z_FINISH call write the whole stream, which is then trimmed to total_out.
std::string Compress(const std::string& data, int windowBits) {
    z_stream s{};
    deflateInit2(&s, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY);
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
std::string Gzip(const std::string& data) { return Compress(data, 31); }
std::string Zlib(const std::string& data) { return Compress(data, 15); }

// A body whose bytes depend on their position, so a shift or a cut shows.
std::string Pattern(size_t n) {
    std::string s(n, '\0');
    // The byte at i is 'a' + (i*7 + i/97) % 26; i*7 alone repeats every 26 bytes, and the i/97
    // term shifts that cycle so a block copied to another offset does not match.
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + (i * 7 + i / 97) % 26);
    return s;
}

const char kKeepAlive[] = "Connection: keep-alive";

// The default empty path asks for the root itself; every exchange gets the shared budget.
Setting Get(const char* path = "") {
    Setting s;
    s.path = path;
    s.timeout = kBudgetMs;
    return s;
}

// A fresh requester pointed at the server's root.
struct Client {
    // The root is appended after "/", so root "res" points the requester at /res.
    explicit Client(const HttpTestServer& server, const std::string& root = "") {
        requester.Reset((server.Url("/") + root).c_str());
    }
    HttpRequester requester;
    int Fetch(const Setting& s) { return requester.Request(s); }
    std::string Content() { return std::string(requester.GetContent(), requester.GetContentLen()); }
};

// ---- URL, encoding and request bytes ---------------------------------------

TEST(HttpRequesterReset, SplitsHostPortAndRootPath) {
    // The scheme is optional, the port defaults to "80", a trailing slash is dropped from the
    // root, and a space in it becomes '+'.
    struct Case {
        const char* url;
        const char* host;
        const char* port;
        const char* root;
    } cases[] = {
        {"host:8080/a/b/", "host", "8080", "a/b"},
        {"http://host:8080/a/b/", "host", "8080", "a/b"},
        {"host", "host", "80", ""},
        {"http://host/", "host", "80", ""},
        {"http://host/a b", "host", "80", "a+b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        HttpRequester r;
        r.Reset(c.url);
        EXPECT_EQ(r.GetHostName(), c.host);
        EXPECT_EQ(r.GetPort(), c.port);
        EXPECT_EQ(r.GetRootPath(), c.root);
    }
}

// Space becomes '+' and any byte outside the keep set becomes %XX in upper case; '%' itself is
// kept, so escapes already present pass unchanged. The size counts the NUL: with 4, three
// characters fit. With 5, "ab" plus a three-character escape would need 6, so the copy stops
// before the escape.
TEST(HttpRequesterUrlEncode, EscapesWhatTheKeepSetDoesNotHold) {
    struct Case {
        const char* in;
        int size;
        const char* out;
    } cases[] = {
        {"a b", 64, "a+b"},
        {"\xC3\xA9", 64, "%C3%A9"},
        {"%41&x=y/~", 64, "%41&x=y/~"},   // already escaped text passes
        {"<\"\x7f>", 64, "%3C%22%7F%3E"},
        {"abcdef", 4, "abc"},            // size - 1 characters at most
        {"ab\xC3", 5, "ab"},             // an escape that no longer fits stops the copy
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        char buffer[64];
        int written = -1;
        EXPECT_STREQ(UrlEncode(c.in, buffer, c.size, kHttpRequesterKeepChars, &written), c.out);
        EXPECT_EQ(written, static_cast<int>(std::strlen(c.out)));
    }
    char buffer[8] = "x";
    // Neither a null input nor a zero size writes into the buffer: both return an empty string,
    // and the buffer still holds "x" at the end.
    EXPECT_STREQ(UrlEncode(nullptr, buffer, 8, kHttpRequesterKeepChars), "");
    EXPECT_STREQ(UrlEncode("a", buffer, 0, kHttpRequesterKeepChars), "");
    EXPECT_STREQ(buffer, "x");
}

TEST(HttpRequesterRequestBytes, WholeGetRequest) {
    HttpTestServer server([](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "ok")); });
    Client client(server, "res");
    ASSERT_EQ(client.Fetch(Get("/x/y.png")), 0);
    ASSERT_TRUE(server.WaitRequests(1));
    std::string host = "127.0.0.1";
    // Host and Referer both carry the host name, and the request line joins root "res" with the
    // path "/x/y.png".
    EXPECT_EQ(server.Requests()[0].raw,
              "GET /res/x/y.png HTTP/1.1\r\n"
              "Host: " + host + "\r\n"
              "User-Agent: Mozilla/5.0 (Windows; U; Windows NT 5.1; zh-CN; rv:1.9.2.24) Gecko/20111103 "
              "Firefox/3.6.24\r\n"
              "Accept: */*\r\n"
              "Accept-Encoding: gzip, deflate\r\n"
              "Pragma: no-cache\r\n"
              "Cache-Control: no-cache\r\n"
              "Referer: " + host + "\r\n"
              "Connection: Keep-Alive\r\n"
              "Keep-Alive: 300\r\n"
              "\r\n");
    EXPECT_STREQ(client.requester.GetRequest(), server.Requests()[0].raw.c_str());
}

TEST(HttpRequesterRequestBytes, TargetsRangesCookiesAndForms) {
    struct Case {
        const char* name;
        const char* root;
        std::function<void(Setting&)> set;
        const char* requestLine;
        std::vector<std::string> lines;  // further lines the request must hold
        const char* body;
    };
    // A query joins the pairs with '&' in slot order, but an empty first name drops the whole
    // query, the second pair too. A lone rangeBegin gives "100-", a lone rangeEnd "0-99". Cookies
    // join with ';' and no space. Method 1 posts a form: "a=1&b=x+y" is 9 bytes; method 7 also
    // becomes POST.
    const Case cases[] = {
        {"empty root and path", "", [](Setting&) {}, "GET / HTTP/1.1", {}, ""},
        {"trailing slash dropped", "res/", [](Setting& s) { s.path = "dir/"; }, "GET /res/dir HTTP/1.1", {}, ""},
        {"query", "res",
         [](Setting& s) {
             s.queryParams[0] = {"x", "3"};
             s.queryParams[1] = {"a", "b c"};
         },
         "GET /res?x=3&a=b+c HTTP/1.1", {}, ""},
        {"empty first query name", "res",
         [](Setting& s) {
             s.queryParams[0] = {"", "3"};
             s.queryParams[1] = {"a", "b"};
         },
         "GET /res HTTP/1.1", {}, ""},
        {"escapes in the path", "", [](Setting& s) { s.path = "a b/\xC3\xA9%41.png"; },
         "GET /a+b/%C3%A9%41.png HTTP/1.1", {}, ""},
        {"open range", "", [](Setting& s) { s.rangeBegin = 100; }, "GET / HTTP/1.1", {"Range:bytes=100-"}, ""},
        {"closed range", "", [](Setting& s) { s.rangeEnd = 99; }, "GET / HTTP/1.1", {"Range:bytes=0-99"}, ""},
        {"cookies", "",
         [](Setting& s) {
             s.cookies[0] = {"a", "1"};
             s.cookies[1] = {"b", "2"};
         },
         "GET / HTTP/1.1", {"Cookie: a=1;b=2"}, ""},
        {"empty post", "cgi", [](Setting& s) { s.method = 1; }, "POST /cgi HTTP/1.1",
         {"Content-Length: 0", "Content-Type: application/x-www-form-urlencoded"}, ""},
        {"form post", "cgi",
         [](Setting& s) {
             s.method = 1;
             s.formParams[0] = {"a", "1"};
             s.formParams[1] = {"b", "x y"};
         },
         "POST /cgi HTTP/1.1", {"Content-Length: 9"}, "a=1&b=x+y"},
        {"other method: POST without body", "", [](Setting& s) { s.method = 7; }, "POST / HTTP/1.1", {}, ""},
    };
    HttpTestServer server([](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "ok")); });
    size_t seen = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Client client(server, c.root);
        Setting s = Get();
        c.set(s);
        ASSERT_EQ(client.Fetch(s), 0);
        // The server counts requests across all clients, so the expected total grows by one per
        // case.
        ASSERT_TRUE(server.WaitRequests(++seen));
        const HttpExchange request = server.Requests().back();
        EXPECT_EQ(request.raw.substr(0, request.raw.find("\r\n")), c.requestLine);
        for (const std::string& line : c.lines)
            EXPECT_NE(request.raw.find("\r\n" + line + "\r\n"), std::string::npos) << line;
        EXPECT_EQ(request.body, c.body);
        // A Range line appears only when either range field is nonzero.
        EXPECT_EQ(request.raw.find("Range") != std::string::npos, s.rangeBegin != 0 || s.rangeEnd != 0);
    }
}

TEST(HttpRequesterRequestBytes, TooLongRequestIsRefusedBeforeConnecting) {
    HttpTestServer server([](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "ok")); });
    // 3000 characters overflow the target limit directly; 800 '<' become 2400 characters once
    // escaped; 70000-byte cookie and form values pass 65536 for the request as a whole.
    std::string longPath(3000, 'p');
    std::string escaped(800, '<');  // three characters each once escaped
    std::string longCookie(70000, 'c');
    struct Case {
        const char* name;
        std::function<void(Setting&)> set;
        const char* log;
    } cases[] = {
        {"target", [&](Setting& s) { s.path = longPath.c_str(); }, "request target of 3000 characters"},
        {"escaped query", [&](Setting& s) { s.queryParams[0] = {"q", escaped.c_str()}; }, "request target"},
        {"cookie", [&](Setting& s) { s.cookies[0] = {"c", longCookie.c_str()}; }, "request longer than 65536"},
        {"form", [&](Setting& s) {
             s.method = 1;
             s.formParams[0] = {"f", longCookie.c_str()};
         }, "request longer than 65536"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogCapture log;
        Client client(server);
        Setting s = Get();
        c.set(s);
        EXPECT_EQ(client.Fetch(s), -1);
        EXPECT_TRUE(log.Contains(c.log));
        EXPECT_FALSE(client.requester.IsConnected());
    }
    // No case connected at all: each request is refused while it is being built.
    EXPECT_EQ(server.Accepts(), 0);
}

// ---- responses ---------------------------------------------------------------

struct BodyCase {
    const char* name;
    HttpReply reply;
    std::string content;
};

TEST(HttpRequesterResponse, BodiesByEveryFraming) {
    const std::string text = "hello world";
    const std::string big = Pattern(200000);
    HttpReply bytewise = HttpReply::Of(HttpResponse(200, "hello", {"X-A: b   "}));
    bytewise.piece = 1;
    HttpReply slowChunks =
        HttpReply::Of(HttpResponse(200, ChunkedBody({"hello", " world"}), {"Transfer-Encoding: chunked"}, false));
    slowChunks.piece = 3;
    slowChunks.pauseMs = 1;
    HttpReply bigGzipSplit = HttpReply::Of(HttpResponse(200, Gzip(big), {"Content-Encoding: gzip"}));
    bigGzipSplit.piece = 1000;
    HttpReply bigSplit = HttpReply::Of(HttpResponse(200, big));
    bigSplit.piece = 7001;

    // Notable cases: "a;ext=1" is a chunk of 0xa = 10 bytes whose extension is skipped; a zlib
    // stream labelled gzip is still inflated; "content-length: 2" is ignored, so the body runs
    // until close and all five bytes arrive.
    const BodyCase cases[] = {
        {"content length", HttpReply::Of(HttpResponse(200, "hello")), "hello"},
        {"header one byte per read", bytewise, "hello"},
        {"chunked", HttpReply::Of(HttpResponse(200, ChunkedBody({"hello", " world"}), {"Transfer-Encoding: chunked"}, false)),
         text},
        {"chunk extension ignored",
         HttpReply::Of(HttpResponse(200, "a;ext=1\r\n0123456789\r\n0\r\n\r\n", {"Transfer-Encoding: chunked"}, false)),
         "0123456789"},
        {"chunks in flight", slowChunks, text},
        {"gzip", HttpReply::Of(HttpResponse(200, Gzip(text), {"Content-Encoding: gzip"})), text},
        {"zlib under gzip", HttpReply::Of(HttpResponse(200, Zlib(text), {"Content-Encoding: gzip"})), text},
        {"deflate", HttpReply::Of(HttpResponse(200, Zlib(text), {"Content-Encoding: deflate"})), text},
        {"chunked gzip", HttpReply::Of(HttpResponse(200, ChunkedBody({Gzip(big).substr(0, 999), Gzip(big).substr(999)}),
                                                    {"Transfer-Encoding: chunked", "Content-Encoding: gzip"}, false)),
         big},
        {"large gzip in pieces", bigGzipSplit, big},
        {"large body in pieces", bigSplit, big},
        {"until close", HttpReply::Of(HttpResponse(200, big, {}, false)), big},
        // Names are matched exactly: a lower-case length is not one.
        {"lower-case length", HttpReply::Of(HttpResponse(200, "hello", {"content-length: 2"}, false)), "hello"},
        {"empty", HttpReply::Of(HttpResponse(200, "")), ""},
        {"empty gzip", HttpReply::Of(HttpResponse(200, "", {"Content-Encoding: gzip"})), ""},
        {"one chunk larger than the buffers",
         HttpReply::Of(HttpResponse(200, ChunkedBody({big}), {"Transfer-Encoding: chunked"}, false)), big},
    };
    // Each body three ways: kept; kept and given to a sink as it arrives;
    // given to the sink only, the requester holding no more of it than its
    // first buffer.
    enum Way { kKept, kKeptAndSunk, kSunkOnly };
    for (const BodyCase& c : cases) {
        for (Way way : {kKept, kKeptAndSunk, kSunkOnly}) {
            SCOPED_TRACE(std::string(c.name) + (way == kKept ? "" : way == kKeptAndSunk ? ", sunk" : ", sunk only"));
            HttpTestServer server([&](const HttpExchange&) { return c.reply; });
            Client client(server);
            Setting s = Get();
            std::string sunk;
            if (way != kKept) {
                // The sink appends each piece to the string and returns true so the exchange goes
                // on.
                s.bodySink = [](void* param, const char* data, int64_t count) {
                    static_cast<std::string*>(param)->append(data, static_cast<size_t>(count));
                    return true;
                };
                s.bodySinkParam = &sunk;
                s.keepContent = way == kKeptAndSunk;
            }
            ASSERT_EQ(client.Fetch(s), 0);
            // GetContentLen reports the whole body length even when nothing is kept.
            EXPECT_EQ(client.requester.GetContentLen(), static_cast<int64_t>(c.content.size()));
            EXPECT_STREQ(client.requester.GetReplyCode(), "200");
            if (way != kKept) {
                EXPECT_EQ(sunk, c.content);
            }
            if (way != kSunkOnly) {
                EXPECT_EQ(std::string(client.requester.GetContent(), c.content.size()), c.content);
                // A kept body is NUL-terminated one byte past its length.
                EXPECT_EQ(client.requester.GetContent()[c.content.size()], '\0');
            } else {
                EXPECT_STREQ(client.requester.GetContent(), "");
                // A sink-only body never grows the buffer past its initial size, and the content
                // reads as empty.
                EXPECT_EQ(client.requester.GetContentCapacity(), HttpRequester::kInitialBufferSize);
            }
        }
    }
}

// A sink that refuses (a full disk) ends the exchange with -1 and closes the
// connection; the cap still holds for a body that is not kept.
TEST(HttpRequesterResponse, ASinkRefusingOrABodyOverTheCapFails) {
    const std::string big = Pattern(200000);
    HttpTestServer server([&](const HttpExchange&) {
        return HttpReply::Of(HttpResponse(200, big, {"Connection: keep-alive"}));
    });
    Client client(server);
    Setting s = Get();
    int calls = 0;
    // ++calls < 2 accepts the first piece and refuses the second, so the sink runs exactly twice.
    s.bodySink = [](void* param, const char*, int64_t) { return ++*static_cast<int*>(param) < 2; };
    s.bodySinkParam = &calls;
    s.keepContent = false;
    test::LogCapture log;
    EXPECT_EQ(client.Fetch(s), -1);
    EXPECT_EQ(calls, 2);
    EXPECT_FALSE(client.requester.IsConnected());
    EXPECT_TRUE(log.Contains("the body's sink refused it"));

    // Chunks of a quarter each: the cap trips on the third, after the sink
    // had the first two.
    const std::string quarter = big.substr(0, 50000);
    HttpTestServer chunked([&](const HttpExchange&) {
        return HttpReply::Of(
            HttpResponse(200, ChunkedBody({quarter, quarter, quarter, quarter}), {"Transfer-Encoding: chunked"}, false));
    });
    Client capped(chunked);
    // With 50000-byte chunks, two make 100000, within 120000; the third would reach 150000, so it
    // fails before any of it reaches the sink.
    capped.requester.SetMaxBodyLength(120000);
    int64_t sunk = 0;
    s.bodySink = [](void* param, const char*, int64_t count) {
        *static_cast<int64_t*>(param) += count;
        return true;
    };
    s.bodySinkParam = &sunk;
    EXPECT_EQ(capped.Fetch(s), -1);
    EXPECT_LE(sunk, 120000);
    EXPECT_TRUE(log.Contains("body larger than the cap"));
}

TEST(HttpRequesterResponse, HeaderFieldsAndCookies) {
    HttpReply reply = HttpReply::Of(HttpResponse(200, "hi",
                                                 {"Set-Cookie: sid=abc; path=/; secure", "Set-Cookie: uid=7; HttpOnly",
                                                  "X-Trim: v   \t", "NoColonLine"}));
    reply.piece = 1;
    HttpTestServer server([&](const HttpExchange&) { return reply; });
    Client client(server);
    ASSERT_EQ(client.Fetch(Get()), 0);
    HttpRequester& r = client.requester;
    // Each Set-Cookie line yields its cookie, while attributes such as path are not stored as
    // cookies.
    EXPECT_STREQ(r.GetCookie("sid"), "abc");
    EXPECT_STREQ(r.GetCookie("uid"), "7");
    EXPECT_EQ(r.GetCookie("path"), nullptr);
    // With the field repeated, GetHeaderInfo returns the last value.
    EXPECT_STREQ(r.GetHeaderInfo("Set-Cookie"), "uid=7; HttpOnly");
    // Trailing spaces and tabs are trimmed from values; names match case-sensitively, so "x-trim"
    // is not found.
    EXPECT_STREQ(r.GetHeaderInfo("X-Trim"), "v");
    EXPECT_EQ(r.GetHeaderInfo("x-trim"), nullptr);
    // The header buffer holds the header as one string, body excluded.
    std::string header = r.GetHeaderBuff();
    EXPECT_EQ(header.compare(0, 15, "HTTP/1.1 200 OK"), 0);
    EXPECT_EQ(header.find("hi"), std::string::npos);
    // The stored header ends at the last field's '\r' and excludes the body.
    EXPECT_EQ(header.back(), '\r');
}

TEST(HttpRequesterResponse, CookieAttributes) {
    struct Case {
        const char* setCookie;
        const char* name;
        const char* value;
    } cases[] = {
        {"sid=abc; path=/; domain=x.org; expires=Wed", "sid", "abc"},
        {"a=1; Max-Age=5", "Max-Age", "5"},   // the last pair names the cookie
        {"k = v", "k ", " v"},                // spaces around "=" stay
        {"path=/only", "", ""},               // attributes alone: the empty name
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setCookie);
        HttpTestServer server(
            [&](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "", {std::string("Set-Cookie: ") + c.setCookie})); });
        Client client(server);
        ASSERT_EQ(client.Fetch(Get()), 0);
        ASSERT_NE(client.requester.GetCookie(c.name), nullptr);
        EXPECT_STREQ(client.requester.GetCookie(c.name), c.value);
    }
}

// ---- failures ------------------------------------------------------------------

TEST(HttpRequesterFailure, ResultsAndNoConnectionLeft) {
    const std::string text = Pattern(5000);
    const std::string gz = Gzip(text);
    std::string corrupt = gz;
    // Flipping two bytes mid-stream with 0x55 corrupts the compressed data itself.
    corrupt[corrupt.size() / 2] ^= 0x55;
    corrupt[corrupt.size() / 2 + 1] ^= 0x55;
    // A 9000-byte field pushes the header past the 8192-byte limit.
    HttpReply bigHeader = HttpReply::Of("HTTP/1.1 200 OK\r\nX: " + std::string(9000, 'x') + "\r\n\r\n");
    // Only the first 100 bytes of the response are sent, fewer than its Content-Length announces.
    HttpReply cutBody = HttpReply::Of(HttpResponse(200, text).substr(0, 100));

    struct Case {
        const char* name;
        HttpReply reply;
        int result;
    };
    // 404 and 503 have their own codes, -8 and -6; every other fault gives -1. No case keeps a
    // connection, even where the reply asks for keep-alive. "gzip cut, length matching" drops the
    // last 8 bytes, the gzip trailer, and announces the shortened length.
    const Case cases[] = {
        {"404", HttpReply::Of(HttpResponse(404, "gone", {kKeepAlive}), false), -8},
        {"503", HttpReply::Of(HttpResponse(503, "busy", {kKeepAlive}), false), -6},
        {"header over 8192 bytes", bigHeader, -1},
        {"negative length", HttpReply::Of("HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\n"), -1},
        {"length beyond 64 bits", HttpReply::Of("HTTP/1.1 200 OK\r\nContent-Length: 99999999999999999999\r\n\r\n"), -1},
        {"chunk of 2^31 bytes",
         HttpReply::Of(HttpResponse(200, "80000000\r\nxx", {"Transfer-Encoding: chunked"}, false)), -1},
        {"corrupt gzip", HttpReply::Of(HttpResponse(200, corrupt, {"Content-Encoding: gzip"})), -1},
        {"gzip cut, length matching",
         HttpReply::Of(HttpResponse(200, gz.substr(0, gz.size() - 8), {"Content-Encoding: gzip"})), -1},
        {"gzip cut by close", HttpReply::Of(HttpResponse(200, gz.substr(0, gz.size() / 2), {"Content-Encoding: gzip"}, false)),
         -1},
        {"closed mid-body", cutBody, -1},
        {"closed mid-chunk", HttpReply::Of(HttpResponse(200, "5\r\nhel", {"Transfer-Encoding: chunked"}, false)), -1},
        {"closed before any header", HttpReply::Of(""), -1},
        {"redirect without location", HttpReply::Of(HttpResponse(302, "")), -1},
        {"relative location", HttpReply::Of(HttpResponse(302, "", {"Location: /elsewhere"})), -1},
        {"https location", HttpReply::Of(HttpResponse(302, "", {"Location: https://127.0.0.1/x"})), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server([&](const HttpExchange&) { return c.reply; });
        Client client(server);
        EXPECT_EQ(client.Fetch(Get()), c.result);
        EXPECT_FALSE(client.requester.IsConnected());
    }
}

TEST(HttpRequesterFailure, ConnectRefused) {
    unsigned short port;
    {
        // The server is destroyed when this scope ends, leaving its port with no listener for the
        // connect.
        HttpTestServer closed([](const HttpExchange&) { return HttpReply(); });
        port = closed.Port();
    }
    std::vector<std::string> steps;
    Setting s = Get();
    s.stepNotifyParam = &steps;
    s.stepNotify = [](void* p, const char*, const char* step) { static_cast<std::vector<std::string>*>(p)->push_back(step); };
    HttpRequester r;
    r.Reset(("127.0.0.1:" + std::to_string(port)).c_str());
    test::LogCapture log;
    EXPECT_EQ(r.Request(s), -1);
    // A refused connect reports only the resolve step before failing, so no send step is recorded.
    EXPECT_EQ(steps, (std::vector<std::string>{"Request Started", "DNS Finished", "Connect Failed"}));
    EXPECT_TRUE(log.Contains("HttpRequester::Connect error, connect error, hostname [127.0.0.1] ip[127.0.0.1]"));
}

// ---- time budget ---------------------------------------------------------------

TEST(HttpRequesterBudget, StallsAndZeroBudget) {
    const std::string body = Pattern(4000);
    HttpReply headerStall = HttpReply::Of(HttpResponse(200, body));
    // A header stall yields -4, while body stalls, plain or chunked, yield -5; each stall of 3000
    // ms outlasts the 300 ms budget.
    headerStall.stallAt = 10;
    headerStall.stallMs = 3000;
    HttpReply bodyStall = HttpReply::Of(HttpResponse(200, body));
    bodyStall.stallAt = HttpResponse(200, body).size() - 100;
    bodyStall.stallMs = 3000;
    HttpReply chunkStall = HttpReply::Of(HttpResponse(200, ChunkedBody({body}), {"Transfer-Encoding: chunked"}, false));
    chunkStall.stallAt = chunkStall.bytes.size() - 50;
    chunkStall.stallMs = 3000;

    struct Case {
        const char* name;
        HttpReply reply;
        int result;
    };
    const Case cases[] = {
        {"header stalls", headerStall, -4},
        {"body stalls", bodyStall, -5},
        {"chunked body stalls", chunkStall, -5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The second request must read its own response, not what the
        // stalled one left in the connection.
        std::atomic<int> served{0};
        HttpTestServer server([&](const HttpExchange&) {
            // Only the first exchange gets the stalling reply; the second, on a new connection
            // (Accepts of 2), must read "fresh".
            return ++served == 1 ? c.reply : HttpReply::Of(HttpResponse(200, "fresh"));
        });
        Client client(server);
        Setting s = Get();
        s.timeout = 300;
        EXPECT_EQ(client.Fetch(s), c.result);
        EXPECT_FALSE(client.requester.IsConnected());
        ASSERT_EQ(client.Fetch(Get()), 0);
        EXPECT_EQ(client.Content(), "fresh");
        EXPECT_EQ(server.Accepts(), 2);
    }
}

// A listener whose queue is full: a further connect is never answered, so
// it waits until its limit.
struct FullListener {
    // The listener binds to port 0 and lets the kernel pick, with a backlog of 0. Up to eight
    // non-blocking connects are tried; the first that is not writable within 200 ms marks the
    // queue as full. If setup fails, full stays false and port stays 0.
    FullListener() {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 0) != 0 ||
            ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            return;
        port = ntohs(addr.sin_port);
        // Connections that complete fill the queue; the first that does not
        // shows it is full.
        for (int i = 0; i < 8; ++i) {
            int c = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            clients.push_back(c);
            ::connect(c, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            pollfd p{c, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) {
                full = true;
                return;
            }
        }
    }
    // Closes every probe connection as well as the listener.
    ~FullListener() {
        for (int c : clients) ::close(c);
        ::close(fd);
    }
    int fd = -1;
    unsigned short port = 0;
    bool full = false;
    std::vector<int> clients;
};

// Clearing the running flag ends an exchange stuck in any of its waits
// within a slice, long before its budget. The stalls end with the server
// and the full listener never accepts, so an exchange that missed the flag
// would run out its whole budget (or take the body after the stall).
TEST(HttpRequesterStop, ClearedRunningFlagEndsEveryWait) {
    const std::string body = Pattern(4000);
    HttpReply headerStall = HttpReply::Of(HttpResponse(200, body));
    headerStall.stallAt = 0;
    headerStall.stallMs = 20000;
    HttpReply bodyStall = HttpReply::Of(HttpResponse(200, body));
    bodyStall.stallAt = 1000;
    bodyStall.stallMs = 20000;
    FullListener full;
    ASSERT_TRUE(full.full) << "the listener's queue never filled";

    const struct {
        const char* name;
        const HttpReply* reply;  // null: connect to the full listener
    } cases[] = {{"connect", nullptr}, {"header", &headerStall}, {"body", &bodyStall}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server([&](const HttpExchange&) { return *c.reply; });
        std::atomic<bool> running{true};
        HttpRequester requester;
        requester.SetRunningFlag(&running);
        // A null reply points the requester at the full listener's port instead of the test
        // server.
        requester.Reset(c.reply ? server.Url("/").c_str()
                                : ("http://127.0.0.1:" + std::to_string(full.port) + "/").c_str());
        Setting s = Get();
        s.timeout = 30000;
        int result = 0;
        const auto start = std::chrono::steady_clock::now();
        std::thread exchange([&] { result = requester.Request(s); });
        if (c.reply) {
            // WaitStalls makes sure the exchange is already waiting inside the stall before the
            // flag is cleared.
            EXPECT_TRUE(server.WaitStalls(1));
        } else {
            // Nothing shows the connect's wait has begun; a flag cleared
            // before it can only end the exchange sooner.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
        }
        running = false;
        exchange.join();
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(s.timeout));
        EXPECT_EQ(server.StallsRunOut(), 0);
        EXPECT_LT(result, 0);
        EXPECT_FALSE(requester.IsConnected());
    }
}

TEST(HttpRequesterBudget, ZeroBudgetFailsAtTheFirstCheck) {
    HttpTestServer server([](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "ok", {kKeepAlive}), false); });
    Client client(server);
    Setting zero = Get();
    zero.timeout = 0;
    // On a new connection the zero budget fails with -2 once the host is resolved.
    EXPECT_EQ(client.Fetch(zero), -2);  // new connection: after resolving
    EXPECT_FALSE(client.requester.IsConnected());
    ASSERT_EQ(client.Fetch(Get()), 0);
    ASSERT_TRUE(client.requester.IsConnected());
    // Resetting to the same server keeps the open connection, so the next check runs on the reused
    // path.
    client.requester.Reset(server.Url("/").c_str());
    EXPECT_EQ(client.Fetch(zero), -3);  // reused connection: before sending
    EXPECT_FALSE(client.requester.IsConnected());
    // The zero-budget attempts never sent anything: the server saw one request only.
    EXPECT_EQ(server.Requests().size(), 1u);
}

TEST(HttpRequesterBudget, ReceiveControlSeesProgressAndCanStop) {
    const std::string body = Pattern(100000);
    HttpReply reply = HttpReply::Of(HttpResponse(200, body));
    // The 100000-byte body arrives in five pieces of 20000 with 5 ms pauses between them.
    reply.piece = 20000;
    reply.pauseMs = 5;
    HttpTestServer server([&](const HttpExchange&) { return reply; });

    struct Seen {
        int64_t total = 0;
        int64_t announced = 0;
        int calls = 0;
        int stopAfter = 1 << 30;
    };
    auto control = [](void* p, int64_t received, int64_t length) {
        auto* seen = static_cast<Seen*>(p);
        seen->total += received;
        seen->announced = length;
        // A return of -1 stops the exchange, which then ends with -7; with stopAfter 1, the second
        // call stops it.
        return ++seen->calls > seen->stopAfter ? -1 : 1;  // 1 ms pause otherwise
    };
    {
        Seen seen;
        Client client(server);
        Setting s = Get();
        s.recvCtrl = control;
        s.recvCtrlParam = &seen;
        ASSERT_EQ(client.Fetch(s), 0);
        EXPECT_EQ(client.Content(), body);
        EXPECT_EQ(seen.announced, 100000);
        // Every byte is reported once, the last read's too, though it
        // completes the body without another pass.
        EXPECT_EQ(seen.total, 100000);
    }
    {
        Seen seen;
        seen.stopAfter = 1;
        Client client(server);
        Setting s = Get();
        s.recvCtrl = control;
        s.recvCtrlParam = &seen;
        test::LogCapture log;
        EXPECT_EQ(client.Fetch(s), -7);
        EXPECT_TRUE(log.Contains("recv ctrl stop"));
        EXPECT_FALSE(client.requester.IsConnected());
    }
}

// ---- keep-alive ----------------------------------------------------------------

TEST(HttpRequesterKeepAlive, ReuseWithinTheWindowOnly) {
    // FakeClock stands in for the requester's time, so the window can be crossed without waiting.
    test::FakeClock clock;
    HttpTestServer server([](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "ok", {kKeepAlive}), false); });
    Client client(server);
    ASSERT_EQ(client.Fetch(Get()), 0);
    // "Connection: keep-alive" without a Keep-Alive field gives a timeout of 10 seconds.
    EXPECT_EQ(client.requester.GetKeepAliveTimeout(), 10);
    EXPECT_TRUE(client.requester.IsConnected());

    clock.AdvanceSeconds(7);  // 10 s less the 3 s margin: still reused
    client.requester.Reset(server.Url("/").c_str());
    ASSERT_EQ(client.Fetch(Get()), 0);
    EXPECT_EQ(server.Accepts(), 1);

    // Eight seconds after the last use passes the 7-second reuse point, so a second connection is
    // opened.
    clock.AdvanceSeconds(8);
    client.requester.Reset(server.Url("/").c_str());
    ASSERT_EQ(client.Fetch(Get()), 0);
    EXPECT_EQ(server.Accepts(), 2);
    auto requests = server.Requests();
    // connection numbers the server's connections: request 1 reused the first, and request 2
    // arrived on the second.
    EXPECT_EQ(requests[1].connection, 1);
    EXPECT_EQ(requests[2].connection, 2);
}

TEST(HttpRequesterKeepAlive, WhatTheResponseAllows) {
    struct Case {
        const char* name;
        std::string response;
        int timeout;
        bool kept;
    };
    // A Keep-Alive field without a timeout parameter keeps the connection with a timeout of 0.
    // Without a keep-alive Connection field, or with bytes after the body, the connection is
    // closed. A chunked trailer is read to its end, so the connection is still kept.
    const Case cases[] = {
        {"Keep-Alive token", HttpResponse(200, "ok", {"Connection: Keep-Alive"}), 10, true},
        {"timeout parameter", HttpResponse(200, "ok", {kKeepAlive, "Keep-Alive: timeout=5, max=100"}), 5, true},
        {"no timeout parameter", HttpResponse(200, "ok", {kKeepAlive, "Keep-Alive: max=100"}), 0, true},
        {"close", HttpResponse(200, "ok", {"Connection: close"}), 0, false},
        {"no Connection field", HttpResponse(200, "ok"), 0, false},
        {"surplus bytes after the body", HttpResponse(200, "ok", {kKeepAlive}) + "junk", 0, false},
        {"chunked, closed at once", HttpResponse(200, ChunkedBody({"ok"}), {kKeepAlive, "Transfer-Encoding: chunked"}, false),
         10, true},
        {"chunked with trailer",
         HttpResponse(200, "2\r\nok\r\n0\r\nX-Sum: 1\r\n\r\n", {kKeepAlive, "Transfer-Encoding: chunked"}, false), 10, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HttpTestServer server([&](const HttpExchange&) { return HttpReply::Of(c.response, false); });
        Client client(server);
        ASSERT_EQ(client.Fetch(Get()), 0);
        EXPECT_EQ(client.Content(), "ok");
        EXPECT_EQ(client.requester.IsConnected(), c.kept);
        if (c.kept) {
            EXPECT_EQ(client.requester.GetKeepAliveTimeout(), c.timeout);
        }
    }
}

TEST(HttpRequesterKeepAlive, ChunkedEndArrivingLateIsNotLeftForTheNextExchange) {
    // "0\r\n" comes first, its closing blank line 300 ms later: the body is
    // complete, but the connection is not reused with those bytes in it.
    const std::string whole = HttpResponse(200, ChunkedBody({"ok"}), {kKeepAlive, "Transfer-Encoding: chunked"}, false);
    HttpReply late = HttpReply::Of(whole, false);
    // Holds back the final CRLF, the last two bytes, for 300 ms after the rest of the response has
    // been sent.
    late.stallAt = whole.size() - 2;
    late.stallMs = 300;
    std::atomic<int> served{0};
    HttpTestServer server([&](const HttpExchange&) {
        return ++served == 1 ? late : HttpReply::Of(HttpResponse(200, "second", {kKeepAlive}), false);
    });
    Client client(server);
    ASSERT_EQ(client.Fetch(Get()), 0);
    EXPECT_EQ(client.Content(), "ok");
    EXPECT_FALSE(client.requester.IsConnected());
    client.requester.Reset(server.Url("/").c_str());
    ASSERT_EQ(client.Fetch(Get()), 0);
    EXPECT_EQ(client.Content(), "second");
    EXPECT_EQ(server.Accepts(), 2);
}

TEST(HttpRequesterKeepAlive, ResetToAnotherPortCloses) {
    auto keep = [](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "ok", {kKeepAlive}), false); };
    HttpTestServer a(keep), b(keep);
    Client client(a);
    ASSERT_EQ(client.Fetch(Get()), 0);
    ASSERT_TRUE(client.requester.IsConnected());
    // Reset to a different port closes the open connection right away, before any request.
    client.requester.Reset(b.Url("/").c_str());
    EXPECT_FALSE(client.requester.IsConnected());
    ASSERT_EQ(client.Fetch(Get()), 0);
    EXPECT_EQ(b.Accepts(), 1);
}

// ---- steps and redirects -------------------------------------------------------

void RecordStep(void* param, const char* path, const char* step) {
    // Records each step as "path:step" so the order and the path for each exchange can be checked
    // together.
    static_cast<std::vector<std::string>*>(param)->push_back(std::string(path) + ":" + step);
}

TEST(HttpRequesterSteps, NewThenReusedConnection) {
    HttpTestServer server([](const HttpExchange&) { return HttpReply::Of(HttpResponse(200, "ok", {kKeepAlive}), false); });
    Client client(server);
    std::vector<std::string> steps;
    Setting s = Get("p");
    s.stepNotify = RecordStep;
    s.stepNotifyParam = &steps;
    ASSERT_EQ(client.Fetch(s), 0);
    client.requester.Reset(server.Url("/").c_str());
    ASSERT_EQ(client.Fetch(s), 0);
    // The reused connection skips the resolve and connect steps.
    EXPECT_EQ(steps, (std::vector<std::string>{
                         "p:Request Started", "p:DNS Finished", "p:Socket Connect Finished",
                         "p:Send Request Data Finished", "p:Recv Header Finished", "p:All Successed",
                         "p:Request Started", "p:Send Request Data Finished", "p:Recv Header Finished",
                         "p:All Successed"}));
}

// /hop/N redirects to /hop/N-1 (carrying a query), /hop/0 answers.
HttpReply Hops(const HttpExchange& request, const HttpTestServer* server) {
    // +5 skips "/hop/". The query's "skip" has no '=', and the landed target shows it dropped
    // while "a=1" and "b=x%20y" are kept as sent.
    int n = std::atoi(request.target.c_str() + 5);
    if (n == 0) return HttpReply::Of(HttpResponse(200, "landed " + request.target, {kKeepAlive}), false);
    std::string next = server->Url("/hop/" + std::to_string(n - 1)) + "?a=1&skip&b=x%20y";
    return HttpReply::Of(HttpResponse(302, "", {"Location: " + next, kKeepAlive}), false);
}

TEST(HttpRequesterRedirect, TenHopsOnAWorkerSizedStack) {
    const HttpTestServer* self = nullptr;
    HttpTestServer server([&](const HttpExchange& r) { return Hops(r, self); });
    self = &server;

    struct Run {
        HttpTestServer* server = nullptr;
        int result = 1;
        std::string content;
        std::vector<std::string> steps;
    } run;
    run.server = &server;
    Thread worker;
    ASSERT_TRUE(worker.Run(
        [](void* arg) -> void* {
            auto* run = static_cast<Run*>(arg);
            // The requester is allocated with new, so the object itself does not sit on the
            // 102400-byte worker stack.
            HttpRequester* r = new HttpRequester();
            r->Reset(run->server->Url("/hop/10").c_str());
            Setting s = Get("ignored-after-the-first-hop");
            s.stepNotify = RecordStep;
            s.stepNotifyParam = &run->steps;
            run->result = r->Request(s);
            run->content.assign(r->GetContent(), r->GetContentLen());
            delete r;
            return nullptr;
        },
        &run, 102400));
    ASSERT_TRUE(worker.Join());
    EXPECT_EQ(run.result, 0);
    EXPECT_EQ(run.content, "landed /hop/0?a=1&b=x%20y");
    // Eleven requests: /hop/10 down to /hop/0.
    EXPECT_EQ(server.Requests().size(), 11u);
    EXPECT_EQ(server.Accepts(), 1);  // bodiless keep-alive hops share one connection
    // Each hop that redirected reports the chain's success after it.
    EXPECT_EQ(std::count(run.steps.begin(), run.steps.end(), ":All Successed"), 10);
    EXPECT_EQ(run.steps.back(), "ignored-after-the-first-hop:All Successed");
}

TEST(HttpRequesterRedirect, ElevenHopsFail) {
    const HttpTestServer* self = nullptr;
    HttpTestServer server([&](const HttpExchange& r) { return Hops(r, self); });
    self = &server;
    HttpRequester r;
    r.Reset(server.Url("/hop/11").c_str());
    test::LogCapture log;
    EXPECT_EQ(r.Request(Get()), -1);
    EXPECT_TRUE(log.Contains("more than 10 redirects"));
    // Eleven requests are made, /hop/11 down to /hop/1, and the eleventh redirect is refused.
    EXPECT_EQ(server.Requests().size(), 11u);
    EXPECT_FALSE(r.IsConnected());
}

TEST(HttpRequesterRedirect, BodyOfARedirectIsNotReadAsTheNextResponse) {
    const HttpTestServer* self = nullptr;
    HttpTestServer server([&](const HttpExchange& r) {
        if (r.target == "/from")
            return HttpReply::Of(HttpResponse(302, "moved elsewhere", {"Location: " + self->Url("/to"), kKeepAlive}), false);
        return HttpReply::Of(HttpResponse(200, "target", {kKeepAlive}), false);
    });
    self = &server;
    HttpRequester r;
    r.Reset(server.Url("/from").c_str());
    ASSERT_EQ(r.Request(Get()), 0);
    EXPECT_STREQ(r.GetContent(), "target");
    // The redirect carried a body, "moved elsewhere", and its connection was not reused: the
    // target is fetched on a second connection.
    EXPECT_EQ(server.Accepts(), 2);
}

}  // namespace
}  // namespace kite
