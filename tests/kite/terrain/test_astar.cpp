// A* on the zone grid and its turning points. Grids are drawn as pictures,
// top row first ('#' blocked); the cases pin the search's rules where they
// decide the path (the first step's turn cost, neighbour order and heap ties,
// the corner cut on the final step, trimming by distance) and its refusals.
// AStarModel.Random then holds the search to a breadth-first model on seeded
// grids: found exactly when the model reaches the end, and every path made
// of legal steps. The heap's own order is checked on equal scores, and the
// debug pictures against committed text.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <deque>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "kite/terrain/AStarFindPath.h"
#include "tests/support/heap_counter.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using AStar::Point;
using Points = std::vector<Point>;

// A zone grid from a picture: rows top first, '#' 1, '.' 0, a digit its
// value. Column-major bytes, y upwards.
struct Grid {
    int width = 0, height = 0;
    std::vector<uint8_t> bytes;

    explicit Grid(const std::vector<std::string>& picture) {
        height = static_cast<int>(picture.size());
        width = height ? static_cast<int>(picture[0].size()) : 0;
        bytes.assign(size_t(width) * height, 0);
        for (int row = 0; row < height; ++row) {
            const int y = height - 1 - row;
            for (int x = 0; x < width; ++x) {
                const char c = picture[row][x];
                bytes[size_t(x) * height + y] = c == '#' ? 1 : c == '.' ? 0 : uint8_t(c - '0');
            }
        }
    }
    Grid(int w, int h, std::vector<uint8_t> b) : width(w), height(h), bytes(std::move(b)) {}
    bool Blocked(int x, int y) const {
        return x < 0 || y < 0 || x >= width || y >= height || (bytes[size_t(x) * height + y] & 1);
    }
};

std::string Show(const Points& points) {
    std::string s;
    for (const Point& p : points) s += "(" + std::to_string(p.x) + "," + std::to_string(p.y) + ")";
    return s;
}

struct SearchCase {
    const char* name;
    std::vector<std::string> picture;
    Point start, end;
    float distance;
    bool found;
    Points points;  // the turning points, goal side first
};
// Names the case in test listings rather than dumping its bytes.
void PrintTo(const SearchCase& c, std::ostream* os) { *os << c.name; }


class AStarCases : public ::testing::TestWithParam<SearchCase> {};

TEST_P(AStarCases, FindsTheTurningPoints) {
    const SearchCase& c = GetParam();
    const Grid grid(c.picture);
    AStarFindPath finder;
    ASSERT_TRUE(finder.Init(grid.bytes.data(), grid.bytes.size(), grid.width, grid.height));
    EXPECT_EQ(finder.FindWay(c.start, c.end), c.found);
    Points points;
    finder.GenerateInflexPoint(points, c.distance);
    EXPECT_EQ(Show(points), Show(c.points));
}

const std::vector<std::string> kOpen12x3 = {"............", "............", "............"};

const SearchCase kSearchCases[] = {
    {"SameCell", kOpen12x3, {3, 1}, {3, 1}, 0, false, {}},
    {"AdjacentEndGivesOnlyTheEnd", kOpen12x3, {3, 1}, {4, 2}, 0, true, {{4, 2}}},
    // A straight run: the end, the cell before it (its code differs from the
    // end's 0) and the start.
    {"TenCellsStraight", kOpen12x3, {0, 1}, {10, 1}, 0, true, {{10, 1}, {9, 1}, {0, 1}}},
    // The last stretch within 3 cells of the end is cut off.
    {"DistanceThreeBeginsThreeCellsShort", {"...........", "..........."}, {0, 0}, {10, 0}, 3, true, {{7, 0}, {0, 0}}},
    {"DistanceBeyondTheEndGivesTheStartTwice", kOpen12x3, {0, 1}, {5, 1}, 20, true, {{0, 1}, {0, 1}}},
    // One cheap diagonal beats two straight steps with a turn.
    {"DiagonalFirst", {"....", "....", "...."}, {0, 0}, {2, 1}, 0, true, {{2, 1}, {1, 1}, {0, 0}}},
    // Around a block both ways cost the same: the lower way is met first
    // (y ascending) and leaves the heap first on the tie; its last step cuts
    // the block's corner onto the end.
    {"TieGoesByNeighbourOrder", {"...", ".#.", "..."}, {0, 1}, {2, 1}, 0, true, {{2, 1}, {1, 0}, {0, 0}, {0, 1}}},
    // A gap passable only diagonally between two blocked cells: a step onto
    // the end may cut it, no other step may.
    {"DiagonalGapAsTheFinalStep", {"...", "#..", ".#."}, {0, 0}, {1, 1}, 0, true, {{1, 1}}},
    {"DiagonalGapOtherwiseClosed", {"#..", "#..", ".#."}, {0, 0}, {2, 2}, 0, false, {}},
    // Through the wall's one gap.
    {"WallWithAGap",
     {"....#.....", "....#.....", "....#.....", "..........", "....#....."},
     {0, 2},
     {9, 2},
     0,
     true,
     {{9, 2}, {8, 1}, {3, 1}, {2, 2}, {0, 2}}},
    {"StartBlocked", {"#.."}, {0, 0}, {2, 0}, 0, false, {}},
    {"EndBlocked", {"..#"}, {0, 0}, {2, 0}, 0, false, {}},
    {"StartOffTheGrid", {"..."}, {-1, 0}, {2, 0}, 0, false, {}},
    {"EndOffTheGrid", {"..."}, {0, 0}, {3, 0}, 0, false, {}},
    {"WalledIn", {".#.", "##."}, {0, 1}, {2, 0}, 0, false, {}},
};
INSTANTIATE_TEST_SUITE_P(Grids, AStarCases, ::testing::ValuesIn(kSearchCases),
                         [](const ::testing::TestParamInfo<SearchCase>& info) { return info.param.name; });

TEST(AStarFindPath, FailedSearchesMoveTheEndPoint) {
    const Grid grid({"#...", ".#.#", "..#."});
    AStarFindPath finder;
    ASSERT_TRUE(finder.Init(grid.bytes.data(), grid.bytes.size(), grid.width, grid.height));
    // A blocked start becomes the end point too.
    EXPECT_FALSE(finder.FindWay(Point(0, 2), Point(3, 0)));
    EXPECT_EQ(finder.GetEndPoint(), Point(0, 2));
    // An open list that runs empty leaves the end at the last cell expanded.
    EXPECT_FALSE(finder.FindWay(Point(3, 0), Point(0, 0)));
    EXPECT_EQ(finder.GetEndPoint(), Point(3, 0));
}

TEST(AStarFindPath, NotReadyUntilInitAndOutsideReadsBlocked) {
    AStarFindPath finder;
    EXPECT_FALSE(finder.FindWay(Point(0, 0), Point(1, 0)));
    EXPECT_EQ(finder.GetZoneInfo(0, 0), 1);
    const uint8_t bytes[] = {0, 4, 8, 0};
    ASSERT_TRUE(finder.Init(bytes, sizeof bytes, 2, 2));
    EXPECT_EQ(finder.GetZoneInfo(0, 1), 4);
    EXPECT_EQ(finder.GetZoneInfo(1, 0), 8);
    for (const Point& p : {Point(-1, 0), Point(0, -1), Point(2, 0), Point(0, 2), Point(INT_MIN, INT_MAX)})
        EXPECT_EQ(finder.GetZoneInfo(p.x, p.y), 1);
    finder.Clear();
    EXPECT_TRUE(finder.IsReady());
    EXPECT_EQ(finder.GetZoneInfo(0, 0), 1);
    EXPECT_FALSE(finder.FindWay(Point(0, 0), Point(1, 0)));
}

// Fewer bytes than cells: the cells past them read blocked, said once.
TEST(AStarFindPath, ShortGridReadsBlockedPastItsBytes) {
    test::LogCapture log;
    const uint8_t bytes[] = {0, 0, 0, 0, 0};
    AStarFindPath finder;
    ASSERT_TRUE(finder.Init(bytes, sizeof bytes, 3, 3));
    EXPECT_EQ(finder.GetZoneInfo(1, 1), 0);
    EXPECT_EQ(finder.GetZoneInfo(1, 2), 1);
    EXPECT_EQ(finder.GetZoneInfo(2, 2), 1);
    ASSERT_EQ(log.Count(), 1u);
    EXPECT_NE(log.Lines()[0].text.find("the 4 cells past them read blocked"), std::string::npos);
    EXPECT_TRUE(finder.FindWay(Point(0, 0), Point(1, 1)));
    EXPECT_FALSE(finder.FindWay(Point(0, 0), Point(2, 2)));
}

TEST(AStarFindPath, TooManyCellsOrANegativeSizeAreRefused) {
    test::LogCapture log;
    AStarFindPath finder;
    const uint8_t bytes[] = {0};
    ASSERT_TRUE(finder.Init(bytes, 1, 1, 1));
    EXPECT_FALSE(finder.Init(nullptr, 0, 4097, 4096));
    EXPECT_FALSE(finder.IsReady());
    EXPECT_EQ(finder.GetZoneInfo(0, 0), 1);
    EXPECT_FALSE(finder.Init(nullptr, 0, -1, 5));
    EXPECT_EQ(log.Count(), 2u);
    // The largest grid allowed costs only what a search touches.
    log.Clear();
    EXPECT_TRUE(finder.Init(nullptr, 0, 4096, 4096));
    EXPECT_EQ(log.Count(), 1u);  // every cell past the (no) bytes reads blocked
}

// A grid stated far larger than its bytes holds only the bytes (the cells
// past them read blocked), and a search that cannot start answers before
// the node block (8 bytes a cell) is made: on a grid with no free cell,
// every search. One grid of 1024 x 1024 free cells but two answers each
// refused search without the 8 MiB block; the search that runs makes it.
TEST(AStarFindPath, SearchesThatCannotStartMakeNoNodeBlock) {
    if (!test::HeapCounter::supported()) GTEST_SKIP() << "no allocation hooks in this build";
    constexpr size_t kMiB = size_t(1) << 20;
    {
        test::LogCapture log;
        test::HeapCounter heap;
        AStarFindPath finder;
        ASSERT_TRUE(finder.Init(nullptr, 0, 1, 16252928));
        EXPECT_EQ(finder.GetZoneInfo(0, 16252927), 1);
        EXPECT_FALSE(finder.FindWay(Point(0, 0), Point(0, 2)));
        EXPECT_EQ(finder.GetEndPoint(), Point(0, 0)) << "a blocked start is the end point";
        EXPECT_LT(heap.peak(), kMiB) << "16,252,928 cells stated over no bytes";
        EXPECT_EQ(log.Count(), 1u);
    }

    const int side = 1024;
    std::vector<uint8_t> bytes(size_t(side) * side, 0);
    bytes[size_t(5) * side + 5] = 1;
    bytes[size_t(6) * side + 6] = 1;
    const size_t nodeBlock = bytes.size() * 8;
    const struct {
        const char* name;
        Point start, end;
    } cases[] = {
        {"start blocked", {5, 5}, {0, 0}},     {"end blocked", {0, 0}, {6, 6}},
        {"start outside", {-1, 0}, {0, 0}},    {"end outside", {0, 0}, {side, 0}},
        {"start is the end", {3, 3}, {3, 3}},
    };
    for (const auto& c : cases) {
        AStarFindPath finder;
        ASSERT_TRUE(finder.Init(bytes.data(), bytes.size(), side, side));
        test::HeapCounter heap;
        EXPECT_FALSE(finder.FindWay(c.start, c.end)) << c.name;
        EXPECT_LT(heap.largest(), nodeBlock) << c.name;
    }
    AStarFindPath finder;
    ASSERT_TRUE(finder.Init(bytes.data(), bytes.size(), side, side));
    test::HeapCounter heap;
    EXPECT_TRUE(finder.FindWay(Point(0, 0), Point(4, 4)));
    EXPECT_GE(heap.largest(), nodeBlock) << "a search that runs has its node block";
}

// A grid whose bytes end inside a column: the search keeps to the cells that
// have bytes, and the step table is built for them alone.
TEST(AStarFindPath, BytesEndingInsideAColumnAreSearchedUpToTheirEnd) {
    test::LogCapture log;
    // 3 columns of 4 stated, 6 bytes: column 0 whole, column 1 up to y = 1.
    const uint8_t bytes[] = {0, 0, 0, 0, 0, 0};
    AStarFindPath finder;
    ASSERT_TRUE(finder.Init(bytes, sizeof bytes, 3, 4));
    EXPECT_EQ(finder.GetZoneInfo(1, 1), 0);
    EXPECT_EQ(finder.GetZoneInfo(1, 2), 1);
    EXPECT_EQ(finder.GetZoneInfo(2, 0), 1);
    EXPECT_TRUE(finder.FindWay(Point(0, 3), Point(1, 0)));
    Points points;
    finder.GenerateInflexPoint(points, 0);
    EXPECT_EQ(points.front(), Point(1, 0));
    EXPECT_EQ(points.back(), Point(0, 3));
    EXPECT_FALSE(finder.FindWay(Point(0, 0), Point(2, 0)));
    // Stated rows far past the bytes: the bytes of one column, none above.
    const uint8_t column[] = {0, 0, 1, 0};
    ASSERT_TRUE(finder.Init(column, sizeof column, 2, 1 << 20));
    EXPECT_TRUE(finder.FindWay(Point(0, 0), Point(0, 1)));
    EXPECT_FALSE(finder.FindWay(Point(0, 0), Point(0, 3))) << "the wall at y = 2, nothing past the bytes";
    EXPECT_EQ(log.Count(), 2u);
}

// A long path on a grid one cell wide: its cost (10000 a step) and its
// estimate (10000 a cell) pass 2^31 after 214,748 cells, and its node pages
// must fit the grid's one column.
TEST(AStarFindPath, LongThinGridKeepsItsCosts) {
    const int length = 300000;
    const std::vector<uint8_t> bytes(length, 0);
    AStarFindPath finder;
    ASSERT_TRUE(finder.Init(bytes.data(), bytes.size(), 1, length));
    ASSERT_TRUE(finder.FindWay(Point(0, 0), Point(0, length - 1)));
    EXPECT_EQ(finder.GetExpandedCount(), uint32_t(length - 1));  // every cell but the end
    Points points;
    finder.GenerateInflexPoint(points, 0);
    EXPECT_EQ(Show(points), Show({{0, length - 1}, {0, length - 2}, {0, 0}}));
    ASSERT_TRUE(finder.FindWay(Point(0, length - 1), Point(0, 0)));
}

// A search marks the nodes it writes with its generation instead of clearing
// the node block, and the generations come round within 600,000 searches
// (the block is then cleared for real). Short searches sweep a corridor one
// cell at a time, up and then back down, so every cell keeps the marks of
// the search that passed it on the way up until the way down passes it again;
// on the way down one search comes to the cells of a search of its own
// generation. Were that search's old nodes read as its own, it would meet a
// closed cell or a cheaper cost already set, and find no way.
TEST(AStarFindPath, GenerationsComingRoundLeaveNoNodesBehind) {
    const int length = 600000;
    const std::vector<uint8_t> bytes(length, 0);
    AStarFindPath finder;
    ASSERT_TRUE(finder.Init(bytes.data(), bytes.size(), 1, length));
    for (int y = 0; y + 3 < length; ++y) ASSERT_TRUE(finder.FindWay(Point(0, y), Point(0, y + 3))) << "up from " << y;
    for (int y = length - 1; y >= 3; --y) ASSERT_TRUE(finder.FindWay(Point(0, y), Point(0, y - 3))) << "down from " << y;
    Points points;
    finder.GenerateInflexPoint(points, 0);
    EXPECT_EQ(Show(points), Show({{0, 0}, {0, 1}, {0, 3}}));
}

// Equal scores leave in the heap's own order: sifts move an item only past a
// strictly greater one, and the right child wins only when strictly smaller.
TEST(AStarHeap, EqualScoresLeaveInTheHeapsOrder) {
    Heap<AStarFindPath::OpenItem> heap;
    const int scores[] = {5, 3, 5, 3, 1, 5};
    for (int i = 0; i < 6; ++i) heap.Push(AStarFindPath::OpenItem(uint32_t(i), scores[i]));
    std::vector<int> order;
    AStarFindPath::OpenItem item;
    while (heap.Front(item)) {
        order.push_back(int(item.cell()));
        heap.PopFront();
    }
    EXPECT_EQ(order, (std::vector<int>{4, 1, 3, 0, 2, 5}));
}

// The same rules on long mixed runs of pushes and pops with few distinct
// scores, so ties are everywhere, against a plain heap that sifts down
// comparing as it goes: the order of equal items decides the paths.
TEST(AStarHeap, TiesLeaveAsAPlainSiftLetsThem) {
    struct PlainHeap {
        std::vector<AStarFindPath::OpenItem> items;
        void Push(AStarFindPath::OpenItem item) {
            size_t i = items.size();
            items.push_back(item);
            for (; i > 0 && item.f() < items[(i - 1) / 2].f(); i = (i - 1) / 2) items[i] = items[(i - 1) / 2];
            items[i] = item;
        }
        AStarFindPath::OpenItem Pop() {
            const AStarFindPath::OpenItem front = items[0], moved = items.back();
            items.pop_back();
            size_t i = 0;
            for (size_t child; (child = 2 * i + 1) < items.size(); i = child) {
                if (child + 1 < items.size() && items[child + 1].f() < items[child].f()) ++child;
                if (!(items[child].f() < moved.f())) break;
                items[i] = items[child];
            }
            if (!items.empty()) items[i] = moved;
            return front;
        }
    };
    std::mt19937 rng(77);
    for (int run = 0; run < 20; ++run) {
        Heap<AStarFindPath::OpenItem> heap;
        PlainHeap plain;
        uint32_t next = 0;
        for (int op = 0; op < 3000; ++op) {
            if (plain.items.empty() || rng() % 5 < 3) {
                const AStarFindPath::OpenItem item(next++, int64_t(rng() % (2 + run)));
                heap.Push(item);
                plain.Push(item);
                continue;
            }
            AStarFindPath::OpenItem front;
            ASSERT_TRUE(heap.Front(front));
            heap.PopFront();
            ASSERT_EQ(front.cell(), plain.Pop().cell()) << "run " << run << " operation " << op;
        }
    }
}

TEST(AStarHeap, GrowsByDoublingAndClearKeepsTheStorage) {
    Heap<AStarFindPath::OpenItem> heap;
    EXPECT_EQ(heap.Capacity(), 128u);
    for (int i = 0; i < 129; ++i) heap.Push(AStarFindPath::OpenItem(0, 200 - i));
    EXPECT_EQ(heap.Capacity(), 256u);
    AStarFindPath::OpenItem front;
    ASSERT_TRUE(heap.Front(front));
    EXPECT_EQ(front.f(), 72);
    heap.Clear();
    EXPECT_FALSE(heap.Front(front));
    EXPECT_EQ(heap.Capacity(), 256u);
    heap.Resize(64);
    EXPECT_EQ(heap.Capacity(), 256u);
}

// The three debug pictures of a 4 x 3 grid, row y = 0 first, against the
// committed text, written into a scratch folder as the working folder.
TEST(AStarFindPath, PrintPathWritesTheThreePictures) {
    // Rows y = 0, 1, 2 of the bytes (x = 0..3).
    const int rows[3][4] = {{0, 1, 8, 4}, {12, 0, 9, 5}, {0, 0, 0, 15}};
    std::vector<uint8_t> bytes(12);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) bytes[size_t(x) * 3 + y] = uint8_t(rows[y][x]);
    AStarFindPath finder;
    ASSERT_TRUE(finder.Init(bytes.data(), bytes.size(), 4, 3));

    test::ScratchDir dir;
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    ASSERT_EQ(chdir(dir.path().c_str()), 0);
    const bool printed = finder.PrintPath();
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_TRUE(printed);
    for (const char* name : {"out.txt", "shaerder.txt", "safe.txt"}) {
        SCOPED_TRACE(name);
        const std::string expected =
            test::ScratchDir::ReadAll(std::string(KITE_MAP_SPECS) + "/printpath/" + name);
        ASSERT_FALSE(expected.empty());
        EXPECT_EQ(test::ScratchDir::ReadAll(dir / name), expected);
    }
}

// ---------------------------------------------------------------- model

// Whether the end can be reached with the search's step rules: 8 neighbours,
// never onto a blocked cell, no diagonal past a blocked corner except the
// step onto the end.
bool ModelReaches(const Grid& grid, Point start, Point end) {
    if (grid.Blocked(start.x, start.y) || grid.Blocked(end.x, end.y) || start == end) return false;
    std::vector<char> seen(grid.bytes.size(), 0);
    std::deque<Point> queue{start};
    seen[size_t(start.x) * grid.height + start.y] = 1;
    while (!queue.empty()) {
        const Point c = queue.front();
        queue.pop_front();
        for (int dx = -1; dx <= 1; ++dx) {
            for (int dy = -1; dy <= 1; ++dy) {
                const Point n(c.x + dx, c.y + dy);
                if ((dx == 0 && dy == 0) || grid.Blocked(n.x, n.y)) continue;
                if (n == end) return true;
                if (dx != 0 && dy != 0 && (grid.Blocked(n.x, c.y) || grid.Blocked(c.x, n.y))) continue;
                char& s = seen[size_t(n.x) * grid.height + n.y];
                if (!s) {
                    s = 1;
                    queue.push_back(n);
                }
            }
        }
    }
    return false;
}

int Sign(int v) { return (v > 0) - (v < 0); }

TEST(AStarModel, Random) {
    std::mt19937 rng(20240611);
    int found = 0, searches = 0;
    AStarFindPath finder;
    for (int gridIndex = 0; gridIndex < 120; ++gridIndex) {
        const int width = 2 + int(rng() % 30), height = 1 + int(rng() % 30);
        const int blockedPercent = 10 + int(rng() % 31);
        std::vector<uint8_t> bytes(size_t(width) * height);
        for (uint8_t& b : bytes) b = (int(rng() % 100) < blockedPercent) ? 1 : uint8_t((rng() % 4) * 2);
        const Grid grid(width, height, bytes);
        ASSERT_TRUE(finder.Init(bytes.data(), bytes.size(), width, height));
        for (int pair = 0; pair < 25; ++pair) {
            const Point start(int(rng() % width), int(rng() % height));
            const Point end(int(rng() % width), int(rng() % height));
            const float distance = pair % 4 == 3 ? float(rng() % 60) / 10.0f : 0.0f;
            SCOPED_TRACE("grid " + std::to_string(gridIndex) + " pair " + std::to_string(pair) + " from " +
                         Show({start}) + " to " + Show({end}) + " distance " + std::to_string(distance));
            const bool reached = finder.FindWay(start, end);
            ++searches;
            ASSERT_EQ(reached, ModelReaches(grid, start, end));
            if (!reached) continue;
            ++found;
            Points points;
            finder.GenerateInflexPoint(points, distance);
            ASSERT_FALSE(points.empty());
            const auto distanceSq = [&](const Point& p) {
                return double(p.x - end.x) * (p.x - end.x) + double(p.y - end.y) * (p.y - end.y);
            };
            if (distance > 0.001f && distanceSq(start) <= double(distance) * distance) {
                EXPECT_EQ(Show(points), Show({start, start}));
                continue;
            }
            if (distance > 0.001f) {
                EXPECT_LE(distanceSq(points[0]), double(distance) * distance);
            } else {
                EXPECT_EQ(points[0], end);
            }
            if (points.size() == 1) {
                // Only the end: the start is its neighbour (untrimmed).
                EXPECT_EQ(std::max(std::abs(start.x - end.x), std::abs(start.y - end.y)), 1);
                continue;
            }
            EXPECT_EQ(points.back(), start);
            // Walk the path between the turning points, goal side first.
            for (size_t i = 0; i + 1 < points.size(); ++i) {
                const Point a = points[i], b = points[i + 1];
                const int dx = b.x - a.x, dy = b.y - a.y;
                ASSERT_TRUE(dx == 0 || dy == 0 || std::abs(dx) == std::abs(dy))
                    << Show(points) << ": " << Show({a}) << " to " << Show({b}) << " is not one line";
                Point at = a;
                while (at != b) {
                    const Point next(at.x + Sign(dx), at.y + Sign(dy));
                    ASSERT_FALSE(grid.Blocked(next.x, next.y)) << Show(points);
                    ASSERT_FALSE(grid.Blocked(at.x, at.y)) << Show(points);
                    // A corner may be cut only on the step onto the end.
                    const bool ontoEnd = (at == end);
                    if (Sign(dx) != 0 && Sign(dy) != 0 && !ontoEnd) {
                        EXPECT_FALSE(grid.Blocked(next.x, at.y) || grid.Blocked(at.x, next.y))
                            << "corner cut between " << Show({at}) << " and " << Show({next}) << " in "
                            << Show(points);
                    }
                    at = next;
                }
            }
        }
    }
    // The seeds make a fair share of both answers.
    EXPECT_GT(found, searches / 4);
    EXPECT_LT(found, searches);
}

}  // namespace
}  // namespace kite
