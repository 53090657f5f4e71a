// The TCP client against a raw blocking socket on loopback, both talking to
// the same echo peer:
//   - echo throughput of 1 KiB and 64 KiB frames (messages per second, a
//     message being one frame there and back);
//   - round-trip latency of one 64-byte frame at a time (median and p99).
// The client's socket thread waits in select with a 10 ms time-out and is not
// woken by a send, so a lone frame may wait up to that long before it is
// written: the latency shows it.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/basicnetwork/network.h"
#include "tests/support/game_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

class CountingCallback : public INetworkCallback {
public:
    void OnAccept(unsigned short, unsigned int, unsigned int, unsigned short) override {}
    void OnRecv(unsigned int, const char*, unsigned int) override { ++received; }
    void OnDisconnect(unsigned int) override { closed = true; }
    void OnConnect(bool, int, unsigned int, unsigned int, unsigned short) override {}
    long received = 0;
    bool closed = false;
};

// A client of the engine: Network connected to an echo peer.
struct EngineClient {
    kite::test::GamePeer peer;
    CountingCallback cb;
    Network net;
    unsigned int netid = 0;
    bool ok = false;

    EngineClient() {
        peer.StartEcho();
        net.RegisterCallback(&cb);
        net.Start();
        ok = peer.ok() && net.Connect("127.0.0.1", peer.Port(), &netid, 5000);
    }
    // Runs Update until `target` frames came back; false on close or after 10 s.
    bool WaitFor(long target) {
        const auto deadline = Clock::now() + std::chrono::seconds(10);
        while (cb.received < target) {
            if (cb.closed || Clock::now() > deadline) return false;
            net.Update();
        }
        return true;
    }
};

// The baseline: one blocking TCP socket, frames written and read whole.
struct RawClient {
    kite::test::GamePeer peer;
    int fd = -1;

    RawClient() {
        peer.StartEcho();
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(peer.Port());
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(fd);
            fd = -1;
        }
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~RawClient() {
        if (fd >= 0) ::close(fd);
    }
    bool WriteAll(const char* p, size_t n) {
        while (n > 0) {
            ssize_t w = ::send(fd, p, n, MSG_NOSIGNAL);
            if (w <= 0) return false;
            p += w;
            n -= static_cast<size_t>(w);
        }
        return true;
    }
    bool ReadAll(char* p, size_t n) {
        while (n > 0) {
            ssize_t r = ::recv(fd, p, n, 0);
            if (r <= 0) return false;
            p += r;
            n -= static_cast<size_t>(r);
        }
        return true;
    }
};

// Frames per benchmark iteration, and how many may be in flight at once.
long BatchFor(size_t size) { return size <= 1024 ? 2000 : 200; }
const long kWindow = 256;

void BM_EngineEchoThroughput(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    EngineClient c;
    if (!c.ok) {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    const std::string body(size, 'k');
    const long batch = BatchFor(size);
    long sent = 0;
    for (auto _ : state) {
        const long target = sent + batch;
        while (c.cb.received < target) {
            while (sent < target && sent - c.cb.received < kWindow) {
                c.net.Send(c.netid, body.data(), static_cast<unsigned int>(size));
                ++sent;
            }
            if (c.cb.closed) break;
            c.net.Update();
        }
        if (c.cb.closed) {
            state.SkipWithError("connection closed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * static_cast<long>(size));
}

void BM_RawEchoThroughput(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    RawClient c;
    if (c.fd < 0) {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    const std::string frame = kite::test::Frame(std::string(size, 'r'));
    const long batch = BatchFor(size);
    std::vector<char> in(frame.size());
    for (auto _ : state) {
        // A writer of its own, as one blocking thread writing a whole batch
        // would stall against the peer's echo.
        bool ok = true;
        std::thread writer([&] {
            for (long i = 0; i < batch; ++i) {
                if (!c.WriteAll(frame.data(), frame.size())) return;
            }
        });
        for (long i = 0; i < batch && ok; ++i) ok = c.ReadAll(in.data(), in.size());
        writer.join();
        if (!ok) {
            state.SkipWithError("connection closed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
    state.SetBytesProcessed(state.iterations() * batch * static_cast<long>(size));
}

void ReportLatency(benchmark::State& state, std::vector<double>& us) {
    if (us.empty()) return;
    std::sort(us.begin(), us.end());
    state.counters["median_us"] = us[us.size() / 2];
    state.counters["p99_us"] = us[std::min(us.size() - 1, us.size() * 99 / 100)];
}

void BM_EnginePingPong64(benchmark::State& state) {
    EngineClient c;
    if (!c.ok) {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    const std::string body(64, 'p');
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        c.net.Send(c.netid, body.data(), 64);
        if (!c.WaitFor(c.cb.received + 1)) {
            state.SkipWithError("no echo");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    ReportLatency(state, us);
}

void BM_RawPingPong64(benchmark::State& state) {
    RawClient c;
    if (c.fd < 0) {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    const std::string frame = kite::test::Frame(std::string(64, 'p'));
    std::vector<char> in(frame.size());
    std::vector<double> us;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        if (!c.WriteAll(frame.data(), frame.size()) || !c.ReadAll(in.data(), in.size())) {
            state.SkipWithError("connection closed");
            break;
        }
        us.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    ReportLatency(state, us);
}

BENCHMARK(BM_EngineEchoThroughput)->Arg(1024)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RawEchoThroughput)->Arg(1024)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnginePingPong64)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(500);
BENCHMARK(BM_RawPingPong64)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(5000);

}  // namespace
