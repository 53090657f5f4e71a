/*
 * Keeps one process-wide NetworkManager. It builds a Network from its own queue and message
 * limits, attaches a GsNetCallback to it, and passes each network event to the registered game
 * callbacks in registration order. Calls from the game pass straight to the Network, except that
 * host names are first resolved here to dotted IPv4 text. Stop detaches the fan-out callback and
 * Start attaches it again, so the game callbacks receive nothing in between. StopAtExit is
 * registered through CCAddWorkerStop when the process's manager starts or begins an asynchronous
 * connect.
 */
#include "enginesrc/networkmanager.h"

#include <arpa/inet.h>

#include <cstdio>

#include "enginesrc/common/platform/socket/pisocket.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/CCWorkerStops.h"

namespace {

// GetSingleton sets this pointer; the destructor and Retire clear it when it names them.
// StopAtExit and the worker-stop registrations act only on the manager held here.
NetworkManager* s_network_mgr = nullptr;

// The first IPv4 address of host as dotted text; false when none resolves.
// The port goes to the resolver as its service, printed as a number.
bool ResolveHost(const char* host, unsigned short port, char (&dotted)[INET_ADDRSTRLEN]) {
    if (host == nullptr) return false;
    char service[16];
    // A port of 8080 becomes the service text "8080"; 16 bytes hold any unsigned short.
    std::snprintf(service, sizeof service, "%d", port);
    sockaddr_in addr{};
    // This asks for at most one address, so a result below one means the name did not resolve.
    if (PISocket::GetIPList(host, service, &addr, 1) < 1) {
        kite::CCLog(kite::kLogWarning, "NetworkManager: host \"%s\" does not resolve", host);
        return false;
    }
    // A conversion failure here also returns false, but without a log line.
    return inet_ntop(AF_INET, &addr.sin_addr, dotted, sizeof dotted) != nullptr;
}

}  // namespace

void GsNetCallback::OnAccept(unsigned short listenPort, unsigned int netid, unsigned int ip,
                             unsigned short port) {
    // Count and slot are read from the manager on each pass. A callback that calls Retire sets the
    // count to 0, so the loop ends at once and later callbacks get nothing.
    for (int i = 0; i < m_manager->GetCallbackCount(); ++i)
        m_manager->GetCallback(i)->OnAccept(listenPort, netid, ip, port);
}

void GsNetCallback::OnRecv(unsigned int netid, const char* data, unsigned int len) {
    // Bodies are bounded by the manager's largest message, far below INT_MAX.
    const int length = static_cast<int>(len);
    for (int i = 0; i < m_manager->GetCallbackCount(); ++i)
        m_manager->GetCallback(i)->OnRecv(netid, data, length);
}

void GsNetCallback::OnDisconnect(unsigned int netid) {
    for (int i = 0; i < m_manager->GetCallbackCount(); ++i) m_manager->GetCallback(i)->OnDisconnect(netid);
}

void GsNetCallback::OnConnect(bool ok, int handle, unsigned int netid, unsigned int ip,
                              unsigned short port) {
    for (int i = 0; i < m_manager->GetCallbackCount(); ++i)
        m_manager->GetCallback(i)->OnConnect(ok, handle, netid, ip, port);
}

NetworkManager* NetworkManager::GetSingleton() {
    // The manager is created on first use. Its constructor builds the Network but does not start
    // it, so Start is still needed.
    if (s_network_mgr == nullptr) s_network_mgr = new NetworkManager();
    return s_network_mgr;
}

NetworkManager::NetworkManager() : m_network(nullptr), m_gsCallback(nullptr), m_callbackCount(0) {
    // These limits are set before the Network is constructed, because the Network is built from
    // m_config.
    m_config.jobQueueCapacity = kJobQueueCapacity;
    m_config.maxMessageSize = kMaxMessageSize;
    for (IEngineNetCallback*& cb : m_callbacks) cb = nullptr;
    m_gsCallback = new GsNetCallback(this);
    m_network = new Network(m_config);
    // The constructor attaches the fan-out callback here, and Start attaches it again after any
    // Stop.
    m_network->RegisterCallback(m_gsCallback);
}

NetworkManager::~NetworkManager() {
    // The Network first: its threads stop before the callback goes away.
    delete m_network;
    delete m_gsCallback;
    // The singleton is cleared only when it is this manager. Deleting a retired manager therefore
    // leaves a newer singleton in place.
    if (s_network_mgr == this) s_network_mgr = nullptr;
}

void NetworkManager::RegisterCallback(IEngineNetCallback* cb) {
    if (cb == nullptr) return;
    // Slots fill in order and are never freed, so once kMaxCallbacks are in use every later
    // registration is refused.
    if (m_callbackCount >= kMaxCallbacks) {
        kite::CCLog(kite::kLogWarning, "NetworkManager: callback ignored, %d already registered", kMaxCallbacks);
        return;
    }
    m_callbacks[m_callbackCount++] = cb;
}

namespace {

// The process's manager stops with the director, before the client log
// closes: its socket and connect threads log, and their events would reach
// game callbacks that are going.
void StopAtExit() {
    if (s_network_mgr) s_network_mgr->Stop();
}

}  // namespace

void NetworkManager::Start() {
    // The callback is attached again here because Stop removed it, so a restarted network delivers
    // to the same callbacks.
    m_network->RegisterCallback(m_gsCallback);
    m_network->Start();
    if (s_network_mgr == this) kite::CCAddWorkerStop(StopAtExit);
}

void NetworkManager::Update() { m_network->Update(); }

void NetworkManager::Stop() {
    m_network->Stop();
    // The callback is detached only after the Network has stopped.
    m_network->RegisterCallback(nullptr);
}

void NetworkManager::Retire() {
    m_network->RegisterCallback(nullptr);
    // Clearing the count also ends any GsNetCallback loop still running over the callbacks.
    m_callbackCount = 0;
    if (s_network_mgr == this) s_network_mgr = nullptr;
}

bool NetworkManager::Listen(unsigned short port, int backlog, unsigned int* outNetid, const char* ip) {
    return m_network->Listen(port, backlog, outNetid, ip);
}

bool NetworkManager::Connect(unsigned int ip, unsigned short port, unsigned int* outNetid,
                             unsigned int timeoutMs) {
    return m_network->Connect(ip, port, outNetid, timeoutMs);
}

bool NetworkManager::ConnectAsyn(unsigned int ip, unsigned short port, int* outHandle, unsigned int timeoutMs) {
    // The connect threads start with the first request.
    if (s_network_mgr == this) kite::CCAddWorkerStop(StopAtExit);
    return m_network->ConnectAsyn(ip, port, outHandle, timeoutMs);
}

bool NetworkManager::Connect(const char* host, unsigned short port, unsigned int* outNetid,
                             unsigned int timeoutMs) {
    char dotted[INET_ADDRSTRLEN];
    // Resolution happens on this thread and may block. On failure the Network is not called.
    if (!ResolveHost(host, port, dotted)) return false;
    return m_network->Connect(dotted, port, outNetid, timeoutMs);
}

bool NetworkManager::ConnectAsyn(const char* host, unsigned short port, int* outHandle,
                                 unsigned int timeoutMs) {
    char dotted[INET_ADDRSTRLEN];
    if (!ResolveHost(host, port, dotted)) return false;
    if (s_network_mgr == this) kite::CCAddWorkerStop(StopAtExit);
    return m_network->ConnectAsyn(dotted, port, outHandle, timeoutMs);
}

bool NetworkManager::Send(unsigned int netid, const char* data, unsigned int len) {
    return m_network->Send(netid, data, len);
}

void NetworkManager::Disconnect(unsigned int netid) { m_network->Disconnect(netid); }

const char* NetworkManager::GetPeerName(unsigned int netid) { return m_network->GetPeerName(netid); }

std::string NetworkManager::GetErrorString() { return m_network->GetErrorString(); }

void NetworkManager::CleanError() { m_network->CleanError(); }
