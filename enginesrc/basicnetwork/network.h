// Network: the game's TCP client below the network manager.
//
// It owns the socket thread (BasicNetwork), the job queue through which the
// socket thread's events reach the main thread, and two connect threads that
// serve asynchronous connects:
//
//   socket thread --jobs--> job queue --Update--> callback   (main thread)
//   ConnectAsyn --requests (256)--> 2 connect threads --results (256)--> Update
//
// Update runs on the main thread: received events under a time budget of
// 8 ms (the clock read after every sixth job), then every connect result.
// Callbacks are only ever called from Update.
//
// Depends on the platform threads, PISocket and the message memory.
#pragma once

#include <atomic>
#include <string>

#include "enginesrc/basicnetwork/basicnetwork.h"
#include "enginesrc/basicnetwork/inetworkcallback.h"
#include "enginesrc/basicnetwork/threadqueue.h"
#include "enginesrc/common/platform/thread/event.h"
#include "enginesrc/common/platform/thread/thread.h"

class Job;

struct NetworkConfig {
    NetworkConfig() : jobQueueCapacity(16384), maxMessageSize(1048576) {}
    // Events the socket thread may hand over before the main thread takes
    // them; more wait on the socket thread.
    unsigned int jobQueueCapacity;
    // The largest frame body accepted from a peer.
    unsigned int maxMessageSize;
};

class Network {
public:
    struct ConnectStruct {
        int handle;
        unsigned int ip;  // host byte order
        unsigned short port;
        unsigned int timeoutMs;
    };
    struct ConnectResult {
        int handle;
        unsigned int ip;
        unsigned short port;
        bool success;
        unsigned int netid;  // kInvalidNetid when the connect failed
    };

    explicit Network(NetworkConfig config = NetworkConfig());
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Null puts the network's own do-nothing callback back.
    void RegisterCallback(INetworkCallback* cb);
    void Start();
    // Stops the connect threads and the socket thread, and drops the events
    // not yet delivered. Connections stay open until Disconnect or the end.
    void Stop();
    // Main thread: delivers events to the current callback.
    void Update();

    bool Listen(unsigned short port, int backlog, unsigned int* outNetid, const char* ip);
    // Blocking connects. Addresses are dotted IPv4 text ("255.255.255.255"
    // does not parse) or a number in host byte order.
    bool Connect(const char* dotted, unsigned short port, unsigned int* outNetid, unsigned int timeoutMs);
    bool Connect(unsigned int ip, unsigned short port, unsigned int* outNetid, unsigned int timeoutMs);
    // Queues a connect for the connect threads; its result reaches OnConnect
    // in a later Update with the handle given here. The handle is used up
    // even when the request is refused (256 already waiting).
    bool ConnectAsyn(const char* dotted, unsigned short port, int* outHandle, unsigned int timeoutMs);
    bool ConnectAsyn(unsigned int ip, unsigned short port, int* outHandle, unsigned int timeoutMs);
    bool Send(unsigned int netid, const char* data, unsigned int len);
    void Disconnect(unsigned int netid);
    const char* GetPeerName(unsigned int netid);
    std::string GetErrorString() const;
    void CleanError();

    // Events waiting for Update now: socket events and connect results.
    unsigned int GetJobCount() const { return m_jobQueue.Count(); }
    unsigned int GetConnectResultCount() const { return m_connectResults.Count(); }
    // Bytes of received frames (with their jobs' overhead) not yet delivered.
    long long GetWaitingBytes() const { return m_basicNetwork.GetWaitingBytes(); }

    static constexpr unsigned int kConnectQueueSize = 256;
    static constexpr unsigned int kConnectThreadStack = 102400;
    // A lost signal delays a connect request by at most this.
    static constexpr unsigned long kConnectWaitMs = 1000;
    static constexpr unsigned int kUpdateBudgetUs = 8000;
    // Jobs run between two readings of the clock, less one.
    static constexpr int kJobsPerClockRead = 5;

private:
    static void* ConnectThread(void* self);
    void ConnectThreadHelper();
    void CheckConnectThreadStart();
    void StopConnectThreads();
    void DropJobs();

    NetworkConfig m_config;
    _ThreadQueue<Job*> m_jobQueue;
    BasicNetwork m_basicNetwork;
    INetworkCallback* m_callback;
    DefaultCallback m_defaultCallback;
    int m_nextHandle;
    _ThreadQueue<ConnectStruct> m_connectRequests;
    _ThreadQueue<ConnectResult> m_connectResults;
    Thread m_connectThreads[2];
    Event m_connectEvent;
    // Read by the connect threads on every round.
    std::atomic<bool> m_connectRunning;
};
