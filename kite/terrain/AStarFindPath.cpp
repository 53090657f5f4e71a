// The zone grid's A* search and its turning points (AStarFindPath.h).
#include "kite/terrain/AStarFindPath.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/platform/CCCommon.h"

const int8_t AStarFindPath::kPointDir[9] = {1, 2, 3, 4, 0, 6, 7, 8, 9};

namespace {

// The eight steps in the scan's order (x outer, y inner, both ascending),
// bit i of a cell's step byte standing for kSteps[i].
struct Step {
    int dx, dy;
    int8_t code;
    int64_t cost;
};
const Step kSteps[8] = {
    {-1, -1, 1, AStarFindPath::kDiagonalCost}, {-1, 0, 2, AStarFindPath::kStraightCost},
    {-1, 1, 3, AStarFindPath::kDiagonalCost},  {0, -1, 4, AStarFindPath::kStraightCost},
    {0, 1, 6, AStarFindPath::kStraightCost},   {1, -1, 7, AStarFindPath::kDiagonalCost},
    {1, 0, 8, AStarFindPath::kStraightCost},   {1, 1, 9, AStarFindPath::kDiagonalCost},
};

// A generation's tags are 2g (touched) and 2g + 1 (closed), in the node's 20
// tag bits; the generation comes round before 2g + 1 overflows them, and the
// block is zeroed then, once in half a million searches.
constexpr uint32_t kLastGeneration = (1u << 19) - 1;

}  // namespace

AStarFindPath::AStarFindPath() = default;
AStarFindPath::~AStarFindPath() = default;

void AStarFindPath::FreeBlock::operator()(Node* nodes) const { std::free(nodes); }

bool AStarFindPath::Init(const void* bytes, size_t available, int width, int height) {
    Clear();
    const int64_t cells = int64_t(width) * int64_t(height);
    if (width < 0 || height < 0 || cells > kMaxCells) {
        kite::CCLog(kite::kLogError, "zone grid of %d x %d cells refused: above %" PRId64 " cells or negative", width,
                    height, kMaxCells);
        m_ready = false;
        return false;
    }
    const size_t count = static_cast<size_t>(cells);
    const size_t copied = bytes ? std::min(available, count) : 0;
    // Only the bytes there are: a grid stated larger than them holds no
    // memory for its cells past them, which read blocked. A file of a few
    // bytes can state millions of cells.
    if (copied > 0) {
        const uint8_t* cells = static_cast<const uint8_t*>(bytes);
        m_zone.assign(cells, cells + copied);
    }
    if (copied < count) {
        kite::CCLog(kite::kLogError, "zone grid of %d x %d cells has %zu bytes: the %zu cells past them read blocked",
                    width, height, copied, count - copied);
    }
    m_width = width;
    m_height = height;
    m_ready = true;
    return true;
}

void AStarFindPath::Clear() {
    m_width = 0;
    m_height = 0;
    std::vector<uint8_t>().swap(m_zone);
    std::vector<uint8_t>().swap(m_steps);
    m_nodes.reset();
    m_generation = 0;
    m_found = false;
}

void AStarFindPath::Reset() {
    m_open.Clear();
    m_found = false;
    m_expanded = 0;
    if (++m_generation > kLastGeneration) {
        // The tags would come round again: zero the block for real.
        if (m_nodes) std::memset(m_nodes.get(), 0, m_zone.size() * sizeof(Node));
        m_generation = 1;
    }
}

bool AStarFindPath::PrepareSearch() {
    const size_t count = m_zone.size();
    if (!m_nodes) {
        // Zeroed by the system page by page as a search first touches it.
        m_nodes.reset(static_cast<Node*>(std::calloc(std::max<size_t>(count, 1), sizeof(Node))));
        if (!m_nodes) {
            kite::CCLog(kite::kLogError, "zone grid of %d x %d cells: no memory for its search nodes", m_width,
                        m_height);
            return false;
        }
        m_generation = 0;
        Reset();
    }
    if (m_steps.size() != count) {
        // Column by column over three columns of free flags (1 free), each
        // with a blocked row below and above it; the columns beside the grid
        // are blocked. A column holds the rows that have bytes in some
        // column (the grid's height, or fewer when its bytes end inside the
        // first column): the rows above them are blocked everywhere.
        const int w = m_width;
        const size_t h = static_cast<size_t>(m_height);
        const size_t rows = std::min(h, count);
        std::vector<uint8_t> flags((rows + 2) * 3);
        uint8_t* columns[3] = {flags.data(), flags.data() + rows + 2, flags.data() + 2 * (rows + 2)};
        const auto fill = [this, w, h, rows, count](uint8_t* column, int x) {
            column[0] = column[rows + 1] = 0;
            const size_t base = static_cast<size_t>(x) * h;
            const size_t have = x >= 0 && x < w && base < count ? std::min(rows, count - base) : 0;
            const uint8_t* zone = have > 0 ? &m_zone[base] : nullptr;
            for (size_t y = 0; y < have; ++y) column[y + 1] = static_cast<uint8_t>(~zone[y] & 1);
            for (size_t y = have; y < rows; ++y) column[y + 1] = 0;
        };
        fill(columns[0], -1);
        fill(columns[1], 0);
        fill(columns[2], 1);
        m_steps.resize(count);
        for (int x = 0; x < w && static_cast<size_t>(x) * h < count; ++x) {
            // Row y of the grid is [y + 1] of a column, so [y] and [y + 2]
            // are the rows below and above; bits in kSteps' order, a diagonal
            // only past two free corners.
            const uint8_t* l = columns[0];
            const uint8_t* c = columns[1];
            const uint8_t* r = columns[2];
            const size_t base = static_cast<size_t>(x) * h;
            uint8_t* out = &m_steps[base];
            const size_t have = std::min(h, count - base);
            for (size_t y = 0; y < have; ++y) {
                const unsigned below = c[y], above = c[y + 2], left = l[y + 1], right = r[y + 1];
                out[y] = static_cast<uint8_t>((l[y] & left & below) | left << 1 | (l[y + 2] & left & above) << 2 |
                                              below << 3 | above << 4 | (r[y] & right & below) << 5 | right << 6 |
                                              (r[y + 2] & right & above) << 7);
            }
            uint8_t* const spent = columns[0];
            columns[0] = columns[1];
            columns[1] = columns[2];
            columns[2] = spent;
            fill(spent, x + 2);
        }
    }
    return true;
}

int AStarFindPath::DirectionAt(const AStar::Point& p) const {
    if (!m_nodes || p.x < 0 || p.y < 0 || p.x >= m_width || p.y >= m_height) return 0;
    // Cells past the bytes have no node: the search never reaches them.
    if (IndexOf(p.x, p.y) >= m_zone.size()) return 0;
    const uint64_t bits = m_nodes[IndexOf(p.x, p.y)].bits;
    if ((bits >> kTagShift) >> 1 != m_generation) return 0;
    return static_cast<int>((bits >> kCodeShift) & 15);
}

int AStarFindPath::StepInto(const AStar::Point& p) const {
    return p == m_end ? m_endStep : DirectionAt(p);
}

int64_t AStarFindPath::CalH(int x, int y) const {
    return std::abs(int64_t(x) - m_end.x) + std::abs(int64_t(y) - m_end.y);
}

bool AStarFindPath::FindWay(const AStar::Point& start, const AStar::Point& end) {
    m_found = false;
    if (!m_ready) return false;
    const auto inside = [this](const AStar::Point& p) { return p.x >= 0 && p.y >= 0 && p.x < m_width && p.y < m_height; };
    if (!inside(start) || !inside(end)) return false;
    // Answered before the node block is made: a grid with no free cell (a
    // file's few bytes stating millions of cells) never gets one.
    Reset();
    m_start = start;
    m_end = end;
    if (GetZoneInfo(start.x, start.y) & 1) {
        m_end = start;
        return false;
    }
    if ((GetZoneInfo(end.x, end.y) & 1) || start == end) return false;
    if (!PrepareSearch()) return false;

    Node* const nodes = m_nodes.get();
    const uint8_t* const allowed = m_steps.data();
    const uint32_t height = static_cast<uint32_t>(m_height);
    const uint32_t cells = static_cast<uint32_t>(m_zone.size());
    const uint64_t touched = uint64_t(m_generation) * 2, closed = touched + 1;
    // A neighbour's index is the cell's plus a fixed offset; the step byte
    // only names neighbours inside the grid.
    uint32_t offsets[8];
    for (int i = 0; i < 8; ++i)
        offsets[i] = static_cast<uint32_t>(kSteps[i].dx) * height + static_cast<uint32_t>(kSteps[i].dy);

    m_endStep = 0;
    int cx = start.x, cy = start.y;
    uint32_t cell = IndexOf(cx, cy);
    nodes[cell].bits = touched << kTagShift;
    for (;;) {
        Node& node = nodes[cell];
        node.bits = (node.bits & ~(~uint64_t(0) << kTagShift)) | closed << kTagShift;
        ++m_expanded;

        // The scan would meet the end among the neighbours (free, and never
        // closed: it never enters the open list) and stop after it. Only the
        // closed cells behind the expanded one make the path, and the scan
        // changes none of them, so it is skipped.
        const int ex = cx - end.x, ey = cy - end.y;
        if (ex >= -1 && ex <= 1 && ey >= -1 && ey <= 1) {
            m_endStep = kPointDir[(1 - ex) * 3 + (1 - ey)];
            m_found = true;
            return true;
        }

        const int64_t g = static_cast<int64_t>(node.bits & kCostMask);
        const int direction = static_cast<int>((node.bits >> kCodeShift) & 15);
        // The estimates of the three columns and three rows around the cell.
        const int64_t hx[3] = {std::abs(int64_t(ex) - 1), std::abs(int64_t(ex)), std::abs(int64_t(ex) + 1)};
        const int64_t hy[3] = {std::abs(int64_t(ey) - 1), std::abs(int64_t(ey)), std::abs(int64_t(ey) + 1)};
        for (unsigned steps = allowed[cell]; steps != 0; steps &= steps - 1) {
            const int i = __builtin_ctz(steps);
            const Step& step = kSteps[i];
            const uint32_t next = cell + offsets[i];
            const uint64_t bits = nodes[next].bits;
            const uint64_t tag = bits >> kTagShift;
            const int64_t cost = g + step.cost + (direction != step.code ? kTurnCost : 0);
            // Only a strictly cheaper way replaces a cost already set (an
            // unset one is 0), and a closed cell takes none: the cost must not
            // pass a limit of the known cost less one (the largest value when
            // unset, 0 when closed). One comparison and one branch, taken on
            // the outcome: a compiler branches on each test otherwise, and a
            // predictor cannot follow them.
            uint64_t limit = (bits & kCostMask & (uint64_t(0) - uint64_t(tag == touched))) - 1;
            limit &= uint64_t(0) - uint64_t(tag != closed);
            if (static_cast<uint64_t>(cost) > limit) continue;
            nodes[next].bits = touched << kTagShift | uint64_t(step.code) << kCodeShift | uint64_t(cost);
            // The estimate is a function of the cell alone, so it is not stored.
            m_open.Push(OpenItem(next, cost + (hx[step.dx + 1] + hy[step.dy + 1]) * kEstimateUnit));
        }

        // The next cell is most likely one of the root's two children: their
        // node columns and step bytes are fetched while the pop runs.
        for (size_t i = 1; i <= 2 && i < m_open.Count(); ++i) {
            const uint32_t c = m_open.At(i).cell();
            __builtin_prefetch(&nodes[c >= height ? c - height : c]);
            __builtin_prefetch(&nodes[c]);
            __builtin_prefetch(&nodes[c + height < cells ? c + height : c]);
            __builtin_prefetch(&allowed[c]);
        }

        // Stale entries of cells closed since they were pushed are skipped.
        OpenItem item;
        do {
            if (!m_open.Front(item)) {
                m_end = AStar::Point(cx, cy);
                return false;
            }
            m_open.PopFront();
        } while (nodes[item.cell()].bits >> kTagShift == closed);
        cell = item.cell();
        cx = static_cast<int>(cell / height);
        cy = static_cast<int>(cell - static_cast<uint32_t>(cx) * height);
    }
}

void AStarFindPath::GenerateInflexPoint(std::vector<AStar::Point>& out, float distance) const {
    if (!m_found || m_height <= 0) return;
    // The step codes name (dx, dy) as (code - 1) / 3 - 1 and (code - 1) % 3 - 1.
    const auto parentOf = [this](const AStar::Point& p, AStar::Point& parent) {
        const int step = StepInto(p);
        if (step == 0) return false;
        const int code = step - 1;
        parent = AStar::Point(p.x - (code / 3 - 1), p.y - (code % 3 - 1));
        return true;
    };
    const auto distanceSq = [this](const AStar::Point& p) {
        const double dx = double(p.x) - m_end.x, dy = double(p.y) - m_end.y;
        return dx * dx + dy * dy;
    };

    AStar::Point from = m_end;
    if (distance > 0.001f) {
        const double limit = double(distance) * double(distance);
        if (distanceSq(m_start) <= limit) {
            out.push_back(m_start);
            out.push_back(m_start);
            return;
        }
        AStar::Point walk = m_end, parent;
        while (distanceSq(walk) <= limit) {
            from = walk;
            if (!parentOf(walk, parent)) break;
            walk = parent;
        }
    }

    int last = -1;
    AStar::Point walk = from, parent;
    for (;;) {
        const int direction = DirectionAt(walk);
        if (direction != last) {
            out.push_back(walk);
            last = direction;
        }
        if (!parentOf(walk, parent)) break;
        walk = parent;
    }
}

bool AStarFindPath::PrintPath() const {
    const struct {
        const char* name;
        char set;
        char clear;
        bool (*test)(uint8_t);
    } pictures[] = {
        {"out.txt", ' ', 'D', [](uint8_t b) { return b != 0; }},
        {"shaerder.txt", 'S', 'N', [](uint8_t b) { return (b & 8) != 0; }},
        {"safe.txt", 'S', 'N', [](uint8_t b) { return (b & 4) != 0; }},
    };
    bool ok = true;
    std::string line;
    for (const auto& picture : pictures) {
        std::FILE* file = std::fopen(picture.name, "wb");
        if (!file) {
            kite::CCLog(kite::kLogError, "PrintPath: %s cannot be written", picture.name);
            ok = false;
            continue;
        }
        for (int y = 0; y < m_height; ++y) {
            line.assign(static_cast<size_t>(m_width), ' ');
            for (int x = 0; x < m_width; ++x) line[x] = picture.test(GetZoneInfo(x, y)) ? picture.set : picture.clear;
            line += '\n';
            if (std::fwrite(line.data(), 1, line.size(), file) != line.size()) ok = false;
        }
        if (std::fclose(file) != 0) ok = false;
    }
    return ok;
}
