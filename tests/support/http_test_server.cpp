/*
 * Runs a loopback HTTP/1.1 server for tests. An acceptor thread polls the listening socket and
 * starts one worker per connection. Each worker reads requests one after another, records each
 * under the mutex, asks the handler for a reply and writes it, optionally in pieces, with pauses
 * or one stall. The recorded requests, open-connection count and stall count are shared with the
 * test thread through m_mutex and m_changed, which the Wait methods block on. Every wait is cut
 * into 20 ms slices that check m_stop, so the destructor can set it and join all threads promptly.
 */
#include "tests/support/http_test_server.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <strings.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>

namespace kite {
namespace test {

namespace {

// Slices of every wait, so that a stopping server is noticed quickly.
constexpr int kSliceMs = 20;
// A client that sends nothing for this long is dropped.
constexpr int kIdleMs = 10000;

// Unlisted codes still get a reason word, keeping the status line well formed.
const char* Reason(int code) {
    switch (code) {
        case 200: return "OK";
        case 206: return "Partial Content";
        case 301: return "Moved Permanently";
        case 302: return "Found";
        case 404: return "Not Found";
        case 500: return "Internal Server Error";
        case 503: return "Service Unavailable";
        default: return "Status";
    }
}

// Lowers ASCII letters only, so the string keeps its length and offsets into the lowered text stay
// valid in the original.
std::string Lower(std::string text) {
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

}  // namespace

// Searches the lowered head for "\r\n" + name + ":", so names match in any case and the request
// line is never matched. The value is then cut from raw, keeping its case, and trimmed of spaces.
// An absent header gives an empty string, and with duplicate headers the first one wins.
std::string HttpExchange::Header(const std::string& name) const {
    size_t headerEnd = raw.find("\r\n\r\n");
    std::string head = Lower(raw.substr(0, headerEnd));
    std::string key = "\r\n" + Lower(name) + ":";
    size_t at = head.find(key);
    if (at == std::string::npos) return "";
    size_t begin = at + key.size();
    size_t end = std::min(head.find("\r\n", begin), head.size());
    std::string value = raw.substr(begin, end - begin);
    while (!value.empty() && value.front() == ' ') value.erase(0, 1);
    while (!value.empty() && value.back() == ' ') value.pop_back();
    return value;
}

// Writes the status line, the caller's header lines, an optional Content-Length and the blank
// line. With withLength false, the caller's headers must frame the body.
std::string HttpResponse(int code, const std::string& body, const std::vector<std::string>& headers,
                         bool withLength) {
    std::string out = "HTTP/1.1 " + std::to_string(code) + " " + Reason(code) + "\r\n";
    for (const std::string& line : headers) out += line + "\r\n";
    if (withLength) out += "Content-Length: " + std::to_string(body.size()) + "\r\n";
    out += "\r\n";
    out += body;
    return out;
}

// Chunk sizes are written in hex, so a 26-byte piece starts with "1a\r\n". The final zero chunk
// and empty trailer end the body, and an empty piece in the list also writes a zero chunk.
std::string ChunkedBody(const std::vector<std::string>& pieces) {
    std::string out;
    char size[32];
    for (const std::string& piece : pieces) {
        std::snprintf(size, sizeof size, "%zx\r\n", piece.size());
        out += size;
        out += piece;
        out += "\r\n";
    }
    out += "0\r\n\r\n";
    return out;
}

HttpTestServer::HttpTestServer(Handler handler) : m_handler(std::move(handler)) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return;
    int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { AcceptLoop(); });
}

// The acceptor is joined first because only it appends to m_workers. The remaining workers then
// see m_stop within a poll slice while reading or writing.
HttpTestServer::~HttpTestServer() {
    m_stop = true;
    if (m_acceptor.joinable()) m_acceptor.join();
    // The acceptor has ended, so nobody adds workers any more.
    for (Worker& worker : m_workers) worker.thread.join();
    if (m_listenFd >= 0) ::close(m_listenFd);
}

std::string HttpTestServer::Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<HttpExchange> HttpTestServer::Requests() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_requests;
}

std::vector<std::string> HttpTestServer::RequestLines() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> lines;
    for (const HttpExchange& request : m_requests) lines.push_back(request.raw.substr(0, request.raw.find("\r\n")));
    return lines;
}

bool HttpTestServer::WaitRequests(size_t count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_requests.size() >= count; });
}

// m_open counts connections that are accepted but not yet closed; the acceptor raises it before
// the worker starts.
bool HttpTestServer::WaitIdle(int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_open.load() == 0; });
}

// Counts stalls that have begun, not ended, so a test can act while the server is holding a reply.
bool HttpTestServer::WaitStalls(int count, int timeoutMs) const {
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, std::chrono::milliseconds(timeoutMs),
                              [&] { return m_stallsBegun.load() >= count; });
}

void HttpTestServer::AcceptLoop() {
    while (!m_stop) {
        pollfd p{m_listenFd, POLLIN, 0};
        // The short poll timeout lets the loop recheck m_stop every 20 ms.
        if (::poll(&p, 1, kSliceMs) <= 0) continue;
        int fd = ::accept(m_listenFd, nullptr, nullptr);
        if (fd < 0) continue;
        // Connection numbers start at 1 and tag every request read on that socket, so tests can
        // tell when a connection was reused.
        int connection = ++m_accepts;
        ++m_open;
        // Finished workers are joined as new ones start, so a benchmark's
        // thousands of connections do not pile up threads.
        for (auto it = m_workers.begin(); it != m_workers.end();) {
            if (it->done->load()) {
                it->thread.join();
                it = m_workers.erase(it);
            } else {
                ++it;
            }
        }
        // The flag is shared so the acceptor can see that Serve has returned without joining a
        // thread that is still running.
        auto done = std::make_shared<std::atomic<bool>>(false);
        m_workers.push_back({std::thread([this, fd, connection, done] {
                                 Serve(fd, connection);
                                 done->store(true);
                             }),
                             done});
    }
}

// Reads requests from one connection until the peer closes or goes idle, a write fails, or the
// reply asks to close. Bytes left in pending carry pipelined requests into the next round.
void HttpTestServer::Serve(int fd, int connection) {
    std::string pending;
    for (;;) {
        HttpExchange request;
        if (!ReadRequest(fd, pending, request)) break;
        request.connection = connection;
        {
            // The request is recorded and waiters are woken before the handler runs, so
            // WaitRequests can return while the reply is still pending or stalled.
            std::lock_guard<std::mutex> lock(m_mutex);
            m_requests.push_back(request);
        }
        m_changed.notify_all();
        HttpReply reply = m_handler(request);
        if (!Write(fd, reply) || reply.close) break;
    }
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
    {
        // Decrementing under the mutex keeps a WaitIdle that is checking its predicate from
        // missing the notify.
        std::lock_guard<std::mutex> lock(m_mutex);
        --m_open;
    }
    m_changed.notify_all();
}

// Collects bytes until pending holds the head and Content-Length bytes of body, then splits that
// request off. Without Content-Length the body length is 0.
bool HttpTestServer::ReadRequest(int fd, std::string& pending, HttpExchange& out) {
    size_t headerEnd = std::string::npos;
    size_t bodyLength = 0;
    bool continued = false;
    int idle = 0;
    for (;;) {
        if (headerEnd == std::string::npos) {
            headerEnd = pending.find("\r\n\r\n");
            if (headerEnd != std::string::npos) {
                out.raw = pending.substr(0, headerEnd + 4);
                std::string length = out.Header("Content-Length");
                // strtoul yields 0 for a value with no leading digits.
                bodyLength = length.empty() ? 0 : std::strtoul(length.c_str(), nullptr, 10);
            }
        }
        if (headerEnd != std::string::npos) {
            // Sends 100 Continue once per request, as soon as the head is in and before the body
            // arrives.
            if (!continued && Lower(out.Header("Expect")) == "100-continue") {
                continued = true;
                const char kContinue[] = "HTTP/1.1 100 Continue\r\n\r\n";
                ::send(fd, kContinue, sizeof kContinue - 1, MSG_NOSIGNAL);
            }
            // For example, with headerEnd 116 the head is 120 bytes, so Content-Length 10 needs
            // 130 bytes in pending. Any extra bytes stay there for the next request.
            if (pending.size() >= headerEnd + 4 + bodyLength) {
                out.body = pending.substr(headerEnd + 4, bodyLength);
                out.raw = pending.substr(0, headerEnd + 4 + bodyLength);
                pending.erase(0, headerEnd + 4 + bodyLength);
                size_t space = out.raw.find(' ');
                size_t space2 = out.raw.find(' ', space + 1);
                out.method = out.raw.substr(0, space);
                // The target is the text between the first two spaces: "/a?b" from "GET /a?b
                // HTTP/1.1".
                if (space != std::string::npos) out.target = out.raw.substr(space + 1, space2 - space - 1);
                return true;
            }
        }
        // idle adds up empty poll slices and resets on any data received, so a client is dropped
        // after 10 s of silence, not 10 s in total.
        if (m_stop || idle >= kIdleMs) return false;
        pollfd p{fd, POLLIN, 0};
        int ready = ::poll(&p, 1, kSliceMs);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) {
            idle += kSliceMs;
            continue;
        }
        char buffer[65536];
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) return false;
        idle = 0;
        pending.append(buffer, static_cast<size_t>(n));
    }
}

// Sleeps in 20 ms slices with the last one shortened: ms 50 sleeps 20, 20, then 10. Returns false
// as soon as the server is stopping.
bool HttpTestServer::Pause(int ms) const {
    for (int waited = 0; waited < ms; waited += kSliceMs) {
        if (m_stop) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(ms - waited < kSliceMs ? ms - waited : kSliceMs));
    }
    return !m_stop;
}

// m_stallsBegun rises before the pause, so WaitStalls sees the stall while it is held.
// m_stallsRunOut rises only after a pause that ran its full length.
bool HttpTestServer::Stall(int ms) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        ++m_stallsBegun;
    }
    m_changed.notify_all();
    if (!Pause(ms)) return false;
    ++m_stallsRunOut;
    return true;
}

// written counts bytes across the bytes, repeat and tail parts, so stallAt is an offset into the
// whole reply.
bool HttpTestServer::WriteBytes(int fd, const char* data, size_t length, const HttpReply& reply,
                                size_t& written, bool& stalled) {
    size_t done = 0;
    while (done < length) {
        if (m_stop) return false;
        size_t step = length - done;
        // Steps are cut at piece and at stallAt. With piece 0, stallAt 100 and 40 bytes written,
        // the step is 60, and the stall comes before the following send.
        if (reply.piece > 0 && step > reply.piece) step = reply.piece;
        if (written < reply.stallAt && written + step > reply.stallAt) step = reply.stallAt - written;
        // The stall fires once, when exactly stallAt bytes have gone out.
        if (written == reply.stallAt && !stalled) {
            stalled = true;
            if (!Stall(reply.stallMs)) return false;
        }
        pollfd p{fd, POLLOUT, 0};
        int ready = ::poll(&p, 1, kSliceMs);
        if (ready < 0 && errno != EINTR) return false;
        if (ready <= 0) continue;
        // MSG_DONTWAIT keeps a full socket from blocking past a slice. MSG_NOSIGNAL turns a closed
        // peer into an error instead of SIGPIPE.
        ssize_t n = ::send(fd, data + done, step, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR) continue;
            return false;
        }
        done += static_cast<size_t>(n);
        written += static_cast<size_t>(n);
        // Pauses fall between sends within a part, never after the part's last byte.
        if (reply.pauseMs > 0 && done < length && !Pause(reply.pauseMs)) return false;
    }
    return true;
}

bool HttpTestServer::Write(int fd, const HttpReply& reply) {
    size_t written = 0;
    bool stalled = false;
    if (!WriteBytes(fd, reply.bytes.data(), reply.bytes.size(), reply, written, stalled)) return false;
    for (size_t i = 0; i < reply.repeatCount; ++i)
        if (!WriteBytes(fd, reply.repeat.data(), reply.repeat.size(), reply, written, stalled)) return false;
    if (!WriteBytes(fd, reply.tail.data(), reply.tail.size(), reply, written, stalled)) return false;
    // A stall at the very end (after every byte) still holds the reply open.
    if (written == reply.stallAt && !stalled) Stall(reply.stallMs);
    return true;
}

// Answer counts times down when it is positive, treats 0 as spent and treats a negative count as
// unlimited.
HttpFault HttpFault::Status(int status, int times) {
    HttpFault fault;
    fault.kind = kStatus;
    fault.status = status;
    fault.times = times;
    return fault;
}

HttpFault HttpFault::CutBody(size_t bytes, int times) {
    HttpFault fault;
    fault.kind = kCutBody;
    fault.bytes = bytes;
    fault.times = times;
    return fault;
}

HttpFault HttpFault::WrongBody(std::string body, int times) {
    HttpFault fault;
    fault.kind = kWrongBody;
    fault.body = std::move(body);
    fault.times = times;
    return fault;
}

HttpFault HttpFault::Stall(size_t bytes, int stallMs, int times) {
    HttpFault fault;
    fault.kind = kStall;
    fault.bytes = bytes;
    fault.stallMs = stallMs;
    fault.times = times;
    return fault;
}

HttpFileTree::HttpFileTree(std::string root) : m_root(std::move(root)) {}

// A path's existing fault is replaced rather than a second one queued.
void HttpFileTree::SetFault(const std::string& path, HttpFault fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    for (auto& entry : m_faults) {
        if (entry.first == path) {
            entry.second = std::move(fault);
            return;
        }
    }
    m_faults.emplace_back(path, std::move(fault));
}

void HttpFileTree::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_faults.clear();
}

std::string HttpFileTree::File(const std::string& path) const {
    // Returns empty for paths that do not start with '/' or that contain "..", and for files that
    // cannot be opened.
    if (path.empty() || path[0] != '/' || path.find("..") != std::string::npos) return "";
    std::ifstream in(m_root + path, std::ios::binary);
    if (!in) return "";
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

HttpReply HttpFileTree::Answer(const HttpExchange& request) {
    // Faults and the 404 check go by the path without its query.
    const size_t query = request.target.find('?');
    const std::string path = request.target.substr(0, query);
    HttpFault fault;
    bool faulty = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (auto& entry : m_faults) {
            if (entry.first != path || entry.second.times == 0) continue;
            fault = entry.second;
            if (entry.second.times > 0) --entry.second.times;
            faulty = true;
            break;
        }
    }
    // A file named with the query answers that query only; faults still go
    // by the path.
    std::string served = path;
    if (query != std::string::npos && request.target.find("..") == std::string::npos) {
        struct stat st;
        if (stat((m_root + request.target).c_str(), &st) == 0 && S_ISREG(st.st_mode)) served = request.target;
    }
    std::ifstream probe(m_root + served, std::ios::binary);
    // A path containing ".." is treated as missing even if the open succeeded.
    const bool exists = path.find("..") == std::string::npos && probe.good();
    const std::string file = exists ? File(served) : "";
    // Status and wrong-body faults answer even when the file does not exist.
    if (faulty && fault.kind == HttpFault::kStatus)
        return HttpReply::Of(HttpResponse(fault.status, "failed on purpose\n"));
    if (faulty && fault.kind == HttpFault::kWrongBody) return HttpReply::Of(HttpResponse(200, fault.body));
    if (!exists) return HttpReply::Of(HttpResponse(404, "no such file\n"));
    HttpReply reply = HttpReply::Of(HttpResponse(200, file), false);
    if (faulty && fault.kind == HttpFault::kCutBody) {
        // Keeps the head and cuts the body to fault.bytes: a 100-byte file with bytes 30 keeps the
        // head plus 30 bytes. close then ends the connection, so the body stops short.
        reply.bytes.resize(reply.bytes.size() - file.size() + std::min(fault.bytes, file.size()));
        reply.close = true;
    } else if (faulty && fault.kind == HttpFault::kStall) {
        // The stall offset is the head size plus fault.bytes, capped at the file size, so bytes 0
        // stalls right after the head.
        reply.stallAt = reply.bytes.size() - file.size() + std::min(fault.bytes, file.size());
        reply.stallMs = fault.stallMs;
    }
    return reply;
}

}  // namespace test
}  // namespace kite
