/*
 * Checks Bitset: the default size, how the word count follows the bit count, the first-fit search
 * for a run of clear bits, searches from a start index that never report the spare bits past the
 * count, and SetFrom stopping at the count. Each test builds a set directly or through WithBits,
 * then checks search results or the raw word array.
 */
#include <gtest/gtest.h>

#include "kite/common/OrvikBitset.h"

namespace kite {
namespace {

// Builds a set of `count` bits with the listed indices set; an index at or past `count` is dropped
// by Set, as the default-size test shows for 1024.
Bitset WithBits(uint32_t count, std::initializer_list<uint32_t> set) {
    Bitset b(count);
    for (uint32_t i : set) b.Set(i, true);
    return b;
}

TEST(BitsetTest, DefaultIsAThousandTwentyFourClearBits) {
    Bitset b;
    // 1024 bits at 32 per word need 32 words.
    EXPECT_EQ(b.GetDataLen(), 32u);
    EXPECT_FALSE(b.Test(0));
    EXPECT_FALSE(b.Test(1023));
    b.Set(1024, true);  // past the count: ignored
    EXPECT_FALSE(b.Test(1024));
    uint32_t out = 7;
    EXPECT_TRUE(b.GetFirstTrue(out, 0) == false && out == 7);
}

TEST(BitsetTest, WordCountFollowsBitCount) {
    // Words are the bit count rounded up to 32, with at least one: 33 bits need 2 words, 65 need
    // 3, and 0 bits still get 1.
    struct Case { uint32_t bits, words; } cases[] = {{0, 1}, {1, 1}, {32, 1}, {33, 2}, {64, 2}, {65, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bits);
        EXPECT_EQ(Bitset(c.bits).GetDataLen(), c.words);
    }
    Bitset b(33);
    b.Set(0, true);
    // Reserve(0) shrinks a 2-word set to one word and clears bit 0 that was set before it.
    b.Reserve(0);
    EXPECT_EQ(b.GetDataLen(), 1u);
    EXPECT_FALSE(b.Test(0));
}

TEST(BitsetTest, FindMultiZeroIsFirstFit) {
    const Bitset b = WithBits(10, {0, 1, 2, 5});
    struct Case { uint32_t run; bool found; uint32_t at; } cases[] = {
        {0, true, 3}, {1, true, 3}, {2, true, 3}, {3, true, 6}, {4, true, 6}, {5, false, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.run);
        uint32_t out = 999;
        EXPECT_EQ(b.FindMultiZero(c.run, out), c.found);
        EXPECT_EQ(out, c.found ? c.at : 999u);  // written only on success
    }
    Bitset full(40);
    full.SetFrom(0, 40, true);
    uint32_t out = 999;
    EXPECT_FALSE(full.FindMultiZero(1, out));
}

TEST(BitsetTest, SearchesFromAStartIndex) {
    Bitset b;
    b.SetFrom(32, 9, true);  // bits 32..40
    uint32_t out = 0;
    ASSERT_TRUE(b.GetFirstZero(out, 35));
    EXPECT_EQ(out, 41u);
    ASSERT_TRUE(b.GetFirstTrue(out, 3));
    EXPECT_EQ(out, 32u);
    EXPECT_FALSE(b.GetFirstTrue(out, 41));
    // A start of 5000 lies past the 32 words, so the search fails rather than reading beyond them.
    EXPECT_FALSE(b.GetFirstZero(out, 5000));  // start past the words
}

TEST(BitsetTest, SearchesNeverAnswerSpareBits) {
    // A full 40-bit set has clear spare bits 40..63 in its second word.
    Bitset full(40);
    full.SetFrom(0, 40, true);
    uint32_t out = 999;
    EXPECT_FALSE(full.GetFirstZero(out, 0));
    EXPECT_EQ(out, 999u);
    // Inverting an empty 40-bit set sets the spare bits too.
    Bitset inverted(40);
    inverted.Inverse();
    EXPECT_FALSE(inverted.GetFirstTrue(out, 40));
    EXPECT_TRUE(inverted.GetFirstTrue(out, 39));
    EXPECT_EQ(out, 39u);
}

TEST(BitsetTest, SetFromStopsAtTheCount) {
    Bitset b(20);
    b.SetFrom(8, 100, true);
    for (uint32_t i = 0; i < 20; ++i) EXPECT_EQ(b.Test(i), i >= 8) << i;
    // Bits 8..19 set give 0x000FFF00; bits 20..31 stay clear although the request asked for 100
    // bits.
    EXPECT_EQ(b.GetDataPtr()[0], 0x000FFF00u);  // nothing past bit 19
    // 0xFFFFFFF0 + 0x20 overflows 32 bits; the word must stay unchanged rather than wrap round to
    // low bits.
    b.SetFrom(0xFFFFFFF0u, 0x20, true);       // start + count past 2^32: no wrap
    EXPECT_EQ(b.GetDataPtr()[0], 0x000FFF00u);
}

}  // namespace
}  // namespace kite
