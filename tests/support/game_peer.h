// GamePeer: a game server stand-in on 127.0.0.1 for the TCP client's tests,
// the echo tool and the benchmark. It speaks the client's frames
// (u32 little-endian body length, then the body) over plain blocking
// sockets, and every wait it makes is bounded.
//
// Two ways to use it: a test accepts one connection and scripts the server
// side by hand (odd splits, coalesced frames, the policy request, a close in
// the middle of a frame); or StartEcho runs a thread that accepts every
// connection and writes back every byte it reads.
//
// Plain POSIX and the standard library only, so tools can build it too.
#pragma once

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace kite {
namespace test {

// Header and body of one frame.
std::string Frame(const std::string& body);
// A body of n bytes whose content depends on seed and position, so that a
// shifted, cut or mixed-up body shows.
std::string PatternBody(size_t n, unsigned int seed);

// The server side of one accepted connection; closed on destruction.
class PeerConnection {
public:
    explicit PeerConnection(int fd);
    ~PeerConnection();
    PeerConnection(const PeerConnection&) = delete;
    PeerConnection& operator=(const PeerConnection&) = delete;

    int fd() const { return m_fd; }
    // Writes every byte within timeoutMs.
    bool Write(const std::string& bytes, int timeoutMs = 10000);
    // One write per byte with pauseMs between them, so that the client
    // reads them in as many pieces.
    bool WriteBytewise(const std::string& bytes, int pauseMs = 1);
    bool ReadExact(size_t n, std::string* out, int timeoutMs = 10000);
    bool ReadFrame(std::string* body, int timeoutMs = 10000);
    // True once the client has closed the connection (end of stream or
    // reset) within timeoutMs; bytes still arriving are discarded.
    bool WaitClosed(int timeoutMs = 5000);
    // Bytes the kernel holds unread for this side.
    int Unread() const;
    void Close();

private:
    int m_fd;
};

class GamePeer {
public:
    // Listens on 127.0.0.1, port chosen by the system.
    GamePeer();
    ~GamePeer();
    GamePeer(const GamePeer&) = delete;
    GamePeer& operator=(const GamePeer&) = delete;

    bool ok() const { return m_listenFd >= 0; }
    unsigned short Port() const { return m_port; }
    // The next connection, or null after timeoutMs.
    std::unique_ptr<PeerConnection> Accept(int timeoutMs = 5000);
    // From now on a thread accepts and echoes every connection until the
    // peer is destroyed. With dropFirst, the first that many connections
    // are closed as soon as they are accepted, as a server that is
    // restarting does.
    void StartEcho(int dropFirst = 0);

private:
    void EchoLoop(int dropFirst);

    int m_listenFd;
    unsigned short m_port;
    std::atomic<bool> m_stop;
    std::thread m_echo;
};

}  // namespace test
}  // namespace kite
