/*
 * Draws one line of text as batched sprite quads cut from a glyph cache that is shared per font
 * name and integer size, and falls back to a single CCLabelTTF child when the text cannot go into
 * that cache. setString converts the text to UTF-16 and calls rebuild. rebuild first fills any
 * missing units into the cache through checkAndDealFontCache, then either lays out glyph sprites
 * through makeFontCacheNode and alignText, or swaps in the fallback. While m_pFallback is set,
 * child operations take the plain CCNode paths and most settings forward to the fallback. The
 * label keeps its own copies of the shadow and stroke settings so they can be applied again after
 * a change of mode. Font name and size changes only set m_bDirty, and the build itself happens in
 * visit.
 */
#include "kite/label_nodes/CCLabelFTC.h"

#include <algorithm>
#include <cstring>

#include "kite/actions/CCActionManager.h"
#include "kite/actions/sprite/CCActionStroke.h"
#include "kite/cocoa/CCArray.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/misc_nodes/CCFontCache.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/support/NumberCast.h"
#include "kite/support/ccUTF8.h"
#include "kite/textures/CCTextureAtlas.h"

namespace kite {

// Stored as the node's type name and passed to CCLabelTTF::TakeShadowOpacity as the caller's name.
const char* const CCLabelFTC::TypeName = "CCLabelFTC";

namespace {

// Glyphs are rendered bold into the cache; the fallback shows the text at
// the plain weight.
constexpr int kGlyphWeight = 700;
constexpr int kFallbackWeight = 0;

// Compares the three channels only. The effect setters use it to skip restarting an action when
// nothing changed.
bool SameColour(const ccColor3B& a, const ccColor3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Gives a vertex colour with only the glyph's cache channel at 255. Any other channel value,
// including 0, gives black. For example, channel 2 gives {0,255,0}.
ccColor3B ChannelTag(int channel) {
    switch (channel) {
        case 1:
            return ccColor3B{255, 0, 0};
        case 2:
            return ccColor3B{0, 255, 0};
        case 3:
            return ccColor3B{0, 0, 255};
        default:
            return ccColor3B{0, 0, 0};
    }
}

}  // namespace

CCLabelFTC::CCLabelFTC() { m_pszTypeName = TypeName; }

// The fallback is a plain child, so it is removed through CCNode. Each glyph sprite is then
// released once, matching the single retain taken in spareGlyph, whether or not it is still a
// child.
CCLabelFTC::~CCLabelFTC() {
    if (m_pFallback) {
        CCNode::removeChild(m_pFallback, true);
        m_pFallback = nullptr;
    }
    for (CCSprite* glyph : m_glyphSprites) glyph->release();
    delete m_pFontName;
    // Owned since setCurrentString, which takes arrays made with new[].
    delete[] m_pCurrentString;
}

// ------------------------------------------------------------ creation

CCLabelFTC* CCLabelFTC::create() {
    // Two-phase creation: a failed init deletes the raw object, and a successful one hands it to
    // the autorelease pool.
    CCLabelFTC* label = new CCLabelFTC();
    if (!label->init()) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

// This form centres horizontally, while the four-argument initWithString aligns left.
CCLabelFTC* CCLabelFTC::create(const char* text, const char* fontName, float fontSize, int fontWeight) {
    return create(text, fontName, fontSize, CCSizeZero, kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop,
                  fontWeight);
}

CCLabelFTC* CCLabelFTC::create(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment, int fontWeight) {
    return create(text, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop, fontWeight);
}

CCLabelFTC* CCLabelFTC::create(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment, int fontWeight) {
    CCLabelFTC* label = new CCLabelFTC();
    if (!label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment, fontWeight)) {
        delete label;
        return nullptr;
    }
    label->autorelease();
    return label;
}

// An empty text builds no glyphs, and the full initWithString ignores the weight.
bool CCLabelFTC::init() { return initWithString("", "Helvetica", 12, 0); }

bool CCLabelFTC::initWithString(const char* text, const char* fontName, float fontSize, int fontWeight) {
    return initWithString(text, fontName, fontSize, CCSizeZero, kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop,
                          fontWeight);
}

bool CCLabelFTC::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment, int fontWeight) {
    return initWithString(text, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop,
                          fontWeight);
}

// The dimensions and weight parameters are unnamed and unused, because alignText sets the content
// size from the glyphs. The name and size must be stored before setString, because rebuild looks
// up the cache by them.
bool CCLabelFTC::initWithString(const char* text, const char* fontName, float fontSize, const CCSize&,
                                CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment, int) {
    if (!CCSpriteBatchNode::init()) return false;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    // Deleting first lets a second init on the same object replace the name without leaking the
    // first string.
    delete m_pFontName;
    m_pFontName = new std::string(fontName ? fontName : "");
    m_fFontSize = fontSize;
    setString(text);
    return true;
}

CCObject* CCLabelFTC::clone(CCObject* into) { return into; }

// ------------------------------------------------------------ children
// A fallback is a plain node child, which the batch node would refuse (and
// which it must not batch): while it exists the plain node's operations
// apply.

void CCLabelFTC::addChild(CCNode* child) { addChild(child, child ? child->getZOrder() : 0, child ? child->getTag() : -1); }

// Takes the child's own tag, or -1 for null, and forwards to the three-argument form, which picks
// the base class by mode.
void CCLabelFTC::addChild(CCNode* child, int zOrder) { addChild(child, zOrder, child ? child->getTag() : -1); }

void CCLabelFTC::addChild(CCNode* child, int zOrder, int tag) {
    if (m_pFallback)
        CCNode::addChild(child, zOrder, tag);
    else
        CCSpriteBatchNode::addChild(child, zOrder, tag);
}

void CCLabelFTC::removeChild(CCNode* child, bool cleanup) {
    if (m_pFallback)
        CCNode::removeChild(child, cleanup);
    else
        CCSpriteBatchNode::removeChild(child, cleanup);
}

void CCLabelFTC::removeAllChildrenWithCleanup(bool cleanup) {
    if (m_pFallback)
        CCNode::removeAllChildrenWithCleanup(cleanup);
    else
        CCSpriteBatchNode::removeAllChildrenWithCleanup(cleanup);
}

void CCLabelFTC::reorderChild(CCNode* child, int zOrder) {
    if (m_pFallback)
        CCNode::reorderChild(child, zOrder);
    else
        CCSpriteBatchNode::reorderChild(child, zOrder);
}

// In fallback mode the position is ignored and the sprite joins as a plain child with its own
// z-order and tag.
void CCLabelFTC::insertChild(CCSprite* sprite, unsigned int position) {
    if (m_pFallback)
        CCNode::addChild(sprite, sprite ? sprite->getZOrder() : 0, sprite ? sprite->getTag() : -1);
    else
        CCSpriteBatchNode::insertChild(sprite, position);
}

void CCLabelFTC::draw() { CCSpriteBatchNode::draw(); }

// An invisible label returns before the dirty check, so a pending font change is built only once
// the label is shown again.
void CCLabelFTC::visit() {
    if (!isVisible()) return;
    // Only the fallback is visited here, inside the label's own transform, pushed and popped by
    // hand.
    if (m_pFallback) {
        kmGLPushMatrix();
        transform();
        m_pFallback->visit();
        kmGLPopMatrix();
        return;
    }
    // The flag is cleared before rebuilding, so the recursive visit below cannot start a second
    // build.
    if (m_bDirty) {
        m_bDirty = false;
        rebuild();
        // The rebuild may have fallen back.
        if (m_pFallback) {
            // The recursive call goes straight into the fallback branch above and recurses no
            // further.
            visit();
            return;
        }
    }
    CCSpriteBatchNode::visit();
}

GLubyte CCLabelFTC::getOpacity() {
    return m_pFallback ? m_pFallback->getOpacity() : CCSpriteBatchNode::getOpacity();
}

// Written to the batch node in both modes, so the value is still there when the label leaves
// fallback mode.
void CCLabelFTC::setOpacity(GLubyte opacity) {
    if (m_pFallback) m_pFallback->setOpacity(opacity);
    CCSpriteBatchNode::setOpacity(opacity);
}

// ------------------------------------------------------------ text

const char* CCLabelFTC::getString() { return m_pFallback ? m_pFallback->getString() : m_string.c_str(); }

// Does not rebuild: setString calls rebuild itself after handing over the new array.
void CCLabelFTC::setCurrentString(unsigned short* text) {
    delete[] m_pCurrentString;
    m_pCurrentString = text;
    increaseDataID();
}

// Null is ignored. An equal text is skipped only once a UTF-16 copy exists, so the first non-null
// text goes through even if it equals the initial empty m_string.
void CCLabelFTC::setString(const char* text) {
    if (!text) return;
    if (m_pCurrentString && m_string == text) return;
    m_string = text;
    setCurrentString(cc_utf8_to_utf16(text));
    rebuild();
}

// There are three outcomes. If every unit is cached, the glyphs are built and any fallback is
// dropped. If a unit failed and a fallback exists, only its text changes. If a unit failed and
// there is no fallback, a new fallback is made.
void CCLabelFTC::rebuild() {
    if (checkAndDealFontCache()) {
        // In a glyph-to-glyph rebuild the effect actions keep running; only after leaving a
        // fallback must they be started again, with force.
        const bool wasFallback = m_pFallback != nullptr;
        if (m_pFallback) {
            CCNode::removeChild(m_pFallback, true);
            m_pFallback = nullptr;
        }
        makeFontCacheNode();
        // The fallback took the effects along; they come back on the glyphs.
        if (wasFallback && m_bShadowEnabled) enableShadow(m_shadowColor, m_fShadowSize, m_fShadowOpacity, true);
        if (wasFallback && m_bStrokeEnabled) enableStroke(m_strokeColor, m_fStrokeSize, true);
        return;
    }
    if (m_pFallback) {
        m_pFallback->setString(m_string.c_str());
        return;
    }
    // Out of glyph mode: the glyph quads go, and with them what the effect
    // actions copied.
    CCSpriteBatchNode::removeAllChildrenWithCleanup(true);
    // Uses weight 0, while the glyphs are bold. If create fails, the label stays in glyph mode
    // with no children.
    CCLabelTTF* fallback = CCLabelTTF::create(m_string.c_str(), getFontName(), m_fFontSize, kFallbackWeight);
    if (!fallback) return;
    // The label's own effect actions stop here. The stored flags stay set, and the fallback gets
    // the same effects just below.
    stopActionByTag(kCCLabelShadowActionTag);
    stopActionByTag(kCCLabelStrokeActionTag);
    m_pFallback = fallback;
    CCNode::addChild(fallback, 0, fallback->getTag());
    fallback->setOpacity(getOpacity());
    if (m_bShadowEnabled) fallback->enableShadow(m_shadowColor, m_fShadowSize, m_fShadowOpacity, true);
    if (m_bStrokeEnabled) fallback->enableStroke(m_strokeColor, m_fStrokeSize, true);
}

// The shared manager is asked on every call; a label without a font name keys the cache by an
// empty string.
CCFontCache* CCLabelFTC::fontCache() {
    // A script's size may be NaN or far past an int: the cache key saturates.
    return CCFontCacheManager::SharedFontCacheManager()->GetFontCache(m_pFontName ? *m_pFontName : std::string(),
                                                                      SaturatingInt(m_fFontSize));
}

// Returns true once every UTF-16 unit of the current text is in the cache. Each missing unit is
// rendered as its own bold one-character CCLabelTTF, and the loop stops at the first unit that
// cannot be filled. For example, for "ab" with "a" already cached, only "b" is rendered.
bool CCLabelFTC::checkAndDealFontCache() {
    CCFontCache* cache = fontCache();
    if (!cache || !m_pCurrentString) return false;
    // Counts UTF-16 units up to the terminating zero, so a surrogate pair counts as two.
    const int count = cc_wcslen(m_pCurrentString);
    bool filled = false;
    bool ok = true;
    for (int i = 0; i < count; ++i) {
        const unsigned short unit = m_pCurrentString[i];
        if (cache->IsCache(unit)) continue;
        // A lone surrogate converts to nothing: an empty label that fits
        // nowhere, so the text falls back whole.
        char* utf8 = cc_utf16_to_utf8(&m_pCurrentString[i], 1, nullptr, nullptr);
        CCLabelTTF* glyph = CCLabelTTF::create(utf8 ? utf8 : "", getFontName(), m_fFontSize, kGlyphWeight);
        delete[] utf8;
        if (!glyph || !cache->FillToTexture(unit, glyph).ok) {
            ok = false;
            break;
        }
        filled = true;
    }
    // Also on failure: glyphs filled before it would otherwise stay blank
    // for any other label showing only them.
    if (filled) cache->RefreshTexture();
    if (!ok) return false;
    // After a fill, the old children are removed, so makeFontCacheNode finds none to reuse and
    // makes every glyph through spareGlyph. With nothing new filled, the last build's sprites can
    // be updated in place.
    if (filled) CCSpriteBatchNode::removeAllChildrenWithCleanup(true);
    return true;
}

// Child i, descendant i and quad i must all be m_glyphSprites[i], with atlas index i and no
// children of its own. The size test before the loop keeps the indexing in range.
unsigned int CCLabelFTC::reusableGlyphCount() {
    CCArray* children = getChildren();
    const unsigned int count = children ? children->count() : 0;
    if (count == 0 || count > m_glyphSprites.size() || count != m_descendants.size() || !m_pobTextureAtlas ||
        m_pobTextureAtlas->getTotalQuads() != count)
        return 0;
    for (unsigned int i = 0; i < count; ++i) {
        CCSprite* glyph = m_glyphSprites[i];
        if (children->objectAtIndex(i) != glyph || m_descendants[i] != glyph || glyph->getBatchNode() != this ||
            glyph->getTextureAtlas() != m_pobTextureAtlas || glyph->getAtlasIndex() != i ||
            glyph->getChildrenCount() != 0)
            return 0;
    }
    return count;
}

// A retain count of 1 means only m_glyphSprites holds the sprite. If initWithTexture fails, a
// fresh sprite is made instead. A replaced entry drops the label's reference, and the newcomer is
// retained once to balance the destructor or the trim.
CCSprite* CCLabelFTC::spareGlyph(unsigned int index, CCTexture2D* texture, const CCRect& rect) {
    // A sprite of an earlier build that left the label and that nobody
    // else holds is made new again; anything else gets a fresh sprite.
    if (index < m_glyphSprites.size()) {
        CCSprite* spare = m_glyphSprites[index];
        if (!spare->getParent() && !spare->getBatchNode() && spare->retainCount() == 1 &&
            spare->initWithTexture(texture, rect))
            return spare;
    }
    CCSprite* glyph = CCSprite::createWithTexture(texture, rect);
    if (!glyph) return nullptr;
    glyph->retain();
    if (index < m_glyphSprites.size()) {
        m_glyphSprites[index]->release();
        m_glyphSprites[index] = glyph;
    } else {
        m_glyphSprites.push_back(glyph);
    }
    return glyph;
}

// Assumes checkAndDealFontCache has cached every unit. For example, if the last build showed
// "hello" with 5 glyphs kept and the new text is "hi", glyphs 0 and 1 are retextured in place, and
// glyphs 4, 3 and 2 are removed in that order.
void CCLabelFTC::makeFontCacheNode() {
    CCFontCache* cache = fontCache();
    CCTexture2D* texture = cache ? cache->getTexture() : nullptr;
    // The glyph sprites of the last build, still children in their order
    // and in their quads, are set up again for the new text rather than
    // removed and made anew: a text change then costs no sprite and no
    // allocation. What else the label holds leaves, as at every build.
    CCTextureAtlas* held = getTextureAtlas();
    // The held atlas is reused only when it sits on the cache texture at exactly kGlyphCapacity;
    // otherwise a new one is made below.
    const bool keepAtlas =
        texture && held && held->getTexture() == texture && held->getCapacity() == kGlyphCapacity;
    unsigned int kept = keepAtlas ? reusableGlyphCount() : 0;
    // When nothing is reusable, every child goes, including sprites a caller added.
    if (kept == 0) CCSpriteBatchNode::removeAllChildrenWithCleanup(true);
    // Without a texture, units is 0, everything has already been removed, and the return below
    // leaves the label empty in glyph mode.
    const int units = texture && m_pCurrentString ? cc_wcslen(m_pCurrentString) : 0;
    // One atlas holds what 16-bit indices reach; glyphs past it would never
    // be drawn, so none is made for them (one line far wider than any
    // screen shows its start).
    const int count = std::min(units, static_cast<int>(CCTextureAtlas::kMaxCapacity));
    if (count < units)
        CCLog(kLogWarning, "CCLabelFTC: a text of %d units; the first %d are drawn", units, count);
    // Glyphs past the new text's end go, the last first, so no quad moves.
    while (kept > static_cast<unsigned int>(count)) CCSpriteBatchNode::removeChild(m_glyphSprites[--kept], true);
    if (!texture) return;
    const CCSize pixels = texture->getContentSizeInPixels();
    const float pw = pixels.width, ph = pixels.height;
    // The atlas of 24 quads on the cache texture, kept when the one held is
    // just that: making GL buffers again for every text would cost more than
    // the glyphs themselves.
    if (keepAtlas) {
        // What initialising again on the same atlas and texture comes to.
        m_blendFunc = {GL_ONE, GL_ONE_MINUS_SRC_ALPHA};
        updateBlendFunc();
    } else {
        // Clearing the held atlas first makes initWithTexture start from a new one sized
        // kGlyphCapacity.
        setTextureAtlas(nullptr);
        CCSpriteBatchNode::initWithTexture(texture, kGlyphCapacity);
    }
    // Set again only when it changed: the "u_color" lookup is a GL call.
    CCGLProgram* render = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_ChannelRenderAlpha);
    if (getShaderProgram() != render) setShaderProgram(render);
    // Must run before the loop, because it fills m_glyphInfos with one entry per unit, and count
    // never exceeds that.
    alignText(cache);
    float penX = 0;
    for (int i = 0; i < count; ++i) {
        const CCFontCache::FontInfo& info = m_glyphInfos[size_t(i)];
        const float x = float(info.x), y = float(info.y), w = float(info.width), h = float(info.height);
        const CCRect rect(x, y, w, h);
        const unsigned int at = static_cast<unsigned int>(i);
        CCSprite* glyph = nullptr;
        if (at < kept) {
            glyph = m_glyphSprites[at];
            glyph->setTextureRect(rect);
            glyph->setTag(i);
        } else {
            glyph = spareGlyph(at, texture, rect);
            // A sprite that cannot be made is skipped without advancing the pen, so the next glyph
            // takes its place.
            if (!glyph) continue;
        }
        glyph->setColor(ChannelTag(info.channel));
        glyph->setAnchorPoint(ccp(0, 0));
        glyph->setContentSize(CCSize(w, h));
        // UVs are normalised by the texture's pixel size, with v flipped. For a 16x20 glyph at
        // (32,0) in a 256x256 texture, u runs from 0.125 to 0.1875 and v from 1 to 0.921875.
        glyph->setTextureUV(x / pw, 1 - y / ph, (x + w) / pw, 1 - (y + h) / ph);
        glyph->setPosition(ccp(penX + m_fXOffset, m_fYOffset));
        penX += w;
        // Kept glyphs are already children in their quads; only new ones are added, at z 0 with
        // tag i.
        if (at >= kept) CCSpriteBatchNode::addChild(glyph, 0, i);
    }
    // Spares beyond one atlas's worth are not kept for a long text that
    // may never come back.
    const size_t keep = std::max(size_t(count), size_t(kGlyphCapacity));
    while (m_glyphSprites.size() > keep) {
        m_glyphSprites.back()->release();
        m_glyphSprites.pop_back();
    }
}

// Widths add up and the height is that of the tallest glyph. Each offset is the slack between the
// content size read back and the text's extent, and is zero when the text fills it.
void CCLabelFTC::alignText(CCFontCache* cache) {
    float total = 0, height = 0;
    const int count = cache && m_pCurrentString ? cc_wcslen(m_pCurrentString) : 0;
    // Looked up once here for the build and the moves that follow.
    m_glyphInfos.clear();
    for (int i = 0; i < count; ++i) {
        m_glyphInfos.push_back(cache->GetSingleFontInfo(m_pCurrentString[i]));
        const CCFontCache::FontInfo& info = m_glyphInfos.back();
        total += float(info.width);
        height = std::max(height, float(info.height));
    }
    setContentSize(CCSize(total, height));
    const CCSize size = getContentSize();
    switch (m_hAlignment) {
        case kCCTextAlignmentCenter:
            m_fXOffset = total < size.width ? (size.width - total) * 0.5f : 0;
            break;
        case kCCTextAlignmentRight:
            m_fXOffset = total < size.width ? size.width - total : 0;
            break;
        default:
            m_fXOffset = 0;
    }
    switch (m_vAlignment) {
        case kCCVerticalTextAlignmentCenter:
            m_fYOffset = height < size.height ? (size.height - height) * 0.5f : 0;
            break;
        case kCCVerticalTextAlignmentTop:
            m_fYOffset = height < size.height ? size.height - height : 0;
            break;
        default:
            m_fYOffset = 0;
    }
}

// Recomputes alignment and moves the existing children without rebuilding. A child whose tag lies
// outside the text's indices, such as a negative tag, stays where it is.
void CCLabelFTC::moveGlyphs() {
    alignText(fontCache());
    // Every unit's pen position first, then one walk over the children: a
    // lookup by tag per unit would walk them once a unit.
    std::vector<float> pens(m_glyphInfos.size());
    float penX = 0;
    for (size_t i = 0; i < m_glyphInfos.size(); ++i) {
        pens[i] = penX;
        penX += float(m_glyphInfos[i].width);
    }
    CCArray* children = getChildren();
    if (!children) return;
    std::vector<bool> moved(pens.size(), false);
    for (CCObject* object : *children) {
        CCNode* glyph = static_cast<CCNode*>(object);
        const int tag = glyph->getTag();
        // The first child of a tag moves, as a lookup by tag would find it.
        if (tag < 0 || static_cast<size_t>(tag) >= pens.size() || moved[size_t(tag)]) continue;
        moved[size_t(tag)] = true;
        glyph->setPosition(ccp(pens[size_t(tag)] + m_fXOffset, m_fYOffset));
    }
}

// ------------------------------------------------------------ settings

void CCLabelFTC::setFontName(const char* fontName, bool update) {
    // In fallback mode only the fallback's name changes.
    if (m_pFallback) {
        m_pFallback->setFontName(fontName, update);
        return;
    }
    const char* given = fontName ? fontName : "";
    if (m_pFontName && *m_pFontName == given) return;
    delete m_pFontName;
    m_pFontName = new std::string(given);
    // Only marks the label dirty, so several changes cost one build at the next visit. With empty
    // text or update false, nothing is scheduled.
    if (!m_string.empty() && update) m_bDirty = true;
}

const char* CCLabelFTC::getFontName() {
    if (m_pFallback) return m_pFallback->getFontName();
    return m_pFontName ? m_pFontName->c_str() : "";
}

void CCLabelFTC::setFontSize(float fontSize, bool update) {
    if (m_pFallback) {
        m_pFallback->setFontSize(fontSize, update);
        return;
    }
    // An exact float comparison: any different value, even a tiny one, schedules a rebuild.
    if (fontSize == m_fFontSize) return;
    m_fFontSize = fontSize;
    if (!m_string.empty() && update) m_bDirty = true;
}

float CCLabelFTC::getFontSize() { return m_pFallback ? m_pFallback->getFontSize() : m_fFontSize; }

// Stored in both modes so it applies after leaving the fallback. In glyph mode the glyphs move at
// once, and update is ignored.
void CCLabelFTC::setHorizontalAlignment(CCTextAlignment alignment, bool update) {
    m_hAlignment = alignment;
    if (m_pFallback) {
        m_pFallback->setHorizontalAlignment(alignment, update);
        return;
    }
    moveGlyphs();
}

CCTextAlignment CCLabelFTC::getHorizontalAlignment() {
    return m_pFallback ? m_pFallback->getHorizontalAlignment() : m_hAlignment;
}

void CCLabelFTC::setVerticalAlignment(CCVerticalTextAlignment alignment, bool update) {
    m_vAlignment = alignment;
    if (m_pFallback) {
        m_pFallback->setVerticalAlignment(alignment, update);
        return;
    }
    moveGlyphs();
}

CCVerticalTextAlignment CCLabelFTC::getVerticalAlignment() {
    return m_pFallback ? m_pFallback->getVerticalAlignment() : m_vAlignment;
}

// The second flag is ignored. The node colour changes at once in both modes.
void CCLabelFTC::setFontFillColor(const ccColor3B& color, bool) {
    if (m_pFallback) m_pFallback->setColor(color);
    setColor(color);
}

// Schedules a full rebuild at the next visit.
void CCLabelFTC::updateTexture(bool) { m_bDirty = true; }

// Each of these getters returns the fallback's value while it exists, and the stored one
// otherwise.
bool CCLabelFTC::getShadowEnable() { return m_pFallback ? m_pFallback->getShadowEnable() : m_bShadowEnabled; }
ccColor3B CCLabelFTC::getShadowColor() { return m_pFallback ? m_pFallback->getShadowColor() : m_shadowColor; }
float CCLabelFTC::getShadowOpacity() { return m_pFallback ? m_pFallback->getShadowOpacity() : m_fShadowOpacity; }
float CCLabelFTC::getShadowSize() { return m_pFallback ? m_pFallback->getShadowSize() : m_fShadowSize; }
bool CCLabelFTC::getStrokeEnable() { return m_pFallback ? m_pFallback->getStrokeEnable() : m_bStrokeEnabled; }
ccColor3B CCLabelFTC::getStrokeColor() { return m_pFallback ? m_pFallback->getStrokeColor() : m_strokeColor; }
float CCLabelFTC::getStrokeSize() { return m_pFallback ? m_pFallback->getStrokeSize() : m_fStrokeSize; }

void CCLabelFTC::setShadowColor(const ccColor3B& color) {
    if (m_pFallback) m_pFallback->setShadowColor(color);
    m_shadowColor = color;
    increaseDataID();
}

void CCLabelFTC::setShadowOpacity(float opacity) {
    // Put through the same TakeShadowOpacity check as enableShadow, with the current value passed
    // alongside, before it is stored.
    m_fShadowOpacity = CCLabelTTF::TakeShadowOpacity(TypeName, opacity, m_fShadowOpacity);
    if (m_pFallback) m_pFallback->setShadowOpacity(m_fShadowOpacity);
    increaseDataID();
}

void CCLabelFTC::setShadowSize(float size) {
    if (m_pFallback) m_pFallback->setShadowSize(size);
    m_fShadowSize = size;
    increaseDataID();
}

// Only stored; unlike the shadow setters, this one leaves the data ID alone.
void CCLabelFTC::setStrokeColor(const ccColor3B& color) {
    if (m_pFallback) m_pFallback->setStrokeColor(color);
    m_strokeColor = color;
}

void CCLabelFTC::setStrokeSize(float size) {
    if (m_pFallback) m_pFallback->setStrokeSize(size);
    m_fStrokeSize = size;
}

// ------------------------------------------------------------ effects

void CCLabelFTC::enableShadow(const ccColor3B& color, float size, float opacity, bool force) {
    // A script's opacity may be NaN or far outside 0..1, which the alpha
    // below could not take.
    opacity = CCLabelTTF::TakeShadowOpacity(TypeName, opacity, m_fShadowOpacity);
    // Both values are taken before the stores below, because the comparison needs the old
    // settings. An unchanged, already enabled shadow keeps its action unless force is set.
    const bool wasEnabled = m_bShadowEnabled;
    const bool same = SameColour(color, m_shadowColor) && size == m_fShadowSize && opacity == m_fShadowOpacity;
    m_shadowColor = color;
    m_fShadowOpacity = opacity;
    m_fShadowSize = size;
    m_bShadowEnabled = true;
    // Settings are recorded first, even in fallback mode, so rebuild can apply them to the glyphs
    // later.
    if (m_pFallback) {
        m_pFallback->enableShadow(color, size, opacity, force);
        return;
    }
    if (m_string.empty()) return;
    if (same && wasEnabled && !force) return;
    // At most one shadow action runs, because the old one is stopped by tag before the new one
    // starts.
    stopActionByTag(kCCLabelShadowActionTag);
    CCActionShadow* shadow = CCActionShadow::create(this);
    shadow->setTag(kCCLabelShadowActionTag);
    shadow->setShadowWidth(size);
    shadow->setShadowColor(ccc4(color.r, color.g, color.b, CCLabelTTF::ShadowAlpha(opacity)));
    runAction(shadow);
}

// stopAction reaches only the fallback; in glyph mode the action is stopped either way.
void CCLabelFTC::disableShadow(bool stopAction) {
    m_bShadowEnabled = false;
    if (m_pFallback)
        m_pFallback->disableShadow(stopAction);
    else
        stopActionByTag(kCCLabelShadowActionTag);
}

// Enabling restarts the action with force from the stored settings, so it also runs when they are
// unchanged.
void CCLabelFTC::setShadowEnable(bool enable) {
    m_bShadowEnabled = enable;
    if (m_pFallback) {
        m_pFallback->setShadowEnable(enable);
        return;
    }
    if (enable)
        enableShadow(m_shadowColor, m_fShadowSize, m_fShadowOpacity, true);
    else
        disableShadow(true);
}

// Unlike the shadow, the stroke has no opacity check: its colour alpha is fixed at 255.
void CCLabelFTC::enableStroke(const ccColor3B& color, float size, bool force) {
    const bool wasEnabled = m_bStrokeEnabled;
    const bool same = SameColour(color, m_strokeColor) && size == m_fStrokeSize;
    m_strokeColor = color;
    m_fStrokeSize = size;
    m_bStrokeEnabled = true;
    if (m_pFallback) {
        m_pFallback->enableStroke(color, size, force);
        return;
    }
    if (m_string.empty()) return;
    if (same && wasEnabled && !force) return;
    stopActionByTag(kCCLabelStrokeActionTag);
    CCActionStroke* stroke = CCActionStroke::create(this);
    stroke->setTag(kCCLabelStrokeActionTag);
    // The stroke takes the label's opacity at the moment it starts.
    stroke->setOpacity(getOpacity());
    stroke->setStrokeWidth(size);
    stroke->setStrokeColor(ccc4(color.r, color.g, color.b, 255));
    runAction(stroke);
}

void CCLabelFTC::disableStroke(bool stopAction) {
    m_bStrokeEnabled = false;
    if (m_pFallback)
        m_pFallback->disableStroke(stopAction);
    else
        stopActionByTag(kCCLabelStrokeActionTag);
}

// This branch is reached only without a fallback, so getStrokeColor and getStrokeSize return the
// stored values.
void CCLabelFTC::setStrokeEnable(bool enable) {
    if (m_pFallback) {
        m_pFallback->setStrokeEnable(enable);
        return;
    }
    if (enable)
        enableStroke(getStrokeColor(), getStrokeSize(), true);
    else
        disableStroke(true);
}

}  // namespace kite
