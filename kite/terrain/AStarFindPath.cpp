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

AStarFindPath::AStarFindPath() = default;
AStarFindPath::~AStarFindPath() = default;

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
    // Each cell written once: the bytes there are, then blocked cells.
    m_zone.clear();
    if (copied > 0) {
        const uint8_t* cells = static_cast<const uint8_t*>(bytes);
        m_zone.assign(cells, cells + copied);
    }
    m_zone.resize(count, 1);
    if (copied < count) {
        kite::CCLog(kite::kLogError, "zone grid of %d x %d cells has %zu bytes: the %zu cells past them read blocked",
                    width, height, copied, count - copied);
    }
    m_width = width;
    m_height = height;
    m_pages.resize((count + kPageMask) >> kPageBits);
    m_ready = true;
    return true;
}

void AStarFindPath::Clear() {
    m_width = 0;
    m_height = 0;
    std::vector<uint8_t>().swap(m_zone);
    std::vector<std::unique_ptr<Node[]>>().swap(m_pages);
    m_found = false;
}

void AStarFindPath::Reset() {
    m_open.Clear();
    m_found = false;
    m_expanded = 0;
    if (++m_generation == 0) {
        // Once in 2^32 searches the stamps would come round again: zero the
        // pages for real.
        for (auto& page : m_pages)
            if (page) std::memset(page.get(), 0, (size_t(1) << kPageBits) * sizeof(Node));
        m_generation = 1;
    }
}

AStarFindPath::Node* AStarFindPath::MakePage(uint32_t cell) {
    std::unique_ptr<Node[]>& page = m_pages[cell >> kPageBits];
    page.reset(new Node[size_t(1) << kPageBits]());
    return page.get();
}

const AStarFindPath::Node* AStarFindPath::PeekNode(int x, int y) const {
    if (x < 0 || y < 0 || x >= m_width || y >= m_height) return nullptr;
    const uint32_t cell = IndexOf(x, y);
    const std::unique_ptr<Node[]>& page = m_pages[cell >> kPageBits];
    if (!page) return nullptr;
    const Node& node = page[cell & kPageMask];
    return node.stamp == m_generation ? &node : nullptr;
}

int64_t AStarFindPath::CalH(int x, int y) const {
    return std::abs(int64_t(x) - m_end.x) + std::abs(int64_t(y) - m_end.y);
}

bool AStarFindPath::FindWay(const AStar::Point& start, const AStar::Point& end) {
    m_found = false;
    if (!m_ready) return false;
    const auto inside = [this](const AStar::Point& p) { return p.x >= 0 && p.y >= 0 && p.x < m_width && p.y < m_height; };
    if (!inside(start) || !inside(end)) return false;
    Reset();
    m_start = start;
    m_end = end;
    if (Blocked(start.x, start.y)) {
        m_end = start;
        return false;
    }
    if (Blocked(end.x, end.y) || start == end) return false;

    const uint32_t endCell = IndexOf(end.x, end.y);
    AStar::Point current = start;
    uint32_t currentCell = IndexOf(start.x, start.y);
    for (;;) {
        // Pages never move: the reference stays good while neighbours are
        // made.
        Node& node = NodeAt(currentCell);
        node.closed = true;
        ++m_expanded;

        bool found = false;
        const int x0 = std::max(current.x - 1, 0), x1 = std::min(current.x + 1, m_width - 1);
        const int y0 = std::max(current.y - 1, 0), y1 = std::min(current.y + 1, m_height - 1);
        for (int x = x0; x <= x1; ++x) {
            const int dx = x - current.x;
            const uint32_t column = IndexOf(x, 0);
            for (int y = y0; y <= y1; ++y) {
                const uint32_t cell = column + static_cast<uint32_t>(y);
                if (m_zone[cell] & 1) continue;
                Node& next = NodeAt(cell);
                if (next.closed) continue;
                const int dy = y - current.y;
                const int direction = kPointDir[(dx + 1) * 3 + (dy + 1)];
                if (cell == endCell) {
                    next.parentStep = static_cast<int8_t>(direction);
                    found = true;
                    continue;
                }
                CalcWeight(x, y, current, node, dx != 0 && dy != 0, direction);
            }
        }
        if (found) {
            m_found = true;
            return true;
        }

        // Stale entries of cells closed since they were pushed are skipped.
        OpenItem item;
        do {
            if (!m_open.Front(item)) {
                m_end = current;
                return false;
            }
            m_open.PopFront();
        } while (NodeAt(item.cell()).closed);
        currentCell = item.cell();
        current = AStar::Point(static_cast<int32_t>(currentCell / static_cast<uint32_t>(m_height)),
                               static_cast<int32_t>(currentCell % static_cast<uint32_t>(m_height)));
    }
}

void AStarFindPath::CalcWeight(int x, int y, const AStar::Point& parent, const Node& parentNode, bool diagonal,
                               int direction) {
    int64_t cost = parentNode.g + (diagonal ? kDiagonalCost : kStraightCost);
    if (parentNode.direction != direction) cost += kTurnCost;
    // Neighbours of a cell inside the grid: both corners are inside too.
    if (diagonal && ((m_zone[IndexOf(x, parent.y)] & 1) || (m_zone[IndexOf(parent.x, y)] & 1))) return;
    const uint32_t cell = IndexOf(x, y);
    Node& node = NodeAt(cell);
    if (node.g != 0 && cost >= node.g) return;
    node.g = cost;
    node.parentStep = static_cast<int8_t>(direction);
    node.direction = static_cast<int8_t>(direction);
    // The estimate is a function of the cell alone, so it is not stored.
    m_open.Push(OpenItem(cell, cost + CalH(x, y) * kEstimateUnit));
}

void AStarFindPath::GenerateInflexPoint(std::vector<AStar::Point>& out, float distance) const {
    if (!m_found || m_height <= 0) return;
    // The step codes name (dx, dy) as (code - 1) / 3 - 1 and (code - 1) % 3 - 1.
    const auto parentOf = [this](const AStar::Point& p, AStar::Point& parent) {
        const Node* node = PeekNode(p.x, p.y);
        if (!node || node->parentStep == 0) return false;
        const int code = node->parentStep - 1;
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
        const Node* node = PeekNode(walk.x, walk.y);
        const int direction = node ? node->direction : 0;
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
