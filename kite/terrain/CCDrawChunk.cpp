/*
 * Draws one terrain slice as a single textured square whose blend image weights up to four brush
 * layers, one per RGBA channel, and lets an editor change those layers and weights. Loading goes
 * from a grid record through a batch load of the brush images plus the blend image to
 * prepare(resources, count), which hands out the textures; updateMaterial then picks a shader
 * program by layer count, and draw binds the textures to fixed units and draws the square from
 * client memory. Editing works on a zero-filled 32-bit pixel buffer filled from the blend texture
 * on first need; each channel operation changes the buffer and uploads all of it, and per-layer
 * blend maps write into the same buffer. Layer edits call writeBack so the owner updates its grid
 * data and the program is picked anew; modified pixels are written to the writable folder when the
 * owner lets go or the chunk is destroyed.
 */
#include "kite/terrain/CCDrawChunk.h"

#include <GLES2/gl2.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/resource/pathtool.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/terrain/CCLayerBlendMap.h"
#include "kite/terrain/CCTerrainNode.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

using namespace kite;

namespace {

// Indexed by layer count minus one: a chunk of three layers uses kCCShader_TerrainLayer3.
const char* const kLayerPrograms[CCDrawChunk::kMaxLayers] = {
    kCCShader_TerrainLayer1, kCCShader_TerrainLayer2, kCCShader_TerrainLayer3, kCCShader_TerrainLayer4};
// The same choice for chunks with a bright texture; these programs also take the spec_color
// uniform.
const char* const kBrightLayerPrograms[CCDrawChunk::kMaxLayers] = {
    kCCShader_TerrainLayer1_s, kCCShader_TerrainLayer2_s, kCCShader_TerrainLayer3_s, kCCShader_TerrainLayer4_s};

// The texture units of the terrain programs' samplers (CCTerrainProgram).
constexpr GLuint kBlendUnit = 0;
// The bright texture's unit sits between the first and second layer units, so the layers do not
// take consecutive units.
constexpr GLuint kBrightUnit = 2;
// Layer i binds to kLayerUnits[i]; draw indexes this with every layer, which stays within bounds
// as long as no chunk holds more than kMaxLayers layers.
constexpr GLuint kLayerUnits[CCDrawChunk::kMaxLayers] = {1, 3, 4, 5};

// A loaded item that is not a CCResCsprite yields no texture, and the slot it fills is then
// emptied.
CCTexture2D* FirstTexture(ResObj* resource) {
    CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(resource);
    return csprite ? csprite->GetFirstTexture2D() : nullptr;
}

// Retains the new texture before releasing the old one, so that setting a
// texture a slot already holds through another reference stays safe.
void Replace(CCTexture2D*& slot, CCTexture2D* texture) {
    if (slot == texture) return;
    if (texture) texture->retain();
    if (slot) slot->release();
    slot = texture;
}

// Names the slice in log lines as "x,y" from the owner's grid record, or "(no slice)" once the
// owner is gone.
std::string SliceOf(const CCDrawChunk* chunk) {
    const CCTerrainNode* owner = chunk->getOwner();
    const SGridInfo* record = owner ? owner->getGridInfo() : nullptr;
    if (!record) return "(no slice)";
    return std::to_string(record->x) + "," + std::to_string(record->y);
}

// Editing buffers: 32-bit RGBA, rows following each other, zero-filled, the
// box owning its pixels. Every channel operation reads 4 bytes a pixel, so
// the format never follows the texture's (a 16-bit default alpha format
// would halve the buffer under the operations' feet).
constexpr size_t kPixelBytes = 4;
constexpr int kChannels = 4;

// The trailing () zero-fills the bytes, so a fresh buffer holds weight 0 in every channel until
// download or an edit writes it.
PixelBox* NewPixels(int width, int height) {
    unsigned char* bytes = new unsigned char[static_cast<size_t>(width) * height * kPixelBytes]();
    return new PixelBox(width, height, kCCTexture2DPixelFormat_RGBA8888, bytes);
}

// Frees both the bytes and the box and nulls the pointer, so a second call on the same slot does
// nothing.
void FreePixels(PixelBox*& box) {
    if (!box) return;
    delete[] static_cast<unsigned char*>(box->data);
    delete box;
    box = nullptr;
}

// The chunk lets a map go: a script may still hold it, so it must stop
// writing into pixels that may be freed next.
void DropMap(CCLayerBlendMap*& map) {
    if (!map) return;
    map->detach();
    map->release();
    map = nullptr;
}

// The texture comes from new and is not autoreleased: its reference belongs to the caller, which
// here stores it in a slot that is released later.
CCTexture2D* TextureOf(const PixelBox& box) {
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(box.data, box.format, static_cast<unsigned int>(box.getWidth()),
                          static_cast<unsigned int>(box.getHeight()),
                          CCSize(static_cast<float>(box.getWidth()), static_cast<float>(box.getHeight())));
    return texture;
}

// Width times height; channel loops step through this many pixels of kPixelBytes each.
size_t PixelCount(const PixelBox& box) { return static_cast<size_t>(box.getWidth()) * box.getHeight(); }

}  // namespace

// ------------------------------------------------------------ layers and batch

CCDrawChunk::LayerInstance::~LayerInstance() {
    // Only the texture is released here: a layer holds just its texture reference and its brush
    // id.
    if (m_texture) m_texture->release();
}

void CCDrawChunk::LayerInstance::setTexture(CCTexture2D* texture) { Replace(m_texture, texture); }

// Runs when the batch started by prepare(record) ends; resources holds the brushes in layer order
// and the blend image last.
void TerrainBatchLoad::batchLoadFinish(ResObj** resources, int count) {
    for (int i = 0; i < count; ++i) {
        ResObj* item = resources ? resources[i] : nullptr;
        if (!item || item->GetCurrentState() != kResStateOk) {
            // The loader logs why an item failed; this says what it costs.
            CCLog(kLogWarning, "CCDrawChunk: slice %s stays without layers: %s did not load", SliceOf(m_chunk).c_str(),
                  item ? item->GetResName().c_str() : "an item");
            // One failed item stops the whole hand-over: no layer gets a texture and the blend
            // image is not set from this batch.
            return;
        }
    }
    m_chunk->prepare(resources, count);
}

// ------------------------------------------------------------ chunk

CCDrawChunk::CCDrawChunk(CCTerrainNode* owner) : m_pOwner(owner) { std::memset(&m_sQuad, 0, sizeof m_sQuad); }

// init always succeeds as written, so the failure branch only guards later changes to init; the
// autorelease leaves ownership to the autorelease pool unless a caller retains.
CCDrawChunk* CCDrawChunk::create(CCTerrainNode* owner) {
    CCDrawChunk* chunk = new CCDrawChunk(owner);
    if (!chunk->init()) {
        delete chunk;
        return nullptr;
    }
    chunk->autorelease();
    return chunk;
}

CCDrawChunk::~CCDrawChunk() {
    // Saving comes first because it needs both the owner (for the file name) and the blend pixel
    // buffer, which freeTemporaryResources frees.
    modifiedSave();
    m_pOwner = nullptr;
    dropBatch();
    freeTemporaryResources();
    if (m_pBlendTexture) m_pBlendTexture->release();
    m_layers.clear();
}

// Saves while the owner is still reachable; with m_pOwner cleared, later saves, prepare and
// writeBack do nothing.
void CCDrawChunk::ownerReleased() {
    modifiedSave();
    m_pOwner = nullptr;
}

// The loader is cleared and released before its listener is deleted, since startBatchLoad was
// handed the listener's raw pointer.
void CCDrawChunk::dropBatch() {
    if (m_pBatchLoader) {
        m_pBatchLoader->clear();
        m_pBatchLoader->release();
        m_pBatchLoader = nullptr;
    }
    m_pBatchListener.reset();
}

// All four corners start opaque white, so the vertex colour leaves the layer mix unchanged; the
// square is sized to kChunkSize until prepare with textures resizes it.
bool CCDrawChunk::init() {
    setDirty(false);
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    m_obOffsetPosition = CCPointZero;
    std::memset(&m_sQuad, 0, sizeof m_sQuad);
    const ccColor4B white = {255, 255, 255, 255};
    m_sQuad.tl.colors = white;
    m_sQuad.bl.colors = white;
    m_sQuad.tr.colors = white;
    m_sQuad.br.colors = white;
    m_obRect = CCRectZero;
    m_fChunkWidth = kChunkSize;
    m_fChunkHeight = kChunkSize;
    setTextureRect(m_obRect);
    return true;
}

// ------------------------------------------------------------ loading

bool CCDrawChunk::prepare(const SGridInfo* record) {
    // Drops any batch still running, so only the listener of the latest request can call
    // prepare(resources, count).
    if (!record || !m_pOwner) return false;
    dropBatch();
    m_layers.clear();
    const SGlobalTerrainData* data = m_pOwner->getGlobalTerrainData();
    std::vector<std::string> names;
    // A layer id of 0 ends the list: for layers {5, 9, 0, 7} only brushes 5 and 9 are loaded.
    for (int i = 0; i < kMaxLayers && record->layers[i] != 0; ++i) {
        const std::string* brush = data ? data->getTexbrushName(record->layers[i]) : nullptr;
        if (!brush) {
            // The layers after it would be mixed over a missing one: the
            // list ends here, as a 0 would end it.
            CCLog(kLogMaintance, "CCDrawChunk: slice %u,%u names brush %u, beyond the %zu brushes; its layers end at %d",
                  record->x, record->y, record->layers[i], data ? data->brushes.size() : size_t(0), i);
            break;
        }
        names.push_back(*brush);
        m_layers.emplace_back(new LayerInstance(record->layers[i]));
    }
    // With no layers no batch starts; this also covers missing terrain data, since the first
    // lookup then fails, so data is not null below.
    if (m_layers.empty()) return false;
    // A map whose slice prefix is a path ("/res/map/m") names its blend
    // images "./res/map/m0101_a.png": the "." segment is resolved here, so
    // the image is asked for where its pack serves it rather than under a
    // "/." folder no pack's root reaches.
    names.push_back(PathTool::CombinePath("/", data->generateAlphamap(record->x, record->y)));
    // The blend image is the last name, which is why the hand-over takes the last resource as the
    // alphamap.
    m_pBatchListener.reset(new TerrainBatchLoad(this));
    m_pBatchLoader = new BatchLoader(names, false);
    m_pBatchLoader->startBatchLoad(m_pBatchListener.get());
    return true;
}

void CCDrawChunk::prepare(ResObj** resources, int count) {
    // Fewer than two resources means no brush came with the blend image, and nothing is set.
    if (!resources || count < 2) return;
    setAlphamap(FirstTexture(resources[count - 1]));
    // Takes the smaller of the loaded brushes and the current layers, so a layer list changed
    // during the load is not overrun.
    const int textured = count - 1 < getLayerCount() ? count - 1 : getLayerCount();
    for (int i = 0; i < textured; ++i) m_layers[static_cast<size_t>(i)]->setTexture(FirstTexture(resources[i]));
    // Marking the material dirty makes updateMaterial pick the program for the new layer count
    // now.
    m_bMaterialDirty = true;
    updateMaterial();
}

// Builds the layers straight from given textures, without brush ids or a batch; more than
// kMaxLayers or none is refused.
void CCDrawChunk::prepare(CCTexture2D** textures, int count, CCTexture2D* blendTexture) {
    if (!textures || count < 1 || count > kMaxLayers) return;
    m_layers.clear();
    for (int i = 0; i < count; ++i) {
        m_layers.emplace_back(new LayerInstance());
        m_layers.back()->setTexture(textures[i]);
    }
    setAlphamap(blendTexture);
    // The square takes the first texture's content size; a null first texture keeps the previous
    // size.
    if (textures[0]) {
        const CCSize size = textures[0]->getContentSize();
        m_fChunkWidth = size.width;
        m_fChunkHeight = size.height;
    }
    setTextureRect(m_obRect);
    // This plain program stays until something marks the material dirty, since updateMaterial
    // returns early otherwise.
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
}

void CCDrawChunk::setAlphamap(CCTexture2D* texture) { Replace(m_pBlendTexture, texture); }

void CCDrawChunk::setTexture(int layer, CCTexture2D* texture) {
    if (layer < 0 || layer >= getLayerCount()) return;
    m_layers[static_cast<size_t>(layer)]->setTexture(texture);
}

// The early return keeps a repeated call from marking the material dirty.
void CCDrawChunk::setBrightTexture(CCTexture2D* texture) {
    if (texture == m_pBrightTexture) return;
    Replace(m_pBrightTexture, texture);
    m_bMaterialDirty = true;
}

// ------------------------------------------------------------ the square

void CCDrawChunk::setTextureRect(const CCRect& rect) {
    // The square is centred in the rectangle: for a chunk 256 wide and an empty rectangle the
    // offset is -128, so x runs from -128 to 128.
    setContentSize(rect.size);
    setVertexRect(rect);
    setTextureCoords(rect);
    m_obOffsetPosition =
        CCPoint((rect.size.width - m_fChunkWidth) / 2.0f, (rect.size.height - m_fChunkHeight) / 2.0f);
    setDirty(true);
    const float x1 = m_obOffsetPosition.x;
    const float y1 = m_obOffsetPosition.y;
    const float x2 = x1 + m_fChunkWidth;
    const float y2 = y1 + m_fChunkHeight;
    m_sQuad.bl.vertices = vertex3(x1, y1, 0);
    m_sQuad.br.vertices = vertex3(x2, y1, 0);
    m_sQuad.tl.vertices = vertex3(x1, y2, 0);
    m_sQuad.tr.vertices = vertex3(x2, y2, 0);
}

void CCDrawChunk::setVertexRect(const CCRect& rect) { m_obRect = rect; }

// The whole blend image and the whole brushes, whatever the rectangle: a
// chunk always shows its textures entire, the image's first row at the top.
void CCDrawChunk::setTextureCoords(CCRect) {
    m_sQuad.tl.texCoords = {0.0f, 0.0f};
    m_sQuad.bl.texCoords = {0.0f, 1.0f};
    m_sQuad.tr.texCoords = {1.0f, 0.0f};
    m_sQuad.br.texCoords = {1.0f, 1.0f};
}

// ------------------------------------------------------------ drawing

void CCDrawChunk::updateMaterial() {
    // Runs only after a change marks it dirty; a layer count of 0 or above kMaxLayers keeps the
    // current program but still clears the flag.
    if (!m_bMaterialDirty) return;
    const int layers = getLayerCount();
    if (layers >= 1 && layers <= kMaxLayers) {
        CCShaderCache* cache = CCShaderCache::sharedShaderCache();
        if (m_pBrightTexture) {
            CCGLProgram* program = cache->programForKey(kBrightLayerPrograms[layers - 1]);
            setShaderProgram(program);
            // The uniform location is looked up once per program change and used by every draw
            // while the bright texture is set.
            m_nSpecColorLocation = program ? glGetUniformLocation(program->getProgram(), "spec_color") : -1;
        } else {
            setShaderProgram(cache->programForKey(kLayerPrograms[layers - 1]));
        }
    }
    m_bMaterialDirty = false;
}

void CCDrawChunk::draw() {
    // Without layers or a blend texture nothing is drawn, as happens after freeGPUResources or
    // before a batch has finished.
    if (m_layers.empty() || !m_pBlendTexture) return;
    updateMaterial();
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    // Drawing on would use whatever program the last node left bound.
    if (!KITE_ASSERT(getShaderProgram(), "No shader program set for this node")) return;
    CCGLProgram* program = getShaderProgram();
    program->use();
    program->setUniformsForBuiltins();
    if (m_pBrightTexture) program->setUniformLocationWith4fv(m_nSpecColorLocation, &m_tSpecColor.r, 1);
    ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

    // Units must match the samplers the terrain programs read; a layer without a texture binds 0
    // on its unit.
    ccGLBindTexture2DN(kBlendUnit, m_pBlendTexture->getName());
    if (m_pBrightTexture) ccGLBindTexture2DN(kBrightUnit, m_pBrightTexture->getName());
    for (size_t i = 0; i < m_layers.size(); ++i) {
        CCTexture2D* texture = m_layers[i]->getTexture();
        ccGLBindTexture2DN(kLayerUnits[i], texture ? texture->getName() : 0);
    }

    // With no vertex array object bound, the attribute pointers below read m_sQuad from client
    // memory on each draw; the strip draws the square's four corners as two triangles in their
    // order in m_sQuad.
    ccGLBindVAO(0);
    ccGLEnableVertexAttribs(kCCVertexAttribFlag_PosColorTex);
    const GLsizei stride = sizeof(ccV3F_C4B_T2F);
    const char* base = reinterpret_cast<const char*>(&m_sQuad);
    glVertexAttribPointer(kCCVertexAttrib_Position, 3, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, vertices));
    glVertexAttribPointer(kCCVertexAttrib_Color, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride,
                          base + offsetof(ccV3F_C4B_T2F, colors));
    glVertexAttribPointer(kCCVertexAttrib_TexCoords, 2, GL_FLOAT, GL_FALSE, stride,
                          base + offsetof(ccV3F_C4B_T2F, texCoords));
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    ++g_uNumberOfDraws;
    ++g_uNumberOfChildDraws;
}

// ------------------------------------------------------------ editing

CCLayerBlendMap* CCDrawChunk::getLayerBlendMap(int layer) {
    // Layer is also the channel the map paints: layer 2 edits byte 2 of every pixel.
    if (layer < 0 || layer >= getLayerCount()) {
        CCLog(kLogMaintance, "CCDrawChunk: slice %s has no layer %d of %d to paint", SliceOf(this).c_str(), layer,
              getLayerCount());
        return nullptr;
    }
    // Makes the pixel buffer, the blend texture and a null slot per layer before the slot is read.
    checkLayers(true);
    CCLayerBlendMap*& map = m_layerBlendMaps[static_cast<size_t>(layer)];
    // The map is built on the shared buffer and texture, so its strokes show in the same blend
    // image that draw binds.
    if (!map) map = new CCLayerBlendMap(m_pBlendPixelBox, m_pBlendTexture, static_cast<unsigned char>(layer));
    return map;
}

void CCDrawChunk::checkLayers(bool create) {
    if (!create) return;
    createGPUBlendTextures();
    createLayerBlendMaps();
}

// The buffer is m_nNewBlendTextureEdge on both sides; when the chunk has no blend texture, one is
// made from the zeroed buffer, so every weight starts at 0.
void CCDrawChunk::createGPUBlendTextures() {
    if (!m_pBlendPixelBox) {
        m_pBlendPixelBox = NewPixels(m_nNewBlendTextureEdge, m_nNewBlendTextureEdge);
        if (m_pBlendTexture) m_pBlendTexture->download(*m_pBlendPixelBox);
    }
    if (!m_pBlendTexture) m_pBlendTexture = TextureOf(*m_pBlendPixelBox);
}

// Only maps past the layers go (a removed layer's): a map handed out stays
// until an edit of the chunk reaches its layer, however often the maps are
// checked (asking for another layer's map checks them).
void CCDrawChunk::createLayerBlendMaps() {
    const size_t keep = static_cast<size_t>(getLayerCount());
    while (m_layerBlendMaps.size() > keep) {
        DropMap(m_layerBlendMaps.back());
        m_layerBlendMaps.pop_back();
    }
    // resize only appends null slots, so existing maps keep their places.
    if (!m_layers.empty()) m_layerBlendMaps.resize(m_layers.size(), nullptr);
}

// Unlike createGPUBlendTextures, the buffer takes the texture's pixel size when the texture
// reports one, and the edge size otherwise.
void CCDrawChunk::allocateBuffer() {
    if (m_pBlendPixelBox) return;
    int width = m_nNewBlendTextureEdge, height = m_nNewBlendTextureEdge;
    if (m_pBlendTexture && m_pBlendTexture->getPixelsWide() > 0 && m_pBlendTexture->getPixelsHigh() > 0) {
        width = static_cast<int>(m_pBlendTexture->getPixelsWide());
        height = static_cast<int>(m_pBlendTexture->getPixelsHigh());
    }
    m_pBlendPixelBox = NewPixels(width, height);
    if (m_pBlendTexture) m_pBlendTexture->download(*m_pBlendPixelBox);
}

// Both outputs are written only on success; the texture comes from the shared cache and the id
// from the terrain data, which creates one for a new name.
bool CCDrawChunk::brushFor(const char* what, const char* name, CCTexture2D** texture, int* id) {
    SGlobalTerrainData* data = m_pOwner ? m_pOwner->getGlobalTerrainData() : nullptr;
    if (!name || !*name || !data) {
        CCLog(kLogMaintance, "CCDrawChunk: %s on slice %s refused: %s", what, SliceOf(this).c_str(),
              data ? "no brush name" : "no terrain data");
        return false;
    }
    *texture = CCTextureCache::sharedTextureCache()->addImage(name);
    if (!*texture) {
        CCLog(kLogMaintance, "CCDrawChunk: %s on slice %s refused: the brush %s cannot be read", what,
              SliceOf(this).c_str(), name);
        return false;
    }
    *id = data->getOrCreateTexResId(name);
    return true;
}

// Only the owner's current chunk writes back, so a chunk the owner no longer draws cannot
// overwrite its grid data; the dirty flag makes the next draw pick the program for the new layer
// count.
void CCDrawChunk::writeBack() {
    if (m_pOwner && m_pOwner->getDrawChunk() == this) m_pOwner->updateGridData();
    m_bMaterialDirty = true;
}

// Appends: an index equal to the count always lands at the end.
bool CCDrawChunk::addLayer(const char* name) { return addLayer(getLayerCount(), name); }

bool CCDrawChunk::addLayer(int index, const char* name) {
    const int count = getLayerCount();
    if (index < 0 || count >= kMaxLayers) {
        // A fifth layer would take a byte of the next pixel as its channel,
        // and there is no program for it.
        CCLog(kLogMaintance, "CCDrawChunk: addLayer(%d, %s) on slice %s refused: %s", index, name ? name : "(null)",
              SliceOf(this).c_str(), index < 0 ? "a negative index" : "it has four layers");
        return false;
    }
    CCTexture2D* texture = nullptr;
    int id = 0;
    if (!brushFor("addLayer", name, &texture, &id)) return false;

    // An index past the end appends: with 2 layers, addLayer(7, name) inserts at 2.
    const int at = index < count ? index : count;
    m_layers.emplace(m_layers.begin() + at, new LayerInstance(id));
    m_layers[static_cast<size_t>(at)]->setTexture(texture);
    checkLayers(true);
    // A new last layer only needs its channel zeroed; an insertion moves the channels from the
    // index on up by one, and their maps now point at the wrong channel, so they are dropped.
    if (at == getLayerCount() - 1) {
        clearGPUBlendChannel(at);
    } else {
        // Here index is below the old count and so equals at.
        shiftUpGPUBlendChannels(index);
        deleteBlendMaps(at);
    }
    writeBack();
    return true;
}

bool CCDrawChunk::removeLayer(int index) {
    const int count = getLayerCount();
    if (index < 0 || index >= count) {
        CCLog(kLogMaintance, "CCDrawChunk: removeLayer(%d) on slice %s refused: it has %d layers", index,
              SliceOf(this).c_str(), count);
        return false;
    }
    checkLayers(true);
    // Example with 4 layers and index 1: channel 1 takes 2, channel 2 takes 3, channel 3 is
    // zeroed, and the maps from slot 1 on are dropped because their channels moved.
    const int c = index;
    // The count is still the old one: the last channel ends cleared.
    shiftDownGPUBlendChannels(c);
    m_layers.erase(m_layers.begin() + index);
    if (!m_layerBlendMaps.empty()) {
        DropMap(m_layerBlendMaps[static_cast<size_t>(c)]);
        m_layerBlendMaps.erase(m_layerBlendMaps.begin() + c);
        checkLayers(true);
        // The re-check trims and pads the slots to the new count; maps after the removed one now
        // name the wrong channel and are dropped too.
        deleteBlendMaps(c);
    }
    writeBack();
    return true;
}

bool CCDrawChunk::replaceLayer(int index, bool keepBlend, const char* name) {
    const int count = getLayerCount();
    if (count == 0 || index < 0) {
        CCLog(kLogMaintance, "CCDrawChunk: replaceLayer(%d) on slice %s refused: %s", index, SliceOf(this).c_str(),
              count == 0 ? "it has no layers" : "a negative index");
        return false;
    }
    // An index past the end replaces the last layer instead of failing.
    const int at = index < count ? index : count - 1;
    CCTexture2D* texture = nullptr;
    int id = 0;
    if (!brushFor("replaceLayer", name, &texture, &id)) return false;
    LayerInstance& layer = *m_layers[static_cast<size_t>(at)];
    layer.setBrushId(id);
    layer.setTexture(texture);
    // Layer 0 keeps its channel even without keepBlend.
    if (!keepBlend && at > 0) {
        // The replaced layer starts unseen: its channel cleared, and its own
        // map (holding the old weights) made anew on request.
        checkLayers(true);
        DropMap(m_layerBlendMaps[static_cast<size_t>(at)]);
        clearGPUBlendChannel(at);
    }
    writeBack();
    return true;
}

// Null with a log line until an edit or a map request has made the buffer; channel edits then
// leave the texture untouched.
PixelBox* CCDrawChunk::channelPixels(const char* what) {
    if (!m_pBlendPixelBox)
        CCLog(kLogMaintance, "CCDrawChunk: %s on slice %s: no blend pixels yet", what, SliceOf(this).c_str());
    return m_pBlendPixelBox;
}

// Uploads the whole buffer, not the changed channel, after every channel operation.
void CCDrawChunk::uploadBlendPixels() {
    if (m_pBlendTexture && m_pBlendPixelBox)
        m_pBlendTexture->upload(*m_pBlendPixelBox,
                                Box(0, 0, m_pBlendPixelBox->getWidth(), m_pBlendPixelBox->getHeight()));
}

void CCDrawChunk::shiftUpGPUBlendChannels(int index) {
    if (index < 0 || index >= kChannels) {
        CCLog(kLogMaintance, "CCDrawChunk: no channel %d to shift up from", index);
        return;
    }
    PixelBox* box = channelPixels("shiftUpGPUBlendChannels");
    if (!box) return;
    unsigned char* bytes = static_cast<unsigned char*>(box->data);
    const size_t pixels = PixelCount(*box);
    // Runs from the top channel down so each copy reads a channel not yet overwritten: with 4
    // layers and index 1, channel 3 takes 2, channel 2 takes 1, then channel 1 is zeroed.
    for (int c = std::min(getLayerCount(), kChannels) - 1; c > index; --c)
        for (size_t p = 0; p < pixels; ++p) bytes[p * kPixelBytes + c] = bytes[p * kPixelBytes + c - 1];
    for (size_t p = 0; p < pixels; ++p) bytes[p * kPixelBytes + index] = 0;
    uploadBlendPixels();
}

void CCDrawChunk::shiftDownGPUBlendChannels(int index) {
    if (index < 0 || index >= kChannels) {
        CCLog(kLogMaintance, "CCDrawChunk: no channel %d to shift down to", index);
        return;
    }
    PixelBox* box = channelPixels("shiftDownGPUBlendChannels");
    if (!box) return;
    unsigned char* bytes = static_cast<unsigned char*>(box->data);
    const size_t pixels = PixelCount(*box);
    // The count is read before the layer is erased by removeLayer, so the top channel of the old
    // list is the one zeroed.
    const int count = std::min(getLayerCount(), kChannels);
    for (int c = index; c <= count - 2; ++c)
        for (size_t p = 0; p < pixels; ++p) bytes[p * kPixelBytes + c] = bytes[p * kPixelBytes + c + 1];
    if (count >= 1)
        for (size_t p = 0; p < pixels; ++p) bytes[p * kPixelBytes + count - 1] = 0;
    uploadBlendPixels();
}

void CCDrawChunk::copyBlendTextureChannel(int from, int to) {
    if (from < 0 || from >= kChannels || to < 0 || to >= kChannels) {
        CCLog(kLogMaintance, "CCDrawChunk: no channel copy from %d to %d (channels are 0 to 3)", from, to);
        return;
    }
    // Unlike the other channel operations this one makes the buffer first, so it never finds it
    // missing.
    checkLayers(true);
    unsigned char* bytes = static_cast<unsigned char*>(m_pBlendPixelBox->data);
    const size_t pixels = PixelCount(*m_pBlendPixelBox);
    for (size_t p = 0; p < pixels; ++p) bytes[p * kPixelBytes + to] = bytes[p * kPixelBytes + from];
    uploadBlendPixels();
}

void CCDrawChunk::clearGPUBlendChannel(int channel) {
    if (channel < 0 || channel >= kChannels) {
        CCLog(kLogMaintance, "CCDrawChunk: no channel %d to clear (channels are 0 to 3)", channel);
        return;
    }
    PixelBox* box = channelPixels("clearGPUBlendChannel");
    if (!box) return;
    unsigned char* bytes = static_cast<unsigned char*>(box->data);
    const size_t pixels = PixelCount(*box);
    for (size_t p = 0; p < pixels; ++p) bytes[p * kPixelBytes + channel] = 0;
    uploadBlendPixels();
}

// Slots stay in the list as null, so a later request makes a fresh map on the right channel; a
// negative start counts as 0.
void CCDrawChunk::deleteBlendMaps(int from) {
    for (size_t i = static_cast<size_t>(std::max(from, 0)); i < m_layerBlendMaps.size(); ++i)
        DropMap(m_layerBlendMaps[i]);
}

// Switching on makes the bright buffer, texture and a map on its channel 0 as needed; either way
// the material is marked dirty so the program with or without spec_color is picked next draw.
void CCDrawChunk::enableBrightColor(bool on) {
    if (on) {
        if (!m_pBrightPixelBox) {
            m_pBrightPixelBox = NewPixels(m_nNewBlendTextureEdge, m_nNewBlendTextureEdge);
            if (m_pBrightTexture) m_pBrightTexture->download(*m_pBrightPixelBox);
        }
        if (!m_pBrightTexture) m_pBrightTexture = TextureOf(*m_pBrightPixelBox);
        if (!m_pBrightBlendMap) m_pBrightBlendMap = new CCLayerBlendMap(m_pBrightPixelBox, m_pBrightTexture, 0);
    } else {
        if (m_pBrightTexture) {
            m_pBrightTexture->release();
            m_pBrightTexture = nullptr;
        }
        DropMap(m_pBrightBlendMap);
        FreePixels(m_pBrightPixelBox);
    }
    m_bMaterialDirty = true;
}

// Empty for an index out of range, with no terrain data, or for a brush id the data does not name;
// layers from prepare with textures hold no brush id.
std::string CCDrawChunk::getLayerTextureName(int layer) const {
    if (layer < 0 || layer >= getLayerCount()) return "";
    const SGlobalTerrainData* data = m_pOwner ? m_pOwner->getGlobalTerrainData() : nullptr;
    const std::string* name = data ? data->getTexbrushName(m_layers[static_cast<size_t>(layer)]->getBrushId()) : nullptr;
    return name ? *name : "";
}

// Frees the editing state and the bright texture but keeps the blend texture and layers, so the
// chunk still draws and a later edit fills a new buffer from the texture.
void CCDrawChunk::freeTemporaryResources() {
    deleteBlendMaps(0);
    m_layerBlendMaps.clear();
    FreePixels(m_pBlendPixelBox);
    DropMap(m_pBrightBlendMap);
    FreePixels(m_pBrightPixelBox);
    if (m_pBrightTexture) {
        m_pBrightTexture->release();
        m_pBrightTexture = nullptr;
    }
}

// Releasing the blend texture and the layers makes draw return at once until the chunk is prepared
// again.
void CCDrawChunk::freeGPUResources() {
    setAlphamap(nullptr);
    m_layers.clear();
}

void CCDrawChunk::modifiedSave() {
    // Needs a buffer, the modified flag and an owner; otherwise there is nothing to save or no
    // name to save under.
    if (!m_pBlendPixelBox || !m_bModified || !m_pOwner) return;
    const std::string name = m_pOwner->getBlendTexName();
    // The name comes from the map file's scene name: it must stay a name in
    // the writable folder, not a path out of it.
    if (name.empty() || name.find_first_of("/\\") != std::string::npos) {
        CCLog(kLogMaintance, "CCDrawChunk: blend pixels of slice %s not saved: %s is not a plain file name",
              SliceOf(this).c_str(), name.c_str());
        return;
    }
    // Without a caches folder the writable path is the file system's root.
    if (PlatformPaths::GetCachesPath().empty()) {
        CCLog(kLogMaintance, "CCDrawChunk: blend pixels of slice %s not saved: no caches folder",
              SliceOf(this).c_str());
        return;
    }
    const std::string path = CCFileUtils::sharedFileUtils()->getWriteablePath() + name;
    CCImage* image = new CCImage();
    const int width = m_pBlendPixelBox->getWidth(), height = m_pBlendPixelBox->getHeight();
    // The buffer is saved as raw data of 8 bits a channel at its own size, width times height
    // times 4 bytes.
    const bool saved =
        image->initWithImageData(m_pBlendPixelBox->data, static_cast<int>(PixelCount(*m_pBlendPixelBox) * kPixelBytes),
                                 CCImage::kFmtRawData, width, height, 8) &&
        image->saveStraightToFile(path.c_str());
    image->release();
    if (!saved) {
        CCLog(kLogError, "CCDrawChunk: blend pixels of slice %s not saved to %s", SliceOf(this).c_str(),
              path.c_str());
        return;
    }
    // The flag is cleared only after a successful write, so a failed save is tried again at the
    // next ownerReleased or destruction.
    m_bModified = false;
}
