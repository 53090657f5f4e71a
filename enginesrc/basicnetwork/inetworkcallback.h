// INetworkCallback: the receiver of the TCP client's events. Network::Update
// calls it on the main thread only. Addresses and ports are in host byte
// order. A failed asynchronous connect carries the net id kInvalidNetid.
#pragma once

class INetworkCallback {
public:
    virtual ~INetworkCallback() {}
    virtual void OnAccept(unsigned short listenPort, unsigned int netid, unsigned int ip,
                          unsigned short port) = 0;
    // data is valid only during the call.
    virtual void OnRecv(unsigned int netid, const char* data, unsigned int len) = 0;
    virtual void OnDisconnect(unsigned int netid) = 0;
    virtual void OnConnect(bool ok, int handle, unsigned int netid, unsigned int ip,
                           unsigned short port) = 0;
};

// Takes every event and does nothing: what a network delivers to while no
// one listens, so that its queues still drain.
class DefaultCallback : public INetworkCallback {
public:
    void OnAccept(unsigned short, unsigned int, unsigned int, unsigned short) override {}
    void OnRecv(unsigned int, const char*, unsigned int) override {}
    void OnDisconnect(unsigned int) override {}
    void OnConnect(bool, int, unsigned int, unsigned int, unsigned short) override {}
};
