// CCNetManager: the script front end of the game's TCP client. Scripts drive
// it: sharedNetManager, Start, a connect, then Update once per frame, inside
// which received messages, disconnects and asynchronous connect results
// reach the scripts' handlers through the ProtocalAnalyzer, in the order the
// network made them: OnNetAsyncConnected names a connection before any
// OnNetRecv or OnNetDisconnect of it, even when its peer closed at once. A
// net id names one connection until its OnNetDisconnect has been delivered
// (or dropped by Stop); a connect or listen made before then gets another.
//
// Addresses given as numbers are IPv4 in host byte order (a.b.c.d is
// a*2^24 + b*2^16 + c*2^8 + d); host texts are resolved on the calling
// thread. Ids come back as ints, -1 meaning failure.
//
// The manager owns the network manager singleton: DeleteMe destroys both,
// and Protocal.Send then has nothing to send through until a new manager is
// made. Main thread only.
#pragma once

#include "kite/cocoa/CCObject.h"

class NetworkManager;
class ProtocalAnalyzer;

namespace kite {

class CCNetManager : public CCObject {
public:
    // Makes the manager (and the network manager) on first use.
    static CCNetManager* sharedNetManager();
    // Destroys the shared manager when there is one. From inside its Update
    // (a script handler) the manager stops delivering and leaves the scripts
    // at once, so the next sharedNetManager makes a new one; its objects go
    // when that Update returns.
    static void DeleteMe();

    CCNetManager();
    ~CCNetManager() override;

    // Registers the analyser with the network manager (once, however often
    // Start is called) and starts the network.
    void Start();
    void Update();
    void Stop();

    // The listening socket's net id, or -1.
    int Listen(unsigned short port, int backlog, const char* ip);
    // Blocking connects: the net id, or -1.
    int Connect(unsigned int ip, unsigned short port, unsigned int timeoutMs);
    int Connect(const char* host, unsigned short port, unsigned int timeoutMs);
    // The handle that the later OnNetAsyncConnected carries, or -1 when the
    // host did not resolve or the request was not queued.
    int ConnectAsyn(unsigned int ip, unsigned short port, unsigned int timeoutMs);
    int ConnectAsyn(const char* host, unsigned short port, unsigned int timeoutMs);
    // One frame whose body is the len bytes.
    bool Send(unsigned int netid, const char* data, unsigned int len);
    void Disconnect(unsigned int netid);
    // The peer's dotted IPv4 text, or null.
    const char* GetPeerName(unsigned int netid);

    ProtocalAnalyzer* GetAnalyzer() const { return m_pAnalyzer; }

private:
    NetworkManager* m_pNetworkManager;
    ProtocalAnalyzer* m_pAnalyzer;
    // A second registration would deliver every event to the scripts twice.
    bool m_bAnalyzerRegistered;
    int m_nUpdateDepth;
    bool m_bDeletePending;
};

}  // namespace kite
