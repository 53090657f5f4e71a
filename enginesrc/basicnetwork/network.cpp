#include "enginesrc/basicnetwork/network.h"

#include <arpa/inet.h>
#include <chrono>
#include <climits>

#include <new>

#include "enginesrc/basicnetwork/job.h"
#include "enginesrc/basicnetwork/listenhandler.h"
#include "enginesrc/basicnetwork/tcphandler.h"
#include "enginesrc/common/platform/socket/pisocket.h"
#include "enginesrc/common/platform/system.h"
#include "kite/platform/CCCommon.h"

namespace {

// Dotted IPv4 text to a host-order address; false for text that does not
// parse, the all-ones address included.
bool ParseDotted(const char* dotted, unsigned int* ip) {
    if (dotted == nullptr) return false;
    const in_addr_t a = inet_addr(dotted);
    if (a == INADDR_NONE) return false;
    *ip = ntohl(a);
    return true;
}

int MaxMessageSize(const NetworkConfig& config) {
    return config.maxMessageSize > static_cast<unsigned int>(INT_MAX) ? INT_MAX
                                                                      : static_cast<int>(config.maxMessageSize);
}

}  // namespace

Network::Network(NetworkConfig config)
    : m_config(config),
      m_jobQueue(config.jobQueueCapacity),
      m_basicNetwork(&m_jobQueue),
      m_callback(nullptr),
      m_nextHandle(0),
      m_connectRequests(kConnectQueueSize),
      m_connectRunning(false) {
    // One result per connect thread at most, so a stopping thread never
    // allocates to hand its result over.
    m_unposted.reserve(sizeof m_connectThreads / sizeof m_connectThreads[0]);
    PISocket::Startup();
    m_callback = &m_defaultCallback;
}

Network::~Network() {
    StopConnectThreads();
    // The socket thread must be gone before the queued jobs can be dropped
    // for good; the BasicNetwork's own destruction then closes every socket,
    // the kept connects' among them.
    m_basicNetwork.Stop();
    DropJobs();
    KeepUnposted();
    for (Job* job : m_kept) delete job;
    m_kept.clear();
    PISocket::Cleanup();
}

void Network::RegisterCallback(INetworkCallback* cb) { m_callback = cb != nullptr ? cb : &m_defaultCallback; }

void Network::Start() {
    m_basicNetwork.Start();
    // Requests that waited through a Stop are served now, not at the next
    // ConnectAsyn. While the connect threads are stopped nothing takes
    // requests and only this thread queues them, so the count is exact.
    if (m_connectRequests.Count() > 0) CheckConnectThreadStart();
}

void Network::Stop() {
    StopConnectThreads();
    m_basicNetwork.Stop();
    DropJobs();
    // With the socket thread stopped, so that nothing is read from these
    // connections before their results are kept.
    KeepUnposted();
}

void Network::Update() {
    // The monotonic clock is read without entering the kernel; the processor
    // clock a CommonTimer also starts costs a system call on every Update.
    const auto start = std::chrono::steady_clock::now();
    // Connect results kept through a Stop: everything the socket thread has
    // made since then came after them. Each leaves the list before its call,
    // so a handler that updates again goes on with the next.
    while (!m_kept.empty()) {
        Job* kept = m_kept.front();
        m_kept.pop_front();
        kept->Invoke(m_callback);
        delete kept;
    }
    m_basicNetwork.AdoptConnectsWhileStopped();

    int update_count = 0;
    Job* job = nullptr;
    bool took = false;
    while (m_jobQueue.TryPop(job, 0)) {
        took = true;
        m_basicNetwork.JobTaken(job);
        job->Invoke(m_callback);
        // After the call: a connect its handler makes must not get the id
        // of the connection it hears gone.
        m_basicNetwork.JobFinished(job);
        delete job;
        if (++update_count > kJobsPerClockRead) {
            update_count = 0;
            const auto spent = std::chrono::steady_clock::now() - start;
            if (std::chrono::duration_cast<std::chrono::microseconds>(spent).count() > kUpdateBudgetUs) break;
        }
    }
    if (took) m_basicNetwork.NotifyDrained();
}

bool Network::Listen(unsigned short port, int backlog, unsigned int* outNetid, const char* ip) {
    ListenHandler* handler = new (std::nothrow) ListenHandler(MaxMessageSize(m_config));
    if (handler == nullptr) return false;
    if (handler->Listen(port, backlog, ip) == -1) {
        kite::CCLog(kite::kLogWarning, "Network: cannot listen on %s:%u, errno %d", ip ? ip : "*", port,
                    PISocket::Errno());
        delete handler;
        return false;
    }
    const unsigned int netid = m_basicNetwork.Add(handler);
    if (netid == kInvalidNetid) return false;
    if (outNetid != nullptr) *outNetid = netid;
    return true;
}

bool Network::Connect(const char* dotted, unsigned short port, unsigned int* outNetid,
                      unsigned int timeoutMs) {
    unsigned int ip = 0;
    if (!ParseDotted(dotted, &ip)) {
        kite::CCLog(kite::kLogWarning, "Network: \"%s\" is no IPv4 address", dotted ? dotted : "(null)");
        return false;
    }
    return Connect(ip, port, outNetid, timeoutMs);
}

TcpHandler* Network::OpenConnection(unsigned int ip, unsigned short port, unsigned int timeoutMs) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(ip);
    const int fd = PISocket::Connect(reinterpret_cast<const sockaddr*>(&addr), timeoutMs);
    if (fd < 0) return nullptr;
    TcpHandler* handler = new (std::nothrow) TcpHandler(fd, MaxMessageSize(m_config));
    if (handler == nullptr) PISocket::Close(fd);
    return handler;
}

bool Network::Connect(unsigned int ip, unsigned short port, unsigned int* outNetid, unsigned int timeoutMs) {
    TcpHandler* handler = OpenConnection(ip, port, timeoutMs);
    if (handler == nullptr) return false;
    const unsigned int netid = m_basicNetwork.Add(handler);
    if (netid == kInvalidNetid) return false;
    if (outNetid != nullptr) *outNetid = netid;
    return true;
}

bool Network::ConnectAsyn(const char* dotted, unsigned short port, int* outHandle, unsigned int timeoutMs) {
    unsigned int ip = 0;
    if (!ParseDotted(dotted, &ip)) {
        kite::CCLog(kite::kLogWarning, "Network: \"%s\" is no IPv4 address", dotted ? dotted : "(null)");
        return false;
    }
    return ConnectAsyn(ip, port, outHandle, timeoutMs);
}

bool Network::ConnectAsyn(unsigned int ip, unsigned short port, int* outHandle, unsigned int timeoutMs) {
    CheckConnectThreadStart();
    const int handle = m_nextHandle++;
    if (outHandle != nullptr) *outHandle = handle;
    if (!m_connectRequests.TryPush(ConnectStruct{handle, ip, port, timeoutMs}, 0)) {
        kite::CCLog(kite::kLogWarning, "Network: connect request %d refused, %u already waiting", handle,
                    kConnectQueueSize);
        return false;
    }
    m_connectEvent.Signal();
    return true;
}

bool Network::Send(unsigned int netid, const char* data, unsigned int len) {
    return m_basicNetwork.SendPackage(netid, data, len);
}

void Network::Disconnect(unsigned int netid) { m_basicNetwork.Remove(netid); }

const char* Network::GetPeerName(unsigned int netid) { return m_basicNetwork.GetPeerName(netid); }

std::string Network::GetErrorString() const { return m_basicNetwork.GetErrorString(); }

void Network::CleanError() { m_basicNetwork.CleanErrorString(); }

void Network::CheckConnectThreadStart() {
    if (m_connectRunning.load(std::memory_order_relaxed)) return;
    m_connectRunning.store(true, std::memory_order_relaxed);
    for (Thread& thread : m_connectThreads) {
        if (!thread.Run(&Network::ConnectThread, this, kConnectThreadStack)) {
            kite::CCLog(kite::kLogError, "Network: a connect thread could not be started");
        }
    }
}

void Network::StopConnectThreads() {
    if (!m_connectRunning.load(std::memory_order_relaxed)) return;
    m_connectRunning.store(false, std::memory_order_relaxed);
    // One signal for each thread that may be waiting; a lost one costs at
    // most one wait of kConnectWaitMs.
    m_connectEvent.Signal();
    m_connectEvent.Signal();
    for (Thread& thread : m_connectThreads) thread.Join();
}

void* Network::ConnectThread(void* self) {
    static_cast<Network*>(self)->ConnectThreadHelper();
    return nullptr;
}

void Network::ConnectThreadHelper() {
    while (m_connectRunning.load(std::memory_order_relaxed)) {
        ConnectStruct request;
        if (!m_connectRequests.TryPop(request, 0)) {
            m_connectEvent.Wait(kConnectWaitMs);
            continue;
        }
        // The result first: a connection without one could never be told.
        JobConnect* result = nullptr;
        try {
            result = new JobConnect(request.handle, request.ip, request.port);
        } catch (const std::bad_alloc&) {
            kite::CCLog(kite::kLogError, "Network: no memory for the result of connect %d; not connecting",
                        request.handle);
            continue;
        }
        // Not in the table yet: the socket thread adds it when it queues the
        // result, so nothing is read from it before.
        TcpHandler* connection = OpenConnection(request.ip, request.port, request.timeoutMs);
        // Never wait for room unconditionally: Stop joins this thread while
        // Update, which makes the room, may not run. A stopping thread hands
        // the connect to the Network instead, which keeps its result.
        while (!m_basicNetwork.PostConnect(connection, result)) {
            if (!m_connectRunning.load(std::memory_order_relaxed)) {
                m_unpostedLock.Lock();
                m_unposted.push_back(Unposted{connection, result});
                m_unpostedLock.Unlock();
                break;
            }
            PISleep(1);
        }
    }
}

void Network::KeepUnposted() {
    m_unpostedLock.Lock();
    for (const Unposted& u : m_unposted) {
        // As the socket thread adopts a posted connect: a connection the
        // table refuses is closed there and its result says failed.
        u.result->SetNetid(u.connection != nullptr ? m_basicNetwork.Add(u.connection) : kInvalidNetid);
        m_kept.push_back(u.result);
    }
    // Keeps its room for the next stop.
    m_unposted.clear();
    m_unpostedLock.Unlock();
}

void Network::DropJobs() {
    std::deque<Job*> jobs;
    Job* job = nullptr;
    while (m_jobQueue.TryPop(job, 0)) jobs.push_back(job);
    // Behind the queue's, in the order the socket thread made them.
    std::deque<Job*> pending = m_basicNetwork.TakePendingJobs();
    jobs.insert(jobs.end(), pending.begin(), pending.end());
    for (Job* dropped : jobs) {
        m_basicNetwork.JobTaken(dropped);
        if (dropped->AsConnect() != nullptr) {
            m_kept.push_back(dropped);
        } else {
            // A dropped disconnect's id comes back all the same: nothing
            // more will be heard of its connection.
            m_basicNetwork.JobFinished(dropped);
            delete dropped;
        }
    }
}
