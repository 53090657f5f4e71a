// CCTerrainNode: one loaded slice of a terrain grid, from the moment the
// slice comes within the terrain's load range until it leaves it. It can
// carry two pictures, both centred on the slice:
//
//   slice sprite   the slice's own image ("city010312.jpg" or ".csprite"),
//                  when the record's flags & 3 is not 0; loaded through the
//                  csprite manager at priority 0xFFDC, its resource kept
//                  5000 ms after its last release so a slice that comes
//                  back soon reuses the decoded picture
//   draw chunk     the brush layers mixed by the blend image, when the
//                  record's layers[0] is not 0 (CCDrawChunk)
//
// Slice centre of the record (x, y), s the slice size, o the grid origin:
// ((x - 0.5) * s + o.x, (y - 0.5) * s + o.y), worked in double.
//
// Neither picture has a parent: the terrain gathers them each frame (visit)
// and draws them itself. The terrain holds the node's one reference; unload
// (also run by the destructor) cancels a pending slice load and lets both
// pictures go.
//
// Main thread only.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "kite/cocoa/CCObject.h"
#include "kite/resource/CCResObject.h"
#include "kite/terrain/SGlobalTerrainData.h"
#include "kite/terrain/SGridInfo.h"

namespace kite {
class CCNode;
class CCResCspriteLoader;
class CCSprite;
}  // namespace kite

class CCDrawChunk;
class CCTerrainNode;

// The slice image's listener; freed by the resource that calls it.
class SliceLoadListner final : public kite::ResObj::Listner {
public:
    explicit SliceLoadListner(CCTerrainNode* node) : m_node(node) {}
    // Loaded (state 4): the node gets the resource's first texture; any
    // other state: a log line, and the slice shows no image.
    void OnPreparedCompleted(kite::ResObj* resource) override;
    void Free() override { delete this; }

private:
    CCTerrainNode* m_node;
};

class CCTerrainNode : public kite::CCObject {
public:
    static constexpr unsigned short kSlicePriority = 0xFFDC;
    static constexpr unsigned int kSliceReleaseDelayMs = 5000;

    // Not autoreleased: the caller owns the one reference.
    static CCTerrainNode* create(SGlobalTerrainData* data, kite::CCNode* parent);
    ~CCTerrainNode() override;

    // Starts loading the slice of `record` (kept, not copied); true.
    bool load(SGridInfo* record);
    // The slice image has arrived: a sprite of the whole texture at the
    // slice centre; no sprite for a null texture.
    void loadingSliceCallBack(kite::CCObject* texture);
    void unload();
    // Appends the slice sprite, and the chunk once it can be drawn (it has
    // layers and a blend texture), keeping `chunks` a heap under
    // ChunkCompare.
    void visit(std::vector<kite::CCNode*>& sprites, std::vector<CCDrawChunk*>& chunks);
    // A chunk without layers at the slice centre, in place of any before.
    CCDrawChunk* createDrawChunk();
    // The chunk's brush ids back into the record (0 past its layers).
    void updateGridData();
    std::string getBlendTexName() const;
    SGlobalTerrainData* getGlobalTerrainData() const { return m_pData; }
    const SGridInfo* getGridInfo() const { return m_pGrid; }
    kite::CCSprite* getSliceSprite() const { return m_pSprite; }
    CCDrawChunk* getDrawChunk() const { return m_pChunk; }
    kite::CCNode* getParent() const { return m_pParent; }

private:
    CCTerrainNode(SGlobalTerrainData* data, kite::CCNode* parent);
    void placeAtCentre(kite::CCNode* node) const;
    void dropChunk();

    SGridInfo* m_pGrid = nullptr;
    SGlobalTerrainData* m_pData;
    kite::CCSprite* m_pSprite = nullptr;
    CCDrawChunk* m_pChunk = nullptr;
    kite::CCNode* m_pParent;
    std::unique_ptr<kite::CCResCspriteLoader> m_pLoader;
};
