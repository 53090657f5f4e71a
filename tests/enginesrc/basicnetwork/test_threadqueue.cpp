// The bounded queue between network threads.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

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
    const size_t kItems = 20000;
    std::thread pusher([&] {
        for (size_t i = 0; i < kItems; ++i) q.Push(static_cast<int>(i));
    });
    // Pops everything before judging, so the pusher is never left waiting.
    std::vector<int> popped;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (popped.size() < kItems && std::chrono::steady_clock::now() < deadline) {
        int v;
        if (q.TryPop(v, 0)) popped.push_back(v);
    }
    pusher.join();
    ASSERT_EQ(popped.size(), kItems);
    for (size_t i = 0; i < kItems; ++i) ASSERT_EQ(popped[i], static_cast<int>(i));
}

}  // namespace
