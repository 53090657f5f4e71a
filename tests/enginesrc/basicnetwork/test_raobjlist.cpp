// The connection table's indexed list: which index an insert gets, what
// iteration sees after erasures, held indices and the list's limit.
#include <gtest/gtest.h>

#include <vector>

#include "enginesrc/basicnetwork/raobjlist.h"

namespace {

std::vector<unsigned int> Walk(const RAObjList<int>& list) {
    std::vector<unsigned int> indices;
    for (auto it = list.Beg(); it != list.End(); ++it) indices.push_back(it.Index());
    return indices;
}

TEST(RAObjListTest, ReusesTheMostRecentlyErasedIndexFirst) {
    RAObjList<int> list(32);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(list.Insert(i * 10), static_cast<unsigned int>(i));
    list.Erase(3);
    list.Erase(5);
    EXPECT_EQ(list.Insert(50), 5u);
    EXPECT_EQ(list.Insert(30), 3u);
    EXPECT_EQ(list.Insert(60), 6u);  // nothing left to reuse: the list grows
    EXPECT_EQ(list.Size(), 7u);
}

TEST(RAObjListTest, IterationSkipsErasedIndicesAndTracksTheRange) {
    struct Case {
        const char* name;
        std::vector<unsigned int> erase;
        std::vector<unsigned int> walk;
    };
    const Case cases[] = {
        {"middle", {2, 3}, {0, 1, 4, 5}},
        {"front", {0, 1}, {2, 3, 4, 5}},
        {"back", {5, 4}, {0, 1, 2, 3}},
        {"all but one", {0, 1, 2, 4, 5}, {3}},
        {"all", {0, 1, 2, 3, 4, 5}, {}},
        {"twice and out of range", {2, 2, 6, 100}, {0, 1, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RAObjList<int> list(4);  // grows past its first capacity
        for (int i = 0; i < 6; ++i) list.Insert(i);
        for (unsigned int index : c.erase) list.Erase(index);
        EXPECT_EQ(Walk(list), c.walk);
        EXPECT_EQ(list.Size(), c.walk.size());
        for (unsigned int index : c.walk) {
            ASSERT_NE(list.Find(index), list.End());
            EXPECT_EQ(*list.Find(index), static_cast<int>(index));
        }
        for (unsigned int index : c.erase) EXPECT_EQ(list.Find(index), list.End());
    }
}

TEST(RAObjListTest, EmptiedListTakesAReusedIndexAsItsWholeRange) {
    RAObjList<int> list(32);
    list.Insert(0);
    list.Insert(1);
    list.Erase(0);
    list.Erase(1);
    EXPECT_EQ(list.Beg(), list.End());
    EXPECT_EQ(list.Insert(7), 1u);
    EXPECT_EQ(Walk(list), std::vector<unsigned int>{1});
    EXPECT_EQ(list.Insert(8), 0u);
    EXPECT_EQ(Walk(list), (std::vector<unsigned int>{0, 1}));
}

// A held index is out of use but not free: the closed connection's net id
// that the main thread has not heard go yet.
TEST(RAObjListTest, AHeldIndexIsHandedOutAgainOnlyAfterItsRelease) {
    RAObjList<int> list(32);
    for (int i = 0; i < 4; ++i) list.Insert(i);
    list.Hold(1);
    list.Hold(1);  // not in use any more: ignored
    list.Erase(1);
    EXPECT_EQ(list.Find(1), list.End());
    EXPECT_EQ(Walk(list), (std::vector<unsigned int>{0, 2, 3}));
    EXPECT_EQ(list.Size(), 3u);
    EXPECT_EQ(list.HeldCount(), 1u);
    EXPECT_EQ(list.Insert(4), 4u);  // nothing free: the list grows past it

    list.Hold(3);
    list.Hold(4);  // the last one: the range shrinks to [0, 3)
    EXPECT_EQ(Walk(list), (std::vector<unsigned int>{0, 2}));
    EXPECT_TRUE(list.Release(3));
    EXPECT_TRUE(list.Release(1));
    EXPECT_FALSE(list.Release(1));  // released already
    EXPECT_FALSE(list.Release(0));  // in use
    EXPECT_FALSE(list.Release(9));  // never handed out
    EXPECT_EQ(list.HeldCount(), 1u);
    // The most recently released first, as for erased indices.
    EXPECT_EQ(list.Insert(10), 1u);
    EXPECT_EQ(list.Insert(30), 3u);
    EXPECT_EQ(list.Insert(50), 5u);
    EXPECT_EQ(Walk(list), (std::vector<unsigned int>{0, 1, 2, 3, 5}));
    EXPECT_TRUE(list.Release(4));
    EXPECT_EQ(list.Insert(40), 4u);
}

TEST(RAObjListTest, NeverHandsOutMoreIndicesThanItsLimit) {
    RAObjList<int> list(2, 3);  // grows from 2 to its limit, not to 4
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Insert(i), static_cast<unsigned int>(i));
    EXPECT_EQ(list.Insert(3), RAObjList<int>::kNoIndex);
    list.Hold(2);
    EXPECT_EQ(list.Insert(3), RAObjList<int>::kNoIndex);  // held is not free
    list.Erase(0);
    EXPECT_EQ(list.Insert(3), 0u);
    list.Release(2);
    EXPECT_EQ(list.Insert(4), 2u);
    EXPECT_EQ(list.Size(), 3u);
}

}  // namespace
