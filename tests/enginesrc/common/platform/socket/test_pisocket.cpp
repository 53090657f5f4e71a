// Socket wrappers against listeners on loopback that the tests start
// themselves; every wait is bounded.
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "enginesrc/common/platform/socket/pisocket.h"
#include "tests/support/time_bounds.h"

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t0) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

// A loopback listener on an ephemeral port.
struct Listener {
    int fd = -1;
    sockaddr_in addr{};
    explicit Listener(int backlog = 8) {
        fd = ::socket(AF_INET, SOCK_STREAM, 0);
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        EXPECT_EQ(PISocket::Bind(fd, reinterpret_cast<sockaddr*>(&addr)), 0);
        EXPECT_EQ(PISocket::Listen(fd, backlog), 0);
        EXPECT_EQ(PISocket::SockName(fd, &addr), 0);
    }
    ~Listener() { ::close(fd); }
    const sockaddr* sa() const { return reinterpret_cast<const sockaddr*>(&addr); }
};

// A port nothing listens on: bind, read the port, close.
sockaddr_in RefusingAddress() {
    Listener l;
    sockaddr_in a = l.addr;
    return a;
}

// Fills a listener's accept queue with connections nobody accepts; once it is
// full the kernel drops further SYNs and a connect can only time out.
std::vector<int> FillBacklog(const Listener& l) {
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) {
        int f = PISocket::Connect(l.sa(), 200);
        if (f < 0) break;
        fillers.push_back(f);
    }
    return fillers;
}

int OpenDescriptorCount() {
    int n = 0;
    DIR* d = opendir("/proc/self/fd");
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
    return n;
}

TEST(PISocketTest, TimedConnectSucceedsAndStaysNonBlocking) {
    Listener l;
    int fd = PISocket::Connect(l.sa(), 1000);
    ASSERT_GE(fd, 0);
    EXPECT_TRUE(fcntl(fd, F_GETFL) & O_NONBLOCK);
    PISocket::Close(fd);
}

TEST(PISocketTest, RefusedPortFailsFastAndLeaksNoDescriptor) {
    sockaddr_in a = RefusingAddress();
    const int before = OpenDescriptorCount();
    auto t0 = Clock::now();
    EXPECT_EQ(PISocket::Connect(reinterpret_cast<sockaddr*>(&a), 5000), -1);
    EXPECT_LT(MsSince(t0), 5000.0) << "the refusal waited out the limit";
    EXPECT_EQ(OpenDescriptorCount(), before);
}

TEST(PISocketTest, ConnectRefusedAtOnceIsAFailure) {
    // The system refuses these in the connect call itself, before any wait.
    const char* addresses[] = {"255.255.255.255", "224.0.0.1"};
    for (const char* text : addresses) {
        SCOPED_TRACE(text);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(80);
        a.sin_addr.s_addr = inet_addr(text);
        const int before = OpenDescriptorCount();
        EXPECT_EQ(PISocket::Connect(reinterpret_cast<sockaddr*>(&a), 1000), -1);
        EXPECT_EQ(OpenDescriptorCount(), before);
    }
}

TEST(PISocketTest, FullBacklogTimesOutAfterTheLimit) {
    Listener l(0);
    std::vector<int> fillers = FillBacklog(l);
    ASSERT_FALSE(fillers.empty());
    auto t0 = Clock::now();
    EXPECT_EQ(PISocket::Connect(l.sa(), 1500), -1);
    // Without the limit the kernel's own retries would take minutes.
    EXPECT_TRUE(kite::test::RanOutAtItsLimit(MsSince(t0), 1500, 200));
    for (int f : fillers) PISocket::Close(f);
}

// A zero limit taken for none would wait for the kernel's own retries, which
// take minutes; the bound lies far above one poll on a loaded machine.
TEST(PISocketTest, ZeroLimitPollsOnce) {
    Listener l(0);
    std::vector<int> fillers = FillBacklog(l);
    auto t0 = Clock::now();
    PISocket::Connect(l.sa(), 0);  // may or may not be connected at that instant
    EXPECT_LT(MsSince(t0), kite::test::kLateWakeUpMs);
    for (int f : fillers) PISocket::Close(f);
}

TEST(PISocketTest, DescriptorAboveSelectLimitStillConnects) {
    rlimit lim;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &lim), 0);
    rlimit raised = lim;
    if (raised.rlim_cur < 2048) raised.rlim_cur = raised.rlim_max < 2048 ? raised.rlim_max : 2048;
    if (raised.rlim_cur < 1100) GTEST_SKIP() << "cannot raise RLIMIT_NOFILE past 1100";
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &raised), 0);
    // Occupy every low descriptor so the next socket lands above 1023.
    std::vector<int> held;
    int probe;
    while ((probe = ::dup(0)) >= 0 && probe < 1030) held.push_back(probe);
    if (probe >= 0) held.push_back(probe);
    Listener l;
    ASSERT_GT(l.fd, 1023);
    int fd = PISocket::Connect(l.sa(), 1000);
    EXPECT_GT(fd, 1023);
    EXPECT_GE(fd, 0);
    PISocket::Close(fd);
    for (int h : held) ::close(h);
    setrlimit(RLIMIT_NOFILE, &lim);
}

TEST(PISocketTest, SendToClosedPeerFailsWithEpipeAfterStartup) {
    EXPECT_EQ(PISocket::Startup(), 0);
    Listener l;
    int fd = PISocket::Connect(l.sa(), 1000);
    ASSERT_GE(fd, 0);
    int peer = PISocket::Accept(l.fd, nullptr);
    ASSERT_GE(peer, 0);
    PISocket::Close(peer);
    // The first send may still succeed (the RST arrives after it); keep
    // sending until the kernel reports the broken pipe.
    char byte = 'x';
    int r = 0;
    for (int i = 0; i < 100 && r >= 0; ++i) {
        r = PISocket::Send(fd, &byte, 1, 0);
        if (r >= 0) usleep(1000);
    }
    EXPECT_EQ(r, -1);
    EXPECT_EQ(PISocket::Errno(), EPIPE);
    PISocket::Close(fd);
}

TEST(PISocketTest, ResolutionAndDottedText) {
    sockaddr_in out[4];
    EXPECT_EQ(PISocket::GetIPList("127.0.0.1", "80", out, 4), 1);
    EXPECT_EQ(ntohs(out[0].sin_port), 80);
    EXPECT_EQ(PISocket::GetIPList("127.0.0.1", "80", out, 0), 0);
    EXPECT_EQ(PISocket::Connect("255.255.255.255", 80, 100), -1);
    EXPECT_EQ(PISocket::Connect("not an address", 80, 100), -1);

    char buf[8];
    ASSERT_TRUE(PISocket::HostnameToIPStr("127.0.0.1", buf, sizeof buf));
    EXPECT_STREQ(buf, "127.0.0");
    char whole[32];
    ASSERT_TRUE(PISocket::HostnameToIPStr("127.0.0.1", whole, sizeof whole));
    EXPECT_STREQ(whole, "127.0.0.1");
}

TEST(PISocketTest, CloseOfNegativeDescriptorIsANoOp) {
    errno = 0;
    EXPECT_EQ(PISocket::Close(-1), 0);
    EXPECT_EQ(errno, 0);
}

TEST(PISocketTest, DottedTextConnectReachesListener) {
    Listener l;
    int fd = PISocket::Connect("127.0.0.1", ntohs(l.addr.sin_port), 1000);
    ASSERT_GE(fd, 0);
    sockaddr_in peer;
    EXPECT_EQ(PISocket::PeerName(fd, &peer), 0);
    EXPECT_EQ(peer.sin_port, l.addr.sin_port);
    PISocket::Close(fd);
}

}  // namespace
