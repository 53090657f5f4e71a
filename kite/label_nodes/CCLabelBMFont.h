// CCLabelBMFont: text drawn from a bitmap font (CCBMFontConfiguration), as
// a sprite batch node on the font's page image with one sprite per glyph.
//
// Glyph sprites are children at z 0 tagged with their character's index in
// the displayed text; a line feed or a code the font lacks has none, so its
// tag is missing. Sprites are never removed: a shorter text hides the rest,
// and a later text reuses them by tag.
//
// Layout, in pixels of the page until divided by the content scale factor
// at the end (glyph d, line height LH, lines counted as 1 + the line feeds
// before the last character):
//
//   x = next x + d.xoffset + d.width / 2        next x += d.xadvance
//   y = next y + (LH - d.yoffset) - d.height / 2, next y starting at
//       LH * (lines - 1) and dropping LH at each line feed
//   width  = longest next x (+ the last glyph's overhang past its advance)
//   height = LH * lines
//
// Kerning is read with the font but not applied. A text whose characters
// have no glyph is 0 wide; an empty text, or a label without a font, has no
// size at all.
//
// Every change of text, width, alignment, line-break flag, scale or anchor
// point rebuilds the whole label (updateLabel): the glyphs of the text as
// set, then, with a width above 0, the text wrapped at the width (measured
// on those glyphs, with the label's scale) and its glyphs built again, then
// the lines shifted for a centred or right alignment. Wrapping walks the
// characters: one without a glyph is kept unmeasured (a line feed breaks
// the line), so nothing of the text is lost; with the line-break flag a
// glyph that starts a line stays on it, however wide.
//
// Limits: the displayed text is cut at kMaxCharacters units (logged), so
// that wrapping, which may add a line feed after every character, keeps the
// glyph tags within the 16384 quads a batch node holds.
//
// Main thread only; needs the director (content scale factor).
#pragma once

#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/label_nodes/CCBMFontConfiguration.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"

namespace kite {

class CCSprite;

// The width of a label that does not wrap.
constexpr float kCCLabelAutomaticWidth = -1.0f;

class CCLabelBMFont : public CCSpriteBatchNode, public CCLabelProtocol, public CCRGBAProtocol {
public:
    KITE_MEM_POOL_DECLARE();

    static const char* const TypeName;
    static constexpr size_t kMaxCharacters = 8192;

    CCLabelBMFont();
    ~CCLabelBMFont() override;

    // Removes the configuration cache (FNTConfigRemoveCache).
    static void purgeCachedData();
    // Puts the configuration cache in the director's bitmap-font place: the
    // director's purges and memory trims remove it.
    static void RegisterWithDirector();

    // All autoreleased, or null when the font cannot be loaded.
    static CCLabelBMFont* create();
    static CCLabelBMFont* node() { return create(); }
    static CCLabelBMFont* create(const char* str, const char* fntFile, float width = kCCLabelAutomaticWidth,
                                 CCTextAlignment alignment = kCCTextAlignmentLeft,
                                 const CCPoint& imageOffset = CCPoint(0, 0));
    static CCLabelBMFont* labelWithString(const char* str, const char* fntFile, float width = kCCLabelAutomaticWidth,
                                          CCTextAlignment alignment = kCCTextAlignmentLeft,
                                          const CCPoint& imageOffset = CCPoint(0, 0)) {
        return create(str, fntFile, width, alignment, imageOffset);
    }

    // A label without font (it shows nothing).
    bool init() override;
    // False (logged) when the font file or its page image cannot be loaded.
    // Without a font file the label shows nothing.
    bool initWithString(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                        const CCPoint& imageOffset);

    // ----- text (CCLabelProtocol); a null text counts as ""
    void setString(const char* newString) override;
    virtual void setString(const char* newString, bool fromUpdate);
    // Hides every child and builds the glyphs again; without fromUpdate,
    // wraps and aligns too.
    virtual void updateString(bool fromUpdate);
    // The text as last set (not the wrapped one).
    const char* getString() override { return m_sInitialString.c_str(); }
    virtual void setCString(const char* label) { setString(label); }
    virtual void updateLabel();
    virtual void setAlignment(CCTextAlignment alignment);
    virtual void setWidth(float width);
    virtual void setLineBreakWithoutSpace(bool breakWithoutSpace);

    // ----- colour (CCRGBAProtocol), passed on to the glyph sprites
    bool isOpacityModifyRGB() override { return m_bIsOpacityModifyRGB; }
    using CCRGBAProtocol::isOpacityModifyRGB;  // its const form keeps the default
    void setOpacityModifyRGB(bool value) override;
    const ccColor3B& getColor() override { return m_tColor; }
    void setColor(const ccColor3B& color) override;
    GLubyte getOpacity() override { return m_cOpacity; }
    void setOpacity(GLubyte opacity) override;

    // ----- the node's, then updateLabel
    void setScale(float scale) override;
    void setScaleX(float scaleX) override;
    void setScaleY(float scaleY) override;
    // Nothing for a change below 1e-6.
    void setAnchorPoint(const CCPoint& point) override;

    // A font that cannot be loaded leaves the label as it was (logged); the
    // new font's glyphs are built but not wrapped or aligned again.
    void setFntFile(const char* fntFile);
    const char* getFntFile() { return m_sFntFile.c_str(); }
    // The stored amount for the pair; the layout does not use it.
    int kerningAmountForFirst(unsigned short first, unsigned short second);

    CCBMFontConfiguration* getConfiguration() const { return m_pConfiguration; }
    // The text as displayed: after wrapping, with its line feeds.
    const std::vector<unsigned short>& getDisplayedString() const { return m_sString; }
    CCTextAlignment getAlignment() const { return m_pAlignment; }
    float getWidth() const { return m_fWidth; }
    bool isLineBreakWithoutSpace() const { return m_bLineBreakWithoutSpaces; }
    const CCPoint& getImageOffset() const { return m_tImageOffset; }
    // The glyph sprite tagged `index`, or null.
    CCSprite* getGlyph(int index);

    // Builds the glyph sprites of the displayed text.
    void createFontChars();

protected:
    // Where the sprite's left and right edges fall at the label's scale.
    float getLetterPosXLeft(CCSprite* sprite);
    float getLetterPosXRight(CCSprite* sprite);

private:
    void wrapString();
    void alignLines();
    // Fills m_glyphs for tags 0 .. count - 1 from the children (the first
    // child of a tag, as getChildByTag finds it).
    void indexGlyphs(size_t count);
    // The indexed glyph of the tag, null outside the index.
    CCSprite* glyphAt(size_t index) const { return index < m_glyphs.size() ? m_glyphs[index] : nullptr; }

    GLubyte m_cOpacity;
    ccColor3B m_tColor;
    bool m_bIsOpacityModifyRGB;
    std::vector<unsigned short> m_sString;
    std::string m_sFntFile;
    std::string m_sInitialString;
    CCTextAlignment m_pAlignment;
    float m_fWidth;
    CCBMFontConfiguration* m_pConfiguration;
    bool m_bLineBreakWithoutSpaces;
    CCPoint m_tImageOffset;
    // Glyph sprites by tag, rebuilt at each pass over them; the children
    // hold the references.
    std::vector<CCSprite*> m_glyphs;
};

}  // namespace kite
