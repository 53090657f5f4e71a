// Searches on the zone grid: AStarFindPath against a textbook A* doing the
// same job on the same grid and pairs in the same run.
//
// BM_FindWay/N: an N x N grid with 20 % of its cells blocked (seeded), 200
// pairs of free cells that the baseline connects; every pair searched by
// both. BM_FindWayShort/1024: pairs within 20 cells of each other, where a
// search that cleared its whole node block first would pay for the grid, not
// the search. Counters (per search): us and base_us, ratio = us / base_us
// (the goal is at most 1.0), expanded and base_expanded (cells closed), and
// cost_ratio, the found paths' length over the baseline's optimal ones in the
// baseline's metric (1 a straight step, sqrt 2 a diagonal one). AStarFindPath
// punishes turns and its estimate is not a lower bound, so its paths may be
// longer than optimal; its last step may cut a corner, so a path may also be
// a little shorter.
//
// BM_StraightLine: 100-cell walks in seeded directions over a free grid by
// HandleStraightLine (a sample every 0.1 cell) against a DDA walk that visits
// each crossed cell once; ratio = us / base_us.
//
// The baseline: 8 neighbours, octile estimate, no corner cutting, a
// std::priority_queue, and closed and open sets stamped with a search
// generation instead of cleared.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdint>
#include <queue>
#include <random>
#include <vector>

#include "kite/terrain/AStarFindPath.h"
#include "kite/terrain/StraightLine.h"

namespace {

using AStar::Point;
using Clock = std::chrono::steady_clock;

struct Grid {
    int size = 0;
    std::vector<uint8_t> bytes;  // column-major, bit 0 blocked

    bool Blocked(int x, int y) const {
        return x < 0 || y < 0 || x >= size || y >= size || (bytes[size_t(x) * size + y] & 1) != 0;
    }
};

Grid MakeGrid(int size, int blockedPercent, uint32_t seed) {
    Grid grid;
    grid.size = size;
    grid.bytes.resize(size_t(size) * size);
    std::mt19937 rng(seed);
    for (uint8_t& b : grid.bytes) b = (int(rng() % 100) < blockedPercent) ? 1 : 0;
    return grid;
}

class TextbookAStar {
public:
    explicit TextbookAStar(const Grid& grid)
        : m_grid(grid),
          m_cells(size_t(grid.size) * grid.size),
          m_closed(m_cells, 0),
          m_open(m_cells, 0),
          m_g(m_cells, 0),
          m_parent(m_cells, 0) {}

    // The optimal path's length in steps of 1 and sqrt 2, or -1 for none.
    double Find(Point start, Point end) {
        ++m_generation;
        m_expanded = 0;
        const int n = m_grid.size;
        const auto index = [n](int x, int y) { return uint32_t(x) * uint32_t(n) + uint32_t(y); };
        const auto estimate = [&end](int x, int y) {
            const int dx = std::abs(x - end.x), dy = std::abs(y - end.y);
            return 10000 * (dx + dy) + (14142 - 20000) * std::min(dx, dy);
        };
        std::priority_queue<Item> open;
        const uint32_t s = index(start.x, start.y), e = index(end.x, end.y);
        m_open[s] = m_generation;
        m_g[s] = 0;
        open.push({estimate(start.x, start.y), s});
        while (!open.empty()) {
            const Item item = open.top();
            open.pop();
            if (m_closed[item.cell] == m_generation) continue;
            m_closed[item.cell] = m_generation;
            ++m_expanded;
            if (item.cell == e) return Length(s, e);
            const int cx = int(item.cell / uint32_t(n)), cy = int(item.cell % uint32_t(n));
            for (int dx = -1; dx <= 1; ++dx) {
                for (int dy = -1; dy <= 1; ++dy) {
                    const int x = cx + dx, y = cy + dy;
                    if ((dx == 0 && dy == 0) || m_grid.Blocked(x, y)) continue;
                    const bool diagonal = dx != 0 && dy != 0;
                    if (diagonal && (m_grid.Blocked(x, cy) || m_grid.Blocked(cx, y))) continue;
                    const uint32_t c = index(x, y);
                    if (m_closed[c] == m_generation) continue;
                    const int32_t g = m_g[item.cell] + (diagonal ? 14142 : 10000);
                    if (m_open[c] == m_generation && g >= m_g[c]) continue;
                    m_open[c] = m_generation;
                    m_g[c] = g;
                    m_parent[c] = item.cell;
                    open.push({g + estimate(x, y), c});
                }
            }
        }
        return -1;
    }
    uint32_t expanded() const { return m_expanded; }

private:
    struct Item {
        int32_t f;
        uint32_t cell;
        bool operator<(const Item& other) const { return f > other.f; }
    };
    double Length(uint32_t start, uint32_t end) const {
        double length = 0;
        const uint32_t n = uint32_t(m_grid.size);
        for (uint32_t c = end; c != start; c = m_parent[c]) {
            const uint32_t p = m_parent[c];
            length += (c / n != p / n && c % n != p % n) ? std::sqrt(2.0) : 1.0;
        }
        return length;
    }

    const Grid& m_grid;
    size_t m_cells;
    std::vector<uint32_t> m_closed, m_open;
    std::vector<int32_t> m_g;
    std::vector<uint32_t> m_parent;
    uint32_t m_generation = 0;
    uint32_t m_expanded = 0;
};

// The length of a path given by its turning points (end first) in the
// baseline's metric: every stretch between two is one straight or diagonal
// line.
double PathLength(const std::vector<Point>& points, Point start) {
    std::vector<Point> all = points;
    if (all.back() != start) all.push_back(start);
    double length = 0;
    for (size_t i = 0; i + 1 < all.size(); ++i) {
        const int dx = std::abs(all[i + 1].x - all[i].x), dy = std::abs(all[i + 1].y - all[i].y);
        length += std::abs(dx - dy) + std::sqrt(2.0) * std::min(dx, dy);
    }
    return length;
}

struct Pair {
    Point start, end;
    double optimal;
};

std::vector<Pair> MakePairs(const Grid& grid, TextbookAStar& baseline, int count, int within, uint32_t seed) {
    std::mt19937 rng(seed);
    std::vector<Pair> pairs;
    const int n = grid.size;
    while (int(pairs.size()) < count) {
        const Point start(int(rng() % n), int(rng() % n));
        Point end;
        if (within > 0) {
            end = Point(start.x + int(rng() % (2 * within + 1)) - within, start.y + int(rng() % (2 * within + 1)) - within);
        } else {
            end = Point(int(rng() % n), int(rng() % n));
        }
        if (grid.Blocked(start.x, start.y) || grid.Blocked(end.x, end.y) || start == end) continue;
        const double optimal = baseline.Find(start, end);
        if (optimal > 0) pairs.push_back({start, end, optimal});
    }
    return pairs;
}

void RunSearches(benchmark::State& state, int size, int within) {
    const Grid grid = MakeGrid(size, 20, 1000u + uint32_t(size));
    TextbookAStar baseline(grid);
    const std::vector<Pair> pairs = MakePairs(grid, baseline, 200, within, 7u + uint32_t(within));
    AStarFindPath finder;
    finder.Init(grid.bytes.data(), grid.bytes.size(), size, size);
    // The baseline searched every pair while the pairs were made, so its
    // memory is warm; the finder searches them once too, or its first
    // iteration would pay alone for faulting in its node block and making its
    // step bytes (the baseline makes its arrays in its constructor).
    for (const Pair& p : pairs) benchmark::DoNotOptimize(finder.FindWay(p.start, p.end));

    double ours = 0, base = 0, length = 0, optimal = 0, expanded = 0, baseExpanded = 0;
    int64_t searches = 0;
    std::vector<Point> points;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const Pair& p : pairs) {
            const bool found = finder.FindWay(p.start, p.end);
            benchmark::DoNotOptimize(found);
            expanded += finder.GetExpandedCount();
            if (found) {
                points.clear();
                finder.GenerateInflexPoint(points, 0.0f);
                length += PathLength(points, p.start);
                optimal += p.optimal;
            }
        }
        const auto t1 = Clock::now();
        for (const Pair& p : pairs) {
            benchmark::DoNotOptimize(baseline.Find(p.start, p.end));
            baseExpanded += baseline.expanded();
        }
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        base += std::chrono::duration<double, std::micro>(t2 - t1).count();
        searches += int64_t(pairs.size());
    }
    state.counters["us"] = ours / double(searches);
    state.counters["base_us"] = base / double(searches);
    state.counters["ratio"] = ours / base;
    state.counters["expanded"] = expanded / double(searches);
    state.counters["base_expanded"] = baseExpanded / double(searches);
    state.counters["cost_ratio"] = optimal > 0 ? length / optimal : 0;
}

void BM_FindWay(benchmark::State& state) { RunSearches(state, int(state.range(0)), 0); }
BENCHMARK(BM_FindWay)->Arg(256)->Arg(1024)->Unit(benchmark::kMillisecond);

void BM_FindWayShort(benchmark::State& state) { RunSearches(state, int(state.range(0)), 20); }
BENCHMARK(BM_FindWayShort)->Arg(1024)->Unit(benchmark::kMillisecond);

// Every cell the segment from a to b crosses, once (Amanatides and Woo).
bool DdaWalk(const Grid& grid, kite::kmVec2 a, kite::kmVec2 b) {
    int x = int(a.x), y = int(a.y);
    const float dx = b.x - a.x, dy = b.y - a.y;
    const int stepX = dx > 0 ? 1 : -1, stepY = dy > 0 ? 1 : -1;
    const float deltaX = dx != 0 ? std::abs(1.0f / dx) : INFINITY, deltaY = dy != 0 ? std::abs(1.0f / dy) : INFINITY;
    float tX = dx > 0 ? (float(x + 1) - a.x) * deltaX : (a.x - float(x)) * deltaX;
    float tY = dy > 0 ? (float(y + 1) - a.y) * deltaY : (a.y - float(y)) * deltaY;
    if (grid.Blocked(x, y)) return false;
    for (int steps = std::abs(int(b.x) - x) + std::abs(int(b.y) - y); steps > 0; --steps) {
        if (tX < tY) {
            x += stepX;
            tX += deltaX;
        } else {
            y += stepY;
            tY += deltaY;
        }
        if (grid.Blocked(x, y)) return false;
    }
    return true;
}

void BM_StraightLine(benchmark::State& state) {
    const int size = 1024;
    const Grid grid = MakeGrid(size, 0, 5);
    struct Walk {
        kite::kmVec2 start, direction, end;
    };
    std::vector<Walk> walks;
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> position(200.0f, 800.0f), angle(0.0f, 6.2831853f);
    for (int i = 0; i < 200; ++i) {
        const float a = angle(rng);
        const kite::kmVec2 start{position(rng), position(rng)}, direction{std::cos(a), std::sin(a)};
        walks.push_back({start, direction, {start.x + 100 * direction.x, start.y + 100 * direction.y}});
    }
    const auto blocked = [&grid](int x, int y) { return grid.Blocked(x, y); };

    double ours = 0, base = 0;
    int64_t count = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const Walk& w : walks) {
            AStar::Point out;
            benchmark::DoNotOptimize(HandleStraightLine(w.start, w.direction, 100.0f, out, blocked));
        }
        const auto t1 = Clock::now();
        for (const Walk& w : walks) benchmark::DoNotOptimize(DdaWalk(grid, w.start, w.end));
        const auto t2 = Clock::now();
        ours += std::chrono::duration<double, std::micro>(t1 - t0).count();
        base += std::chrono::duration<double, std::micro>(t2 - t1).count();
        count += int64_t(walks.size());
    }
    state.counters["us"] = ours / double(count);
    state.counters["base_us"] = base / double(count);
    state.counters["ratio"] = ours / base;
}
BENCHMARK(BM_StraightLine)->Unit(benchmark::kMicrosecond);

}  // namespace
