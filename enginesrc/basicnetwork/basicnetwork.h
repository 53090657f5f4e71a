// BasicNetwork: the socket thread of the game's TCP client and its connection
// table.
//
// One thread serves every socket with one select: each pass it closes the
// connections that were asked to close, hands the jobs its handlers made to
// the main thread's job queue, adds the connections the connect threads
// made, waits at most 10 ms for readiness and lets each ready handler read,
// then write. A socket is in the write set only while bytes are queued on it
// (its pending write count is above 0).
//
// Wake-ups: an eventfd sits in the read set, so a send that puts a socket in
// the write set, an Add, a posted connect, a Remove or Stop ends the wait at
// once; the 10 ms time-out and the 100 ms idle wait (no handler in the
// table) are only upper bounds. The main thread also wakes the thread after
// draining jobs while the thread waits for room (job queue full, or reading
// held back).
//
// Fair reads and back-pressure: a connection reads at most kReadBudgetBytes
// per pass, and every pass hands its jobs over, so a flooding peer cannot
// starve the main thread or other connections. Received jobs not yet
// delivered are counted in bytes (body plus kJobOverheadBytes); past
// kMaxWaitingBytes no connection is read until the main thread drains, and
// the peer is slowed by TCP itself. Frames are never dropped or reordered.
//
// Any thread may Add, Remove and SendPackage; closing always happens on the
// socket thread, so a handler is never destroyed while one of its events
// runs, and every close makes its disconnect job there.
//
// Asynchronous connects: a connect thread does not Add its connection; it
// posts it with its result (PostConnect), and the socket thread adds it and
// queues the result in one step, before it ever reads the socket. So the
// main thread learns a net id from its connect result before any receive or
// disconnect of it: the one job queue keeps the order in which the socket
// thread made them. While the socket thread is stopped the main thread does
// that step (Update).
//
// Net ids are handed on only once heard gone. Closing a connection holds
// its id in the table (neither used nor free) until its disconnect job has
// run on the main thread or been dropped; the Network then returns the id
// (JobFinished), and the next Add takes the returned ids in and may reuse
// them, the most recently returned first. A blocking connect or listen made
// while the old connection's disconnect still waits, or a connect the
// socket thread adds meanwhile, gets another id; so every event the main
// thread hears under an id is that id's one connection's, and a Send or
// Remove that a script aims at a closed connection finds nothing. Removes
// still waiting for a returned id are dropped as it is taken in: they were
// meant for the connection that had it.
//
// Limits on Linux: the select sets hold descriptors 0 to 1023. A handler
// whose socket does not fit is refused by Add (socket closed, logged), so a
// connect or listen fails and an accepted connection is dropped.
//
// Locks: the table lock guards the table, the pending write counts, the
// master sets and the highest descriptor; the removal lock only the removal
// list; the return lock only the returned ids; the error lock only the error
// text. The table lock is taken before a handler's send lock, the removal
// lock and the return lock, never after them.
#pragma once

#include <sys/select.h>

#include <atomic>
#include <deque>
#include <string>
#include <vector>

#include "enginesrc/basicnetwork/basicnetworkhandler.h"
#include "enginesrc/basicnetwork/raobjlist.h"
#include "enginesrc/basicnetwork/threadqueue.h"
#include "enginesrc/common/platform/thread/mutex.h"
#include "enginesrc/common/platform/thread/thread.h"

class Job;
class JobConnect;

class BasicNetwork {
public:
    struct RegisterTableItem {
        BasicNetworkHandler* handler;  // owned by the table
        // Bytes queued on the connection that the socket thread has not
        // finished sending.
        int pendingWrite;
    };

    explicit BasicNetwork(_ThreadQueue<Job*>* jobQueue);
    ~BasicNetwork();
    BasicNetwork(const BasicNetwork&) = delete;
    BasicNetwork& operator=(const BasicNetwork&) = delete;

    void Start();
    // Wakes the socket thread and waits for it to finish its pass.
    void Stop();
    bool IsRunning() const { return !m_stopped.load(std::memory_order_relaxed); }

    // Takes ownership of handler and returns its net id. A handler whose
    // socket cannot be watched (negative, or past the select sets) or that
    // finds no room is destroyed, and the result is kInvalidNetid.
    unsigned int Add(BasicNetworkHandler* handler);
    // Asks the socket thread to close the connection in its next pass.
    void Remove(unsigned int netid);
    // Queues one frame on a TCP connection. False for an unknown net id, a
    // listening socket, or a frame that cannot be queued.
    bool SendPackage(unsigned int netid, const char* data, unsigned int len);
    bool RegisterWrite(unsigned int netid, int n);
    bool UnregisterWrite(unsigned int netid, int n);
    // Dotted IPv4 text of the peer, in a buffer of the calling thread that
    // its next call overwrites; null when unknown.
    const char* GetPeerName(unsigned int netid);

    // A connect thread's finished connect: the connection (null when the
    // connect failed) and its result. Any thread; false, with both still
    // the caller's, when kConnectsWaiting are already waiting.
    bool PostConnect(BasicNetworkHandler* handler, JobConnect* result);
    // Posted connects not yet added and queued as jobs.
    unsigned int GetConnectsWaiting() const { return m_connects.Count(); }
    // Main thread, while the socket thread is stopped (or never started):
    // adds the posted connects and queues their results, as the socket
    // thread would, behind any job still waiting for room in the queue.
    void AdoptConnectsWhileStopped();
    // While the socket thread is stopped: the jobs it made that the job
    // queue had no room for, oldest first, now the caller's.
    std::deque<Job*> TakePendingJobs();

    // Socket thread only (handlers during their events).
    void PushJob(Job* job);
    // Any thread: a job made by PushJob has left the queue (delivered or
    // dropped); its bytes no longer count against kMaxWaitingBytes.
    void JobTaken(const Job* job);
    // Any thread, once a job taken from the queue has run or been dropped: a
    // disconnect's net id goes back for reuse (ReturnNetid).
    void JobFinished(const Job* job);
    // Any thread: every event of the closed connection that had netid has
    // been delivered or dropped, so the next Add may hand the id on. An id
    // that is not held is ignored when taken in.
    void ReturnNetid(unsigned int netid);
    // Closed connections whose ids are still held.
    unsigned int GetHeldNetids();
    // Main thread, after taking jobs: wakes the socket thread when it waits
    // for room.
    void NotifyDrained();
    // Ends the socket thread's current wait; any thread.
    void Wake();
    // Bytes of received jobs not yet taken.
    long long GetWaitingBytes() const { return m_waitingBytes.load(std::memory_order_relaxed); }

    // The last socket error of any connection, kept until cleaned.
    std::string GetErrorString() const;
    void SetErrorString(const char* text);
    void CleanErrorString();

    // For checks: the entry's pending write count (-1 without an entry) and
    // whether its socket is in the master write set.
    int GetPendingWrite(unsigned int netid);
    bool IsWriteRegistered(unsigned int netid);

    static constexpr int kErrorTextSize = 256;
    // The two handler lists of one socket-thread pass.
    static constexpr int kPollListSize = 32768;
    // select's time-out, and the sleep of a pass with nothing to watch.
    static constexpr int kSelectTimeoutUs = 10000;
    static constexpr int kIdleSleepMs = 100;
    // Lengthens (or restores) both waits of every socket thread, so that a
    // check can tell a wake-up from a time-out without a clock: with waits
    // longer than its deadline, only a wake-up gets a frame out in time.
    static void SetWaitLimitsForTest(int selectTimeoutUs, int idleSleepMs);
    // What one connection may read in one pass: enough for a few large
    // frames, small enough that the jobs of a flood reach the main thread
    // every pass.
    static constexpr int kReadBudgetBytes = 256 * 1024;
    // Received jobs waiting for the main thread, in bytes; past it reading
    // pauses. Far above a game's normal traffic, well below what a flood
    // could pile up.
    static constexpr long long kMaxWaitingBytes = 64LL * 1024 * 1024;
    // Jobs a read makes before it hands them over without waiting for the
    // end of the pass.
    static constexpr size_t kHandOverJobs = 1024;
    // What a job costs beyond its body: the job object, the body's
    // allocation header and its slot in a queue.
    static constexpr long long kJobOverheadBytes = 128;
    // Finished connects waiting for the socket thread: as many as the
    // connect requests that may wait; more make the connect threads wait.
    static constexpr unsigned int kConnectsWaiting = 256;
    // Net ids in the table, open or held: 64 times the sockets select can
    // watch. Only a main thread tens of thousands of closes behind (a
    // listener taking connections while nobody calls Update) reaches it;
    // new connections are then refused, which keeps the table and the
    // disconnects waiting for the main thread from growing without end.
    static constexpr unsigned int kMaxNetids = 65536;

private:
    static void* ThreadFunc(void* self);
    void WorkFunc();
    void DeleteDirtySocket();
    void PushJobToInvoke();
    // Adds posted connects and queues their results while no job of the
    // socket thread waits for room in the job queue (so that a full queue
    // holds the connects back in theirs, and their threads with them).
    // The socket thread, or the main thread while that one is stopped.
    void AdoptConnects();
    // Adds the handler to the table: its net id, or kInvalidNetid with the
    // handler destroyed.
    unsigned int Insert(BasicNetworkHandler* handler);
    // Frees the returned ids for reuse and drops the removes still aimed at
    // them. Needs the table lock held.
    void TakeBackNetids_locked();
    void PollSocket(BasicNetworkHandler** readList, int readCapacity, int* readCount,
                    BasicNetworkHandler** writeList, int writeCapacity, int* writeCount);
    void Clear();
    void DrainWake();
    bool ReadingPaused() const { return m_waitingBytes.load(std::memory_order_relaxed) >= kMaxWaitingBytes; }

    // These need the table lock held.
    void InitSocket_locked();
    void ReleaseSocket_locked() { InitSocket_locked(); }
    void AddSocket_locked(int fd);
    void RemoveSocket_locked(int fd);
    void RegisterSocketWrite_locked(int fd) { FD_SET(fd, &m_masterWrite); }
    void UnregisterSocketWrite_locked(int fd) { FD_CLR(fd, &m_masterWrite); }
    int GetSocketFd_locked();

    char m_errorText[kErrorTextSize];
    mutable Mutex m_errorLock;
    RAObjList<RegisterTableItem> m_table;
    Mutex m_tableLock;
    std::vector<unsigned int> m_removeList;
    Mutex m_removeLock;
    // Held ids whose connections' last events are through, waiting for the
    // next Add; at most one entry per held id.
    std::vector<unsigned int> m_returnedIds;
    Mutex m_returnLock;
    Thread m_thread;
    // Written by the thread that starts and stops, read by the socket thread
    // once per pass.
    std::atomic<bool> m_stopped;
    std::deque<Job*> m_pendingJobs;  // socket thread only
    _ThreadQueue<Job*>* m_jobQueue;
    fd_set m_masterRead;
    fd_set m_masterWrite;
    int m_maxFd;
    fd_set m_workRead;   // socket thread only
    fd_set m_workWrite;  // socket thread only
    // The eventfd that ends the socket thread's wait (-1 when none could be
    // made: the thread then wakes by its time-outs only).
    int m_wakeFd;
    struct PostedConnect {
        BasicNetworkHandler* handler;  // null: the connect failed
        JobConnect* result;
    };
    _ThreadQueue<PostedConnect> m_connects;
    std::atomic<long long> m_waitingBytes;
    // Set by the socket thread while it waits for the main thread to take
    // jobs; the main thread wakes it once it has.
    std::atomic<bool> m_wantDrainWake;
};
