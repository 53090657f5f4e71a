/*
 * Renders a text string into a sprite texture with CCTexture2D::initWithString, using a
 * ccFontDefinition built from the label's fields. Setters store a value and usually set m_bDirty.
 * initTexture renders only when dirty and is called from visit, draw, setString and
 * setHorizontalAlignment. After each render it recreates or stops the shadow and stroke actions
 * that the label runs on itself under fixed tags. Factory functions allocate a label, run an init
 * overload and pass the result to Made, which autoreleases it or releases it to null; effects are
 * refused while the text is spaces only.
 */
#include "kite/label_nodes/CCLabelTTF.h"

#include <cmath>

#include "kite/CCDirector.h"
#include "kite/actions/sprite/CCActionStroke.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/support/NumberCast.h"

namespace kite {

// Set as the sprite's type name in the constructor and passed as the owner in shadow-opacity log
// lines.
const char* const CCLabelTTF::TypeName = "CCLabelTTF";

namespace {

// Finishes a factory call: on a failed init it drops the reference that new gave and returns null,
// otherwise it hands the label to the autorelease pool.
template <class Label>
Label* Made(Label* label, bool ok) {
    if (!ok) {
        label->release();
        return nullptr;
    }
    label->autorelease();
    return label;
}

bool SameColour(const ccColor3B& a, const ccColor3B& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// Statistics labels come through the four-argument create, so they are centred with a zero box and
// weight 0.
CCNode* MakeStatsLabel(const char* text, const char* fontName, float fontSize) {
    return CCLabelTTF::create(text, fontName, fontSize, 0);
}

}  // namespace

// The NaN test must come first: every comparison with NaN is false, so without it NaN would fail
// the range check and become 1. Worked cases: -0.3 becomes 0 and 1.7 becomes 1, each logged as a
// warning; 0.4 is returned unchanged.
float CCLabelTTF::TakeShadowOpacity(const char* owner, float opacity, float kept) {
    if (std::isnan(opacity)) {
        CCLog(kLogError, "%s: a shadow opacity that is not a number is refused; it stays %g", owner,
              static_cast<double>(kept));
        return kept;
    }
    if (opacity >= 0 && opacity <= 1) return opacity;
    const float nearer = opacity < 0 ? 0.0f : 1.0f;
    CCLog(kLogWarning, "%s: a shadow opacity of %g is out of 0..1; %g is taken", owner, static_cast<double>(opacity),
          static_cast<double>(nearer));
    return nearer;
}

// Written as !(opacity > 0) so that NaN and negative values both give 0. Worked case: 0.5 * 255 =
// 127.5, which truncates to 127.
GLubyte CCLabelTTF::ShadowAlpha(float opacity) {
    if (!(opacity > 0)) return 0;
    if (opacity >= 1) return 255;
    return static_cast<GLubyte>(static_cast<int>(opacity * 255));
}

CCLabelTTF::CCLabelTTF() { m_pszTypeName = TypeName; }

// The font name is owned here; before initialisation it is null and deleting null does nothing.
CCLabelTTF::~CCLabelTTF() { delete m_pFontName; }

void CCLabelTTF::RegisterWithDirector() { CCDirector::setStatsLabelMaker(&MakeStatsLabel); }

// ------------------------------------------------------------ creation

CCLabelTTF* CCLabelTTF::create() {
    CCLabelTTF* label = new CCLabelTTF();
    return Made(label, label->init());
}

// Centred with a zero box, unlike initWithString's four-argument form, which aligns left.
CCLabelTTF* CCLabelTTF::create(const char* text, const char* fontName, float fontSize, int fontWeight) {
    return create(text, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentCenter, kCCVerticalTextAlignmentTop,
                  fontWeight);
}

CCLabelTTF* CCLabelTTF::create(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment, int fontWeight) {
    return create(text, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop, fontWeight);
}

CCLabelTTF* CCLabelTTF::create(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                               CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment, int fontWeight) {
    CCLabelTTF* label = new CCLabelTTF();
    return Made(label, label->initWithString(text, fontName, fontSize, dimensions, hAlignment, vAlignment, fontWeight));
}

CCLabelTTF* CCLabelTTF::createWithFontDefinition(const char* text, ccFontDefinition& definition) {
    CCLabelTTF* label = new CCLabelTTF();
    return Made(label, label->initWithStringAndTextDefinition(text, definition));
}

bool CCLabelTTF::init() { return initWithString("", "Helvetica", 12, 0); }

bool CCLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, int fontWeight) {
    return initWithString(text, fontName, fontSize, CCSize(0, 0), kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop,
                          fontWeight);
}

bool CCLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment, int fontWeight) {
    return initWithString(text, fontName, fontSize, dimensions, hAlignment, kCCVerticalTextAlignmentTop, fontWeight);
}

bool CCLabelTTF::initWithString(const char* text, const char* fontName, float fontSize, const CCSize& dimensions,
                                CCTextAlignment hAlignment, CCVerticalTextAlignment vAlignment, int fontWeight) {
    // Made releases the label when this or any later step returns false.
    if (!CCSprite::init()) return false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    m_tDimensions = dimensions;
    m_hAlignment = hAlignment;
    m_vAlignment = vAlignment;
    // An empty name replaces null so that the std::string constructor never receives a null
    // pointer.
    if (!KITE_ASSERT(fontName != nullptr, "CCLabelTTF: the font name must not be null")) fontName = "";
    // Deleting first keeps a repeated initialisation from leaking the previous name.
    delete m_pFontName;
    m_pFontName = new std::string(fontName);
    m_fFontSize = fontSize;
    m_nFontWeight = fontWeight;
    // The label's own setter, not a subclass's: a text field would take the
    // text for what the user typed. The first call only settles the empty
    // flag; the second renders at once, the label having no texture yet.
    CCLabelTTF::setString("", false);
    // With an empty text nothing changes here, so the label stays untextured and clean, and draw
    // skips it as spaces only.
    CCLabelTTF::setString(text, false);
    return true;
}

// The record's weight is not taken, so a fresh label keeps the field default of 400.
bool CCLabelTTF::initWithStringAndTextDefinition(const char* text, ccFontDefinition& definition) {
    if (!CCSprite::init()) return false;
    setShaderProgram(CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor));
    // Taken over while the text is still empty, so a shadow or stroke the
    // record asks for is refused like any other on an empty label.
    _updateWithTextDefinition(definition, false);
    CCLabelTTF::setString(text, false);
    return true;
}

const char* CCLabelTTF::description() {
    // The returned pointer lives only as long as the autoreleased CCString.
    return CCString::createWithFormat("<CCLabelTTF | FontName = %s, FontSize = %.1f>", getFontName(),
                                      static_cast<double>(m_fFontSize))
        ->getCString();
}

// ------------------------------------------------------------ text and settings

bool CCLabelTTF::IsSpacesOnly(const std::string& text) { return text.find_first_not_of(' ') == std::string::npos; }

// Null becomes "", which also counts as spaces only.
void CCLabelTTF::setString(const char* text, bool immediate) {
    const char* given = text ? text : "";
    if (m_string != given) {
        m_string = given;
        m_bDirty = true;
        // A label without a texture renders at once, so it never shows a stale or missing picture
        // after its first text.
        if (immediate || !getTexture()) initTexture();
    }
    // Recomputed even when the text is unchanged.
    m_bTextEmpty = IsSpacesOnly(m_string);
}

void CCLabelTTF::setHorizontalAlignment(CCTextAlignment alignment, bool update) {
    if (alignment != m_hAlignment) {
        m_hAlignment = alignment;
        // With update false, or while the text is "", the value is kept but shows only after some
        // later mark.
        if (!m_string.empty() && update) m_bDirty = true;
    }
    // Also a change made earlier: a caller that aligns expects to see it.
    initTexture();
}

void CCLabelTTF::setVerticalAlignment(CCVerticalTextAlignment alignment, bool update) {
    if (alignment == m_vAlignment) return;
    m_vAlignment = alignment;
    if (!m_string.empty() && update) m_bDirty = true;
}

void CCLabelTTF::setDimensions(const CCSize& dimensions, bool update) {
    // Exact float comparison of both sides; any difference replaces the box.
    if (dimensions.width == m_tDimensions.width && dimensions.height == m_tDimensions.height) return;
    m_tDimensions = dimensions;
    if (!m_string.empty() && update) m_bDirty = true;
}

void CCLabelTTF::setFontSize(float fontSize, bool update) {
    if (fontSize == m_fFontSize) return;
    m_fFontSize = fontSize;
    if (!m_string.empty() && update) m_bDirty = true;
}

// Before initialisation m_pFontName is null, so any non-null name is accepted.
void CCLabelTTF::setFontName(const char* fontName, bool update) {
    if (!fontName) return;
    if (m_pFontName && *m_pFontName == fontName) return;
    delete m_pFontName;
    m_pFontName = new std::string(fontName);
    if (!m_string.empty() && update) m_bDirty = true;
}

// Unlike the alignment, box and font setters, weight and fill colour mark even while the text is
// empty.
void CCLabelTTF::setFontWeight(int fontWeight, bool update) {
    if (fontWeight == m_nFontWeight) return;
    m_nFontWeight = fontWeight;
    if (update) m_bDirty = true;
}

void CCLabelTTF::setFontFillColor(const ccColor3B& color, bool update) {
    if (SameColour(color, m_textFillColor)) return;
    m_textFillColor = color;
    if (update) m_bDirty = true;
}

void CCLabelTTF::updateTexture(bool) { m_bDirty = true; }

// Unscaled, with shadow and stroke off; the caller owns the record.
ccFontDefinition* CCLabelTTF::getTextDefinition() { return new ccFontDefinition(_prepareTextDefinition(false)); }

void CCLabelTTF::setTextDefinition(ccFontDefinition* definition) {
    if (definition) _updateWithTextDefinition(*definition, true);
}

ccFontDefinition CCLabelTTF::_prepareTextDefinition(bool adjustForResolution) {
    ccFontDefinition definition;
    // Worked case: size 12 at factor 2 gives 24; 12.5 at 1.5 is 18.75, which the header says is
    // truncated to 18.
    const float scale = adjustForResolution ? CCDirector::sharedDirector()->getContentScaleFactor() : 1.0f;
    definition.m_fontSize = SaturatingInt(m_fFontSize * scale);
    definition.m_fontName = getFontName();
    definition.m_alignment = m_hAlignment;
    definition.m_vertAlignment = m_vAlignment;
    // The box is scaled the same way; a 0 by 0 box stays 0 by 0.
    definition.m_dimensions = CCSize(m_tDimensions.width * scale, m_tDimensions.height * scale);
    // Shadow and stroke stay off: the label draws them with its actions.
    definition.m_fontFillColor = m_textFillColor;
    definition.m_fontWeight = m_nFontWeight;
    return definition;
}

void CCLabelTTF::_updateWithTextDefinition(const ccFontDefinition& definition, bool mustUpdateTexture) {
    m_tDimensions = definition.m_dimensions;
    m_hAlignment = definition.m_alignment;
    m_vAlignment = definition.m_vertAlignment;
    delete m_pFontName;
    m_pFontName = new std::string(definition.m_fontName);
    m_fFontSize = static_cast<float>(definition.m_fontSize);
    // The label's own shadow colour and size; only the opacity is the
    // record's.
    if (definition.m_shadow.m_shadowEnabled)
        enableShadow(m_shadowColor, m_fShadowSize, definition.m_shadow.m_shadowOpacity, false);
    // The stroke takes both colour and size from the record, unlike the shadow. Neither is forced,
    // and both are refused while the text is spaces only.
    if (definition.m_stroke.m_strokeEnabled)
        enableStroke(definition.m_stroke.m_strokeColor, definition.m_stroke.m_strokeSize, false);
    setFontFillColor(definition.m_fontFillColor, false);
    if (mustUpdateTexture) updateTexture();
}

// ------------------------------------------------------------ rendering

void CCLabelTTF::initTexture() {
    // Cleared before rendering, so a failed render is not retried every frame until something
    // marks again.
    if (!m_bDirty) return;
    m_bDirty = false;
    // Pixel sizes, so the texture matches the screen while the sprite keeps point sizes.
    const ccFontDefinition definition = _prepareTextDefinition(true);
    CCTexture2D* texture = new CCTexture2D();
    if (texture->initWithString(m_string.c_str(), definition)) {
        setTexture(texture);
        const CCSize size = texture->getContentSize();
        // The sprite takes the rendered texture's content size as its rect.
        setTextureRect(CCRect(0, 0, size.width, size.height));
    } else {
        CCLog(kLogError, "CCLabelTTF: cannot render '%s' in font '%s' at %d pixels; the label shows nothing",
              m_string.c_str(), definition.m_fontName.c_str(), definition.m_fontSize);
        // A failed render leaves no texture and a zero rect, so the label shows nothing.
        setTexture(nullptr);
        setTextureRect(CCRectZero);
    }
    // The sprite holds the texture now (or nothing does).
    texture->release();

    // A new texture takes new effect actions.
    if (m_bShadowEnabled)
        enableShadow(m_shadowColor, m_fShadowSize, m_fShadowOpacity, true);
    else
        disableShadow(true);
    // Forced, so a fresh action runs for the new texture even with unchanged values; disabled
    // effects lose any leftover action.
    if (m_bStrokeEnabled)
        enableStroke(m_strokeColor, m_fStrokeSize, true);
    else
        disableStroke(true);
}

void CCLabelTTF::visit() {
    // Rendering before the sprite visit lets size and texture be current for this frame.
    initTexture();
    CCSprite::visit();
}

void CCLabelTTF::draw() {
    initTexture();
    // The texture is still rendered; only a spaces-only text skips the sprite draw.
    if (m_bTextEmpty) return;
    CCSprite::draw();
}

// ------------------------------------------------------------ effects

void CCLabelTTF::enableShadow(const ccColor3B& color, float size, float opacity, bool force) {
    // Returns before anything is stored, so a shadow asked for on "" leaves every field as it was.
    if (IsSpacesOnly(m_string)) return;
    opacity = TakeShadowOpacity(TypeName, opacity, m_fShadowOpacity);
    bool changed = false;
    if (!m_bShadowEnabled) {
        m_bShadowEnabled = true;
        changed = true;
    }
    if (!SameColour(color, m_shadowColor)) {
        m_shadowColor = color;
        changed = true;
    }
    // Exact float comparisons; any difference counts as a change.
    if (opacity != m_fShadowOpacity) {
        m_fShadowOpacity = opacity;
        changed = true;
    }
    if (size != m_fShadowSize) {
        m_fShadowSize = size;
        changed = true;
    }
    // With nothing changed and no force, the running action is kept.
    if (!changed && !force) return;

    // Stopping by tag first keeps a single shadow action on the label.
    stopActionByTag(kCCLabelShadowActionTag);
    CCActionShadow* shadow = CCActionShadow::create(this);
    shadow->setTag(kCCLabelShadowActionTag);
    // Later setOpacity calls forward to this action through its tag.
    shadow->setOpacity(getOpacity());
    shadow->setShadowWidth(m_fShadowSize);
    // Worked case: opacity 0.5 gives alpha 127.
    shadow->setShadowColor(ccc4(m_shadowColor.r, m_shadowColor.g, m_shadowColor.b, ShadowAlpha(m_fShadowOpacity)));
    runAction(shadow);
}

// Only stores the value; the action sees it at the next render or at setShadowEnable.
void CCLabelTTF::setShadowOpacity(float opacity) {
    m_fShadowOpacity = TakeShadowOpacity(TypeName, opacity, m_fShadowOpacity);
}

// With stopAction false only the flag clears and a running action continues.
void CCLabelTTF::disableShadow(bool stopAction) {
    m_bShadowEnabled = false;
    if (stopAction) stopActionByTag(kCCLabelShadowActionTag);
}

// The flag is stored first: enableShadow refuses a spaces-only text, and
// the flag set here must still hold for the render that gives the label a
// text.
void CCLabelTTF::setShadowEnable(bool enable) {
    m_bShadowEnabled = enable;
    if (enable)
        enableShadow(m_shadowColor, m_fShadowSize, m_fShadowOpacity, true);
    else
        disableShadow(true);
}

void CCLabelTTF::enableStroke(const ccColor3B& color, float size, bool force) {
    // Same order as enableShadow: refused on a spaces-only text, then changes are counted, then a
    // new action is made when needed.
    if (IsSpacesOnly(m_string)) return;
    bool changed = false;
    if (!m_bStrokeEnabled) {
        m_bStrokeEnabled = true;
        changed = true;
    }
    if (!SameColour(color, m_strokeColor)) {
        m_strokeColor = color;
        changed = true;
    }
    if (size != m_fStrokeSize) {
        m_fStrokeSize = size;
        changed = true;
    }
    if (!changed && !force) return;

    stopActionByTag(kCCLabelStrokeActionTag);
    CCActionStroke* stroke = CCActionStroke::create(this);
    stroke->setTag(kCCLabelStrokeActionTag);
    stroke->setOpacity(getOpacity());
    stroke->setStrokeWidth(m_fStrokeSize);
    // The action puts its own alpha in.
    stroke->setStrokeColor(ccc4(m_strokeColor.r, m_strokeColor.g, m_strokeColor.b, 255));
    runAction(stroke);
}

// With stopAction false the running stroke action is left alone.
void CCLabelTTF::disableStroke(bool stopAction) {
    m_bStrokeEnabled = false;
    if (stopAction) stopActionByTag(kCCLabelStrokeActionTag);
}

// As setShadowEnable: the flag first.
void CCLabelTTF::setStrokeEnable(bool enable) {
    m_bStrokeEnabled = enable;
    if (enable)
        enableStroke(m_strokeColor, m_fStrokeSize, true);
    else
        disableStroke(true);
}

// The dynamic_cast skips any action under the same tag that is not of the expected effect type.
void CCLabelTTF::setOpacity(GLubyte opacity) {
    CCSprite::setOpacity(opacity);
    if (CCActionStroke* stroke = dynamic_cast<CCActionStroke*>(getActionByTag(kCCLabelStrokeActionTag)))
        stroke->setOpacity(opacity);
    if (CCActionShadow* shadow = dynamic_cast<CCActionShadow*>(getActionByTag(kCCLabelShadowActionTag)))
        shadow->setOpacity(opacity);
}

// ------------------------------------------------------------ copying

CCObject* CCLabelTTF::clone(CCObject* into) {
    // An into that is not a CCLabelTTF gives null here, and the function returns null after the
    // assertion.
    CCLabelTTF* copy = into ? dynamic_cast<CCLabelTTF*>(into) : CCLabelTTF::create();
    if (!KITE_ASSERT(copy != nullptr, "CCLabelTTF::clone needs a label to copy into")) return nullptr;
    CCSprite::clone(copy);
    // The copy's text is still "" here, so alignment, font name and size are stored without
    // marking.
    copy->setHorizontalAlignment(m_hAlignment, true);
    copy->setVerticalAlignment(m_vAlignment, true);
    copy->setFontName(getFontName(), true);
    copy->setFontSize(m_fFontSize, true);
    // This is the sprite colour, not the text fill colour.
    copy->setColor(getColor());
    copy->setFontWeight(m_nFontWeight, true);
    // The text comes last; a copy made by create has no texture, so this call renders at once with
    // every setting above.
    copy->setString(m_string.c_str());
    return copy;
}

}  // namespace kite
