#include "enginesrc/basicnetwork/tcphandler.h"

#include <endian.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/uio.h>

#include <atomic>
#include <chrono>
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

// Message memory the process keeps mapped for its connections.
//
// Blocks: send blocks left by closed connections, for the next connection:
// a reconnect (or a new network) that sends a burst at once finds memory
// already mapped instead of paying a page fault for every 4 KiB of it. At
// most TcpHandler::kMaxSpareBlocks in all.
//
// Pins: one block of each large class a body has come from. Bodies are
// freed on the main thread as soon as they are delivered; a class whose
// last block goes gives its chunk (1 to 16 MiB) back to the heap, and the
// heap may give the pages back to the system. A request-and-answer stream
// of large frames then empties the class between frames and faults in every
// page of the next body again. A pinned block keeps the chunk.
//
// The lock is taken after a handler's send lock, never before it. Never
// destroyed: a connection closed by another static destructor at exit still
// finds it; what it holds at exit stays with the message memory, which
// keeps chunks that still have blocks out.
struct BlockReserve {
    static constexpr unsigned int kPinClasses = 16;

    Mutex lock;
    std::vector<MsgMem*> blocks;
    MsgMem* pins[kPinClasses] = {};
    std::atomic<bool> pinned[kPinClasses] = {};
};

BlockReserve& Reserve() {
    static BlockReserve* reserve = new BlockReserve;
    return *reserve;
}

}  // namespace

TcpHandler::TcpHandler(int socket, int maxMessageSize)
    : BasicNetworkHandler(socket, kTypeTcp),
      m_block{nullptr, {0}},
      m_readPos(-4),
      m_queuedBytes(0),
      m_spareLimit(kSpareBlocks),
      m_peakBlocks(0),
      m_sendingBlocks(0),
      m_peakSince(std::chrono::steady_clock::now()),
      m_sendIndex(0),
      m_sendOffset(0),
      m_maxMessageSize(maxMessageSize) {
    if (m_socket >= 0) {
        unsigned long on = 1;
        PISocket::Ioctl(m_socket, FIONBIO, &on);
        // Game messages are small and each waits for its answer: one must
        // not sit in the kernel waiting for the peer's acknowledgement of
        // the last (Nagle), and large frames leave in full segments anyway.
        const int noDelay = 1;
        PISocket::SetSockopt(m_socket, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&noDelay),
                             static_cast<int>(sizeof noDelay));
    }
}

TcpHandler::~TcpHandler() { OnClose(); }

bool TcpHandler::Append_locked(const void* bytes, int n) {
    if (n <= 0) return true;
    const int room = m_queued.empty() ? 0 : kSendBlockSize - m_queued.back().used;
    const int fresh = n > room ? (n - room + kSendBlockSize - 1) / kSendBlockSize : 0;
    // Every block the bytes need is had first, so that a failure leaves the
    // queue as it was: no frame goes out in part.
    const size_t before = m_queued.size();
    try {
        m_queued.reserve(before + static_cast<size_t>(fresh));
    } catch (const std::bad_alloc&) {
        return false;
    }
    const size_t needed = static_cast<size_t>(fresh);
    if (m_spare.size() < needed) TakeReserved_locked(needed - m_spare.size());
    for (int i = 0; i < fresh; ++i) {
        MsgMem* block = nullptr;
        if (!m_spare.empty()) {
            block = m_spare.back();
            m_spare.pop_back();
        } else {
            block = new MsgMem[kSendBlockSize];
        }
        if (block == nullptr) {
            DropFrom_locked(before);
            return false;
        }
        m_queued.push_back(SendBlock{block, 0});
    }
    const size_t inUse = m_queued.size() + m_sendingBlocks;
    if (inUse > m_peakBlocks) m_peakBlocks = inUse;
    const unsigned char* from = static_cast<const unsigned char*>(bytes);
    size_t index = room > 0 ? before - 1 : before;
    int left = n;
    while (left > 0) {
        SendBlock& block = m_queued[index++];
        const int part = left < kSendBlockSize - block.used ? left : kSendBlockSize - block.used;
        std::memcpy(block.data + block.used, from, static_cast<size_t>(part));
        block.used += part;
        from += part;
        left -= part;
    }
    m_queuedBytes += n;
    return true;
}

void TcpHandler::Recycle_locked(std::vector<SendBlock>* blocks) {
    for (SendBlock& block : *blocks) {
        bool kept = false;
        if (m_spare.size() < m_spareLimit) {
            try {
                m_spare.push_back(block.data);
                kept = true;
            } catch (const std::bad_alloc&) {
                kept = false;
            }
        }
        if (!kept) delete[] block.data;
    }
    blocks->clear();
}

void TcpHandler::KeepSparesForPeak_locked() {
    // The batch being recycled still counts as in use here.
    const size_t inUse = m_queued.size() + m_sending.size();
    if (inUse > m_peakBlocks) m_peakBlocks = inUse;
    const auto now = std::chrono::steady_clock::now();
    if (m_peakBlocks > m_spareLimit) {
        m_spareLimit = m_peakBlocks < kMaxSpareBlocks ? m_peakBlocks : kMaxSpareBlocks;
    } else if (now - m_peakSince >= std::chrono::milliseconds(kSparePeakWindowMs)) {
        // A whole window below the limit: what it needed is the new limit.
        m_spareLimit = m_peakBlocks < kSpareBlocks ? kSpareBlocks : m_peakBlocks;
        m_peakBlocks = inUse;
        m_peakSince = now;
    }
    while (m_spare.size() > m_spareLimit) {
        delete[] m_spare.back();
        m_spare.pop_back();
    }
}

void TcpHandler::DropFrom_locked(size_t index) {
    // Straight back to message memory: this runs when memory is short, so
    // it must not need any.
    for (size_t i = index; i < m_queued.size(); ++i) delete[] m_queued[i].data;
    m_queued.resize(index);
}

void TcpHandler::ReleaseReserve() {
    std::vector<MsgMem*> blocks;
    BlockReserve& reserve = Reserve();
    reserve.lock.Lock();
    blocks.swap(reserve.blocks);
    for (unsigned int i = 0; i < BlockReserve::kPinClasses; ++i) {
        if (reserve.pins[i] != nullptr) blocks.push_back(reserve.pins[i]);
        reserve.pins[i] = nullptr;
        reserve.pinned[i].store(false, std::memory_order_relaxed);
    }
    reserve.lock.Unlock();
    for (MsgMem* block : blocks) delete[] block;
}

void TcpHandler::KeepClassMapped(const MsgMem* body) {
    const unsigned int cls = CLMemPool::GetBlockClass(body);
    // Heap blocks (past the last class) have no chunk to keep; classes
    // below a send block's size have chunks of a few pages.
    if (cls >= msgmempool::g_msg_mem_pool.GetClassCount() || cls >= BlockReserve::kPinClasses ||
        msgmempool::g_msg_mem_pool.GetClassSize(cls) < static_cast<unsigned int>(kSendBlockSize)) {
        return;
    }
    BlockReserve& reserve = Reserve();
    if (reserve.pinned[cls].load(std::memory_order_acquire)) return;
    MsgMem* pin = new MsgMem[msgmempool::g_msg_mem_pool.GetClassSize(cls)];
    if (pin == nullptr) return;
    reserve.lock.Lock();
    if (reserve.pins[cls] == nullptr) {
        reserve.pins[cls] = pin;
        pin = nullptr;
        reserve.pinned[cls].store(true, std::memory_order_release);
    }
    reserve.lock.Unlock();
    delete[] pin;
}

size_t TcpHandler::ReservedBlocks() {
    BlockReserve& reserve = Reserve();
    reserve.lock.Lock();
    const size_t n = reserve.blocks.size();
    reserve.lock.Unlock();
    return n;
}

void TcpHandler::TakeReserved_locked(size_t n) {
    BlockReserve& reserve = Reserve();
    reserve.lock.Lock();
    while (n > 0 && !reserve.blocks.empty()) {
        try {
            m_spare.push_back(reserve.blocks.back());
        } catch (const std::bad_alloc&) {
            break;
        }
        reserve.blocks.pop_back();
        --n;
    }
    reserve.lock.Unlock();
}

void TcpHandler::FreeAllBlocks() {
    // Every block this connection holds, unsent ones included, goes to the
    // process's reserve while it has room, the rest back to message memory.
    std::vector<MsgMem*> blocks;
    m_sendLock.Lock();
    blocks.swap(m_spare);
    for (SendBlock& block : m_queued) MoveOrFree(&blocks, block.data);
    m_queued.clear();
    m_queuedBytes = 0;
    m_sendingBlocks = 0;
    m_sendLock.Unlock();
    for (SendBlock& block : m_sending) MoveOrFree(&blocks, block.data);
    m_sending.clear();
    m_sendIndex = 0;
    m_sendOffset = 0;
    if (blocks.empty()) return;

    BlockReserve& reserve = Reserve();
    reserve.lock.Lock();
    for (MsgMem* block : blocks) {
        bool kept = false;
        if (reserve.blocks.size() < kMaxSpareBlocks) {
            try {
                reserve.blocks.push_back(block);
                kept = true;
            } catch (const std::bad_alloc&) {
                kept = false;
            }
        }
        if (!kept) delete[] block;
    }
    reserve.lock.Unlock();
}

void TcpHandler::MoveOrFree(std::vector<MsgMem*>* blocks, MsgMem* block) {
    try {
        blocks->push_back(block);
    } catch (const std::bad_alloc&) {
        delete[] block;
    }
}

bool TcpHandler::SendPackage(const char* data, unsigned int len) {
    if (data == nullptr && len > 0) return false;
    if (len > static_cast<unsigned int>(kMaxQueuedBytes) - 4u) return false;
    const uint32_t wireLength = htole32(len);
    // Header and body in one piece of work: a frame whose body finds no
    // memory must not leave its header queued.
    unsigned char header[4];
    std::memcpy(header, &wireLength, 4);
    bool queued = false;
    m_sendLock.Lock();
    if (m_queuedBytes + len + 4 <= kMaxQueuedBytes) {
        const size_t blocks = m_queued.size();
        const int tailUsed = blocks > 0 ? m_queued.back().used : 0;
        queued = Append_locked(header, 4);
        if (queued && !Append_locked(data, static_cast<int>(len))) {
            // Take the header back out.
            DropFrom_locked(blocks);
            if (blocks > 0) m_queued.back().used = tailUsed;
            m_queuedBytes -= 4;
            queued = false;
        }
    }
    m_sendLock.Unlock();
    return queued;
}

void TcpHandler::SendFlashPolicy() {
    const int n = static_cast<int>(sizeof kPolicyAnswer);
    bool queued = false;
    m_sendLock.Lock();
    if (m_queuedBytes <= kMaxQueuedBytes - n) queued = Append_locked(kPolicyAnswer, n);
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
            KeepClassMapped(m_block.body);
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
        if (m_sendIndex == m_sending.size()) {
            m_sendLock.Lock();
            // Only a written batch changes what the spares should hold.
            if (!m_sending.empty()) KeepSparesForPeak_locked();
            Recycle_locked(&m_sending);
            m_sending.swap(m_queued);
            m_sendingBlocks = m_sending.size();
            const long long taken = m_queuedBytes;
            m_queuedBytes = 0;
            m_sendLock.Unlock();
            m_sendIndex = 0;
            m_sendOffset = 0;
            if (m_sending.empty()) return;
            if (m_network != nullptr && taken > 1) {
                m_network->UnregisterWrite(m_netid, static_cast<int>(taken - 1));
            }
        }

        while (m_sendIndex < m_sending.size()) {
            iovec parts[kSendPieces];
            int count = 0;
            for (size_t i = m_sendIndex; i < m_sending.size() && count < kSendPieces; ++i, ++count) {
                const int from = i == m_sendIndex ? m_sendOffset : 0;
                parts[count].iov_base = m_sending[i].data + from;
                parts[count].iov_len = static_cast<size_t>(m_sending[i].used - from);
            }
            const int n = PISocket::SendV(m_socket, parts, count, MSG_NOSIGNAL);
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
            int left = n;
            while (left > 0) {
                const int rest = m_sending[m_sendIndex].used - m_sendOffset;
                if (left < rest) {
                    m_sendOffset += left;
                    break;
                }
                left -= rest;
                ++m_sendIndex;
                m_sendOffset = 0;
            }
        }

        if (m_network != nullptr) m_network->UnregisterWrite(m_netid, 1);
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
                // No job will give the id back once delivered: it goes back now.
                m_network->ReturnNetid(m_netid);
            }
        }
    }
    FreeAllBlocks();
    delete[] m_block.body;
    ResetReceive();
}
