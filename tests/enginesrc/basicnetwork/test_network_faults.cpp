// Faults the client must survive: a stop or the end while connect results
// pile up, a socket number past the select sets, and two threads sending at
// once.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "enginesrc/basicnetwork/network.h"
#include "tests/enginesrc/basicnetwork/net_test_util.h"
#include "tests/support/game_peer.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using Clock = std::chrono::steady_clock;

// Ends the process when a step hangs, instead of leaving the test to the
// suite's time-out.
class Watchdog {
public:
    Watchdog(int seconds, const char* what)
        : m_thread([this, seconds, what] {
              std::unique_lock<std::mutex> lock(m_mutex);
              if (!m_cv.wait_for(lock, std::chrono::seconds(seconds), [this] { return m_done; })) {
                  std::fprintf(stderr, "watchdog: %s still running after %d s\n", what, seconds);
                  std::abort();
              }
          }) {}
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_done = true;
        }
        m_cv.notify_all();
        m_thread.join();
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_cv;
    bool m_done = false;
    std::thread m_thread;
};

// 300 connects and no Update: the job queue (8) fills, the socket thread
// holds one job for room, the connects waiting for the socket thread (256)
// fill, and both connect threads are left holding a result. The connects
// from the 251st on go to a peer, so that its accepts show how far the
// threads have come: they take requests in order, each its next only once
// it has handed on its last, so by the 267th connect's accept the 265 that
// fit are handed on and the two threads hold one each. The others fail.
class ConnectFloodTest : public ::testing::Test {
protected:
    static constexpr int kConnects = 300, kFailing = 250, kFit = 8 + 1 + BasicNetwork::kConnectsWaiting,
                         kTaken = kFit + 2;

    void SetUp() override {
        ASSERT_TRUE(peer.ok());
        NetworkConfig config;
        config.jobQueueCapacity = 8;
        net = std::make_unique<Network>(config);
        net->RegisterCallback(&rec);
        net->Start();
    }

    // Leaves the threads holding their results and the requests from the
    // 268th on queued.
    void Flood() {
        const unsigned short closed = ClosedPort();
        int queued = 0;
        const auto deadline = Clock::now() + std::chrono::seconds(20);
        while (queued < kConnects && Clock::now() < deadline) {
            const bool toPeer = queued >= kFailing;
            int handle = -1;
            if (net->ConnectAsyn(kLoopback, toPeer ? peer.Port() : closed, &handle, 1000)) {
                answered[handle] = toPeer;
                ++queued;
            } else {
                // Refused while 256 requests wait; its handle is used up.
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        ASSERT_EQ(queued, kConnects);
        while ((net->GetConnectResultCount() < BasicNetwork::kConnectsWaiting || net->GetJobCount() < 8) &&
               Clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(net->GetConnectResultCount(), BasicNetwork::kConnectsWaiting);
        ASSERT_EQ(net->GetJobCount(), 8u);
        while (static_cast<int>(accepted.size()) < kTaken - kFailing) {
            accepted.push_back(peer.Accept());
            ASSERT_TRUE(accepted.back()) << accepted.size() - 1 << " connects reached the peer";
        }
    }

    GamePeer peer;
    Recorder rec;
    std::unique_ptr<Network> net;
    std::map<int, bool> answered;  // by handle: whether the peer took it
    std::vector<std::unique_ptr<PeerConnection>> accepted;
};

// A Stop while the connect threads wait for room returns (a stop that
// waited for room would never return: the watchdog ends it), and loses no
// connect: the results already among the jobs and the two the threads held
// come with the next Update, the waiting ones follow, and the requests still
// queued are served once the network starts again. None is lost or told
// twice.
TEST_F(ConnectFloodTest, AStopWhileResultsWaitForRoomKeepsEveryConnect) {
    LogCapture log;
    Watchdog watchdog(60, "the connect flood");
    Flood();
    ASSERT_FALSE(HasFatalFailure());

    net->Stop();
    EXPECT_FALSE(log.Contains("dropped"));
    net->Update();
    EXPECT_GE(rec.Count(NetEvent::kConnect), 8u + 2u);
    net->Start();
    ASSERT_TRUE(PumpUntil(*net, [&] { return rec.Count(NetEvent::kConnect) >= static_cast<size_t>(kConnects); },
                          30000))
        << rec.Count(NetEvent::kConnect) << " answered";
    net->Stop();
    net->Update();
    EXPECT_EQ(rec.Count(NetEvent::kConnect), static_cast<size_t>(kConnects));
    std::set<int> seen;
    for (const NetEvent& e : rec.events) {
        ASSERT_EQ(e.kind, NetEvent::kConnect);
        ASSERT_EQ(answered.count(e.handle), 1u) << e.handle;
        EXPECT_EQ(e.ok, answered[e.handle]) << "handle " << e.handle;
        EXPECT_TRUE(seen.insert(e.handle).second) << "handle " << e.handle << " told twice";
    }
}

// Destroyed instead: the connections the threads held and those waiting
// for the socket thread close with the network (the sanitizer's leak check
// sees any handler or result left behind).
TEST_F(ConnectFloodTest, TheEndClosesTheConnectsStillWaiting) {
    Watchdog watchdog(60, "the connect flood");
    Flood();
    ASSERT_FALSE(HasFatalFailure());
    net.reset();
    for (size_t i = 0; i < accepted.size(); ++i) EXPECT_TRUE(accepted[i]->WaitClosed()) << "connection " << i;
    EXPECT_TRUE(rec.events.empty());
}

// Takes every descriptor below 1024, so that the next socket lands past the
// select sets; gives them back on destruction.
class DescriptorHog {
public:
    DescriptorHog() {
        rlimit lim{};
        getrlimit(RLIMIT_NOFILE, &lim);
        if (lim.rlim_cur < 1100) {
            if (lim.rlim_max < 1100) return;
            m_saved = lim;
            lim.rlim_cur = 1100;
            if (setrlimit(RLIMIT_NOFILE, &lim) != 0) return;
            m_restore = true;
        }
        const int base = ::open("/dev/null", O_RDONLY);
        if (base < 0) return;
        m_fds.push_back(base);
        for (;;) {
            const int fd = ::dup(base);
            if (fd < 0) return;
            m_fds.push_back(fd);
            if (fd >= 1023) break;
        }
        m_ok = true;
    }
    ~DescriptorHog() {
        for (int fd : m_fds) ::close(fd);
        if (m_restore) setrlimit(RLIMIT_NOFILE, &m_saved);
    }
    bool ok() const { return m_ok; }

private:
    std::vector<int> m_fds;
    rlimit m_saved{};
    bool m_restore = false;
    bool m_ok = false;
};

TEST(NetworkFaultTest, SocketsPastTheSelectSetsAreRefusedCleanly) {
    GamePeer peer;
    ASSERT_TRUE(peer.ok());
    Recorder rec;
    Network net;
    net.RegisterCallback(&rec);
    net.Start();
    // Listening before the hog, so only the accepted socket lands high.
    unsigned short port = 0;
    unsigned int listening = kInvalidNetid;
    ASSERT_TRUE(ListenOnFreePort(net, &listening, &port));

    LogCapture log;
    {
        DescriptorHog hog;
        if (!hog.ok()) GTEST_SKIP() << "cannot raise the descriptor limit past 1024";
        unsigned int id = kInvalidNetid;
        EXPECT_FALSE(net.Connect(kLoopback, peer.Port(), &id, 2000));
        EXPECT_FALSE(net.Listen(0, 4, &id, "127.0.0.1"));
        EXPECT_TRUE(log.Contains("refused, the select sets hold 0 to 1023"));

        // A client from outside: the engine accepts, refuses and closes it.
        log.Clear();
        const int outside = ::socket(AF_INET, SOCK_STREAM, 0);
        ASSERT_GE(outside, 1024);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(kLoopback);
        ASSERT_EQ(::connect(outside, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
        PeerConnection client(outside);
        EXPECT_TRUE(client.WaitClosed());
        EXPECT_TRUE(log.Contains("refused"));
        net.Update();
        EXPECT_EQ(rec.Count(NetEvent::kAccept), 0u);
    }
    // With descriptors to spare again, everything works.
    unsigned int id = kInvalidNetid;
    ASSERT_TRUE(net.Connect(kLoopback, port, &id, 2000));
    ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kAccept) == 1; }));
    ASSERT_TRUE(net.Send(id, "after", 5));
    ASSERT_TRUE(PumpUntil(net, [&] { return rec.Count(NetEvent::kRecv) == 1; }));
    EXPECT_EQ(rec.events.back().data, "after");
}

TEST(NetworkFaultTest, TwoThreadsSendingOnOneConnectionLoseAndMixNothing) {
    GamePeer peer;
    ASSERT_TRUE(peer.ok());
    peer.StartEcho();
    Recorder rec;
    Network net;
    net.RegisterCallback(&rec);
    net.Start();
    unsigned int id = kInvalidNetid;
    ASSERT_TRUE(net.Connect(kLoopback, peer.Port(), &id, 2000));

    // Body: sender, sequence number, then a pattern of varying length.
    const int kPerSender = 5000;
    auto body = [](int sender, int seq) {
        std::string b(1, static_cast<char>(sender));
        b.append(reinterpret_cast<const char*>(&seq), sizeof seq);
        return b + PatternBody(static_cast<size_t>(seq % 300), static_cast<unsigned int>(sender * 100000 + seq));
    };
    std::atomic<int> failures{0};
    auto send = [&](int sender) {
        for (int seq = 0; seq < kPerSender; ++seq) {
            const std::string b = body(sender, seq);
            if (!net.Send(id, b.data(), static_cast<unsigned int>(b.size()))) ++failures;
        }
    };
    std::thread a(send, 1);
    std::thread b(send, 2);
    const bool all = PumpUntil(net, [&] { return rec.Count(NetEvent::kRecv) >= 2 * kPerSender; }, 60000);
    a.join();
    b.join();
    ASSERT_TRUE(all) << rec.Count(NetEvent::kRecv) << " echoed";
    EXPECT_EQ(failures.load(), 0);

    int next[3] = {0, 0, 0};
    for (const NetEvent& e : rec.events) {
        ASSERT_EQ(e.kind, NetEvent::kRecv);
        ASSERT_GE(e.data.size(), 5u);
        const int sender = e.data[0];
        ASSERT_TRUE(sender == 1 || sender == 2);
        int seq;
        std::memcpy(&seq, e.data.data() + 1, sizeof seq);
        ASSERT_EQ(seq, next[sender]) << "sender " << sender;
        ASSERT_TRUE(e.data == body(sender, seq)) << "sender " << sender << " frame " << seq;
        ++next[sender];
    }
    EXPECT_EQ(next[1], kPerSender);
    EXPECT_EQ(next[2], kPerSender);
}

}  // namespace
}  // namespace test
}  // namespace kite
