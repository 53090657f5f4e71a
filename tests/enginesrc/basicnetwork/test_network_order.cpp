// The order of a connection's events on the main thread: the result of an
// asynchronous connect comes before any receive or disconnect of its net id,
// and after every event of the connection that had the id before it, however
// soon the peer acts and however the threads are timed.
//
// Each case lets every event of a connection reach the network before the
// first Update (the peer has done all it does and the events wait), so the
// order the recorder sees is the one the network keeps, not the luck of when
// the main thread looked.
//
// A net id names one connection from its connect to its disconnect as the
// main thread hears them: a closed connection's id is handed on only once
// its disconnect has been delivered (or dropped by Stop), so a connect or
// listen made while that disconnect waits gets another id.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "enginesrc/basicnetwork/network.h"
#include "tests/enginesrc/basicnetwork/net_test_util.h"
#include "tests/support/game_peer.h"

namespace kite {
namespace test {
namespace {

const char* KindName(NetEvent::Kind kind) {
    switch (kind) {
        case NetEvent::kAccept: return "accept";
        case NetEvent::kRecv: return "recv";
        case NetEvent::kDisconnect: return "disconnect";
        case NetEvent::kConnect: return "connect";
    }
    return "?";
}

// The events as "kind netid" lines, the connect's handle and outcome and a
// frame's body added, so a wrong order or a wrong id shows as one line.
std::vector<std::string> Journal(const Recorder& rec) {
    std::vector<std::string> lines;
    for (const NetEvent& e : rec.events) {
        std::string line = std::string(KindName(e.kind)) + " " + std::to_string(e.netid);
        if (e.kind == NetEvent::kConnect) line += std::string(e.ok ? " ok" : " failed") + " #" + std::to_string(e.handle);
        if (e.kind == NetEvent::kRecv) line += " " + e.data;
        lines.push_back(line);
    }
    return lines;
}

class OrderTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.ok());
        net.RegisterCallback(&rec);
        net.Start();
    }

    GamePeer peer;
    Recorder rec;
    Network net;
};

TEST_F(OrderTest, AConnectComesBeforeWhatThePeerDidAtOnce) {
    // A length past the largest message ends the connection on the client.
    const std::string badLength("\xFF\xFF\xFF\x7F", 4);
    struct Case {
        const char* name;
        std::string wire;  // written as soon as the connection is accepted
        bool close;        // then closed by the peer
        std::vector<std::string> after;  // the events after the connect's
    };
    const Case cases[] = {
        {"closes at once", "", true, {"disconnect"}},
        {"sends a bad first frame", badLength + "more", false, {"disconnect"}},
        {"sends a frame and closes", Frame("hi"), true, {"recv", "disconnect"}},
    };
    int handle = -1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.events.clear();
        ASSERT_TRUE(net.ConnectAsyn(kLoopback, peer.Port(), &handle, 2000));
        std::unique_ptr<PeerConnection> conn = peer.Accept();
        ASSERT_TRUE(conn);
        ASSERT_TRUE(conn->Write(c.wire));
        if (c.close) {
            conn->Close();
        } else {
            EXPECT_TRUE(conn->WaitClosed()) << "the client dropped the connection";
        }
        const unsigned int total = 1 + static_cast<unsigned int>(c.after.size());
        ASSERT_TRUE(WaitForEvents(net, total));
        ASSERT_TRUE(PumpUntil(net, [&] { return rec.events.size() >= total; }));
        net.Update();

        ASSERT_EQ(rec.Count(NetEvent::kConnect), 1u) << ::testing::PrintToString(Journal(rec));
        unsigned int netid = kInvalidNetid;
        for (const NetEvent& e : rec.events)
            if (e.kind == NetEvent::kConnect) netid = e.netid;
        const std::string id = std::to_string(netid);
        std::vector<std::string> expected = {"connect " + id + " ok #" + std::to_string(handle)};
        for (const std::string& kind : c.after) expected.push_back(kind + " " + id + (kind == "recv" ? " hi" : ""));
        EXPECT_EQ(Journal(rec), expected);
    }
}

// A game server restarting: it closes the first three connections as soon
// as it accepts them, and echoes on the fourth. The client connects again
// after each drop, as the game's scripts do; the freed net id is taken again
// each time (the most recently freed first), so a result delivered out of
// place would name a connection that is already gone.
TEST_F(OrderTest, ARestartingServerDropsThreeConnectionsEachHeardAsConnectedThenGone) {
    peer.StartEcho(/*dropFirst=*/3);
    std::vector<std::string> expected;
    unsigned int netid = kInvalidNetid;
    for (int attempt = 0; attempt < 4; ++attempt) {
        SCOPED_TRACE("connect " + std::to_string(attempt));
        const size_t before = rec.events.size();
        int handle = -1;
        ASSERT_TRUE(net.ConnectAsyn(kLoopback, peer.Port(), &handle, 2000));
        const bool dropped = attempt < 3;
        ASSERT_TRUE(WaitForEvents(net, dropped ? 2 : 1));
        ASSERT_TRUE(PumpUntil(net, [&] { return rec.events.size() >= before + (dropped ? 2 : 1); }));
        for (size_t i = before; i < rec.events.size(); ++i)
            if (rec.events[i].kind == NetEvent::kConnect) netid = rec.events[i].netid;
        expected.push_back("connect " + std::to_string(netid) + " ok #" + std::to_string(handle));
        if (dropped) expected.push_back("disconnect " + std::to_string(netid));
    }
    // The line said on the connection that lives comes back on it.
    ASSERT_TRUE(net.Send(netid, "hello", 5));
    ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kRecv) == 1; }));
    expected.push_back("recv " + std::to_string(netid) + " hello");
    EXPECT_EQ(Journal(rec), expected);
}

// Connect results take their place among the socket thread's jobs: frames
// read before a connect finished come before its result, frames read after
// it come after, in one Update.
TEST_F(OrderTest, AConnectResultTakesItsPlaceAmongTheJobs) {
    unsigned int netid = kInvalidNetid;
    ASSERT_TRUE(net.Connect(kLoopback, peer.Port(), &netid, 2000));
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->Write(Frame("one") + Frame("two")));
    ASSERT_TRUE(WaitForJobs(net, 2));
    const unsigned short closed = ClosedPort();
    int handle = -1;
    ASSERT_TRUE(net.ConnectAsyn(kLoopback, closed, &handle, 1000));
    ASSERT_TRUE(WaitForJobs(net, 3));
    ASSERT_TRUE(conn->Write(Frame("three")));
    ASSERT_TRUE(WaitForJobs(net, 4));

    net.Update();
    const std::string id = std::to_string(netid);
    EXPECT_EQ(Journal(rec), (std::vector<std::string>{"recv " + id + " one", "recv " + id + " two",
                                                      "connect 4294967295 failed #" + std::to_string(handle),
                                                      "recv " + id + " three"}));
    const NetEvent& result = rec.events[2];
    EXPECT_EQ(result.ip, kLoopback);
    EXPECT_EQ(result.port, closed);
}

// A connection the peer closed, its disconnect still waiting for Update,
// then a new connection or listener before that Update: the old id's
// disconnect must not be heard as the new one's. Each handler answers a
// disconnect as game scripts do, by closing the id it names; the new
// connection must live through that and still carry frames both ways (the
// new listener still accept).
TEST(NetIdReuseTest, AClosedIdIsNotHandedOnBeforeItsDisconnectIsHeard) {
    enum How { kConnect, kConnectAsyn, kListen };
    struct Case {
        const char* name;
        How how;
    };
    const Case cases[] = {
        {"blocking connect", kConnect},
        {"asynchronous connect", kConnectAsyn},
        {"listen", kListen},
    };
    // A failed assertion ends its case only.
    auto check = [](const Case& c) {
        GamePeer peer;
        ASSERT_TRUE(peer.ok());
        Recorder rec;
        Network net;
        net.RegisterCallback(&rec);
        net.Start();
        rec.onDisconnect = [&net](unsigned int id) { net.Disconnect(id); };

        unsigned int old = kInvalidNetid;
        ASSERT_TRUE(net.Connect(kLoopback, peer.Port(), &old, 2000));
        std::unique_ptr<PeerConnection> oldConn = peer.Accept();
        ASSERT_TRUE(oldConn);
        oldConn->Close();
        ASSERT_TRUE(WaitForJobs(net, 1));  // the disconnect, not yet heard

        std::vector<std::string> expected = {"disconnect " + std::to_string(old)};
        unsigned int fresh = kInvalidNetid;
        int handle = -1;
        unsigned short listenPort = 0;
        std::unique_ptr<PeerConnection> conn;
        switch (c.how) {
            case kConnect:
                ASSERT_TRUE(net.Connect(kLoopback, peer.Port(), &fresh, 2000));
                conn = peer.Accept();
                break;
            case kConnectAsyn:
                ASSERT_TRUE(net.ConnectAsyn(kLoopback, peer.Port(), &handle, 2000));
                conn = peer.Accept();
                // Its result is among the jobs: the id is given.
                ASSERT_TRUE(WaitForJobs(net, 2));
                break;
            case kListen:
                ASSERT_TRUE(ListenOnFreePort(net, &fresh, &listenPort));
                break;
        }
        ASSERT_TRUE(PumpUntil(net, [&] { return rec.events.size() >= (c.how == kConnectAsyn ? 2u : 1u); }));
        if (c.how == kConnectAsyn) {
            fresh = rec.events.back().netid;
            expected.push_back("connect " + std::to_string(fresh) + " ok #" + std::to_string(handle));
        }
        EXPECT_NE(fresh, old) << ::testing::PrintToString(Journal(rec));

        if (c.how == kListen) {
            unsigned int client = kInvalidNetid;
            ASSERT_TRUE(net.Connect(kLoopback, listenPort, &client, 2000))
                << "the listener was closed: " << ::testing::PrintToString(Journal(rec));
            ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kAccept) == 1; }))
                << ::testing::PrintToString(Journal(rec));
            EXPECT_EQ(rec.events.back().listenPort, listenPort);
            expected.push_back("accept " + std::to_string(rec.events.back().netid));
        } else {
            ASSERT_TRUE(conn);
            ASSERT_TRUE(net.Send(fresh, "alive", 5)) << ::testing::PrintToString(Journal(rec));
            std::string body;
            ASSERT_TRUE(conn->ReadFrame(&body)) << "the new connection was closed: "
                                                << ::testing::PrintToString(Journal(rec));
            EXPECT_EQ(body, "alive");
            ASSERT_TRUE(conn->Write(Frame("back")));
            ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kRecv) == 1; }))
                << ::testing::PrintToString(Journal(rec));
            expected.push_back("recv " + std::to_string(fresh) + " back");
        }
        net.Update();
        EXPECT_EQ(Journal(rec), expected);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        check(c);
    }
}

// Stop drops a disconnect that was still waiting; the id it held comes back
// all the same, so a network stopped and started again does not run out of
// small ids.
TEST(NetIdReuseTest, AnIdWhoseDisconnectStopDroppedComesBack) {
    GamePeer peer;
    ASSERT_TRUE(peer.ok());
    Recorder rec;
    Network net;
    net.RegisterCallback(&rec);
    net.Start();
    unsigned int old = kInvalidNetid;
    ASSERT_TRUE(net.Connect(kLoopback, peer.Port(), &old, 2000));
    std::unique_ptr<PeerConnection> oldConn = peer.Accept();
    ASSERT_TRUE(oldConn);
    oldConn->Close();
    ASSERT_TRUE(WaitForJobs(net, 1));

    net.Stop();
    net.Start();
    unsigned int fresh = kInvalidNetid;
    ASSERT_TRUE(net.Connect(kLoopback, peer.Port(), &fresh, 2000));
    EXPECT_EQ(fresh, old);
    net.Update();
    EXPECT_TRUE(rec.events.empty()) << ::testing::PrintToString(Journal(rec));
}

}  // namespace
}  // namespace test
}  // namespace kite
