// Jobs: the events of the socket thread, made there and run (then deleted)
// on the main thread by Network::Update.
//
// The result of an asynchronous connect is a job too, made on a connect
// thread and put in the queue by the socket thread at the moment the new
// connection joins its table: every event of a net id then reaches the main
// thread after the connect result that named it, through the one queue.
//
// A disconnect is the last job of its net id: the connection table holds
// the id until the job has run on the main thread (or been dropped), so the
// id names no other connection before the main thread has heard this one
// go.
//
// Each job class takes its objects from a pool of its own with a lock of its
// own, because allocation and release happen on different threads.
#pragma once

#include <cstddef>

#include "enginesrc/basicnetwork/basicnetworkhandler.h"
#include "enginesrc/common/memory/classmempool.h"
#include "enginesrc/common/memory/msgmem.h"

class BasicNetwork;
class INetworkCallback;
class JobConnect;

class Job {
public:
    virtual ~Job() {}
    virtual void Invoke(INetworkCallback* cb) = 0;
    // What the job counts against the socket thread's cap on waiting jobs.
    virtual long long WaitingBytes() const { return 0; }
    // The connect result this job is, or null.
    virtual JobConnect* AsConnect() { return nullptr; }
    // The net id this job is the last event of (a disconnect's), which the
    // table gives back once the job has run or been dropped; kInvalidNetid
    // for the others.
    virtual unsigned int ClosedNetid() const { return kInvalidNetid; }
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
    unsigned int ClosedNetid() const override { return m_netid; }

private:
    unsigned int m_netid;
};

// The outcome of one asynchronous connect: made on a connect thread, given
// its net id by the socket thread when the connection joins the table (or
// kInvalidNetid when the connect failed or the table refused it).
class JobConnect : public Job {
public:
    KITE_MEM_POOL_DECLARE();

    JobConnect(int handle, unsigned int ip, unsigned short port);
    void SetNetid(unsigned int netid) { m_netid = netid; }
    bool Ok() const;
    unsigned int Netid() const { return m_netid; }
    int Handle() const { return m_handle; }
    void Invoke(INetworkCallback* cb) override;
    JobConnect* AsConnect() override { return this; }

private:
    int m_handle;
    unsigned int m_ip;  // host byte order
    unsigned short m_port;
    unsigned int m_netid;
};
