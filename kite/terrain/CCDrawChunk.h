// CCDrawChunk: the layered ground of one terrain slice: one square on which
// up to four brush textures are mixed by the slice's blend image, a layer's
// weight a channel (red layer 0, green 1, blue 2, alpha 3).
//
// The square is 256 x 256 around the chunk's position whatever the slice
// size (prepare with textures takes its size from textures[0]):
//
//   (-128, 128) TL ───── TR (128, 128)     texture coordinates
//               │ ╲      │                  TL (0, 0)   TR (1, 0)
//               │   ╲    │                  BL (0, 1)   BR (1, 1)
//   (-128,-128) BL ───── BR (128,-128)     one strip TL, BL, TR, BR
//
// Vertices are 24 bytes (3 position floats, 4 colour bytes, white; 2 UV
// floats), kept in the chunk, drawn without any allocation.
//
// Loading: prepare(record) names the layers' brushes and then the blend
// image, and hands the names to a batch loader it owns; when every item has
// loaded, prepare(resources, count) takes the first texture of each. Until
// then, and for good when any item fails, the chunk has no blend texture and
// is neither sorted nor drawn. The chunk owns its batch listener and clears
// its batch loader before letting it go, so no completion reaches a chunk
// that is gone.
//
// Drawing: the program "ShaderTerrainLayerN" for N layers ("_s" forms with a
// bright texture, which add spec_color times its red), chosen while the
// material is dirty; the textures on the units the terrain programs sample:
//
//   unit 0 blend   1 layer 0   2 bright (when there is one)   3-5 layers 1-3
//
// Editing: layers added, removed or replaced while the map runs, and their
// weights painted. The first operation that needs them makes a 64 x 64
// RGBA copy of the blend pixels (layer i's weight byte i of a pixel) and a
// CCLayerBlendMap per layer on request; moves and clears work on the copy
// and hand it to the blend texture. The texture keeps its own pixels (the
// copy starts at zero, edits stay in it): what an edit shows at once is its
// textures and its program. A bright layer adds its own 64 x 64 buffer,
// texture and map, and the "_s" programs.
//
// Layer edits refuse, with a log line and nothing changed, an index outside
// the layers, a fifth layer, and a brush whose picture cannot be read.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "kite/base_nodes/CCNode.h"
#include "kite/batchloader/batchloader.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/terrain/SGridInfo.h"

namespace kite {
class CCLayerBlendMap;
class CCTexture2D;
class PixelBox;
class ResObj;
}  // namespace kite

class CCDrawChunk;
class CCTerrainNode;

// The chunk's batch listener.
class TerrainBatchLoad final : public IBatchLoadListner {
public:
    explicit TerrainBatchLoad(CCDrawChunk* chunk) : m_chunk(chunk) {}
    // Every item loaded: the chunk takes the textures; any item failed or
    // missing: a log line, and the chunk stays without a blend texture.
    void batchLoadFinish(kite::ResObj** resources, int count) override;

private:
    CCDrawChunk* m_chunk;
};

class CCDrawChunk : public kite::CCNode {
public:
    // A texture layer: its brush id (1-based, 0 for none) and its texture,
    // on which it holds one reference.
    class LayerInstance {
    public:
        explicit LayerInstance(int brushId = 0) : m_brushId(brushId) {}
        ~LayerInstance();
        LayerInstance(const LayerInstance&) = delete;
        LayerInstance& operator=(const LayerInstance&) = delete;

        int getBrushId() const { return m_brushId; }
        void setBrushId(int id) { m_brushId = id; }
        kite::CCTexture2D* getTexture() const { return m_texture; }
        // Retains the new texture, releases the old one.
        void setTexture(kite::CCTexture2D* texture);

    private:
        int m_brushId;
        kite::CCTexture2D* m_texture = nullptr;
    };
    using LayerList = std::vector<std::unique_ptr<LayerInstance>>;

    static constexpr int kMaxLayers = 4;
    static constexpr int kNewBlendTextureEdge = 64;
    static constexpr int kChunkSize = 256;

    // Autoreleased; null when init fails.
    static CCDrawChunk* create(CCTerrainNode* owner);

    ~CCDrawChunk() override;

    bool init() override;
    virtual bool isDirty() const { return m_bDirty; }
    virtual void setDirty(bool dirty) { m_bDirty = dirty; }
    void draw() override;

    // The record's layers (up to the first 0 id, or the first id the brush
    // list does not know, which is logged) and their loads. False when not
    // even layer 0 can be named: then nothing is loaded.
    bool prepare(const SGridInfo* record);
    // The batch's objects: layers' brushes in layer order, the blend image
    // last. Nothing with fewer than 2; only existing layers take a texture.
    void prepare(kite::ResObj** resources, int count);
    // `count` new layers showing `textures`, the blend texture, the square's
    // size from textures[0]; drawn with the plain texture program until the
    // material is next chosen. Nothing for a count outside 1..4.
    void prepare(kite::CCTexture2D** textures, int count, kite::CCTexture2D* blendTexture);

    void setAlphamap(kite::CCTexture2D* texture);
    kite::CCTexture2D* getAlphamap() const { return m_pBlendTexture; }
    void setTexture(int layer, kite::CCTexture2D* texture);
    // The brightness texture the "_s" programs add; null for none.
    void setBrightTexture(kite::CCTexture2D* texture);
    kite::CCTexture2D* getBrightTexture() const { return m_pBrightTexture; }
    int getLayerCount() const { return static_cast<int>(m_layers.size()); }
    const LayerList& getLayerList() const { return m_layers; }
    // Brush id of layer 0; 0 without layers.
    int getBaseBrushId() const { return m_layers.empty() ? 0 : m_layers.front()->getBrushId(); }

    void setTextureRect(const kite::CCRect& rect);
    void setVertexRect(const kite::CCRect& rect);
    void setTextureCoords(kite::CCRect rect);
    const kite::ccV3F_C4B_T2F_Quad& getQuad() const { return m_sQuad; }

    void updateMaterial();
    void setMaterialDirty() { m_bMaterialDirty = true; }
    CCTerrainNode* getOwner() const { return m_pOwner; }
    // The owner lets go of a chunk that others still hold: modified blend
    // pixels are saved, then the chunk has no owner (edits needing the
    // terrain data are refused from then on).
    void ownerReleased();

    // ---- editing
    // The map painting `layer`'s channel, made on request; null, logged, for
    // a layer the chunk does not have. It stays the chunk's until a layer
    // edit (add, remove, replace) moves or clears its channel, or the editing
    // buffers are freed: asking for other maps leaves it. Keep none across
    // edits.
    kite::CCLayerBlendMap* getLayerBlendMap(int layer);
    // With `create`: the blend pixels and texture, then the map list.
    void checkLayers(bool create);
    void createGPUBlendTextures();
    void createLayerBlendMaps();
    // Blend pixels of the blend texture's size (64 x 64 without one).
    void allocateBuffer();
    bool addLayer(const char* name);
    // Below the layer count inserts at `index` (channels moved up, the new
    // one at zero), else appends with its channel cleared.
    bool addLayer(int index, const char* name);
    // Later layers move down a channel; the last channel ends cleared.
    bool removeLayer(int index);
    // An index at or past the count is the last layer. Without `keepBlend`
    // a layer above 0 starts at zero weight; layer 0 keeps its weights.
    bool replaceLayer(int index, bool keepBlend, const char* name);
    void shiftUpGPUBlendChannels(int index);
    void shiftDownGPUBlendChannels(int index);
    void copyBlendTextureChannel(int from, int to);
    void clearGPUBlendChannel(int channel);
    // Deletes the maps from `from` on, leaving empty entries.
    void deleteBlendMaps(int from);
    void enableBrightColor(bool on);
    // The layer's brush file name; "" for a layer the chunk does not have.
    std::string getLayerTextureName(int layer) const;
    // The editing buffers and every map, the bright texture with them.
    void freeTemporaryResources();
    void freeGPUResources();
    void freeCPUResources() {}
    // The blend pixels, bytes as they are, as the PNG named by the owner's
    // blend image name in the writable folder, when marked modified.
    void modifiedSave();
    // Nothing in the engine marks edits modified; an editor would.
    void setModified(bool modified) { m_bModified = modified; }
    bool isModified() const { return m_bModified; }
    kite::PixelBox* getBlendPixelBuffer() const { return m_pBlendPixelBox; }
    kite::PixelBox* getBrightPixelBuffer() const { return m_pBrightPixelBox; }
    kite::CCLayerBlendMap* getBrightBlendMap() const { return m_pBrightBlendMap; }
    const std::vector<kite::CCLayerBlendMap*>& getLayerBlendMaps() const { return m_layerBlendMaps; }

private:
    explicit CCDrawChunk(CCTerrainNode* owner);
    // Cancels the batch's loads and lets the batch go.
    void dropBatch();
    // The brush's texture from the texture cache and its id in the brush
    // list; false, logged, when either cannot be had (nothing changed then).
    bool brushFor(const char* what, const char* name, kite::CCTexture2D** texture, int* id);
    // The blend pixels for a channel operation, null (logged) without.
    kite::PixelBox* channelPixels(const char* what);
    void uploadBlendPixels();
    void writeBack();

    BatchLoader* m_pBatchLoader = nullptr;
    std::unique_ptr<TerrainBatchLoad> m_pBatchListener;
    LayerList m_layers;
    kite::CCTexture2D* m_pBlendTexture = nullptr;
    int m_nNewBlendTextureEdge = kNewBlendTextureEdge;
    float m_fChunkWidth = kChunkSize;
    float m_fChunkHeight = kChunkSize;
    kite::ccV3F_C4B_T2F_Quad m_sQuad;
    kite::CCRect m_obRect;
    kite::CCPoint m_obOffsetPosition;
    bool m_bMaterialDirty = false;
    CCTerrainNode* m_pOwner;
    bool m_bDirty = false;
    kite::CCTexture2D* m_pBrightTexture = nullptr;
    int m_nSpecColorLocation = -1;
    kite::ccColor4F m_tSpecColor = {0.0f, 0.0f, 0.0f, 1.0f};
    std::vector<kite::CCLayerBlendMap*> m_layerBlendMaps;
    kite::CCLayerBlendMap* m_pBrightBlendMap = nullptr;
    kite::PixelBox* m_pBrightPixelBox = nullptr;
    kite::PixelBox* m_pBlendPixelBox = nullptr;
    bool m_bModified = false;
};
