// Tiled maps and their layers on the headless context, without pixels: which
// layers become children, where tiles sit in each orientation and at each
// content scale, vertex z, what the flip flags do to a tile, tile edits and
// queries (and what they do to sprite children's atlas indexes), the
// two-tileset case, empty layers, the 16,384-quad clamp, released maps,
// positions outside the layer and maps that cannot be built. Quads are read
// straight from the layer's texture atlas.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "enginesrc/common/memory/mempoolex.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tests/kite/tilemap_parallax_nodes/tilemap_test.h"
#include "tests/support/scratch_dir.h"

namespace kite {
// The memory pool that sprite batch nodes draw chunks from. It is declared here so the pool test
// can read its chunk count before and after a map is built.
extern MemPoolEx g_CCSpriteBatchNode_mem_pool;

namespace {

using test::TmxFixture;

// Adds helpers to the TilemapTest fixture, which supplies the director and the captured log. The
// helpers build fixture maps and read a layer's texture atlas and atlas index array directly.
class TmxMap : public test::TilemapTest {
protected:
    CCTMXTiledMap* Map(const std::string& name) {
        // TmxFixture turns a fixture name into the path of its .tmx file. The EXPECT reports a map
        // that failed to build but still returns the null, so each caller stops with its own
        // ASSERT.
        CCTMXTiledMap* map = CCTMXTiledMap::create(TmxFixture(name).c_str());
        EXPECT_NE(map, nullptr) << name;
        return map;
    }
    // Returns the quad at a position in the atlas, not at a tile's cell. The index must be below
    // Quads(layer), because the quad array is read without a bounds check.
    static const ccV3F_C4B_T2F_Quad& QuadOf(CCTMXLayer* layer, unsigned int index) {
        return layer->getTextureAtlas()->getQuadsReadOnly()[index];
    }
    static unsigned int Quads(CCTMXLayer* layer) {
        // Returns 0 for a layer that has no texture atlas, as with a layer that has no tileset.
        // That lets the empty-layer test compare counts without a null check.
        return layer->getTextureAtlas() ? layer->getTextureAtlas()->getTotalQuads() : 0;
    }
    static std::vector<unsigned int> IndexArray(CCTMXLayer* layer) {
        std::vector<unsigned int> out;
        const ccCArray* a = layer->getAtlasIndexArray();
        // The atlas index array stores plain integers in pointer slots. Casting each one back
        // through uintptr_t recovers the cell number, x + y * width, that every quad was sorted
        // by.
        for (unsigned int i = 0; a && i < a->num; ++i) out.push_back(static_cast<unsigned int>(reinterpret_cast<uintptr_t>(a->arr[i])));
        return out;
    }
};

// Only visible layers get a node, numbered in file order. With A visible, B hidden and C visible,
// C gets z order and tag 1, not 2.
TEST_F(TmxMap, VisibleLayersBecomeChildrenCountedFromZero) {
    CCTMXTiledMap* map = Map("ortho");
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->getChildrenCount(), 2u);
    // Each case lists a layer name and the index the test expects for it, or -1 where no node
    // should exist.
    const struct {
        const char* name;
        int index;  // z order and tag; -1: no node
    } cases[] = {{"A", 0}, {"B", -1}, {"C", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCTMXLayer* layer = map->layerNamed(c.name);
        if (c.index < 0) {
            EXPECT_EQ(layer, nullptr);
            continue;
        }
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->getZOrder(), c.index);
        EXPECT_EQ(layer->getTag(), c.index);
    }
    // The largest layer per dimension: A is 10 x 10 tiles of 32, C 8 x 6.
    EXPECT_EQ(map->getContentSize().width, 320);
    EXPECT_EQ(map->getContentSize().height, 320);
    EXPECT_EQ(map->getMapOrientation(), CCTMXOrientationOrtho);

    // The earlier map build may have logged lines, so the log is cleared before the invalid-name
    // checks.
    log.Clear();
    EXPECT_EQ(map->layerNamed(""), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(layerName != NULL && strlen(layerName) > 0) Invalid layer name!"));
    EXPECT_EQ(map->objectGroupNamed(""), nullptr);
    EXPECT_TRUE(log.Contains("Invalid group name!"));
    // A null name returns null as well. No log line is checked for it here.
    EXPECT_EQ(map->layerNamed(nullptr), nullptr);
}

// The attributes fixture has a map property "title" and tile properties for GID 4 only. GID 5 has
// none, so propertiesForGID gives null.
TEST_F(TmxMap, PropertiesOfTheMapAndItsTiles) {
    CCTMXTiledMap* map = Map("attributes");
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->propertyNamed("title"), nullptr);
    EXPECT_STREQ(map->propertyNamed("title")->getCString(), "Harbour");
    EXPECT_EQ(map->propertyNamed("nothing"), nullptr);
    ASSERT_NE(map->propertiesForGID(4), nullptr);
    EXPECT_EQ(map->propertiesForGID(5), nullptr);
    EXPECT_EQ(map->getMapOrientation(), CCTMXOrientationIso);
    // Isometric layer offset (2, 1) tiles of 64 x 32: (32 * (2 - 1), 16 * (-2 - 1)).
    CCTMXLayer* offset = map->layerNamed("offset");
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->getPosition().x, 32);
    EXPECT_EQ(offset->getPosition().y, -48);
    // The attributes map has four layers, and "hidden" is the one with visible set to "0".
    EXPECT_EQ(map->getChildrenCount(), 3u) << "the hidden layer has no node";
}

// Each case builds the map again after setting the content scale factor. It checks that positionAt
// and the sprite that tileAt makes agree on the tile's position.
TEST_F(TmxMap, TilePositionsByOrientationAndScale) {
    const struct {
        const char* map;
        const char* layer;
        float scale, x, y, atX, atY;
    } cases[] = {
        {"ortho", "A", 1, 0, 0, 0, 288},
        {"ortho", "A", 1, 3, 9, 96, 0},
        {"ortho", "A", 2, 3, 0, 48, 144},  // pixels over the content scale factor
        {"iso", "ground", 1, 0, 0, 288, 288},
        {"iso", "ground", 1, 9, 9, 288, 0},
        {"hex", "cells", 1, 0, 0, 0, 64},
        {"hex", "cells", 1, 1, 0, 24, 48},  // odd columns half a tile lower
        {"hex", "cells", 1, 2, 1, 48, 32},
        {"hex", "cells", 1, 3, 2, 72, -16},
    };
    // Worked example for ortho A, which is 10 rows of 32-pixel tiles with row 0 at the top. Cell
    // (0, 0) sits at y = (10 - 1 - 0) * 32 = 288. At scale 2 each tile is 16 points, so cell (3,
    // 0) sits at (3 * 16, 9 * 16) = (48, 144).
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.map << " (" << c.x << ", " << c.y << ") at scale " << c.scale);
        // The director is shared by every case, so the scale from one case stays in force for the
        // next until it is set again.
        director->setContentScaleFactor(c.scale);
        CCTMXTiledMap* map = Map(c.map);
        ASSERT_NE(map, nullptr);
        CCTMXLayer* layer = map->layerNamed(c.layer);
        ASSERT_NE(layer, nullptr);
        // By these cases, hex rows lie 32 apart and odd columns sit 16 lower. So (3, 2) lands at
        // 48 - 2 * 32 = -16.
        const CCPoint at = layer->positionAt(CCPoint(c.x, c.y));
        EXPECT_EQ(at.x, c.atX);
        EXPECT_EQ(at.y, c.atY);
        // tileAt creates a sprite for a cell that holds a tile. The sprite must sit exactly where
        // positionAt says.
        CCSprite* tile = layer->tileAt(CCPoint(c.x, c.y));
        ASSERT_NE(tile, nullptr);
        EXPECT_EQ(tile->getPosition().x, c.atX);
        EXPECT_EQ(tile->getPosition().y, c.atY);
    }
}

// By these cases, automatic vertex z counts up from minus the layer height in rows. In ortho it is
// -(10 - y): row 0 gives -10 and row 9 gives -1. In iso it is -(20 - (x + y)): (9, 9) gives -2.
TEST_F(TmxMap, VertexZAutomaticOrFixed) {
    CCTMXTiledMap* ortho = Map("ortho");
    CCTMXTiledMap* iso = Map("iso");
    ASSERT_TRUE(ortho && iso);
    const struct {
        CCTMXLayer* layer;
        float x, y, z;
    } cases[] = {
        {ortho->layerNamed("A"), 0, 0, -10},  // row 0 of 10
        {ortho->layerNamed("A"), 5, 9, -1},
        {ortho->layerNamed("C"), 3, 0, -5},   // "cc_vertexz" = "-5"
        {iso->layerNamed("ground"), 0, 0, -20},
        {iso->layerNamed("ground"), 9, 9, -2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.layer->getLayerName() << " (" << c.x << ", " << c.y << ")");
        // The quad setupTiles wrote, before any sprite exists.
        const unsigned int z = static_cast<unsigned int>(c.x + c.y * c.layer->getLayerSize().width);
        const std::vector<unsigned int> index = IndexArray(c.layer);
        const auto found = std::find(index.begin(), index.end(), z);
        ASSERT_NE(found, index.end());
        // The position of the cell number in the index array is the quad's place in the atlas. The
        // quad's bottom-left vertex already carries the vertex z.
        EXPECT_EQ(QuadOf(c.layer, static_cast<unsigned int>(found - index.begin())).bl.vertices.z, c.z);
        // A sprite that tileAt makes later must take the same z as the quad written before it.
        EXPECT_EQ(c.layer->tileAt(CCPoint(c.x, c.y))->getVertexZ(), c.z);
    }
    CCShaderCache* shaders = CCShaderCache::sharedShaderCache();
    // The test expects the automatic-z layer to use the alpha-test program, and layer C, whose z
    // is fixed by a property, to use the plain one.
    EXPECT_EQ(ortho->layerNamed("A")->getShaderProgram(), shaders->programForKey(kCCShader_PositionTextureColorAlphaTest));
    EXPECT_EQ(ortho->layerNamed("C")->getShaderProgram(), shaders->programForKey(kCCShader_PositionTextureColor));
}

// Flags given to a sprite child run the tile set-up on it, so its anchor,
// rotation and flips can be read.
TEST_F(TmxMap, FlipFlagsTurnAndMirrorTheTile) {
    CCTMXTiledMap* map = Map("ortho");
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("C");
    const CCPoint pos(7, 1);
    // Cell (7, 1) of layer C gets a sprite child here. Every later setTileGID on this cell updates
    // that same sprite.
    CCSprite* child = layer->tileAt(pos);
    ASSERT_NE(child, nullptr);
    const CCPoint at = layer->positionAt(pos);
    // These are short names for the three flag bits, so each case can combine them.
    const unsigned int H = kCCTMXTileHorizontalFlag, V = kCCTMXTileVerticalFlag, D = kCCTMXTileDiagonalFlag;
    const struct {
        const char* name;
        unsigned int flags;
        bool centred;
        float rotation;
        bool flipX, flipY;
    } cases[] = {
        {"diagonal + horizontal", D | H, true, 90, false, false},
        {"diagonal + vertical", D | V, true, 270, false, false},
        {"diagonal + both", D | H | V, true, 90, true, false},
        {"diagonal alone", D, true, 270, true, false},
        {"vertical", V, false, 0, false, true},
        {"horizontal", H, false, 0, true, false},
        {"both", H | V, false, 0, true, true},
    };
    // The cases share one sprite. Each setTileGID must reset the anchor, rotation and flips, or a
    // flag from an earlier case would leak into the next.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // GID 3 is written with the case's flags. tileGIDAt must give back the bare GID and,
        // through its out-parameter, the flags.
        layer->setTileGID(3, pos, c.flags);
        unsigned int flags = 0;
        EXPECT_EQ(layer->tileGIDAt(pos, &flags), 3u);
        EXPECT_EQ(flags, c.flags);
        // The diagonal flag centres the anchor. The position then moves half of the 32-pixel tile,
        // 16 points, right and up, so the sprite still covers the same cell.
        EXPECT_EQ(child->getAnchorPoint().x, c.centred ? 0.5f : 0.0f);
        EXPECT_EQ(child->getPosition().x, c.centred ? at.x + 16 : at.x);
        EXPECT_EQ(child->getPosition().y, c.centred ? at.y + 16 : at.y);
        // In these cases D | H turns the tile 90 degrees and D | V turns it 270. Adding both H and
        // V to D, or using D alone, also sets flipX.
        EXPECT_EQ(child->getRotation(), c.rotation);
        EXPECT_EQ(child->isFlipX(), c.flipX);
        EXPECT_EQ(child->isFlipY(), c.flipY);
    }
}

// The scratch sprite that writes quads keeps no flip of the tile before.
TEST_F(TmxMap, NoFlipIsLeftBehindForTheNextTile) {
    // Two tiles are written in a row, the first flipped vertically and the second plain. The
    // second quad's texture coordinates must match an untouched quad of the same GID.
    CCTMXTiledMap* map = Map("ortho");
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("C");
    // Tile (3, 0) holds GID 3 unflipped since setupTiles: quad 3.
    const ccV3F_C4B_T2F_Quad plain = QuadOf(layer, 3);
    // No sprite exists at (0, 1). The quad is written by the layer's internal sprite, and the
    // second call reuses that same sprite.
    layer->setTileGID(3, CCPoint(0, 1), kCCTMXTileVerticalFlag);
    layer->setTileGID(3, CCPoint(1, 1));
    // Row 0 holds z 0 to 6, then (0, 1) is z 8 and (1, 1) z 9.
    ASSERT_EQ(IndexArray(layer), (std::vector<unsigned int>{0, 1, 2, 3, 4, 5, 6, 8, 9, 15}));
    // The two new cells, 8 and 9, sort between 6 and 15, so their quads take places 7 and 8.
    const ccV3F_C4B_T2F_Quad& flipped = QuadOf(layer, 7);
    const ccV3F_C4B_T2F_Quad& after = QuadOf(layer, 8);
    // A vertical flip swaps the top and bottom texture rows, so the new top-left v is the plain
    // tile's bottom-left v.
    EXPECT_EQ(flipped.tl.texCoords.v, plain.bl.texCoords.v) << "upside down";
    EXPECT_EQ(after.tl.texCoords.u, plain.tl.texCoords.u);
    EXPECT_EQ(after.tl.texCoords.v, plain.tl.texCoords.v);
    EXPECT_EQ(after.br.texCoords.u, plain.br.texCoords.u);
    EXPECT_EQ(after.br.texCoords.v, plain.br.texCoords.v);
}

// Each step edits a tile of layer C. The test then checks the quad count and where the sprite
// child of cell 15 now sits in the atlas.
TEST_F(TmxMap, TileEditsKeepSpriteChildrenOnTheirQuads) {
    CCTMXTiledMap* map = Map("ortho");
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("C");
    CCSprite* child = layer->tileAt(CCPoint(7, 1));  // z 15, the last quad
    ASSERT_NE(child, nullptr);
    // Removing the tile at (7, 1) removes the sprite from the layer, so the extra reference keeps
    // it alive for the checks after the loop.
    child->retain();  // past its removal from the layer
    EXPECT_EQ(child->getTag(), 15);
    // The layer starts with 8 quads, cells 0 to 6 and 15, so the last cell holds place 7.
    EXPECT_EQ(child->getAtlasIndex(), 7u);
    EXPECT_EQ(layer->tileAt(CCPoint(7, 1)), child) << "the same sprite every time";
    EXPECT_EQ(layer->tileAt(CCPoint(7, 0)), nullptr) << "an empty cell";
    EXPECT_EQ(layer->getChildrenCount(), 1u);

    // Worked trace of the steps. Cell 7 goes in before 15, giving 9 quads with the child at 8.
    // Rewriting it, or changing its GID, adds no quad. Cell 40 goes after 15, giving 10 quads.
    // Removing cell 1 gives 9 quads and moves the child to 7. Removing cell 15 gives 8 quads and
    // leaves the child with no atlas index.
    const struct {
        const char* step;
        unsigned int gid;
        float x, y;
        unsigned int quads, childIndex;
    } steps[] = {
        {"insert before the child", 2, 7, 0, 9, 8},
        {"the same value again", 2, 7, 0, 9, 8},
        {"replace without a sprite", 4, 7, 0, 9, 8},
        {"insert after the child", 1, 0, 5, 10, 8},
        {"remove before the child", 0, 1, 0, 9, 7},
        {"remove the child's tile", 0, 7, 1, 8, CCSprite::kNoAtlasIndex},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(s.step);
        log.Clear();
        // The count of entries in the atlas index array must track the quad count after every
        // insert and removal.
        layer->setTileGID(s.gid, CCPoint(s.x, s.y));
        EXPECT_EQ(layer->tileGIDAt(CCPoint(s.x, s.y)), s.gid);
        EXPECT_EQ(Quads(layer), s.quads);
        EXPECT_EQ(IndexArray(layer).size(), s.quads);
        EXPECT_EQ(child->getAtlasIndex(), s.childIndex);
        // None of the steps may log, not even the repeated write of the same GID.
        EXPECT_EQ(log.Count(), 0u);
    }
    // The child was the layer's only sprite, so its tile's removal leaves no children.
    EXPECT_EQ(layer->getChildrenCount(), 0u) << "removing the tile removed its sprite";
    EXPECT_EQ(child->getParent(), nullptr);
    child->release();
}

TEST_F(TmxMap, RemovingATileSpriteEmptiesItsTile) {
    CCTMXTiledMap* map = Map("ortho");
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("C");
    CCSprite* first = layer->tileAt(CCPoint(1, 0));
    CCSprite* last = layer->tileAt(CCPoint(7, 1));
    ASSERT_TRUE(first && last);
    // Removing a tile sprite also clears its cell and takes out its quad. The last sprite moves
    // down from place 7 to place 6.
    layer->removeChild(first, true);
    EXPECT_EQ(layer->tileGIDAt(CCPoint(1, 0)), 0u);
    EXPECT_EQ(Quads(layer), 7u);
    EXPECT_EQ(IndexArray(layer), (std::vector<unsigned int>{0, 2, 3, 4, 5, 6, 15}));
    EXPECT_EQ(last->getAtlasIndex(), 6u);

    // This sprite was never made by the layer. Removing it must log and change nothing.
    CCSprite* stranger = CCSprite::create();
    layer->removeChild(stranger, true);
    EXPECT_TRUE(log.Contains("assertion failed:(m_pChildren->containsObject(sprite)) Tile does not belong to TMXLayer"));
    // addChild is refused with a log. The child count stays at 1, the remaining tile sprite, and
    // the quad count is unchanged.
    layer->addChild(stranger);
    EXPECT_TRUE(log.Contains("addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:"));
    EXPECT_EQ(layer->getChildrenCount(), 1u);
    EXPECT_EQ(Quads(layer), 7u);
}

// Layer "mixed" uses GIDs from two tilesets. The layer keeps one, "second", and logs the
// assertion. Layer "low" uses only the first set.
TEST_F(TmxMap, OneTilesetALayerAndEmptyLayers) {
    CCTMXTiledMap* map = Map("twosets");
    ASSERT_NE(map, nullptr);
    CCTMXLayer* mixed = map->layerNamed("mixed");
    ASSERT_NE(mixed, nullptr);
    EXPECT_EQ(mixed->getTileSet()->m_sName, "second");
    EXPECT_TRUE(log.Contains("assertion failed:(m_uMaxGID >= m_pTileSet->m_uFirstGid && m_uMinGID >= "
                             "m_pTileSet->m_uFirstGid) TMX: Only 1 tileset per layer is supported"));
    CCTMXLayer* low = map->layerNamed("low");
    ASSERT_NE(low, nullptr);
    EXPECT_EQ(low->getTileSet()->m_sName, "first");

    // A layer with no tiles gets no tileset, no texture and no atlas. Every tile call on it must
    // return empty or log, not crash.
    CCTMXLayer* empty = map->layerNamed("empty");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->getTileSet(), nullptr);
    EXPECT_EQ(empty->getTexture(), nullptr);
    EXPECT_EQ(Quads(empty), 0u);
    log.Clear();
    empty->setTileGID(5, CCPoint(1, 0));
    EXPECT_TRUE(log.Contains("TMX: layer 'empty' has no tileset; tile edits are ignored"));
    EXPECT_EQ(empty->tileGIDAt(CCPoint(1, 0)), 0u);
    EXPECT_EQ(empty->tileAt(CCPoint(1, 0)), nullptr);
    // Neither removeTileAt nor a visit of the whole map may fault on the layer that has no atlas.
    // These calls only need to return.
    empty->removeTileAt(CCPoint(1, 0));
    map->visit();
}

TEST_F(TmxMap, PositionsOutsideTheLayerAndReleasedMaps) {
    CCTMXTiledMap* map = Map("ortho");
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("A");
    // The quad count before the bad calls. None of the calls may change it.
    const unsigned int quads = Quads(layer);
    const struct {
        const char* name;
        CCPoint pos;
        bool release;
        const char* logged;
    } cases[] = {
        {"left", CCPoint(-1, 0), false, "TMXLayer: invalid position"},
        {"right", CCPoint(10, 0), false, "TMXLayer: invalid position"},
        {"below", CCPoint(0, 10), false, "TMXLayer: invalid position"},
        {"not a number", CCPoint(NAN, 0), false, "TMXLayer: invalid position"},
        {"released", CCPoint(0, 0), true, "TMXLayer: the tiles map has been released"},
    };
    // In every case, the four calls tileAt, tileGIDAt, setTileGID and removeTileAt each log one
    // line, so the log holds exactly 4.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The released case comes last. After releaseMap the layer has no tile GIDs left to look
        // up, so every call logs that instead.
        if (c.release) layer->releaseMap();
        log.Clear();
        // Starts the flags at a nonzero value, so the test can see that tileGIDAt clears them on a
        // refused position.
        unsigned int flags = 99;
        EXPECT_EQ(layer->tileAt(c.pos), nullptr);
        EXPECT_EQ(layer->tileGIDAt(c.pos, &flags), 0u);
        EXPECT_EQ(flags, 0u);
        layer->setTileGID(2, c.pos);
        layer->removeTileAt(c.pos);
        EXPECT_EQ(Quads(layer), quads);
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(log.Count(), 4u);
    }
    // A fractional position inside the layer names the tile it lies on.
    CCTMXLayer* c = map->layerNamed("C");
    // (7.9, 1.9) falls in cell (7, 1), whose GID is 5 in layer C.
    EXPECT_EQ(c->tileGIDAt(CCPoint(7.9f, 1.9f)), 5u);
}

// Layer "crowd" of the big fixture holds more tiles than one atlas can draw. Building it must log
// once and stop at 16384 quads.
TEST_F(TmxMap, AtlasStopsAt16384Quads) {
    CCTMXTiledMap* map = Map("big");
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("crowd");
    EXPECT_EQ(Quads(layer), 16384u);
    size_t said = 0;
    // The test counts matching lines rather than checking that one exists, so the warning must
    // appear exactly once and not once per extra tile.
    for (const auto& line : log.Lines()) said += line.text.find("has more than 16384 tiles") != std::string::npos;
    EXPECT_EQ(said, 1u);

    log.Clear();
    // Cell (0, 0) is written through setTileGID. The write is refused because the atlas is full,
    // and the cell stays 0.
    layer->setTileGID(1, CCPoint(0, 0));
    EXPECT_TRUE(log.Contains("TMX: layer 'crowd' draws 16384 tiles already, the most it can; the tile is not set"));
    EXPECT_EQ(layer->tileGIDAt(CCPoint(0, 0)), 0u);
    // A tile left out of the drawing has no quad to remove.
    layer->removeTileAt(CCPoint(129, 129));
    EXPECT_TRUE(log.Contains("TMX atlas index not found. Shall not happen"));
    // The refused removal leaves cell (129, 129) holding its GID, 1, and the quad count stays at
    // 16384.
    EXPECT_EQ(layer->tileGIDAt(CCPoint(129, 129)), 1u);
    EXPECT_EQ(Quads(layer), 16384u);
}

// A map's layers must not take chunks of the batch node pool, although a batch node created
// directly takes one.
TEST_F(TmxMap, LayersTakeNoBlockOfTheBatchNodePool) {
    ASSERT_EQ(g_CCSpriteBatchNode_mem_pool.GetChunkCount(), 0u) << "no batch node lives yet";
    CCTMXTiledMap* map = Map("ortho");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(g_CCSpriteBatchNode_mem_pool.GetChunkCount(), 0u);
    // Uses layer A's texture, so the batch node is built on a texture that already exists.
    CCSpriteBatchNode* plain = CCSpriteBatchNode::createWithTexture(map->layerNamed("A")->getTexture());
    EXPECT_EQ(g_CCSpriteBatchNode_mem_pool.GetChunkCount(), 1u) << "a plain batch node does take one";
    (void)plain;
}

// Three cases must each give a null map and their own log line. A fourth map, with no tileset at
// all, must still build.
TEST_F(TmxMap, MapsThatCannotBeBuilt) {
    // A scratch folder holds the map whose tileset image is missing. The bare map built from a
    // string also names this folder as its resources path.
    test::ScratchDir dir;
    const struct {
        const char* name;
        std::string file;
        const char* logged;
    } cases[] = {
        {"no name", "", "TMXTiledMap: tmx file should not bi NULL"},
        {"no file", TmxFixture("none"), "none.tmx cannot be read or is not well-formed XML"},
        {"no sheet",
         dir.Write("nosheet.tmx",
                   "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
                   "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"gone.png\"/>"
                   "</tileset><layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"base64\">AQAAAA==</data>"
                   "</layer></map>"),
         "TMX: layer 'l': the sheet '"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        // create must return null for each case instead of a half-built map.
        EXPECT_EQ(CCTMXTiledMap::create(c.file.c_str()), nullptr);
        EXPECT_TRUE(log.Contains(c.logged));
    }
    // A map without tilesets is built, its layers empty.
    const char* bare = "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
                       "<layer name=\"l\" width=\"1\" height=\"1\"><data encoding=\"base64\">AQAAAA==</data></layer></map>";
    log.Clear();
    // createWithXML reads the map text directly and resolves sources against dir.
    CCTMXTiledMap* map = CCTMXTiledMap::createWithXML(bare, dir.path().c_str());
    ASSERT_NE(map, nullptr);
    // The map is built even though this lookup line is logged.
    EXPECT_TRUE(log.Contains("TMXTiledMap: Map not found. Please check the filename."));
    EXPECT_EQ(map->layerNamed("l")->getTileSet(), nullptr);
}

}  // namespace
}  // namespace kite
