// CCLabelFTC: one line of system-font text drawn as one quad per UTF-16
// unit from the shared glyph cache of its font and integer size
// (CCFontCacheManager). A text change renders only the units that no label
// has used before in that font and size, each through a one-character bold
// CCLabelTTF written into the cache; everything else is a lookup and a quad.
//
//   glyph mode     children: the glyph sprites, tag = unit index, coloured
//                  with their channel's tag (1 red, 2 green, 3 blue, 0 black)
//                  and drawn with "ShaderChannelRenderAlpha" in the label's
//                  colour, the alpha from the tagged channel
//   fallback mode  one CCLabelTTF child (a plain node child) showing the
//                  whole text, while a unit cannot go into the cache (full,
//                  too large, a lone surrogate); the next text that fits
//                  returns to glyph mode
//
// While a fallback exists, most settings go to it (see the .cpp). The batch
// node's data version moves with every new text and shadow setting, so the
// shadow (16448001) and stroke (16448002) actions rebuild their copies.
// An empty text ("") builds nothing and takes no effect action.
//
// No line breaks, no kerning; glyphs sit edge to edge on one baseline. A
// build costs time and memory linear in the text; glyphs are made for at
// most one atlas's worth of units (16-bit indices: 16384), so a longer text
// shows its start, its content size still that of the whole text.
// Main thread only.
#pragma once

#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/misc_nodes/CCFontCache.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"

namespace kite {

class CCLabelTTF;

class CCLabelFTC : public CCSpriteBatchNode, public CCLabelProtocol {
public:
    KITE_MEM_POOL_DECLARE();

    static const char* const TypeName;
    // Room in the batch atlas at every build.
    static constexpr unsigned int kGlyphCapacity = 24;

    CCLabelFTC();
    ~CCLabelFTC() override;

    static CCLabelFTC* create();
    static CCLabelFTC* create(const char* text, const char* fontName, float fontSize, int fontWeight);
    static CCLabelFTC* create(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment, int fontWeight);
    static CCLabelFTC* create(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment, int fontWeight);

    bool init() override;
    bool initWithString(const char* text, const char* fontName, float fontSize, int fontWeight);
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, int fontWeight);
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment, int fontWeight);

    // The target unchanged (null when none).
    CCObject* clone(CCObject* into) override;
    void addChild(CCNode* child) override;
    void addChild(CCNode* child, int zOrder) override;
    void addChild(CCNode* child, int zOrder, int tag) override;
    void removeChild(CCNode* child, bool cleanup) override;
    using CCSpriteBatchNode::removeChild;
    void removeAllChildrenWithCleanup(bool cleanup) override;
    void reorderChild(CCNode* child, int zOrder) override;
    void draw() override;
    void visit() override;
    GLubyte getOpacity() override;
    void setOpacity(GLubyte opacity) override;

    void setString(const char* text) override;
    const char* getString() override;
    void insertChild(CCSprite* sprite, unsigned int position);

    // Takes the zero-terminated array over (delete[]).
    void setCurrentString(unsigned short* text);
    const unsigned short* getCurrentString() const { return m_pCurrentString; }

    void setFontName(const char* fontName, bool update = true);
    const char* getFontName();
    void setFontSize(float fontSize, bool update = true);
    float getFontSize();
    void setHorizontalAlignment(CCTextAlignment alignment, bool update = true);
    CCTextAlignment getHorizontalAlignment();
    void setVerticalAlignment(CCVerticalTextAlignment alignment, bool update = true);
    CCVerticalTextAlignment getVerticalAlignment();
    void setFontFillColor(const ccColor3B& color, bool update = true);
    void setFontWeight(int, bool = true) {}
    int getFontWeight() const { return 400; }
    void setDimensions(const CCSize&, bool = true) {}
    CCSize getDimensions() const { return CCSizeZero; }
    void updateTexture(bool unused = true);

    void enableShadow(const ccColor3B& color, float size, float opacity, bool force = false);
    void disableShadow(bool stopAction = true);
    void setShadowEnable(bool enable);
    void enableStroke(const ccColor3B& color, float size, bool force = false);
    void disableStroke(bool stopAction = true);
    void setStrokeEnable(bool enable);

    bool getShadowEnable();
    ccColor3B getShadowColor();
    float getShadowOpacity();
    float getShadowSize();
    bool getStrokeEnable();
    ccColor3B getStrokeColor();
    float getStrokeSize();
    void setShadowColor(const ccColor3B& color);
    void setShadowOpacity(float opacity);
    void setShadowSize(float size);
    void setStrokeColor(const ccColor3B& color);
    void setStrokeSize(float size);

    CCLabelTTF* getFallbackLabel() const { return m_pFallback; }
    bool isDirty() const { return m_bDirty; }
    float getXOffset() const { return m_fXOffset; }
    float getYOffset() const { return m_fYOffset; }

private:
    // The cache of the font and its size truncated to an int; null when it
    // cannot be made.
    CCFontCache* fontCache();
    bool checkAndDealFontCache();
    void makeFontCacheNode();
    // How many glyph sprites of the last build still stand as it left them
    // (children, descendants and quads in order); 0 when anything differs.
    unsigned int reusableGlyphCount();
    // The glyph sprite for text index `index` when no kept one is there.
    CCSprite* spareGlyph(unsigned int index, CCTexture2D* texture, const CCRect& rect);
    // Also fills m_glyphInfos for the current text.
    void alignText(CCFontCache* cache);
    void moveGlyphs();
    // Fill and build, or fall back, for the current text.
    void rebuild();

    CCTextAlignment m_hAlignment = kCCTextAlignmentCenter;
    CCVerticalTextAlignment m_vAlignment = kCCVerticalTextAlignmentTop;
    std::string* m_pFontName = nullptr;
    float m_fFontSize = 0;
    std::string m_string;
    bool m_bShadowEnabled = false;
    ccColor3B m_shadowColor = {0, 26, 93};
    float m_fShadowOpacity = 0.5f;
    float m_fShadowSize = 1.0f;
    bool m_bStrokeEnabled = false;
    ccColor3B m_strokeColor = {0, 26, 93};
    float m_fStrokeSize = 1.0f;
    bool m_bDirty = false;
    unsigned short* m_pCurrentString = nullptr;
    CCLabelTTF* m_pFallback = nullptr;  // a child while it exists
    float m_fXOffset = 0;
    float m_fYOffset = 0;
    // Every glyph sprite the label made, retained, by text index: those of
    // the last build are reused by the next one.
    std::vector<CCSprite*> m_glyphSprites;
    std::vector<CCFontCache::FontInfo> m_glyphInfos;  // of the current text
};

}  // namespace kite
