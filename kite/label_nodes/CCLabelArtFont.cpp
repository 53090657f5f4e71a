/*
 * Builds an art-font label from a csprite package that arrives through an asynchronous loader.
 * initWithSpriteFile starts the load, and ArtFontLoadCallback hands the finished package to
 * OnSpriteLoaded, which sets up the label's own texture atlas, texture and colour. AddContent and
 * changes to alignment, spacing, colour, opacity or atlas index mark the quads for rebuilding
 * rather than rebuilding them. BuildVertices lays the quads out later, from draw when the label
 * stands alone or from updateTransform when a batch node holds it. In a batch, updateTransform
 * moves the local quads into batch coordinates and writes them into the batch's atlas at the
 * label's index.
 */
#include "kite/label_nodes/CCLabelArtFont.h"

#include <cmath>
#include <cstring>

#include "kite/cocoa/CCAffineTransform.h"
#include "kite/label_nodes/CCArtFontBatchNode.h"
#include "kite/platform/CCCommon.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/textures/CCTextureAtlas.h"

namespace kite {

namespace {

// Logs the condition text and message on failure and returns the flag, so a caller can test and
// bail out in one line.
bool Check(bool ok, const char* condition, const char* message) {
    if (!ok) CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
    return ok;
}

// Applies the affine transform to x and y and keeps z; with a pure translation tx = 10, (1, 2, 0)
// becomes (11, 2, 0).
ccVertex3F Apply(const ccVertex3F& v, const CCAffineTransform& t) {
    return {t.a * v.x + t.c * v.y + t.tx, t.b * v.x + t.d * v.y + t.ty, v.z};
}

}  // namespace

// The atlas starts uninitialised; OnSpriteLoaded gives it a texture and a capacity once the
// package arrives.
CCLabelArtFont::CCLabelArtFont() {
    m_pAtlas = new CCTextureAtlas();
    setAnchorPoint(CCPoint(0, 0));
}

CCLabelArtFont::~CCLabelArtFont() {
    // Out of the batch while still a label: the batch takes out as many
    // quads as this label holds there, which a plain sprite would not know.
    if (m_pobBatchNode) m_pobBatchNode->removeSpriteFromAtlas(this);
    // The loader goes first, so a completion still pending cannot call OnSpriteLoaded on a label
    // being destroyed.
    DropLoader();
    DropCsprite();
    if (m_pAtlas) m_pAtlas->release();
    m_pAtlas = nullptr;
}

CCLabelArtFont* CCLabelArtFont::create() {
    CCLabelArtFont* label = new CCLabelArtFont();
    label->init();
    label->autorelease();
    return label;
}

// The label is autoreleased before initWithSpriteFile, so on a null file the null return leaves
// the pending autorelease to free it.
CCLabelArtFont* CCLabelArtFont::createWithSpriteFile(const char* file) {
    CCLabelArtFont* label = new CCLabelArtFont();
    label->init();
    label->autorelease();
    return label->initWithSpriteFile(file) ? label : nullptr;
}

// ------------------------------------------------------------ loading

bool CCLabelArtFont::initWithSpriteFile(const char* file) {
    if (!file) {
        CCLog(kLogError, "CCLabelArtFont::initWithSpriteFile: no file");
        return false;
    }
    // Cancels any earlier load, so only the latest file's package can reach OnSpriteLoaded.
    DropLoader();
    // The loader goes through the csprite manager, which is made on first use.
    m_pLoadManager = CCResCspriteManager::sharedCCResCspriteManger();
    // True here means only that the load started; whether the package is usable is known only in
    // OnSpriteLoaded.
    m_pLoader = new CCResCspriteLoader(file, new ArtFontLoadCallback(this), kLoadPriority);
    return true;
}

void CCLabelArtFont::DropLoader() {
    if (!m_pLoader) return;
    // A manager that is gone destroyed the loader's resource and its
    // pending listeners: the loader has nothing left to cancel or give
    // back, and deleting it would reach the manager.
    if (m_pLoadManager == CCResCspriteManager::existingManager()) delete m_pLoader;
    // Cleared in every case, so a second call does nothing.
    m_pLoader = nullptr;
}

void CCLabelArtFont::DropCsprite() {
    // The single reference is given back only while the manager recorded with it is still alive;
    // the pointer is cleared either way.
    if (m_pCsprite && m_pLoadManager == CCResCspriteManager::existingManager()) m_pCsprite->release();
    m_pCsprite = nullptr;
}

void ArtFontLoadCallback::OnPreparedCompleted(ResObj* object) {
    CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(object);
    // A null object, one that is not a csprite, or a callback without a label is ignored.
    if (csprite && m_pLabel) m_pLabel->OnSpriteLoaded(csprite);
}

void CCLabelArtFont::OnSpriteLoaded(CCResCsprite* csprite) {
    if (!csprite || !csprite->IsOk()) {
        CCLog(kLogError, "CCLabelArtFont: the package %s did not load; the label stays empty",
              csprite ? csprite->GetResName().c_str() : "(none)");
        return;
    }
    // The same package arriving again keeps its one reference; a new one is retained before the
    // old one is dropped, and the live manager is recorded with it.
    if (csprite != m_pCsprite) {
        csprite->retain();
        DropCsprite();
        m_pCsprite = csprite;
        m_pLoadManager = CCResCspriteManager::existingManager();
    }
    CCTexture2D* texture = csprite->GetFirstTexture2D();
    if (!texture) CCLog(kLogWarning, "CCLabelArtFont: %s has no texture; nothing is drawn", csprite->GetResName().c_str());
    // An atlas is initialised once; a later package gets a new one.
    if (m_pAtlas->getCapacity() != 0 || m_pAtlas->getQuadsReadOnly()) {
        m_pAtlas->release();
        m_pAtlas = new CCTextureAtlas();
    }
    // Capacity is the name count at arrival; BuildVertices grows it when names are added later.
    m_pAtlas->initWithTexture(texture, static_cast<unsigned int>(m_glyphNames.size()));
    // A batched sprite shows the batch's texture and takes no other.
    if (!m_pobBatchNode) setTexture(texture);
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    // Source factor one with one minus source alpha suits premultiplied alpha.
    m_sBlendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
    // Opacity tints the colour of a premultiplied texture, in a batch too
    // (where the sprite's own texture stays the batch's).
    m_bOpacityModifyRGB = texture && texture->hasPremultipliedAlpha();
    // Reapplied because the opacity-modifies-colour flag may just have changed with the texture.
    ApplyColour(m_sColorUnmodified);
    MarkRebuild();
    m_bCountChanged = true;
    // Names added before the package arrived get their content size only now.
    UpdateContentSizeAndOffset();
}

// ------------------------------------------------------------ content

void CCLabelArtFont::MarkRebuild() {
    m_bNeedRebuild = true;
    if (m_pobBatchNode) setDirty(true);
}

void CCLabelArtFont::AddContent(const char* name) {
    if (!name) {
        CCLog(kLogError, "CCLabelArtFont::AddContent: no name");
        return;
    }
    // The content size waits for the package while unloaded; OnSpriteLoaded computes it then.
    m_glyphNames.emplace_back(name);
    MarkRebuild();
    m_bCountChanged = true;
    if (IsLoaded()) UpdateContentSizeAndOffset();
}

void CCLabelArtFont::AddContent(const char* text, const char* prefix) {
    if (!text || !prefix) {
        CCLog(kLogError, "CCLabelArtFont::AddContent: no %s", text ? "prefix" : "text");
        return;
    }
    // Empty text adds no names but still marks a rebuild and a changed count.
    for (const char* c = text; *c; ++c) m_glyphNames.push_back(std::string(prefix) + *c);
    MarkRebuild();
    m_bCountChanged = true;
    if (IsLoaded()) UpdateContentSizeAndOffset();
}

void CCLabelArtFont::SetAlignType(AlignType type) {
    if (type != ALIGN_TOP && type != ALIGN_CENTER && type != ALIGN_BOTTOM) {
        CCLog(kLogError, "CCLabelArtFont::SetAlignType: no align type %d", static_cast<int>(type));
        return;
    }
    // An unchanged type returns early without marking a rebuild.
    if (type == m_eAlignType) return;
    m_eAlignType = type;
    MarkRebuild();
}

void CCLabelArtFont::SetHorzSpace(int space) {
    const float value = static_cast<float>(space);
    // The space is stored as a float, so a change smaller than the tolerance is treated as none.
    if (std::fabs(value - m_fHorzSpace) <= 0.001f) return;
    m_fHorzSpace = value;
    MarkRebuild();
}

float CCLabelArtFont::GetTop(float height) const {
    switch (m_eAlignType) {
        case ALIGN_BOTTOM:
            return height;
        case ALIGN_CENTER:
            // Height 31 centred gives trunc(15.5) = 15 as the top and 15 - 31 = -16 as the bottom.
            return std::trunc(height / 2);
        default:
            return 0;
    }
}

// Null at any missing step: no package, no animation of that name, or no first frame.
CCSpriteFrame* CCLabelArtFont::GlyphFrame(const std::string& name) const {
    CCAnimation* animation = m_pCsprite ? m_pCsprite->GetAnimationByName(name) : nullptr;
    CCAnimationFrame* first = animation ? animation->getAnimFrameByIndex(0) : nullptr;
    return first ? first->getSpriteFrame() : nullptr;
}

void CCLabelArtFont::UpdateContentSizeAndOffset() {
    float w = 0, h = 0;
    // Only names with a frame count, each with its width plus the space, the last one included;
    // widths 20 and 30 with space 2 give w = 54, and h is the tallest glyph.
    for (const std::string& name : m_glyphNames) {
        CCSpriteFrame* frame = GlyphFrame(name);
        if (!frame) continue;
        const CCSize& size = frame->getRectInPixels().size;
        w += size.width + m_fHorzSpace;
        if (size.height > h) h = size.height;
    }
    setContentSize(CCSize(w, h));
    // The offset places the box under the quads, which run from x = -w/2 and from the aligned top
    // downward.
    switch (m_eAlignType) {
        case ALIGN_TOP:
            m_obOffsetPosition = CCPoint(-w / 2, -h);
            break;
        case ALIGN_CENTER:
            m_obOffsetPosition = CCPoint(-w / 2, -h / 2);
            break;
        case ALIGN_BOTTOM:
            m_obOffsetPosition = CCPoint(-w / 2, 0);
            break;
    }
}

//   tl (left, top) ── tr (right, top)     u: rx / TW .. (rx + w) / TW
//   │                 │                   v: ry / TH at the top,
//   bl (left, bottom) br (right, bottom)      (ry + h) / TH at the bottom
void CCLabelArtFont::BuildVertices() {
    if (!IsLoaded() || !m_bNeedRebuild) return;
    // The quads are rebuilt from scratch, so the capacity is checked against the names before any
    // are written.
    m_pAtlas->removeAllQuads();
    const unsigned int wanted = static_cast<unsigned int>(m_glyphNames.size()) + m_pAtlas->getTotalQuads();
    if (m_pAtlas->getCapacity() < wanted && !m_pAtlas->resizeCapacity(wanted))
        CCLog(kLogError, "CCLabelArtFont: no room for %u glyphs; the label shows what fits", wanted);
    // Frames are gathered first so the total width is known before the first glyph is placed at
    // -w/2.
    std::vector<CCSpriteFrame*> frames;
    float w = 0;
    for (const std::string& name : m_glyphNames) {
        if (CCSpriteFrame* frame = GlyphFrame(name)) {
            frames.push_back(frame);
            w += frame->getRectInPixels().size.width + m_fHorzSpace;
        }
    }
    CCTextureBase* texture = m_pAtlas->getTexture();
    m_localQuads.clear();
    // Without a texture of positive size no quads are built and the local quads stay empty.
    if (texture && texture->getPixelsWide() > 0 && texture->getPixelsHigh() > 0) {
        const float tw = static_cast<float>(texture->getPixelsWide());
        const float th = static_cast<float>(texture->getPixelsHigh());
        const ccColor4B colour = {m_sColor.r, m_sColor.g, m_sColor.b, m_nOpacity};
        // With widths 20 and 30 and space 2, w = 54: the first glyph spans -27 to -7, the second
        // starts at -5 and spans -5 to 25.
        float x = -w / 2;
        for (CCSpriteFrame* frame : frames) {
            // When the atlas could not grow, glyphs beyond its capacity are left out.
            if (m_localQuads.size() >= m_pAtlas->getCapacity()) break;
            const CCRect& r = frame->getRectInPixels();
            const float top = GetTop(r.size.height);
            const float bottom = top - r.size.height;
            const float left = x;
            const float right = x + r.size.width;
            const float u0 = r.origin.x / tw, u1 = (r.origin.x + r.size.width) / tw;
            // v grows downward in the texture, so the rectangle's origin row maps to the quad's
            // top edge.
            const float v0 = r.origin.y / th, v1 = (r.origin.y + r.size.height) / th;
            ccV3F_C4B_T2F_Quad quad;
            quad.tl = {{left, top, 0}, colour, {u0, v0}};
            quad.bl = {{left, bottom, 0}, colour, {u0, v1}};
            quad.tr = {{right, top, 0}, colour, {u1, v0}};
            quad.br = {{right, bottom, 0}, colour, {u1, v1}};
            m_localQuads.push_back(quad);
            x = right + m_fHorzSpace;
        }
    }
    // Only built quads are written; an empty build leaves the atlas with none, since it was
    // cleared above.
    if (!m_localQuads.empty())
        m_pAtlas->updateQuads(m_localQuads.data(), 0, static_cast<unsigned int>(m_localQuads.size()));
    m_bNeedRebuild = false;
}

// ------------------------------------------------------------ colour

void CCLabelArtFont::ApplyColour(const ccColor3B& color) {
    // The colour as set is kept apart from the displayed one; with opacity 128, a red of 255 shows
    // as 128 * 255 / 255 = 128.
    m_sColor = m_sColorUnmodified = color;
    if (m_bOpacityModifyRGB) {
        const float opacity = static_cast<float>(m_nOpacity);
        m_sColor.r = static_cast<GLubyte>(opacity * color.r / 255);
        m_sColor.g = static_cast<GLubyte>(opacity * color.g / 255);
        m_sColor.b = static_cast<GLubyte>(opacity * color.b / 255);
    }
}

// The sprite's own setters would write the sprite's single quad into the
// batch's atlas at the label's index; the label's colours live in its quads.
void CCLabelArtFont::setOpacity(GLubyte opacity) {
    // An unchanged opacity returns early without marking a rebuild.
    if (opacity == m_nOpacity) return;
    m_nOpacity = opacity;
    ApplyColour(m_sColorUnmodified);
    MarkRebuild();
}

void CCLabelArtFont::setColor(const ccColor3B& color) {
    // Compared with the colour as set, not the displayed one, which opacity may have scaled.
    if (color.r == m_sColorUnmodified.r && color.g == m_sColorUnmodified.g && color.b == m_sColorUnmodified.b)
        return;
    ApplyColour(color);
    MarkRebuild();
}

// ------------------------------------------------------------ batch

ccV3F_C4B_T2F_Quad* CCLabelArtFont::getQuadPtr() { return m_pAtlas ? m_pAtlas->getQuads() : nullptr; }

void CCLabelArtFont::setAtlasIndex(uint32_t index) {
    m_uAtlasIndex = index;
    // The batch copy must be redone at the new index, which MarkRebuild requests by marking a
    // batched label dirty.
    MarkRebuild();
}

void CCLabelArtFont::setBatchNode(CCSpriteBatchNode* batchNode) {
    CCSprite::setBatchNode(batchNode);
    // Only the rebuild flag is set, since no batch is left to mark dirty.
    if (!batchNode) m_bNeedRebuild = true;
}

void CCLabelArtFont::updateTransform() {
    if (!Check(m_pobBatchNode != nullptr, "m_pobBatchNode",
               "updateTransform is only valid when CCSprite is being rendered using an CCSpriteBatchNode"))
        return;
    if (m_bDirty) {
        BuildVertices();
        // The count is what was built: names without an animation take no
        // quad, and the batch must not draw slots this label never wrote.
        const unsigned int built = static_cast<unsigned int>(m_localQuads.size());
        // The batch hears of a new count only when it changed; a batch that is not a
        // CCArtFontBatchNode is not told.
        if (m_bCountChanged || built != m_nQuadCount) {
            m_nQuadCount = built;
            if (CCArtFontBatchNode* batch = dynamic_cast<CCArtFontBatchNode*>(m_pobBatchNode))
                batch->UpdateArtFontQuadsNum(this);
            m_bCountChanged = false;
        }
        // A parent that is the batch, or no parent, adds no parent-sprite transform.
        const bool underBatch = !m_pParent || m_pParent == m_pobBatchNode;
        CCSprite* parentSprite = underBatch ? nullptr : dynamic_cast<CCSprite*>(m_pParent);
        ccV3F_C4B_T2F_Quad* quads = m_pAtlas->getQuadsReadOnly() ? m_pAtlas->getQuads() : nullptr;
        const unsigned int held = quads ? m_pAtlas->getTotalQuads() : 0;
        // A hidden label, or one whose parent sprite is hidden, has its vertices zeroed so its
        // slots in the batch draw nothing.
        if (!m_bVisible || (parentSprite && parentSprite->shouldBeHidden())) {
            for (unsigned int i = 0; i < held; ++i)
                quads[i].tl.vertices = quads[i].bl.vertices = quads[i].tr.vertices = quads[i].br.vertices = {0, 0, 0};
            m_bShouldBeHidden = true;
        } else {
            m_transformToBatch = nodeToParentTransform();
            if (parentSprite)
                m_transformToBatch = CCAffineTransformConcat(m_transformToBatch, parentSprite->getTransformToBatch());
            // The label's own atlas is overwritten with batch coordinates, which is why leaving
            // the batch forces a rebuild.
            for (unsigned int i = 0; i < held && i < m_localQuads.size(); ++i) {
                const ccV3F_C4B_T2F_Quad& local = m_localQuads[i];
                quads[i] = local;
                quads[i].tl.vertices = Apply(local.tl.vertices, m_transformToBatch);
                quads[i].bl.vertices = Apply(local.bl.vertices, m_transformToBatch);
                quads[i].tr.vertices = Apply(local.tr.vertices, m_transformToBatch);
                quads[i].br.vertices = Apply(local.br.vertices, m_transformToBatch);
            }
            m_bShouldBeHidden = false;
        }
        ++m_uDataID;
        CCTextureAtlas* batchAtlas = m_pobBatchNode->getTextureAtlas();
        // The copy never exceeds what the label's atlas holds; kNoAtlasIndex means the label has
        // no place in the batch yet.
        const unsigned int count = m_nQuadCount < held ? m_nQuadCount : held;
        if (batchAtlas && count && m_uAtlasIndex != kNoAtlasIndex) batchAtlas->updateQuads(quads, m_uAtlasIndex, count);
        m_bRecursiveDirty = false;
        setDirty(false);
    }
    // Children still get their transform update, dirty or not.
    CCNode::updateTransform();
}

// ------------------------------------------------------------ drawing

void CCLabelArtFont::draw() {
    if (m_pobBatchNode) return;  // the batch node draws it
    if (!IsLoaded() || !m_pAtlas) return;
    // A standalone label rebuilds lazily here; BuildVertices itself returns early when nothing
    // changed.
    if (m_bNeedRebuild) BuildVertices();
    ccGLEnable(static_cast<ccGLServerState>(m_eGLServerState));
    // Without a shader program nothing is drawn, after the log from Check.
    if (!Check(m_pShaderProgram != nullptr, "getShaderProgram()", "No shader program set for this node")) return;
    m_pShaderProgram->use();
    m_pShaderProgram->setUniformsForBuiltins();
    ccGLBlendFunc(m_sBlendFunc.src, m_sBlendFunc.dst);
    m_pAtlas->drawQuads();
}

}  // namespace kite
