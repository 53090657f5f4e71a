#include "enginesrc/basicnetwork/basicnetwork.h"

#include <arpa/inet.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <new>

#include "enginesrc/basicnetwork/job.h"
#include "enginesrc/basicnetwork/tcphandler.h"
#include "enginesrc/common/platform/socket/pisocket.h"
#include "enginesrc/common/platform/system.h"
#include "kite/platform/CCCommon.h"

namespace {
// A game client holds a handful of connections; the table grows if needed.
const unsigned int kTableReserve = 32;

// The waits in force: the constants, unless a check lengthened them.
std::atomic<int> g_selectTimeoutUs{BasicNetwork::kSelectTimeoutUs};
std::atomic<int> g_idleSleepMs{BasicNetwork::kIdleSleepMs};
}  // namespace

BasicNetwork::BasicNetwork(_ThreadQueue<Job*>* jobQueue)
    : m_table(kTableReserve, kMaxNetids),
      m_stopped(true),
      m_jobQueue(jobQueue),
      m_maxFd(-1),
      m_wakeFd(-1),
      m_connects(kConnectsWaiting),
      m_waitingBytes(0),
      m_wantDrainWake(false) {
    m_wakeFd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (m_wakeFd >= FD_SETSIZE) {
        ::close(m_wakeFd);
        m_wakeFd = -1;
    }
    if (m_wakeFd < 0) {
        kite::CCLog(kite::kLogWarning, "BasicNetwork: no wake-up descriptor; the socket thread wakes every %d us",
                    kSelectTimeoutUs);
    }
    InitSocket_locked();
    std::memset(m_errorText, 0, sizeof m_errorText);
    FD_ZERO(&m_workRead);
    FD_ZERO(&m_workWrite);
}

BasicNetwork::~BasicNetwork() {
    Clear();
    if (m_wakeFd >= 0) ::close(m_wakeFd);
}

void BasicNetwork::Wake() {
    if (m_wakeFd < 0) return;
    const uint64_t one = 1;
    // A full counter (EAGAIN) means a wake-up is already pending.
    ssize_t ignored = ::write(m_wakeFd, &one, sizeof one);
    (void)ignored;
}

void BasicNetwork::DrainWake() {
    if (m_wakeFd < 0) return;
    uint64_t count = 0;
    ssize_t ignored = ::read(m_wakeFd, &count, sizeof count);
    (void)ignored;
}

void BasicNetwork::JobTaken(const Job* job) {
    const long long bytes = job != nullptr ? job->WaitingBytes() : 0;
    if (bytes > 0) m_waitingBytes.fetch_sub(bytes, std::memory_order_relaxed);
}

void BasicNetwork::NotifyDrained() {
    if (m_wantDrainWake.load(std::memory_order_relaxed) && m_wantDrainWake.exchange(false)) Wake();
}

void BasicNetwork::Start() {
    if (!m_stopped.load(std::memory_order_relaxed)) return;
    m_stopped.store(false, std::memory_order_relaxed);
    if (!m_thread.Run(&BasicNetwork::ThreadFunc, this, 0)) {
        m_stopped.store(true, std::memory_order_relaxed);
        kite::CCLog(kite::kLogError, "BasicNetwork: the socket thread could not be started");
    }
}

void BasicNetwork::Stop() {
    if (m_stopped.load(std::memory_order_relaxed)) return;
    m_stopped.store(true, std::memory_order_relaxed);
    Wake();
    m_thread.Join();
}

unsigned int BasicNetwork::Add(BasicNetworkHandler* handler) {
    const unsigned int netid = Insert(handler);
    // The new socket joins the read set of the next select.
    if (netid != kInvalidNetid) Wake();
    return netid;
}

unsigned int BasicNetwork::Insert(BasicNetworkHandler* handler) {
    if (handler == nullptr) return kInvalidNetid;
    const int fd = handler->GetSocket();
    // FD_SET past the sets' 1024 bits would write over whatever follows them.
    if (fd < 0 || fd >= FD_SETSIZE) {
        kite::CCLog(kite::kLogError, "BasicNetwork: socket %d refused, the select sets hold 0 to %d",
                    fd, FD_SETSIZE - 1);
        delete handler;
        return kInvalidNetid;
    }
    m_tableLock.Lock();
    TakeBackNetids_locked();
    const unsigned int netid = m_table.Insert(RegisterTableItem{handler, 0});
    if (netid != kInvalidNetid) {
        handler->SetBasicNetwork(this);
        handler->SetNetid(netid);
        AddSocket_locked(fd);
    }
    const unsigned int held = m_table.HeldCount();
    m_tableLock.Unlock();
    if (netid == kInvalidNetid) {
        kite::CCLog(kite::kLogError,
                    "BasicNetwork: no room in the connection table for socket %d (%u closed connections not yet "
                    "heard of)",
                    fd, held);
        delete handler;
    }
    return netid;
}

void BasicNetwork::TakeBackNetids_locked() {
    std::vector<unsigned int> returned;
    m_returnLock.Lock();
    returned.swap(m_returnedIds);
    m_returnLock.Unlock();
    // Only ids that were held count: a stray return must not cancel the
    // removes of an open connection.
    size_t freed = 0;
    for (unsigned int netid : returned) {
        if (m_table.Release(netid)) returned[freed++] = netid;
    }
    returned.resize(freed);
    if (returned.empty()) return;
    // A remove still waiting for one of them was asked for while the id
    // named the closed connection; run later, it would close the id's next
    // owner. The socket thread takes its removes under the table lock too,
    // so none slips between this and the id's reuse.
    m_removeLock.Lock();
    m_removeList.erase(std::remove_if(m_removeList.begin(), m_removeList.end(),
                                      [&returned](unsigned int netid) {
                                          return std::find(returned.begin(), returned.end(), netid) !=
                                                 returned.end();
                                      }),
                       m_removeList.end());
    m_removeLock.Unlock();
}

void BasicNetwork::ReturnNetid(unsigned int netid) {
    if (netid == kInvalidNetid) return;
    m_returnLock.Lock();
    try {
        m_returnedIds.push_back(netid);
    } catch (const std::bad_alloc&) {
        // The id stays held: never reused is safe, reused early is not.
        kite::CCLog(kite::kLogError, "BasicNetwork: no memory to return net id %u; it is not reused", netid);
    }
    m_returnLock.Unlock();
}

void BasicNetwork::JobFinished(const Job* job) {
    if (job != nullptr) ReturnNetid(job->ClosedNetid());
}

unsigned int BasicNetwork::GetHeldNetids() {
    m_tableLock.Lock();
    const unsigned int held = m_table.HeldCount();
    m_tableLock.Unlock();
    return held;
}

bool BasicNetwork::PostConnect(BasicNetworkHandler* handler, JobConnect* result) {
    if (result == nullptr || !m_connects.TryPush(PostedConnect{handler, result}, 0)) return false;
    Wake();
    return true;
}

void BasicNetwork::AdoptConnects() {
    PostedConnect posted{nullptr, nullptr};
    while (m_pendingJobs.empty() && m_connects.TryPop(posted, 0)) {
        // The socket joins the table and its result the job queue in one
        // step of this thread: no read of the socket, and so no job of its
        // net id, can come before the result.
        posted.result->SetNetid(posted.handler != nullptr ? Insert(posted.handler) : kInvalidNetid);
        PushJob(posted.result);
        PushJobToInvoke();
    }
}

void BasicNetwork::AdoptConnectsWhileStopped() {
    if (IsRunning()) return;
    PushJobToInvoke();
    AdoptConnects();
}

std::deque<Job*> BasicNetwork::TakePendingJobs() {
    std::deque<Job*> jobs;
    if (!IsRunning()) jobs.swap(m_pendingJobs);
    return jobs;
}

void BasicNetwork::Remove(unsigned int netid) {
    m_removeLock.Lock();
    m_removeList.push_back(netid);
    m_removeLock.Unlock();
    Wake();
}

bool BasicNetwork::SendPackage(unsigned int netid, const char* data, unsigned int len) {
    bool queued = false;
    bool wake = false;
    m_tableLock.Lock();
    auto it = m_table.Find(netid);
    if (it != m_table.End() && it->handler != nullptr &&
        it->handler->GetType() == BasicNetworkHandler::kTypeTcp) {
        auto* tcp = static_cast<TcpHandler*>(it->handler);
        // The count holds at most what the queued buffer can.
        if (len <= static_cast<unsigned int>(TcpHandler::kMaxQueuedBytes) - 4u &&
            it->pendingWrite <= TcpHandler::kMaxQueuedBytes - static_cast<int>(len) - 4 &&
            tcp->SendPackage(data, len)) {
            // A socket already in the write set is served without a wake-up.
            wake = it->pendingWrite == 0;
            if (wake) RegisterSocketWrite_locked(tcp->GetSocket());
            it->pendingWrite += static_cast<int>(len) + 4;
            queued = true;
        }
    }
    m_tableLock.Unlock();
    if (wake) Wake();
    return queued;
}

bool BasicNetwork::RegisterWrite(unsigned int netid, int n) {
    m_tableLock.Lock();
    auto it = m_table.Find(netid);
    const bool found = it != m_table.End();
    bool wake = false;
    if (found) {
        wake = it->pendingWrite == 0;
        if (wake) RegisterSocketWrite_locked(it->handler->GetSocket());
        it->pendingWrite += n;
    }
    m_tableLock.Unlock();
    if (wake) Wake();
    return found;
}

bool BasicNetwork::UnregisterWrite(unsigned int netid, int n) {
    m_tableLock.Lock();
    auto it = m_table.Find(netid);
    const bool found = it != m_table.End();
    if (found) {
        it->pendingWrite -= n;
        if (it->pendingWrite == 0) UnregisterSocketWrite_locked(it->handler->GetSocket());
    }
    m_tableLock.Unlock();
    return found;
}

const char* BasicNetwork::GetPeerName(unsigned int netid) {
    static thread_local char text[INET_ADDRSTRLEN];
    const char* result = nullptr;
    m_tableLock.Lock();
    auto it = m_table.Find(netid);
    if (it != m_table.End() && it->handler != nullptr &&
        it->handler->GetType() == BasicNetworkHandler::kTypeTcp) {
        sockaddr_in peer{};
        if (PISocket::PeerName(it->handler->GetSocket(), &peer) == 0 &&
            inet_ntop(AF_INET, &peer.sin_addr, text, sizeof text) != nullptr) {
            result = text;
        }
    }
    m_tableLock.Unlock();
    return result;
}

void BasicNetwork::PushJob(Job* job) {
    const long long bytes = job->WaitingBytes();
    if (bytes > 0) m_waitingBytes.fetch_add(bytes, std::memory_order_relaxed);
    m_pendingJobs.push_back(job);
    // A read of many small frames hands over what it has so far, so the
    // main thread starts on them while the rest is read; a main thread with
    // nothing to do gets the job at once.
    if (m_pendingJobs.size() >= kHandOverJobs || m_jobQueue->Count() == 0) PushJobToInvoke();
}

std::string BasicNetwork::GetErrorString() const {
    m_errorLock.Lock();
    std::string text(m_errorText);
    m_errorLock.Unlock();
    return text;
}

void BasicNetwork::SetErrorString(const char* text) {
    m_errorLock.Lock();
    std::memset(m_errorText, 0, sizeof m_errorText);
    std::snprintf(m_errorText, sizeof m_errorText, "%s", text ? text : "");
    m_errorLock.Unlock();
}

void BasicNetwork::CleanErrorString() {
    m_errorLock.Lock();
    std::memset(m_errorText, 0, sizeof m_errorText);
    m_errorLock.Unlock();
}

int BasicNetwork::GetPendingWrite(unsigned int netid) {
    m_tableLock.Lock();
    auto it = m_table.Find(netid);
    const int count = it != m_table.End() ? it->pendingWrite : -1;
    m_tableLock.Unlock();
    return count;
}

bool BasicNetwork::IsWriteRegistered(unsigned int netid) {
    m_tableLock.Lock();
    auto it = m_table.Find(netid);
    const bool set = it != m_table.End() && FD_ISSET(it->handler->GetSocket(), &m_masterWrite);
    m_tableLock.Unlock();
    return set;
}

void* BasicNetwork::ThreadFunc(void* self) {
    static_cast<BasicNetwork*>(self)->WorkFunc();
    return nullptr;
}

void BasicNetwork::SetWaitLimitsForTest(int selectTimeoutUs, int idleSleepMs) {
    g_selectTimeoutUs.store(selectTimeoutUs, std::memory_order_relaxed);
    g_idleSleepMs.store(idleSleepMs, std::memory_order_relaxed);
}

void BasicNetwork::WorkFunc() {
    // Live for the thread's whole life; on the heap, as half a megabyte of
    // pointers has no business on a thread stack.
    std::vector<BasicNetworkHandler*> readList(kPollListSize);
    std::vector<BasicNetworkHandler*> writeList(kPollListSize);
    while (!m_stopped.load(std::memory_order_relaxed)) {
        DeleteDirtySocket();
        PushJobToInvoke();
        AdoptConnects();

        m_tableLock.Lock();
        const bool empty = m_table.Size() == 0;
        m_tableLock.Unlock();
        if (empty) {
            // Add, a posted connect and Stop end the wait early.
            if (m_wakeFd >= 0) {
                pollfd wake{m_wakeFd, POLLIN, 0};
                if (::poll(&wake, 1, g_idleSleepMs.load(std::memory_order_relaxed)) > 0) DrainWake();
            } else {
                PISleep(static_cast<unsigned long>(g_idleSleepMs.load(std::memory_order_relaxed)));
            }
            continue;
        }

        int readCount = 0;
        int writeCount = 0;
        PollSocket(readList.data(), kPollListSize, &readCount, writeList.data(), kPollListSize,
                   &writeCount);
        for (int i = 0; i < readCount; ++i) readList[i]->OnCanRead();
        for (int i = 0; i < writeCount; ++i) writeList[i]->OnCanWrite();
    }
}

void BasicNetwork::DeleteDirtySocket() {
    m_removeLock.Lock();
    const bool none = m_removeList.empty();
    m_removeLock.Unlock();
    if (none) return;

    std::vector<unsigned int> list;
    m_tableLock.Lock();
    // Taken under the table lock, so that an Add taking an id back drops
    // the removes aimed at its closed connection either before this pass
    // sees them or after it has skipped them, never in between.
    m_removeLock.Lock();
    list.swap(m_removeList);
    m_removeLock.Unlock();
    for (unsigned int netid : list) {
        auto it = m_table.Find(netid);
        if (it == m_table.End()) continue;  // closed already, or listed twice
        BasicNetworkHandler* handler = it->handler;
        const int fd = handler->GetSocket();
        // Held, not freed: the id is the closed connection's until the main
        // thread has heard its disconnect, which OnClose makes.
        m_table.Hold(netid);
        handler->OnClose();
        RemoveSocket_locked(fd);
        delete handler;
    }
    m_tableLock.Unlock();
}

void BasicNetwork::PushJobToInvoke() {
    // A full queue never blocks this thread: the rest waits, in order.
    while (!m_pendingJobs.empty()) {
        if (!m_jobQueue->TryPush(m_pendingJobs.front(), 0)) break;
        m_pendingJobs.pop_front();
    }
    // Asked before the wait, so that a drain between here and the select
    // still ends it.
    if (!m_pendingJobs.empty() || ReadingPaused()) m_wantDrainWake.store(true, std::memory_order_relaxed);
}

void BasicNetwork::PollSocket(BasicNetworkHandler** readList, int readCapacity, int* readCount,
                              BasicNetworkHandler** writeList, int writeCapacity,
                              int* writeCount) {
    *readCount = 0;
    *writeCount = 0;
    m_tableLock.Lock();
    int maxFd = GetSocketFd_locked();
    if (ReadingPaused()) {
        // Back-pressure: connections stay unread until the main thread has
        // taken jobs; listening sockets still accept.
        for (auto it = m_table.Beg(); it != m_table.End(); ++it) {
            const int fd = it->handler->GetSocket();
            if (fd >= 0 && it->handler->GetType() == BasicNetworkHandler::kTypeTcp) FD_CLR(fd, &m_workRead);
        }
    }
    m_tableLock.Unlock();
    if (m_wakeFd >= 0) {
        FD_SET(m_wakeFd, &m_workRead);
        if (m_wakeFd > maxFd) maxFd = m_wakeFd;
    }

    const int waitUs = g_selectTimeoutUs.load(std::memory_order_relaxed);
    timeval timeout{waitUs / 1000000, waitUs % 1000000};
    const int ready = select(maxFd + 1, &m_workRead, &m_workWrite, nullptr, &timeout);
    if (ready < 1) return;
    if (m_wakeFd >= 0 && FD_ISSET(m_wakeFd, &m_workRead)) DrainWake();

    m_tableLock.Lock();
    for (auto it = m_table.Beg(); it != m_table.End(); ++it) {
        BasicNetworkHandler* handler = it->handler;
        const int fd = handler->GetSocket();
        if (fd < 0) continue;
        if (FD_ISSET(fd, &m_workRead) && *readCount < readCapacity) readList[(*readCount)++] = handler;
        if (FD_ISSET(fd, &m_workWrite) && *writeCount < writeCapacity) {
            writeList[(*writeCount)++] = handler;
        }
    }
    m_tableLock.Unlock();
}

void BasicNetwork::Clear() {
    Stop();
    m_tableLock.Lock();
    ReleaseSocket_locked();
    while (m_table.Size() > 0) {
        auto it = m_table.Beg();
        BasicNetworkHandler* handler = it->handler;
        m_table.Erase(it.Index());
        handler->OnClose();
        delete handler;
    }
    m_tableLock.Unlock();

    m_removeLock.Lock();
    m_removeList.clear();
    m_removeLock.Unlock();

    // Connects nobody will learn of: their sockets close with them.
    PostedConnect posted{nullptr, nullptr};
    while (m_connects.TryPop(posted, 0)) {
        delete posted.handler;
        delete posted.result;
    }

    // Includes the disconnect jobs of the closes above: nobody is left to
    // deliver them to.
    for (Job* job : m_pendingJobs) {
        JobTaken(job);
        delete job;
    }
    m_pendingJobs.clear();
}

void BasicNetwork::InitSocket_locked() {
    FD_ZERO(&m_masterRead);
    FD_ZERO(&m_masterWrite);
    m_maxFd = -1;
}

void BasicNetwork::AddSocket_locked(int fd) {
    FD_SET(fd, &m_masterRead);
    if (fd > m_maxFd) m_maxFd = fd;
}

void BasicNetwork::RemoveSocket_locked(int fd) {
    if (fd >= 0 && fd < FD_SETSIZE) {
        FD_CLR(fd, &m_masterRead);
        FD_CLR(fd, &m_masterWrite);
    }
    if (fd != m_maxFd) return;
    m_maxFd = -1;
    for (auto it = m_table.Beg(); it != m_table.End(); ++it) {
        const int other = it->handler->GetSocket();
        if (other > m_maxFd) m_maxFd = other;
    }
}

int BasicNetwork::GetSocketFd_locked() {
    m_workRead = m_masterRead;
    m_workWrite = m_masterWrite;
    return m_maxFd;
}
