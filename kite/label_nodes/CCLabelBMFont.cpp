/*
 * Lays out text from a bitmap font as glyph sprites on a sprite batch node. setString converts the
 * UTF-8 text to UTF-16 units and keeps both: the original in m_sInitialString and the displayed
 * units in m_sString. updateString hides every child, then createFontChars places one sprite per
 * glyph, reusing sprites by tag through the m_glyphs index, which indexGlyphs refills before each
 * pass that uses glyphAt. updateLabel rebuilds from the original text, then wrapString inserts
 * line feeds measured on those sprites, the glyphs are built again, and alignLines shifts each
 * line. The label retains its configuration and releases it in the destructor or when the font
 * changes.
 */
#include "kite/label_nodes/CCLabelBMFont.h"

#include <algorithm>
#include <cstring>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/support/ccUTF8.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

const char* const CCLabelBMFont::TypeName = "CCLabelBMFont";

// Opacity stays 0 until init sets it to 255.
CCLabelBMFont::CCLabelBMFont()
    : m_cOpacity(0),
      m_tColor(ccWHITE),
      m_bIsOpacityModifyRGB(false),
      m_pAlignment(kCCTextAlignmentLeft),
      m_fWidth(kCCLabelAutomaticWidth),
      m_pConfiguration(nullptr),
      m_bLineBreakWithoutSpaces(false),
      m_tImageOffset(0, 0) {
    m_pszTypeName = TypeName;
}

CCLabelBMFont::~CCLabelBMFont() {
    // This balances the retain taken when the configuration was loaded.
    if (m_pConfiguration) m_pConfiguration->release();
}

void CCLabelBMFont::purgeCachedData() { FNTConfigRemoveCache(); }

// Purges and memory trims both clear the whole configuration cache.
void CCLabelBMFont::RegisterWithDirector() {
    CCEngineService fonts;
    fonts.purge = &CCLabelBMFont::purgeCachedData;
    fonts.trim = &CCLabelBMFont::purgeCachedData;
    CCRegisterEngineService(kCCServiceBitmapFonts, fonts);
}

CCLabelBMFont* CCLabelBMFont::create() {
    CCLabelBMFont* label = new CCLabelBMFont();
    if (label->init()) {
        label->autorelease();
        return label;
    }
    label->release();
    return nullptr;
}

CCLabelBMFont* CCLabelBMFont::create(const char* str, const char* fntFile, float width, CCTextAlignment alignment,
                                     const CCPoint& imageOffset) {
    CCLabelBMFont* label = new CCLabelBMFont();
    if (label->initWithString(str, fntFile, width, alignment, imageOffset)) {
        label->autorelease();
        return label;
    }
    label->release();
    return nullptr;
}

// Passing both as null satisfies the pairing check below.
bool CCLabelBMFont::init() { return initWithString(nullptr, nullptr, kCCLabelAutomaticWidth, kCCTextAlignmentLeft, CCPoint(0, 0)); }

bool CCLabelBMFont::initWithString(const char* theString, const char* fntFile, float width,
                                   CCTextAlignment alignment, const CCPoint& imageOffset) {
    // This check only logs; init goes on and replaces the configuration.
    if (m_pConfiguration)
        CCLog(kLogError, "assertion failed:(%s) %s", "!m_pConfiguration", "re-init is no longer supported");
    // A mismatch is only logged; a text without a file gets the blank texture and no
    // configuration, so nothing is drawn.
    if ((theString == nullptr) != (fntFile == nullptr))
        CCLog(kLogError, "assertion failed:(%s) %s", "(theString && fntFile) || (theString==NULL && fntFile==NULL)",
              "Invalid params for CCLabelBMFont");

    CCTexture2D* texture = nullptr;
    if (fntFile) {
        // The configuration is retained only after its page image loads, so a failure takes no
        // reference and leaves the label as it was.
        CCBMFontConfiguration* newConf = FNTConfigLoadFile(fntFile);
        if (!newConf) return false;
        texture = CCTextureCache::sharedTextureCache()->addImage(newConf->getAtlasName());
        if (!texture) {
            CCLog(kLogError, "CCLabelBMFont: the page image \"%s\" of %s cannot be loaded", newConf->getAtlasName(),
                  fntFile);
            return false;
        }
        newConf->retain();
        if (m_pConfiguration) m_pConfiguration->release();
        m_pConfiguration = newConf;
        m_sFntFile = fntFile;
    } else {
        // With no font, a blank texture lets the batch node initialise; createFontChars then draws
        // nothing because there is no configuration.
        texture = new CCTexture2D();
        texture->autorelease();
    }
    if (!theString) theString = "";

    // The text's bytes are only the atlas's first size; it grows with the
    // glyphs up to its limit.
    const size_t capacity = std::min<size_t>(std::strlen(theString), CCTextureAtlas::kMaxCapacity);
    if (!CCSpriteBatchNode::initWithTexture(texture, static_cast<unsigned int>(capacity))) return false;

    m_pAlignment = alignment;
    m_tImageOffset = imageOffset;
    m_fWidth = width;
    // Colour and opacity return to white and 255 on every init.
    m_cOpacity = 255;
    m_tColor = ccWHITE;
    setContentSize(CCSizeZero);
    // This follows the page image: premultiplied alpha makes each glyph sprite apply opacity to
    // its RGB.
    m_bIsOpacityModifyRGB = texture->hasPremultipliedAlpha();
    // The node's own setter: the text is built once, below.
    CCSpriteBatchNode::setAnchorPoint(CCPoint(0.5f, 0.5f));
    // fromUpdate is false here, so wrapping and alignment apply from the start.
    setString(theString);
    return true;
}

// ---------------------------------------------------------------- text

void CCLabelBMFont::setString(const char* newString) { setString(newString, false); }

void CCLabelBMFont::setString(const char* newString, bool fromUpdate) {
    if (!newString) {
        CCLog(kLogWarning, "CCLabelBMFont::setString: no text; the label shows none");
        newString = "";
    }
    // The comparison runs before the assignment below, so an over-long text logs only once, and
    // the call back from updateLabel keeps m_sInitialString unchanged.
    const bool changed = m_sInitialString != newString;
    // The converted buffer is freed with delete[] once its units are copied.
    unsigned short* units = cc_utf8_to_utf16(newString);
    size_t count = static_cast<size_t>(cc_wcslen(units));
    if (count > kMaxCharacters) {
        if (changed)
            CCLog(kLogError, "CCLabelBMFont: a text of %zu characters is cut to its first %zu", count, kMaxCharacters);
        count = kMaxCharacters;
    }
    // Only the first count units are displayed, but m_sInitialString keeps the whole text, so
    // every rebuild cuts it again.
    m_sString.assign(units, units + count);
    delete[] units;
    if (changed) m_sInitialString = newString;
    updateString(fromUpdate);
}

void CCLabelBMFont::updateString(bool fromUpdate) {
    if (CCArray* children = getChildren()) {
        // Hiding everything first means glyphs beyond a shorter text stay hidden; createFontChars
        // shows only the sprites it reuses.
        for (CCObject* object : *children) static_cast<CCNode*>(object)->setVisible(false);
    }
    createFontChars();
    // A plain setString builds the glyphs here, and updateLabel then builds them once more from
    // m_sInitialString.
    if (!fromUpdate) updateLabel();
}

void CCLabelBMFont::indexGlyphs(size_t count) {
    // Every slot is reset to null, so glyphAt never returns a sprite from a pass before children
    // changed.
    m_glyphs.assign(count, nullptr);
    CCArray* children = getChildren();
    if (!children) return;
    for (CCObject* object : *children) {
        CCNode* child = static_cast<CCNode*>(object);
        const int tag = child->getTag();
        // Tags outside 0 to count - 1 are skipped; a child that is not a sprite leaves its slot
        // open for a later child with the same tag.
        if (tag >= 0 && static_cast<size_t>(tag) < count && !m_glyphs[tag])
            m_glyphs[tag] = dynamic_cast<CCSprite*>(child);
    }
}

CCSprite* CCLabelBMFont::getGlyph(int index) {
    // This looks up the child list directly, so it works outside any indexing pass.
    return index < 0 ? nullptr : dynamic_cast<CCSprite*>(getChildByTag(index));
}

void CCLabelBMFont::createFontChars() {
    const size_t n = m_sString.size();
    // An empty text or a missing font gives zero size, and the children hidden by updateString
    // stay hidden.
    if (n == 0 || !m_pConfiguration) {
        setContentSize(CCSizeZero);
        return;
    }
    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    CCTexture2D* texture = getTexture();

    // Pixels of the page, kept wide: a long text of wide advances must not
    // overflow.
    const long long lineHeight = m_pConfiguration->getCommonHeight();
    // Only feeds before the last unit count, so "ab\ncd" has 2 lines and "ab\n" has 1.
    long long lines = 1;
    for (size_t i = 0; i + 1 < n; ++i)
        if (m_sString[i] == '\n') ++lines;
    const long long totalHeight = lineHeight * lines;
    long long nextX = 0;
    // The pen starts on the top line: with LH 32 and 2 lines, the first line is at 32 and the
    // second at 0.
    long long nextY = lineHeight * (lines - 1);
    long long longestLine = 0;
    const _BMFontDef* last = nullptr;

    // Indexing before the loop lets glyphAt find the sprites to reuse.
    indexGlyphs(n);
    for (size_t i = 0; i < n; ++i) {
        const unsigned short c = m_sString[i];
        if (c == '\n') {
            nextX = 0;
            nextY -= lineHeight;
            continue;
        }
        const _BMFontDef* d = m_pConfiguration->fontDefForChar(c);
        // A character the font lacks gets no sprite and does not move the pen.
        if (!d) continue;

        // The page rectangle goes to points, then moves by the image offset.
        CCRect rect(d->rect.origin.x / scale, d->rect.origin.y / scale, d->rect.size.width / scale,
                    d->rect.size.height / scale);
        rect.origin.x += m_tImageOffset.x;
        rect.origin.y += m_tImageOffset.y;

        CCSprite* sprite = glyphAt(i);
        if (!sprite) {
            sprite = new CCSprite();
            sprite->initWithTexture(texture, rect);
            // The tag is the unit's index in the displayed text, so line feeds and missing glyphs
            // leave gaps in the tags. release drops the construction reference, and m_glyphs
            // stores the pointer without retaining it.
            addChild(sprite, 0, static_cast<int>(i));
            sprite->release();
            m_glyphs[i] = sprite;
        } else {
            // A reused sprite is shown again and reset to full opacity before this label's colour
            // and opacity are applied below.
            sprite->setTextureRect(rect, false, rect.size);
            sprite->setVisible(true);
            sprite->setOpacity(255);
        }

        // x is the glyph's centre in pixels: pen 20, xOffset 1 and width 10 give 26, then division
        // by the scale.
        const float x = static_cast<float>(nextX) + d->xOffset + d->rect.size.width * 0.5f;
        // nextY + LH - yOffset is the glyph's top edge, and the rectangle's height is taken back
        // to pixels: nextY 0, LH 32, yOffset 4 and a 20-pixel height give 28 - 10 = 18.
        const float y = static_cast<float>(nextY + lineHeight - d->yOffset) - rect.size.height * 0.5f * scale;
        sprite->setPosition(CCPoint(x / scale, y / scale));
        nextX += d->xAdvance;

        sprite->setOpacityModifyRGB(m_bIsOpacityModifyRGB);
        sprite->setColor(m_tColor);
        // At 255 nothing more is needed for reused sprites, which were set to 255 above.
        if (m_cOpacity != 255) sprite->setOpacity(m_cOpacity);

        // The pen position after the advance is measured across all lines, so the widest line sets
        // the width.
        longestLine = std::max(longestLine, nextX);
        last = d;
    }

    float width = 0;
    if (last) {
        // For example, a longest pen of 100 and a last glyph 14 wide with an advance of 12 give
        // 102; the overhang comes from the text's last glyph, not the longest line's.
        width = static_cast<float>(longestLine);
        // A last glyph wider than its advance sticks out past the pen.
        if (last->rect.size.width > last->xAdvance) width += last->rect.size.width - last->xAdvance;
    }
    setContentSize(CCSize(width / scale, static_cast<float>(totalHeight) / scale));
}

// Both edges use the anchor's x: at 0.5 they fall half a width either side of the centre, scaled
// by the label's scaleX and not the sprite's.
float CCLabelBMFont::getLetterPosXLeft(CCSprite* sprite) {
    return sprite->getPosition().x * getScaleX() -
           sprite->getContentSize().width * getScaleX() * sprite->getAnchorPoint().x;
}

float CCLabelBMFont::getLetterPosXRight(CCSprite* sprite) {
    return sprite->getPosition().x * getScaleX() +
           sprite->getContentSize().width * getScaleX() * sprite->getAnchorPoint().x;
}

void CCLabelBMFont::updateLabel() {
    // The rebuild starts from the unwrapped original; fromUpdate true keeps it from calling
    // updateLabel again.
    setString(m_sInitialString.c_str(), true);
    // A width of 0 or less, kCCLabelAutomaticWidth included, skips wrapping.
    if (m_fWidth > 0) {
        wrapString();
        // updateString builds from m_sString, which now holds the wrapped text.
        updateString(true);
    }
    if (m_pAlignment != kCCTextAlignmentLeft) alignLines();
}

namespace {

void Append(std::vector<unsigned short>* out, const std::vector<unsigned short>& word) {
    out->insert(out->end(), word.begin(), word.end());
}

}  // namespace

// Over the glyphs as built for the unwrapped text. A line is measured from
// the left edge of its first measured glyph; the character right after a
// line feed is not measured (it starts no word or line of its own), so a
// line after a line feed may exceed the width by that one glyph. Without
// the line-break flag a word that crosses the width moves whole to a new
// line (the break replaces the white space before it), and a word longer
// than a line is never broken; with it, the line breaks before the glyph
// that crosses, unless that glyph starts the line.
void CCLabelBMFont::wrapString() {
    // This copies the text because m_sString is replaced at the end; its indices are the unwrapped
    // ones that the sprite tags follow.
    const std::vector<unsigned short> str = m_sString;
    const size_t n = str.size();
    indexGlyphs(n);

    std::vector<unsigned short> out;
    std::vector<unsigned short> word;
    bool lineStarted = false;
    bool wordStarted = false;
    bool afterLineFeed = false;
    float startOfLine = -1;
    float startOfWord = -1;

    size_t i = 0;
    while (i < n) {
        const unsigned short c = str[i];
        CCSprite* sprite = glyphAt(i);
        // A sprite hidden at this tag, left over from an earlier text, counts as no glyph.
        if (sprite && !sprite->isVisible()) sprite = nullptr;

        if (!sprite) {
            if (c == '\n') {
                // The pending word goes through cc_utf8_trim_ws and ends the line with the feed.
                cc_utf8_trim_ws(&word);
                word.push_back('\n');
                Append(&out, word);
                word.clear();
                wordStarted = lineStarted = false;
                startOfWord = startOfLine = -1;
                afterLineFeed = true;
            } else {
                word.push_back(c);
                afterLineFeed = false;
            }
            ++i;
            continue;
        }

        bool startsLine = false;
        if (afterLineFeed) {
            afterLineFeed = false;
            startsLine = true;
        } else {
            // A word is measured from the left edge of its first measured glyph.
            if (!wordStarted) {
                startOfWord = getLetterPosXLeft(sprite);
                wordStarted = true;
            }
            if (!lineStarted) {
                startOfLine = startOfWord;
                lineStarted = true;
                startsLine = true;
            }
        }

        // A white-space glyph closes the word with itself and is never checked against the width.
        if (isspace_unicode(c)) {
            word.push_back(c);
            Append(&out, word);
            word.clear();
            wordStarted = false;
            startOfWord = -1;
            ++i;
            continue;
        }

        // For example, width 100, a line starting at 10 and a glyph whose right edge is at 115
        // give 105 > 100, so the glyph crosses.
        if (getLetterPosXRight(sprite) - startOfLine > m_fWidth) {
            // Without the flag the glyph joins its word and out ends with a line feed. With
            // lineStarted false, the next glyph starts the line at the pending word's left edge,
            // so the moved word is measured afresh.
            if (!m_bLineBreakWithoutSpaces) {
                word.push_back(c);
                // When the search returns -1, out is emptied and gets no line feed, so the moved
                // word starts the text without a blank first line.
                if (cc_utf8_find_last_not_char(out, ' ') != -1)
                    cc_utf8_trim_ws(&out);
                else
                    out.clear();
                if (!out.empty()) out.push_back('\n');
                lineStarted = false;
                startOfLine = -1;
                ++i;
                continue;
            }
            // A glyph that starts its line stays even if too wide; breaking again would put it
            // first on the same kind of line, and i would never advance.
            if (!startsLine) {
                cc_utf8_trim_ws(&word);
                word.push_back('\n');
                Append(&out, word);
                word.clear();
                wordStarted = lineStarted = false;
                startOfWord = startOfLine = -1;
                continue;  // the same glyph again, first on the new line
            }
        }
        word.push_back(c);
        ++i;
    }
    // The last word is appended without a trailing feed.
    Append(&out, word);
    m_sString = out;
}

// Line by line over the displayed text: the line's last glyph gives its
// width, and its glyphs move by the shift. Glyph tags count every unit of
// the text, the line feeds too, hence the line number in the tag. A line
// whose last character has no glyph is not measured: its characters join
// the next line's.
void CCLabelBMFont::alignLines() {
    const size_t n = m_sString.size();
    indexGlyphs(n);
    const float contentWidth = getContentSize().width;
    long long done = 0;  // characters of the lines shifted so far
    long long lineNumber = 0;
    long long length = 0;
    // The pass k == n reads 0 as an end marker, so the last line is handled like the others.
    for (size_t k = 0; k <= n; ++k) {
        const unsigned short c = k < n ? m_sString[k] : 0;
        if (c != '\n' && c != 0) {
            ++length;
            continue;
        }
        // An empty line, such as two feeds in a row, holds only its feed, which the line number
        // counts.
        if (length == 0) {
            ++lineNumber;
            continue;
        }
        // Tags include earlier feeds: for "ab\ncd", the second line has done 2, length 2 and
        // lineNumber 1, giving tag 4, the 'd'.
        const long long last = done + length - 1 + lineNumber;
        CCSprite* lastSprite = last >= 0 ? glyphAt(static_cast<size_t>(last)) : nullptr;
        if (!lastSprite || !lastSprite->isVisible()) continue;

        // The line's width runs to the right edge of its last glyph: its centre plus half its
        // width.
        const float lineWidth = lastSprite->getPosition().x + lastSprite->getContentSize().width / 2.0f;
        float shift = 0;
        if (m_pAlignment == kCCTextAlignmentCenter)
            shift = contentWidth / 2.0f - lineWidth / 2.0f;
        else if (m_pAlignment == kCCTextAlignmentRight)
            shift = contentWidth - lineWidth;
        if (shift != 0) {
            for (long long m = 0; m < length; ++m) {
                CCSprite* sprite = glyphAt(static_cast<size_t>(done + m + lineNumber));
                if (sprite && sprite->isVisible())
                    sprite->setPosition(CCPoint(sprite->getPosition().x + shift, sprite->getPosition().y));
            }
        }
        done += length;
        ++lineNumber;
        length = 0;
    }
}

// Each of these setters rebuilds the whole label through updateLabel.
void CCLabelBMFont::setAlignment(CCTextAlignment alignment) {
    m_pAlignment = alignment;
    updateLabel();
}

void CCLabelBMFont::setWidth(float width) {
    m_fWidth = width;
    updateLabel();
}

void CCLabelBMFont::setLineBreakWithoutSpace(bool breakWithoutSpace) {
    m_bLineBreakWithoutSpaces = breakWithoutSpace;
    updateLabel();
}

// ---------------------------------------------------------------- node

void CCLabelBMFont::setScale(float scale) {
    // The scale affects wrapping because the edge measures use getScaleX.
    CCSpriteBatchNode::setScale(scale);
    updateLabel();
}

void CCLabelBMFont::setScaleX(float scaleX) {
    CCSpriteBatchNode::setScaleX(scaleX);
    updateLabel();
}

void CCLabelBMFont::setScaleY(float scaleY) {
    CCSpriteBatchNode::setScaleY(scaleY);
    updateLabel();
}

void CCLabelBMFont::setAnchorPoint(const CCPoint& point) {
    if (point.equals(getAnchorPoint(), 1e-6f)) return;
    CCSpriteBatchNode::setAnchorPoint(point);
    updateLabel();
}

void CCLabelBMFont::setFntFile(const char* fntFile) {
    // The same file name, or none, leaves the label untouched.
    if (!fntFile || m_sFntFile == fntFile) return;
    CCBMFontConfiguration* newConf = FNTConfigLoadFile(fntFile);
    if (!newConf) {
        CCLog(kLogError, "assertion failed:(%s) %s", "newConf",
              "CCLabelBMFont: Impossible to create font. Please check file");
        return;
    }
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(newConf->getAtlasName());
    if (!texture) {
        CCLog(kLogError, "CCLabelBMFont: the page image \"%s\" of %s cannot be loaded; the label keeps its font",
              newConf->getAtlasName(), fntFile);
        return;
    }
    // The name and configuration change only after both the font file and its page image have
    // loaded.
    m_sFntFile = fntFile;
    newConf->retain();
    if (m_pConfiguration) m_pConfiguration->release();
    m_pConfiguration = newConf;
    setTexture(texture);
    // Hidden first: a glyph of the old font the new one lacks must not stay
    // on screen.
    updateString(true);
}

int CCLabelBMFont::kerningAmountForFirst(unsigned short first, unsigned short second) {
    // Without a font the amount is 0.
    return m_pConfiguration ? m_pConfiguration->kerningAmount(first, second) : 0;
}

// ---------------------------------------------------------------- colour

void CCLabelBMFont::setColor(const ccColor3B& color) {
    // The stored colour also reaches glyphs made later by createFontChars; here it goes to every
    // child that implements CCRGBAProtocol.
    m_tColor = color;
    if (CCArray* children = getChildren()) {
        for (CCObject* object : *children)
            if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(object)) rgba->setColor(color);
    }
}

void CCLabelBMFont::setOpacity(GLubyte opacity) {
    // The stored opacity is applied again to each glyph in createFontChars whenever it is not 255.
    m_cOpacity = opacity;
    if (CCArray* children = getChildren()) {
        for (CCObject* object : *children)
            if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(object)) rgba->setOpacity(opacity);
    }
}

void CCLabelBMFont::setOpacityModifyRGB(bool value) {
    // createFontChars passes this value to every glyph it builds or reuses later.
    m_bIsOpacityModifyRGB = value;
    if (CCArray* children = getChildren()) {
        for (CCObject* object : *children)
            if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(object)) rgba->setOpacityModifyRGB(value);
    }
}

}  // namespace kite
