// Game messages delivered on the main thread, over the same echo peer on
// loopback:
//   - Lua: into Lua through the script message layer: the frame
//     goes through CCNetManager's Update and the protocol analyser into the
//     Protocal read buffer, and the script's OnNetRecv reads ten ints with
//     ReadFmt;
//   - C++: the TCP core's Network with a C++ callback that reads the
//     same ten ints from the body.
// Each message is a 44-byte body (type and ten ints) sent by the client and
// echoed back; up to 256 are in flight. Echo runs both paths in the same
// iterations and reports their `ratio`. The round trip bounds both, so the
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

// Each iteration echoes one batch through Lua and one through the C++-only
// callback, so both see the same machine load; ratio is the Lua path's
// messages per second over the C++ path's.
void BM_Echo(benchmark::State& state) {
    kite::test::GamePeer luaPeer;
    luaPeer.StartEcho();
    kite::test::GamePeer cppPeer;
    cppPeer.StartEcho();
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
    const int luaNetid = manager->Connect("127.0.0.1", luaPeer.Port(), 5000);
    SumCallback cb;
    Network net;
    net.RegisterCallback(&cb);
    net.Start();
    unsigned int cppNetid = 0;
    if (!luaPeer.ok() || luaNetid < 0 || !cppPeer.ok() ||
        !net.Connect("127.0.0.1", cppPeer.Port(), &cppNetid, 5000)) {
        state.SkipWithError("no connection to the echo peer");
        kite::CCNetManager::DeleteMe();
        return;
    }
    lua_State* L = engine.getLuaState();
    auto luaReceived = [L] {
        lua_getglobal(L, "received");
        const long n = static_cast<long>(lua_tonumber(L, -1));
        lua_pop(L, 1);
        return n;
    };
    const std::string body = Message();
    long luaSent = 0;
    long cppSent = 0;
    double luaSeconds = 0;
    double cppSeconds = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        if (!RunBatch(
                luaSent + kBatch, luaSent,
                [&] { manager->Send(static_cast<unsigned int>(luaNetid), body.data(), 44); },
                [&] { manager->Update(); }, luaReceived)) {
            state.SkipWithError("messages stopped arriving");
            break;
        }
        luaSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
        t0 = Clock::now();
        if (!RunBatch(
                cppSent + kBatch, cppSent, [&] { net.Send(cppNetid, body.data(), 44); },
                [&] { net.Update(); }, [&] { return cb.received; })) {
            state.SkipWithError("messages stopped arriving");
            break;
        }
        cppSeconds += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const double messages = static_cast<double>(state.iterations() * kBatch);
    if (luaSeconds > 0 && cppSeconds > 0) {
        state.counters["lua_msg_s"] = messages / luaSeconds;
        state.counters["cpp_msg_s"] = messages / cppSeconds;
        state.counters["ratio"] = cppSeconds / luaSeconds;
    }
    benchmark::DoNotOptimize(cb.sum);
    kite::CCNetManager::DeleteMe();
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

BENCHMARK(BM_Echo)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LuaDeliveryQueued)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_CppDeliveryQueued)->Unit(benchmark::kMicrosecond);

}  // namespace
