// IEngineNetCallback: a game-layer receiver of network events, registered
// with the NetworkManager. Events arrive on the main thread, inside
// NetworkManager::Update, in the order the network produced them. Addresses
// and ports are in host byte order; a failed asynchronous connect carries the
// net id kInvalidNetid.
#pragma once

class IEngineNetCallback {
public:
    virtual ~IEngineNetCallback() {}
    virtual void OnAccept(unsigned short listenPort, unsigned int netid, unsigned int ip,
                          unsigned short port) = 0;
    // data holds len bytes (one frame body) and is valid only during the call.
    virtual void OnRecv(unsigned int netid, const char* data, int len) = 0;
    virtual void OnDisconnect(unsigned int netid) = 0;
    virtual void OnConnect(bool ok, int handle, unsigned int netid, unsigned int ip,
                           unsigned short port) = 0;
};
