// BasicNetworkHandler: one socket in the socket thread's connection table.
// The table calls its events on the socket thread only: OnCanRead and
// OnCanWrite when select reports the socket ready, OnClose when the entry is
// closed. Two kinds exist: TcpHandler (type 0) and ListenHandler (type 1).
#pragma once

class BasicNetwork;

// The net id of no connection: what a refused Add or a failed asynchronous
// connect gives.
constexpr unsigned int kInvalidNetid = 0xFFFFFFFFu;

class BasicNetworkHandler {
public:
    enum : unsigned char { kTypeTcp = 0, kTypeListen = 1 };

    BasicNetworkHandler(int socket, unsigned char type)
        : m_network(nullptr), m_socket(socket), m_netid(0), m_type(type) {}
    virtual ~BasicNetworkHandler() {}
    BasicNetworkHandler(const BasicNetworkHandler&) = delete;
    BasicNetworkHandler& operator=(const BasicNetworkHandler&) = delete;

    virtual void OnCanRead() {}
    virtual void OnCanWrite() {}
    virtual void OnClose() {}

    void SetBasicNetwork(BasicNetwork* network) { m_network = network; }
    void SetNetid(unsigned int netid) { m_netid = netid; }
    int GetSocket() const { return m_socket; }
    unsigned char GetType() const { return m_type; }
    unsigned int GetNetid() const { return m_netid; }

protected:
    BasicNetwork* m_network;  // null until the handler is in a table
    int m_socket;             // -1 once closed
    unsigned int m_netid;
    unsigned char m_type;
};
