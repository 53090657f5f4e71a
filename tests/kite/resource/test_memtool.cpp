// MemTool: the counted data buffers of load records. (The order of path
// hashes is checked with the path tool.)
#include <gtest/gtest.h>

#include "kite/resource/memtool.h"

namespace kite {
namespace {

// Snapshots the shared load and unload byte totals. Other tests move these totals too, so only the
// change since the snapshot is compared.
struct Counters {
    uint64_t load = MemTool::m_resload_size.load();
    uint64_t unload = MemTool::m_resunload_size.load();
};

TEST(MemToolTest, ZeroLengthGivesNoBufferAndCountsNothing) {
    const Counters before;
    ResLoadInfo info;
    // A stale length of 7 shows that a zero-length request still resets the record.
    info.data_len = 7;  // stale values are cleared first
    // A zero length counts as success even though no buffer is made.
    ASSERT_TRUE(MemTool::MallocResLoadInfo(info, 0));
    EXPECT_EQ(info.data, nullptr);
    EXPECT_EQ(info.data_len, 0);
    MemTool::FreeResLoadInfo(info);
    EXPECT_EQ(MemTool::m_resload_size.load(), before.load);
    EXPECT_EQ(MemTool::m_resunload_size.load(), before.unload);
}

TEST(MemToolTest, BufferEndsInZeroAndBothCountersMove) {
    const Counters before;
    ResLoadInfo info;
    ASSERT_TRUE(MemTool::MallocResLoadInfo(info, 5));
    ASSERT_NE(info.data, nullptr);
    EXPECT_EQ(info.data_len, 5);
    // The allocation has one byte more than data_len, and the extra byte is zero.
    EXPECT_EQ(info.data[5], 0);
    EXPECT_EQ(MemTool::m_resload_size.load(), before.load + 5);

    // Freeing adds the 5 bytes to the unload total and clears both fields.
    MemTool::FreeResLoadInfo(info);
    EXPECT_EQ(info.data, nullptr);
    EXPECT_EQ(info.data_len, 0);
    EXPECT_EQ(MemTool::m_resunload_size.load(), before.unload + 5);
}

// A record marked as failed is skipped by FreeResLoadInfo. Because of this, the stack array here
// is never released and the unload total does not move.
TEST(MemToolTest, FailedRecordIsLeftUntouched) {
    unsigned char bytes[3] = {1, 2, 3};
    ResLoadInfo info;
    info.load_result = kResLoadFailed;
    info.data = bytes;
    info.data_len = 3;
    const Counters before;
    MemTool::FreeResLoadInfo(info);
    EXPECT_EQ(info.data, bytes);
    EXPECT_EQ(info.data_len, 3);
    EXPECT_EQ(MemTool::m_resunload_size.load(), before.unload);
}

}  // namespace
}  // namespace kite
