// PISocket: static wrappers over BSD sockets for the network's TCP client, its
// socket thread and the HTTP requester.
//
// Addresses are 16-byte IPv4 socket addresses throughout; name resolution asks
// for IPv4 only. Every wrapper hands back the system call's result unchanged
// (-1 on failure, the reason in Errno()) and never logs: callers decide what a
// failure means. The timed Connect is the one place that waits, and it never
// leaves a socket open when it fails.
#pragma once

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>

class PISocket {
public:
    // Ignores SIGPIPE, so a write to a closed peer fails with EPIPE instead
    // of ending the process.
    static int Startup();
    static int Cleanup();

    static int Socket(int family, int type, int protocol);
    // A negative descriptor is not passed to the system: 0.
    static int Close(int fd);
    static int Connect(int fd, const sockaddr* addr);
    static int Shutdown(int fd, int how);
    static int Bind(int fd, const sockaddr* addr);
    static int Listen(int fd, int backlog);
    static int Accept(int fd, sockaddr* peer);
    static int Errno();

    static int Send(int fd, const void* data, int len, int flags);
    static int Recv(int fd, void* data, int len, int flags);
    // One send of `count` pieces in order (sendmsg), so a queue of blocks
    // goes out without first being copied into one buffer.
    static int SendV(int fd, const iovec* parts, int count, int flags);
    static int SendTo(int fd, const void* data, int len, int flags, const sockaddr* to);
    static int RecvFrom(int fd, void* data, int len, int flags, sockaddr* from);

    static int Ioctl(int fd, long request, unsigned long* arg);
    static int SetSockopt(int fd, int level, int name, const char* value, int len);
    static int GetSockopt(int fd, int level, int name, char* value, int* len);
    static int SockName(int fd, sockaddr_in* addr);
    static int PeerName(int fd, sockaddr_in* addr);

    // The system's text for an error number; with a null buffer it goes into
    // one static 1024-byte buffer (not thread-safe in that form).
    static char* GetErrStr(int err, char* buf, int size);

    // Resolves host and service to at most `max` IPv4 addresses, in the
    // resolver's order. An empty or null service means none. 0 on failure.
    static int GetIPList(const char* host, const char* service, sockaddr_in* out, int max);
    // Dotted text of the host's first IPv4 address, cut to size - 1 bytes.
    static bool HostnameToIPStr(const char* host, char* buf, int size);

    // Opens a non-blocking TCP socket and connects it, waiting at most
    // `timeoutMs`. Returns the connected socket (still non-blocking) or -1.
    static int Connect(const sockaddr* addr, unsigned int timeoutMs);
    // The same for dotted IPv4 text and a port in host byte order.
    static int Connect(const char* ip, unsigned short port, unsigned int timeoutMs);
};
