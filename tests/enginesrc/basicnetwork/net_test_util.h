// Helpers of the TCP client's tests: a recorder of network events and a pump
// that runs Update until a condition holds or time runs out.
#pragma once

#include <arpa/inet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/basicnetwork/inetworkcallback.h"
#include "enginesrc/basicnetwork/network.h"

namespace kite {
namespace test {

struct NetEvent {
    enum Kind { kAccept, kRecv, kDisconnect, kConnect } kind = kRecv;
    unsigned int netid = 0;
    std::string data;  // kRecv
    unsigned short listenPort = 0;
    unsigned int ip = 0;
    unsigned short port = 0;
    bool ok = false;
    int handle = -1;
};

class Recorder : public INetworkCallback {
public:
    void OnAccept(unsigned short listenPort, unsigned int netid, unsigned int ip, unsigned short port) override {
        NetEvent e;
        e.kind = NetEvent::kAccept;
        e.listenPort = listenPort;
        e.netid = netid;
        e.ip = ip;
        e.port = port;
        events.push_back(e);
    }
    void OnRecv(unsigned int netid, const char* data, unsigned int len) override {
        NetEvent e;
        e.kind = NetEvent::kRecv;
        e.netid = netid;
        e.data.assign(data, len);
        events.push_back(e);
        if (onRecv) onRecv();
    }
    void OnDisconnect(unsigned int netid) override {
        NetEvent e;
        e.kind = NetEvent::kDisconnect;
        e.netid = netid;
        events.push_back(e);
        if (onDisconnect) onDisconnect(netid);
    }
    void OnConnect(bool ok, int handle, unsigned int netid, unsigned int ip, unsigned short port) override {
        NetEvent e;
        e.kind = NetEvent::kConnect;
        e.ok = ok;
        e.handle = handle;
        e.netid = netid;
        e.ip = ip;
        e.port = port;
        events.push_back(e);
    }

    size_t Count(NetEvent::Kind kind) const {
        size_t n = 0;
        for (const NetEvent& e : events) n += e.kind == kind;
        return n;
    }
    std::vector<std::string> Bodies() const {
        std::vector<std::string> out;
        for (const NetEvent& e : events)
            if (e.kind == NetEvent::kRecv) out.push_back(e.data);
        return out;
    }

    std::vector<NetEvent> events;
    std::function<void()> onRecv;  // called after each received frame
    // Called after each disconnect, as a script answers one (closing the
    // id, connecting again).
    std::function<void(unsigned int)> onDisconnect;
};

// Runs net.Update until done() holds; false after timeoutMs.
inline bool PumpUntil(Network& net, const std::function<bool()>& done, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        net.Update();
        if (done()) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// Waits without delivering anything until the job queue holds n jobs.
inline bool WaitForJobs(const Network& net, unsigned int n, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (net.GetJobCount() < n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

// Waits without delivering anything until n events wait for Update: jobs,
// and connect results the socket thread has not yet taken in.
inline bool WaitForEvents(const Network& net, unsigned int n, int timeoutMs = 5000) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (net.GetJobCount() + net.GetConnectResultCount() < n) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

constexpr unsigned int kLoopback = 0x7F000001u;  // 127.0.0.1, host order

// A loopback port nothing listens on: bound for a moment, then closed.
inline unsigned short ClosedPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(kLoopback);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

// Listens on a loopback port that was free a moment ago, trying a few in case
// another process took one meanwhile.
inline bool ListenOnFreePort(Network& net, unsigned int* netid, unsigned short* port) {
    for (int attempt = 0; attempt < 5; ++attempt) {
        *port = ClosedPort();
        if (net.Listen(*port, 4, netid, "127.0.0.1")) return true;
    }
    return false;
}

}  // namespace test
}  // namespace kite
