// The socket thread's connection table: net ids, closing through the
// removal list, which ids take frames, the pending write count, and the
// engine listening and connecting to itself.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "enginesrc/basicnetwork/basicnetwork.h"
#include "enginesrc/basicnetwork/job.h"
#include "enginesrc/basicnetwork/network.h"
#include "enginesrc/basicnetwork/tcphandler.h"
#include "enginesrc/common/platform/socket/pisocket.h"
#include "tests/enginesrc/basicnetwork/net_test_util.h"
#include "tests/support/game_peer.h"

namespace kite {
namespace test {
namespace {

class ConnectionTableTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.ok());
        net.RegisterCallback(&rec);
        net.Start();
    }
    unsigned int ConnectOne() {
        unsigned int id = kInvalidNetid;
        EXPECT_TRUE(net.Connect("127.0.0.1", peer.Port(), &id, 2000));
        return id;
    }
    bool WaitForDisconnects(size_t n) {
        return PumpUntil(net, [&] { return rec.Count(NetEvent::kDisconnect) >= n; });
    }

    GamePeer peer;
    Recorder rec;
    Network net;
};

TEST_F(ConnectionTableTest, ClosedNetIdsAreReusedMostRecentlyClosedFirst) {
    for (unsigned int i = 0; i < 6; ++i) EXPECT_EQ(ConnectOne(), i);
    net.Disconnect(3);
    ASSERT_TRUE(WaitForDisconnects(1));
    net.Disconnect(5);
    ASSERT_TRUE(WaitForDisconnects(2));
    EXPECT_EQ(rec.events[0].netid, 3u);
    EXPECT_EQ(rec.events[1].netid, 5u);
    EXPECT_EQ(ConnectOne(), 5u);
    EXPECT_EQ(ConnectOne(), 3u);
    EXPECT_EQ(ConnectOne(), 6u);
}

TEST_F(ConnectionTableTest, RemovingTwiceClosesOnceAndUnknownIdsChangeNothing) {
    const unsigned int gone = ConnectOne();
    auto goneConn = peer.Accept();
    const unsigned int kept = ConnectOne();
    auto keptConn = peer.Accept();
    ASSERT_TRUE(goneConn && keptConn);

    net.Disconnect(gone);
    net.Disconnect(gone);
    net.Disconnect(77);
    ASSERT_TRUE(WaitForDisconnects(1));
    EXPECT_TRUE(goneConn->WaitClosed());
    // Another pass or two could only show a second close.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    net.Update();
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].netid, gone);

    ASSERT_TRUE(net.Send(kept, "still here", 10));
    std::string body;
    ASSERT_TRUE(keptConn->ReadFrame(&body));
    EXPECT_EQ(body, "still here");
}

TEST_F(ConnectionTableTest, OnlyOpenConnectionsTakeFrames) {
    unsigned int listening = kInvalidNetid;
    ASSERT_TRUE(net.Listen(0, 4, &listening, "127.0.0.1"));
    const unsigned int closed = ConnectOne();
    net.Disconnect(closed);
    ASSERT_TRUE(WaitForDisconnects(1));

    const unsigned int ids[] = {listening, closed, 1000, kInvalidNetid};
    for (unsigned int id : ids) {
        SCOPED_TRACE(id);
        EXPECT_FALSE(net.Send(id, "abc", 3));
    }
    EXPECT_EQ(net.GetPeerName(listening), nullptr);
    EXPECT_EQ(net.GetPeerName(closed), nullptr);
}

TEST_F(ConnectionTableTest, TheEngineAcceptsItsOwnConnectionAndFramesFlowBothWays) {
    unsigned short port = 0;
    unsigned int listening = kInvalidNetid;
    ASSERT_TRUE(ListenOnFreePort(net, &listening, &port));
    unsigned int client = kInvalidNetid;
    ASSERT_TRUE(net.Connect(kLoopback, port, &client, 2000));
    ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kAccept) == 1; }));
    const NetEvent accept = rec.events[0];
    EXPECT_EQ(accept.listenPort, port);
    EXPECT_EQ(accept.ip, kLoopback);
    EXPECT_NE(accept.port, 0);
    EXPECT_NE(accept.netid, client);
    ASSERT_NE(net.GetPeerName(client), nullptr);
    EXPECT_STREQ(net.GetPeerName(client), "127.0.0.1");

    ASSERT_TRUE(net.Send(client, "ping", 4));
    ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kRecv) == 1; }));
    EXPECT_EQ(rec.events.back().netid, accept.netid);
    EXPECT_EQ(rec.events.back().data, "ping");
    ASSERT_TRUE(net.Send(accept.netid, "pong", 4));
    ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kRecv) == 2; }));
    EXPECT_EQ(rec.events.back().netid, client);
    EXPECT_EQ(rec.events.back().data, "pong");

    // Closing one end is seen at the other; closing the listener is an event too.
    net.Disconnect(client);
    net.Disconnect(listening);
    ASSERT_TRUE(WaitForDisconnects(3));
    std::vector<unsigned int> closed;
    for (const NetEvent& e : rec.events)
        if (e.kind == NetEvent::kDisconnect) closed.push_back(e.netid);
    std::sort(closed.begin(), closed.end());
    std::vector<unsigned int> expected{listening, client, accept.netid};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(closed, expected);
}

// BasicNetwork on its own, so that the counts can be read before the socket
// thread runs.
TEST(BasicNetworkTest, PendingWriteCountFollowsQueuedBytesUntilTheyAreWritten) {
    GamePeer peer;
    ASSERT_TRUE(peer.ok());
    _ThreadQueue<Job*> jobs(16);
    BasicNetwork basic(&jobs);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(peer.Port());
    addr.sin_addr.s_addr = htonl(kLoopback);
    const int fd = PISocket::Connect(reinterpret_cast<const sockaddr*>(&addr), 2000);
    ASSERT_GE(fd, 0);
    const unsigned int id = basic.Add(new TcpHandler(fd, 1048576));
    auto conn = peer.Accept();
    ASSERT_TRUE(conn);

    EXPECT_EQ(basic.GetPendingWrite(id), 0);
    EXPECT_FALSE(basic.IsWriteRegistered(id));
    ASSERT_TRUE(basic.SendPackage(id, "0123456789", 10));
    EXPECT_EQ(basic.GetPendingWrite(id), 14);
    EXPECT_TRUE(basic.IsWriteRegistered(id));
    ASSERT_TRUE(basic.SendPackage(id, "abcdef", 6));
    EXPECT_EQ(basic.GetPendingWrite(id), 24);  // (10 + 4) + (6 + 4)

    basic.Start();
    std::string body;
    ASSERT_TRUE(conn->ReadFrame(&body));
    EXPECT_EQ(body, "0123456789");
    ASSERT_TRUE(conn->ReadFrame(&body));
    EXPECT_EQ(body, "abcdef");
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (basic.GetPendingWrite(id) != 0 && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_EQ(basic.GetPendingWrite(id), 0);
    EXPECT_FALSE(basic.IsWriteRegistered(id));

    // A close asked for by this thread still makes its job on the socket thread.
    basic.Remove(id);
    ASSERT_TRUE(conn->WaitClosed());
    Job* job = nullptr;
    const auto jobDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!jobs.TryPop(job, 0) && std::chrono::steady_clock::now() < jobDeadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(job, nullptr);
    Recorder rec;
    job->Invoke(&rec);
    delete job;
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].kind, NetEvent::kDisconnect);
    EXPECT_EQ(rec.events[0].netid, id);
    EXPECT_EQ(basic.GetPendingWrite(id), -1);
}

// A closed connection's id is held until its disconnect has been handed
// back, and a remove that a script aimed at that connection late (in
// answer to its disconnect) dies with it: it never reaches the connection
// that takes the id next. With the socket thread stopped between the steps
// the order is fixed, not a matter of timing.
TEST(BasicNetworkTest, AHeldIdComesBackWithoutTheRemovesAimedAtItsClosedConnection) {
    GamePeer peer;
    ASSERT_TRUE(peer.ok());
    _ThreadQueue<Job*> jobs(16);
    BasicNetwork basic(&jobs);
    auto connect = [&] {
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(peer.Port());
        addr.sin_addr.s_addr = htonl(kLoopback);
        const int fd = PISocket::Connect(reinterpret_cast<const sockaddr*>(&addr), 2000);
        return fd < 0 ? kInvalidNetid : basic.Add(new TcpHandler(fd, 1048576));
    };
    const unsigned int old = connect();
    ASSERT_EQ(old, 0u);
    auto oldConn = peer.Accept();
    ASSERT_TRUE(oldConn);
    basic.Start();
    oldConn->Close();
    Job* disconnect = nullptr;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!jobs.TryPop(disconnect, 0) && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_NE(disconnect, nullptr);
    basic.Stop();
    EXPECT_EQ(disconnect->ClosedNetid(), old);
    EXPECT_EQ(basic.GetHeldNetids(), 1u);

    // While its disconnect is out, the id goes to nobody.
    const unsigned int meanwhile = connect();
    EXPECT_EQ(meanwhile, 1u);
    auto meanwhileConn = peer.Accept();
    ASSERT_TRUE(meanwhileConn);

    basic.Remove(old);  // the late close of the gone connection
    basic.JobFinished(disconnect);
    delete disconnect;
    const unsigned int fresh = connect();
    EXPECT_EQ(fresh, old);  // back, and the first to be reused
    EXPECT_EQ(basic.GetHeldNetids(), 0u);
    auto conn = peer.Accept();
    ASSERT_TRUE(conn);

    // The socket thread's first pass closes what was removed, then writes.
    ASSERT_TRUE(basic.SendPackage(fresh, "alive", 5));
    basic.Start();
    std::string body;
    ASSERT_TRUE(conn->ReadFrame(&body)) << "the id's new connection was closed";
    EXPECT_EQ(body, "alive");
    basic.Stop();
    Job* job = nullptr;
    EXPECT_FALSE(jobs.TryPop(job, 0)) << "an event of a connection that lives on";
    delete job;
}

}  // namespace
}  // namespace test
}  // namespace kite
