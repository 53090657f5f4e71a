// The connection table's indexed list: which index an insert gets, and what
// iteration sees after erasures.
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

}  // namespace
