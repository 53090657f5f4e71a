// A body past the cap costs the process less than twice the cap: a server
// that sends eight times the cap without announcing a length is cut off at
// the cap, and the peak resident memory (reset just before the exchange)
// grows by less than twice it.
//
// The sanitizer keeps freed blocks resident to catch later use; here those
// would count as growth the requester never holds, so this executable (and
// only it) keeps no freed block.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "kite/common/httprequester/HttpRequester.h"
#include "tests/support/http_test_server.h"
#include "tests/support/tsan_build.h"

extern "C" const char* __asan_default_options() { return "quarantine_size_mb=0"; }

namespace kite {
namespace {

using test::HttpExchange;
using test::HttpReply;
using test::HttpTestServer;

// A field of /proc/self/status in KiB; -1 when it cannot be read.
long StatusKiB(const char* field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field, 0) == 0) return std::atol(line.c_str() + std::strlen(field));
    return -1;
}

TEST(HttpBodyMemory, StaysBelowTwiceTheCap) {
    // ThreadSanitizer keeps a shadow of every byte the process touches,
    // resident too: there the peak says nothing of what the requester holds.
    if (KITE_TEST_TSAN) GTEST_SKIP() << "the race check's shadow memory is resident";
    constexpr int64_t kCap = 8 << 20;
    const std::string block(64 << 10, 'm');
    HttpTestServer server([&](const HttpExchange&) {
        HttpReply reply = HttpReply::Of("HTTP/1.1 200 OK\r\n\r\n", false);
        reply.repeat = block;
        reply.repeatCount = (8 * kCap) / block.size();
        return reply;
    });
    ASSERT_TRUE(server.ok());
    HttpRequester requester;
    requester.SetMaxBodyLength(kCap);
    IHttpRequester::RequestSetting setting;
    setting.timeout = 10000;
    requester.Reset(server.Url("/endless").c_str());

    std::ofstream("/proc/self/clear_refs") << "5";  // the peak starts again from here
    const long before = StatusKiB("VmRSS:");
    EXPECT_EQ(requester.Request(setting), -1);
    const long peak = StatusKiB("VmHWM:");
    ASSERT_GT(before, 0);
    EXPECT_LT((peak - before) * 1024L, 2 * kCap) << "grew by " << (peak - before) << " KiB";
}

}  // namespace
}  // namespace kite
