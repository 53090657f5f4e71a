// Delivery on the main thread: Update's time budget and order, asynchronous
// connects and their handles, Stop and Start (with connects waiting through
// them), and the default callback.
#include <gtest/gtest.h>
#include <poll.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "enginesrc/basicnetwork/network.h"
#include "tests/enginesrc/basicnetwork/net_test_util.h"
#include "tests/support/game_peer.h"

namespace kite {
namespace test {
namespace {

// A listening socket whose accept queue is full and never drained: the
// system drops further connection requests, so connects to it hang until
// their time-out.
class Blackhole {
public:
    Blackhole() {
        m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(kLoopback);
        socklen_t len = sizeof addr;
        ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_listen, 0);
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Fill the queue: connect until one does not complete.
        for (int i = 0; i < 8; ++i) {
            int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
            ::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
            m_fillers.push_back(fd);
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, 200) == 0) break;
        }
    }
    ~Blackhole() {
        for (int fd : m_fillers) ::close(fd);
        ::close(m_listen);
    }
    unsigned short Port() const { return m_port; }

private:
    int m_listen;
    unsigned short m_port;
    std::vector<int> m_fillers;
};

class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.ok());
        net.RegisterCallback(&rec);
        net.Start();
    }
    // A connection to the peer, both ends.
    void Connect() {
        ASSERT_TRUE(net.Connect("127.0.0.1", peer.Port(), &netid, 2000));
        conn = peer.Accept();
        ASSERT_TRUE(conn);
    }
    void SendFrames(int n) {
        std::string wire;
        for (int i = 0; i < n; ++i) wire += Frame("frame " + std::to_string(i));
        ASSERT_TRUE(conn->Write(wire));
    }

    GamePeer peer;
    Recorder rec;
    Network net;
    unsigned int netid = 0;
    std::unique_ptr<PeerConnection> conn;
};

TEST_F(DispatchTest, UpdateStopsAfterTheSixJobsThatOverranTheBudget) {
    Connect();
    SendFrames(20);
    ASSERT_TRUE(WaitForJobs(net, 20));
    rec.onRecv = [] { std::this_thread::sleep_for(std::chrono::milliseconds(2)); };
    net.Update();
    EXPECT_EQ(rec.Count(NetEvent::kRecv), 6u);
    EXPECT_EQ(net.GetJobCount(), 14u);

    rec.onRecv = nullptr;
    ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kRecv) == 20; }));
    for (int i = 0; i < 20; ++i) EXPECT_EQ(rec.events[i].data, "frame " + std::to_string(i));
}

TEST_F(DispatchTest, AsynchronousConnectsReportTheirHandleAndOutcome) {
    struct Case {
        const char* name;
        unsigned short port;
        bool ok;
    };
    const Case cases[] = {
        {"peer listening", peer.Port(), true},
        {"port closed", ClosedPort(), false},
        {"peer listening again", peer.Port(), true},
    };
    for (int i = 0; i < 3; ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        rec.events.clear();
        int handle = -1;
        ASSERT_TRUE(net.ConnectAsyn(kLoopback, c.port, &handle, 2000));
        EXPECT_EQ(handle, i);
        ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kConnect) == 1; }));
        const NetEvent& e = rec.events.back();
        EXPECT_EQ(e.ok, c.ok);
        EXPECT_EQ(e.handle, handle);
        EXPECT_EQ(e.ip, kLoopback);
        EXPECT_EQ(e.port, c.port);
        if (!c.ok) {
            EXPECT_EQ(e.netid, kInvalidNetid);
            continue;
        }
        // The connection is usable.
        conn = peer.Accept();
        ASSERT_TRUE(conn);
        ASSERT_TRUE(net.Send(e.netid, "hi", 2));
        std::string body;
        ASSERT_TRUE(conn->ReadFrame(&body));
        EXPECT_EQ(body, "hi");
    }
}

TEST_F(DispatchTest, ARefusedConnectRequestStillUsesUpItsHandle) {
    Blackhole hole;
    int handle = -1;
    int expected = 0;
    // Both connect threads hang on the blackhole; the queue fills behind them.
    while (net.ConnectAsyn(kLoopback, hole.Port(), &handle, 1000)) {
        ASSERT_EQ(handle, expected++);
        ASSERT_LT(expected, 300) << "the request queue never filled";
    }
    EXPECT_EQ(handle, expected);
    EXPECT_GE(handle, 256);
    EXPECT_LE(handle, 258);
    EXPECT_FALSE(net.ConnectAsyn("255.255.255.255", 80, &handle, 1000));
    EXPECT_EQ(handle, expected) << "text that does not parse takes no handle";
    net.ConnectAsyn(kLoopback, hole.Port(), &handle, 1000);
    EXPECT_EQ(handle, expected + 1);
}

TEST_F(DispatchTest, NothingIsDeliveredAfterStopAndTheNextConnectStartsTheThreadsAgain) {
    Connect();
    int handle = -1;
    ASSERT_TRUE(net.ConnectAsyn(kLoopback, peer.Port(), &handle, 2000));
    ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kConnect) == 1; }));
    SendFrames(3);
    ASSERT_TRUE(WaitForJobs(net, 3));
    rec.events.clear();

    net.Stop();
    net.Update();
    EXPECT_TRUE(rec.events.empty());
    EXPECT_EQ(net.GetJobCount(), 0u);

    net.Start();
    ASSERT_TRUE(net.ConnectAsyn(kLoopback, peer.Port(), &handle, 2000));
    EXPECT_EQ(handle, 1);
    ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kConnect) == 1; }));
    EXPECT_TRUE(rec.events.back().ok);
    // The socket thread serves the old connection again.
    SendFrames(1);
    ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kRecv) == 1; }));
    EXPECT_EQ(rec.events.back().netid, netid);
}

// Asynchronous connects through Stops and Starts: every request, whether it
// was still queued at a Stop, taken by a connect thread as it stopped, or
// queued while the network was stopped, is answered once with its outcome
// (success from the listening peer, failure from a refused port or the
// blackhole), whatever number of Stops it waited through. A Stop, an Update
// and a Start at the end let any second answer out.
TEST_F(DispatchTest, ConnectsWaitingThroughStopsAreEachAnsweredOnce) {
    peer.StartEcho();
    Blackhole hole;
    const unsigned short refused = ClosedPort();
    struct Case {
        const char* name;
        int cycles;           // each: requests, Stop, requests, Start
        int beforeStop;
        // The first two requests go to the blackhole: both connect threads
        // hang on them, so the rest are surely still queued at the Stop.
        bool holdThreads;
        int whileStopped;
        bool updateWhileStopped;
    };
    const Case cases[] = {
        {"queued at a stop", 1, 30, true, 0, false},
        {"queued at a stop and while stopped", 1, 20, true, 10, true},
        {"forty stops with requests in flight", 40, 5, false, 0, false},
        {"forty stops, requests queued and heard while stopped", 40, 3, false, 2, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.events.clear();
        struct Asked {
            unsigned short port;
            bool ok;
        };
        std::map<int, Asked> asked;  // by handle
        int n = 0;
        auto ask = [&](unsigned short port, bool ok, unsigned int timeoutMs) {
            int handle = -1;
            ASSERT_TRUE(net.ConnectAsyn(kLoopback, port, &handle, timeoutMs));
            asked[handle] = Asked{port, ok};
        };
        // Two in three to the peer, the others refused.
        auto askSome = [&](int count) {
            for (int i = 0; i < count; ++i, ++n) {
                const bool ok = n % 3 != 2;
                ask(ok ? peer.Port() : refused, ok, 2000);
            }
        };
        if (c.holdThreads) {
            ask(hole.Port(), false, 300);
            ask(hole.Port(), false, 300);
        }
        for (int cycle = 0; cycle < c.cycles && !HasFatalFailure(); ++cycle) {
            askSome(c.beforeStop);
            net.Stop();
            askSome(c.whileStopped);
            if (c.updateWhileStopped) net.Update();
            net.Start();
        }
        ASSERT_FALSE(HasFatalFailure());
        const size_t total = asked.size();
        ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kConnect) >= total; }, 30000))
            << rec.Count(NetEvent::kConnect) << " of " << total << " answered";
        net.Stop();
        net.Update();
        net.Start();
        net.Update();

        std::set<int> answered;
        for (const NetEvent& e : rec.events) {
            ASSERT_EQ(e.kind, NetEvent::kConnect);
            ASSERT_EQ(asked.count(e.handle), 1u) << "handle " << e.handle << " was never asked";
            EXPECT_TRUE(answered.insert(e.handle).second) << "handle " << e.handle << " answered twice";
            const Asked& a = asked[e.handle];
            EXPECT_EQ(e.ok, a.ok) << "handle " << e.handle;
            EXPECT_EQ(e.port, a.port) << "handle " << e.handle;
            EXPECT_EQ(e.netid != kInvalidNetid, a.ok) << "handle " << e.handle;
        }
        EXPECT_EQ(answered.size(), total);
    }
}

TEST_F(DispatchTest, WithoutACallbackUpdateDrainsTheEvents) {
    Connect();
    SendFrames(5);
    ASSERT_TRUE(WaitForJobs(net, 5));
    net.RegisterCallback(nullptr);
    net.Update();
    EXPECT_EQ(net.GetJobCount(), 0u);
    net.RegisterCallback(&rec);
    net.Update();
    EXPECT_TRUE(rec.events.empty());
}

}  // namespace
}  // namespace test
}  // namespace kite
