// The size-class pool through the message memory's table: which class a
// request takes, the header word, ReAlloc, bad requests and the MsgMem type.
#include "enginesrc/common/memory/clmempool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "enginesrc/common/memory/msgmem.h"
#include "tests/enginesrc/common/memory/heap_failure.h"

namespace kite {
namespace {

// GetBlockClass reports this class number for blocks served by the heap, one past the last size
// class: a 262145-byte request gets it below.
constexpr unsigned int kHeap = msgmempool::MsgMemPool::kClassCount;

// A private "MsgMem" pool per test, so chunk counts start at zero.
class MsgMemTest : public ::testing::Test {
protected:
    // Sums chunk counts over every class; tests check that it returns to zero after each Free,
    // which shows that a class chunk goes back with its last block.
    unsigned int TotalChunks() const {
        unsigned int total = 0;
        for (unsigned int i = 0; i < m_pool.GetClassCount(); ++i) total += m_pool.GetClassChunkCount(i);
        return total;
    }

    msgmempool::MsgMemPool m_pool;
};

TEST_F(MsgMemTest, RequestTakesTheFirstClassThatHoldsIt) {
    struct Case {
        unsigned int size;
        unsigned int block_class;
    };
    // Worked cases: 17 no longer fits class 0's 16 bytes, so it takes class 1. 4097 skips to class
    // 9, and 262145 passes the last class and goes to the heap. Size 0 still gets a non-null
    // class-0 block.
    const Case cases[] = {
        {0, 0},      {1, 0},      {16, 0},      {17, 1},      {4096, 8},
        {4097, 9},   {16385, 10}, {65537, 11},  {262144, 11}, {262145, kHeap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        auto* block = static_cast<unsigned char*>(m_pool.Alloc(c.size));
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(CLMemPool::GetBlockClass(block), c.block_class);
        // Writes every requested byte, so the block must really hold c.size bytes.
        std::memset(block, 0xA5, c.size);
        // Heap blocks have no class chunk to count.
        if (c.block_class < kHeap) {
            EXPECT_EQ(m_pool.GetClassChunkCount(c.block_class), 1u);
        }
        m_pool.Free(block);
        EXPECT_EQ(TotalChunks(), 0u);
    }
}

TEST_F(MsgMemTest, ClassChunkGoesBackWithItsLastBlock) {
    std::vector<void*> blocks;
    // 100 bytes take class 3. The 65 blocks need two chunks, so a class-3 chunk holds fewer than
    // 65 blocks.
    for (int i = 0; i < 65; ++i) blocks.push_back(m_pool.Alloc(100));
    EXPECT_EQ(m_pool.GetClassChunkCount(3), 2u);
    for (void* b : blocks) m_pool.Free(b);
    EXPECT_EQ(m_pool.GetClassChunkCount(3), 0u);
}

TEST_F(MsgMemTest, BadRequestsGiveNullAndChangeNothing) {
    // Sizes whose header no longer fits 32 bits.
    EXPECT_EQ(m_pool.Alloc(0xFFFFFFFFu), nullptr);
    EXPECT_EQ(m_pool.Alloc(0xFFFFFFFCu), nullptr);
    EXPECT_EQ(m_pool.ReAlloc(nullptr, 0xFFFFFFFFu), nullptr);
    // Free of null must leave every count alone.
    m_pool.Free(nullptr);
    EXPECT_EQ(TotalChunks(), 0u);

    // A class whose chunk cannot be had: null now, a block on the next try.
    {
        // The first heap request here is the new class-2 chunk for a 64-byte block. Its failure
        // must not leave a half-made chunk behind.
        test::HeapFailure failure(1);
        EXPECT_EQ(m_pool.Alloc(64), nullptr);
    }
    EXPECT_EQ(TotalChunks(), 0u);
    void* block = m_pool.Alloc(64);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(CLMemPool::GetBlockClass(block), 2u);
    m_pool.Free(block);
}

// ReAlloc keeps a block that is big enough, and otherwise moves the bytes
// both blocks hold to a block of the class the new size takes, freeing the
// old one. Heap blocks keep their length, so they grow the same way.
TEST_F(MsgMemTest, ReAllocKeepsTheBytes) {
    struct Case {
        unsigned int from;
        unsigned int to;
        bool same_block;
        unsigned int to_class;
    };
    // Worked cases: 100 to 128 still fits class 3's 128 bytes, so the block stays. 4000 to 5000
    // moves from class 8 to class 9. A 300000-byte heap block is kept even when shrunk to 100,
    // since it keeps its length.
    const Case cases[] = {
        {16, 10, true, 0},          {16, 100, false, 3},        {100, 128, true, 3},
        {4000, 5000, false, 9},     {262144, 262145, false, kHeap},
        {300000, 400000, false, kHeap}, {300000, 100, true, kHeap},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        auto* block = static_cast<unsigned char*>(m_pool.Alloc(c.from));
        ASSERT_NE(block, nullptr);
        const unsigned int from_class = CLMemPool::GetBlockClass(block);
        // A 7-step pattern, so a copy shifted by any offset or truncated shows up as wrong bytes.
        for (unsigned int i = 0; i < c.from; ++i) block[i] = static_cast<unsigned char>(i * 7 + 1);

        auto* moved = static_cast<unsigned char*>(m_pool.ReAlloc(block, c.to));
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved == block, c.same_block);
        EXPECT_EQ(CLMemPool::GetBlockClass(moved), c.to_class);
        const unsigned int kept = std::min(c.from, c.to);
        unsigned int wrong = 0;
        // Counts mismatches instead of asserting per byte, so a bad 262144-byte copy reports once.
        for (unsigned int i = 0; i < kept; ++i) wrong += moved[i] != static_cast<unsigned char>(i * 7 + 1);
        EXPECT_EQ(wrong, 0u);
        // Writing the full new size checks that the returned block really holds it.
        std::memset(moved, 0, c.to);
        // The old class's count can only be checked when the block moved between two different
        // pool classes. Heap and same-class moves leave nothing to check.
        if (!c.same_block && from_class < kHeap && from_class != c.to_class) {
            EXPECT_EQ(m_pool.GetClassChunkCount(from_class), 0u) << "old block not freed";
        }
        m_pool.Free(moved);
        EXPECT_EQ(TotalChunks(), 0u);
    }
}

TEST_F(MsgMemTest, ReAllocOfNullIsAlloc) {
    // 17 bytes is one past class 0, so the block lands in class 1.
    void* block = m_pool.ReAlloc(nullptr, 17);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ(CLMemPool::GetBlockClass(block), 1u);
    m_pool.Free(block);
}

TEST_F(MsgMemTest, FailedReAllocLeavesTheOldBlock) {
    auto* block = static_cast<unsigned char*>(m_pool.Alloc(16));
    std::memset(block, 0x3C, 16);
    {
        // The failing request is the class-3 chunk for the 100-byte target. The old class-0 block
        // must keep its place, class and bytes.
        test::HeapFailure failure(1);
        EXPECT_EQ(m_pool.ReAlloc(block, 100), nullptr);
    }
    EXPECT_EQ(CLMemPool::GetBlockClass(block), 0u);
    EXPECT_EQ(std::count(block, block + 16, 0x3C), 16);
    EXPECT_EQ(m_pool.GetClassChunkCount(0), 1u);
    EXPECT_EQ(m_pool.GetClassChunkCount(3), 0u);
    m_pool.Free(block);
}

TEST(CLMemPoolInit, RejectedTableLeavesEveryRequestToTheHeap) {
    const unsigned int descending[] = {64, 32};
    const unsigned int no_room[] = {16, 0xFFFFFFFEu};
    const unsigned int good[] = {16, 32};
    struct Case {
        const char* what;
        const unsigned int* sizes;
        unsigned int count;
        unsigned int per_chunk;
    };
    // Each bad table makes Init return false with no classes. Alloc still serves from the heap,
    // whose class number then equals the class count, 0.
    const Case cases[] = {
        {"not ascending", descending, 2, 8},
        {"no room for the header", no_room, 2, 8},
        {"empty table", good, 0, 8},
        {"no objects per chunk", good, 2, 0},
        {"too many objects per chunk", good, 2, 65537},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CLMemPool pool("bad");
        EXPECT_FALSE(pool.Init(c.sizes, c.count, c.per_chunk));
        EXPECT_EQ(pool.GetClassCount(), 0u);
        void* block = pool.Alloc(8);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(CLMemPool::GetBlockClass(block), 0u);  // the heap mark of a pool of no classes
        pool.Free(block);
    }

    CLMemPool pool("twice");
    EXPECT_TRUE(pool.Init(good, 2, 8));
    // A second Init on an initialised pool fails and keeps the first table's two classes.
    EXPECT_FALSE(pool.Init(good, 1, 8));
    EXPECT_EQ(pool.GetClassCount(), 2u);
}

TEST(MsgMemType, ArraysComeFromTheMessagePool) {
    MsgMem* buffer = new MsgMem[100];
    ASSERT_NE(buffer, nullptr);
    // 100 elements land in class 3, the class a 100-byte Alloc takes in the first test.
    EXPECT_EQ(CLMemPool::GetBlockClass(buffer), 3u);
    EXPECT_EQ(msgmempool::g_msg_mem_pool.GetClassChunkCount(3), 1u);
    delete[] buffer;
    EXPECT_EQ(msgmempool::g_msg_mem_pool.GetClassChunkCount(3), 0u);

    // More than 32 bits must not wrap around to a small block.
    const std::size_t huge = (std::size_t(1) << 32) + 16;
    // Truncated to 32 bits this count would be 16, a class-0 request. The array new must instead
    // give null without throwing, and class 0 stays empty.
    MsgMem* too_big = new MsgMem[huge];
    EXPECT_EQ(too_big, nullptr);
    EXPECT_EQ(msgmempool::g_msg_mem_pool.GetClassChunkCount(0), 0u);
}

}  // namespace
}  // namespace kite
