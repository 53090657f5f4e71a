/*
 * Thin static wrappers over POSIX socket calls that return each system result unchanged, plus name
 * resolution and a connect with a time limit. Every call that takes or fills an address uses the
 * 16-byte IPv4 length. The timed Connect opens its own socket, makes it non-blocking, starts the
 * connect, waits with poll and then checks SO_ERROR. GetErrStr falls back to one static buffer
 * shared by all callers.
 */
#include "enginesrc/common/platform/socket/pisocket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstring>

namespace {
// Passed as the address length by every wrapper below, so the kernel reads or writes at most one
// sockaddr_in.
const socklen_t kAddrLen = 16;  // sizeof(sockaddr_in)
char g_errBuf[1024];
}  // namespace

int PISocket::Startup() {
    // The setting is process-wide, and Cleanup does not restore it.
    signal(SIGPIPE, SIG_IGN);
    return 0;
}

int PISocket::Cleanup() { return 0; }

int PISocket::Socket(int family, int type, int protocol) { return ::socket(family, type, protocol); }

int PISocket::Close(int fd) { return fd < 0 ? 0 : ::close(fd); }

int PISocket::Connect(int fd, const sockaddr* addr) { return ::connect(fd, addr, kAddrLen); }

int PISocket::Shutdown(int fd, int how) { return ::shutdown(fd, how); }

int PISocket::Bind(int fd, const sockaddr* addr) { return ::bind(fd, addr, kAddrLen); }

int PISocket::Listen(int fd, int backlog) { return ::listen(fd, backlog); }

int PISocket::Accept(int fd, sockaddr* peer) {
    socklen_t len = kAddrLen;
    // With a null peer no length is passed either, so the kernel writes no address.
    return ::accept(fd, peer, peer ? &len : nullptr);
}

int PISocket::Errno() { return errno; }

int PISocket::Send(int fd, const void* data, int len, int flags) {
    return static_cast<int>(::send(fd, data, len, flags));
}

int PISocket::SendV(int fd, const iovec* parts, int count, int flags) {
    // Zero-filled so that no destination name or control data goes with the message; only the
    // pieces are sent.
    msghdr message{};
    message.msg_iov = const_cast<iovec*>(parts);
    message.msg_iovlen = static_cast<size_t>(count);
    return static_cast<int>(::sendmsg(fd, &message, flags));
}

int PISocket::Recv(int fd, void* data, int len, int flags) {
    return static_cast<int>(::recv(fd, data, len, flags));
}

int PISocket::SendTo(int fd, const void* data, int len, int flags, const sockaddr* to) {
    return static_cast<int>(::sendto(fd, data, len, flags, to, kAddrLen));
}

int PISocket::RecvFrom(int fd, void* data, int len, int flags, sockaddr* from) {
    socklen_t alen = kAddrLen;
    return static_cast<int>(::recvfrom(fd, data, len, flags, from, from ? &alen : nullptr));
}

int PISocket::Ioctl(int fd, long request, unsigned long* arg) { return ::ioctl(fd, request, arg); }

int PISocket::SetSockopt(int fd, int level, int name, const char* value, int len) {
    return ::setsockopt(fd, level, name, value, static_cast<socklen_t>(len));
}

int PISocket::GetSockopt(int fd, int level, int name, char* value, int* len) {
    socklen_t l = len ? static_cast<socklen_t>(*len) : 0;
    int r = ::getsockopt(fd, level, name, value, &l);
    if (len) *len = static_cast<int>(l);
    return r;
}

int PISocket::SockName(int fd, sockaddr_in* addr) {
    socklen_t len = kAddrLen;
    return ::getsockname(fd, reinterpret_cast<sockaddr*>(addr), &len);
}

int PISocket::PeerName(int fd, sockaddr_in* addr) {
    socklen_t len = kAddrLen;
    return ::getpeername(fd, reinterpret_cast<sockaddr*>(addr), &len);
}

char* PISocket::GetErrStr(int err, char* buf, int size) {
    if (!buf) {
        buf = g_errBuf;
        size = sizeof g_errBuf;
    }
    if (size <= 0) return buf;
    // The GNU strerror_r may return a static text instead of filling buf.
    const char* text = strerror_r(err, buf, static_cast<size_t>(size));
    if (text != buf) {
        std::strncpy(buf, text, static_cast<size_t>(size) - 1);
        buf[size - 1] = '\0';
    }
    return buf;
}

int PISocket::GetIPList(const char* host, const char* service, sockaddr_in* out, int max) {
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* list = nullptr;
    // An empty service text is passed as null, so the resolver looks up the host alone and the
    // port stays 0.
    const char* svc = (service && *service) ? service : nullptr;
    if (getaddrinfo(host, svc, &hints, &list) != 0 || !list) return 0;
    int count = 0;
    for (addrinfo* ai = list; ai && count < max; ai = ai->ai_next) {
        // Entries whose address length differs from 16 bytes are skipped and do not count toward
        // max.
        if (ai->ai_addrlen != kAddrLen) continue;
        std::memcpy(&out[count++], ai->ai_addr, kAddrLen);
    }
    freeaddrinfo(list);
    return count;
}

bool PISocket::HostnameToIPStr(const char* host, char* buf, int size) {
    sockaddr_in addr;
    // Checking size first keeps buf[size - 1] below in range; exactly one address is asked for.
    if (size <= 0 || GetIPList(host, "", &addr, 1) != 1) return false;
    char text[INET_ADDRSTRLEN];
    if (!inet_ntop(AF_INET, &addr.sin_addr, text, sizeof text)) return false;
    std::strncpy(buf, text, static_cast<size_t>(size));
    buf[size - 1] = '\0';
    return true;
}

int PISocket::Connect(const sockaddr* addr, unsigned int timeoutMs) {
    int fd = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) return -1;
    // FIONBIO with a nonzero value makes the socket non-blocking, so connect returns at once
    // instead of blocking past the timeout.
    unsigned long on = 1;
    if (::ioctl(fd, FIONBIO, &on) != 0) {
        ::close(fd);
        return -1;
    }
    // Normally EINPROGRESS and the wait tells. A failure reported at once
    // (unreachable, broadcast) leaves no error pending on the socket, and
    // the wait below would take the closed socket for a connected one.
    if (::connect(fd, addr, kAddrLen) == 0) return fd;
    // EINTR is treated like EINPROGRESS, because the connect still goes on in the background.
    if (errno != EINPROGRESS && errno != EINTR) {
        ::close(fd);
        return -1;
    }
    // poll, not select: a descriptor past FD_SETSIZE would overrun an fd_set.
    pollfd p{fd, POLLOUT, 0};
    int ready;
    do {
        // poll takes a signed int, so longer timeouts are capped at 0x7fffffff ms. A timeout of 0
        // checks once without waiting, and after a signal the wait restarts with the full timeout.
        ready = ::poll(&p, 1, static_cast<int>(timeoutMs > 0x7fffffffu ? 0x7fffffffu : timeoutMs));
    } while (ready < 0 && errno == EINTR);
    if (ready > 0 && (p.revents & (POLLOUT | POLLERR | POLLHUP))) {
        int err = 0;
        socklen_t len = sizeof err;
        // SO_ERROR holds the connect result; 0 means the connection stands.
        if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) == 0 && err == 0) return fd;
    }
    ::close(fd);
    return -1;
}

int PISocket::Connect(const char* ip, unsigned short port, unsigned int timeoutMs) {
    in_addr_t a = inet_addr(ip);
    if (a == INADDR_NONE) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = a;
    return Connect(reinterpret_cast<const sockaddr*>(&addr), timeoutMs);
}
