// CCTerrain: the ground of a world map, a grid of square slices (columns x
// rows, each `sliceSize` world units, the grid's lower-left corner at the
// terrain data's origin). It keeps the map's grid records, makes the terrain
// node of a slice (CCTerrainNode) when the slice comes near the camera,
// unloads it when it moves away, and each frame draws what the camera sees.
//
// Slice index of a world coordinate v on an axis (origin o, slice size s):
//
//   index = trunc(v - o + s - 1) / s - 1     (integer division toward 0)
//
// so with w the whole part of v - o, slice k covers k*s < w <= (k+1)*s and
// every w <= 0 gives -1. Rows count upwards (row 0 is the bottom row, the
// records' y = 1). Ranges are clamped into the grid afterwards, so a camera
// box left of the grid still shows column 0; the coordinate is clamped
// before it becomes an integer, so a huge one cannot overflow.
//
// Every frame (visit), from the camera box:
//   visible range   the box's slices
//   load range      the box widened by the load extent on every side
//   1. nodes are made for slices with records entering the load range and
//      unloaded for slices leaving it; the loaded range (initially none,
//      (-1, -1, -2, -2)) remembers the last one, so only the edge moves
//   2. the visible nodes hand in their slice sprites (rows from the bottom,
//      left to right) and their drawable chunks (a heap under ChunkCompare)
//   3. inside one matrix push: the sprites, then the chunks sorted by layer
//      count and base brush, so equal programs and textures draw together
//   4. the base node's visit (the terrain's own children)
// Before the first loadgrid a visit does nothing at all. The draw lists keep
// their capacity from frame to frame.
//
// Records whose column or row is 0 or beyond the grid are skipped with one
// log line; a second setup or loadgrid unloads every node first, since the
// nodes point into the records and data being replaced.
//
// Main thread only.
#pragma once

#include <memory>
#include <vector>

#include "kite/base_nodes/CCNode.h"
#include "kite/kazmath/aabb.h"
#include "kite/terrain/Array2d.h"
#include "kite/terrain/CCDrawChunk.h"
#include "kite/terrain/CCTerrainNode.h"
#include "kite/terrain/SGlobalTerrainData.h"
#include "kite/terrain/SGridInfo.h"

// Draw order of chunks: fewer layers first (one program per layer count),
// then the smaller brush id of layer 0 (one base texture after another).
// Chunks in the draw list always have a layer 0.
struct ChunkCompare {
    bool operator()(const CCDrawChunk* a, const CCDrawChunk* b) const {
        if (a->getLayerCount() != b->getLayerCount()) return a->getLayerCount() < b->getLayerCount();
        return a->getBaseBrushId() < b->getBaseBrushId();
    }
};

class CCTerrain : public kite::CCNode {
public:
    // Inclusive column and row bounds; x1 < x0 means none.
    struct Range {
        int x0, y0, x1, y1;
        bool operator==(const Range& o) const { return x0 == o.x0 && y0 == o.y0 && x1 == o.x1 && y1 == o.y1; }
        bool contains(int x, int y) const { return x >= x0 && x <= x1 && y >= y0 && y <= y1; }
    };

    // Autoreleased.
    static CCTerrain* create();
    ~CCTerrain() override;

    // Copies the data and sizes the grids to it, empty. A grid with a
    // negative side, a slice size below 1 or more than
    // MapFileReader::kMaxSlices slices is refused (logged): the terrain is
    // then an empty grid.
    void setup(const SGlobalTerrainData* data);
    // Copies the records and enters each at [y - 1][x - 1]; resets the
    // loaded range and removes the terrain's children. True.
    bool loadgrid(const SGridInfo* records, int count);
    void setCameraBox(const kite::kmAABB* box);
    void setLoadExtent(float extent) { m_fLoadExtent = extent; }
    float getLoadExtent() const { return m_fLoadExtent; }

    void update(float dt) override { (void)dt; }
    void visit() override;

    // The loaded node of the slice holding the point; null outside the grid
    // or where no node is loaded.
    CCTerrainNode* pointIntersects(float x, float y);
    // The loaded nodes of the slices the box touches, rows from the bottom,
    // left to right; empty for a box outside the grid.
    void boxIntersects(const kite::kmAABB& box, std::vector<CCTerrainNode*>& out);
    // Null outside the grid and for a slice without record; otherwise the
    // slice's node, made and loaded first if it has none.
    CCTerrainNode* getOrCreateNode(int column, int row);
    bool isValidIndex(int column, int row) const;

    const SGlobalTerrainData& getTerrainData() const { return m_data; }
    // The slice index of a coordinate on one axis, before clamping.
    int columnOf(float x) const;
    int rowOf(float y) const;
    const Range& getLoadedRange() const { return m_loaded; }
    // What the last visit drew, in drawing order.
    const std::vector<kite::CCNode*>& getDrawnSprites() const { return m_sprites; }
    const std::vector<CCDrawChunk*>& getDrawnChunks() const { return m_chunks; }

private:
    CCTerrain() = default;
    // Unloads and releases every node.
    void releaseNodes();
    Range clampedRange(float minX, float minY, float maxX, float maxY) const;
    void makeNode(int column, int row);

    Array2d<CCTerrainNode*> m_nodes;
    Array2d<SGridInfo*> m_records;
    SGlobalTerrainData m_data;
    std::unique_ptr<SGridInfo[]> m_recordCopy;
    int m_recordCount = 0;
    // A loadgrid has run: before it a visit does nothing.
    bool m_hasGrid = false;
    Range m_loaded = {-1, -1, -2, -2};
    float m_fLoadExtent = 0.0f;
    kite::kmAABB m_cameraBox = {};
    std::vector<kite::CCNode*> m_sprites;
    std::vector<CCDrawChunk*> m_chunks;
};
