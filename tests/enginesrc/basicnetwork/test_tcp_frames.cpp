// Frames between the client and a game-server peer on loopback: how the
// peer cuts the stream must not matter, out-of-range lengths end the
// connection, the policy request is answered, and a send the socket takes
// only in part still delivers every frame in order.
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

// Both end in a zero byte; the answer goes out without a length.
const std::string kPolicyRequest = std::string("<policy-file-request/>") + '\0';
const std::string kPolicyAnswer =
    std::string("<cross-domain-policy><allow-access-from domain=\"*\" to-ports=\"*\" /></cross-domain-policy>") +
    '\0';

class TcpFramesTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.ok());
        net.RegisterCallback(&rec);
        net.Start();
        ASSERT_TRUE(net.Connect("127.0.0.1", peer.Port(), &netid, 2000));
        conn = peer.Accept();
        ASSERT_TRUE(conn);
    }

    bool WaitForBodies(size_t n) {
        return PumpUntil(net, [&] { return rec.Count(NetEvent::kRecv) >= n; }, 10000);
    }
    bool WaitForDisconnect() {
        return PumpUntil(net, [&] { return rec.Count(NetEvent::kDisconnect) >= 1; });
    }

    GamePeer peer;
    Recorder rec;
    Network net;
    unsigned int netid = 0;
    std::unique_ptr<PeerConnection> conn;
};

TEST_F(TcpFramesTest, BodiesArriveWholeAndInOrderHoweverThePeerCutsTheStream) {
    struct Case {
        const char* name;
        std::vector<std::string> bodies;
        bool bytewise;  // one write per byte, else all frames in one write
    };
    const Case cases[] = {
        {"one frame", {"hello"}, false},
        {"header and body split into single bytes", {PatternBody(10, 1)}, true},
        {"zero-length frame last in a single-byte stream", {"ab", ""}, true},
        {"several frames in one chunk", {"first", "", "second", PatternBody(300, 2), "last"}, false},
        {"frames spanning many chunks", {PatternBody(5000, 3), "x", PatternBody(2047, 4)}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.events.clear();
        std::string wire;
        for (const std::string& b : c.bodies) wire += Frame(b);
        ASSERT_TRUE(c.bytewise ? conn->WriteBytewise(wire) : conn->Write(wire));
        ASSERT_TRUE(WaitForBodies(c.bodies.size()));
        EXPECT_EQ(rec.Bodies(), c.bodies);
        for (const NetEvent& e : rec.events) EXPECT_EQ(e.netid, netid);
    }
}

TEST_F(TcpFramesTest, TheLargestAcceptedBodyArrivesAndOneByteMoreEndsTheConnection) {
    const std::string largest = PatternBody(1048576, 5);
    ASSERT_TRUE(conn->Write(Frame(largest)));
    ASSERT_TRUE(WaitForBodies(1));
    EXPECT_TRUE(rec.Bodies()[0] == largest);
    EXPECT_EQ(net.GetErrorString(), "");

    // The client gives up at the header; the peer's write may fail half way.
    conn->Write(Frame(PatternBody(1048577, 6)), 2000);
    ASSERT_TRUE(WaitForDisconnect());
    EXPECT_EQ(rec.Count(NetEvent::kRecv), 1u);
    EXPECT_EQ(rec.events.back().netid, netid);
    EXPECT_EQ(net.GetErrorString(), "flash");
    EXPECT_TRUE(conn->WaitClosed());
    EXPECT_FALSE(net.Send(netid, "x", 1));
}

TEST_F(TcpFramesTest, PolicyRequestAtTheStartOfAChunkIsAnsweredAndTheConnectionGoesOn) {
    ASSERT_EQ(kPolicyRequest.size(), 23u);
    ASSERT_EQ(kPolicyAnswer.size(), 89u);
    ASSERT_TRUE(conn->Write(kPolicyRequest));
    std::string answer;
    ASSERT_TRUE(conn->ReadExact(89, &answer));
    EXPECT_EQ(answer, kPolicyAnswer);

    // A frame in the same write as the request is read after its 23 bytes.
    ASSERT_TRUE(conn->Write(kPolicyRequest + Frame("after the request")));
    ASSERT_TRUE(conn->ReadExact(89, &answer));
    EXPECT_EQ(answer, kPolicyAnswer);
    ASSERT_TRUE(WaitForBodies(1));
    EXPECT_EQ(rec.Bodies(), std::vector<std::string>{"after the request"});

    // Both directions still work, and nothing unframed follows the answers.
    ASSERT_TRUE(net.Send(netid, "reply", 5));
    std::string body;
    ASSERT_TRUE(conn->ReadFrame(&body));
    EXPECT_EQ(body, "reply");
    EXPECT_EQ(rec.Count(NetEvent::kDisconnect), 0u);
    EXPECT_EQ(net.GetErrorString(), "");
}

TEST_F(TcpFramesTest, OutOfRangeLengthThatIsNoWholePolicyRequestEndsTheConnection) {
    struct Case {
        const char* name;
        std::string wire;
        bool bytewise;
    };
    std::string negative = Frame("");
    negative[3] = '\x80';
    const Case cases[] = {
        {"policy request in single bytes", kPolicyRequest, true},
        {"policy request without its zero byte", kPolicyRequest.substr(0, 22) + "!", false},
        {"negative length", negative + "some bytes", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rec.events.clear();
        net.CleanError();
        // Pauses long enough that the header never shares a chunk with the
        // rest of the request. Writes after the client gave up may fail.
        if (c.bytewise) {
            conn->WriteBytewise(c.wire, 5);
        } else {
            conn->Write(c.wire);
        }
        ASSERT_TRUE(WaitForDisconnect());
        EXPECT_EQ(rec.events.size(), 1u);
        EXPECT_EQ(net.GetErrorString(), "flash");
        std::string unexpected;
        EXPECT_FALSE(conn->ReadExact(1, &unexpected, 1000)) << "no policy answer expected";
        // A fresh connection for the next case.
        ASSERT_TRUE(net.Connect("127.0.0.1", peer.Port(), &netid, 2000));
        conn = peer.Accept();
        ASSERT_TRUE(conn);
    }
}

TEST_F(TcpFramesTest, PeerClosingInTheMiddleOfAFrameEndsTheConnectionWithoutABody) {
    ASSERT_TRUE(conn->Write(Frame(PatternBody(100, 7)).substr(0, 54)));
    conn->Close();
    ASSERT_TRUE(WaitForDisconnect());
    ASSERT_EQ(rec.events.size(), 1u);
    EXPECT_EQ(rec.events[0].netid, netid);
    EXPECT_EQ(net.GetErrorString().rfind("Recv ret  [0] Errno[", 0), 0u) << net.GetErrorString();
}

TEST_F(TcpFramesTest, FramesQueuedWhileASendIsIncompleteFollowItInOrder) {
    // Far more than loopback's socket buffers take while the peer reads
    // nothing, so the first batch is written only in part.
    const int kFrames = 48;
    const size_t kSize = 256 * 1024;
    std::vector<std::string> sent;
    for (int i = 0; i < kFrames; ++i) {
        sent.push_back(PatternBody(kSize, 100 + i));
        ASSERT_TRUE(net.Send(netid, sent.back().data(), static_cast<unsigned int>(kSize)));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_LT(static_cast<size_t>(conn->Unread()), kFrames * (kSize + 4)) << "the send was not partial";

    // Queued behind the stalled batch: small frames of several sizes.
    for (int i = 0; i < 20; ++i) {
        sent.push_back(PatternBody(static_cast<size_t>(i * 37), 500 + i));
        ASSERT_TRUE(net.Send(netid, sent.back().data(), static_cast<unsigned int>(sent.back().size())));
    }
    for (size_t i = 0; i < sent.size(); ++i) {
        std::string body;
        ASSERT_TRUE(conn->ReadFrame(&body)) << "frame " << i;
        ASSERT_TRUE(body == sent[i]) << "frame " << i << " differs";
    }
    std::string extra;
    EXPECT_FALSE(conn->ReadExact(1, &extra, 200));
    EXPECT_EQ(rec.Count(NetEvent::kDisconnect), 0u);
}

}  // namespace
}  // namespace test
}  // namespace kite
