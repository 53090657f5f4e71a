#include "kite/terrain/CCDrawChunk.h"

#include <GLES2/gl2.h>

#include <cstddef>
#include <cstring>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/terrain/CCTerrainNode.h"
#include "kite/textures/CCTexture2D.h"

using namespace kite;

namespace {

const char* const kLayerPrograms[CCDrawChunk::kMaxLayers] = {
    kCCShader_TerrainLayer1, kCCShader_TerrainLayer2, kCCShader_TerrainLayer3, kCCShader_TerrainLayer4};
const char* const kBrightLayerPrograms[CCDrawChunk::kMaxLayers] = {
    kCCShader_TerrainLayer1_s, kCCShader_TerrainLayer2_s, kCCShader_TerrainLayer3_s, kCCShader_TerrainLayer4_s};

// The texture units of the terrain programs' samplers (CCTerrainProgram).
constexpr GLuint kBlendUnit = 0;
constexpr GLuint kBrightUnit = 2;
constexpr GLuint kLayerUnits[CCDrawChunk::kMaxLayers] = {1, 3, 4, 5};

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

std::string SliceOf(const CCDrawChunk* chunk) {
    const CCTerrainNode* owner = chunk->getOwner();
    const SGridInfo* record = owner ? owner->getGridInfo() : nullptr;
    if (!record) return "(no slice)";
    return std::to_string(record->x) + "," + std::to_string(record->y);
}

}  // namespace

// ------------------------------------------------------------ layers and batch

CCDrawChunk::LayerInstance::~LayerInstance() {
    if (m_texture) m_texture->release();
}

void CCDrawChunk::LayerInstance::setTexture(CCTexture2D* texture) { Replace(m_texture, texture); }

void TerrainBatchLoad::batchLoadFinish(ResObj** resources, int count) {
    for (int i = 0; i < count; ++i) {
        ResObj* item = resources ? resources[i] : nullptr;
        if (!item || item->GetCurrentState() != kResStateOk) {
            // The loader logs why an item failed; this says what it costs.
            CCLog(kLogWarning, "CCDrawChunk: slice %s stays without layers: %s did not load", SliceOf(m_chunk).c_str(),
                  item ? item->GetResName().c_str() : "an item");
            return;
        }
    }
    m_chunk->prepare(resources, count);
}

// ------------------------------------------------------------ chunk

CCDrawChunk::CCDrawChunk(CCTerrainNode* owner) : m_pOwner(owner) { std::memset(&m_sQuad, 0, sizeof m_sQuad); }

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
    m_pOwner = nullptr;
    dropBatch();
    if (m_pBrightTexture) m_pBrightTexture->release();
    if (m_pBlendTexture) m_pBlendTexture->release();
    m_layers.clear();
}

void CCDrawChunk::dropBatch() {
    if (m_pBatchLoader) {
        m_pBatchLoader->clear();
        m_pBatchLoader->release();
        m_pBatchLoader = nullptr;
    }
    m_pBatchListener.reset();
}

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
    if (!record || !m_pOwner) return false;
    dropBatch();
    m_layers.clear();
    const SGlobalTerrainData* data = m_pOwner->getGlobalTerrainData();
    std::vector<std::string> names;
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
    if (m_layers.empty()) return false;
    names.push_back(data->generateAlphamap(record->x, record->y));
    m_pBatchListener.reset(new TerrainBatchLoad(this));
    m_pBatchLoader = new BatchLoader(names, false);
    m_pBatchLoader->startBatchLoad(m_pBatchListener.get());
    return true;
}

void CCDrawChunk::prepare(ResObj** resources, int count) {
    if (!resources || count < 2) return;
    setAlphamap(FirstTexture(resources[count - 1]));
    const int textured = count - 1 < getLayerCount() ? count - 1 : getLayerCount();
    for (int i = 0; i < textured; ++i) m_layers[static_cast<size_t>(i)]->setTexture(FirstTexture(resources[i]));
    m_bMaterialDirty = true;
    updateMaterial();
}

void CCDrawChunk::prepare(CCTexture2D** textures, int count, CCTexture2D* blendTexture) {
    if (!textures || count < 1 || count > kMaxLayers) return;
    m_layers.clear();
    for (int i = 0; i < count; ++i) {
        m_layers.emplace_back(new LayerInstance());
        m_layers.back()->setTexture(textures[i]);
    }
    setAlphamap(blendTexture);
    if (textures[0]) {
        const CCSize size = textures[0]->getContentSize();
        m_fChunkWidth = size.width;
        m_fChunkHeight = size.height;
    }
    setTextureRect(m_obRect);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
}

void CCDrawChunk::setAlphamap(CCTexture2D* texture) { Replace(m_pBlendTexture, texture); }

void CCDrawChunk::setTexture(int layer, CCTexture2D* texture) {
    if (layer < 0 || layer >= getLayerCount()) return;
    m_layers[static_cast<size_t>(layer)]->setTexture(texture);
}

void CCDrawChunk::setBrightTexture(CCTexture2D* texture) {
    if (texture == m_pBrightTexture) return;
    Replace(m_pBrightTexture, texture);
    m_bMaterialDirty = true;
}

// ------------------------------------------------------------ the square

void CCDrawChunk::setTextureRect(const CCRect& rect) {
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
    if (!m_bMaterialDirty) return;
    const int layers = getLayerCount();
    if (layers >= 1 && layers <= kMaxLayers) {
        CCShaderCache* cache = CCShaderCache::sharedShaderCache();
        if (m_pBrightTexture) {
            CCGLProgram* program = cache->programForKey(kBrightLayerPrograms[layers - 1]);
            setShaderProgram(program);
            m_nSpecColorLocation = program ? glGetUniformLocation(program->getProgram(), "spec_color") : -1;
        } else {
            setShaderProgram(cache->programForKey(kLayerPrograms[layers - 1]));
        }
    }
    m_bMaterialDirty = false;
}

void CCDrawChunk::draw() {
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

    ccGLBindTexture2DN(kBlendUnit, m_pBlendTexture->getName());
    if (m_pBrightTexture) ccGLBindTexture2DN(kBrightUnit, m_pBrightTexture->getName());
    for (size_t i = 0; i < m_layers.size(); ++i) {
        CCTexture2D* texture = m_layers[i]->getTexture();
        ccGLBindTexture2DN(kLayerUnits[i], texture ? texture->getName() : 0);
    }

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
