// Text rendering into CCImage and the font lookup, on Debian 12's DejaVu
// and WenQuanYi Micro Hei fonts (tools/install-deps.sh installs them).
//
// Sizes and positions are read from the ink in the bitmap: text pixels are
// drawn white and opaque at their cores, the shadow black at no more than a
// third of full alpha, so an alpha threshold of one half tells them apart.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

#include "kite/platform/CCFontUtil.h"
#include "kite/platform/CCImage.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/FontEngine.h"
#include "linux/gl/FrameCapture.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::LogCapture;
using test::ScratchDir;

struct Label {
    std::string text = "Hello";
    int boxWidth = 0;
    int boxHeight = 0;
    int align = CCImage::kAlignCenter;
    std::string font;
    float size = 24;
    bool shadow = false;
    float shadowX = 0;
    float shadowY = 0;
    float blur = 0;
    bool stroke = false;
    float strokeSize = 0;
    int weight = 400;
};

bool Render(const Label& l, CCImage* image) {
    return image->initWithStringShadowStroke(
        l.text.c_str(), l.boxWidth, l.boxHeight, static_cast<CCImage::ETextAlign>(l.align),
        l.font.c_str(), l.size, 1, 1, 1, l.shadow, l.shadowX, l.shadowY, 1, l.blur, l.stroke, 1, 0,
        0, l.strokeSize, l.weight);
}

struct Box {
    int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
    bool empty() const { return right < 0; }
};

// Bounds of the pixels whose alpha is within [low, high] and, when
// `blackOnly`, whose colour is black.
Box InkBounds(CCImage& image, int low, int high = 255, bool blackOnly = false) {
    Box box;
    const uint8_t* p = image.getData();
    for (int y = 0; y < image.getHeight(); ++y) {
        for (int x = 0; x < image.getWidth(); ++x) {
            const uint8_t* px = p + (y * image.getWidth() + x) * 4;
            if (px[3] < low || px[3] > high) continue;
            if (blackOnly && (px[0] | px[1] | px[2]) != 0) continue;
            box.left = std::min(box.left, x);
            box.top = std::min(box.top, y);
            box.right = std::max(box.right, x);
            box.bottom = std::max(box.bottom, y);
        }
    }
    return box;
}

Box TextInk(CCImage& image) { return InkBounds(image, 128); }

CCSize Measured(const std::string& text, float size = 24) {
    return CCFontUtil::sharedCCFontUtil()->stringSizeWithFont(text.c_str(), "", static_cast<int>(size),
                                                              CCFontUtil::kFontStyleRegular);
}

TEST(TextRender, BitmapSidesAreEvenAndCoverTextPlusPads) {
    struct Case {
        const char* name;
        Label label;
        int padX, padY;
    };
    auto with = [](auto change) {
        Label l;
        change(l);
        return l;
    };
    const Case cases[] = {
        {"no box", Label(), 0, 0},
        {"box larger than the text", with([](Label& l) { l.boxWidth = 200, l.boxHeight = 100; }), 0, 0},
        {"stroke 1.5", with([](Label& l) { l.stroke = true, l.strokeSize = 1.5f; }), 2, 2},
        {"stroke off", with([](Label& l) { l.strokeSize = 4; }), 0, 0},
        {"shadow left and up",
         with([](Label& l) { l.shadow = true, l.shadowX = -3.7f, l.shadowY = 2.0f; }), 3, 2},
        {"shadow right and down",
         with([](Label& l) { l.shadow = true, l.shadowX = 3.7f, l.shadowY = -2.0f; }), 3, 2},
        {"shadow off", with([](Label& l) { l.shadowX = 5, l.shadowY = 5; }), 0, 0},
        {"stroke and shadow", with([](Label& l) {
             l.stroke = true, l.strokeSize = 1.5f, l.shadow = true, l.shadowX = -3.7f, l.shadowY = 1;
         }),
         3, 2},
    };
    const CCSize text = Measured("Hello");
    ASSERT_GT(text.width, 0);
    ASSERT_GT(text.height, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCImage image;
        ASSERT_TRUE(Render(c.label, &image));
        const float contentW = std::max(text.width, static_cast<float>(c.label.boxWidth)) + c.padX;
        const float contentH = std::max(text.height, static_cast<float>(c.label.boxHeight)) + c.padY;
        EXPECT_EQ(image.getWidth() % 2, 0);
        EXPECT_EQ(image.getHeight() % 2, 0);
        EXPECT_GT(image.getWidth(), contentW);
        EXPECT_LE(image.getWidth(), contentW + 2);
        EXPECT_GT(image.getHeight(), contentH);
        EXPECT_LE(image.getHeight(), contentH + 2);
        EXPECT_TRUE(image.hasAlpha());
        EXPECT_TRUE(image.isPremultipliedAlpha());
        EXPECT_EQ(image.getBitsPerComponent(), 8);
    }
    CCImage boxed;
    Label box200;
    box200.boxWidth = 200, box200.boxHeight = 100;
    ASSERT_TRUE(Render(box200, &boxed));
    EXPECT_EQ(boxed.getWidth(), 202);
    EXPECT_EQ(boxed.getHeight(), 102);
}

TEST(TextRender, AlignmentMovesTheInk) {
    // At 17 pixels a line is just under 20 high, so in a box 100 high the
    // text starts 0, trunc(80.x / 2) = 40 or trunc(80.x) = 80 rows down.
    const CCSize text = Measured("Hello", 17);
    ASSERT_GT(text.height, 19);
    ASSERT_LT(text.height, 20);
    Label label;
    label.size = 17;
    label.boxWidth = 200;
    label.boxHeight = 100;
    label.align = CCImage::kAlignTopLeft;
    CCImage reference;
    ASSERT_TRUE(Render(label, &reference));
    const Box home = TextInk(reference);
    ASSERT_FALSE(home.empty());

    struct Case {
        int align;
        int down;
        float right;  // ink moves by whole rows, by fractions across
    };
    const float free = 202 - text.width;  // the text rectangle is the whole bitmap
    const Case cases[] = {
        {CCImage::kAlignTop, 0, free / 2},    {CCImage::kAlignCenter, 40, free / 2},
        {CCImage::kAlignBottom, 80, free / 2}, {CCImage::kAlignLeft, 40, 0},
        {CCImage::kAlignRight, 40, free},     {CCImage::kAlignBottomRight, 80, free},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << c.align);
        label.align = c.align;
        CCImage image;
        ASSERT_TRUE(Render(label, &image));
        const Box ink = TextInk(image);
        EXPECT_EQ(ink.top - home.top, c.down);
        EXPECT_EQ(ink.bottom - home.bottom, c.down);
        EXPECT_NEAR(ink.left - home.left, c.right, 1.0);
    }
}

TEST(TextRender, ShadowOffsetsPlaceTheTextAndTheShadow) {
    Label leftUp;
    leftUp.shadow = true, leftUp.shadowX = -3.7f, leftUp.shadowY = 2.0f;
    Label rightDown = leftUp;
    rightDown.shadowX = 3.7f, rightDown.shadowY = -2.0f;
    CCImage a, b;
    ASSERT_TRUE(Render(leftUp, &a));
    ASSERT_TRUE(Render(rightDown, &b));
    ASSERT_EQ(a.getWidth(), b.getWidth());
    ASSERT_EQ(a.getHeight(), b.getHeight());

    // The text rectangle starts at x 3 and 2 rows lower when the shadow
    // falls left and up, at x 0 when it falls right and down.
    const Box textA = TextInk(a), textB = TextInk(b);
    EXPECT_EQ(textA.left - textB.left, 3);
    EXPECT_EQ(textA.top - textB.top, 2);

    // A positive y offset lifts the shadow.
    const Box shadowA = InkBounds(a, 1, 100, true), shadowB = InkBounds(b, 1, 100, true);
    ASSERT_FALSE(shadowA.empty());
    ASSERT_FALSE(shadowB.empty());
    EXPECT_LT(shadowA.left, textA.left);
    EXPECT_LT(shadowA.top, textA.top);
    EXPECT_GT(shadowB.right, textB.right);
    EXPECT_GT(shadowB.bottom, textB.bottom);
    // Black at a third of the glyphs' alpha, never more.
    EXPECT_TRUE(InkBounds(a, 86, 127, true).empty());
}

TEST(TextRender, FailuresKeepTheImage) {
    CCImage image;
    const uint8_t marker[4] = {1, 2, 3, 4};
    ASSERT_TRUE(image.initWithImageData(marker, 4, CCImage::kFmtRawData, 1, 1, 8));
    EXPECT_FALSE(image.initWithStringShadowStroke(nullptr, 0, 0, CCImage::kAlignCenter, "", 24, 1, 1,
                                                  1, false, 0, 0, 0, 0, false, 0, 0, 0, 0, 400));
    LogCapture log;
    Label huge;
    huge.text = std::string(40, 'W');
    huge.size = 3000;
    EXPECT_FALSE(Render(huge, &image));
    EXPECT_TRUE(log.Contains("too large"));
    ASSERT_EQ(image.getWidth(), 1);
    EXPECT_EQ(image.getData()[3], 4);
}

TEST(TextRender, SizesOfNoFontDrawNothing) {
    for (float size : {0.0f, -5.0f, std::nanf("")}) {
        SCOPED_TRACE(size);
        Label label;
        label.size = size;
        CCImage image;
        ASSERT_TRUE(Render(label, &image));
        EXPECT_EQ(image.getWidth(), 2);
        EXPECT_EQ(image.getHeight(), 2);
        EXPECT_TRUE(TextInk(image).empty());
    }
}

// Font lookup against a bundle holding Title.ttf and Title-Italic.ttf
// (copies of two DejaVu faces).
class FontChoice : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(m_bundle.path().empty());
        FontRef serif = FindFont("DejaVu Serif", 12);
        FontRef mono = FindFont("DejaVu Sans Mono", 12);
        ASSERT_TRUE(serif && mono) << "the DejaVu fonts are missing";
        std::filesystem::create_directories(m_bundle / "fonts");
        std::filesystem::copy_file(mono->file(), m_bundle / "fonts/Title.ttf");
        std::filesystem::copy_file(serif->file(), m_bundle / "fonts/Title-Italic.ttf");
    }
    void TearDown() override {
        PlatformPaths::SetBundlePath("");
        CCFontUtil::sharedCCFontUtil()->purgeCachedFonts();
    }
    void UseBundle(bool on) {
        PlatformPaths::SetBundlePath(on ? m_bundle.path() : "");
        CCFontUtil::sharedCCFontUtil()->purgeCachedFonts();
    }
    ScratchDir m_bundle;
};

std::string FileName(const std::string& path) {
    return std::filesystem::path(path).filename().string();
}

TEST_F(FontChoice, ByWeightAndStyle) {
    struct Case {
        bool bundle;
        const char* fontName;
        bool byWeight;  // else by style through GetFont
        int weightOrStyle;
        const char* chosen;
        const char* file;
    };
    const Case cases[] = {
        {true, "Title", true, 500, "Title-Italic", "Title-Italic.ttf"},
        {true, "fonts/Title.ttf", true, 500, "Title-Italic", "Title-Italic.ttf"},
        {false, "Title", true, 500, "DejaVu Sans Oblique", "DejaVuSans-Oblique.ttf"},
        {true, "Title", true, 650, "Title", "Title.ttf"},
        {true, "Title", true, 400, "Title", "Title.ttf"},
        {true, "Title", true, 700, "DejaVu Sans Bold", "DejaVuSans-Bold.ttf"},
        {false, "Title", true, 400, "DejaVu Sans", "DejaVuSans.ttf"},
        // Full and PostScript names, exactly; a loose match is no match.
        {false, "DejaVu Serif", false, 0, "DejaVu Serif", "DejaVuSerif.ttf"},
        {false, "DejaVuSerif", false, 1, "DejaVuSerif-Bold", "DejaVuSerif-Bold.ttf"},
        {false, "dejavu serif", false, 0, "DejaVu Sans", "DejaVuSans.ttf"},
        {false, "", false, 2, "DejaVu Sans Oblique", "DejaVuSans-Oblique.ttf"},
        // A face name reaches no folder outside "fonts".
        {true, "../fonts/Title", false, 0, "DejaVu Sans", "DejaVuSans.ttf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.fontName << " " << c.weightOrStyle
                                        << (c.bundle ? " with bundle" : ""));
        UseBundle(c.bundle);
        FontRef font = c.byWeight ? FontForWeight(c.fontName, 20, c.weightOrStyle)
                                  : GetFont(c.fontName, 20, c.weightOrStyle);
        ASSERT_TRUE(font);
        EXPECT_EQ(font->name(), c.chosen);
        EXPECT_EQ(FileName(font->file()), c.file);
        EXPECT_EQ(font->size(), 20);
        if (c.bundle && std::string(c.file).rfind("Title", 0) == 0) {
            EXPECT_EQ(font->file(), m_bundle / (std::string("fonts/") + c.file));
        }
    }
}

TEST_F(FontChoice, BoldItalicFallsBackThroughTheHelveticaAlias) {
    UseBundle(false);
    FontRef font = GetFont("NoSuchFace", 20, CCFontUtil::kFontStyleBoldItalic);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->name(), "Helvetica-BoldOblique");
    EXPECT_FALSE(font->file().empty());
}

TEST(TextMeasure, LinesAndFallbackGlyphs) {
    CCFontUtil* util = CCFontUtil::sharedCCFontUtil();
    const CCSize empty = util->stringSizeWithFont("", "", 24, CCFontUtil::kFontStyleRegular);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
    const CCSize none = util->stringSizeWithFont(nullptr, "", 24, CCFontUtil::kFontStyleRegular);
    EXPECT_EQ(none.width, 0);

    const CCSize one = Measured("Hello");
    const CCSize two = Measured("Hello\nHi");
    EXPECT_FLOAT_EQ(two.width, one.width);
    EXPECT_FLOAT_EQ(two.height, 2 * one.height);
    const CCSize bold = util->stringSizeWithFont("Hello", "", 24, CCFontUtil::kFontStyleBold);
    EXPECT_GT(bold.width, one.width);

    // Chinese comes from a fallback face, one advance per character.
    const CCSize ni = Measured("你");
    const CCSize nihao = Measured("你好");
    EXPECT_GT(ni.width, 10);
    EXPECT_FLOAT_EQ(nihao.width, 2 * ni.width);
    EXPECT_FLOAT_EQ(nihao.height, one.height);
}

// A size FreeType refuses (past its 16-bit pixel sizes) must leave the face
// as usable as before: the size set next really reaches the face, so text
// measured and drawn after the refusal keeps its widths. Unhinted advances
// scale with the size: a character at 24 is half as wide as at 48.
TEST(TextMeasure, ARefusedSizeLeavesTheFaceUsable) {
    const char* const fresh[] = {"q", "w", "k"};
    const int refused[] = {65536, 1 << 28, INT_MAX};
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(refused[i]);
        CCFontUtil::sharedCCFontUtil()->purgeCachedFonts();
        const float at48 = Measured(fresh[i], 48).width;
        ASSERT_GT(at48, 10);
        Measured("x", 24);  // the face is now at 24
        CCFontUtil::sharedCCFontUtil()->stringSizeWithFont("b", "", refused[i], CCFontUtil::kFontStyleRegular);
        EXPECT_FLOAT_EQ(Measured(fresh[i], 24).width * 2, at48);
        Label drawn;
        drawn.text = "m";
        CCImage image;
        ASSERT_TRUE(Render(drawn, &image));
        const Box ink = TextInk(image);
        ASSERT_FALSE(ink.empty());
        EXPECT_LT(ink.bottom - ink.top, 24) << "an 'm' at 24 is less than 24 pixels tall";
    }
}

TEST(TextMeasure, WrappingInABound) {
    FontRef font = SystemFont(0, 24);
    ASSERT_TRUE(font);
    const float unbounded = 2147483648.0f;
    auto width = [&](const char* text) { return MeasureText(text, *font, unbounded, unbounded).width; };
    const float line = font->lineHeight();
    struct Case {
        const char* text;
        float boundWidth;
        float boundHeight;
        float width;
        int lines;
    };
    const Case cases[] = {
        {"aaa bbb", width("aaa bbb"), unbounded, width("aaa bbb"), 1},
        // The space the line breaks at is not counted.
        {"bbb aa", width("bbb a"), unbounded, width("bbb"), 2},
        // Spaces that end the text are, up to the bound.
        {"a ", unbounded, unbounded, width("a b") - width("b"), 1},
        {"  ", unbounded, unbounded, 2 * (width("a b") - width("ab")), 1},
        {"aaa   ", width("aaa") + 1, unbounded, width("aaa") + 1, 1},
        {"世界你好", width("世界") + 1, unbounded, width("世界"), 2},
        {"aaaaaaaa", width("aaa") + 0.5f, unbounded, width("aaa"), 3},
        {"b\n\na", unbounded, unbounded, width("b"), 3},
        {"", 100, 100, 0, 0},
        // Only whole lines that fit the height, at least one.
        {"aaa bbb ccc", width("aaa") + 1, 2.5f * line, width("aaa"), 2},
        {"aaa bbb ccc", width("aaa") + 1, 0.5f * line, width("aaa"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.text << " in " << c.boundWidth << "x" << c.boundHeight);
        const TextSize size = MeasureText(c.text, *font, c.boundWidth, c.boundHeight);
        EXPECT_FLOAT_EQ(size.width, c.width);
        EXPECT_FLOAT_EQ(size.height, c.lines * line);
    }
}

RGBAImage AsRGBA(CCImage& image) {
    RGBAImage out;
    out.width = image.getWidth();
    out.height = image.getHeight();
    out.pixels.assign(image.getData(), image.getData() + image.getDataLen());
    return out;
}

// The goldens hold the premultiplied bytes as they are. Tolerance 2: the
// blur and the layer blending run in floats, and a compiler that fuses
// multiply-adds may round a byte the other way.
TEST(TextRender, Goldens) {
    struct Case {
        const char* golden;
        Label label;
    };
    auto with = [](auto change) {
        Label l;
        l.size = 20;
        change(l);
        return l;
    };
    const Case cases[] = {
        {"text_plain", with([](Label& l) { l.text = "Kite 42"; })},
        {"text_two_lines_centred", with([](Label& l) {
             l.text = "Two\nlines here";
             l.boxWidth = 120, l.boxHeight = 64;
         })},
        {"text_stroke", with([](Label& l) {
             l.text = "Ag";
             l.size = 32;
             l.stroke = true, l.strokeSize = 2;
         })},
        {"text_shadow", with([](Label& l) {
             l.text = "Shade";
             l.shadow = true, l.shadowX = 3, l.shadowY = -3, l.blur = 2;
         })},
        {"text_chinese", with([](Label& l) { l.text = "你好, Kite"; })},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.golden);
        CCImage image;
        ASSERT_TRUE(Render(c.label, &image));
        EXPECT_MATCHES_GOLDEN_TOL(AsRGBA(image), c.golden, 2);
    }
}

}  // namespace
}  // namespace kite
