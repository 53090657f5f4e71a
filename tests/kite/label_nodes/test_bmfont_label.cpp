// The bitmap-font label without pixels: where its glyph sprites sit (tags
// and positions, as text), its content size, the text it displays after
// wrapping, and what it does with colour, fonts and bad input. Most cases
// use the "equal" font (6 x 10 glyphs, advance 6, lines 12 high), so
// positions can be read off a grid; widths are given in glyphs.
#include <gtest/gtest.h>

#include <string>

#include "tests/kite/label_nodes/label_fixture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {
namespace {

class BMFontLabel : public LabelTest {};

TEST_F(BMFontLabel, Layout) {
    struct Case {
        const char* font;
        const char* text;
        const char* glyphs;
        const char* size;
    };
    const Case cases[] = {
        {"equal", "AB", "0:3,7 1:9,7", "12x12"},
        {"equal", "AB\n", "0:3,7 1:9,7", "12x12"},  // a final line feed starts no line
        {"equal", "A?B", "0:3,7 2:9,7", "12x12"},   // no "?": no room, no tag 1
        {"equal", "A\nBC", "0:3,19 2:3,7 3:9,7", "12x24"},
        {"equal", "A\n\n", "0:3,19", "6x24"},
        {"equal", "a b", "0:3,7 1:9,7 2:15,7", "18x12"},  // the space is a glyph
        {"equal", "??", "", "0x12"},                       // no glyph: no width
        {"equal", "", "", "0x0"},
        {"equal", "A\xF0\x9F\x98\x80" "B", "0:3,7 2:9,7", "12x12"},  // U+1F600 is one unit the font lacks
        {"equal", "AB\xE4", "0:3,7 1:9,7", "12x12"},                  // a sequence cut by the end
        {"wide_code", "A\xF0\x9F\x98\x80", "0:3,7", "6x12"},          // the font's 0x1F600 is out of reach
        {"varied", "AW", "0:3,11 1:11,11", "16x16"},                  // W sticks out 3 past its advance
        {"varied", "Wj", "0:5,11 1:10,6", "13x16"},                   // j: offset (1, 4), narrower than its advance
        {"varied", "ij", "0:2,11 1:7,6", "10x16"},
        {"no_chars", "AB", "", "0x12"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.font) + " '" + c.text + "'");
        CCLabelBMFont* label = Label(c.text, c.font);
        ASSERT_NE(label, nullptr);
        EXPECT_EQ(Glyphs(label), c.glyphs);
        EXPECT_EQ(Size(label->getContentSize()), c.size);
        EXPECT_EQ(label->getString(), std::string(c.text));
    }
    EXPECT_EQ(Displayed(Label("AB\xE4")), "AB<FFFF>");
    EXPECT_EQ(Displayed(Label("A\xF0\x9F\x98\x80")), "A<F600>");
}

TEST_F(BMFontLabel, GlyphSpritesShowTheirRectangles) {
    CCLabelBMFont* label = CCLabelBMFont::create("AB", Font("equal").c_str(), kCCLabelAutomaticWidth,
                                                 kCCTextAlignmentLeft, CCPoint(1, 2));
    ASSERT_NE(label, nullptr);
    const _BMFontDef* a = label->getConfiguration()->fontDefForChar('A');
    CCSprite* sprite = label->getGlyph(0);
    ASSERT_NE(sprite, nullptr);
    EXPECT_EQ(sprite->getTexture(), label->getTexture());
    EXPECT_EQ(Num(sprite->getTextureRect().origin.x), Num(a->rect.origin.x + 1)) << "moved by the image offset";
    EXPECT_EQ(Num(sprite->getTextureRect().origin.y), Num(a->rect.origin.y + 2));
    EXPECT_EQ(Size(sprite->getContentSize()), "6x10");
    EXPECT_EQ(label->getZOrder(), 0);
    EXPECT_EQ(sprite->getZOrder(), 0);
    EXPECT_STREQ(label->getTypeName(), "CCLabelBMFont");
    EXPECT_EQ(Num(label->getAnchorPoint().x), "0.5");

    // Pixels of the page are halved at a content scale of 2.
    director->setContentScaleFactor(2);
    CCLabelBMFont* half = Label("AB");
    EXPECT_EQ(Glyphs(half), "0:1.5,3.5 1:4.5,3.5");
    EXPECT_EQ(Size(half->getContentSize()), "6x6");
    EXPECT_EQ(Size(half->getGlyph(1)->getContentSize()), "3x5");
    director->setContentScaleFactor(1);
}

// Wrapping, by the text it displays afterwards.
TEST_F(BMFontLabel, Wrapping) {
    struct Case {
        const char* text;
        float width;  // in glyphs
        bool breakWithoutSpace;
        const char* displayed;
    };
    const Case cases[] = {
        {"ab cd", 3.5f, false, "ab\ncd"},     // the space at the break goes
        {"ab cd", 3.5f, true, "ab \ncd"},     // the break falls before c
        {"abcdefgh", 3.5f, false, "abcdefgh"},  // a long first word is not broken
        {"abcdefgh", 3.5f, true, "abc\ndef\ngh"},
        {"a bcdefghij", 3.5f, false, "a\nbcdefghij"},  // nor a long later word
        {"ab cd ef", 5.5f, false, "ab cd\nef"},
        {"ab cd", 0, false, "ab cd"},  // no width, no wrapping
        {"ab cd", -1, true, "ab cd"},
        {"ab\ncd ef", 3.5f, false, "ab\ncd\nef"},
        // After a line feed the first glyph is not measured: "cdef" is four
        // glyphs wide on a line of 3.5.
        {"ab\ncdef", 3.5f, false, "ab\ncdef"},
        // Characters without a glyph are kept, unmeasured.
        {"A?B", 10, false, "A?B"},
        {"A\n\nB", 10, false, "A\n\nB"},
        {"ab? cd", 3.5f, false, "ab?\ncd"},
        {"#a\n\n#b", 10, true, "#a\n\n#b"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' at " + Num(c.width) + (c.breakWithoutSpace ? " breaking" : ""));
        CCLabelBMFont* label = Label(c.text);
        label->setLineBreakWithoutSpace(c.breakWithoutSpace);
        label->setWidth(c.width * kGlyph);
        EXPECT_EQ(Displayed(label), c.displayed);
        EXPECT_EQ(label->getString(), std::string(c.text)) << "the text as set";
    }
}

// The wrapped glyphs are laid out again: "ab cd" wrapped at 3.5 shows two
// lines, the break's space hidden.
TEST_F(BMFontLabel, WrappedTextIsBuiltAgain) {
    CCLabelBMFont* label = Label("ab cd", "equal", 3.5f * kGlyph);
    EXPECT_EQ(Displayed(label), "ab\ncd");
    EXPECT_EQ(Glyphs(label), "0:3,19 1:9,19 3:3,7 4:9,7");
    EXPECT_EQ(Size(label->getContentSize()), "12x24");
    EXPECT_EQ(label->getChildrenCount(), 5u) << "the unwrapped text's sprites stay, hidden";

    // Scaling measures scaled glyphs: at half size the text fits.
    label->setScale(0.5f);
    EXPECT_EQ(Displayed(label), "ab cd");
    label->setScale(1);
    EXPECT_EQ(Displayed(label), "ab\ncd");
    label->setScaleX(0.5f);
    EXPECT_EQ(Displayed(label), "ab cd");
    label->setScaleX(1);
    label->setScaleY(1);
    EXPECT_EQ(Displayed(label), "ab\ncd");
}

// With the line-break flag, a glyph wider than the width stays on the line
// it starts: each W of the varied font (10 wide) gets a line of its own.
TEST_F(BMFontLabel, WideGlyphWithTheLineBreakFlagEnds) {
    CCLabelBMFont* label = Label("WWW", "varied");
    label->setLineBreakWithoutSpace(true);
    label->setWidth(5);
    EXPECT_EQ(Displayed(label), "W\nW\nW");
    label->setString("W W");
    EXPECT_EQ(Displayed(label), "W\nW");
}

TEST_F(BMFontLabel, Alignment) {
    struct Case {
        const char* text;
        float width;  // in glyphs
        CCTextAlignment alignment;
        const char* glyphs;
    };
    const Case cases[] = {
        {"AB\nABCD", -1, kCCTextAlignmentLeft, "0:3,19 1:9,19 3:3,7 4:9,7 5:15,7 6:21,7"},
        {"AB\nABCD", -1, kCCTextAlignmentCenter, "0:9,19 1:15,19 3:3,7 4:9,7 5:15,7 6:21,7"},
        {"AB\nABCD", -1, kCCTextAlignmentRight, "0:15,19 1:21,19 3:3,7 4:9,7 5:15,7 6:21,7"},
        {"AB\nABCD", 0, kCCTextAlignmentRight, "0:15,19 1:21,19 3:3,7 4:9,7 5:15,7 6:21,7"},  // no width, still aligned
        {"AB\n\nABC", -1, kCCTextAlignmentRight, "0:9,31 1:15,31 4:3,7 5:9,7 6:15,7"},
        {"ab cdef", 4.5f, kCCTextAlignmentRight, "0:15,19 1:21,19 3:3,7 4:9,7 5:15,7 6:21,7"},
        {"ab cde", 4.5f, kCCTextAlignmentCenter, "0:6,19 1:12,19 3:3,7 4:9,7 5:15,7"},
        // A line whose last character has no glyph is not measured: its
        // characters join the next line's, measured by the A there.
        {"A?\nAB", -1, kCCTextAlignmentCenter, "0:6,19 3:6,7 4:9,7"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("'") + c.text + "' alignment " + std::to_string(c.alignment));
        CCLabelBMFont* label = Label(c.text, "equal", c.width * kGlyph, c.alignment);
        EXPECT_EQ(Glyphs(label), c.glyphs);
    }

    // The setter realigns; back to the left, the glyphs are where they were.
    CCLabelBMFont* label = Label("AB\nABCD");
    label->setAlignment(kCCTextAlignmentRight);
    EXPECT_EQ(Glyphs(label), cases[2].glyphs);
    label->setAlignment(kCCTextAlignmentLeft);
    EXPECT_EQ(Glyphs(label), cases[0].glyphs);
}

TEST_F(BMFontLabel, KerningChangesNothing) {
    for (float width : {-1.0f, 4.5f}) {
        for (CCTextAlignment alignment : {kCCTextAlignmentLeft, kCCTextAlignmentRight}) {
            CCLabelBMFont* plain = Label("AB ab WA\nBA", "equal", width * kGlyph, alignment);
            CCLabelBMFont* kerned = Label("AB ab WA\nBA", "kerning", width * kGlyph, alignment);
            EXPECT_EQ(Glyphs(kerned), Glyphs(plain));
            EXPECT_EQ(Size(kerned->getContentSize()), Size(plain->getContentSize()));
            EXPECT_EQ(Displayed(kerned), Displayed(plain));
        }
    }
    EXPECT_EQ(Label("A", "kerning")->kerningAmountForFirst('A', 'B'), -3);
    EXPECT_EQ(Label("A")->kerningAmountForFirst('A', 'B'), 0);
    EXPECT_EQ(CCLabelBMFont::create()->kerningAmountForFirst('A', 'B'), 0);
}

// Sprites are kept and reused by tag: a shorter text hides the rest, a
// longer one shows them again.
TEST_F(BMFontLabel, SpritesAreReusedByTag) {
    CCLabelBMFont* label = Label("ABCD");
    CCSprite* third = label->getGlyph(2);
    label->setString("AB");
    EXPECT_EQ(label->getChildrenCount(), 4u);
    EXPECT_EQ(Glyphs(label), "0:3,7 1:9,7");
    EXPECT_FALSE(third->isVisible());
    label->setString("A\nB");
    EXPECT_EQ(Glyphs(label), "0:3,19 2:3,7");
    EXPECT_EQ(label->getGlyph(2), third) << "B took the sprite tagged 2";
    EXPECT_EQ(label->getChildrenCount(), 4u);
    label->setString("");
    EXPECT_EQ(Glyphs(label), "");
    EXPECT_EQ(Size(label->getContentSize()), "0x0");
}

TEST_F(BMFontLabel, ColourAndOpacityReachEveryGlyph) {
    CCLabelBMFont* label = Label("AB");
    EXPECT_TRUE(label->isOpacityModifyRGB()) << "the page's premultiplied alpha";
    label->setColor(ccc3(255, 128, 0));
    label->setOpacity(128);
    label->setString("ABC");  // C is new, A and B are reused
    for (int tag = 0; tag < 3; ++tag) {
        SCOPED_TRACE(tag);
        CCSprite* sprite = label->getGlyph(tag);
        EXPECT_EQ(sprite->getOpacity(), 128);
        EXPECT_TRUE(sprite->isOpacityModifyRGB());
        const ccColor3B colour = sprite->getColor();
        EXPECT_EQ(colour.r, 255);
        EXPECT_EQ(colour.g, 128);
        EXPECT_EQ(colour.b, 0);
        EXPECT_EQ(sprite->getQuad().tl.colors.r, 128) << "premultiplied into the corners";
    }
    label->setOpacityModifyRGB(false);
    EXPECT_FALSE(label->getGlyph(1)->isOpacityModifyRGB());
    label->setOpacity(255);
    EXPECT_EQ(label->getGlyph(2)->getOpacity(), 255);
    EXPECT_EQ(label->getOpacity(), 255);
    EXPECT_EQ(label->getColor().g, 128);
}

TEST_F(BMFontLabel, FontChanges) {
    CCLabelBMFont* label = Label("AW");
    CCTexture2D* equalPage = label->getTexture();
    label->setFntFile(Font("varied").c_str());
    EXPECT_EQ(label->getFntFile(), Font("varied"));
    EXPECT_EQ(Glyphs(label), "0:3,11 1:11,11");
    EXPECT_NE(label->getTexture(), equalPage);
    // Reused sprites show the new page: their coordinates are its own.
    const _BMFontDef* w = label->getConfiguration()->fontDefForChar('W');
    EXPECT_EQ(Num(label->getGlyph(1)->getQuad().tl.texCoords.u),
              Num(w->rect.origin.x / static_cast<float>(label->getTexture()->getPixelsWide())));

    // A font the varied one lacks leaves no glyph of the old font behind.
    label->setFntFile(Font("equal").c_str());
    label->setString("AB");
    label->setFntFile(Font("varied").c_str());
    EXPECT_EQ(Glyphs(label), "0:3,11");

    // A font that cannot be loaded changes nothing.
    CCBMFontConfiguration* conf = label->getConfiguration();
    CCTexture2D* page = label->getTexture();
    log.Clear();
    label->setFntFile(Font("missing").c_str());
    EXPECT_TRUE(log.Contains("assertion failed:(newConf) CCLabelBMFont: Impossible to create font. Please check file"));
    EXPECT_EQ(label->getConfiguration(), conf);
    EXPECT_EQ(label->getTexture(), page);
    EXPECT_EQ(label->getFntFile(), Font("varied"));
    EXPECT_EQ(Glyphs(label), "0:3,11");
}

// A label without font shows nothing, whatever its text; the font comes
// with setFntFile.
TEST_F(BMFontLabel, WithoutFont) {
    CCLabelBMFont* label = CCLabelBMFont::create();
    ASSERT_NE(label, nullptr);
    label->setString("AB");
    EXPECT_EQ(label->getChildrenCount(), 0u);
    EXPECT_EQ(Size(label->getContentSize()), "0x0");
    EXPECT_STREQ(label->getString(), "AB");
    label->setFntFile(Font("equal").c_str());
    EXPECT_EQ(Glyphs(label), "0:3,7 1:9,7");
}

TEST_F(BMFontLabel, BadInput) {
    ScratchDir dir;
    // No font file: null, and the reader's line.
    EXPECT_EQ(CCLabelBMFont::create("AB", Font("missing").c_str()), nullptr);
    EXPECT_TRUE(log.Contains("Open file error."));

    // A font whose page image is missing.
    log.Clear();
    const std::string lost = dir.Write("lost.fnt", "common lineHeight=12 scaleW=8 scaleH=8 pages=1\n"
                                                   "page id=0 file=\"lost.png\"\n");
    EXPECT_EQ(CCLabelBMFont::create("AB", lost.c_str()), nullptr);
    EXPECT_TRUE(log.Contains("CCLabelBMFont: the page image \"" + dir.path() + "/lost.png\" of " + lost +
                             " cannot be loaded"));

    // A null text with a font: reported, shown as "".
    log.Clear();
    CCLabelBMFont* label = CCLabelBMFont::create(nullptr, Font("equal").c_str());
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(log.Contains("Invalid params for CCLabelBMFont"));
    EXPECT_STREQ(label->getString(), "");
    label->setString(nullptr);
    EXPECT_TRUE(log.Contains("CCLabelBMFont::setString: no text"));
    EXPECT_STREQ(label->getString(), "");

    // Initialising twice is reported and goes on.
    log.Clear();
    EXPECT_TRUE(label->initWithString("B", Font("equal").c_str(), -1, kCCTextAlignmentLeft, CCPoint(0, 0)));
    EXPECT_TRUE(log.Contains("assertion failed:(!m_pConfiguration) re-init is no longer supported"));
    EXPECT_EQ(Glyphs(label), "0:3,7");
}

// A text beyond the limit is cut (once reported); the rest still shows.
TEST_F(BMFontLabel, LongTextIsCut) {
    const std::string text(CCLabelBMFont::kMaxCharacters + 100, 'A');
    CCLabelBMFont* label = Label(text.c_str());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getDisplayedString().size(), CCLabelBMFont::kMaxCharacters);
    EXPECT_EQ(label->getChildrenCount(), CCLabelBMFont::kMaxCharacters);
    EXPECT_EQ(label->getString(), text);
    EXPECT_EQ(Size(label->getContentSize()), Num(CCLabelBMFont::kMaxCharacters * kGlyph) + "x12");
    size_t cuts = 0;
    for (const LogCapture::Line& line : log.Lines()) cuts += line.text.find("is cut to its first") != std::string::npos;
    EXPECT_EQ(cuts, 1u);
}

}  // namespace
}  // namespace test
}  // namespace kite
