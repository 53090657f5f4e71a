// The TCP client against a raw blocking socket on loopback, both talking to
// the same echo peer:
//   - echo throughput of 1 KiB and 64 KiB frames (messages per second, a
//     message being one frame there and back);
//   - round-trip latency of one 64-byte frame at a time (median and p99).
// Each benchmark runs the engine and the raw socket side by side in the
// same iterations and reports their `ratio`.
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

// Seconds of one batch of the engine's echo: `batch` frames of `size` bytes
// out and back with up to kWindow in flight; negative on a closed connection.
double EngineEchoBatch(EngineClient& c, const std::string& body, long batch, long* sent) {
    const auto t0 = Clock::now();
    const long target = *sent + batch;
    while (c.cb.received < target) {
        while (*sent < target && *sent - c.cb.received < kWindow) {
            c.net.Send(c.netid, body.data(), static_cast<unsigned int>(body.size()));
            ++*sent;
        }
        if (c.cb.closed) return -1;
        const long before = c.cb.received;
        c.net.Update();
        // A main thread with nothing delivered lets the socket thread run,
        // as a game's frame would, rather than spinning against it.
        if (c.cb.received == before) std::this_thread::yield();
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

// The same batch over the raw socket.
double RawEchoBatch(RawClient& c, const std::string& frame, long batch, std::vector<char>& in) {
    const auto t0 = Clock::now();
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
    return ok ? std::chrono::duration<double>(Clock::now() - t0).count() : -1;
}

// Each iteration runs one batch through the engine and one through the raw
// socket, so both see the same machine load; ratio is the engine's frames
// per second over the raw socket's.
void BM_EchoThroughput(benchmark::State& state) {
    const size_t size = static_cast<size_t>(state.range(0));
    EngineClient e;
    RawClient r;
    if (!e.ok || r.fd < 0) {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    const std::string body(size, 'k');
    const std::string frame = kite::test::Frame(std::string(size, 'r'));
    std::vector<char> in(frame.size());
    const long batch = BatchFor(size);
    long sent = 0;
    double engineSeconds = 0;
    double rawSeconds = 0;
    for (auto _ : state) {
        const double es = EngineEchoBatch(e, body, batch, &sent);
        const double rs = RawEchoBatch(r, frame, batch, in);
        if (es < 0 || rs < 0) {
            state.SkipWithError("connection closed");
            break;
        }
        engineSeconds += es;
        rawSeconds += rs;
    }
    const double frames = static_cast<double>(state.iterations() * batch);
    if (engineSeconds > 0 && rawSeconds > 0) {
        state.counters["engine_msg_s"] = frames / engineSeconds;
        state.counters["raw_msg_s"] = frames / rawSeconds;
        state.counters["ratio"] = rawSeconds / engineSeconds;
    }
}

double Median(std::vector<double>& us) {
    if (us.empty()) return 0;
    std::sort(us.begin(), us.end());
    return us[us.size() / 2];
}

// One 64-byte frame there and back, alternately through the engine and the
// raw socket; ratio is the engine's median round trip over the raw one's.
void BM_PingPong64(benchmark::State& state) {
    EngineClient e;
    RawClient r;
    if (!e.ok || r.fd < 0) {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    const std::string body(64, 'p');
    const std::string frame = kite::test::Frame(std::string(64, 'p'));
    std::vector<char> in(frame.size());
    std::vector<double> engineUs;
    std::vector<double> rawUs;
    for (auto _ : state) {
        auto t0 = Clock::now();
        e.net.Send(e.netid, body.data(), 64);
        if (!e.WaitFor(e.cb.received + 1)) {
            state.SkipWithError("no echo");
            break;
        }
        engineUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
        t0 = Clock::now();
        if (!r.WriteAll(frame.data(), frame.size()) || !r.ReadAll(in.data(), in.size())) {
            state.SkipWithError("connection closed");
            break;
        }
        rawUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - t0).count());
    }
    if (engineUs.empty()) return;
    std::vector<double> sortedEngine = engineUs;
    std::sort(sortedEngine.begin(), sortedEngine.end());
    state.counters["engine_p99_us"] =
        sortedEngine[std::min(sortedEngine.size() - 1, sortedEngine.size() * 99 / 100)];
    const double engineMedian = Median(engineUs);
    const double rawMedian = Median(rawUs);
    state.counters["engine_median_us"] = engineMedian;
    state.counters["raw_median_us"] = rawMedian;
    if (rawMedian > 0) state.counters["ratio"] = engineMedian / rawMedian;
}

BENCHMARK(BM_EchoThroughput)->Arg(1024)->Arg(65536)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PingPong64)->UseRealTime()->Unit(benchmark::kMicrosecond)->Iterations(500);

}  // namespace
