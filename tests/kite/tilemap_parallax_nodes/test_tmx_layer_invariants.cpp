// A 16 x 16 layer (every other tile set, some flipped) under a seeded run of
// setTileGID (with flags), removeTileAt and tileAt, drawn after each step.
// After every step the layer must hold:
//   - the atlas index array ascending, holding exactly the z index of every
//     tile with a GID;
//   - one quad per such tile, and every sprite child on the quad of its own
//     tile;
//   - on every quad no sprite owns, the quad a fresh layer built from the
//     same tiles by setupTiles writes (sprites draw as sprites: tileAt does
//     not apply flags).
// And every tile of the fixture maps, laid out again through the scratch
// sprite by two edits, keeps the quad setupTiles wrote without the sprite.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "kite/textures/CCTextureAtlas.h"
#include "kite/tilemap_parallax_nodes/CCTMXTiledMap.h"
#include "tests/kite/tilemap_parallax_nodes/tilemap_test.h"

namespace kite {
namespace {

using test::TmxFixture;

class TmxLayerInvariants : public test::TilemapTest {
protected:
    // A layer made anew from a copy of these tiles, as the map makes one.
    CCTMXLayer* Fresh(const unsigned int* tiles) {
        CCTMXLayerInfo* info = new CCTMXLayerInfo();
        info->autorelease();
        info->m_sName = "fresh";
        info->m_tLayerSize = CCSize(16, 16);
        info->m_cOpacity = 255;
        unsigned int* copy = new unsigned int[256];
        std::memcpy(copy, tiles, 256 * sizeof(unsigned int));
        info->adoptTiles(copy);
        CCTMXLayer* layer = CCTMXLayer::create(tileset, info, mapInfo);
        if (layer) layer->setupTiles();
        return layer;
    }

    void Check(CCTMXLayer* layer, const std::string& step) {
        SCOPED_TRACE(step);
        const unsigned int* tiles = layer->getTiles();
        const ccCArray* index = layer->getAtlasIndexArray();
        std::vector<unsigned int> zs;
        for (unsigned int z = 0; z < 256; ++z)
            if (tiles[z] & kCCFlippedMask) zs.push_back(z);
        std::vector<unsigned int> held;
        for (unsigned int i = 0; i < index->num; ++i)
            held.push_back(static_cast<unsigned int>(reinterpret_cast<uintptr_t>(index->arr[i])));
        ASSERT_EQ(held, zs) << "ascending, one entry per tile";
        CCTextureAtlas* atlas = layer->getTextureAtlas();
        ASSERT_EQ(atlas->getTotalQuads(), zs.size());

        std::set<unsigned int> owned;
        if (CCArray* children = layer->getChildren()) {
            for (CCObject* object : *children) {
                CCSprite* sprite = static_cast<CCSprite*>(object);
                ASSERT_LT(sprite->getAtlasIndex(), held.size());
                EXPECT_EQ(held[sprite->getAtlasIndex()], static_cast<unsigned int>(sprite->getTag()));
                owned.insert(sprite->getAtlasIndex());
            }
        }
        CCTMXLayer* fresh = Fresh(tiles);
        ASSERT_NE(fresh, nullptr);
        ASSERT_EQ(fresh->getTextureAtlas()->getTotalQuads(), atlas->getTotalQuads());
        for (unsigned int i = 0; i < atlas->getTotalQuads(); ++i) {
            if (owned.count(i)) continue;
            EXPECT_EQ(std::memcmp(&atlas->getQuadsReadOnly()[i], &fresh->getTextureAtlas()->getQuadsReadOnly()[i],
                                  sizeof(ccV3F_C4B_T2F_Quad)),
                      0)
                << "quad " << i << " (z " << held[i] << ")";
        }
    }

    CCTMXMapInfo* mapInfo = nullptr;
    CCTMXTilesetInfo* tileset = nullptr;
};

TEST_F(TmxLayerInvariants, Random) {
    mapInfo = CCTMXMapInfo::formatWithTMXFile(TmxFixture("random").c_str());
    ASSERT_NE(mapInfo, nullptr);
    tileset = static_cast<CCTMXTilesetInfo*>(mapInfo->getTilesets()->objectAtIndex(0));
    CCTMXTiledMap* map = CCTMXTiledMap::create(TmxFixture("random").c_str());
    ASSERT_NE(map, nullptr);
    CCTMXLayer* layer = map->layerNamed("field");
    ASSERT_NE(layer, nullptr);
    // Kept across the drains that free each step's fresh layer.
    mapInfo->retain();
    map->retain();
    struct Release {
        CCObject* a;
        CCObject* b;
        ~Release() {
            a->release();
            b->release();
        }
    } release{map, mapInfo};
    Check(layer, "as built");

    std::mt19937 random(77);
    const unsigned int flagSets[] = {0,
                                     kCCTMXTileHorizontalFlag,
                                     kCCTMXTileVerticalFlag,
                                     kCCTMXTileDiagonalFlag | kCCTMXTileHorizontalFlag,
                                     kCCFlipedAll};
    for (int step = 0; step < 400; ++step) {
        const CCPoint pos(static_cast<float>(random() % 16), static_cast<float>(random() % 16));
        const unsigned int op = random() % 4;
        std::string what;
        if (op == 0) {
            layer->removeTileAt(pos);
            what = "remove";
        } else if (op == 1) {
            layer->tileAt(pos);
            what = "tileAt";
        } else {
            // GID 0 now and then: a removal through setTileGID.
            const unsigned int gid = random() % 17;
            const unsigned int flags = gid ? flagSets[random() % 5] : 0;
            layer->setTileGID(gid, pos, flags);
            what = "set " + std::to_string(gid) + " flags " + std::to_string(flags >> 29);
        }
        map->visit();
        Check(layer, "step " + std::to_string(step) + ": " + what + " at " + std::to_string(int(pos.x)) + "," +
                         std::to_string(int(pos.y)));
        if (HasFatalFailure()) return;
        CCPoolManager::sharedPoolManager()->pop();
    }
}

// setupTiles copies a plain tile's quad from the first tile of its GID and
// only places the corners; an edit lays a tile out through the scratch
// sprite. Every tile of these maps, sent through the sprite by two edits
// (another GID, then its own again), must come back to the very quad
// setupTiles wrote: orthogonal, isometric with automatic vertex z, half
// opacity, hexagonal, and a content scale of 3, which puts corners between
// pixels where the snapping shows.
struct LayoutCase {
    const char* map;
    float contentScale;
};

void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.map << " at content scale " << c.contentScale; }

class TmxSetupAsSprites : public test::TilemapTest, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(TmxSetupAsSprites, EveryTileKeepsItsQuad) {
    const LayoutCase& c = GetParam();
    director->setContentScaleFactor(c.contentScale);
    CCTMXTiledMap* map = CCTMXTiledMap::create(TmxFixture(c.map).c_str());
    ASSERT_NE(map, nullptr);
    int layers = 0;
    for (CCObject* child : *map->getChildren()) {
        CCTMXLayer* layer = static_cast<CCTMXLayer*>(child);
        if (!layer->getTextureAtlas()) continue;
        ++layers;
        CCTextureAtlas* atlas = layer->getTextureAtlas();
        const std::vector<ccV3F_C4B_T2F_Quad> built(atlas->getQuadsReadOnly(),
                                                     atlas->getQuadsReadOnly() + atlas->getTotalQuads());
        const unsigned int first = layer->getTileSet()->m_uFirstGid;
        const CCSize& size = layer->getLayerSize();
        for (int y = 0; y < static_cast<int>(size.height); ++y) {
            for (int x = 0; x < static_cast<int>(size.width); ++x) {
                const CCPoint pos(static_cast<float>(x), static_cast<float>(y));
                unsigned int flags = 0;
                const unsigned int gid = layer->tileGIDAt(pos, &flags);
                if (gid == 0) continue;
                layer->setTileGID(gid == first ? first + 1 : first, pos);
                layer->setTileGID(gid, pos, flags);
            }
        }
        ASSERT_EQ(atlas->getTotalQuads(), built.size());
        for (size_t i = 0; i < built.size(); ++i) {
            EXPECT_EQ(std::memcmp(&built[i], &atlas->getQuadsReadOnly()[i], sizeof(ccV3F_C4B_T2F_Quad)), 0)
                << "layer " << layer->getLayerName() << " quad " << i << " at (" << built[i].bl.vertices.x << ", "
                << built[i].bl.vertices.y << ") vs (" << atlas->getQuadsReadOnly()[i].bl.vertices.x << ", "
                << atlas->getQuadsReadOnly()[i].bl.vertices.y << ")";
        }
    }
    EXPECT_GT(layers, 0);
}

INSTANTIATE_TEST_SUITE_P(Maps, TmxSetupAsSprites,
                         ::testing::Values(LayoutCase{"ortho", 1.0f}, LayoutCase{"ortho", 3.0f},
                                           LayoutCase{"iso", 1.0f}, LayoutCase{"iso", 3.0f},
                                           LayoutCase{"attributes", 1.0f}, LayoutCase{"hex", 3.0f},
                                           LayoutCase{"golden_ortho", 3.0f}),
                         [](const ::testing::TestParamInfo<LayoutCase>& info) {
                             return std::string(info.param.map) + "_x" +
                                    std::to_string(static_cast<int>(info.param.contentScale));
                         });

}  // namespace
}  // namespace kite
