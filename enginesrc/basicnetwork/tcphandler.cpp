#include "enginesrc/basicnetwork/tcphandler.h"

#include <endian.h>
#include <errno.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <new>

#include "enginesrc/basicnetwork/basicnetwork.h"
#include "enginesrc/basicnetwork/job.h"
#include "enginesrc/common/platform/socket/pisocket.h"
#include "kite/platform/CCCommon.h"

const char TcpHandler::kPolicyRequest[23] = "<policy-file-request/>";
const char TcpHandler::kPolicyAnswer[89] =
    "<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\" /></cross-domain-policy>";

namespace {

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK || err == EINTR; }

}  // namespace

bool TcpHandler::MsgBuffItem::CheckSize(int n) {
    if (capacity >= n) return true;
    MsgMem* block = new MsgMem[static_cast<unsigned int>(n)];
    if (block == nullptr) return false;
    if (used > 0) std::memcpy(block, data, static_cast<size_t>(used));
    delete[] data;
    data = block;
    capacity = n;
    return true;
}

void TcpHandler::MsgBuffItem::ReduceSize(int n) {
    MsgMem* block = new MsgMem[static_cast<unsigned int>(n)];
    if (block == nullptr) return;
    delete[] data;
    data = block;
    capacity = n;
}

void TcpHandler::MsgBuffItem::Clear() {
    delete[] data;
    data = nullptr;
    capacity = 0;
    used = 0;
}

TcpHandler::TcpHandler(int socket, int maxMessageSize)
    : BasicNetworkHandler(socket, kTypeTcp),
      m_block{nullptr, {0}},
      m_readPos(-4),
      m_sent(0),
      m_maxMessageSize(maxMessageSize) {
    if (m_socket >= 0) {
        unsigned long on = 1;
        PISocket::Ioctl(m_socket, FIONBIO, &on);
    }
    m_sending.CheckSize(kInitialBufferSize);
    m_queued.CheckSize(kInitialBufferSize);
}

TcpHandler::~TcpHandler() { OnClose(); }

bool TcpHandler::CheckCurBuffSize_locked(int need) {
    while (m_queued.capacity < need) {
        // Grow by half (the product truncated), never below the initial size
        // (a closed handler's buffer has none) and never past the int range.
        long long grown = static_cast<long long>(m_queued.capacity) * 3 / 2;
        if (grown < kInitialBufferSize) grown = kInitialBufferSize;
        if (grown > kMaxQueuedBytes) grown = kMaxQueuedBytes;
        if (!m_queued.CheckSize(static_cast<int>(grown))) return false;
    }
    return true;
}

bool TcpHandler::SendPackage(const char* data, unsigned int len) {
    if (data == nullptr && len > 0) return false;
    bool queued = false;
    m_sendLock.Lock();
    const long long need = static_cast<long long>(m_queued.used) + len + 4;
    if (need <= kMaxQueuedBytes && CheckCurBuffSize_locked(static_cast<int>(need))) {
        const uint32_t wireLength = htole32(len);
        std::memcpy(m_queued.data + m_queued.used, &wireLength, 4);
        if (len > 0) std::memcpy(m_queued.data + m_queued.used + 4, data, len);
        m_queued.used += static_cast<int>(len) + 4;
        queued = true;
    }
    m_sendLock.Unlock();
    return queued;
}

void TcpHandler::SendFlashPolicy() {
    const int n = static_cast<int>(sizeof kPolicyAnswer);
    bool queued = false;
    m_sendLock.Lock();
    if (m_queued.used <= kMaxQueuedBytes - n && CheckCurBuffSize_locked(m_queued.used + n)) {
        std::memcpy(m_queued.data + m_queued.used, kPolicyAnswer, static_cast<size_t>(n));
        m_queued.used += n;
        queued = true;
    }
    m_sendLock.Unlock();
    if (queued && m_network != nullptr) m_network->RegisterWrite(m_netid, n);
}

void TcpHandler::ResetReceive() {
    m_block.body = nullptr;
    m_block.link.length = 0;
    m_readPos = -4;
}

void TcpHandler::DeliverBody() {
    if (m_network != nullptr) {
        Job* job = nullptr;
        try {
            job = new JobRecv(m_netid, m_block.body, m_block.link.length);
        } catch (const std::bad_alloc&) {
            job = nullptr;
        }
        if (job != nullptr) {
            m_network->PushJob(job);
        } else {
            kite::CCLog(kite::kLogError, "TcpHandler: no memory for a receive job; frame of %d bytes on %u lost",
                        m_block.link.length, m_netid);
            delete[] m_block.body;
        }
    } else {
        delete[] m_block.body;
    }
    ResetReceive();
}

bool TcpHandler::Feed(const unsigned char* chunk, int r) {
    int remaining = r;
    while (remaining >= 1) {
        const unsigned char* p = chunk + (r - remaining);
        if (m_readPos < 0) {
            const int n = -m_readPos < remaining ? -m_readPos : remaining;
            std::memcpy(reinterpret_cast<unsigned char*>(&m_block.link.length) + 4 + m_readPos, p,
                        static_cast<size_t>(n));
            m_readPos += n;
            remaining -= n;
            if (m_readPos < 0) return true;

            const int length = static_cast<int>(le32toh(static_cast<uint32_t>(m_block.link.length)));
            m_block.link.length = length;
            if (length < 0 || length > m_maxMessageSize) {
                // The request counts only where it opens the chunk, its first
                // four bytes being the header just read.
                const bool policyRequest =
                    r >= 23 && r - remaining == 4 &&
                    std::memcmp(chunk, kPolicyRequest, sizeof kPolicyRequest) == 0;
                if (policyRequest) {
                    SendFlashPolicy();
                    ResetReceive();
                    remaining = remaining + 4 - 23;
                    continue;
                }
                kite::CCLog(kite::kLogWarning, "TcpHandler: frame length %d on %u is out of range 0..%d",
                            length, m_netid, m_maxMessageSize);
                if (m_network != nullptr) {
                    m_network->SetErrorString("flash");
                    m_network->Remove(m_netid);
                }
                return false;
            }
            // A zero-length body still gets a block, so that every receive
            // job owns one.
            m_block.body = new MsgMem[static_cast<unsigned int>(length > 0 ? length : 1)];
            if (m_block.body == nullptr) {
                kite::CCLog(kite::kLogError, "TcpHandler: no memory for a body of %d bytes on %u",
                            length, m_netid);
                ResetReceive();
                if (m_network != nullptr) m_network->Remove(m_netid);
                return false;
            }
            // A zero-length frame is complete with its header.
            if (length == 0) DeliverBody();
            continue;
        }

        const int n = m_block.link.length - m_readPos < remaining ? m_block.link.length - m_readPos
                                                                   : remaining;
        std::memcpy(m_block.body + m_readPos, p, static_cast<size_t>(n));
        m_readPos += n;
        remaining -= n;
        if (m_readPos < m_block.link.length) return true;
        DeliverBody();
    }
    return true;
}

bool TcpHandler::RecvFailed(int r) {
    if (r >= 1) return false;
    const int err = PISocket::Errno();
    if ((r == 0 || !WouldBlock(err)) && m_network != nullptr) {
        char text[BasicNetwork::kErrorTextSize];
        std::snprintf(text, sizeof text, "Recv ret  [%d] Errno[%d]", r, err);
        m_network->SetErrorString(text);
        m_network->Remove(m_netid);
    }
    return true;
}

void TcpHandler::OnCanRead() {
    if (m_socket < 0) return;
    unsigned char chunk[kReadChunkSize];
    // One pass's share: what a flooding peer sends beyond it waits for the
    // next pass, after this pass's jobs went to the main thread.
    int budget = BasicNetwork::kReadBudgetBytes;
    while (budget > 0) {
        // The bulk of a large body goes straight into its block: no copy
        // through the chunk, and one call for what the socket holds.
        const int bodyLeft = m_readPos >= 0 ? m_block.link.length - m_readPos : 0;
        if (bodyLeft >= kReadChunkSize) {
            const int r = PISocket::Recv(m_socket, m_block.body + m_readPos, bodyLeft < budget ? bodyLeft : budget, 0);
            if (RecvFailed(r)) return;
            m_readPos += r;
            budget -= r;
            if (m_readPos == m_block.link.length) DeliverBody();
            continue;
        }
        const int r = PISocket::Recv(m_socket, chunk, kReadChunkSize, 0);
        if (RecvFailed(r)) return;
        budget -= r;
        if (!Feed(chunk, r)) return;
    }
}

void TcpHandler::OnCanWrite() {
    if (m_socket < 0) return;
    for (;;) {
        if (m_sending.used == 0) {
            m_sendLock.Lock();
            MsgBuffItem taken = m_queued;
            m_queued = m_sending;
            m_queued.used = 0;
            m_sending = taken;
            m_sendLock.Unlock();
            if (m_sending.used == 0) return;
            if (m_network != nullptr && m_sending.used > 1) {
                m_network->UnregisterWrite(m_netid, m_sending.used - 1);
            }
        }

        while (m_sent < m_sending.used) {
            const int n = PISocket::Send(m_socket, m_sending.data + m_sent, m_sending.used - m_sent,
                                         MSG_NOSIGNAL);
            if (n < 1) {
                const int err = PISocket::Errno();
                // The rest goes out on the next writable event.
                if ((n == -1 && WouldBlock(err)) || m_network == nullptr) return;
                char text[BasicNetwork::kErrorTextSize];
                std::snprintf(text, sizeof text, "Send ret  [%d] Errno[%d]", n, err);
                m_network->SetErrorString(text);
                m_network->Remove(m_netid);
                return;
            }
            m_sent += n;
        }

        if (m_network != nullptr) m_network->UnregisterWrite(m_netid, 1);
        if (m_sending.capacity > kShrinkAbove && m_sending.used < m_sending.capacity * kShrinkUse) {
            m_sending.ReduceSize(static_cast<int>(m_sending.capacity * kShrinkTo));
        }
        m_sending.used = 0;
        m_sent = 0;
    }
}

void TcpHandler::OnClose() {
    if (m_socket >= 0) {
        PISocket::Shutdown(m_socket, SHUT_RDWR);
        PISocket::Close(m_socket);
        m_socket = -1;
        if (m_network != nullptr) {
            try {
                m_network->PushJob(new JobDisconect(m_netid));
            } catch (const std::bad_alloc&) {
                kite::CCLog(kite::kLogError, "TcpHandler: no memory for the disconnect job of %u", m_netid);
            }
        }
    }
    m_sendLock.Lock();
    m_queued.Clear();
    m_sendLock.Unlock();
    m_sending.Clear();
    m_sent = 0;
    delete[] m_block.body;
    ResetReceive();
}
