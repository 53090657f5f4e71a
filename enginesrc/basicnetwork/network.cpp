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
      m_connectResults(kConnectQueueSize),
      m_connectRunning(false) {
    PISocket::Startup();
    m_callback = &m_defaultCallback;
}

Network::~Network() {
    StopConnectThreads();
    // The socket thread must be gone before the queued jobs can be dropped
    // for good; the BasicNetwork's own destruction then closes every socket.
    m_basicNetwork.Stop();
    DropJobs();
    PISocket::Cleanup();
}

void Network::RegisterCallback(INetworkCallback* cb) { m_callback = cb != nullptr ? cb : &m_defaultCallback; }

void Network::Start() { m_basicNetwork.Start(); }

void Network::Stop() {
    StopConnectThreads();
    m_basicNetwork.Stop();
    DropJobs();
}

void Network::Update() {
    // The monotonic clock is read without entering the kernel; the processor
    // clock a CommonTimer also starts costs a system call on every Update.
    const auto start = std::chrono::steady_clock::now();
    int update_count = 0;
    Job* job = nullptr;
    bool took = false;
    while (m_jobQueue.TryPop(job, 0)) {
        took = true;
        m_basicNetwork.JobTaken(job);
        job->Invoke(m_callback);
        delete job;
        if (++update_count > kJobsPerClockRead) {
            update_count = 0;
            const auto spent = std::chrono::steady_clock::now() - start;
            if (std::chrono::duration_cast<std::chrono::microseconds>(spent).count() > kUpdateBudgetUs) break;
        }
    }
    update_count = 0;
    if (took) m_basicNetwork.NotifyDrained();

    ConnectResult result;
    while (m_connectResults.TryPop(result, 0)) {
        m_callback->OnConnect(result.success, result.handle, result.netid, result.ip, result.port);
    }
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

bool Network::Connect(unsigned int ip, unsigned short port, unsigned int* outNetid, unsigned int timeoutMs) {
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(ip);
    const int fd = PISocket::Connect(reinterpret_cast<const sockaddr*>(&addr), timeoutMs);
    if (fd < 0) return false;
    TcpHandler* handler = new (std::nothrow) TcpHandler(fd, MaxMessageSize(m_config));
    if (handler == nullptr) {
        PISocket::Close(fd);
        return false;
    }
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
        unsigned int netid = kInvalidNetid;
        const bool ok = Connect(request.ip, request.port, &netid, request.timeoutMs);
        const ConnectResult result{request.handle, request.ip, request.port, ok, ok ? netid : kInvalidNetid};
        // Never wait on a full result queue unconditionally: Stop joins this
        // thread while Update, the only taker, may not run.
        while (!m_connectResults.TryPush(result, 0)) {
            if (!m_connectRunning.load(std::memory_order_relaxed)) {
                kite::CCLog(kite::kLogWarning, "Network: result of connect %d dropped while stopping",
                            request.handle);
                // Nobody will learn this connection's net id: close it.
                if (ok) m_basicNetwork.Remove(netid);
                break;
            }
            PISleep(1);
        }
    }
}

void Network::DropJobs() {
    Job* job = nullptr;
    while (m_jobQueue.TryPop(job, 0)) {
        m_basicNetwork.JobTaken(job);
        delete job;
    }
}
