// The network manager on its own: the fan-out of events to the game-layer
// callbacks, the limits it gives the Network, and name resolution.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "enginesrc/networkmanager.h"
#include "tests/enginesrc/basicnetwork/net_test_util.h"
#include "tests/support/game_peer.h"

namespace kite {
namespace test {
namespace {

// Writes "<index>:<event>" lines into one shared journal.
class Journal : public IEngineNetCallback {
public:
    // The journal vector is borrowed, not owned. Every instance appends to the same one, so the
    // test can check how events from different callbacks interleave.
    Journal(int index, std::vector<std::string>* lines) : m_index(index), m_lines(lines) {}
    void OnAccept(unsigned short, unsigned int, unsigned int, unsigned short) override { Note("accept"); }
    // The received bytes are copied by length, since `data` need not end in a null byte.
    void OnRecv(unsigned int, const char* data, int len) override { Note("recv " + std::string(data, len)); }
    void OnDisconnect(unsigned int) override { Note("disconnect"); }
    void OnConnect(bool ok, int handle, unsigned int, unsigned int, unsigned short) override {
        Note(std::string("connect ") + (ok ? "ok " : "failed ") + std::to_string(handle));
    }

private:
    // Lines read as "<index>:<event>", for example "3:recv hi" for the callback registered fourth.
    void Note(const std::string& what) { m_lines->push_back(std::to_string(m_index) + ":" + what); }
    int m_index;
    std::vector<std::string>* m_lines;
};

class NetworkManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(peer.ok());
        manager = NetworkManager::GetSingleton();
    }
    // The manager taken from GetSingleton in SetUp is deleted after each test.
    void TearDown() override { delete manager; }
    // Drives the manager's Network until the journal holds at least `lines` entries. Returns false
    // if `timeoutMs` passes first.
    bool Pump(size_t lines, int timeoutMs = 5000) {
        return PumpUntil(*manager->GetNetwork(), [&] { return journal.size() >= lines; }, timeoutMs);
    }

    GamePeer peer;
    NetworkManager* manager = nullptr;
    std::vector<std::string> journal;
};

TEST_F(NetworkManagerTest, EveryEventReachesTheFirst32CallbacksInRegistrationOrder) {
    std::vector<std::unique_ptr<Journal>> callbacks;
    // Registers 33 callbacks, one more than the 32 the manager is expected to keep. Journal 32
    // should never appear.
    for (int i = 0; i < 33; ++i) {
        callbacks.push_back(std::make_unique<Journal>(i, &journal));
        manager->RegisterCallback(callbacks.back().get());
    }
    EXPECT_EQ(manager->GetCallbackCount(), 32);
    manager->Start();

    int handle = -1;
    ASSERT_TRUE(manager->ConnectAsyn(kLoopback, peer.Port(), &handle, 2000));
    // Update runs received data before connect results: write only once
    // the connect has been delivered.
    ASSERT_TRUE(Pump(32));
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);
    ASSERT_TRUE(conn->Write(Frame("hi")));
    // The 32 new lines are the "recv hi" notes, one per callback.
    ASSERT_TRUE(Pump(64));
    conn->Close();
    ASSERT_TRUE(Pump(96));

    std::vector<std::string> expected;
    // Expects events grouped by kind, and within each group callbacks 0 through 31 in registration
    // order: 3 events × 32 callbacks = 96 lines.
    for (const char* event : {"connect ok 0", "recv hi", "disconnect"})
        for (int i = 0; i < 32; ++i) expected.push_back(std::to_string(i) + ":" + event);
    EXPECT_EQ(journal, expected);
}

TEST_F(NetworkManagerTest, BodiesUpTo1MiBArriveAndAt512QueuedEventsTheSocketThreadWaits) {
    Journal cb(0, &journal);
    manager->RegisterCallback(&cb);
    manager->Start();
    unsigned int netid = 0;
    ASSERT_TRUE(manager->Connect("127.0.0.1", peer.Port(), &netid, 2000));
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);

    std::string frames;
    // 600 one-byte frames go out in a single write, more than the 512-event limit.
    for (int i = 0; i < 600; ++i) frames += Frame("f");
    ASSERT_TRUE(conn->Write(frames));
    ASSERT_TRUE(WaitForJobs(*manager->GetNetwork(), 512));
    // After a pause the count must still be exactly 512. The queue stopped growing instead of
    // dropping or overrunning, and Pump then drains all 600.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(manager->GetNetwork()->GetJobCount(), 512u);
    ASSERT_TRUE(Pump(600));

    journal.clear();
    const std::string largest(1048576, 'm');
    // The first body is exactly 1 MiB (1048576 bytes) and must arrive whole. The second is one
    // byte longer.
    ASSERT_TRUE(conn->Write(Frame(largest) + Frame(largest + "m")));
    ASSERT_TRUE(Pump(2, 10000));
    ASSERT_EQ(journal.size(), 2u);
    EXPECT_EQ(journal[0], "0:recv " + largest);
    EXPECT_EQ(journal[1], "0:disconnect") << "a body over 1 MiB ends the connection";
}

TEST_F(NetworkManagerTest, HostNamesResolveBeforeTheNetworkSeesThem) {
    Journal cb(0, &journal);
    manager->RegisterCallback(&cb);
    manager->Start();
    unsigned int netid = 0;
    ASSERT_TRUE(manager->Connect("localhost", peer.Port(), &netid, 2000));
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);
    // The manager resolved "localhost" before connecting, so the Network reports the numeric
    // address.
    EXPECT_STREQ(manager->GetPeerName(netid), "127.0.0.1");

    int handle = -1;
    // A name that fails to resolve fails at once and leaves the handle untouched at -1.
    EXPECT_FALSE(manager->ConnectAsyn(".invalid", peer.Port(), &handle, 1000));
    EXPECT_EQ(handle, -1);
    EXPECT_FALSE(manager->Connect(".invalid", peer.Port(), &netid, 1000));
    ASSERT_TRUE(manager->ConnectAsyn("localhost", peer.Port(), &handle, 2000));
    // Only this successful call allocates a handle, so it gets 0.
    EXPECT_EQ(handle, 0) << "the names that did not resolve took no handle";
    ASSERT_TRUE(Pump(1));
    EXPECT_EQ(journal[0], "0:connect ok 0");
}

TEST_F(NetworkManagerTest, StopDetachesTheCallbacksAndStartPutsThemBack) {
    Journal cb(0, &journal);
    manager->RegisterCallback(&cb);
    manager->Start();
    unsigned int netid = 0;
    ASSERT_TRUE(manager->Connect(kLoopback, peer.Port(), &netid, 2000));
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);

    // After Stop the manager still connects, but results bypass the journal.
    manager->Stop();
    int handle = -1;
    ASSERT_TRUE(manager->ConnectAsyn(kLoopback, peer.Port(), &handle, 2000));
    std::unique_ptr<PeerConnection> second = peer.Accept();
    ASSERT_TRUE(second);
    // The connect thread's result goes to the network's default callback.
    Network& net = *manager->GetNetwork();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    // Polls for up to 5 s until the connect thread has queued its result.
    while (net.GetConnectResultCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_EQ(net.GetConnectResultCount(), 1u);
    // Update consumes the queued result without any note reaching the journal.
    manager->Update();
    EXPECT_EQ(net.GetConnectResultCount(), 0u);
    EXPECT_TRUE(journal.empty());

    // Start reattaches the callback. Data on the connection made before Stop is delivered to it
    // again.
    manager->Start();
    ASSERT_TRUE(conn->Write(Frame("again")));
    ASSERT_TRUE(Pump(1));
    EXPECT_EQ(journal, std::vector<std::string>{"0:recv again"});
}

}  // namespace
}  // namespace test
}  // namespace kite
