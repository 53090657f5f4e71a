// The resource service's HTTP requester against a lying server: the input
// (after its choice bytes) is the whole reply, written by a loopback server
// in pieces the choices cut, then the connection is closed. The requester
// runs twice, once over the pieces and once over the reply in one write.
// Properties: both runs end the same way with the same body (framing does
// not depend on how the bytes arrive), and no body passes the cap.
//
// A redirect would follow any host the reply names, and a name lookup has
// no place in a fuzzer: "Location" fields are renamed before the reply is
// sent, so a 3xx reply fails for want of one.
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <zlib.h>

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <thread>

#include "fuzz/fuzz_target.h"
#include "kite/common/httprequester/HttpRequester.h"

namespace {

constexpr int64_t kBodyCap = 256 * 1024;

// A loopback server on a thread of its own, made once: a thread per
// exchange costs more than the exchange under the sanitisers.
class Server {
public:
    Server() {
        m_fd = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t n = sizeof a;
        if (m_fd < 0 || bind(m_fd, reinterpret_cast<sockaddr*>(&a), n) != 0 || listen(m_fd, 8) != 0 ||
            getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &n) != 0) {
            std::perror("fuzz_http_reply: no loopback listener");
            std::abort();
        }
        m_port = ntohs(a.sin_port);
        std::thread(&Server::Loop, this).detach();
    }
    int port() const { return m_port; }

    // The next connection gets these pieces.
    void Arm(const std::vector<std::string>* pieces) {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_pieces = pieces;
        m_done = false;
        m_wake.notify_all();
    }
    // Waits until the armed reply was served (or the client never came).
    void Disarm() {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_wake.wait(lock, [this] { return m_done; });
        m_pieces = nullptr;
    }

private:
    void Loop() {
        for (;;) {
            const std::vector<std::string>* pieces;
            {
                std::unique_lock<std::mutex> lock(m_mutex);
                m_wake.wait(lock, [this] { return m_pieces != nullptr && !m_done; });
                pieces = m_pieces;
            }
            Serve(*pieces);
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
            m_wake.notify_all();
        }
    }

    // Accepts one connection, reads the request's header, writes the pieces
    // and closes. Gives up when the client never comes.
    void Serve(const std::vector<std::string>& pieces) {
        pollfd p{m_fd, POLLIN, 0};
        if (poll(&p, 1, 5000) != 1) return;
        const int c = accept(m_fd, nullptr, nullptr);
        if (c < 0) return;
        std::string request;
        char buf[1024];
        while (request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t r = read(c, buf, sizeof buf);
            if (r <= 0) break;
            request.append(buf, static_cast<size_t>(r));
        }
        for (const std::string& piece : pieces)
            if (send(c, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) break;
        shutdown(c, SHUT_WR);
        // Until the client closes, so the last bytes are never cut off by a
        // reset.
        while (read(c, buf, sizeof buf) > 0) {
        }
        close(c);
    }

    int m_fd = -1;
    int m_port = 0;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    const std::vector<std::string>* m_pieces = nullptr;
    bool m_done = false;
};

struct Outcome {
    int result;
    std::string body;
};

Outcome Exchange(Server& server, const std::vector<std::string>& pieces) {
    server.Arm(&pieces);
    kite::HttpRequester requester(("http://127.0.0.1:" + std::to_string(server.port()) + "/res").c_str());
    requester.SetMaxBodyLength(kBodyCap);
    kite::IHttpRequester::RequestSetting setting;
    setting.path = "a.bin";
    setting.timeout = 5000;
    Outcome out{requester.Request(setting), {}};
    if (out.result == 0) {
        KITE_FUZZ_CHECK(requester.GetContentLen() >= 0 && requester.GetContentLen() <= kBodyCap);
        if (requester.GetContentLen() > 0) out.body.assign(requester.GetContent(), static_cast<size_t>(requester.GetContentLen()));
    }
    // The requester closes its connection here, which ends the peer.
    requester.Reset("http://127.0.0.1:1/");
    server.Disarm();
    return out;
}

std::string Gzip(const std::string& text) {
    z_stream z{};
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, text.size()) + 32, '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    z.avail_in = static_cast<uInt>(text.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    using kite::fuzz::WithChoices;
    const std::string gz = Gzip("inflated body, inflated body, inflated body");
    seeds.Add("length", WithChoices("\x05\x09", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello"));
    seeds.Add("chunked", WithChoices("\x03\x01\x07",
                                     "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                                     "5\r\nhello\r\n6;ext=1\r\n world\r\n0\r\nTrailer: x\r\n\r\n"));
    seeds.Add("until-close", WithChoices("", "HTTP/1.0 200 OK\r\nConnection: close\r\n\r\nbody to the end"));
    seeds.Add("interim", WithChoices("\x02", "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n"
                                             "Set-Cookie: id=7; path=/; domain=x; secure\r\n"
                                             "Connection: Keep-Alive\r\nKeep-Alive: timeout=5, max=9\r\n\r\nok"));
    seeds.Add("gzip", WithChoices("\x04", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nContent-Length: " +
                                              std::to_string(gz.size()) + "\r\n\r\n" + gz));
    seeds.Add("gzip-chunked", WithChoices("\x04", "HTTP/1.1 200 OK\r\nContent-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n" +
                                                      [&] {
                                                          char size[16];
                                                          std::snprintf(size, sizeof size, "%zx", gz.size());
                                                          return std::string(size);
                                                      }() + "\r\n" + gz + "\r\n0\r\n\r\n"));
    seeds.Add("not-found", WithChoices("", "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n"));
    seeds.Add("two-lengths", WithChoices("", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\nContent-Length: 4\r\n\r\nabcd"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static Server* server = new Server();  // its thread never ends
    std::string choices, reply;
    kite::fuzz::SplitChoices(data, size, &choices, &reply);
    for (size_t at = 0; (at = reply.find("ocation", at)) != std::string::npos;) reply[at + 6] = 'N';
    kite::fuzz::FuzzInput cuts(reinterpret_cast<const uint8_t*>(choices.data()), choices.size());

    const Outcome cut = Exchange(*server, kite::fuzz::SplitStream(reply, cuts));
    const Outcome whole = Exchange(*server, {reply});
    KITE_FUZZ_CHECK(cut.result == whole.result);
    KITE_FUZZ_CHECK(cut.body == whole.body);
    return 0;
}
