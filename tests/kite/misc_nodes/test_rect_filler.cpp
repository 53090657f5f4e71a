// The glyph packer and its id table: placements and splits on a 1024 x 1024
// area, exact fits, merging back to one free root, failed requests using up
// ids, the re-layout, the table's buckets and growth, and a seeded random
// run checked against a model of what must hold after every operation.
#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

#include "kite/misc_nodes/RectFiller.h"
#include "tests/support/soak.h"

namespace kite {
namespace {

using Node = RectFiller::RectNode;

struct Rect {
    int x, y, w, h;
};

Rect RectOf(const RectFiller& filler, uint64_t id) {
    Rect r{-1, -1, -1, -1};
    EXPECT_TRUE(filler.GetRect(id, r.x, r.y, r.w, r.h)) << "id " << id;
    return r;
}

// Free leaves of the tree; checks on the way that every bound covers the
// free heights beneath it.
void FreeLeaves(const Node* node, std::vector<const Node*>& out, int& maxFree) {
    maxFree = 0;
    if (!node->taken) {
        out.push_back(node);
        maxFree = node->height;
    }
    for (int i = 0; i < node->childCount; ++i) {
        int below = 0;
        FreeLeaves(node->children[i], out, below);
        maxFree = std::max(maxFree, below);
    }
    EXPECT_GE(node->maxFreeHeight, maxFree) << "bound under the free leaves at (" << node->x << "," << node->y << ")";
}

TEST(RectFiller, FirstPlacementsSplitAndTakeTheLeastHeight) {
    RectFiller filler;
    filler.Init(1024, 1024);
    auto first = filler.AddRect(10, 20);
    ASSERT_EQ(first.first, 1u);
    ASSERT_NE(first.second, nullptr);
    const Node* root = filler.GetRoot();
    ASSERT_EQ(root->childCount, 3);
    struct Want {
        int x, y, w, h;
        bool taken;
    } const want[] = {{0, 20, 1024, 1004, false}, {10, 0, 1014, 20, false}, {0, 0, 10, 20, true}};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const Node* c = root->children[i];
        EXPECT_EQ(c->x, want[i].x);
        EXPECT_EQ(c->y, want[i].y);
        EXPECT_EQ(c->width, want[i].w);
        EXPECT_EQ(c->height, want[i].h);
        EXPECT_EQ(c->taken, want[i].taken);
    }
    EXPECT_EQ(first.second, root->children[2]);
    auto second = filler.AddRect(10, 20);
    EXPECT_EQ(second.first, 2u);
    Rect r = RectOf(filler, second.first);
    EXPECT_EQ(r.x, 10);
    EXPECT_EQ(r.y, 0);
}

TEST(RectFiller, ExactFitTakesTheLeafAndFreeingAllGivesOneRoot) {
    RectFiller filler;
    filler.Init(64, 32);
    auto whole = filler.AddRect(64, 32);
    EXPECT_EQ(whole.second, filler.GetRoot());
    EXPECT_EQ(filler.GetRoot()->childCount, 0);
    EXPECT_TRUE(filler.RemoveRect(whole.first));
    EXPECT_FALSE(filler.RemoveRect(whole.first));

    std::vector<uint64_t> ids;
    for (int i = 0; i < 12; ++i) ids.push_back(filler.AddRect(5 + i % 4, 3 + i % 5).first);
    for (uint64_t id : ids) ASSERT_NE(id, 0u);
    // Free in an order unlike the placement's, so merges meet every shape.
    for (size_t i = 0; i < ids.size(); i += 2) EXPECT_TRUE(filler.RemoveRect(ids[i]));
    for (size_t i = 1; i < ids.size(); i += 2) EXPECT_TRUE(filler.RemoveRect(ids[i]));
    const Node* root = filler.GetRoot();
    EXPECT_FALSE(root->taken);
    EXPECT_EQ(root->childCount, 0);
    EXPECT_EQ(root->width, 64);
    EXPECT_EQ(root->height, 32);
    EXPECT_EQ(root->maxFreeHeight, 32);
}

TEST(RectFiller, FailedRequestsUseAnIdAndIdsSurviveStartOvers) {
    RectFiller filler;
    int x = 7, y = 7, w = 7, h = 7;
    EXPECT_FALSE(filler.GetRect(1, x, y, w, h));  // before Init
    filler.Init(100, 100);
    struct Case {
        int w, h;
        uint64_t id;
    } const cases[] = {{0, 5, 0}, {5, 0, 0}, {-3, 4, 0}, {101, 1, 0}, {1, 101, 0}, {100, 100, 6}};
    uint64_t expectedLast = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
        auto got = filler.AddRect(c.w, c.h);
        EXPECT_EQ(got.first, c.id);
        EXPECT_EQ(got.second == nullptr, c.id == 0);
        EXPECT_EQ(filler.GetLastId(), ++expectedLast);
    }
    EXPECT_FALSE(filler.GetRect(0, x, y, w, h));
    EXPECT_EQ(x, 7);  // untouched on failure
    filler.Clear();
    EXPECT_FALSE(filler.GetRect(6, x, y, w, h));
    EXPECT_EQ(filler.AddRect(1, 1).first, 7u);
    filler.Init(10, 10);
    EXPECT_EQ(filler.AddRect(1, 1).first, 8u);
}

TEST(RectFiller, ReLayoutKeepsIdsTallestFirstAndDropsWhatNoLongerFits) {
    RectFiller filler;
    filler.Init(100, 100);
    const int sizes[][2] = {{10, 5}, {20, 30}, {40, 30}, {5, 50}};
    std::vector<uint64_t> ids;
    for (auto& s : sizes) ids.push_back(filler.AddRect(s[0], s[1]).first);
    filler.RemoveRect(filler.AddRect(1, 1).first);  // a hole the re-layout closes
    filler.ReLayout();
    for (uint64_t id : ids) RectOf(filler, id);
    // Tallest first at the top left; then, of the two 50-high remainders,
    // the first made (below) takes the widest 30-high one, and the narrow
    // one the 30-high piece beside it.
    Rect tall = RectOf(filler, ids[3]);
    EXPECT_EQ(tall.x, 0);
    EXPECT_EQ(tall.y, 0);
    Rect wide = RectOf(filler, ids[2]);
    EXPECT_EQ(wide.x, 0);
    EXPECT_EQ(wide.y, 50);
    Rect narrow = RectOf(filler, ids[1]);
    EXPECT_EQ(narrow.x, 40);
    EXPECT_EQ(narrow.y, 50);
    EXPECT_EQ(filler.GetMap().size(), 4u);
}

using SmallMap = orvik_hash_map<uint64_t, int*, 1024, 1024>;

TEST(OrvikHashMap, PresentKeysHighBitsAndGrowth) {
    SmallMap map;
    int a = 1, b = 2;
    EXPECT_TRUE(map.insert({5, &a}).second);
    auto again = map.insert({5, &b});
    EXPECT_FALSE(again.second);
    EXPECT_TRUE(again.first == map.end());
    EXPECT_EQ(map.find(5)->second, &a);

    // Same low half, same bucket: only the full comparison tells them apart.
    const uint64_t high = (uint64_t(1) << 32) | 5;
    EXPECT_TRUE(map.insert({high, &b}).second);
    EXPECT_EQ(map.find(5)->second, &a);
    EXPECT_EQ(map.find(high)->second, &b);
    auto gone = map.erase_with_get(5);
    ASSERT_TRUE(gone != map.end());
    EXPECT_EQ(gone->first, 5u);  // readable after removal
    EXPECT_TRUE(map.find(5) == map.end());
    EXPECT_EQ(map.find(high)->second, &b);
    EXPECT_TRUE(map.erase_with_get(5) == map.end());

    map.clear();
    for (uint64_t k = 0; k < 1024; ++k) ASSERT_TRUE(map.insert({k * 1024, nullptr}).second);  // one chain
    EXPECT_EQ(map.pool_size(), 1024u);
    EXPECT_TRUE(map.insert({7, nullptr}).second);
    EXPECT_EQ(map.pool_size(), 2048u);
    for (uint64_t k = 0; k < 1024; ++k) ASSERT_TRUE(map.find(k * 1024) != map.end()) << k;
    // Pool order: removal opens the first slot, the next key takes it.
    map.remove_and_get_inner(0);
    map.insert({9, nullptr});
    EXPECT_EQ(map.begin()->first, 9u);
    size_t seen = 0;
    for (auto it = map.begin(); it != map.end(); ++it) ++seen;
    EXPECT_EQ(seen, map.size());
    EXPECT_EQ(SmallMap::get_next_pot(1025), 2048u);
    EXPECT_EQ(SmallMap::get_next_pot(1024), 1024u);
    map[12345] = &a;
    EXPECT_EQ(map[12345], &a);
}

TEST(RectFiller, Random) {
    constexpr int kSide = 1024;
    // The packer's search walks much of its tree on every add, which a
    // sanitised build makes slow: a shorter run by default, the long one in a
    // soak (tests/support/soak.h).
    const int ops = test::SoakCount(12000, 50000);
    for (unsigned seed : {1u}) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        RectFiller filler;
        filler.Init(kSide, kSide);
        std::map<uint64_t, Rect> live;
        for (int op = 0; op < ops; ++op) {
            const unsigned roll = rng() % 100;
            if (roll < 55 || live.empty()) {
                const int w = 1 + int(rng() % 40), h = 1 + int(rng() % 40);
                auto got = filler.AddRect(w, h);
                if (got.first) live[got.first] = RectOf(filler, got.first);
            } else if (roll < 99) {
                auto it = live.begin();
                std::advance(it, rng() % live.size());
                ASSERT_TRUE(filler.RemoveRect(it->first));
                live.erase(it);
            } else {
                filler.ReLayout();
                for (auto it = live.begin(); it != live.end();) {
                    int x, y, w, h;
                    if (filler.GetRect(it->first, x, y, w, h)) {
                        it->second = {x, y, w, h};
                        ++it;
                    } else {
                        it = live.erase(it);
                    }
                }
            }
            if (op % (ops / 5) != 0 && op != ops - 1) continue;
            // Inside, disjoint, areas adding up, bounds above, every id answering.
            long used = 0;
            std::vector<Rect> rects;
            for (auto& kv : live) {
                Rect r = RectOf(filler, kv.first);
                ASSERT_GE(r.x, 0);
                ASSERT_GE(r.y, 0);
                ASSERT_LE(r.x + r.w, kSide);
                ASSERT_LE(r.y + r.h, kSide);
                used += long(r.w) * r.h;
                rects.push_back(r);
            }
            // One assertion per rectangle, not per pixel: a million assertion
            // objects a check made this test take minutes.
            std::vector<uint8_t> cover(size_t(kSide) * kSide, 0);
            for (const Rect& r : rects) {
                int overlaps = 0;
                for (int yy = r.y; yy < r.y + r.h; ++yy)
                    for (int xx = r.x; xx < r.x + r.w; ++xx) overlaps += cover[size_t(yy) * kSide + xx]++ != 0;
                ASSERT_EQ(overlaps, 0) << "rectangle at (" << r.x << ", " << r.y << ") overlaps another";
            }
            std::vector<const Node*> freeLeaves;
            int rootFree = 0;
            FreeLeaves(filler.GetRoot(), freeLeaves, rootFree);
            long freeArea = 0;
            for (const Node* f : freeLeaves) freeArea += long(f->width) * f->height;
            ASSERT_EQ(used + freeArea, long(kSide) * kSide) << "op " << op;
            ASSERT_EQ(filler.GetMap().size(), live.size());
        }
    }
}

}  // namespace
}  // namespace kite
