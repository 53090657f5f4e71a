// NetworkManager: the process-wide owner of the game's TCP client. It
// configures the Network for game traffic (512 queued jobs, bodies up to
// 1 MiB), passes the script front end's calls through to it and fans every
// network event out to the registered game-layer callbacks:
//
//   Network --INetworkCallback--> GsNetCallback --> callback 0, 1, ... (< 32)
//
// Host names are resolved on the calling thread before the Network sees
// them, so even an asynchronous connect by name waits for the resolver.
//
// Main thread only, like the Network's Update that drives the callbacks.
#pragma once

#include <string>

#include "enginesrc/basicnetwork/inetworkcallback.h"
#include "enginesrc/basicnetwork/network.h"
#include "enginesrc/ienginenetcallback.h"

class NetworkManager;

// The Network's one callback while the manager runs: each event goes to every
// registered callback in registration order.
class GsNetCallback : public INetworkCallback {
public:
    explicit GsNetCallback(NetworkManager* manager) : m_manager(manager) {}
    void OnAccept(unsigned short listenPort, unsigned int netid, unsigned int ip,
                  unsigned short port) override;
    void OnRecv(unsigned int netid, const char* data, unsigned int len) override;
    void OnDisconnect(unsigned int netid) override;
    void OnConnect(bool ok, int handle, unsigned int netid, unsigned int ip,
                   unsigned short port) override;

private:
    NetworkManager* m_manager;
};

class NetworkManager {
public:
    // A game connection never has more than this many events in flight
    // between the socket thread and a frame's Update.
    static constexpr unsigned int kJobQueueCapacity = 512;
    static constexpr unsigned int kMaxMessageSize = 1048576;
    static constexpr int kMaxCallbacks = 32;

    // Makes the manager on first use.
    static NetworkManager* GetSingleton();

    NetworkManager();
    ~NetworkManager();
    NetworkManager(const NetworkManager&) = delete;
    NetworkManager& operator=(const NetworkManager&) = delete;

    // Appends cb; once kMaxCallbacks are registered further ones are ignored
    // (with a log line). A callback stays registered for the manager's life.
    void RegisterCallback(IEngineNetCallback* cb);

    // Puts the manager's own callback (back) on the Network, then starts it:
    // a network stopped and started again delivers to the callbacks as before.
    void Start();
    void Update();
    // Stops the Network and detaches the callbacks: until the next Start the
    // network's events go to its do-nothing default.
    void Stop();

    // For a manager let go of from inside its own Update (a script handler
    // dropping the connection): from now on it delivers nothing, the events
    // still queued going to the network's do-nothing default, and it is no
    // longer the process's manager, so GetSingleton makes a new one. The
    // caller deletes it once that Update has returned.
    void Retire();

    bool Listen(unsigned short port, int backlog, unsigned int* outNetid, const char* ip);
    // ip in host byte order.
    bool Connect(unsigned int ip, unsigned short port, unsigned int* outNetid, unsigned int timeoutMs);
    bool ConnectAsyn(unsigned int ip, unsigned short port, int* outHandle, unsigned int timeoutMs);
    // A host name or dotted text, resolved here to its first IPv4 address;
    // false without touching the Network when it does not resolve.
    bool Connect(const char* host, unsigned short port, unsigned int* outNetid, unsigned int timeoutMs);
    bool ConnectAsyn(const char* host, unsigned short port, int* outHandle, unsigned int timeoutMs);
    bool Send(unsigned int netid, const char* data, unsigned int len);
    void Disconnect(unsigned int netid);
    const char* GetPeerName(unsigned int netid);
    std::string GetErrorString();
    void CleanError();

    // For the callback fan-out and the tests.
    int GetCallbackCount() const { return m_callbackCount; }
    IEngineNetCallback* GetCallback(int index) const { return m_callbacks[index]; }
    Network* GetNetwork() { return m_network; }

private:
    NetworkConfig m_config;
    Network* m_network;
    GsNetCallback* m_gsCallback;
    IEngineNetCallback* m_callbacks[kMaxCallbacks];
    int m_callbackCount;
};
