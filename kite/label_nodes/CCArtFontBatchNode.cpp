#include "kite/label_nodes/CCArtFontBatchNode.h"

#include <cstdint>

#include "kite/cocoa/CCArray.h"
#include "kite/label_nodes/CCLabelArtFont.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/textures/CCTextureAtlas.h"

namespace kite {

namespace {

bool Check(bool ok, const char* condition, const char* message) {
    if (!ok) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return ok;
}

}  // namespace

CCArtFontBatchNode::CCArtFontBatchNode() {
    m_descendants.reserve(8);
    // Labels join before the package arrives; the atlas gets its texture
    // and its room then.
    CCTextureAtlas* atlas = new CCTextureAtlas();
    setTextureAtlas(atlas);
    atlas->release();
}

CCArtFontBatchNode::~CCArtFontBatchNode() { DropLoader(); }

CCArtFontBatchNode* CCArtFontBatchNode::createWithSpriteFile(const char* file) {
    CCArtFontBatchNode* node = new CCArtFontBatchNode();
    node->autorelease();
    return node->initWithSpriteFile(file) ? node : nullptr;
}

bool CCArtFontBatchNode::initWithSpriteFile(const char* file) {
    if (!file) {
        CCLog(kLogError, "CCArtFontBatchNode::initWithSpriteFile: no file");
        return false;
    }
    DropLoader();
    m_bLoading = true;
    m_pLoadManager = CCResCspriteManager::sharedCCResCspriteManger();
    m_pLoader = new CCResCspriteLoader(file, new ArtBatchLoadCallback(this), kLoadPriority);
    return true;
}

void CCArtFontBatchNode::DropLoader() {
    if (m_pLoader && m_pLoadManager == CCResCspriteManager::existingManager()) delete m_pLoader;
    m_pLoader = nullptr;
    m_pCsprite = nullptr;
}

void ArtBatchLoadCallback::OnPreparedCompleted(ResObj* object) {
    CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(object);
    if (csprite && m_pNode) m_pNode->OnSpriteLoaded(csprite);
}

void CCArtFontBatchNode::OnSpriteLoaded(CCResCsprite* csprite) {
    if (!csprite || !csprite->IsOk()) {
        CCLog(kLogError, "CCArtFontBatchNode: the package %s did not load; the node stays empty",
              csprite ? csprite->GetResName().c_str() : "(none)");
        return;
    }
    m_bLoading = false;
    m_pCsprite = csprite;
    CCTexture2D* texture = csprite->GetFirstTexture2D();
    if (!texture) CCLog(kLogWarning, "CCArtFontBatchNode: %s has no texture; nothing is drawn", csprite->GetResName().c_str());
    // The atlas made at construction has no room yet.
    if (m_pobTextureAtlas && !m_pobTextureAtlas->getQuadsReadOnly())
        m_pobTextureAtlas->initWithTexture(texture, kLoadedCapacity);
    initWithTexture(texture, kLoadedCapacity);
    for (size_t i = 0; i < m_descendants.size(); ++i) {
        if (CCLabelArtFont* label = dynamic_cast<CCLabelArtFont*>(m_descendants[i])) label->OnSpriteLoaded(csprite);
    }
}

// ------------------------------------------------------------ children

void CCArtFontBatchNode::addChild(CCNode* child, int zOrder, int tag) {
    // Anything else would be taken for a label: its quad count, index and
    // atlas read from a node that has none.
    if (!Check(child != nullptr, "child != NULL", "child should not be null")) return;
    CCLabelArtFont* label = dynamic_cast<CCLabelArtFont*>(child);
    if (!Check(label != nullptr, "dynamic_cast<CCLabelArtFont*>(child) != NULL",
               "CCSpriteBatchNode only supports CCLabelArtFont as children"))
        return;
    // The node refuses a child that has a parent (logged there); it must not
    // join the batch for it either.
    if (child->getParent()) {
        CCNode::addChild(child, zOrder, tag);
        return;
    }
    CCNode::addChild(child, zOrder, tag);
    appendChild(label);
}

void CCArtFontBatchNode::appendChild(CCLabelArtFont* label) {
    if (!label) return;
    CCSpriteBatchNode* other = label->getBatchNode();
    if (other && other != this) other->removeSpriteFromAtlas(label);
    if (getDescendantsIndexBySprite(label) >= 0) return;
    m_bReorderChildDirty = true;
    label->setBatchNode(this);
    label->setDirty(true);
    m_descendants.push_back(label);
    // The label holds no quads here yet: it reports its count at the next
    // draw, which moves whoever follows it by then.
    label->m_nQuadCount = 0;
    label->m_bCountChanged = true;
    label->setAtlasIndex(m_pobTextureAtlas ? m_pobTextureAtlas->getTotalQuads() : 0);
    if (!m_bLoading && m_pCsprite && label->GetCsprite() != m_pCsprite) label->OnSpriteLoaded(m_pCsprite);
    CCArray* children = label->getChildren();
    if (!children) return;
    for (unsigned int i = 0; i < children->count(); ++i) {
        CCLabelArtFont* child = dynamic_cast<CCLabelArtFont*>(children->objectAtIndex(i));
        if (child)
            appendChild(child);
        else
            CCLog(kLogWarning, "CCArtFontBatchNode: a child of a label that is no CCLabelArtFont is not drawn");
    }
}

//   before   [ L: n0 ][ F1 ][ F2 ]        L now has n quads:
//   after    [ L: n      ][ F1 ][ F2 ]    every follower moves by
//                                         n + L's index - F1's index
void CCArtFontBatchNode::UpdateArtFontQuadsNum(CCLabelArtFont* label) {
    const int position = getDescendantsIndexBySprite(label);
    if (position < 0 || !m_pobTextureAtlas) return;
    const int64_t n = label->getQuadCount();
    const int64_t index = label->getAtlasIndex();
    int64_t needed;
    const size_t next = static_cast<size_t>(position) + 1;
    if (next < m_descendants.size()) {
        const int64_t shift = n + index - static_cast<int64_t>(m_descendants[next]->getAtlasIndex());
        for (size_t i = next; i < m_descendants.size(); ++i) {
            CCSprite* follower = m_descendants[i];
            follower->setAtlasIndex(static_cast<uint32_t>(static_cast<int64_t>(follower->getAtlasIndex()) + shift));
        }
        needed = static_cast<int64_t>(m_pobTextureAtlas->getTotalQuads()) + shift;
    } else {
        needed = index + n;
    }
    if (needed < 0) needed = 0;
    if (needed > CCTextureAtlas::kMaxCapacity) {
        CCLog(kLogError, "CCArtFontBatchNode: %lld quads are more than an atlas holds (%u)",
              static_cast<long long>(needed), CCTextureAtlas::kMaxCapacity);
        needed = CCTextureAtlas::kMaxCapacity;
    }
    const unsigned int total = static_cast<unsigned int>(needed);
    if (m_pobTextureAtlas->getCapacity() < total) m_pobTextureAtlas->resizeCapacity(total);
    // A label that shrank leaves quads past the end that no label owns.
    if (m_pobTextureAtlas->getTotalQuads() > total)
        m_pobTextureAtlas->removeQuadsAtIndex(total, m_pobTextureAtlas->getTotalQuads() - total);
}

// ------------------------------------------------------------ drawing

void CCArtFontBatchNode::draw() {
    if (m_bLoading || !m_pobTextureAtlas) return;
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    if (!Check(m_pShaderProgram != nullptr, "getShaderProgram()", "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    // By index: a transform update never changes the children.
    if (m_pChildren) {
        for (unsigned int i = 0; i < m_pChildren->count(); ++i)
            static_cast<CCNode*>(m_pChildren->objectAtIndex(i))->updateTransform();
    }
    if (m_pobTextureAtlas->getTotalQuads() == 0) return;
    ccGLBlendFunc(m_blendFunc.src, m_blendFunc.dst);
    m_pobTextureAtlas->drawQuads();
}

}  // namespace kite
