/*
 * Keeps a grid of node and record pointers indexed [row][column] and, on each visit, works out the
 * slices the camera box touches and a wider load range from the same box. It creates nodes for
 * slices with records as they enter the load range and releases them as they leave. It then
 * collects sprites and chunks from the visible nodes only and draws them in sorted order. setup
 * sizes both grids and loadgrid fills the record grid from an owned copy; every node points into
 * that copy and into m_data, so both calls release all nodes first.
 */
#include "kite/terrain/CCTerrain.h"

#include <algorithm>
#include <cstring>

#include "kite/kazmath/GL/matrix.h"
#include "kite/platform/CCCommon.h"
#include "kite/terrain/MapFileReader.h"

using namespace kite;

namespace {

// Coordinates are clamped to this before they become integers: far beyond
// any grid (MapFileReader::kMaxSlices slices of any size) and far from
// int's limits once a slice size is added.
constexpr double kCoordinateLimit = 1073741824.0;

// Returns -1 when size is below 1. Example with origin 0 and size 100: v = 100 gives w = 199, so
// 199 / 100 - 1 = 0. v = 101 gives w = 200 and index 1. v = 0 gives w = 99 and index -1. v = -250
// gives w = -151 and index -2.
int SliceIndex(float v, float origin, int size) {
    if (size < 1) return -1;
    double w = static_cast<double>(v) - origin + size - 1.0;
    // The negated test is false for NaN, so NaN clamps to the lower limit like any very negative
    // value.
    if (!(w > -kCoordinateLimit)) w = -kCoordinateLimit;  // NaN included
    if (w > kCoordinateLimit) w = kCoordinateLimit;
    return static_cast<int>(w) / size - 1;
}

// count must be at least 1, which clampedRange checks before calling.
int Clamp(int value, int count) { return std::max(0, std::min(value, count - 1)); }

}  // namespace

CCTerrain* CCTerrain::create() {
    CCTerrain* terrain = new CCTerrain();
    terrain->autorelease();
    return terrain;
}

CCTerrain::~CCTerrain() { releaseNodes(); }

void CCTerrain::releaseNodes() {
    // Walks the raw storage rather than the loaded range, so nodes that getOrCreateNode made
    // outside that range are released too.
    for (CCTerrainNode** slot = m_nodes.GetData(); slot != m_nodes.GetDataEnd(); ++slot) {
        if (!*slot) continue;
        (*slot)->unload();
        (*slot)->release();
        *slot = nullptr;
    }
    // x1 < x0 makes this an empty range that no clamped range equals, so the next visit rebuilds
    // from scratch.
    m_loaded = {-1, -1, -2, -2};
}

void CCTerrain::setup(const SGlobalTerrainData* data) {
    // The nodes point into the data and the grids being replaced.
    releaseNodes();
    m_data = data ? *data : SGlobalTerrainData();
    // The product is taken in long long so a large columns * rows cannot overflow int before it is
    // compared.
    const long long slices = static_cast<long long>(m_data.columns) * m_data.rows;
    if (m_data.columns < 0 || m_data.rows < 0 || m_data.sliceSize < 1 || slices > MapFileReader::kMaxSlices) {
        CCLog(kLogError, "CCTerrain: refused a grid of %d x %d slices of %d (at most %lld slices of 1 or more)",
              m_data.columns, m_data.rows, m_data.sliceSize, static_cast<long long>(MapFileReader::kMaxSlices));
        // With zero sides, isValidIndex rejects every index and clampedRange returns the empty
        // range.
        m_data.columns = 0;
        m_data.rows = 0;
    }
    m_nodes.Allocate(m_data.columns, m_data.rows);
    m_records.Allocate(m_data.columns, m_data.rows);
    setContentSize(CCSize(10000, 10000));
}

bool CCTerrain::loadgrid(const SGridInfo* records, int count) {
    releaseNodes();
    if (!records || count < 0) count = 0;
    // The terrain owns the copy, so record pointers stay valid after the caller's buffer goes. The
    // old copy is freed only here, after releaseNodes has let go of the nodes that pointed into
    // it.
    m_recordCopy.reset(count ? new SGridInfo[static_cast<size_t>(count)] : nullptr);
    if (count) std::memcpy(m_recordCopy.get(), records, sizeof(SGridInfo) * static_cast<size_t>(count));
    m_recordCount = count;
    // Reallocating the grid drops every pointer into the copy that was just freed.
    m_records.Allocate(m_data.columns, m_data.rows);
    int skipped = 0;
    for (int i = 0; i < count; ++i) {
        SGridInfo& record = m_recordCopy[static_cast<size_t>(i)];
        // Records are 1-based, so x = 0 maps to column -1 and is skipped. When two records share a
        // slice, the later one wins.
        if (!isValidIndex(record.x - 1, record.y - 1)) {
            ++skipped;
            continue;
        }
        m_records[record.y - 1][record.x - 1] = &record;
    }
    if (skipped)
        CCLog(kLogMaintance, "CCTerrain: skipped %d of %d grid records outside the %d x %d grid", skipped, count,
              m_data.columns, m_data.rows);
    m_hasGrid = true;
    m_loaded = {-1, -1, -2, -2};
    removeAllChildrenWithCleanup(true);
    return true;
}

void CCTerrain::setCameraBox(const kmAABB* box) {
    if (box) m_cameraBox = *box;
}

int CCTerrain::columnOf(float x) const { return SliceIndex(x, m_data.originX, m_data.sliceSize); }
int CCTerrain::rowOf(float y) const { return SliceIndex(y, m_data.originY, m_data.sliceSize); }

bool CCTerrain::isValidIndex(int column, int row) const {
    return column >= 0 && column < m_data.columns && row >= 0 && row < m_data.rows;
}

CCTerrain::Range CCTerrain::clampedRange(float minX, float minY, float maxX, float maxY) const {
    // A grid with no slices yields the empty range, so the loops in visit and boxIntersects do not
    // run.
    if (m_data.columns < 1 || m_data.rows < 1) return {-1, -1, -2, -2};
    return {Clamp(columnOf(minX), m_data.columns), Clamp(rowOf(minY), m_data.rows),
            Clamp(columnOf(maxX), m_data.columns), Clamp(rowOf(maxY), m_data.rows)};
}

void CCTerrain::makeNode(int column, int row) {
    CCTerrainNode* node = CCTerrainNode::create(&m_data, this);
    m_nodes[row][column] = node;
    node->load(m_records[row][column]);
}

void CCTerrain::visit() {
    if (!m_hasGrid || !isVisible()) return;
    const kmVec3& low = m_cameraBox.min;
    const kmVec3& high = m_cameraBox.max;
    // The extent is in world units and is added on every side of the camera box before the box is
    // turned into slices.
    const float extent = m_fLoadExtent;
    const Range visible = clampedRange(low.x, low.y, high.x, high.y);
    const Range load = clampedRange(low.x - extent, low.y - extent, high.x + extent, high.y + extent);

    // Nodes are made and released only when the clamped load range changes, not on every frame.
    if (!(load == m_loaded)) {
        for (int y = load.y0; y <= load.y1; ++y)
            for (int x = load.x0; x <= load.x1; ++x)
                if (!m_loaded.contains(x, y) && !m_nodes[y][x] && m_records[y][x]) makeNode(x, y);
        // Walks only the previous loaded range. Slices that are new this frame lie outside it, so
        // the nodes just made are never touched here.
        for (int y = m_loaded.y0; y <= m_loaded.y1; ++y) {
            for (int x = m_loaded.x0; x <= m_loaded.x1; ++x) {
                CCTerrainNode*& node = m_nodes[y][x];
                if (load.contains(x, y) || !node) continue;
                node->unload();
                node->release();
                node = nullptr;
            }
        }
        m_loaded = load;
    }

    kmGLPushMatrix();
    // Applies this node's transform inside the pushed matrix, so the sprites and chunks are drawn
    // in terrain space.
    transform();
    m_sprites.clear();
    m_chunks.clear();
    for (int y = visible.y0; y <= visible.y1; ++y)
        for (int x = visible.x0; x <= visible.x1; ++x)
            if (CCTerrainNode* node = m_nodes[y][x]) node->visit(m_sprites, m_chunks);
    for (CCNode* sprite : m_sprites) sprite->visit();
    // Needs m_chunks to be a valid heap, which each node's push_heap keeps. It sorts the chunks
    // into ascending ChunkCompare order: fewer layers first, then the lower base brush.
    std::sort_heap(m_chunks.begin(), m_chunks.end(), ChunkCompare());
    for (CCDrawChunk* chunk : m_chunks) chunk->visit();
    kmGLPopMatrix();
    CCNode::visit();
}

CCTerrainNode* CCTerrain::pointIntersects(float x, float y) {
    // Uses the unclamped index, so a point outside the grid yields null rather than an edge slice.
    const int column = columnOf(x);
    const int row = rowOf(y);
    return isValidIndex(column, row) ? m_nodes[row][column] : nullptr;
}

void CCTerrain::boxIntersects(const kmAABB& box, std::vector<CCTerrainNode*>& out) {
    out.clear();
    const int x0 = columnOf(box.min.x), x1 = columnOf(box.max.x);
    const int y0 = rowOf(box.min.y), y1 = rowOf(box.max.y);
    // Rejects a box that lies wholly outside the grid. Without this test, clamping would pull it
    // onto an edge slice; for example, a box left of the grid has x1 = -1 and would otherwise
    // return column 0.
    if (x1 < 0 || y1 < 0 || x0 >= m_data.columns || y0 >= m_data.rows) return;
    const Range range = clampedRange(box.min.x, box.min.y, box.max.x, box.max.y);
    for (int y = range.y0; y <= range.y1; ++y)
        for (int x = range.x0; x <= range.x1; ++x)
            if (m_nodes[y][x]) out.push_back(m_nodes[y][x]);
}

CCTerrainNode* CCTerrain::getOrCreateNode(int column, int row) {
    if (!isValidIndex(column, row)) return nullptr;
    // Can make a node outside the loaded range. visit never unloads such a node, because it only
    // walks the previous loaded range; releaseNodes does.
    if (!m_nodes[row][column] && m_records[row][column]) makeNode(column, row);
    return m_nodes[row][column];
}
