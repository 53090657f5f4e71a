// Visiting the scene graph: a frame over 10,000 still nodes (no transform
// rebuilt) against the same frame with every transform forced dirty; the
// dynamic z-order sort with 2,000 children of which 5 % move each frame; and
// what a node costs in memory (sizeof and heap bytes, counted by wrapping the
// C allocator).
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <random>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/kazmath/GL/matrix.h"

#include "bench/counting_malloc.h"

namespace {

using kite::CCNode;

constexpr int kGroups = 100;
constexpr int kPerGroup = 100;

// A root, 100 groups, 100 leaves each; every node placed, scaled or turned so
// that a rebuild is real work.
struct Tree {
    CCNode* root = new CCNode();
    std::vector<CCNode*> nodes;

    Tree() {
        nodes.push_back(root);
        for (int g = 0; g < kGroups; ++g) {
            CCNode* group = new CCNode();
            group->setPosition(static_cast<float>(g * 10), 5.5f);
            group->setScale(1.25f);
            root->addChild(group);
            group->release();
            nodes.push_back(group);
            for (int i = 0; i < kPerGroup; ++i) {
                CCNode* leaf = new CCNode();
                leaf->setContentSize(kite::CCSize(32, 32));
                leaf->setAnchorPoint(kite::CCPoint(0.5f, 0.5f));
                leaf->setPosition(static_cast<float>(i * 3), static_cast<float>(g));
                leaf->setRotation(static_cast<float>(i % 7) * 10);
                group->addChild(leaf);
                leaf->release();
                nodes.push_back(leaf);
            }
        }
        root->visit();  // builds every transform once
    }
    ~Tree() { root->release(); }
};

void BM_VisitStill(benchmark::State& state) {
    Tree tree;
    g_allocations = 0;
    g_counting = true;
    for (auto _ : state) tree.root->visit();
    g_counting = false;
    state.counters["nodes"] = static_cast<double>(tree.nodes.size());
    state.counters["allocs_per_frame"] = static_cast<double>(g_allocations.load()) / state.iterations();
}
BENCHMARK(BM_VisitStill)->Unit(benchmark::kMicrosecond);

void BM_VisitRebuildingEveryTransform(benchmark::State& state) {
    Tree tree;
    for (auto _ : state) {
        for (CCNode* node : tree.nodes) node->needUpdate();
        tree.root->visit();
    }
    state.counters["nodes"] = static_cast<double>(tree.nodes.size());
}
BENCHMARK(BM_VisitRebuildingEveryTransform)->Unit(benchmark::kMicrosecond);

// 2,000 dynamic z-order children; each frame 100 of them move up or down and
// the parent's visit recomputes every z and re-sorts the moved ones.
void BM_DynamicZOrderFrame(benchmark::State& state) {
    const int children = 2000;
    const int moving = children / 20;
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(0, 2000), step(-20, 20);
    CCNode* parent = new CCNode();
    std::vector<CCNode*> kids;
    for (int i = 0; i < children; ++i) {
        CCNode* child = new CCNode();
        child->setUseDynamicZOrder(true);
        child->setPosition(pos(rng), pos(rng));
        parent->addChild(child);
        child->release();
        kids.push_back(child);
    }
    parent->visit();
    std::uniform_int_distribution<int> pick(0, children - 1);
    for (auto _ : state) {
        for (int i = 0; i < moving; ++i) {
            CCNode* child = kids[pick(rng)];
            child->setPositionY(child->getPositionY() + step(rng));
        }
        parent->visit();
    }
    parent->release();
}
BENCHMARK(BM_DynamicZOrderFrame)->Unit(benchmark::kMicrosecond);

// Heap bytes of 10,000 nodes made with `new` and added to parents of 100
// children each (the children arrays included).
void BM_NodeMemory(benchmark::State& state) {
    delete new CCNode();  // the director and its services come to life here
    const int count = kGroups * kPerGroup;
    std::vector<CCNode*> parents;
    for (auto _ : state) {
        g_bytes = 0;
        g_allocations = 0;
        g_counting = true;
        for (int g = 0; g < kGroups; ++g) {
            CCNode* parent = new CCNode();
            parents.push_back(parent);
            for (int i = 0; i < kPerGroup; ++i) {
                CCNode* leaf = new CCNode();
                parent->addChild(leaf);
                leaf->release();
            }
        }
        g_counting = false;
    }
    const double nodes = count + kGroups;
    state.counters["sizeof_CCNode"] = sizeof(CCNode);
    state.counters["heap_bytes_per_node"] = static_cast<double>(g_bytes.load()) / nodes;
    state.counters["allocs_per_node"] = static_cast<double>(g_allocations.load()) / nodes;
    for (CCNode* parent : parents) parent->release();
}
BENCHMARK(BM_NodeMemory)->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
