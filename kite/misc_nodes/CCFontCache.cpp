/*
 * Packs glyph bitmaps into one RGBA render texture per font name and size, with each of the four
 * colour channels filled by its own RectFiller. FillToTexture places a glyph sprite in the first
 * channel with room, records its rect in m_glyphs and adds the sprite as a child tagged with that
 * channel. RefreshTexture later draws those pending children into the texture through a colour
 * mask for their channel and then removes them. The manager is a singleton made on first use,
 * keyed by name and size, and it remembers its last answer.
 */
#include "kite/misc_nodes/CCFontCache.h"

#include <GLES2/gl2.h>

#include <cstdio>

#include "kite/cocoa/CCArray.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/support/CCProfiling.h"

namespace kite {

namespace {

// Profiling block name that wraps each FillToTexture call.
const char* const kFillTimer = "test_render_cache_fillTo";

// The side of caches the manager makes; tests shrink it to fill a cache
// with a few glyphs.
int g_cacheSide = 1024;

// Made by the first SharedFontCacheManager call; released and nulled by PurgeFontCacheManager.
CCFontCacheManager* g_manager = nullptr;

// What each channel's write may touch: the other three keep their glyphs.
void MaskFor(int channel) {
    // Channel 0 writes alpha, 1 red, 2 green and 3 blue; for example, channel 2 gives
    // glColorMask(false, true, false, false).
    glColorMask(channel == 1, channel == 2, channel == 3, channel == 0);
}

}  // namespace

CCFontCache::CCFontCache() = default;

CCFontCache::~CCFontCache() {
    for (RectFiller*& filler : m_fillers) {
        delete filler;
        filler = nullptr;
    }
}

// fontSize is not used; each filler is set up with the full texture size, so every channel has the
// whole area.
CCFontCache* CCFontCache::create(int width, int height, int fontSize) {
    (void)fontSize;
    CCFontCache* cache = new CCFontCache();
    if (!cache->initWithWidthAndHeight(width, height, kCCTexture2DPixelFormat_RGBA8888, 0)) {
        delete cache;
        return nullptr;
    }
    cache->setAutoDraw(true);
    for (RectFiller*& filler : cache->m_fillers) {
        filler = new RectFiller();
        filler->Init(width, height);
    }
    cache->autorelease();
    return cache;
}

const char* CCFontCache::GetAlphaShaderName(int channel) {
    switch (channel) {
        case 1:
            return kCCShader_ChannelWriteAlpha2;
        case 2:
            return kCCShader_ChannelWriteAlpha3;
        case 3:
            return kCCShader_ChannelWriteAlpha4;
        default:
            return kCCShader_ChannelWriteAlpha1;
    }
}

CCFontCache::FontInfo CCFontCache::GetSingleFontInfo(unsigned short unit) const {
    auto it = m_glyphs.find(unit);
    // A miss answers a FontInfo whose first field has all bits set and whose other fields are
    // zero.
    if (it == m_glyphs.end()) return FontInfo{~uint64_t(0), 0, 0, 0, 0, 0};
    return it->second;
}

CCFontCache::FillResult CCFontCache::FillToTexture(unsigned short unit, CCSprite* sprite) {
    CCProfilingBeginTimingBlock(kFillTimer);
    FillResult result{0, CCRectZero};
    auto cached = m_glyphs.find(unit);
    // A hit answers the stored rect and leaves the sprite alone, so it is never added a second
    // time.
    if (cached != m_glyphs.end()) {
        const FontInfo& info = cached->second;
        result.ok = 1;
        result.rect = CCRect(float(info.x), float(info.y), float(info.width), float(info.height));
    } else if (sprite && getTexture()) {
        const CCSize size = sprite->getContentSize();
        const int w = static_cast<int>(size.width);
        const int h = static_cast<int>(size.height);
        // Channels are tried in order 0 to 3; if none has room, or there is no sprite or texture,
        // ok stays 0 with a zero rect.
        for (int channel = 0; channel < kChannels; ++channel) {
            auto placed = m_fillers[channel]->AddRect(w, h);
            // A zero first value means this channel's filler had no room.
            if (placed.first == 0) continue;
            const RectFiller::RectNode* node = placed.second;
            result.ok = 1;
            result.rect = CCRect(float(node->x), float(node->y), float(node->width), float(node->height));
            m_glyphs[unit] = FontInfo{placed.first, channel, node->y, node->x, node->width, node->height};
            const CCSize texture = getTexture()->getContentSize();
            sprite->setAnchorPoint(ccp(0, 1));
            // ONE, ZERO makes the glyph replace, within the masked channel, whatever the texture
            // held there.
            sprite->setBlendFunc(ccBlendFunc{GL_ONE, GL_ZERO});
            // Turns top-left texel coordinates into coordinates centred on the texture; with a
            // 1024 side, x 10 and y 20 become (-502, 492).
            sprite->setPosition(ccp(float(node->x) - texture.width / 2, texture.height / 2 - float(node->y)));
            sprite->setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(GetAlphaShaderName(channel)));
            // The channel rides in the tag until the refresh draws it.
            addChild(sprite, 0, channel);
            break;
        }
    }
    CCProfilingEndTimingBlock(kFillTimer);
    return result;
}

unsigned int CCFontCache::GetPendingCount() {
    unsigned int count = getChildrenCount();
    // The cache's own sheet sprite, when it is a child, is not counted; the sheet plus 3 glyphs
    // gives 4 children and answers 3.
    return getSprite() && getSprite()->getParent() == this && count > 0 ? count - 1 : count;
}

void CCFontCache::RefreshTexture() {
    if (!getTexture()) return;
    CCArray* children = getChildren();
    if (!children || children->count() == 0) return;
    // Only the new glyph sprites, each once; never the cache's own sheet,
    // and in the texture's own frame whatever node is being visited now.
    CCArray* pending = CCArray::create();
    for (unsigned int i = 0; i < children->count(); ++i) {
        CCNode* child = static_cast<CCNode*>(children->objectAtIndex(i));
        if (child != getSprite()) pending->addObject(child);
    }
    if (pending->count() == 0) return;
    begin();
    kmGLPushMatrix();
    kmGLLoadIdentity();
    for (unsigned int i = 0; i < pending->count(); ++i) {
        CCNode* glyph = static_cast<CCNode*>(pending->objectAtIndex(i));
        MaskFor(glyph->getTag());
        glyph->visit();
    }
    // The full colour mask comes back before end(), so later drawing writes all four channels.
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    kmGLPopMatrix();
    end();
    // Removal waits until drawing is done, and only pending is walked, so the children array is
    // never changed mid-loop.
    for (unsigned int i = 0; i < pending->count(); ++i)
        removeChild(static_cast<CCNode*>(pending->objectAtIndex(i)), true);
}

// ------------------------------------------------------------ manager

CCFontCacheManager::~CCFontCacheManager() {
    // Releases the one retain that GetFontCache took for each cache.
    for (auto& kv : m_caches) kv.second->release();
    m_caches.clear();
}

CCFontCacheManager* CCFontCacheManager::SharedFontCacheManager() {
    if (!g_manager) g_manager = new CCFontCacheManager();
    return g_manager;
}

void CCFontCacheManager::PurgeFontCacheManager() {
    if (!g_manager) return;
    g_manager->release();
    g_manager = nullptr;
}

// A side of zero or less falls back to 1024; this affects only caches made afterwards.
void CCFontCacheManager::SetCacheSideForTesting(int side) { g_cacheSide = side > 0 ? side : 1024; }

CCFontCache* CCFontCacheManager::GetFontCache(const std::string& fontName, int fontSize) {
    // Labels ask several times for each text, nearly always for the font
    // they asked for last: that answer needs no key made and no search.
    if (m_pLast && fontSize == m_nLastSize && fontName == m_lastName) return m_pLast;
    char size[16];
    std::snprintf(size, sizeof size, "%d", fontSize);
    // For example, "Arial" at size 12 gives the key "Arial_12".
    const std::string key = fontName + "_" + size;
    auto it = m_caches.find(key);
    CCFontCache* cache = it != m_caches.end() ? it->second : nullptr;
    if (!cache) {
        cache = CCFontCache::create(g_cacheSide, g_cacheSide, fontSize);
        // A failed create stores nothing and leaves the last answer as it was, so the next call
        // tries again.
        if (!cache) return nullptr;
        cache->retain();
        m_caches[key] = cache;
    }
    m_lastName = fontName;
    m_nLastSize = fontSize;
    m_pLast = cache;
    return cache;
}

}  // namespace kite
