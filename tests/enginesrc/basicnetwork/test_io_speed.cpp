// The TCP client against a real peer on loopback:
//   - a flooding peer (16-byte frames as fast as it can for 2 s) has frames
//     on the main thread while it still floods, every frame arrives once
//     and in order, the waiting jobs stay under their cap while the main
//     thread stalls, and the process grows by less than 128 MiB;
//   - a frame sent from the main thread reaches the peer through a wake-up
//     of the socket thread, not at the end of its wait (the waits are made
//     longer than the check's deadline, so no clock decides);
//   - a handler that stops the network from inside its receive event;
//   - the send queue's blocks: a frame that finds no memory for them is
//     refused whole, and the frames around it go out intact; a closed
//     connection's blocks serve the next one's burst with fresh bytes; a
//     large body's class keeps its chunk between frames.
// How fast frames go is for the tcp benchmark; the bounds here are hang
// guards, or the 2 s of a flood, which the fault they catch (no delivery
// until the peer stops) fills whole.
//
// The sanitizer keeps freed blocks resident to catch later use; here those
// would count as growth the client never holds, so this executable (and
// only it) keeps few freed blocks.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/basicnetwork/network.h"
#include "enginesrc/basicnetwork/tcphandler.h"
#include "enginesrc/common/memory/msgmem.h"
#include "tests/enginesrc/common/memory/heap_failure.h"
#include "tests/enginesrc/basicnetwork/net_test_util.h"
#include "tests/support/game_peer.h"

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=4"; }

namespace kite {
namespace test {
namespace {

using Clock = std::chrono::steady_clock;

long ResidentBytes() {
    std::ifstream in("/proc/self/statm");
    long size = 0;
    long resident = 0;
    in >> size >> resident;
    return resident * ::sysconf(_SC_PAGESIZE);
}

double MsSince(Clock::time_point t0) { return std::chrono::duration<double, std::milli>(Clock::now() - t0).count(); }

// Checks the sequence numbers of the flood as they arrive, without keeping
// the bodies.
class SequenceChecker : public INetworkCallback {
public:
    void OnAccept(unsigned short, unsigned int, unsigned int, unsigned short) override {}
    void OnRecv(unsigned int, const char* data, unsigned int len) override {
        uint64_t seq = ~0ull;
        if (len == 16) std::memcpy(&seq, data, 8);
        if (seq != received) ++faults;
        if (received == 0) firstAt = Clock::now();
        ++received;
    }
    void OnDisconnect(unsigned int) override { closed = true; }
    void OnConnect(bool, int, unsigned int, unsigned int, unsigned short) override {}

    uint64_t received = 0;
    uint64_t faults = 0;  // frames out of order, twice, or cut
    bool closed = false;
    Clock::time_point firstAt;
};

TEST(IoSpeed, FloodIsDeliveredFromTheStartInOrderWithBoundedMemory) {
    GamePeer peer;
    ASSERT_TRUE(peer.ok());
    SequenceChecker cb;
    Network net;
    net.RegisterCallback(&cb);
    net.Start();
    unsigned int netid = 0;
    ASSERT_TRUE(net.Connect("127.0.0.1", peer.Port(), &netid, 5000));
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);

    const long rssBefore = ResidentBytes();
    std::atomic<uint64_t> sent{0};
    std::atomic<bool> writerDone{false};
    std::atomic<bool> writerStarted{false};
    Clock::time_point floodStart = Clock::now();
    Clock::time_point floodEnd = Clock::time_point::max();
    std::thread writer([&] {
        floodStart = Clock::now();
        writerStarted.store(true);
        // Whole frames, many per write, so the socket is never empty for
        // long.
        constexpr int kFramesPerWrite = 4096;
        std::string wire(static_cast<size_t>(kFramesPerWrite) * 20, '\0');
        uint64_t seq = 0;
        while (MsSince(floodStart) < 2000) {
            for (int i = 0; i < kFramesPerWrite; ++i) {
                char* f = &wire[static_cast<size_t>(i) * 20];
                const uint32_t len = 16;
                std::memcpy(f, &len, 4);
                const uint64_t s = seq + static_cast<uint64_t>(i);
                std::memcpy(f + 4, &s, 8);
                std::memcpy(f + 12, "kite", 4);
                std::memcpy(f + 16, "tail", 4);
            }
            if (!conn->Write(wire, 20000)) break;
            seq += kFramesPerWrite;
            sent.store(seq);
        }
        floodEnd = Clock::now();
        writerDone.store(true);
    });

    while (!writerStarted.load()) std::this_thread::yield();
    long rssPeak = rssBefore;
    long long waitingPeak = 0;
    bool stalled = false;
    const auto deadline = floodStart + std::chrono::seconds(60);
    while (!(writerDone.load() && cb.received == sent.load()) && !cb.closed && Clock::now() < deadline) {
        // Once the flood is under way the main thread stalls for a while, as
        // a long frame would; reading must pause at the cap.
        if (!stalled && cb.received > 0 && MsSince(floodStart) > 500) {
            stalled = true;
            const auto stallEnd = Clock::now() + std::chrono::milliseconds(700);
            while (Clock::now() < stallEnd) {
                waitingPeak = std::max(waitingPeak, net.GetWaitingBytes());
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        }
        net.Update();
        rssPeak = std::max(rssPeak, ResidentBytes());
    }
    writer.join();

    ASSERT_GT(cb.received, 0u);
    // Frames reach the game while the peer floods, not once it stops.
    EXPECT_TRUE(cb.firstAt < floodEnd)
        << "first frame " << std::chrono::duration<double, std::milli>(cb.firstAt - floodStart).count()
        << " ms into a flood of "
        << std::chrono::duration<double, std::milli>(floodEnd - floodStart).count() << " ms";
    EXPECT_EQ(cb.received, sent.load());
    EXPECT_EQ(cb.faults, 0u);
    EXPECT_FALSE(cb.closed);
    EXPECT_LE(waitingPeak, BasicNetwork::kMaxWaitingBytes + 8LL * 1024 * 1024);
    EXPECT_LT(rssPeak - rssBefore, 128L * 1024 * 1024);
    EXPECT_EQ(net.GetWaitingBytes(), 0);
}

// Restores the socket thread's waits however the check ends.
struct LongWaits {
    LongWaits() { BasicNetwork::SetWaitLimitsForTest(60 * 1000 * 1000, 60 * 1000); }
    ~LongWaits() {
        BasicNetwork::SetWaitLimitsForTest(BasicNetwork::kSelectTimeoutUs, BasicNetwork::kIdleSleepMs);
    }
};

// With both waits at a minute and a 10 s deadline per frame, only a wake-up
// gets a frame out in time: no clock decides, however loaded the machine.
TEST(IoSpeed, SendWakesTheSocketThread) {
    LongWaits waits;
    GamePeer peer;
    ASSERT_TRUE(peer.ok());
    Network net;
    net.Start();
    unsigned int netid = 0;
    ASSERT_TRUE(net.Connect("127.0.0.1", peer.Port(), &netid, 10000));
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);

    for (uint32_t i = 0; i < 20; ++i) {
        // Most sends find the socket thread back in its wait by now; one
        // that finds it in a pass is a frame sooner, never a false result.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        ASSERT_TRUE(net.Send(netid, reinterpret_cast<const char*>(&i), 4));
        std::string body;
        ASSERT_TRUE(conn->ReadFrame(&body, 10000)) << "frame " << i << " waited for the socket thread's time-out";
        uint32_t got = ~0u;
        if (body.size() == 4) std::memcpy(&got, body.data(), 4);
        EXPECT_EQ(got, i);
    }
    // Stop ends the minute's wait as well.
    net.Stop();
}

TEST(IoSpeed, StopFromAReceiveHandlerDuringAFlood) {
    GamePeer peer;
    ASSERT_TRUE(peer.ok());
    Network net;
    Recorder rec;
    rec.onRecv = [&] {
        if (rec.Count(NetEvent::kRecv) == 10) net.Stop();
    };
    net.RegisterCallback(&rec);
    net.Start();
    unsigned int netid = 0;
    ASSERT_TRUE(net.Connect("127.0.0.1", peer.Port(), &netid, 5000));
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);
    std::string wire;
    for (int i = 0; i < 20000; ++i) wire += Frame(PatternBody(16, static_cast<unsigned int>(i)));
    ASSERT_TRUE(conn->Write(wire));
    EXPECT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kRecv) >= 10; }));
    net.Update();
    EXPECT_EQ(rec.Count(NetEvent::kRecv), 10u);
    // What the stopped network still held was dropped, and counted out.
    EXPECT_EQ(net.GetJobCount(), 0u);
}

TEST(IoSpeed, FrameWithoutMemoryForItsBlocksIsRefusedWhole) {
    // Every block must come from message memory, none from closed
    // connections.
    TcpHandler::ReleaseReserve();
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    TcpHandler handler(fds[0], 1 << 24);  // owns and closes fds[0]
    const std::string before = PatternBody(100, 1);
    const std::string after = PatternBody(30000, 2);  // spans blocks
    ASSERT_TRUE(handler.SendPackage(before.data(), static_cast<unsigned int>(before.size())));
    {
        // Far more blocks than one chunk of the pool holds: the next chunk
        // is refused.
        HeapFailure failure(1);
        const std::string big(4 << 20, 'x');
        EXPECT_FALSE(handler.SendPackage(big.data(), static_cast<unsigned int>(big.size())));
        EXPECT_EQ(HeapFailure::Calls(), 1);
    }
    ASSERT_TRUE(handler.SendPackage(after.data(), static_cast<unsigned int>(after.size())));
    handler.OnCanWrite();

    const std::string expected = Frame(before) + Frame(after);
    std::string got(expected.size() + 1, '\0');
    size_t have = 0;
    while (have < expected.size()) {
        const ssize_t n = ::recv(fds[1], &got[have], got.size() - have, 0);
        ASSERT_GT(n, 0);
        have += static_cast<size_t>(n);
    }
    got.resize(have);
    EXPECT_TRUE(got == expected) << "the refused frame left bytes in the stream";
    ::close(fds[1]);
}

// A connection's send blocks outlive it: the next connection queues a burst
// without asking message memory for any, and the reused blocks carry the new
// bytes only.
TEST(IoSpeed, ClosedConnectionLeavesItsSendBlocksToTheNext) {
    TcpHandler::ReleaseReserve();
    const std::string first = PatternBody(60000, 3);  // four blocks, within a socket buffer
    {
        int fds[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
        TcpHandler handler(fds[0], 1 << 24);
        ASSERT_TRUE(handler.SendPackage(first.data(), static_cast<unsigned int>(first.size())));
        ::close(fds[1]);
    }
    EXPECT_GE(TcpHandler::ReservedBlocks(), first.size() / TcpHandler::kSendBlockSize);

    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    TcpHandler handler(fds[0], 1 << 24);
    const std::string second = PatternBody(first.size(), 4);
    {
        HeapFailure failure(1);
        ASSERT_TRUE(handler.SendPackage(second.data(), static_cast<unsigned int>(second.size())));
        EXPECT_EQ(HeapFailure::Calls(), 0);
    }
    handler.OnCanWrite();
    std::string got;
    PeerConnection peer(fds[1]);
    ASSERT_TRUE(peer.ReadFrame(&got, 5000));
    EXPECT_TRUE(got == second) << "a reused block kept bytes of the closed connection";
}

// A large body's class keeps its chunk after the body is gone, so the next
// body of that size lands in pages already mapped; releasing the reserve
// gives the chunk back.
TEST(IoSpeed, LargeBodyClassStaysMappedBetweenFrames) {
    TcpHandler::ReleaseReserve();
    const unsigned int bodyClass = 10;  // 16 KiB < 64 KiB bodies <= 64 KiB
    ASSERT_EQ(msgmempool::g_msg_mem_pool.GetClassSize(bodyClass), 65536u);
    ASSERT_EQ(msgmempool::g_msg_mem_pool.GetClassChunkCount(bodyClass), 0u);
    int fds[2];
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, fds), 0);
    {
        // Not in a network: each body is freed as soon as it is complete.
        TcpHandler handler(fds[0], 1 << 24);
        PeerConnection peer(fds[1]);
        ASSERT_TRUE(peer.Write(Frame(PatternBody(60000, 5))));
        for (int i = 0; i < 100 && msgmempool::g_msg_mem_pool.GetClassChunkCount(bodyClass) == 0; ++i) {
            handler.OnCanRead();
        }
        EXPECT_EQ(msgmempool::g_msg_mem_pool.GetClassChunkCount(bodyClass), 1u);
    }
    EXPECT_EQ(msgmempool::g_msg_mem_pool.GetClassChunkCount(bodyClass), 1u);
    TcpHandler::ReleaseReserve();
    EXPECT_EQ(msgmempool::g_msg_mem_pool.GetClassChunkCount(bodyClass), 0u);
}

}  // namespace
}  // namespace test
}  // namespace kite
