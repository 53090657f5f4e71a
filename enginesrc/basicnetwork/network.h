// Network: the game's TCP client below the network manager.
//
// It owns the socket thread (BasicNetwork), the job queue through which the
// socket thread's events reach the main thread, and two connect threads that
// serve asynchronous connects:
//
//   ConnectAsyn --requests (256)--> 2 connect threads
//        --connection and result (256)--> socket thread
//   socket thread --jobs, connect results among them--> job queue
//        --Update--> callback   (main thread)
//
// A connect result travels as a job: the socket thread adds the connection
// to its table and queues the result in one step, so the callback hears of
// a net id's connect before any receive or disconnect of it, whatever the
// threads' timing. Update runs on the main thread and delivers the jobs in
// the order they were made, under a time budget of 8 ms (the clock read
// after every sixth job). Callbacks are only ever called from Update.
//
// A closed connection's net id is handed on only after Update has delivered
// its disconnect (or Stop dropped it): a connect or listen made while that
// disconnect waits, blocking or not, gets another id. So every event under
// an id is its one connection's, in order, and a Send or Disconnect aimed
// at a connection already closed reaches no other.
//
// Depends on the platform threads, PISocket and the message memory.
#pragma once

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "enginesrc/basicnetwork/basicnetwork.h"
#include "enginesrc/basicnetwork/inetworkcallback.h"
#include "enginesrc/basicnetwork/threadqueue.h"
#include "enginesrc/common/platform/thread/event.h"
#include "enginesrc/common/platform/thread/mutex.h"
#include "enginesrc/common/platform/thread/thread.h"

class Job;
class JobConnect;
class TcpHandler;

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

    explicit Network(NetworkConfig config = NetworkConfig());
    ~Network();
    Network(const Network&) = delete;
    Network& operator=(const Network&) = delete;

    // Null puts the network's own do-nothing callback back.
    void RegisterCallback(INetworkCallback* cb);
    // Starts the socket thread, and the connect threads when connect
    // requests wait (queued before a Stop, or since).
    void Start();
    // Stops the connect threads and the socket thread, and drops the events
    // not yet delivered but the connect results: those come with the next
    // Update, before anything else, so that no connection is left open that
    // nobody knows of. A connect a connect thread had taken is finished
    // first and its result kept likewise; the requests not yet taken wait
    // for Start (or a ConnectAsyn). So every request is answered once,
    // however many Stops it waits through. The ids of closed connections
    // whose disconnects are dropped come back for reuse. Connections stay
    // open until Disconnect or the end.
    void Stop();
    // Main thread: delivers events to the current callback. While the
    // socket thread is stopped it takes in the finished connects itself.
    void Update();

    bool Listen(unsigned short port, int backlog, unsigned int* outNetid, const char* ip);
    // Blocking connects. Addresses are dotted IPv4 text ("255.255.255.255"
    // does not parse) or a number in host byte order.
    bool Connect(const char* dotted, unsigned short port, unsigned int* outNetid, unsigned int timeoutMs);
    bool Connect(unsigned int ip, unsigned short port, unsigned int* outNetid, unsigned int timeoutMs);
    // Queues a connect for the connect threads, starting them if need be
    // (stopped or not: while the socket thread is stopped, Update takes the
    // finished connects in); its result reaches OnConnect once, in a later
    // Update, with the handle given here, before any other event of its net
    // id. The handle is used up even when the request is refused (256
    // already waiting).
    bool ConnectAsyn(const char* dotted, unsigned short port, int* outHandle, unsigned int timeoutMs);
    bool ConnectAsyn(unsigned int ip, unsigned short port, int* outHandle, unsigned int timeoutMs);
    bool Send(unsigned int netid, const char* data, unsigned int len);
    void Disconnect(unsigned int netid);
    const char* GetPeerName(unsigned int netid);
    std::string GetErrorString() const;
    void CleanError();

    // Events waiting for Update now: socket events and the connect results
    // queued among them (or kept through a Stop).
    unsigned int GetJobCount() const { return m_jobQueue.Count() + static_cast<unsigned int>(m_kept.size()); }
    // Finished connects the socket thread has not yet taken in: their
    // results are not among the jobs yet.
    unsigned int GetConnectResultCount() const { return m_basicNetwork.GetConnectsWaiting(); }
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
    // With the socket thread stopped: drops the jobs not yet delivered,
    // keeping the connect results among them.
    void DropJobs();
    // With the connect threads and the socket thread stopped: adds the
    // connections the connect threads could not post and keeps their
    // results.
    void KeepUnposted();
    // The connection of one connect, or null when it failed.
    TcpHandler* OpenConnection(unsigned int ip, unsigned short port, unsigned int timeoutMs);

    NetworkConfig m_config;
    _ThreadQueue<Job*> m_jobQueue;
    BasicNetwork m_basicNetwork;
    INetworkCallback* m_callback;
    DefaultCallback m_defaultCallback;
    int m_nextHandle;
    _ThreadQueue<ConnectStruct> m_connectRequests;
    // Connect results taken out of the job queue by a Stop, oldest first,
    // then those the connect threads could not post; main thread only.
    std::deque<Job*> m_kept;
    // A connect a stopping connect thread finished while the socket thread
    // had no room for it (kConnectsWaiting posted already).
    struct Unposted {
        TcpHandler* connection;  // null: the connect failed
        JobConnect* result;
    };
    // At most one per connect thread, with room for that reserved.
    std::vector<Unposted> m_unposted;
    Mutex m_unpostedLock;
    Thread m_connectThreads[2];
    Event m_connectEvent;
    // Read by the connect threads on every round.
    std::atomic<bool> m_connectRunning;
};
