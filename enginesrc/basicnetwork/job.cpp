#include "enginesrc/basicnetwork/job.h"

#include <arpa/inet.h>

#include "enginesrc/basicnetwork/basicnetwork.h"
#include "enginesrc/basicnetwork/basicnetworkhandler.h"
#include "enginesrc/basicnetwork/inetworkcallback.h"
#include "enginesrc/common/platform/socket/pisocket.h"

// Receive jobs come and go with every frame; accepts, disconnects and
// connect results rarely.
KITE_MEM_POOL_DEFINE_LOCKED(JobRecv, 1024);
KITE_MEM_POOL_DEFINE_LOCKED(JobAccept, 64);
KITE_MEM_POOL_DEFINE_LOCKED(JobDisconect, 64);
KITE_MEM_POOL_DEFINE_LOCKED(JobConnect, 64);

void JobRecv::Invoke(INetworkCallback* cb) {
    cb->OnRecv(m_netid, reinterpret_cast<const char*>(m_body), static_cast<unsigned int>(m_length));
}

long long JobRecv::WaitingBytes() const { return m_length + BasicNetwork::kJobOverheadBytes; }

void JobAccept::Invoke(INetworkCallback* cb) {
    sockaddr_in peer{};
    unsigned int ip = 0;
    unsigned short port = 0;
    // The socket may have been closed meanwhile; the event still goes out,
    // with no address.
    if (PISocket::PeerName(m_socket, &peer) == 0) {
        ip = ntohl(peer.sin_addr.s_addr);
        port = ntohs(peer.sin_port);
    }
    cb->OnAccept(m_listenPort, m_netid, ip, port);
}

void JobDisconect::Invoke(INetworkCallback* cb) { cb->OnDisconnect(m_netid); }

JobConnect::JobConnect(int handle, unsigned int ip, unsigned short port)
    : m_handle(handle), m_ip(ip), m_port(port), m_netid(kInvalidNetid) {}

bool JobConnect::Ok() const { return m_netid != kInvalidNetid; }

void JobConnect::Invoke(INetworkCallback* cb) { cb->OnConnect(Ok(), m_handle, m_netid, m_ip, m_port); }
