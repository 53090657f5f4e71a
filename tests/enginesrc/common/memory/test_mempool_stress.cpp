// Two threads on the shared pools at once: the message memory across every
// size class and the heap, and a locked class pool whose objects are made on
// one thread and deleted on the other. Run once under ThreadSanitizer too.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <random>
#include <thread>

#include "enginesrc/common/memory/msgmem.h"
#include "tests/enginesrc/common/memory/pooled_doubles.h"
#include "tests/support/soak.h"

namespace kite {
namespace {

constexpr unsigned int kBuckets = msgmempool::MsgMemPool::kClassCount + 1;  // classes + heap
constexpr unsigned int kBucketTop[kBuckets] = {16,   32,   64,    128,   256,    512,   1024,
                                               2048, 4096, 16384, 65536, 262144, 300000};

struct Block {
    MsgMem* data = nullptr;
    unsigned int size = 0;
    unsigned int bucket = 0;
    unsigned char fill = 0;
};

// Each block is filled with one byte value and checked in full before it is
// freed: a block handed to both threads, or overlapping another, shows as a
// wrong byte. The large classes are drawn rarely to keep the bytes moved
// within reason, and one pinned block each keeps their 1 to 16 MiB chunks
// from being made and dropped on every draw.
void Churn(unsigned int seed, int allocations, std::array<int, kBuckets>* hits, int* faults) {
    MsgMem* pinned[] = {new MsgMem[16384], new MsgMem[65536], new MsgMem[262144]};
    std::mt19937 random(seed);
    std::discrete_distribution<unsigned int> pick_bucket(
        {64, 64, 64, 64, 64, 64, 64, 64, 64, 1, 1, 1, 1});
    std::array<Block, 32> window{};
    for (int n = 0; n < allocations + static_cast<int>(window.size()); ++n) {
        Block& slot = window[random() % window.size()];
        if (slot.data != nullptr) {
            const auto* bytes = reinterpret_cast<const unsigned char*>(slot.data);
            const bool intact = slot.size == 0 ||
                                (bytes[0] == slot.fill &&
                                 std::memcmp(bytes, bytes + 1, slot.size - 1) == 0);
            if (!intact || CLMemPool::GetBlockClass(slot.data) != slot.bucket) ++*faults;
            delete[] slot.data;
            slot.data = nullptr;
        }
        if (n >= allocations) continue;
        const unsigned int bucket = pick_bucket(random);
        const unsigned int low = bucket == 0 ? 0 : kBucketTop[bucket - 1] + 1;
        slot.size = low + random() % (kBucketTop[bucket] - low + 1);
        slot.bucket = bucket;
        slot.fill = static_cast<unsigned char>(n * 31 + seed);
        slot.data = new MsgMem[slot.size];
        if (slot.data == nullptr) {
            ++*faults;
            continue;
        }
        std::memset(slot.data, slot.fill, slot.size);
        ++(*hits)[bucket];
    }
    for (Block& slot : window) delete[] slot.data;
    for (MsgMem* block : pinned) delete[] block;
}

TEST(MemPoolStress, TwoThreadsShareTheMessageMemory) {
    // Every size class is drawn thousands of times a thread even in the short
    // run (the large ones over 400 times); a soak draws four times as many.
    const int kAllocations = test::SoakCount(250000, 1000000);
    std::array<int, kBuckets> hits[2] = {};
    int faults[2] = {};
    std::thread first(Churn, 1u, kAllocations, &hits[0], &faults[0]);
    std::thread second(Churn, 2u, kAllocations, &hits[1], &faults[1]);
    first.join();
    second.join();

    EXPECT_EQ(faults[0] + faults[1], 0);
    for (unsigned int b = 0; b < kBuckets; ++b) {
        EXPECT_GT(hits[0][b], 0) << "bucket " << b << " never drawn";
        EXPECT_GT(hits[1][b], 0) << "bucket " << b << " never drawn";
    }
    for (unsigned int c = 0; c < msgmempool::MsgMemPool::kClassCount; ++c) {
        EXPECT_EQ(msgmempool::g_msg_mem_pool.GetClassChunkCount(c), 0u) << "class " << c;
    }
}

// The producer makes jobs while the consumer deletes them, so both threads
// work on the same chunks at once.
TEST(MemPoolStress, LockedPoolFilledOnOneThreadEmptiedOnAnother) {
    constexpr uint32_t kJobs = 200000;
    std::mutex queue_lock;
    std::condition_variable queue_ready;
    std::deque<test::LockedJob*> queue;
    bool done = false;
    std::atomic<int> bad_jobs{0};

    std::thread consumer([&] {
        uint32_t expected = 0;
        for (;;) {
            std::deque<test::LockedJob*> batch;
            {
                std::unique_lock<std::mutex> lock(queue_lock);
                queue_ready.wait(lock, [&] { return done || !queue.empty(); });
                if (queue.empty() && done) break;
                batch.swap(queue);
            }
            for (test::LockedJob* job : batch) {
                if (job->sequence != expected++ || job->check != ~job->sequence) ++bad_jobs;
                delete job;
            }
        }
    });
    std::thread producer([&] {
        for (uint32_t i = 0; i < kJobs; ++i) {
            auto* job = new test::LockedJob(i);
            std::lock_guard<std::mutex> lock(queue_lock);
            queue.push_back(job);
            if (queue.size() == 1) queue_ready.notify_one();
        }
        std::lock_guard<std::mutex> lock(queue_lock);
        done = true;
        queue_ready.notify_one();
    });
    producer.join();
    consumer.join();

    EXPECT_EQ(bad_jobs.load(), 0);
    EXPECT_EQ(test::g_LockedJob_mem_pool.GetChunkCount(), 0u);
}

}  // namespace
}  // namespace kite
