// HttpTestServer: an HTTP/1.1 server on 127.0.0.1 for the HTTP tests, the
// download tests and the HTTP benchmark. Each accepted connection gets a
// thread that reads requests (header, then a Content-Length body), records
// them raw, and writes whatever the handler answers: in one write or split
// down to single bytes, with a stall in the middle, with or without closing
// afterwards. It counts accepted connections, so a test sees whether a
// connection was reused, and stalls begun and run out, so a test sees that a
// client gave up while the server still stalled, however slow the machine.
//
//   HttpTestServer server([](const HttpExchange& request) {
//       return HttpReply::Of(HttpResponse(200, "hello"));
//   });
//   ... request server.Url("/a/b") ...
//   EXPECT_EQ(server.Requests()[0].target, "/a/b");
//
// HttpFileTree answers from a folder of files (a fixture tree), with faults
// set per path:
//
//   HttpFileTree tree(fixtureDir);
//   tree.SetFault("/res/a.png", HttpFault::Status(503, 2));   // twice, then the file
//   HttpTestServer server(tree.Handler());
//
// Every wait is bounded and ends when the server is destroyed. Plain POSIX
// and the standard library only, so tools and benchmarks can build it too.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace kite {
namespace test {

// One request as the server read it.
struct HttpExchange {
    std::string raw;      // request line, header and body, as received
    std::string method;   // "GET"
    std::string target;   // "/res/x.png?v1=3"
    std::string body;
    int connection = 0;   // which accepted connection it came on, from 1
    // A header field by case-insensitive name; "" when absent.
    std::string Header(const std::string& name) const;
};

// What the server writes for one request.
struct HttpReply {
    static constexpr size_t kNever = static_cast<size_t>(-1);

    std::string bytes;
    // Then `repeat` written `repeatCount` times and `tail` once (large
    // bodies without holding them whole).
    std::string repeat;
    size_t repeatCount = 0;
    std::string tail;
    // Writes of at most this many bytes (1: a byte per write); 0: as large
    // as the socket takes.
    size_t piece = 0;
    int pauseMs = 0;      // between two pieces
    // After this many bytes, wait stallMs before writing on.
    size_t stallAt = kNever;
    int stallMs = 0;
    // Close the connection after writing; else read the next request on it.
    bool close = true;

    static HttpReply Of(std::string bytes, bool close = true) {
        HttpReply reply;
        reply.bytes = std::move(bytes);
        reply.close = close;
        return reply;
    }
};

// "HTTP/1.1 <code> <reason>\r\n", the extra header lines (each without its
// CRLF), "Content-Length" unless `withLength` is false, a blank line, body.
std::string HttpResponse(int code, const std::string& body, const std::vector<std::string>& headers = {},
                         bool withLength = true);
// The chunked framing of the pieces, final chunk and closing blank line
// included.
std::string ChunkedBody(const std::vector<std::string>& pieces);

class HttpTestServer {
public:
    using Handler = std::function<HttpReply(const HttpExchange&)>;

    explicit HttpTestServer(Handler handler);
    ~HttpTestServer();
    HttpTestServer(const HttpTestServer&) = delete;
    HttpTestServer& operator=(const HttpTestServer&) = delete;

    bool ok() const { return m_listenFd >= 0; }
    unsigned short Port() const { return m_port; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string Url(const std::string& path = "") const;
    // Connections accepted so far.
    int Accepts() const { return m_accepts.load(); }
    std::vector<HttpExchange> Requests() const;
    // The request line of every request so far ("GET /a?v1=3 HTTP/1.1").
    std::vector<std::string> RequestLines() const;
    // True once `count` requests have been recorded, false after timeoutMs.
    bool WaitRequests(size_t count, int timeoutMs = 5000) const;
    // True once every accepted connection has been closed by either side.
    bool WaitIdle(int timeoutMs = 5000) const;
    // True once `count` replies have reached their stall (the bytes before
    // it are sent; the client waits for the rest), false after timeoutMs.
    bool WaitStalls(int count, int timeoutMs = 5000) const;
    // Stalls that ran their whole length, the server writing on after them.
    // A client's time-out or stop is seen to have worked, however slowly a
    // loaded machine ran it, when this is still 0 at its end.
    int StallsRunOut() const { return m_stallsRunOut.load(); }

private:
    void AcceptLoop();
    void Serve(int fd, int connection);
    // Reads one request; false when the client closed or the server stops.
    bool ReadRequest(int fd, std::string& pending, HttpExchange& out);
    bool Write(int fd, const HttpReply& reply);
    bool WriteBytes(int fd, const char* data, size_t length, const HttpReply& reply, size_t& written,
                    bool& stalled);
    bool Pause(int ms) const;
    // Holds the reply for its stall, counting the stall's start and its end.
    bool Stall(int ms);

    Handler m_handler;
    int m_listenFd = -1;
    unsigned short m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_accepts{0};
    std::atomic<int> m_open{0};
    std::atomic<int> m_stallsBegun{0};
    std::atomic<int> m_stallsRunOut{0};
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<HttpExchange> m_requests;
    struct Worker {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
    };
    std::vector<Worker> m_workers;  // touched by the acceptor thread only
    std::thread m_acceptor;
};

// What the file tree does instead of answering a path with its file.
struct HttpFault {
    enum Kind {
        kStatus,     // answer `status` with a short body
        kCutBody,    // announce the file's length, send `bytes` of it, close
        kWrongBody,  // answer 200 with `body` instead of the file
        kStall,      // send `bytes` of the file, stall `stallMs`, send the rest
    };
    Kind kind = kStatus;
    int status = 503;
    size_t bytes = 0;
    std::string body;
    int stallMs = 0;
    // How many requests it spoils before the file is served; -1 every one.
    int times = -1;

    static HttpFault Status(int status, int times = -1);
    static HttpFault CutBody(size_t bytes, int times = 1);
    static HttpFault WrongBody(std::string body, int times = -1);
    static HttpFault Stall(size_t bytes, int stallMs, int times = 1);
};

// Serves GET <path> from <root><path> (the query ignored, unless a file is
// named "<path>?<query>": that one answers the query): 200 with the file,
// 404 when there is none or the path climbs out with "..". Faults go by the
// path alone. Safe to use from the server's connection threads.
class HttpFileTree {
public:
    explicit HttpFileTree(std::string root);
    HttpFileTree(const HttpFileTree&) = delete;
    HttpFileTree& operator=(const HttpFileTree&) = delete;

    void SetFault(const std::string& path, HttpFault fault);
    void ClearFaults();
    HttpReply Answer(const HttpExchange& request);
    // A handler for HttpTestServer; the tree must outlive the server.
    HttpTestServer::Handler Handler() {
        return [this](const HttpExchange& request) { return Answer(request); };
    }
    // The bytes of a served file; "" when there is none.
    std::string File(const std::string& path) const;

private:
    std::string m_root;
    std::mutex m_mutex;
    std::vector<std::pair<std::string, HttpFault>> m_faults;
};

}  // namespace test
}  // namespace kite
