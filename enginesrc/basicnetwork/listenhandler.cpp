/*
 * Owns one listening socket in the socket thread's table. Listen opens, binds and listens on it
 * and makes it non-blocking. The table then calls OnCanRead, which accepts connections until the
 * socket would block, wraps each in a TcpHandler added to the same network, and queues an accept
 * job carrying the new net id. Close, reached through OnClose or the destructor, shuts the socket
 * and queues a disconnect job, so the id is given back only once the main thread has had it.
 */
#include "enginesrc/basicnetwork/listenhandler.h"

#include <arpa/inet.h>
#include <errno.h>
#include <sys/ioctl.h>

#include <new>

#include "enginesrc/basicnetwork/basicnetwork.h"
#include "enginesrc/basicnetwork/job.h"
#include "enginesrc/basicnetwork/tcphandler.h"
#include "enginesrc/common/platform/socket/pisocket.h"
#include "kite/platform/CCCommon.h"

ListenHandler::ListenHandler(int maxMessageSize)
    : BasicNetworkHandler(-1, kTypeListen), m_port(0), m_maxMessageSize(maxMessageSize) {}

ListenHandler::~ListenHandler() { Close(); }

int ListenHandler::Listen(unsigned short port, int backlog, const char* ip) {
    // A second Listen binds nothing new; its port, backlog and ip are ignored.
    if (m_socket >= 0) return m_socket;
    const int fd = PISocket::Socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (fd < 0) return -1;

    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = INADDR_ANY;
    if (ip != nullptr) {
        const in_addr_t parsed = inet_addr(ip);
        // Text that does not parse gives INADDR_NONE and leaves the any address set above.
        if (parsed != INADDR_NONE) addr.sin_addr.s_addr = parsed;
    }
    const int reuse = 1;
    unsigned long on = 1;
    // The steps short-circuit, so the first failure skips the rest and the descriptor is closed.
    // Non-blocking comes last so that OnCanRead's accept loop ends on EAGAIN rather than stalling
    // the socket thread.
    if (PISocket::SetSockopt(fd, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse),
                             sizeof reuse) != 0 ||
        PISocket::Bind(fd, reinterpret_cast<const sockaddr*>(&addr)) != 0 ||
        PISocket::Listen(fd, backlog) != 0 || PISocket::Ioctl(fd, FIONBIO, &on) != 0) {
        PISocket::Close(fd);
        return -1;
    }
    // Port 0 asks the system for one; keep the one it gave, so that accept
    // events name the real port.
    sockaddr_in bound{};
    // If SockName fails, the requested port is kept, which stays 0 when 0 was asked for.
    m_port = PISocket::SockName(fd, &bound) == 0 ? ntohs(bound.sin_port) : port;
    m_socket = fd;
    return fd;
}

void ListenHandler::Close() {
    // Since the socket is -1 after the first Close, the destructor running after OnClose queues no
    // second disconnect.
    if (m_socket >= 0) {
        PISocket::Shutdown(m_socket, SHUT_RDWR);
        PISocket::Close(m_socket);
        m_socket = -1;
        if (m_network != nullptr) {
            try {
                m_network->PushJob(new JobDisconect(m_netid));
            } catch (const std::bad_alloc&) {
                kite::CCLog(kite::kLogError, "ListenHandler: no memory for the disconnect job of %u", m_netid);
                // No job will give the id back once delivered: it goes back now.
                m_network->ReturnNetid(m_netid);
            }
        }
    }
    m_port = 0;
}

void ListenHandler::OnCanRead() {
    if (m_socket < 0) return;
    for (;;) {
        sockaddr_in peer{};
        const int fd = PISocket::Accept(m_socket, reinterpret_cast<sockaddr*>(&peer));
        if (fd < 0) {
            const int err = PISocket::Errno();
            // A connection that died while waiting; the next may be fine.
            if (err == ECONNABORTED || err == EINTR) continue;
            // EAGAIN or EWOULDBLOCK means no connection waits: the normal end of the loop, not
            // logged.
            if (err != EAGAIN && err != EWOULDBLOCK) {
                kite::CCLog(kite::kLogWarning, "ListenHandler: accept on port %u failed, errno %d", m_port, err);
            }
            return;
        }
        if (m_network == nullptr) {
            // Nobody could ever hear of this connection.
            kite::CCLog(kite::kLogWarning, "ListenHandler: port %u is in no network; connection closed", m_port);
            PISocket::Close(fd);
            continue;
        }
        TcpHandler* handler = new (std::nothrow) TcpHandler(fd, m_maxMessageSize);
        if (handler == nullptr) {
            kite::CCLog(kite::kLogError, "ListenHandler: no memory for a connection on port %u", m_port);
            PISocket::Close(fd);
            continue;
        }
        // Add logs and closes a socket it cannot watch.
        const unsigned int netid = m_network->Add(handler);
        if (netid == kInvalidNetid) continue;
        try {
            // The job keeps the fd, so the peer's address is read on the main thread when the job
            // runs.
            m_network->PushJob(new JobAccept(netid, fd, m_port));
        } catch (const std::bad_alloc&) {
            kite::CCLog(kite::kLogError, "ListenHandler: no memory for the accept job of %u", netid);
        }
    }
}
