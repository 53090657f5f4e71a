// CCLabelTTF: a sprite whose texture is a line or block of text rendered in
// a system font (CCTexture2D::initWithString with a ccFontDefinition).
//
// Rendering is lazy. A change marks the label dirty and the next visit or
// draw renders once; setString(text, true), setHorizontalAlignment and the
// first text of a label without texture render at once. What marks:
//
//   setHorizontalAlignment, setVerticalAlignment,   a new value, while the
//   setFontName, setFontSize, setDimensions          text is not "" and
//                                                    `update` is true
//   setFontWeight, setFontFillColor                  a new value and `update`
//   setString                                        a new text
//   setTextDefinition, updateTexture                 always
//
// A render asks the texture for the font size and box times the director's
// content scale factor (the size truncated to an int), so the texture has
// the screen's pixels while the sprite keeps its size in points.
//
// The shadow and stroke are never baked into the texture: the label runs a
// CCActionShadow (tag 16448001) and a CCActionStroke (tag 16448002) on
// itself, made afresh at every render while they are enabled, and passes
// its opacity on to both. A text of nothing but spaces (0x20) draws nothing
// and takes no shadow or stroke; tabs and line breaks count as content.
//
// A render that fails (no font of that size, a text too large for a
// picture) leaves the label without texture, showing nothing, and logs it.
//
// The director's statistics labels are these labels: RegisterWithDirector
// gives the director its maker. Main thread only.
#pragma once

#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

// The tags of the label's effect actions.
constexpr int kCCLabelShadowActionTag = 16448001;
constexpr int kCCLabelStrokeActionTag = 16448002;

class CCLabelTTF : public CCSprite, public CCLabelProtocol {
public:
    KITE_MEM_POOL_DECLARE();

    static const char* const TypeName;

    CCLabelTTF();
    ~CCLabelTTF() override;

    // Each is autoreleased, or null when initialisation fails. The first is
    // an empty label (init); the four-argument form centres its text.
    static CCLabelTTF* create();
    static CCLabelTTF* create(const char* text, const char* fontName, float fontSize, int fontWeight);
    static CCLabelTTF* create(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment, int fontWeight);
    static CCLabelTTF* create(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                              CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment, int fontWeight);
    static CCLabelTTF* createWithFontDefinition(const char* text, ccFontDefinition& definition);

    // "", "Helvetica", 12 and weight 0.
    bool init() override;
    // Aligned left and top (unlike the four-argument create).
    bool initWithString(const char* text, const char* fontName, float fontSize, int fontWeight);
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, int fontWeight);
    // The font name must not be null.
    bool initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                        CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment, int fontWeight);
    bool initWithStringAndTextDefinition(const char* text, ccFontDefinition& definition);

    // "<CCLabelTTF | FontName = %s, FontSize = %.1f>", from an autoreleased
    // string.
    const char* description();

    // Into `into` when given (a label), else a new label: the sprite part,
    // then alignments, font name and size, sprite colour, weight and text.
    // Box, fill colour, shadow and stroke are not copied.
    CCObject* clone(CCObject* into) override;
    // Render when dirty, then draw as a sprite (nothing for a spaces-only
    // text).
    void draw() override;
    void visit() override;
    // The sprite's, then the stroke's and the shadow's action's.
    void setOpacity(GLubyte opacity) override;

    // ----- text (CCLabelProtocol): null counts as "".
    void setString(const char* text) override { setString(text, false); }
    const char* getString() override { return m_string.c_str(); }
    // Stores a new text and marks; renders at once when `immediate` or when
    // the label has no texture yet. The same text does nothing.
    void setString(const char* text, bool immediate);

    // ----- settings; see the table above for what marks.
    CCTextAlignment getHorizontalAlignment() const { return m_hAlignment; }
    // Then renders at once if the label is dirty, whatever the value.
    void setHorizontalAlignment(CCTextAlignment alignment, bool update = true);
    CCVerticalTextAlignment getVerticalAlignment() const { return m_vAlignment; }
    void setVerticalAlignment(CCVerticalTextAlignment alignment, bool update = true);
    const CCSize& getDimensions() const { return m_tDimensions; }
    void setDimensions(const CCSize& dimensions, bool update = true);
    float getFontSize() const { return m_fFontSize; }
    void setFontSize(float fontSize, bool update = true);
    // "" without a name.
    const char* getFontName() const { return m_pFontName ? m_pFontName->c_str() : ""; }
    // A null or equal name is ignored once the label has one.
    void setFontName(const char* fontName, bool update = true);
    int getFontWeight() const { return m_nFontWeight; }
    void setFontWeight(int fontWeight, bool update = true);
    const ccColor3B& getFontFillColor() const { return m_textFillColor; }
    void setFontFillColor(const ccColor3B& color, bool update = true);

    // A new record (unscaled) that the caller deletes.
    ccFontDefinition* getTextDefinition();
    // Takes over box, alignments, font, fill colour, and the shadow's opacity
    // and the stroke where the record enables them (not the weight); marks.
    // Null is ignored.
    void setTextDefinition(ccFontDefinition* definition);

    // Only marks; the argument is not used.
    void updateTexture(bool unused = true);
    // Renders now if dirty.
    void initTexture();
    // Whether the next visit or draw renders (CCSprite::isDirty is the batch
    // mark, another thing).
    bool isTextureDirty() const { return m_bDirty; }
    // True when the text holds nothing but spaces.
    bool isTextEmpty() const { return m_bTextEmpty; }

    // ----- effects. Ignored while the text is spaces only.
    // Opacity 0..1 becomes the shadow colour's alpha. A new action is made
    // when something changed or `force`. An opacity that is not a number is
    // refused (the stored one stays) and one outside 0..1 is taken as the
    // nearer end, each with a log line (TakeShadowOpacity).
    void enableShadow(const ccColor3B& color, float size, float opacity, bool force = false);
    void disableShadow(bool stopAction = true);
    // Stores the flag, then enables with the stored values (forced) or
    // disables; on a spaces-only text only the flag is kept, for the render
    // that gives the label a text. setStrokeEnable alike.
    void setShadowEnable(bool enable);
    void enableStroke(const ccColor3B& color, float size, bool force = false);
    void disableStroke(bool stopAction = true);
    void setStrokeEnable(bool enable);

    // Plain fields: a change shows at the next render or set...Enable.
    bool getShadowEnable() const { return m_bShadowEnabled; }
    const ccColor3B& getShadowColor() const { return m_shadowColor; }
    void setShadowColor(const ccColor3B& color) { m_shadowColor = color; }
    float getShadowOpacity() const { return m_fShadowOpacity; }
    // Checked as enableShadow's.
    void setShadowOpacity(float opacity);
    float getShadowSize() const { return m_fShadowSize; }
    void setShadowSize(float size) { m_fShadowSize = size; }
    bool getStrokeEnable() const { return m_bStrokeEnabled; }
    const ccColor3B& getStrokeColor() const { return m_strokeColor; }
    void setStrokeColor(const ccColor3B& color) { m_strokeColor = color; }
    float getStrokeSize() const { return m_fStrokeSize; }
    void setStrokeSize(float size) { m_fStrokeSize = size; }

    // Gives the director its statistics labels: centred labels of the
    // given text, font and size, weight 0.
    static void RegisterWithDirector();

    // The shadow opacity a label of `owner`'s class keeps when a script or a
    // layout gives it `opacity` while it holds `kept`: `kept` for a value that
    // is not a number, the nearer end for one outside 0..1 (each logged),
    // else the value itself. The glyph-cache label checks its own with it.
    static float TakeShadowOpacity(const char* owner, float opacity, float kept);
    // Opacity 0..1 as a colour's alpha, truncated; out of range and not a
    // number land on the nearest end rather than reaching an undefined cast.
    static GLubyte ShadowAlpha(float opacity);

protected:
    // The record of the label's settings; with `adjustForResolution` the
    // size and box in pixels. Shadow and stroke stay off.
    ccFontDefinition _prepareTextDefinition(bool adjustForResolution);
    void _updateWithTextDefinition(const ccFontDefinition& definition, bool mustUpdateTexture);

private:
    static bool IsSpacesOnly(const std::string& text);

    CCSize m_tDimensions;
    CCTextAlignment m_hAlignment = kCCTextAlignmentCenter;
    CCVerticalTextAlignment m_vAlignment = kCCVerticalTextAlignmentTop;
    std::string* m_pFontName = nullptr;  // owned; null until initialisation
    float m_fFontSize = 0;
    std::string m_string;
    bool m_bShadowEnabled = false;
    ccColor3B m_shadowColor = {0, 26, 93};
    float m_fShadowOpacity = 0.5f;
    float m_fShadowSize = 1.0f;
    bool m_bStrokeEnabled = false;
    ccColor3B m_strokeColor = {0, 26, 93};
    float m_fStrokeSize = 1.0f;
    ccColor3B m_textFillColor = {255, 255, 255};
    int m_nFontWeight = 400;
    bool m_bTextEmpty = false;
    bool m_bDirty = false;
};

}  // namespace kite
