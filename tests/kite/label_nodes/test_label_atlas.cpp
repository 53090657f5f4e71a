// The character-map label over kite_mkfnt's map: 160 x 48 pixels of 10 x 2
// cells of 16 x 24, cell k for the character 48 + k ("0" first). Quads are
// read back from the atlas as text (corners and texture coordinates), so
// the cell each byte picked shows as its coordinates; lists of other
// versions and cell sizes, and bad input, by what they log and return.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kite/textures/CCTextureAtlas.h"
#include "tests/kite/label_nodes/label_fixture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {
namespace {

class LabelAtlas : public LabelTest {
protected:
    CCLabelAtlas* Make(const char* text, const char* list = "charmap_v1.plist") {
        return CCLabelAtlas::create(text, Fixture(list).c_str());
    }
    // The cell a quad shows, from its top-left texture coordinate: "column,row".
    static std::string Cell(const ccV3F_C4B_T2F_Quad& q) {
        return Num(q.tl.texCoords.u * 10) + "," + Num(q.tl.texCoords.v * 2);
    }
    static std::string Cells(CCLabelAtlas* label) {
        std::string out;
        const ccV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuadsReadOnly();
        for (unsigned int i = 0; i < label->getQuadsToDraw(); ++i) out += (i ? " " : "") + Cell(quads[i]);
        return out;
    }
};

TEST_F(LabelAtlas, BytesPickCells) {
    struct Case {
        const char* text;
        const char* cells;
        const char* size;
    };
    const Case cases[] = {
        {"1905", "1,0 9,0 0,0 5,0", "64x24"},
        {":;AB", "0,1 1,1 7,1 8,1", "64x24"},   // cells 10 to 13: the second row
        {"/", "5,25", "16x24"},                  // 47 - 48 wraps to cell 255, past the picture
        {"\xC3\xA9", "7,14 1,12", "32x24"},      // two bytes of "é", two cells
        {"", "", "0x24"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCLabelAtlas* label = Make(c.text);
        ASSERT_NE(label, nullptr) << LogText();
        EXPECT_EQ(Cells(label), c.cells);
        EXPECT_EQ(Size(label->getContentSize()), c.size);
        EXPECT_EQ(label->getQuadsToDraw(), std::strlen(c.text));
        EXPECT_STREQ(label->getString(), c.text);
    }
}

TEST_F(LabelAtlas, Quads) {
    CCLabelAtlas* label = Make("19");
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getTypeName(), "CCLabelAtlas");
    EXPECT_EQ(label->getItemsPerRow(), 10u);
    label->setColor(ccc3(10, 20, 30));
    label->setOpacity(200);
    label->setString("19");
    const ccV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuadsReadOnly();
    EXPECT_EQ(Corners(quads[0]), "0,24 0,0 16,24 16,0");
    EXPECT_EQ(Corners(quads[1]), "16,24 16,0 32,24 32,0");
    EXPECT_EQ(UVs(quads[1]), "0.9,0 0.9,0.5 1,0 1,0.5");
    for (const ccV3F_C4B_T2F* v : {&quads[1].tl, &quads[1].bl, &quads[1].tr, &quads[1].br})
        EXPECT_EQ(Colour(*v), Colour(quads[0].tl)) << "every corner takes the node's colour";
    EXPECT_EQ(quads[0].tl.colors.a, 200);
    EXPECT_EQ(quads[0].tl.vertices.z, 0);
}

TEST_F(LabelAtlas, AtlasGrowsAndNeverShrinks) {
    CCLabelAtlas* label = Make("19");
    CCTextureAtlas* atlas = label->getTextureAtlas();
    EXPECT_EQ(atlas->getCapacity(), 2u);
    label->setString("19051905");
    EXPECT_EQ(atlas->getCapacity(), 8u);
    EXPECT_EQ(label->getQuadsToDraw(), 8u);
    EXPECT_EQ(Cells(label), "1,0 9,0 0,0 5,0 1,0 9,0 0,0 5,0");
    label->setString("5");
    EXPECT_EQ(atlas->getCapacity(), 8u);
    EXPECT_EQ(label->getQuadsToDraw(), 1u);
    EXPECT_EQ(Cells(label), "5,0");
    EXPECT_EQ(Size(label->getContentSize()), "16x24");
}

// Cells are in points: at a content scale of 2 the list's 16 x 24 pixels
// are 8 x 12 points, and still a tenth of the picture's width.
TEST_F(LabelAtlas, ContentScale) {
    director->setContentScaleFactor(2);
    CCLabelAtlas* label = Make("19");
    director->setContentScaleFactor(1);
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(Size(label->getContentSize()), "16x12");
    const ccV3F_C4B_T2F_Quad* quads = label->getTextureAtlas()->getQuadsReadOnly();
    EXPECT_EQ(Corners(quads[1]), "8,12 8,0 16,12 16,0");
}

TEST_F(LabelAtlas, Lists) {
    // Another version is reported once and used.
    CCLabelAtlas* v2 = Make("1905", "charmap_v2.plist");
    ASSERT_NE(v2, nullptr);
    EXPECT_EQ(Cells(v2), "1,0 9,0 0,0 5,0");
    size_t reports = 0;
    for (const LogCapture::Line& line : log.Lines())
        reports += line.text.find("Unsupported version. Upgrade kite version") != std::string::npos;
    EXPECT_EQ(reports, 1u);
    EXPECT_EQ(Reports(kLogError).size(), 1u);

    // Cells that do not fit the picture, or have no size, refuse the label.
    struct Bad {
        const char* list;
        const char* report;
    };
    const Bad bad[] = {
        {"charmap_wide.plist", "CCLabelAtlas: cells of 200 x 24 do not fit the 160 x 48 map"},
        {"charmap_zero.plist", "tile size 0x24"},
        {"charmap_outside.plist", "the map image \"../charmap.png\" is not inside its folder"},
        {"charmap_missing.plist", "the character map configuration"},
    };
    for (const Bad& b : bad) {
        SCOPED_TRACE(b.list);
        log.Clear();
        EXPECT_EQ(Make("19", b.list), nullptr);
        EXPECT_TRUE(log.Contains(b.report));
    }
}

TEST_F(LabelAtlas, BadInput) {
    ScratchDir dir;
    const std::string junk = dir.Write("junk.plist", "<plist><dict><key>version</key>");
    EXPECT_EQ(CCLabelAtlas::create("1", junk.c_str()), nullptr);
    EXPECT_FALSE(Reports(kLogError).empty());

    log.Clear();
    EXPECT_EQ(CCLabelAtlas::create(nullptr, Fixture("charmap_v1.plist").c_str()), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(string != NULL) "));
    EXPECT_EQ(CCLabelAtlas::create("1", nullptr), nullptr);
    EXPECT_EQ(CCLabelAtlas::create("1", Fixture("missing.png").c_str(), 16, 24, '0'), nullptr);

    CCLabelAtlas* label = CCLabelAtlas::create("12", Fixture("charmap.png").c_str(), 16, 24, '0');
    ASSERT_NE(label, nullptr);
    label->setString(nullptr);
    EXPECT_STREQ(label->getString(), "");
    EXPECT_EQ(label->getQuadsToDraw(), 0u);

    // A text beyond what an atlas holds shows its first bytes.
    const std::string longText(CCTextureAtlas::kMaxCapacity + 10, '1');
    label->setString(longText.c_str());
    EXPECT_EQ(label->getQuadsToDraw(), CCTextureAtlas::kMaxCapacity);
    EXPECT_EQ(label->getString(), longText);
    EXPECT_TRUE(log.Contains("shows its first 16384"));
}

}  // namespace
}  // namespace test
}  // namespace kite
