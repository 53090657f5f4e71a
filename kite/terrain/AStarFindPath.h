// AStarFindPath: the zone grid of a map (one byte per cell, bit 0 blocked)
// and an A* search over it whose integer costs punish every change of
// direction; the found path is reduced to its turning points.
//
// Cells are addressed (x, y) with y upwards; the grid is stored column by
// column, byte x * height + y, as the map file holds it.
//
// The search, whose ties decide the path:
//   - from the cell being expanded, neighbours in order x outer, y inner,
//     both ascending, clipped to the grid; closed and blocked cells skipped;
//   - a step costs 10000 straight or 14142 diagonal, plus 15000 when its
//     direction code differs from the one stored in the cell it leaves (the
//     start's is 0, so the first step always pays);
//   - a diagonal step is refused when either corner cell is blocked, but this
//     is checked only when relaxing a cell, so the final step onto the end
//     may cut a corner: the search stops as soon as the end is a neighbour of
//     the expanded cell (the end keeps direction code 0);
//   - the estimate is the Manhattan distance to the end times 10000; only a
//     strictly cheaper cost replaces a cost already set;
//   - the open list is a binary min-heap on f = g + h with strict sifts and no
//     second key; a cell may sit in it several times, stale entries are
//     skipped when they come out.
//
// Direction codes of a step (dx, dy):
//
//            dy=-1  dy=0  dy=+1
//   dx=-1      1     2     3
//   dx= 0      4     0     6
//   dx=+1      7     8     9
//
// Memory: the grid keeps the bytes it was given, column by column; a grid
// stated larger than them keeps its size (cells past the bytes read blocked)
// but not memory for those cells. The node records are one block of 8 bytes
// a cell that has a byte, taken zeroed (calloc) when the first search that
// gets past its ends' checks needs it; the system makes a large block's
// pages only as searches reach them. A search generation tag in each node
// stands for zeroing every node before a search, and says whether it is
// closed; the tags come round after 2^19 - 1 searches, when the block is
// zeroed for real. Costs are kept in 40 bits: on the largest grids a path's
// cost passes 2^31.
// Beside the zone bytes the search keeps one byte a cell, made with the node
// block: the steps the grid allows from the cell (inside the grid, onto a
// free cell, past free corners), so the neighbour scan reads one byte in
// place of nine and their corners.
//
// Main thread; one search at a time. The nodes of the last search stay
// readable until the next one (GenerateInflexPoint reads them).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace AStar {

struct Point {
    int32_t x = 0;
    int32_t y = 0;

    Point() = default;
    Point(int32_t px, int32_t py) : x(px), y(py) {}
    bool operator==(const Point& other) const { return x == other.x && y == other.y; }
    bool operator!=(const Point& other) const { return !(*this == other); }
};

// The cell of one coordinate: truncated toward zero, so -0.5 is cell 0.
// False for NaN and for values outside the int range, which callers read as
// blocked.
inline bool TruncateToCell(float v, int32_t& cell) {
    if (!(v >= -2147483648.0f && v < 2147483648.0f)) return false;
    cell = static_cast<int32_t>(v);
    return true;
}

}  // namespace AStar

// A binary min-heap in a growable array: the item at i has its children at
// 2i + 1 and 2i + 2. Sifts move an item only past one strictly greater, so
// equal items leave in the heap's own order.
template <typename T>
class Heap {
public:
    static constexpr size_t kInitialCapacity = 128;

    Heap() { Resize(kInitialCapacity); }

    void Push(const T& item) {
        if (m_count == m_capacity) Resize(m_capacity * 2);
        size_t i = m_count++;
        while (i > 0) {
            const size_t parent = (i - 1) / 2;
            if (!(item < m_items[parent])) break;
            m_items[i] = m_items[parent];
            i = parent;
        }
        m_items[i] = item;
    }
    // The smallest item; false when the heap is empty.
    bool Front(T& out) const {
        if (m_count == 0) return false;
        out = m_items[0];
        return true;
    }
    void PopFront() {
        if (m_count == 0) return;
        const T moved = m_items[--m_count];
        if (m_count == 0) return;
        // Bottom-up: the hole goes down to a leaf along the smaller children
        // (the right one only when strictly smaller), then back up while the
        // item above it is not strictly smaller than the moved one. Items on
        // that path never decrease downwards, so this ends where a sift that
        // compares on the way down stops, with one comparison a level and no
        // branch on it: on a heap of open cells which child is smaller is a
        // coin toss, and a mispredicted branch costs more than a level.
        T* items = m_items.get();
        const size_t count = m_count;
        size_t hole = 0;
        for (size_t left = 1; left < count; left = 2 * hole + 1) {
            const size_t right = left + 1 < count ? left + 1 : left;
            const size_t child = items[right] < items[left] ? right : left;
            items[hole] = items[child];
            hole = child;
        }
        while (hole > 0) {
            const size_t parent = (hole - 1) / 2;
            if (items[parent] < moved) break;
            items[hole] = items[parent];
            hole = parent;
        }
        items[hole] = moved;
    }
    // Empties the heap; the storage stays.
    void Clear() { m_count = 0; }
    // Grows the storage to `capacity` items; never shrinks.
    void Resize(size_t capacity) {
        if (capacity <= m_capacity) return;
        std::unique_ptr<T[]> grown(new T[capacity]);
        for (size_t i = 0; i < m_count; ++i) grown[i] = m_items[i];
        m_items = std::move(grown);
        m_capacity = capacity;
    }
    size_t Count() const { return m_count; }
    // The item at index i of the array (i < Count()), for a look ahead at
    // what the next pops may bring.
    const T& At(size_t i) const { return m_items[i]; }
    size_t Capacity() const { return m_capacity; }

private:
    std::unique_ptr<T[]> m_items;
    size_t m_count = 0;
    size_t m_capacity = 0;
};

class AStarFindPath {
public:
    // A cell in the open list with its score f = g + h, in 8 bytes: f in the
    // high 40 bits, the cell's index (x * height + y) in the low 24 (a grid
    // has at most 2^24 cells, and no score reaches 2^40: at most 2^24 steps of
    // 29142 and an estimate of 2^24 x 10000). Ordered by f alone.
    struct OpenItem {
        uint64_t key = 0;

        OpenItem() = default;
        OpenItem(uint32_t cell, int64_t f) : key(static_cast<uint64_t>(f) << kCellBits | cell) {}
        int64_t f() const { return static_cast<int64_t>(key >> kCellBits); }
        uint32_t cell() const { return static_cast<uint32_t>(key & kCellMask); }
        // f < other f, read off the keys: this key lies below the other's
        // with its cell bits cleared exactly when its f is smaller.
        bool operator<(const OpenItem& other) const { return key < (other.key & ~kCellMask); }
    };
    static constexpr int kCellBits = 24;
    static constexpr uint64_t kCellMask = (uint64_t(1) << kCellBits) - 1;

    static constexpr int64_t kStraightCost = 10000;
    static constexpr int64_t kDiagonalCost = 14142;
    static constexpr int64_t kTurnCost = 15000;
    static constexpr int64_t kEstimateUnit = 10000;
    // A grid of more cells is refused: 4096 x 4096 cells of 32 pixels is a
    // map of 131,072 pixels a side, far beyond any scene.
    static constexpr int64_t kMaxCells = int64_t(1) << 24;
    // POINT_DIR: the direction code of a step, [(dx + 1) * 3 + (dy + 1)].
    static const int8_t kPointDir[9];

    AStarFindPath();
    ~AStarFindPath();
    AStarFindPath(const AStarFindPath&) = delete;
    AStarFindPath& operator=(const AStarFindPath&) = delete;

    // Takes a grid of width x height cells from `bytes`, column by column.
    // Cells past the `available` bytes read blocked (logged once) and take no
    // memory: the grid, and a search's node block, hold the bytes given and
    // no more. A negative size or more than kMaxCells cells is refused: not
    // ready, false.
    bool Init(const void* bytes, size_t available, int width, int height);
    // Frees the grid; every cell then reads as outside it. Ready stays.
    void Clear();
    // Every node as if zeroed, the open list empty.
    void Reset();

    // The cell's byte; 1 (blocked) outside the grid, past the bytes it was
    // given, or before Init.
    uint8_t GetZoneInfo(int x, int y) const {
        if (!m_ready || x < 0 || y < 0 || x >= m_width || y >= m_height) return 1;
        const size_t i = static_cast<size_t>(x) * static_cast<size_t>(m_height) + static_cast<size_t>(y);
        return i < m_zone.size() ? m_zone[i] : 1;
    }

    // The search; true when a path was found. False (with nothing logged)
    // when not ready, a point lies off the grid, either end is blocked, start
    // equals end, or the open list runs empty; false with a log line when the
    // first search after Init finds no memory for its node block. The first
    // four are answered before the node block is made.
    bool FindWay(const AStar::Point& start, const AStar::Point& end);
    // |x - end x| + |y - end y|.
    int64_t CalH(int x, int y) const;
    // Appends the turning points of the last found path, end side first:
    // the end (or, with distance above 0.001, the cell where the path's last
    // stretch within that distance of the end begins), every cell where the
    // direction changes, and the start. A start within the distance of the
    // end gives the start twice; an end next to the start gives only the end.
    void GenerateInflexPoint(std::vector<AStar::Point>& out, float distance) const;
    // Debug pictures of the grid in the working folder, one line per row
    // from y = 0: "out.txt" ('D' for a byte of 0, else ' '), "shaerder.txt"
    // (bit 3: 'S', else 'N'), "safe.txt" (bit 2: 'S', else 'N'). False when
    // a file cannot be written.
    bool PrintPath() const;

    bool IsReady() const { return m_ready; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const AStar::Point& GetStartPoint() const { return m_start; }
    const AStar::Point& GetEndPoint() const { return m_end; }
    // Cells the last search closed (expanded).
    uint32_t GetExpandedCount() const { return m_expanded; }

private:
    // A node in 8 bytes:
    //
    //    63         44 43  40 39                     0
    //   +-------------+------+-------------------------+
    //   |     tag     | code |            g            |
    //   +-------------+------+-------------------------+
    //
    // g the cost so far (below 2^39: at most 2^24 steps of 29142); code the
    // direction code of the step that set it (0 for the start and the end);
    // tag twice the search generation that last wrote the node, plus one once
    // it is closed. A node of another generation reads as zeroed. The parent
    // is always a neighbour, the one the step `code` came from; the end's
    // step is kept beside the block (m_endStep), as its own code stays 0.
    struct Node {
        uint64_t bits;
    };
    static constexpr int kCodeShift = 40;
    static constexpr int kTagShift = 44;
    static constexpr uint64_t kCostMask = (uint64_t(1) << kCodeShift) - 1;
    struct FreeBlock {
        void operator()(Node* nodes) const;
    };

    uint32_t IndexOf(int x, int y) const {
        return static_cast<uint32_t>(x) * static_cast<uint32_t>(m_height) + static_cast<uint32_t>(y);
    }
    // The node block and the allowed steps, made for the first search after
    // Init; false when the node block cannot be had (logged).
    bool PrepareSearch();
    // The direction code stored in a cell by this search (0 when none), and
    // the code of the step that reached it (0 for the start and for cells the
    // search never reached).
    int DirectionAt(const AStar::Point& p) const;
    int StepInto(const AStar::Point& p) const;

    int m_width = 0;
    int m_height = 0;
    std::vector<uint8_t> m_zone;
    // One bit per step, in the scan's order (see kSteps in the source).
    std::vector<uint8_t> m_steps;
    std::unique_ptr<Node[], FreeBlock> m_nodes;
    uint32_t m_generation = 0;
    int m_endStep = 0;
    Heap<OpenItem> m_open;
    AStar::Point m_start;
    AStar::Point m_end;
    bool m_ready = false;
    bool m_found = false;
    uint32_t m_expanded = 0;
};
