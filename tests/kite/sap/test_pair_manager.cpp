// The pair table and the bit set of the sweep-and-prune set.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <random>
#include <vector>

#include "kite/sap/PairManager.h"

namespace kite {
namespace SweepAndPrune {
namespace {

int a, b, c;  // user data: only their addresses matter

TEST(PairManager, OrdersHandlesAndSwapsUserDataAlong) {
    PairManager table(1024);
    Pair* pair = table.AddPair(5, 3, &a, &b);
    ASSERT_NE(pair, nullptr);
    EXPECT_EQ(pair->m_handle0, 3);
    EXPECT_EQ(pair->m_userData0, &b);
    EXPECT_EQ(pair->m_handle1, 5);
    EXPECT_EQ(pair->m_userData1, &a);
    EXPECT_EQ(PairManager::GetPairKey(pair), 196613u);  // 3 * 65536 + 5
    EXPECT_EQ(pair->m_pairData, nullptr);
    EXPECT_TRUE(pair->IsFresh());
    EXPECT_FALSE(pair->IsNew() || pair->IsRemoved() || pair->IsInArray());
    EXPECT_EQ(table.FindPair(3, 5), pair);
    EXPECT_EQ(table.FindPair(5, 3), pair);
    EXPECT_EQ(table.FindPair(196613u), pair);
}

TEST(PairManager, SecondAddReturnsTheFirstPairUnchanged) {
    PairManager table(1024);
    Pair* first = table.AddPair(1, 2, &a, &b);
    first->ClearFresh();
    first->SetNew();
    Pair* again = table.AddPair(2, 1, &c, &c);
    EXPECT_EQ(again, first);
    EXPECT_EQ(again->m_userData0, &a);
    EXPECT_EQ(again->m_userData1, &b);
    EXPECT_TRUE(again->IsNew());
    EXPECT_FALSE(again->IsFresh());
    EXPECT_EQ(table.GetPairsSize(), 1u);
}

TEST(PairManager, RemoveAnswersWhetherAPairWasThere) {
    PairManager table(1024);
    table.AddPair(1, 2, &a, &b);
    EXPECT_FALSE(table.RemovePair(1, 3));
    EXPECT_TRUE(table.RemovePair(2, 1));
    EXPECT_FALSE(table.RemovePair(1, 2));
    EXPECT_EQ(table.GetPairsSize(), 0u);
}

TEST(PairManager, AssociatePairsAndRemovePairsFollowTheHandleBits) {
    PairManager table(1024);
    table.AddPair(7, 9, &a, &b);
    table.AddPair(2, 7, &a, &b);
    table.AddPair(1, 3, &a, &b);
    table.AddPair(0, 9, &a, &b);
    Bitset marks(16);
    marks.Set(9, true);
    marks.Set(2, true);

    std::vector<unsigned> keys;
    for (Pair* pair : table.FindAssociatePairs(marks)) keys.push_back(PairManager::GetPairKey(pair));
    EXPECT_EQ(keys, (std::vector<unsigned>{PairManager::GetKey(0, 9), PairManager::GetKey(2, 7),
                                           PairManager::GetKey(7, 9)}));

    // The list is shared: the next search empties it first.
    Bitset none(16);
    EXPECT_TRUE(table.FindAssociatePairs(none).empty());

    EXPECT_TRUE(table.RemovePairs(marks));
    EXPECT_EQ(table.GetPairsSize(), 1u);
    EXPECT_NE(table.FindPair(1, 3), nullptr);
}

// The table against an ordered map through tens of thousands of seeded adds
// and removes: few handles, so keys crowd the same probe runs, grow the table
// past its start and leave gaps a removal must close; a wrong shift on removal
// loses a pair or finds a removed one. Walks come in ascending key order,
// whatever the number of keys sorted. Then every pair goes, in shuffled
// order, through the table's shrinking.
TEST(PairManager, RandomAddsAndRemovesAgreeWithAnOrderedMap) {
    std::mt19937 rng(5);
    std::uniform_int_distribution<int> handle(0, 299), coin(0, 2);
    PairManager table(16);
    std::map<unsigned, Pair*> model;
    for (int step = 0; step < 60000; ++step) {
        unsigned short h0 = static_cast<unsigned short>(handle(rng));
        unsigned short h1 = static_cast<unsigned short>(handle(rng));
        if (h0 == h1) continue;
        PairManager::AjustRightPairsOrder(h0, h1);
        const unsigned key = PairManager::GetKey(h0, h1);
        if (coin(rng) != 0) {
            Pair* pair = table.AddPair(h0, h1, &a, &b);
            auto inserted = model.emplace(key, pair);
            ASSERT_EQ(inserted.first->second, pair) << "key " << key;
        } else {
            ASSERT_EQ(table.RemovePair(h0, h1), model.erase(key) == 1) << "key " << key;
        }
        if (step % 997 != 0) continue;
        ASSERT_EQ(table.GetPairsSize(), model.size());
        const OrderedPairs expected(model.begin(), model.end());
        const OrderedPairs& walked = table.GetPairs();
        ASSERT_TRUE(walked == expected) << "walk out of order or off the map at step " << step;
        for (const auto& entry : model) ASSERT_EQ(table.FindPair(entry.first), entry.second);
    }
    // One handle's pairs, a few of the many.
    Bitset marks(300);
    marks.Set(17, true);
    std::vector<Pair*> expected;
    for (const auto& entry : model)
        if (entry.first >> 16 == 17 || (entry.first & 0xFFFF) == 17) expected.push_back(entry.second);
    EXPECT_EQ(table.FindAssociatePairs(marks), expected);

    std::vector<unsigned> keys;
    for (const auto& entry : model) keys.push_back(entry.first);
    std::shuffle(keys.begin(), keys.end(), rng);
    for (size_t i = 0; i < keys.size(); ++i) {
        ASSERT_TRUE(table.RemovePair(keys[i]));
        model.erase(keys[i]);
        if (i % 1999 != 0) continue;
        ASSERT_EQ(table.GetPairsSize(), model.size());
        for (const auto& entry : model) ASSERT_EQ(table.FindPair(entry.first), entry.second);
    }
    EXPECT_EQ(table.GetPairsSize(), 0u);
    EXPECT_TRUE(table.GetPairs().empty());
}

Bitset Bits(const std::vector<int>& values) {
    Bitset bits(values.size());
    for (size_t i = 0; i < values.size(); ++i) bits.Set(i, values[i] != 0);
    return bits;
}

TEST(SapBitset, EmptySetHasOneWordAndNoBits) {
    Bitset bits(0);
    EXPECT_EQ(bits.GetDataLen(), 1u);
    bits.Set(0, true);
    EXPECT_FALSE(bits.Test(0));
    EXPECT_EQ(bits.GetDataPtr()[0], 0u);
    unsigned long at = 99;
    EXPECT_FALSE(bits.GetFirstZero(at, 0));
    EXPECT_EQ(at, 99u);
}

TEST(SapBitset, WordLayoutAndRanges) {
    Bitset bits(40);
    EXPECT_EQ(bits.GetDataLen(), 2u);
    bits.Set(33, true);
    EXPECT_EQ(bits.GetDataPtr()[1], 2u);
    bits.SetFrom(30, 100, true);  // stops at the size
    EXPECT_EQ(bits.GetDataPtr()[0], 0xC0000000u);
    EXPECT_EQ(bits.GetDataPtr()[1], 0xFFu);
    bits.SetFrom(31, 2, false);
    EXPECT_FALSE(bits.Test(31));
    EXPECT_FALSE(bits.Test(32));
    EXPECT_TRUE(bits.Test(33));

    bits.Reserve(70);  // kept words keep their bits, new ones are clear
    EXPECT_EQ(bits.GetDataLen(), 3u);
    EXPECT_TRUE(bits.Test(33));
    EXPECT_FALSE(bits.Test(69));
    bits.Reserve(10);
    EXPECT_EQ(bits.GetDataLen(), 1u);
    EXPECT_FALSE(bits.Test(33));
    bits.Reset();
    EXPECT_EQ(bits.GetDataPtr()[0], 0u);
}

TEST(SapBitset, FindMultiZero) {
    struct Case {
        std::vector<int> bits;
        unsigned long n;
        bool found;
        unsigned long at;
    } cases[] = {
        {{1, 0, 0, 1, 0, 0, 0}, 3, true, 4},
        {{1, 0, 0, 1, 0, 0, 0}, 2, true, 1},
        {{1, 0, 0, 1, 0, 0, 0}, 4, false, 0},
        {{1, 1, 1}, 1, false, 0},
        {{1, 0, 1}, 0, true, 1},  // an empty run still needs its first bit clear
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "n=" << c.n << " size=" << c.bits.size());
        unsigned long at = 777;
        EXPECT_EQ(Bits(c.bits).FindMultiZero(c.n, at), c.found);
        EXPECT_EQ(at, c.found ? c.at : 777u);
    }
}

TEST(SapBitset, SearchesStopAtTheSize) {
    unsigned long at = 0;
    Bitset full(40);
    full.SetFrom(0, 40, true);
    // The last word has clear spare bits from 40 on; none of them is a bit
    // of the set.
    EXPECT_FALSE(full.GetFirstZero(at, 0));

    Bitset empty(40);
    EXPECT_TRUE(empty.GetFirstZero(at, 35));
    EXPECT_EQ(at, 35u);
    empty.Inverse();  // sets the spare bits too
    empty.SetFrom(0, 40, false);
    EXPECT_FALSE(empty.GetFirstTrue(at, 0));

    Bitset some(100);
    some.Set(70, true);
    EXPECT_TRUE(some.GetFirstTrue(at, 3));
    EXPECT_EQ(at, 70u);
    EXPECT_FALSE(some.GetFirstTrue(at, 71));
    some.SetFrom(32, 40, true);  // bits 32..71: a whole word of ones is skipped
    EXPECT_TRUE(some.GetFirstZero(at, 33));
    EXPECT_EQ(at, 72u);
    EXPECT_FALSE(some.GetFirstTrue(at, 1000));
}

}  // namespace
}  // namespace SweepAndPrune
}  // namespace kite
