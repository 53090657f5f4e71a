// Jobs: the events of the socket thread, made there and run (then deleted)
// on the main thread by Network::Update.
//
// Each job class takes its objects from a pool of its own with a lock of its
// own, because allocation and release happen on different threads.
#pragma once

#include <cstddef>

#include "enginesrc/common/memory/classmempool.h"
#include "enginesrc/common/memory/msgmem.h"

class BasicNetwork;
class INetworkCallback;

class Job {
public:
    virtual ~Job() {}
    virtual void Invoke(INetworkCallback* cb) = 0;
    // What the job counts against the socket thread's cap on waiting jobs.
    virtual long long WaitingBytes() const { return 0; }
};

// One received frame; the job owns the body.
class JobRecv : public Job {
public:
    KITE_MEM_POOL_DECLARE();

    JobRecv(unsigned int netid, MsgMem* body, int length)
        : m_body(body), m_length(length), m_netid(netid) {}
    ~JobRecv() override { delete[] m_body; }
    void Invoke(INetworkCallback* cb) override;
    long long WaitingBytes() const override;

private:
    MsgMem* m_body;
    int m_length;
    unsigned int m_netid;
};

// A connection accepted by a listening socket.
class JobAccept : public Job {
public:
    KITE_MEM_POOL_DECLARE();

    JobAccept(unsigned int netid, int socket, unsigned short listenPort)
        : m_netid(netid), m_socket(socket), m_listenPort(listenPort) {}
    // Reads the peer's address and port from the socket.
    void Invoke(INetworkCallback* cb) override;

private:
    unsigned int m_netid;
    int m_socket;
    unsigned short m_listenPort;
};

// A connection or listening socket closed by the socket thread.
class JobDisconect : public Job {
public:
    KITE_MEM_POOL_DECLARE();

    explicit JobDisconect(unsigned int netid) : m_netid(netid) {}
    void Invoke(INetworkCallback* cb) override;

private:
    unsigned int m_netid;
};
