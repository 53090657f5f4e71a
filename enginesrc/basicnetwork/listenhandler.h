// ListenHandler: a listening socket in the socket thread's table. Each
// connection it accepts becomes a TcpHandler in the same table, announced to
// the main thread by an accept job.
#pragma once

#include "enginesrc/basicnetwork/basicnetworkhandler.h"

class ListenHandler : public BasicNetworkHandler {
public:
    explicit ListenHandler(int maxMessageSize);
    ~ListenHandler() override;

    // Binds a non-blocking listening socket to port on the dotted address ip
    // (any address when ip is null or does not parse). Returns the socket,
    // the existing one when already listening, or -1.
    int Listen(unsigned short port, int backlog, const char* ip);
    void Close();

    // Accepts every waiting connection.
    void OnCanRead() override;
    void OnClose() override { Close(); }

    unsigned short GetPort() const { return m_port; }

private:
    unsigned short m_port;  // 0 while closed
    int m_maxMessageSize;   // handed to every accepted connection
};
