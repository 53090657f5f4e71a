// CCFontCache: rendered characters of one font and size kept in one RGBA
// render texture, each colour channel a sheet of its own with its own
// packer, so one pixel may hold parts of four glyphs:
//
//   channel 0  alpha   "ShaderChannelWriteAlpha1"    glyph quads read it
//   channel 1  red     "ShaderChannelWriteAlpha2"    back through
//   channel 2  green   "ShaderChannelWriteAlpha3"    "ShaderChannelRenderAlpha",
//   channel 3  blue    "ShaderChannelWriteAlpha4"    the vertex colour naming
//                                                    the channel
//
// A glyph is keyed by its UTF-16 unit. A fill places the glyph's rectangle
// in the first channel (0 to 3) with room, y counted from the top, and
// keeps its one-character sprite as a child until the next refresh draws
// it. A refresh draws only those new sprites, each once, replacing its
// channel's values in its rectangle (colour mask limited to the channel,
// blend ONE, ZERO) and leaving the other three channels as they are; the
// sprites are then let go. Redrawing every glyph at every refresh, or
// multiplying into the destination, would wear down the coverage stored in
// the other channels under each rectangle.
//
// Glyphs are never evicted: a full cache answers ok = 0 and the label falls
// back to a system-font texture. CCFontCacheManager owns one cache per font
// name and integer size ("Helvetica_20") until it is purged.
//
// Main thread only, with a current GL context.
#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/misc_nodes/RectFiller.h"

namespace kite {

class CCSprite;

class CCFontCache : public CCRenderTexture {
public:
    struct FontInfo {
        uint64_t id;
        int channel;  // 0 alpha, 1 red, 2 green, 3 blue
        int y;        // top edge, from the top
        int x;
        int width;
        int height;
    };

    struct FillResult {
        int ok;
        CCRect rect;
    };

    static constexpr int kChannels = 4;

    CCFontCache();
    ~CCFontCache() override;

    // Autoreleased, or null; the font size is not used.
    static CCFontCache* create(int width, int height, int fontSize);

    // The unit's place: from the table when cached, else a new rectangle of
    // the sprite's content size in the first channel with room, the sprite
    // kept as a child until the next refresh draws it.
    FillResult FillToTexture(unsigned short unit, CCSprite* sprite);
    bool IsCache(unsigned short unit) const { return m_glyphs.count(unit) != 0; }
    // Id all ones and all else 0 for a unit not cached.
    FontInfo GetSingleFontInfo(unsigned short unit) const;
    // Draws the glyphs filled since the last refresh into the texture.
    void RefreshTexture();
    static const char* GetAlphaShaderName(int channel);

    RectFiller* GetFiller(int channel) { return channel >= 0 && channel < kChannels ? m_fillers[channel] : nullptr; }
    size_t GetGlyphCount() const { return m_glyphs.size(); }
    // Glyph sprites waiting for a refresh.
    unsigned int GetPendingCount();

private:
    std::map<unsigned short, FontInfo> m_glyphs;
    RectFiller* m_fillers[kChannels] = {};
};

class CCFontCacheManager : public CCObject {
public:
    ~CCFontCacheManager() override;

    static CCFontCacheManager* SharedFontCacheManager();
    static void PurgeFontCacheManager();

    // The cache of the font and size, made on first use; null (nothing
    // stored) when it cannot be made.
    CCFontCache* GetFontCache(const std::string& fontName, int fontSize);
    size_t GetCacheCount() const { return m_caches.size(); }

    // Test seam: the side of the caches made from now on (1024 by default).
    static void SetCacheSideForTesting(int side);

private:
    std::map<std::string, CCFontCache*> m_caches;  // each retained
    // The cache answered last, by the name and size asked; caches live as
    // long as the manager, so it never dangles.
    std::string m_lastName;
    int m_nLastSize = 0;
    CCFontCache* m_pLast = nullptr;
};

}  // namespace kite
