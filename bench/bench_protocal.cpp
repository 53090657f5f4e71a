// Game messages delivered on the main thread, over the same echo peer on
// loopback:
//   - LuaDelivery: into Lua through the script message layer: the frame
//     goes through CCNetManager's Update and the protocol analyser into the
//     Protocal read buffer, and the script's OnNetRecv reads ten ints with
//     ReadFmt;
//   - CppDelivery: the TCP core's Network with a C++ callback that reads the
//     same ten ints from the body.
// Each message is a 44-byte body (type and ten ints) sent by the client and
// echoed back; up to 256 are in flight. Items are messages delivered. The
// round trip (and the socket thread's 10 ms select wait) bounds both, so the
// Queued variants time the delivery alone: the peer writes 500 messages, and
// once they all wait as jobs, one timed pass of Updates delivers them.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "Classes/Network/CCNetManager.h"
#include "enginesrc/networkmanager.h"
#include "enginesrc/basicnetwork/network.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "tests/support/game_peer.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kBatch = 2000;
constexpr long kWindow = 256;

// Type 1 (type 0 is the scene wrapper when no configuration names one),
// then the ints 2 to 11.
std::string Message() {
    std::string body(44, '\0');
    for (int32_t i = 0; i <= 10; ++i) {
        const int32_t value = i + 1;
        std::memcpy(&body[static_cast<size_t>(i) * 4], &value, 4);
    }
    return body;
}

// The engine the analyser finds as the default one.
class BenchEngine : public kite::CCLuaEngine {
public:
    BenchEngine() {
        init();
        m_defaultEngine = this;
    }
    ~BenchEngine() override { Close(); }
};

class SumCallback : public INetworkCallback {
public:
    void OnAccept(unsigned short, unsigned int, unsigned int, unsigned short) override {}
    void OnRecv(unsigned int, const char* data, unsigned int len) override {
        if (len >= 44) {
            int32_t values[10];
            std::memcpy(values, data + 4, sizeof values);
            for (int32_t v : values) sum += v;
        }
        ++received;
    }
    void OnDisconnect(unsigned int) override { closed = true; }
    void OnConnect(bool, int, unsigned int, unsigned int, unsigned short) override {}
    long received = 0;
    long sum = 0;
    bool closed = false;
};

// Sends and pumps until `target` messages came back; false after 10 s.
template <typename SendFn, typename UpdateFn, typename CountFn>
bool RunBatch(long target, long& sent, SendFn send, UpdateFn update, CountFn count) {
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (count() < target) {
        while (sent < target && sent - count() < kWindow) {
            send();
            ++sent;
        }
        update();
        if (Clock::now() > deadline) return false;
    }
    return true;
}

void BM_LuaDelivery(benchmark::State& state) {
    kite::test::GamePeer peer;
    peer.StartEcho();
    BenchEngine engine;
    engine.executeString(
        "received = 0 sum = 0\n"
        "function OnNetRecv(t)\n"
        "  local a, b, c, d, e, f, g, h, i, j = Protocal.ReadFmt('iiiiiiiiii')\n"
        "  sum = sum + a + b + c + d + e + f + g + h + i + j\n"
        "  received = received + 1\n"
        "end\n");
    kite::CCNetManager* manager = kite::CCNetManager::sharedNetManager();
    manager->Start();
    const int netid = manager->Connect("127.0.0.1", peer.Port(), 5000);
    if (!peer.ok() || netid < 0) {
        state.SkipWithError("no connection to the echo peer");
        kite::CCNetManager::DeleteMe();
        return;
    }
    lua_State* L = engine.getLuaState();
    auto received = [L] {
        lua_getglobal(L, "received");
        const long n = static_cast<long>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return n;
    };
    const std::string body = Message();
    long sent = 0;
    for (auto _ : state) {
        if (!RunBatch(
                sent + kBatch, sent,
                [&] { manager->Send(static_cast<unsigned int>(netid), body.data(), 44); },
                [&] { manager->Update(); }, received)) {
            state.SkipWithError("messages stopped arriving");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    kite::CCNetManager::DeleteMe();
}

void BM_CppDelivery(benchmark::State& state) {
    kite::test::GamePeer peer;
    peer.StartEcho();
    SumCallback cb;
    Network net;
    net.RegisterCallback(&cb);
    net.Start();
    unsigned int netid = 0;
    if (!peer.ok() || !net.Connect("127.0.0.1", peer.Port(), &netid, 5000)) {
        state.SkipWithError("no connection to the echo peer");
        return;
    }
    const std::string body = Message();
    long sent = 0;
    for (auto _ : state) {
        if (!RunBatch(
                sent + kBatch, sent, [&] { net.Send(netid, body.data(), 44); }, [&] { net.Update(); },
                [&] { return cb.received; })) {
            state.SkipWithError("messages stopped arriving");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
    benchmark::DoNotOptimize(cb.sum);
}

constexpr long kQueued = 500;  // below the network manager's 512 jobs

// Writes kQueued messages from the peer's side and waits, untimed, until the
// network holds them all as jobs.
bool QueueMessages(benchmark::State& state, kite::test::PeerConnection& conn, const Network& net) {
    state.PauseTiming();
    std::string wire;
    for (long i = 0; i < kQueued; ++i) wire += kite::test::Frame(Message());
    bool ok = conn.Write(wire);
    const auto deadline = Clock::now() + std::chrono::seconds(10);
    while (ok && net.GetJobCount() < static_cast<unsigned int>(kQueued)) {
        if (Clock::now() > deadline) ok = false;
    }
    state.ResumeTiming();
    return ok;
}

void BM_LuaDeliveryQueued(benchmark::State& state) {
    kite::test::GamePeer peer;
    BenchEngine engine;
    engine.executeString(
        "received = 0\n"
        "function OnNetRecv(t)\n"
        "  local a, b, c, d, e, f, g, h, i, j = Protocal.ReadFmt('iiiiiiiiii')\n"
        "  received = received + 1\n"
        "end\n");
    kite::CCNetManager* manager = kite::CCNetManager::sharedNetManager();
    manager->Start();
    const int netid = manager->Connect("127.0.0.1", peer.Port(), 5000);
    std::unique_ptr<kite::test::PeerConnection> conn = peer.Accept();
    if (netid < 0 || !conn) {
        state.SkipWithError("no connection to the peer");
        kite::CCNetManager::DeleteMe();
        return;
    }
    lua_State* L = engine.getLuaState();
    const Network& net = *NetworkManager::GetSingleton()->GetNetwork();
    for (auto _ : state) {
        if (!QueueMessages(state, *conn, net)) {
            state.SkipWithError("messages did not arrive");
            break;
        }
        while (net.GetJobCount() > 0) manager->Update();
    }
    lua_getglobal(L, "received");
    if (static_cast<long>(lua_tonumber(L, -1)) != state.iterations() * kQueued) state.SkipWithError("messages lost");
    lua_pop(L, 1);
    state.SetItemsProcessed(state.iterations() * kQueued);
    kite::CCNetManager::DeleteMe();
}

void BM_CppDeliveryQueued(benchmark::State& state) {
    kite::test::GamePeer peer;
    SumCallback cb;
    Network net;
    net.RegisterCallback(&cb);
    net.Start();
    unsigned int netid = 0;
    const bool connected = net.Connect("127.0.0.1", peer.Port(), &netid, 5000);
    std::unique_ptr<kite::test::PeerConnection> conn = peer.Accept();
    if (!connected || !conn) {
        state.SkipWithError("no connection to the peer");
        return;
    }
    for (auto _ : state) {
        if (!QueueMessages(state, *conn, net)) {
            state.SkipWithError("messages did not arrive");
            break;
        }
        while (net.GetJobCount() > 0) net.Update();
    }
    if (cb.received != state.iterations() * kQueued) state.SkipWithError("messages lost");
    state.SetItemsProcessed(state.iterations() * kQueued);
    benchmark::DoNotOptimize(cb.sum);
}

BENCHMARK(BM_LuaDelivery)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CppDelivery)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaDeliveryQueued)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CppDeliveryQueued)->Unit(benchmark::kMicrosecond);

}  // namespace
