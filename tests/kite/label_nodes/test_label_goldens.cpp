// Labels through the real GL path into the 64 x 64 view, against reviewed
// goldens (tolerance 0: llvmpipe draws the same pixels every time). The
// glyphs and cells are solid boxes of their own colours (kite_mkfnt), so a
// glyph in the wrong place, line or colour shows; each label is centred on
// the view (its anchor at the middle). Pixel probes name a glyph by its
// colour where a golden alone would not say what went wrong.
#include <gtest/gtest.h>

#include "tests/kite/label_nodes/label_fixture.h"

namespace kite {
namespace test {
namespace {

class BMFontGolden : public LabelTest {
protected:
    // Lines of 5, 2 and 3 glyphs.
    RGBAImage DrawAligned(CCTextAlignment alignment) {
        CCLabelBMFont* label = Label("ABCDE\nAB\nABC", "equal", kCCLabelAutomaticWidth, alignment);
        return Draw(label);
    }
};

// The label is 30 x 36 points, centred: its origin at (17, 14) in the frame
// (y down), line 1 at rows 14-23, line 2 at 26-35, line 3 at 38-47.
TEST_F(BMFontGolden, Left) {
    const RGBAImage frame = DrawAligned(kCCTextAlignmentLeft);
    EXPECT_EQ(PixelAt(frame, 17 + 1, 15 + 1), Painted('A'));
    EXPECT_EQ(PixelAt(frame, 17 + 24 + 1, 15 + 1), Painted('E'));
    EXPECT_EQ(PixelAt(frame, 17 + 6 + 1, 27 + 1), Painted('B'));
    EXPECT_MATCHES_GOLDEN(frame, "bmfont_left");
}

TEST_F(BMFontGolden, Centred) {
    const RGBAImage frame = DrawAligned(kCCTextAlignmentCenter);
    EXPECT_EQ(PixelAt(frame, 17 + 9 + 1, 27 + 1), Painted('A')) << "line 2 moved by (30 - 12) / 2";
    EXPECT_MATCHES_GOLDEN(frame, "bmfont_centred");
}

TEST_F(BMFontGolden, Right) {
    const RGBAImage frame = DrawAligned(kCCTextAlignmentRight);
    EXPECT_EQ(PixelAt(frame, 17 + 24 + 1, 27 + 1), Painted('B')) << "line 2 ends at the right edge";
    EXPECT_EQ(PixelAt(frame, 17 + 24 + 1, 39 + 1), Painted('C'));
    EXPECT_MATCHES_GOLDEN(frame, "bmfont_right");
}

// "ab cd efg hi" at 5.5 glyphs: "ab cd", "efg hi" does not fit either, so
// three lines; the glyph-less "#" is kept and takes no room.
TEST_F(BMFontGolden, Wrapped) {
    CCLabelBMFont* label = Label("ab cd ef#g hi", "equal", 5.5f * kGlyph);
    EXPECT_EQ(Displayed(label), "ab cd\nef#g\nhi");
    EXPECT_MATCHES_GOLDEN(Draw(label), "bmfont_wrapped");
}

TEST_F(BMFontGolden, Colour) {
    CCLabelBMFont* label = Label("ABCD\nabcd");
    label->setColor(ccc3(255, 128, 0));
    EXPECT_MATCHES_GOLDEN(Draw(label), "bmfont_colour");
}

TEST_F(BMFontGolden, Opacity) {
    CCLabelBMFont* label = Label("ABCD\nabcd");
    label->setOpacity(128);
    EXPECT_MATCHES_GOLDEN(Draw(label), "bmfont_opacity");
}

using LabelAtlasGolden = LabelTest;

// "1905": cells 1, 9, 0 and 5, 64 x 24 points from the left edge of the
// view, rows 20 to 43 of the frame.
TEST_F(LabelAtlasGolden, Text1905) {
    CCLabelAtlas* label = CCLabelAtlas::create("1905", Fixture("charmap_v1.plist").c_str());
    ASSERT_NE(label, nullptr);
    label->setPosition(CCPoint(-32, -12));
    const RGBAImage frame = Draw(label);
    const uint32_t cells[] = {1, 9, 0, 5};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(PixelAt(frame, 16 * i + 8, 32), mkfnt::CellColour(cells[i])) << i;
    EXPECT_MATCHES_GOLDEN(frame, "labelatlas_1905");
}

}  // namespace
}  // namespace test
}  // namespace kite
