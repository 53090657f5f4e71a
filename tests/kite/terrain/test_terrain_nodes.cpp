// Terrain nodes and their draw chunks, loaded for real: the map "nodes"
// (tests/data/terrain/nodes.mapspec) puts one case on each slice of the lower
// 4 x 2 of a 4 x 3 grid, with its pictures written by kite_map and served as loose files.
// After the loads have ended (the pictures delivered, the failures logged),
// each slice is checked through what it would draw: its sprite, its chunk's
// layers, textures and program, and the terrain's draw lists. Then the
// chunk's own entry points with inputs the loads never give, and the slice
// image's delayed release, counted in file reads.
#include <string>
#include <utility>
#include <vector>

#include "kite/resource/CCResCspriteLoader.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/CCTexture2D.h"
#include "tests/kite/terrain/terrain_fixture.h"
#include "tests/support/gl_call_counter.h"

namespace kite {
namespace {

using test::Box;

std::pair<float, float> XY(const CCPoint& p) { return {p.x, p.y}; }

class TerrainNodesTest : public test::TerrainStage {
protected:
    void SetUp() override {
        test::TerrainStage::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        map = Serve("nodes");
    }
    // The whole grid in view, and every load of it ended.
    CCTerrain* Loaded() {
        CCTerrain* terrain = Place(map);
        const kmAABB box = Box(0, 0, 1024, 512);
        terrain->setCameraBox(&box);
        const bool ended = Until([&] {
            CCTerrainNode* image = terrain->pointIntersects(128, 128);
            CCTerrainNode* two = terrain->pointIntersects(640, 128);
            CCTerrainNode* one = terrain->pointIntersects(640, 384);
            return image && image->getSliceSprite() && two && two->getDrawChunk()->getAlphamap() && one &&
                   one->getDrawChunk()->getAlphamap() && log.Contains("slice 1,2 stays without layers") &&
                   log.Contains("/nodes0204.csprite did not load");
        });
        EXPECT_TRUE(ended) << "the loads did not end";
        Tick();
        return terrain;
    }
    CCTerrainNode* At(CCTerrain* terrain, int column, int row) {
        return terrain->pointIntersects(column * 256.0f - 128, row * 256.0f - 128);
    }
    static std::vector<int> BrushIds(const CCDrawChunk* chunk) {
        std::vector<int> ids;
        for (const auto& layer : chunk->getLayerList()) ids.push_back(layer->getBrushId());
        return ids;
    }
    static std::vector<std::string> TextureNames(const CCDrawChunk* chunk) {
        std::vector<std::string> names;
        for (const auto& layer : chunk->getLayerList())
            names.push_back(layer->getTexture() ? layer->getTexture()->getTextureName() : "none");
        return names;
    }
    static CCGLProgram* Program(const char* key) { return CCShaderCache::sharedShaderCache()->programForKey(key); }

    test::TerrainMap map;
};

TEST_F(TerrainNodesTest, EachSliceShowsWhatItsRecordAsks) {
    CCTerrain* terrain = Loaded();
    struct Case {
        const char* what;
        int column, row;
        bool sprite;
        std::vector<int> layers;  // empty: no chunk
        std::vector<std::string> textures;
        const char* blend;  // null: no blend texture
        const char* program;
    };
    const Case cases[] = {
        {"an image alone", 1, 1, true, {}, {}, nullptr, nullptr},
        {"neither image nor layers", 2, 1, false, {}, {}, nullptr, nullptr},
        {"brushes 3 and 5", 3, 1, false, {3, 5}, {"/blue.png0", "/grey.png0"}, "/.nodes0103_a.png0",
         "ShaderTerrainLayer2"},
        {"no layer 0", 4, 1, false, {}, {}, nullptr, nullptr},
        {"a missing blend image", 1, 2, false, {1, 2}, {"none", "none"}, nullptr, nullptr},
        {"an unknown layer 0", 2, 2, false, {}, {}, nullptr, nullptr},
        {"an unknown layer 1", 3, 2, false, {1}, {"/green.png0"}, "/.nodes0203_a.png0", "ShaderTerrainLayer1"},
        {"a missing csprite image", 4, 2, false, {}, {}, nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCTerrainNode* node = At(terrain, c.column, c.row);
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getGridInfo()->x, c.column);
        EXPECT_EQ(node->getGridInfo()->y, c.row);
        EXPECT_EQ(node->getSliceSprite() != nullptr, c.sprite);
        CCDrawChunk* chunk = node->getDrawChunk();
        if (c.layers.empty()) {
            EXPECT_EQ(chunk, nullptr);
            continue;
        }
        ASSERT_NE(chunk, nullptr);
        EXPECT_EQ(XY(chunk->getPosition()), std::make_pair(c.column * 256.0f - 128, c.row * 256.0f - 128));
        EXPECT_EQ(BrushIds(chunk), c.layers);
        EXPECT_EQ(TextureNames(chunk), c.textures);
        if (!c.blend) {
            EXPECT_EQ(chunk->getAlphamap(), nullptr);
            continue;
        }
        ASSERT_NE(chunk->getAlphamap(), nullptr);
        EXPECT_EQ(chunk->getAlphamap()->getTextureName(), c.blend);
        EXPECT_EQ(chunk->getShaderProgram(), Program(c.program));
    }

    // The image of column 1, row 1 covers its slice: 32 x 32 texture pixels
    // centred on (128, 128), unparented.
    CCSprite* sprite = At(terrain, 1, 1)->getSliceSprite();
    EXPECT_EQ(XY(sprite->getPosition()), std::make_pair(128.0f, 128.0f));
    EXPECT_TRUE(sprite->getContentSize().equals(CCSize(32, 32)));
    EXPECT_EQ(sprite->getParent(), nullptr);

    // Drawn: the one sprite, then the chunks that have all their pictures,
    // fewer layers first.
    EXPECT_EQ(terrain->getDrawnSprites(), std::vector<CCNode*>{sprite});
    EXPECT_EQ(terrain->getDrawnChunks(),
              (std::vector<CCDrawChunk*>{At(terrain, 3, 2)->getDrawChunk(), At(terrain, 3, 1)->getDrawChunk()}));

    // What went wrong was said, once per slice, naming the slice and the id.
    EXPECT_TRUE(log.Contains("CCDrawChunk: slice 2,2 names brush 9, beyond the 5 brushes; its layers end at 0"));
    EXPECT_TRUE(log.Contains("CCDrawChunk: slice 3,2 names brush 9, beyond the 5 brushes; its layers end at 1"));
    EXPECT_TRUE(log.Contains("CCDrawChunk: slice 1,2 stays without layers: /.nodes0201_a.png did not load"));
    EXPECT_TRUE(log.Contains("CCTerrainNode: the slice image /nodes0204.csprite did not load"));
    EXPECT_TRUE(log.Contains("CCTerrain: skipped 4 of 12 grid records outside the 4 x 3 grid"));
    for (const test::LogCapture::Line& line : log.Lines()) {
        if (line.text.find("names brush 9") != std::string::npos) {
            EXPECT_EQ(line.level, kLogMaintance);
        }
    }
}

// The chunk with inputs the record loads never give: a batch of one, more
// resources than layers, no textures, no program.
TEST_F(TerrainNodesTest, ChunkEntryPointsRefuseWhatTheyCannotUse) {
    CCTerrain* terrain = Loaded();
    CCDrawChunk* loaded = At(terrain, 3, 1)->getDrawChunk();
    ResObjManager* manager = CCResCspriteLoader::GetManager();
    ResObj* blend = manager->GetByName("/.nodes0103_a.png");
    ResObj* blue = manager->GetByName("/blue.png");
    ResObj* grey = manager->GetByName("/grey.png");
    ASSERT_TRUE(blend && blue && grey);

    CCTerrainNode* owner = CCTerrainNode::create(&map.data, nullptr);
    owner->load(&map.records[1]);  // neither image nor layers: no loads

    CCDrawChunk* chunk = owner->createDrawChunk();
    ResObj* one[] = {blend};
    chunk->prepare(one, 1);
    EXPECT_EQ(chunk->getAlphamap(), nullptr) << "a blend image without layers";

    // More resources than the chunk has layers: only its layers take one.
    ResObj* three[] = {blue, grey, blend};
    chunk->prepare(three, 3);
    EXPECT_EQ(chunk->getLayerCount(), 0);
    EXPECT_EQ(chunk->getAlphamap(), loaded->getAlphamap());

    CCTexture2D* none[] = {nullptr};
    chunk = owner->createDrawChunk();
    chunk->prepare(none, 0, loaded->getAlphamap());
    EXPECT_EQ(chunk->getLayerCount(), 0);
    EXPECT_EQ(chunk->getAlphamap(), nullptr);

    // Textures given directly: the square takes the first one's size, the
    // plain texture program draws until the material is chosen.
    CCTexture2D* textures[] = {loaded->getLayerList()[0]->getTexture(), loaded->getLayerList()[1]->getTexture()};
    chunk->prepare(textures, 2, loaded->getAlphamap());
    EXPECT_EQ(chunk->getLayerCount(), 2);
    EXPECT_EQ(chunk->getShaderProgram(), Program(kCCShader_PositionTextureColor));
    EXPECT_EQ(chunk->getQuad().bl.vertices.x, -32.0f) << "64 x 64 brushes";
    EXPECT_EQ(chunk->getQuad().tr.vertices.y, 32.0f);

    // Without a program the draw says so and draws nothing.
    chunk->setShaderProgram(nullptr);
    log.Clear();
    test::ResetGLCallCounts();
    chunk->visit();
    EXPECT_EQ(test::GLCallCount(test::kGLDrawArrays), 0u);
    EXPECT_TRUE(log.Contains("assertion failed:(getShaderProgram()) No shader program set for this node"));
    // A bright texture picks the "_s" program at the next choice.
    chunk->setBrightTexture(loaded->getAlphamap());
    chunk->updateMaterial();
    EXPECT_EQ(chunk->getShaderProgram(), Program("ShaderTerrainLayer2_s"));
    chunk->visit();
    EXPECT_EQ(test::GLCallCount(test::kGLDrawArrays), 1u);
    chunk->setBrightTexture(nullptr);
    chunk->updateMaterial();
    EXPECT_EQ(chunk->getShaderProgram(), Program("ShaderTerrainLayer2"));

    // The brush ids go back into the record; a chunk of textures has none.
    owner->updateGridData();
    EXPECT_EQ(std::vector<uint16_t>(map.records[1].layers, map.records[1].layers + 4),
              (std::vector<uint16_t>{0, 0, 0, 0}));
    EXPECT_EQ(owner->getBlendTexName(), ".nodes0102_a.png");
    owner->release();
}

// The square of a chunk: 256 x 256 about its position whatever the slice
// size, corners TL, BL, TR, BR with the whole texture, white.
TEST_F(TerrainNodesTest, TheChunkSquare) {
    SGlobalTerrainData data = map.data;
    data.sliceSize = 100;
    CCTerrainNode* owner = CCTerrainNode::create(&data, nullptr);
    SGridInfo record = map.records[0];
    owner->load(&record);
    CCDrawChunk* chunk = owner->createDrawChunk();
    EXPECT_EQ(XY(chunk->getPosition()), std::make_pair(50.0f, 50.0f));
    const ccV3F_C4B_T2F_Quad& q = chunk->getQuad();
    static_assert(sizeof(ccV3F_C4B_T2F) == 24, "24-byte vertices");
    const ccV3F_C4B_T2F* corners[] = {&q.tl, &q.bl, &q.tr, &q.br};
    const float expected[4][4] = {{-128, 128, 0, 0}, {-128, -128, 0, 1}, {128, 128, 1, 0}, {128, -128, 1, 1}};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(corners[i]->vertices.x, expected[i][0]);
        EXPECT_EQ(corners[i]->vertices.y, expected[i][1]);
        EXPECT_EQ(corners[i]->vertices.z, 0.0f);
        EXPECT_EQ(corners[i]->texCoords.u, expected[i][2]);
        EXPECT_EQ(corners[i]->texCoords.v, expected[i][3]);
        EXPECT_EQ(corners[i]->colors.r, 255);
        EXPECT_EQ(corners[i]->colors.a, 255);
    }
    owner->release();
}

// A map whose slice prefix is a path ("/nodes") names its blend images
// "./nodes0103_a.png": the chunk asks for "/nodes0103_a.png", which a pack
// whose roots are the map's own folders serves; the "/." name reaches none.
TEST_F(TerrainNodesTest, APathPrefixedBlendImageIsAskedForInItsFolder) {
    pack->SetVirtualRootPathList({"/nodes", "/green.png", "/red.png", "/blue.png", "/yellow.png", "/grey.png"});
    map.data.name = "/nodes";
    CCTerrain* terrain = Place(map);
    const kmAABB box = Box(0, 0, 1024, 512);
    terrain->setCameraBox(&box);
    CCTerrainNode* node = nullptr;
    EXPECT_TRUE(Until([&] {
        node = At(terrain, 3, 1);
        return node && node->getDrawChunk() && node->getDrawChunk()->getAlphamap();
    })) << "the blend image never arrived";
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->getDrawChunk()->getAlphamap()->getTextureName(), "/nodes0103_a.png0");
    EXPECT_EQ(TextureNames(node->getDrawChunk()), (std::vector<std::string>{"/blue.png0", "/grey.png0"}));
}

// A slice image lingers 5 s of engine time after its slice leaves: back
// within that, the file is not read again; later, it is.
TEST_F(TerrainNodesTest, ASliceImageIsReadAgainOnlyAfterItsDelay) {
    CCTerrain* terrain = Place(map, 0);
    const kmAABB here = Box(10, 10, 200, 200), away = Box(900, 300, 1000, 400);
    const auto shown = [&] {
        CCTerrainNode* node = terrain->pointIntersects(128, 128);
        return node && node->getSliceSprite();
    };
    const auto leave = [&](double seconds) {
        terrain->setCameraBox(&away);
        Tick();
        ASSERT_EQ(terrain->pointIntersects(128, 128), nullptr);
        for (int i = 0; i < 10; ++i) Tick(seconds / 10);
    };
    terrain->setCameraBox(&here);
    ASSERT_TRUE(Until(shown));
    EXPECT_EQ(pack->Reads("/nodes0101.jpg"), 1);

    leave(4.0);
    terrain->setCameraBox(&here);
    ASSERT_TRUE(Until(shown));
    EXPECT_EQ(pack->Reads("/nodes0101.jpg"), 1) << "back within 5 s";

    leave(6.0);
    terrain->setCameraBox(&here);
    ASSERT_TRUE(Until(shown));
    EXPECT_EQ(pack->Reads("/nodes0101.jpg"), 2) << "back after more than 5 s";
}

// A node unloaded, or its terrain gone, while its loads are in flight: no
// completion reaches it (ASan would see one).
TEST_F(TerrainNodesTest, LoadsInFlightEndWithTheirNode) {
    for (int round = 0; round < 3; ++round) {
        CCTerrain* terrain = Place(map);
        const kmAABB box = Box(0, 0, 1024, 512);
        terrain->setCameraBox(&box);
        for (int i = 0; i < round; ++i) Tick();
        if (round % 2) {
            const kmAABB away = Box(-5000, -5000, -4000, -4000);
            terrain->setCameraBox(&away);
            terrain->setLoadExtent(0);
            Tick();
        }
        terrain->removeFromParentAndCleanup(true);
        for (int i = 0; i < 20; ++i) {
            usleep(1000);
            Tick();
        }
    }
}

}  // namespace
}  // namespace kite
