/*
 * Serves the client's length-prefixed frames from loopback sockets in tests. Every read, write,
 * accept and close wait pairs a non-blocking call with poll against a deadline, so each ends by a
 * fixed time even though the sockets themselves are blocking. Frame and ReadFrame write and read
 * the 4-byte header. GamePeer owns the listening socket: a test either calls Accept and drives a
 * PeerConnection by hand, or StartEcho's thread owns its own connections until the destructor sets
 * m_stop and joins it.
 */
#include "tests/support/game_peer.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

namespace kite {
namespace test {

namespace {

using Clock = std::chrono::steady_clock;

// A passed deadline gives 0, never a negative value, which poll would take as waiting without
// limit.
int MsLeft(Clock::time_point deadline) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left < 0 ? 0 : static_cast<int>(left);
}

// Any event counts, hang-up and error included, so the caller's following recv or send sees them;
// on EINTR the poll is retried with the time left recomputed.
bool WaitFor(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        pollfd p{fd, events, 0};
        int r = ::poll(&p, 1, MsLeft(deadline));
        if (r > 0) return true;
        if (r == 0) return false;
        if (errno != EINTR) return false;
    }
}

// Writes all of data; false on error or when the deadline passes.
bool WriteAll(int fd, const char* data, size_t n, Clock::time_point deadline) {
    size_t done = 0;
    while (done < n) {
        // MSG_NOSIGNAL makes a write to a closed peer return an error instead of raising SIGPIPE;
        // MSG_DONTWAIT lets a full send buffer be waited out in poll under the deadline rather
        // than block.
        ssize_t w = ::send(fd, data + done, n - done, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (w > 0) {
            done += static_cast<size_t>(w);
            continue;
        }
        if (w < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) {
            if (!WaitFor(fd, POLLOUT, deadline)) return false;
            continue;
        }
        return false;
    }
    return true;
}

}  // namespace

// Length low byte first: a 300-byte body gets the header bytes 2C 01 00 00.
std::string Frame(const std::string& body) {
    const uint32_t n = static_cast<uint32_t>(body.size());
    std::string frame(4, '\0');
    frame[0] = static_cast<char>(n & 0xFF);
    frame[1] = static_cast<char>((n >> 8) & 0xFF);
    frame[2] = static_cast<char>((n >> 16) & 0xFF);
    frame[3] = static_cast<char>((n >> 24) & 0xFF);
    return frame + body;
}

// The same n and seed always give the same bytes. The seed is mixed into the start state, and each
// byte is the top 8 bits of the state after one multiply-add step.
std::string PatternBody(size_t n, unsigned int seed) {
    std::string body(n, '\0');
    uint32_t x = seed * 2654435761u + 12345u;
    for (size_t i = 0; i < n; ++i) {
        x = x * 1103515245u + 12345u;
        body[i] = static_cast<char>(x >> 24);
    }
    return body;
}

// Turning Nagle off sends each small write, such as each byte of WriteBytewise, on its own; the
// result of setsockopt is ignored.
PeerConnection::PeerConnection(int fd) : m_fd(fd) {
    int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
}

PeerConnection::~PeerConnection() { Close(); }

bool PeerConnection::Write(const std::string& bytes, int timeoutMs) {
    return WriteAll(m_fd, bytes.data(), bytes.size(), Clock::now() + std::chrono::milliseconds(timeoutMs));
}

// Each byte gets its own 5-second deadline, and the pause follows every byte, the last one
// included.
bool PeerConnection::WriteBytewise(const std::string& bytes, int pauseMs) {
    for (char c : bytes) {
        if (!Write(std::string(1, c), 5000)) return false;
        if (pauseMs > 0) std::this_thread::sleep_for(std::chrono::milliseconds(pauseMs));
    }
    return true;
}

// Out is sized to n first. End of stream or an error shrinks it to the bytes read; a timeout
// returns false with out still n bytes long, zeros past those read.
bool PeerConnection::ReadExact(size_t n, std::string* out, int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    out->assign(n, '\0');
    size_t done = 0;
    while (done < n) {
        if (!WaitFor(m_fd, POLLIN, deadline)) return false;
        ssize_t r = ::recv(m_fd, &(*out)[done], n - done, MSG_DONTWAIT);
        if (r > 0) {
            done += static_cast<size_t>(r);
        } else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            out->resize(done);
            return false;
        }
    }
    return true;
}

bool PeerConnection::ReadFrame(std::string* body, int timeoutMs) {
    std::string header;
    if (!ReadExact(4, &header, timeoutMs)) return false;
    // Byte 3 is widened to uint32_t before the 24-bit shift, so a value of 0x80 or more does not
    // land in the sign bit of int. Header and body each get their own timeoutMs, so a frame can
    // take up to twice it.
    const uint32_t n = static_cast<uint8_t>(header[0]) | static_cast<uint8_t>(header[1]) << 8 |
                       static_cast<uint8_t>(header[2]) << 16 |
                       static_cast<uint32_t>(static_cast<uint8_t>(header[3])) << 24;
    return ReadExact(n, body, timeoutMs);
}

bool PeerConnection::WaitClosed(int timeoutMs) {
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    char buf[4096];
    for (;;) {
        if (!WaitFor(m_fd, POLLIN, deadline)) return false;
        ssize_t r = ::recv(m_fd, buf, sizeof buf, MSG_DONTWAIT);
        if (r == 0) return true;
        if (r < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) return true;
    }
}

// The ioctl result is not checked; when it fails the method returns 0.
int PeerConnection::Unread() const {
    int n = 0;
    ::ioctl(m_fd, FIONREAD, &n);
    return n;
}

// After the first call the descriptor is -1 and nothing is closed again; EchoLoop relies on that
// -1 to find connections to drop.
void PeerConnection::Close() {
    if (m_fd >= 0) ::close(m_fd);
    m_fd = -1;
}

// The zeroed address has port 0, so bind takes a free port and getsockname reads it back. Any
// failure leaves m_listenFd at -1, so ok() is false and Port() is 0.
GamePeer::GamePeer() : m_listenFd(-1), m_port(0), m_stop(false) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 64) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        return;
    }
    m_listenFd = fd;
    m_port = ntohs(addr.sin_port);
}

// The thread is stopped and joined before the listening socket is closed, since it polls that
// socket.
GamePeer::~GamePeer() {
    m_stop = true;
    if (m_echo.joinable()) m_echo.join();
    if (m_listenFd >= 0) ::close(m_listenFd);
}

std::unique_ptr<PeerConnection> GamePeer::Accept(int timeoutMs) {
    if (m_listenFd < 0) return nullptr;
    if (!WaitFor(m_listenFd, POLLIN, Clock::now() + std::chrono::milliseconds(timeoutMs))) return nullptr;
    int fd = ::accept(m_listenFd, nullptr, nullptr);
    if (fd < 0) return nullptr;
    return std::make_unique<PeerConnection>(fd);
}

// Does nothing without a listening socket or while the thread runs, so a second call's dropFirst
// is ignored.
void GamePeer::StartEcho(int dropFirst) {
    if (m_listenFd >= 0 && !m_echo.joinable()) m_echo = std::thread(&GamePeer::EchoLoop, this, dropFirst);
}

void GamePeer::EchoLoop(int dropFirst) {
    int accepted = 0;
    std::vector<std::unique_ptr<PeerConnection>> conns;
    std::vector<char> buf(64 * 1024);
    while (!m_stop) {
        std::vector<pollfd> fds;
        fds.push_back({m_listenFd, POLLIN, 0});
        // Entry i of fds belongs to conns[i - 1]; connections accepted in this pass are appended
        // after fds was built, so the loop below reaches them only on the next pass.
        for (auto& c : conns) fds.push_back({c->fd(), POLLIN, 0});
        // Short waits, so that destruction is noticed soon.
        if (::poll(fds.data(), fds.size(), 20) <= 0) continue;
        if (fds[0].revents & POLLIN) {
            int fd = ::accept(m_listenFd, nullptr, nullptr);
            // With dropFirst 2, the first and second connections are closed at once and the third
            // onward are echoed.
            if (fd >= 0 && ++accepted <= dropFirst) {
                ::close(fd);
            } else if (fd >= 0) {
                conns.push_back(std::make_unique<PeerConnection>(fd));
            }
        }
        for (size_t i = 1; i < fds.size(); ++i) {
            // Hang-up and error also lead to recv, whose 0 or error return closes the connection.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            PeerConnection& c = *conns[i - 1];
            ssize_t r = ::recv(c.fd(), buf.data(), buf.size(), MSG_DONTWAIT);
            if (r > 0) {
                // The echo write gets a 10-second deadline; failing it closes the connection.
                if (!WriteAll(c.fd(), buf.data(), static_cast<size_t>(r),
                              Clock::now() + std::chrono::seconds(10))) {
                    c.Close();
                }
            } else if (r == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
                c.Close();
            }
        }
        // Drop the closed ones.
        for (size_t i = conns.size(); i-- > 0;) {
            // Walks backward, so erasing an entry does not shift those not yet checked.
            if (conns[i]->fd() < 0) conns.erase(conns.begin() + static_cast<long>(i));
        }
    }
}

}  // namespace test
}  // namespace kite
