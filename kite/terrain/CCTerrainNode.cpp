#include "kite/terrain/CCTerrainNode.h"

#include <algorithm>

#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/terrain/CCDrawChunk.h"
#include "kite/terrain/CCTerrain.h"
#include "kite/textures/CCTexture2D.h"

using namespace kite;

void SliceLoadListner::OnPreparedCompleted(ResObj* resource) {
    if (!resource) return;
    if (resource->GetCurrentState() != kResStateOk) {
        CCLog(kLogWarning, "CCTerrainNode: the slice image %s did not load; the slice shows none",
              resource->GetResName().c_str());
        return;
    }
    CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(resource);
    m_node->loadingSliceCallBack(csprite ? csprite->GetFirstTexture2D() : nullptr);
}

CCTerrainNode::CCTerrainNode(SGlobalTerrainData* data, CCNode* parent) : m_pData(data), m_pParent(parent) {}

CCTerrainNode* CCTerrainNode::create(SGlobalTerrainData* data, CCNode* parent) {
    return new CCTerrainNode(data, parent);
}

CCTerrainNode::~CCTerrainNode() { unload(); }

void CCTerrainNode::placeAtCentre(CCNode* node) const {
    const double size = m_pData ? m_pData->sliceSize : 0;
    const double x = (m_pGrid->x - 0.5) * size + (m_pData ? m_pData->originX : 0.0f);
    const double y = (m_pGrid->y - 0.5) * size + (m_pData ? m_pData->originY : 0.0f);
    node->setPosition(CCPoint(static_cast<float>(x), static_cast<float>(y)));
}

bool CCTerrainNode::load(SGridInfo* record) {
    if (!record || !m_pData) return false;
    // A second load starts over rather than leaving the first one's
    // pictures and pending load behind.
    unload();
    m_pGrid = record;
    if (record->flags & 3u) {
        const std::string name = m_pData->generateSliceName(record->x, record->y, record->flags);
        m_pLoader.reset(new CCResCspriteLoader(name, new SliceLoadListner(this), kSlicePriority));
        if (ResObj* resource = m_pLoader->GetCsprite()) resource->SetDelayReleaseTime(kSliceReleaseDelayMs);
    }
    if (record->layers[0] != 0) {
        CCDrawChunk* chunk = CCDrawChunk::create(this);
        if (chunk) {
            placeAtCentre(chunk);
            chunk->retain();
            m_pChunk = chunk;
            // A layer 0 the brush list does not know leaves nothing to draw.
            if (!m_pChunk->prepare(record)) dropChunk();
        }
    }
    return true;
}

void CCTerrainNode::loadingSliceCallBack(CCObject* object) {
    if (m_pSprite) {
        m_pSprite->release();
        m_pSprite = nullptr;
    }
    CCTexture2D* texture = dynamic_cast<CCTexture2D*>(object);
    if (!texture || !m_pGrid) return;
    CCSprite* sprite = CCSprite::create();
    if (!sprite) return;
    sprite->retain();
    sprite->initWithTexture(texture);
    placeAtCentre(sprite);
    m_pSprite = sprite;
}

void CCTerrainNode::unload() {
    // The loader goes first: its cancel frees the listener uncalled, so no
    // completion reaches the pictures let go below.
    m_pLoader.reset();
    if (m_pSprite) {
        m_pSprite->release();
        m_pSprite = nullptr;
    }
    dropChunk();
}

// A chunk something else still holds (an autorelease pool, a caller) must
// not keep a pointer to this node: its edits are saved now, and it forgets
// the node.
void CCTerrainNode::dropChunk() {
    if (!m_pChunk) return;
    if (m_pChunk->retainCount() > 1) m_pChunk->ownerReleased();
    m_pChunk->release();
    m_pChunk = nullptr;
}

void CCTerrainNode::visit(std::vector<CCNode*>& sprites, std::vector<CCDrawChunk*>& chunks) {
    if (m_pSprite) sprites.push_back(m_pSprite);
    // A chunk that has lost every layer has nothing to draw and no layer 0
    // to be sorted by.
    if (m_pChunk && m_pChunk->getAlphamap() && m_pChunk->getLayerCount() > 0) {
        chunks.push_back(m_pChunk);
        std::push_heap(chunks.begin(), chunks.end(), ChunkCompare());
    }
}

CCDrawChunk* CCTerrainNode::createDrawChunk() {
    dropChunk();
    CCDrawChunk* chunk = CCDrawChunk::create(this);
    if (!chunk) return nullptr;
    if (m_pGrid) placeAtCentre(chunk);
    chunk->retain();
    m_pChunk = chunk;
    return chunk;
}

void CCTerrainNode::updateGridData() {
    if (!m_pChunk || !m_pGrid) return;
    std::fill(std::begin(m_pGrid->layers), std::end(m_pGrid->layers), uint16_t(0));
    const CCDrawChunk::LayerList& layers = m_pChunk->getLayerList();
    for (size_t i = 0; i < layers.size() && i < 4; ++i)
        m_pGrid->layers[i] = static_cast<uint16_t>(layers[i]->getBrushId());
}

std::string CCTerrainNode::getBlendTexName() const {
    if (!m_pGrid || !m_pData) return std::string();
    return m_pData->generateAlphamap(m_pGrid->x, m_pGrid->y);
}
