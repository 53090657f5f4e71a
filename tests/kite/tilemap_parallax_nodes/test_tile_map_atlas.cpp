// The TGA-laid tile-map atlas on the headless context: which cells become
// quads and in what order, the quads' corners and texture coordinates,
// setTile on filled and empty cells, positions outside the map, and the
// layouts and sheets it refuses. Layouts are written by kite_tgawrite from
// tests/data/tilemaps/atlas.tgaspec; sheets are PNGs made here.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "kite/cocoa/CCInteger.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/tilemap_parallax_nodes/CCTileMapAtlas.h"
#include "tests/kite/tilemap_parallax_nodes/tilemap_test.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::TmxFixture;

// Fixture that writes sheets into a scratch directory and finds layout fixtures; each test gets
// its own directory and its own log.
class TileMapAtlasTest : public test::TilemapTest {
protected:
    // An opaque sheet of the given size.
    std::string Sheet(const std::string& name, uint32_t width, uint32_t height) {
        // Every byte 255, so each RGBA pixel is opaque white; the cast keeps width * height * 4 in
        // size_t.
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 255);
        std::vector<uint8_t> png;
        // A failed encode is only a non-fatal expectation, so the path is still written and
        // returned.
        EXPECT_TRUE(EncodePng(pixels.data(), width, height, true, &png));
        return dir.Write(name, std::string(png.begin(), png.end()));
    }
    static std::string Layout(const char* name) { return TmxFixture("atlas", name); }

    test::ScratchDir dir;
};

// A 32 x 16 sheet of 8 x 8 tiles is 4 tiles across and 2 down; the 4 x 3 layout gives a content
// size of 4 * 8 = 32 by 3 * 8 = 24 points.
TEST_F(TileMapAtlasTest, FillsNonEmptyCellsColumnByColumn) {
    // 4 tiles of 8 pixels a row, two rows.
    CCTileMapAtlas* atlas = CCTileMapAtlas::create(Sheet("sheet.png", 32, 16).c_str(), Layout("layout4x3.tga").c_str(), 8, 8);
    ASSERT_NE(atlas, nullptr);
    EXPECT_EQ(atlas->getItemsToRender(), 2);
    EXPECT_EQ(atlas->getContentSize().width, 32);
    EXPECT_EQ(atlas->getContentSize().height, 24);
    // Quads are read straight from the texture atlas, so later checks see the atlas's own memory.
    const ccV3F_C4B_T2F_Quad* quads = atlas->getTextureAtlas()->getQuadsReadOnly();
    EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 2u);

    // Expected quad index is the order of filling: column x = 0 is walked before x = 1, so cell
    // (0, 2) comes before cell (1, 0).
    const struct {
        const char* name;
        unsigned int index;
        float x, y;                 // bottom left, points
        float left, right, top, bottom;
    } cases[] = {
        // Cell (0, 2), red 1: across 1, down 0.
        {"cell 0,2", 0, 0, 16, 0.25f, 0.5f, 0, 0.5f},
        // Cell (1, 0), red 5: across 1, down 1.
        {"cell 1,0", 1, 8, 0, 0.25f, 0.5f, 0.5f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const ccV3F_C4B_T2F_Quad& q = quads[c.index];
        EXPECT_EQ(q.bl.vertices.x, c.x);
        EXPECT_EQ(q.bl.vertices.y, c.y);
        EXPECT_EQ(q.tr.vertices.x, c.x + 8);
        EXPECT_EQ(q.tr.vertices.y, c.y + 8);
        EXPECT_EQ(q.bl.vertices.z, 0);
        EXPECT_EQ(q.tl.texCoords.u, c.left);
        EXPECT_EQ(q.tr.texCoords.u, c.right);
        EXPECT_EQ(q.tl.texCoords.v, c.top);
        EXPECT_EQ(q.bl.texCoords.v, c.bottom);
        EXPECT_EQ(q.br.colors.r, 255);
        EXPECT_EQ(q.br.colors.a, 255);
    }
    // tileAt returns the layout's colour unchanged; red 0 at (3, 2) marks an empty cell that got
    // no quad.
    EXPECT_EQ(atlas->tileAt(ccg(1, 0)).r, 5);
    EXPECT_EQ(atlas->tileAt(ccg(0, 2)).r, 1);
    EXPECT_EQ(atlas->tileAt(ccg(3, 2)).r, 0);
}

TEST_F(TileMapAtlasTest, SetTileChangesOnlyFilledCells) {
    // Same sheet and layout as above, so quad 1 is cell (1, 0).
    CCTileMapAtlas* atlas = CCTileMapAtlas::create(Sheet("sheet.png", 32, 16).c_str(), Layout("layout4x3.tga").c_str(), 8, 8);
    ASSERT_NE(atlas, nullptr);
    const ccV3F_C4B_T2F_Quad* quads = atlas->getTextureAtlas()->getQuadsReadOnly();

    // Red 2 on a 4-tile-wide sheet is column 2, row 0, so u starts at 2 * 8 / 32 = 0.5 and v at 0.
    atlas->setTile(ccColor3B{2, 7, 9}, ccg(1, 0));
    EXPECT_EQ(atlas->tileAt(ccg(1, 0)).r, 2);
    EXPECT_EQ(atlas->tileAt(ccg(1, 0)).g, 7);
    EXPECT_EQ(quads[1].tl.texCoords.u, 0.5f) << "tile 2: across 2";
    EXPECT_EQ(quads[1].tl.texCoords.v, 0.0f);

    // Snapshots are taken after the valid edit, so every case below must leave both quads
    // byte-for-byte as they are now.
    const ccV3F_C4B_T2F_Quad before0 = quads[0];
    const ccV3F_C4B_T2F_Quad before1 = quads[1];
    const struct {
        const char* name;
        ccColor3B tile;
        ccGridSize at;
        const char* logged;
    } cases[] = {
        {"red 0", {0, 1, 1}, ccg(1, 0), "assertion failed:(tile.r != 0) R component must be non 0"},
        {"empty cell", {3, 0, 0}, ccg(0, 0), nullptr},
        {"x outside", {3, 0, 0}, ccg(4, 0), "assertion failed:(position.x < m_pTGAInfo->width) Invalid position.x"},
        {"y outside", {3, 0, 0}, ccg(0, 3), "Invalid position.y"},
        {"negative", {3, 0, 0}, ccg(-1, 0), "Invalid position.x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        atlas->setTile(c.tile, c.at);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        EXPECT_EQ(atlas->getTextureAtlas()->getTotalQuads(), 2u);
        // memcmp compares the whole quad, corners, colours and texture coordinates together.
        EXPECT_EQ(std::memcmp(&quads[0], &before0, sizeof before0), 0);
        EXPECT_EQ(std::memcmp(&quads[1], &before1, sizeof before1), 0);
    }
    EXPECT_EQ(atlas->tileAt(ccg(0, 0)).r, 0) << "an empty cell stays empty";
    EXPECT_EQ(atlas->tileAt(ccg(1, 0)).r, 2);

    // With the map released, tileAt logs and answers red 0; the setTile and visit after it carry
    // no expectation and only have to return.
    atlas->releaseMap();
    log.Clear();
    EXPECT_EQ(atlas->tileAt(ccg(1, 0)).r, 0);
    EXPECT_TRUE(log.Contains("tgaInfo must not be nil"));
    atlas->setTile(ccColor3B{1, 0, 0}, ccg(1, 0));
    atlas->visit();
}

// Each case must make create return null; where a message is given, the log must contain it.
TEST_F(TileMapAtlasTest, RefusedLayoutsAndSheets) {
    const std::string sheet = Sheet("sheet.png", 32, 16);
    const struct {
        const char* name;
        std::string tile;
        std::string layout;
        int tileWidth;
        const char* logged;
    } cases[] = {
        {"32-bit pixels", sheet, Layout("depth32.tga"), 8, "has 32-bit pixels; it must have 24"},
        {"greyscale", sheet, Layout("grey.tga"), 8, "has 8-bit pixels; it must have 24"},
        {"too few pixels", sheet, Layout("short.tga"), 8, "TileMapAtlas cannot load TGA file"},
        {"no layout", sheet, Layout("none.tga"), 8, "CCTileMapAtlas: the map"},
        {"no sheet", dir / "none.png", Layout("layout4x3.tga"), 8, nullptr},
        {"sheet narrower than a tile", Sheet("narrow.png", 4, 16), Layout("layout4x3.tga"), 8,
         "is narrower than one 8-pixel tile"},
        {"tile without width", sheet, Layout("layout4x3.tga"), 0, "tiles of 0 x 8 pixels"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        EXPECT_EQ(CCTileMapAtlas::create(c.tile.c_str(), c.layout.c_str(), c.tileWidth, 8), nullptr);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
    // A null layout path is refused with its own message, checked outside the table.
    EXPECT_EQ(CCTileMapAtlas::create(sheet.c_str(), nullptr, 8, 8), nullptr);
    EXPECT_TRUE(log.Contains("file must be non-nil"));
}

}  // namespace
}  // namespace kite
