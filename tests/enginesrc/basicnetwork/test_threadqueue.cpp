// The bounded queue between network threads.
#include <gtest/gtest.h>

#include <thread>

#include "enginesrc/basicnetwork/threadqueue.h"

namespace {

TEST(ThreadQueueTest, HoldsExactlyItsCapacityAndKeepsOrderAcrossWraps) {
    _ThreadQueue<int> q(3);
    int next_in = 0;
    int next_out = 0;
    // Many rounds of fill and drain move the indices around the 4-slot ring.
    for (int round = 0; round < 10; ++round) {
        while (q.TryPush(next_in, 0)) ++next_in;
        EXPECT_EQ(q.Count(), 3u);
        int v = -1;
        for (int i = 0; i < 2; ++i) {
            ASSERT_TRUE(q.TryPop(v, 0));
            EXPECT_EQ(v, next_out++);
        }
    }
    int v;
    while (q.TryPop(v, 0)) EXPECT_EQ(v, next_out++);
    EXPECT_EQ(next_out, next_in);
    EXPECT_FALSE(q.TryPop(v, 0));
}

TEST(ThreadQueueTest, OnePusherAndOnePopperPassEveryItemInOrder) {
    _ThreadQueue<int> q(16);
    const int kItems = 20000;
    std::thread pusher([&] {
        for (int i = 0; i < kItems; ++i) q.Push(i);
    });
    int expected = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (expected < kItems && std::chrono::steady_clock::now() < deadline) {
        int v;
        if (q.TryPop(v, 0)) {
            ASSERT_EQ(v, expected);
            ++expected;
        }
    }
    pusher.join();
    EXPECT_EQ(expected, kItems);
}

}  // namespace
