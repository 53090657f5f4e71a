// What a table view's recycling costs a frame, against making the cells
// anew, in the same run; and what one insertion at the front costs.
//
//   BM_TableScroll/N   N cells of 40 points in a 600-point view, scrolled
//                      at 2000 points a second for 600 frames of 1/60 s (one
//                      pass: an offset change a frame, each followed by the
//                      frame's autorelease drain), by a C++ data source that
//                      dequeues before it makes a cell.
//   baseline           the same visible index range each frame made of new
//                      cells placed in a plain container, the previous
//                      frame's cells removed.
//   BM_InsertFront/N   one insertCellAtIndex(0) into a table of N cells (the
//                      source's count grows with each).
//   BM_TableReload/N/H reloadData of a table of N cells H/1000 points high
//                      in the 600-point view, cells on show from the last
//                      reload; baseline: the N sizes summed into positions
//                      and the window's cells made anew in a plain
//                      container. Counters: ms (per reload), ns_per_cell
//                      and base_ns_per_cell (per cell of the count), ratio,
//                      shown (cells on show after the reload).
//
// Counters of BM_TableScroll: us_per_frame and base_us_per_frame, ratio
// (table / baseline), allocs_per_frame (heap allocations of the table's
// frames, counted after a warm-up second: the index list and the cell
// lists must not allocate per recycled cell, so 0 is expected) and
// cells_created (cells the source made over the whole run). Times are
// wall-clock around the engine's calls; no director and no drawing.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "extensions/GUI/CCScrollView/CCTableView.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCAutoreleasePool.h"

#include "bench/counting_malloc.h"

namespace {

using namespace kite;
using extension::CCTableView;
using extension::CCTableViewCell;

using Clock = std::chrono::steady_clock;

constexpr float kCell = 40;
constexpr float kView = 600;
constexpr float kWidth = 320;
constexpr float kSpeed = 2000.0f / 60.0f;  // points a frame
constexpr int kFrames = 600;
constexpr int kWarmUpFrames = 60;

double Micros(Clock::duration d) {
    return static_cast<double>(std::chrono::duration_cast<std::chrono::nanoseconds>(d).count()) / 1000.0;
}

class Source : public extension::CCTableViewDataSource {
public:
    explicit Source(unsigned int count) : count(count) {}
    CCSize cellSizeForTable(CCTableView*) override { return CCSize(kWidth, kCell); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int) override {
        CCTableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = CCTableViewCell::create();
            ++created;
        }
        return cell;
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }

    unsigned int count;
    long created = 0;
};

void Drain() { CCPoolManager::sharedPoolManager()->pop(); }

// Bottom-up, the table starts at the top of its content (the last cells)
// and moves down through it: the offset grows towards 0.
void ScrollFrame(CCTableView* table, float y) {
    table->setContentOffset(CCPoint(0, y));
    Drain();
}

// The indices a window at offset y shows, as the table finds them.
void VisibleRange(float y, unsigned int count, unsigned int* first, unsigned int* last) {
    const float bottom = -y;
    const float top = bottom + kView;
    *first = static_cast<unsigned int>(std::max(0.0f, bottom / kCell));
    *last = std::min(count - 1, static_cast<unsigned int>(top / kCell));
}

void BM_TableScroll(benchmark::State& state) {
    const unsigned int count = static_cast<unsigned int>(state.range(0));
    Source source(count);
    CCTableView* table = CCTableView::create(&source, CCSize(kWidth, kView));
    table->retain();
    table->reloadData();
    Drain();
    const float start = table->getContentOffset().y;
    CCNode* plain = CCNode::create();
    plain->retain();

    // One second of scrolling first: the lists reach their working size.
    for (int f = 0; f < kWarmUpFrames; ++f) ScrollFrame(table, start + kSpeed * static_cast<float>(f));

    // The counter must see the allocator at all for a 0 to mean anything.
    g_allocations = 0;
    g_counting = true;
    std::free(std::malloc(16));
    g_counting = false;
    if (g_allocations.load() < 1) state.SkipWithError("the allocation counter does not see malloc");

    Clock::duration tableTime{}, baseTime{};
    long tableAllocs = 0;
    long frames = 0;
    for (auto _ : state) {
        for (int f = 0; f < kFrames; ++f) {
            const float y = start + kSpeed * static_cast<float>(f);
            g_allocations = 0;
            g_counting = true;
            const Clock::time_point t0 = Clock::now();
            ScrollFrame(table, y);
            const Clock::time_point t1 = Clock::now();
            g_counting = false;
            tableAllocs += g_allocations.load();

            unsigned int first = 0, last = 0;
            VisibleRange(y, count, &first, &last);
            const Clock::time_point t2 = Clock::now();
            plain->removeAllChildrenWithCleanup(true);
            for (unsigned int i = first; i <= last; ++i) {
                CCTableViewCell* cell = CCTableViewCell::create();
                cell->setAnchorPoint(CCPoint(0, 0));
                cell->setPosition(CCPoint(0, static_cast<float>(i) * kCell));
                cell->setIdx(i);
                plain->addChild(cell);
            }
            Drain();
            const Clock::time_point t3 = Clock::now();
            tableTime += t1 - t0;
            baseTime += t3 - t2;
            ++frames;
        }
        // Back to the top, outside the timed frames.
        ScrollFrame(table, start);
    }

    state.counters["us_per_frame"] = Micros(tableTime) / static_cast<double>(frames);
    state.counters["base_us_per_frame"] = Micros(baseTime) / static_cast<double>(frames);
    state.counters["ratio"] = Micros(tableTime) / Micros(baseTime);
    state.counters["allocs_per_frame"] = static_cast<double>(tableAllocs) / static_cast<double>(frames);
    state.counters["cells_created"] = static_cast<double>(source.created);

    plain->release();
    table->release();
    CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_TableScroll)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_InsertFront(benchmark::State& state) {
    Source source(static_cast<unsigned int>(state.range(0)));
    CCTableView* table = CCTableView::create(&source, CCSize(kWidth, kView));
    table->retain();
    table->reloadData();
    Drain();
    Clock::duration time{};
    for (auto _ : state) {
        source.count += 1;
        const Clock::time_point t0 = Clock::now();
        table->insertCellAtIndex(0);
        time += Clock::now() - t0;
        Drain();
    }
    state.counters["us_per_insert"] = Micros(time) / static_cast<double>(state.iterations());
    table->release();
    CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_InsertFront)->Arg(10000)->Unit(benchmark::kMicrosecond);

class SizedSource : public extension::CCTableViewDataSource {
public:
    SizedSource(unsigned int count, float height) : count(count), height(height) {}
    CCSize cellSizeForTable(CCTableView*) override { return CCSize(kWidth, height); }
    CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int) override {
        CCTableViewCell* cell = table->dequeueCell();
        return cell ? cell : CCTableViewCell::create();
    }
    unsigned int numberOfCellsInTableView(CCTableView*) override { return count; }

    unsigned int count;
    float height;
};

void BM_TableReload(benchmark::State& state) {
    const unsigned int count = static_cast<unsigned int>(state.range(0));
    const float height = static_cast<float>(state.range(1)) / 1000.0f;
    SizedSource source(count, height);
    CCTableView* table = CCTableView::create(&source, CCSize(kWidth, kView));
    table->retain();
    table->reloadData();
    Drain();
    CCNode* plain = CCNode::create();
    plain->retain();
    std::vector<float> positions;
    Clock::duration tableTime{}, baseTime{};
    for (auto _ : state) {
        const Clock::time_point t0 = Clock::now();
        table->reloadData();
        const Clock::time_point t1 = Clock::now();
        Drain();

        const Clock::time_point t2 = Clock::now();
        positions.assign(count + 1, 0.0f);
        float p = 0;
        for (unsigned int i = 0; i < count; ++i) {
            positions[i] = p;
            p += source.tableCellSizeForIndex(table, i).height;
        }
        positions[count] = p;
        plain->removeAllChildrenWithCleanup(true);
        const unsigned int shown = std::min(count, static_cast<unsigned int>(kView / height) + 1);
        for (unsigned int i = 0; i < shown; ++i) {
            CCTableViewCell* cell = CCTableViewCell::create();
            cell->setAnchorPoint(CCPoint(0, 0));
            cell->setPosition(CCPoint(0, positions[i]));
            cell->setIdx(i);
            plain->addChild(cell);
        }
        const Clock::time_point t3 = Clock::now();
        Drain();
        tableTime += t1 - t0;
        baseTime += t3 - t2;
    }
    const double reloads = static_cast<double>(state.iterations());
    state.counters["ms"] = Micros(tableTime) / 1000.0 / reloads;
    state.counters["ns_per_cell"] = Micros(tableTime) * 1000.0 / reloads / count;
    state.counters["base_ns_per_cell"] = Micros(baseTime) * 1000.0 / reloads / count;
    state.counters["ratio"] = Micros(tableTime) / Micros(baseTime);
    state.counters["shown"] = static_cast<double>(table->getCellsUsed()->count());
    plain->release();
    table->release();
    CCPoolManager::purgePoolManager();
}
BENCHMARK(BM_TableReload)
    ->Args({10000, 1000})
    ->Args({100000, 1000})
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Unit(benchmark::kMillisecond);

}  // namespace
