#include "kite/actions/sprite/CCActionStroke.h"

#include <GLES2/gl2.h>

#include <cmath>

#include "kite/actions/ActionCopy.h"
#include "kite/label_nodes/CCLabelFTC.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/textures/CCTextureAtlas.h"

namespace kite {

namespace {

const GLubyte kStrokeAlpha = 178;
const GLubyte kShadowAlpha = 127;
const unsigned int kStrokeCapacity = 8;
const unsigned int kShadowCapacity = 4;

bool SameColour(const ccColor4B& a, const ccColor4B& b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// (opacity / 255)^2 x base, in float, cut toward zero.
GLubyte EffectiveAlpha(GLubyte opacity, GLubyte base) {
    const float share = static_cast<float>(opacity) / 255.0f;
    return static_cast<GLubyte>(static_cast<int>(share * share * static_cast<float>(base)));
}

void SetQuadColour(ccV3F_C4B_T2F_Quad* quad, const ccColor4B& colour) {
    quad->tl.colors = colour;
    quad->bl.colors = colour;
    quad->tr.colors = colour;
    quad->br.colors = colour;
}

void MoveQuad(ccV3F_C4B_T2F_Quad* quad, float dx, float dy) {
    for (ccV3F_C4B_T2F* v : {&quad->tl, &quad->bl, &quad->tr, &quad->br}) {
        v->vertices.x += dx;
        v->vertices.y += dy;
    }
}

// Detaches the effect node and lets go of it.
void DropEffectNode(CCSpriteBatchNode*& node, bool& attached) {
    attached = false;
    if (!node) return;
    CCSpriteBatchNode* dropped = node;
    node = nullptr;
    if (dropped->getParent()) dropped->removeFromParent();
    dropped->release();
}

// What every rebuild does first. A node taken from its parent since the
// last attach is let go (a new one is made); then false when nothing has
// changed since the last rebuild.
bool NeedsRebuild(CCSpriteBatchNode*& node, bool& attached, CCNode* parent, bool dirty, uint32_t dataID,
                  uint32_t lastDataID) {
    if (node && attached && node->getParent() != parent) DropEffectNode(node, attached);
    return dirty || !node || dataID != lastDataID;
}

// The effect node on the texture, made with the capacity when there is
// none and grown to it when smaller; false (logged) when it has no atlas
// of that room to write into.
bool EffectNodeFor(CCSpriteBatchNode*& node, CCTexture2D* texture, unsigned int capacity) {
    if (!node) {
        node = CCSpriteBatchNode::createWithTexture(texture, capacity);
        if (!node) return false;
        node->retain();
    } else if (node->getTexture() != texture) {
        node->setTexture(texture);
    }
    CCTextureAtlas* atlas = node->getTextureAtlas();
    if (!atlas || (atlas->getCapacity() < capacity && !atlas->resizeCapacity(capacity))) {
        CCLog(kLogError, "view-mode effect: no atlas of %u quads for the effect; nothing drawn", capacity);
        return false;
    }
    return true;
}

// Lays the effect node over the source's own space (it is drawn inside the
// source's transform, so at the origin: the source's position would count
// twice) and attaches it to the parent at the z-order; a parent that
// refuses it (a batched sprite takes only sprites) leaves it unattached
// until the source changes.
void PlaceEffectNode(CCSpriteBatchNode* node, bool& attached, CCNode* source, CCNode* parent, int zOrder) {
    node->setContentSize(source->getContentSize());
    node->setAnchorPoint(CCPoint(0, 0));
    node->setPosition(CCPoint(0, 0));
    node->setScaleX(source->getScaleX());
    node->setScaleY(source->getScaleY());
    node->setRotationX(source->getRotationX());
    node->setRotationY(source->getRotationY());
    if (node->getParent() != parent) {
        if (node->getParent()) node->removeFromParent();
        parent->addChild(node, zOrder);
    }
    attached = node->getParent() == parent;
}

}  // namespace

// ------------------------------------------------------------ CCActionStroke

CCActionStroke::CCActionStroke()
    : m_pEffectNode(nullptr),
      m_nZOrder(-10),
      m_fWidth(1.0f),
      m_nBaseAlpha(kStrokeAlpha),
      m_tColor(ccc4(255, 0, 0, 255)),
      m_pSourceNode(nullptr),
      m_bDirty(false),
      m_uLastDataID(0),
      m_nOpacity(255),
      m_bAttached(false),
      m_pSprite(nullptr),
      m_pLabel(nullptr) {}

CCActionStroke::~CCActionStroke() { DropEffectNode(m_pEffectNode, m_bAttached); }

CCActionStroke* CCActionStroke::create(CCNode* pNode) {
    CCActionStroke* action = new CCActionStroke();
    action->m_pSourceNode = pNode;
    action->autorelease();
    return action;
}

CCObject* CCActionStroke::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCActionStroke* copy = ActionCopyTarget<CCActionStroke>(pZone, made);
    copy->m_pSourceNode = m_pSourceNode;
    copy->setStrokeColor(m_tColor);
    copy->setStrokeWidth(m_fWidth);
    copy->setStrokeZOrder(m_nZOrder);
    CCAction::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCActionStroke::startWithTarget(CCNode* pTarget) {
    CCAction::startWithTarget(pTarget);
    m_pSprite = dynamic_cast<CCSprite*>(getOriginalTarget());
    m_pLabel = m_pSprite ? nullptr : dynamic_cast<CCLabelFTC*>(getOriginalTarget());
}

void CCActionStroke::stop() {
    DropEffectNode(m_pEffectNode, m_bAttached);
    m_pSprite = nullptr;
    m_pLabel = nullptr;
    CCAction::stop();
}

void CCActionStroke::step(float dt) {
    (void)dt;
    static const Offset kOffsets[] = {{-1, 1}, {0, 1}, {1, 1}, {1, 0}, {1, -1}, {0, -1}, {-1, -1}, {-1, 0}};
    if (m_pSprite)
        runForCSprite(m_pSprite, kOffsets, 8, kStrokeCapacity, m_nBaseAlpha);
    else if (m_pLabel)
        runForBatchNode(m_pLabel, kOffsets, 8, false);
}

void CCActionStroke::runForBatchNode(CCLabelFTC* label, const Offset* offsets, unsigned int count, bool shadow) {
    CCTexture2D* texture = label->getTexture();
    if (!texture) return;
    CCNode* perNode = label->getPerNode();
    if (!NeedsRebuild(m_pEffectNode, m_bAttached, perNode, m_bDirty, label->getDataID(), m_uLastDataID)) return;
    CCTextureAtlas* glyphs = label->getTextureAtlas();
    if (!glyphs) return;
    const unsigned int n = glyphs->getTotalQuads();
    // Never below one quad: an atlas of none cannot be made. A longer text
    // gets room before anything is written; a shorter one leaves no stale
    // copies behind, the atlas holding exactly the copies.
    const unsigned int needed = count * n > 0 ? count * n : 1;
    if (!EffectNodeFor(m_pEffectNode, texture, needed)) return;
    CCTextureAtlas* atlas = m_pEffectNode->getTextureAtlas();
    m_pEffectNode->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_ChannelRenderAlpha));
    m_pEffectNode->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});
    // Not drawn on this path (the glyph coverage is the alpha); kept so a
    // change of opacity rebuilds as it does for a sprite.
    m_tColor.a = EffectiveAlpha(m_nOpacity, m_nBaseAlpha);

    // The glyphs' quads are rewritten lazily, at the label's draw; a step
    // runs before it, so bring them up to date first or every copy would
    // stand where a new glyph's quad starts out.
    for (CCSprite* glyph : label->getDescendantList()) {
        if (glyph->getParent() == label)
            glyph->updateTransform();
        else
            glyph->updateAbsoluteTransform();
    }
    atlas->removeAllQuads();
    const ccV3F_C4B_T2F_Quad* quads = glyphs->getQuadsReadOnly();
    for (unsigned int i = 0; i < n; ++i) {
        for (unsigned int k = 0; k < count; ++k) {
            ccV3F_C4B_T2F_Quad copy = quads[i];
            MoveQuad(&copy, offsets[k].x * m_fWidth, offsets[k].y * m_fWidth);
            atlas->updateQuad(&copy, i * count + k);
        }
    }

    m_pEffectNode->setColor(ccColor3B{m_tColor.r, m_tColor.g, m_tColor.b});
    m_pEffectNode->ignoreAnchorPointForPosition(label->isIgnoreAnchorPointForPosition());
    // The shadow keeps the node's own z-order; the stroke goes under it.
    PlaceEffectNode(m_pEffectNode, m_bAttached, label, perNode, shadow ? m_pEffectNode->getZOrder() : -1);
    m_bDirty = false;
    m_uLastDataID = label->getDataID();
}

void CCActionStroke::runForCSprite(CCSprite* sprite, const Offset* offsets, unsigned int count,
                                   unsigned int capacity, GLubyte baseAlpha) {
    CCTexture2D* texture = sprite->getTexture();
    if (!texture) return;
    if (!NeedsRebuild(m_pEffectNode, m_bAttached, sprite, m_bDirty, sprite->getDataID(), m_uLastDataID)) return;
    if (!EffectNodeFor(m_pEffectNode, texture, capacity)) return;
    m_pEffectNode->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureA8Color));
    m_pEffectNode->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA});

    const ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    m_tColor.a = EffectiveAlpha(m_nOpacity, baseAlpha);
    CCTextureAtlas* atlas = m_pEffectNode->getTextureAtlas();
    for (unsigned int i = 0; i < count; ++i) {
        ccV3F_C4B_T2F_Quad copy = quad;
        MoveQuad(&copy, offsets[i].x * m_fWidth, offsets[i].y * m_fWidth);
        SetQuadColour(&copy, m_tColor);
        atlas->updateQuad(&copy, i);
    }
    PlaceEffectNode(m_pEffectNode, m_bAttached, sprite, sprite, m_nZOrder);
    m_bDirty = false;
    m_uLastDataID = sprite->getDataID();
}

void CCActionStroke::setOpacity(GLubyte opacity) {
    if (opacity == m_nOpacity) return;
    m_nOpacity = opacity;
    m_bDirty = true;
}

void CCActionStroke::setEffectColor(const ccColor4B& color) {
    ccColor4B stored = color;
    stored.a = m_nBaseAlpha;
    if (SameColour(stored, m_tColor)) return;
    m_tColor = stored;
    m_bDirty = true;
}

void CCActionStroke::setEffectWidth(float width) {
    // Half a unit or less does not show; not a number never counts.
    if (!(std::fabs(width - m_fWidth) > 0.5f)) return;
    m_fWidth = width;
    m_bDirty = true;
}

void CCActionStroke::setStrokeColor(const ccColor4B& color) { setEffectColor(color); }

void CCActionStroke::setStrokeWidth(float width) { setEffectWidth(width); }

void CCActionStroke::setStrokeZOrder(int zOrder) {
    m_nZOrder = zOrder;
    if (m_pEffectNode) m_pEffectNode->setZOrder(zOrder);
}

// ------------------------------------------------------------ CCActionShadow

CCActionShadow::CCActionShadow() : m_nShadowAlpha(kShadowAlpha) {}

CCActionShadow* CCActionShadow::create(CCNode* pNode) {
    CCActionShadow* action = new CCActionShadow();
    action->m_pSourceNode = pNode;
    action->autorelease();
    return action;
}

CCObject* CCActionShadow::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCActionShadow* copy = ActionCopyTarget<CCActionShadow>(pZone, made);
    copy->m_pSourceNode = m_pSourceNode;
    copy->setShadowColor(m_tColor);
    copy->setShadowWidth(m_fWidth);
    copy->setStrokeZOrder(m_nZOrder);
    CCAction::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCActionShadow::step(float dt) {
    (void)dt;
    static const Offset kOffsets[] = {{0, -1}, {1, 0}, {1, -1}};
    if (m_pSprite)
        runForCSprite(m_pSprite, kOffsets, 3, kShadowCapacity, m_nShadowAlpha);
    else if (m_pLabel)
        runForBatchNode(m_pLabel, kOffsets, 3, true);
}

void CCActionShadow::setOpacity(GLubyte opacity) { CCActionStroke::setOpacity(opacity); }

// ------------------------------------------------------------ CCActionHighlight

CCActionHighlight::CCActionHighlight()
    : m_pEffectNode(nullptr),
      m_tColor(ccc4(255, 255, 255, 250)),
      m_nZOrder(100),
      m_bDirty(true),
      m_pSourceNode(nullptr),
      m_uLastDataID(0),
      m_bAttached(false),
      m_pSprite(nullptr) {}

CCActionHighlight::~CCActionHighlight() { DropEffectNode(m_pEffectNode, m_bAttached); }

CCActionHighlight* CCActionHighlight::create(CCNode* pNode) {
    CCActionHighlight* action = new CCActionHighlight();
    action->m_pSourceNode = pNode;
    action->autorelease();
    return action;
}

CCObject* CCActionHighlight::copyWithZone(CCZone* pZone) {
    CCZone* made;
    CCActionHighlight* copy = ActionCopyTarget<CCActionHighlight>(pZone, made);
    copy->m_pSourceNode = m_pSourceNode;
    copy->setHighlightZOrder(m_nZOrder);
    copy->setHighlightColor(m_tColor);
    CCAction::copyWithZone(pZone);
    delete made;
    return copy;
}

void CCActionHighlight::startWithTarget(CCNode* pTarget) {
    CCAction::startWithTarget(pTarget);
    m_pSprite = dynamic_cast<CCSprite*>(getOriginalTarget());
}

void CCActionHighlight::stop() {
    DropEffectNode(m_pEffectNode, m_bAttached);
    m_pSprite = nullptr;
    CCAction::stop();
}

void CCActionHighlight::step(float dt) {
    (void)dt;
    CCSprite* sprite = m_pSprite;
    if (!sprite) return;
    CCTexture2D* texture = sprite->getTexture();
    if (!texture) return;
    if (!NeedsRebuild(m_pEffectNode, m_bAttached, sprite, m_bDirty, sprite->getDataID(), m_uLastDataID)) return;
    if (!EffectNodeFor(m_pEffectNode, texture, 1)) return;
    // The batch node's own program; the copy is added onto what lies below.
    m_pEffectNode->setBlendFunc(ccBlendFunc{GL_SRC_ALPHA, GL_ONE});
    ccV3F_C4B_T2F_Quad quad = sprite->getQuad();
    SetQuadColour(&quad, m_tColor);
    m_pEffectNode->getTextureAtlas()->updateQuad(&quad, 0);
    PlaceEffectNode(m_pEffectNode, m_bAttached, sprite, sprite, m_nZOrder);
    m_bDirty = false;
    m_uLastDataID = sprite->getDataID();
}

void CCActionHighlight::setHighlightColor(const ccColor4B& color) {
    if (SameColour(color, m_tColor)) return;
    m_tColor = color;
    m_bDirty = true;
}

void CCActionHighlight::setHighlightZOrder(int zOrder) {
    m_nZOrder = zOrder;
    if (m_pEffectNode) m_pEffectNode->setZOrder(zOrder);
}

// ------------------------------------------------------------ CCActionBlackWhite

CCActionBlackWhite* CCActionBlackWhite::create(CCNode* pNode) {
    (void)pNode;
    return nullptr;
}

}  // namespace kite
