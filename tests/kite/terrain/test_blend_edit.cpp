// Layer editing on draw chunks loaded for real: the map "blend"
// (tests/data/terrain/blend.mapspec) has a chunk of one, two, three and
// four layers, its brushes and blend images served as loose files and
// found by the texture cache in the same folder (the bundle).
//
// Each case loads a slice of its own, with its own copy of the terrain data
// and the grid record, so that brush lists and records start alike. Channel
// moves are checked on blend pixels filled with a pattern that differs
// from channel to channel (so a copy from the wrong channel, or a byte of
// the next pixel, shows); the layer list, the brush list, the record written
// back and the program chosen next are checked after every change. A plain
// model (a 64 x 64 byte plane a layer) follows random edit sequences.
// Refused edits change nothing and say so at level 2.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "kite/platform/CCImage.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/terrain/CCDrawChunk.h"
#include "kite/terrain/CCLayerBlendMap.h"
#include "kite/terrain/CCTerrainNode.h"
#include "kite/textures/CCTexture2D.h"
#include "tests/kite/terrain/terrain_fixture.h"

namespace kite {
namespace {

constexpr int kEdge = 64;
constexpr size_t kPixels = static_cast<size_t>(kEdge) * kEdge;
using Plane = std::array<uint8_t, kPixels>;

// One slice loaded on its own: a terrain node over copies of the data and
// the record, released with the slice.
struct Slice {
    SGlobalTerrainData data;
    SGridInfo record;
    CCTerrainNode* node = nullptr;
    ~Slice() {
        if (node) node->release();
    }
    CCDrawChunk* chunk() const { return node->getDrawChunk(); }
    std::vector<uint16_t> recordLayers() const { return {record.layers, record.layers + 4}; }
};

uint8_t* Bytes(const PixelBox* box) { return static_cast<uint8_t*>(box->data); }

Plane ChannelOf(const PixelBox* box, int channel) {
    Plane plane;
    for (size_t p = 0; p < kPixels; ++p) plane[p] = Bytes(box)[p * 4 + channel];
    return plane;
}

// A pattern per channel: no two channels alike, no channel flat.
uint8_t Pattern(size_t pixel, int channel) { return static_cast<uint8_t>(pixel * 7 + channel * 61 + 1); }

Plane PatternOf(int channel) {
    Plane plane;
    for (size_t p = 0; p < kPixels; ++p) plane[p] = Pattern(p, channel);
    return plane;
}

void FillPattern(PixelBox* box) {
    for (size_t p = 0; p < kPixels; ++p)
        for (int c = 0; c < 4; ++c) Bytes(box)[p * 4 + c] = Pattern(p, c);
}

std::vector<int> BrushIds(const CCDrawChunk* chunk) {
    std::vector<int> ids;
    for (const auto& layer : chunk->getLayerList()) ids.push_back(layer->getBrushId());
    return ids;
}

CCGLProgram* Program(const std::string& key) { return CCShaderCache::sharedShaderCache()->programForKey(key.c_str()); }

std::string ProgramKey(int layers, bool bright) {
    return "ShaderTerrainLayer" + std::to_string(layers) + (bright ? "_s" : "");
}

// A blend map whose uploads are written down.
class RecordingMap final : public CCLayerBlendMap {
public:
    using CCLayerBlendMap::CCLayerBlendMap;
    struct Upload {
        const void* data;
        int width, height;
        size_t rowPitch;
        Box box;
    };
    std::vector<Upload> uploads;

protected:
    void upload(const PixelBox& pixels, const Box& box) override {
        uploads.push_back({pixels.data, pixels.getWidth(), pixels.getHeight(), pixels.rowPitch, box});
    }
};

std::vector<int> Sides(const Box& box) { return {box.left, box.top, box.right, box.bottom}; }

class BlendStage : public test::TerrainStage {
protected:
    void SetUp() override {
        test::TerrainStage::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        map = Serve("blend");
        // The texture cache reads brushes through the file utilities.
        PlatformPaths::SetBundlePath(std::string(KITE_TERRAIN_DATA) + "/blend");
    }
    void TearDown() override {
        slices.clear();
        PlatformPaths::SetBundlePath("");
        test::TerrainStage::TearDown();
    }

    // The slice with `layers` layers (1 to 4), loaded.
    Slice& Load(int layers) {
        static const int kRecordOf[] = {2, 1, 0, 3};  // the records of blend.mapspec
        slices.emplace_back(new Slice);
        Slice& slice = *slices.back();
        slice.data = map.data;
        slice.record = map.records[static_cast<size_t>(kRecordOf[layers - 1])];
        slice.node = CCTerrainNode::create(&slice.data, nullptr);
        slice.node->load(&slice.record);
        EXPECT_TRUE(Until([&] { return slice.chunk()->getAlphamap() != nullptr; })) << layers << " layers";
        EXPECT_EQ(slice.chunk()->getLayerCount(), layers);
        return slice;
    }
    // The slice's blend pixels made and filled with the pattern.
    static PixelBox* Patterned(CCDrawChunk* chunk) {
        chunk->checkLayers(true);
        PixelBox* box = chunk->getBlendPixelBuffer();
        FillPattern(box);
        return box;
    }

    test::TerrainMap map;
    std::vector<std::unique_ptr<Slice>> slices;
};

// ------------------------------------------------------------ layer edits

TEST_F(BlendStage, LayerEditsMoveTheirChannels) {
    enum { kZero = -1 };
    struct Case {
        const char* what;
        int layers;
        std::function<bool(CCDrawChunk*)> edit;
        std::vector<int> ids;           // brush ids after the edit
        std::array<int, 4> channels;    // each channel: the old channel it holds, or kZero
        std::vector<std::string> brushes = {};  // the brush list's names past the five shared ones
    };
    const Case cases[] = {
        {"removeLayer(1) on A, B, C", 3, [](CCDrawChunk* c) { return c->removeLayer(1); }, {1, 3}, {0, 2, kZero, 3}},
        {"removeLayer(0) on A, B, C", 3, [](CCDrawChunk* c) { return c->removeLayer(0); }, {2, 3}, {1, 2, kZero, 3}},
        {"removeLayer(0) on A", 1, [](CCDrawChunk* c) { return c->removeLayer(0); }, {}, {kZero, 1, 2, 3}},
        {"removeLayer(3) on four", 4, [](CCDrawChunk* c) { return c->removeLayer(3); }, {1, 2, 3}, {0, 1, 2, kZero}},
        {"addLayer(0, new) on A, B", 2, [](CCDrawChunk* c) { return c->addLayer(0, "white.png"); }, {6, 1, 2},
         {kZero, 0, 1, 3}, {"white.png"}},
        {"addLayer(1, yellow) on A, B, C", 3, [](CCDrawChunk* c) { return c->addLayer(1, "yellow.png"); },
         {1, 4, 2, 3}, {0, kZero, 1, 2}},
        {"addLayer(blue) on A, B", 2, [](CCDrawChunk* c) { return c->addLayer("blue.png"); }, {1, 2, 3},
         {0, 1, kZero, 3}},
        {"addLayer(9, blue) on A, B appends", 2, [](CCDrawChunk* c) { return c->addLayer(9, "blue.png"); },
         {1, 2, 3}, {0, 1, kZero, 3}},
        {"replaceLayer(5, false, grey) on A, B", 2,
         [](CCDrawChunk* c) { return c->replaceLayer(5, false, "grey.png"); }, {1, 5}, {0, kZero, 2, 3}},
        {"replaceLayer(1, true, grey) on A, B", 2, [](CCDrawChunk* c) { return c->replaceLayer(1, true, "grey.png"); },
         {1, 5}, {0, 1, 2, 3}},
        {"replaceLayer(0, false, grey) keeps layer 0's weights", 2,
         [](CCDrawChunk* c) { return c->replaceLayer(0, false, "grey.png"); }, {5, 2}, {0, 1, 2, 3}},
        {"replaceLayer(1, false, new) on A, B, C", 3,
         [](CCDrawChunk* c) { return c->replaceLayer(1, false, "white.png"); }, {1, 6, 3}, {0, kZero, 2, 3},
         {"white.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slice& slice = Load(c.layers);
        CCDrawChunk* chunk = slice.chunk();
        Patterned(chunk);
        // Maps made before the edit must not outlive the channels they read.
        for (int layer = 0; layer < c.layers; ++layer) ASSERT_NE(chunk->getLayerBlendMap(layer), nullptr);
        ASSERT_TRUE(c.edit(chunk));
        EXPECT_EQ(BrushIds(chunk), c.ids);
        for (int channel = 0; channel < 4; ++channel) {
            SCOPED_TRACE(channel);
            const Plane expected = c.channels[channel] == kZero ? Plane{} : PatternOf(c.channels[channel]);
            EXPECT_TRUE(ChannelOf(chunk->getBlendPixelBuffer(), channel) == expected);
        }
        // The record says what the chunk has; a new name joined the list.
        std::vector<uint16_t> record(c.ids.begin(), c.ids.end());
        record.resize(4, 0);
        EXPECT_EQ(slice.recordLayers(), record);
        EXPECT_EQ(std::vector<std::string>(slice.data.brushes.begin() + 5, slice.data.brushes.end()), c.brushes);
        for (size_t i = 0; i < c.ids.size(); ++i)
            EXPECT_EQ(chunk->getLayerTextureName(static_cast<int>(i)), slice.data.brushes[c.ids[i] - 1]);
        // The next draw picks the program of the new count.
        chunk->updateMaterial();
        if (!c.ids.empty()) {
            EXPECT_EQ(chunk->getShaderProgram(), Program(ProgramKey(static_cast<int>(c.ids.size()), false)));
        }
        // Each layer's map reads its own channel as it now is.
        for (int layer = 0; layer < chunk->getLayerCount(); ++layer) {
            CCLayerBlendMap* blend = chunk->getLayerBlendMap(layer);
            ASSERT_NE(blend, nullptr);
            EXPECT_EQ(std::lround(blend->getBlendValue(5, 9) * 255.0f),
                      ChannelOf(chunk->getBlendPixelBuffer(), layer)[9 * kEdge + 5]);
        }
    }
}

// The layer's texture comes from the texture cache, held by the layer.
TEST_F(BlendStage, ALayerHoldsItsBrushTexture) {
    Slice& slice = Load(2);
    CCDrawChunk* chunk = slice.chunk();
    ASSERT_TRUE(chunk->addLayer(1, "white.png"));
    CCTexture2D* white = chunk->getLayerList()[1]->getTexture();
    ASSERT_NE(white, nullptr);
    EXPECT_NE(white->getTextureName().find("white.png"), std::string::npos);
    const unsigned held = white->retainCount();
    ASSERT_TRUE(chunk->replaceLayer(1, true, "grey.png"));
    EXPECT_EQ(white->retainCount(), held - 1) << "the old brush let go";
    EXPECT_EQ(chunk->getLayerTextureName(1), "grey.png");
    EXPECT_EQ(chunk->getLayerTextureName(4), "");
}

TEST_F(BlendStage, TheProgramFollowsLayersAndBrightness) {
    Slice& slice = Load(2);
    CCDrawChunk* chunk = slice.chunk();
    const auto program = [&] {
        chunk->updateMaterial();
        return chunk->getShaderProgram();
    };
    ASSERT_TRUE(chunk->addLayer("blue.png"));
    EXPECT_EQ(program(), Program("ShaderTerrainLayer3"));
    ASSERT_TRUE(chunk->removeLayer(2));
    chunk->enableBrightColor(true);
    EXPECT_EQ(program(), Program("ShaderTerrainLayer2_s"));
    ASSERT_NE(chunk->getBrightTexture(), nullptr);
    ASSERT_NE(chunk->getBrightBlendMap(), nullptr);
    EXPECT_EQ(chunk->getBrightBlendMap()->getChannel(), 0);
    EXPECT_EQ(chunk->getBrightPixelBuffer()->getWidth(), kEdge);
    chunk->enableBrightColor(true);  // again: the same pieces
    // Painting brightness reaches the bright buffer's red only.
    chunk->getBrightBlendMap()->setBlendValue(1, 1, 1.0f);
    chunk->getBrightBlendMap()->update();
    const uint8_t* pixel = Bytes(chunk->getBrightPixelBuffer()) + 4 * (kEdge + 1);
    EXPECT_EQ(std::vector<int>(pixel, pixel + 4), (std::vector<int>{255, 0, 0, 0}));
    chunk->enableBrightColor(false);
    EXPECT_EQ(program(), Program("ShaderTerrainLayer2"));
    EXPECT_EQ(chunk->getBrightTexture(), nullptr);
    EXPECT_EQ(chunk->getBrightPixelBuffer(), nullptr);
    EXPECT_EQ(chunk->getBrightBlendMap(), nullptr);
    chunk->enableBrightColor(true);  // on again after off, left on for the destructor
    EXPECT_EQ(program(), Program("ShaderTerrainLayer2_s"));
}

// Maps are made on request, one a layer, and stay until a layer change
// reaches them.
TEST_F(BlendStage, MapsAreMadeOnRequest) {
    Slice& slice = Load(3);
    CCDrawChunk* chunk = slice.chunk();
    EXPECT_EQ(chunk->getBlendPixelBuffer(), nullptr) << "no buffers before the first edit";
    CCLayerBlendMap* first = chunk->getLayerBlendMap(0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(chunk->getLayerBlendMaps().size(), 3u);
    EXPECT_EQ(chunk->getLayerBlendMaps()[2], nullptr) << "only the map asked for is made";
    CCLayerBlendMap* last = chunk->getLayerBlendMap(2);
    EXPECT_EQ(chunk->getLayerBlendMap(0), first);
    EXPECT_EQ(chunk->getLayerBlendMaps()[2], last);
    // The buffer is 64 x 64 RGBA whatever a script set as default format.
    const CCTexture2DPixelFormat before = CCTexture2D::defaultAlphaPixelFormat();
    CCTexture2D::setDefaultAlphaPixelFormat(kCCTexture2DPixelFormat_RGBA4444);
    chunk->freeTemporaryResources();
    chunk->allocateBuffer();
    CCTexture2D::setDefaultAlphaPixelFormat(before);
    ASSERT_NE(chunk->getBlendPixelBuffer(), nullptr);
    EXPECT_EQ(chunk->getBlendPixelBuffer()->format, kCCTexture2DPixelFormat_RGBA8888);
    EXPECT_EQ(chunk->getBlendPixelBuffer()->getWidth(), kEdge);
    EXPECT_EQ(chunk->getBlendPixelBuffer()->getPixelSize(), 4u);
}

// A map held while the maps of other layers are asked for stays the chunk's
// and paints its own channel, on chunks of one to four layers. (Checking the
// maps used to make the last layer's anew, freeing the one its caller held.)
TEST_F(BlendStage, AHeldMapOutlivesRequestsForOtherLayers) {
    for (int layers = 1; layers <= 4; ++layers) {
        SCOPED_TRACE(std::to_string(layers) + " layers");
        CCDrawChunk* chunk = Load(layers).chunk();
        std::vector<CCLayerBlendMap*> held(static_cast<size_t>(layers), nullptr);
        // The last layer's first, then every other layer's, then all again.
        for (int layer = layers - 1; layer >= 0; --layer) held[size_t(layer)] = chunk->getLayerBlendMap(layer);
        for (int layer = 0; layer < layers; ++layer) {
            ASSERT_EQ(chunk->getLayerBlendMap(layer), held[size_t(layer)]);
        }
        for (int layer = 0; layer < layers; ++layer) {
            CCLayerBlendMap* map = held[size_t(layer)];
            ASSERT_EQ(map->getChannel(), layer);
            map->setBlendValue(layer, 2 * layer, 1.0f);
            map->update();
            EXPECT_EQ(Bytes(chunk->getBlendPixelBuffer())[4 * (layer + 2 * layer * kEdge) + layer], 255);
        }
    }
}

// A chunk made from nothing gets a 64 x 64 blend texture from its buffer.
TEST_F(BlendStage, AChunkWithoutBlendImageMakesOne) {
    Slice& slice = Load(1);
    CCDrawChunk* chunk = slice.node->createDrawChunk();
    ASSERT_EQ(chunk->getAlphamap(), nullptr);
    ASSERT_TRUE(chunk->addLayer("red.png"));
    ASSERT_NE(chunk->getAlphamap(), nullptr);
    EXPECT_EQ(chunk->getAlphamap()->getPixelsWide(), 64u);
    EXPECT_EQ(BrushIds(chunk), std::vector<int>{2});
    EXPECT_EQ(slice.recordLayers(), (std::vector<uint16_t>{2, 0, 0, 0}));
}

// Every refusal: the chunk, its pixels, the brush list and the record as
// they were, and one level-2 line.
TEST_F(BlendStage, RefusedEditsChangeNothing) {
    struct Case {
        const char* what;
        int layers;
        std::function<void(CCDrawChunk*)> edit;
        const char* said;
    };
    const Case cases[] = {
        {"removeLayer(-1)", 2, [](CCDrawChunk* c) { EXPECT_FALSE(c->removeLayer(-1)); }, "removeLayer(-1)"},
        {"removeLayer(2) of two", 2, [](CCDrawChunk* c) { EXPECT_FALSE(c->removeLayer(2)); }, "removeLayer(2)"},
        {"addLayer(-1, blue)", 2, [](CCDrawChunk* c) { EXPECT_FALSE(c->addLayer(-1, "blue.png")); },
         "a negative index"},
        {"a fifth layer", 4, [](CCDrawChunk* c) { EXPECT_FALSE(c->addLayer("white.png")); }, "it has four layers"},
        {"a fifth layer at 0", 4, [](CCDrawChunk* c) { EXPECT_FALSE(c->addLayer(0, "white.png")); },
         "it has four layers"},
        {"addLayer of an unreadable brush", 2, [](CCDrawChunk* c) { EXPECT_FALSE(c->addLayer(0, "missing.png")); },
         "the brush missing.png cannot be read"},
        {"addLayer without a name", 2, [](CCDrawChunk* c) { EXPECT_FALSE(c->addLayer(nullptr)); }, "no brush name"},
        {"replaceLayer(-1)", 2, [](CCDrawChunk* c) { EXPECT_FALSE(c->replaceLayer(-1, false, "blue.png")); },
         "a negative index"},
        {"replaceLayer of an unreadable brush", 2,
         [](CCDrawChunk* c) { EXPECT_FALSE(c->replaceLayer(1, false, "missing.png")); }, "cannot be read"},
        {"clearGPUBlendChannel(4)", 2, [](CCDrawChunk* c) { c->clearGPUBlendChannel(4); }, "no channel 4"},
        {"clearGPUBlendChannel(-1)", 2, [](CCDrawChunk* c) { c->clearGPUBlendChannel(-1); }, "no channel -1"},
        {"copyBlendTextureChannel(0, 4)", 2, [](CCDrawChunk* c) { c->copyBlendTextureChannel(0, 4); },
         "from 0 to 4"},
        {"copyBlendTextureChannel(-1, 0)", 2, [](CCDrawChunk* c) { c->copyBlendTextureChannel(-1, 0); },
         "from -1 to 0"},
        {"shiftUpGPUBlendChannels(4)", 4, [](CCDrawChunk* c) { c->shiftUpGPUBlendChannels(4); }, "no channel 4"},
        {"shiftDownGPUBlendChannels(-1)", 4, [](CCDrawChunk* c) { c->shiftDownGPUBlendChannels(-1); },
         "no channel -1"},
        {"getLayerBlendMap(2) of two", 2, [](CCDrawChunk* c) { EXPECT_EQ(c->getLayerBlendMap(2), nullptr); },
         "has no layer 2 of 2"},
        {"getLayerBlendMap(-1)", 2, [](CCDrawChunk* c) { EXPECT_EQ(c->getLayerBlendMap(-1), nullptr); },
         "has no layer -1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Slice& slice = Load(c.layers);
        CCDrawChunk* chunk = slice.chunk();
        Patterned(chunk);
        const std::vector<uint8_t> pixels(Bytes(chunk->getBlendPixelBuffer()),
                                          Bytes(chunk->getBlendPixelBuffer()) + kPixels * 4);
        const std::vector<int> ids = BrushIds(chunk);
        const std::vector<std::string> brushes = slice.data.brushes;
        const std::vector<uint16_t> record = slice.recordLayers();
        std::vector<CCTexture2D*> textures;
        for (const auto& layer : chunk->getLayerList()) textures.push_back(layer->getTexture());
        log.Clear();
        c.edit(chunk);
        EXPECT_EQ(BrushIds(chunk), ids);
        EXPECT_EQ(slice.data.brushes, brushes);
        EXPECT_EQ(slice.recordLayers(), record);
        for (size_t i = 0; i < textures.size(); ++i) EXPECT_EQ(chunk->getLayerList()[i]->getTexture(), textures[i]);
        EXPECT_TRUE(std::memcmp(pixels.data(), chunk->getBlendPixelBuffer()->data, pixels.size()) == 0);
        bool said = false;
        for (const test::LogCapture::Line& line : log.Lines())
            said = said || (line.level == kLogMaintance && line.text.find(c.said) != std::string::npos);
        EXPECT_TRUE(said) << c.said;
    }
    // Without layers there is nothing to replace; without a blend buffer no
    // channel to move; names of layers not there are empty.
    Slice& one = Load(1);
    CCDrawChunk* chunk = one.chunk();
    EXPECT_EQ(chunk->getLayerTextureName(-1), "");
    EXPECT_EQ(chunk->getLayerTextureName(1), "");
    chunk->clearGPUBlendChannel(0);
    EXPECT_TRUE(log.Contains("clearGPUBlendChannel on slice 1,2: no blend pixels yet"));
    ASSERT_TRUE(chunk->removeLayer(0));
    EXPECT_FALSE(chunk->replaceLayer(0, true, "blue.png"));
    EXPECT_TRUE(log.Contains("replaceLayer(0) on slice 1,2 refused: it has no layers"));
    EXPECT_EQ(one.recordLayers(), (std::vector<uint16_t>{0, 0, 0, 0}));
}

// ------------------------------------------------------------ the blend map

class BlendMapTest : public BlendStage {
protected:
    // A recording map on channel `channel` of a patterned buffer.
    RecordingMap* MapOn(int channel) {
        Slice& slice = Load(4);
        box = Patterned(slice.chunk());
        before.assign(Bytes(box), Bytes(box) + kPixels * 4);
        maps.emplace_back(new RecordingMap(box, slice.chunk()->getAlphamap(), static_cast<unsigned char>(channel)),
                          [](RecordingMap* m) { m->release(); });
        return maps.back().get();
    }
    // The bytes that changed since MapOn, as (offset, value).
    std::vector<std::pair<size_t, int>> Changed() const {
        std::vector<std::pair<size_t, int>> changed;
        for (size_t i = 0; i < before.size(); ++i)
            if (Bytes(box)[i] != before[i]) changed.emplace_back(i, Bytes(box)[i]);
        return changed;
    }
    PixelBox* box = nullptr;
    std::vector<uint8_t> before;
    std::vector<std::unique_ptr<RecordingMap, void (*)(RecordingMap*)>> maps;

    void TearDown() override {
        maps.clear();
        BlendStage::TearDown();
    }
};

TEST_F(BlendMapTest, UpdateWritesTheDirtyBoxOnly) {
    RecordingMap* map = MapOn(2);
    EXPECT_FLOAT_EQ(map->getBlendValue(3, 4), Pattern(4 * kEdge + 3, 2) / 255.0f) << "read from the channel";
    EXPECT_FALSE(map->isDirty());
    EXPECT_EQ(Sides(map->getDirtyBox()), (std::vector<int>{0, 0, 1, 1}));
    map->setBlendValue(3, 4, 0.5f);
    map->setBlendValue(10, 2, 1.0f);
    EXPECT_EQ(Sides(map->getDirtyBox()), (std::vector<int>{3, 2, 11, 5}));
    EXPECT_TRUE(Changed().empty()) << "nothing written before update";
    map->update();
    EXPECT_EQ(Changed(), (std::vector<std::pair<size_t, int>>{{(2 * kEdge + 10) * 4 + 2, 255},
                                                              {(4 * kEdge + 3) * 4 + 2, 127}}));
    ASSERT_EQ(map->uploads.size(), 1u);
    const RecordingMap::Upload& up = map->uploads[0];
    EXPECT_EQ(Sides(up.box), (std::vector<int>{3, 2, 11, 5}));
    EXPECT_EQ(up.data, Bytes(box) + (2 * kEdge + 3) * 4);
    EXPECT_EQ(std::make_pair(up.width, up.height), std::make_pair(8, 3));
    EXPECT_EQ(up.rowPitch, static_cast<size_t>(kEdge));
    EXPECT_FALSE(map->isDirty());
    map->update();
    EXPECT_EQ(map->uploads.size(), 1u) << "nothing dirty, nothing uploaded";
}

TEST_F(BlendMapTest, DirtyBoxes) {
    struct Case {
        const char* what;
        std::function<void(CCLayerBlendMap*)> marks;
        bool dirty;
        std::vector<int> box;
    };
    const Case cases[] = {
        {"one mark replaces the first box", [](CCLayerBlendMap* m) { m->dirtyRect(5, 6, 7, 9); }, true, {5, 6, 7, 9}},
        {"marks grow to hold both",
         [](CCLayerBlendMap* m) {
             m->dirtyRect(5, 6, 7, 9);
             m->dirtyRect(Box(1, 8, 3, 20));
         },
         true, {1, 6, 7, 20}},
        {"a box inside changes nothing",
         [](CCLayerBlendMap* m) {
             m->dirtyRect(5, 6, 17, 19);
             m->dirtyRect(6, 7, 8, 9);
         },
         true, {5, 6, 17, 19}},
        {"dirty is the whole buffer", [](CCLayerBlendMap* m) { m->dirty(); }, true, {0, 0, 64, 64}},
        {"clipped to the buffer", [](CCLayerBlendMap* m) { m->dirtyRect(-5, 60, 3, 100); }, true, {0, 60, 3, 64}},
        {"wholly outside: ignored", [](CCLayerBlendMap* m) { m->dirtyRect(64, 0, 80, 4); }, false, {0, 0, 1, 1}},
        {"turned over: ignored", [](CCLayerBlendMap* m) { m->dirtyRect(9, 9, 2, 2); }, false, {0, 0, 1, 1}},
        {"an empty box: ignored", [](CCLayerBlendMap* m) { m->dirtyRect(4, 4, 4, 9); }, false, {0, 0, 1, 1}},
        {"painting outside: ignored",
         [](CCLayerBlendMap* m) {
             m->setBlendValue(64, 0, 1.0f);
             m->setBlendValue(0, -1, 1.0f);
             m->setBlendValue(-2147483647 - 1, 2147483647, 1.0f);
         },
         false, {0, 0, 1, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingMap* map = MapOn(1);
        c.marks(map);
        EXPECT_EQ(map->isDirty(), c.dirty);
        EXPECT_EQ(Sides(map->getDirtyBox()), c.box);
        map->update();
        EXPECT_EQ(map->uploads.size(), c.dirty ? 1u : 0u);
        EXPECT_TRUE(Changed().empty()) << "weights unchanged write their own bytes back";
    }
    // After an update the next mark starts a new box.
    RecordingMap* map = MapOn(0);
    map->dirtyRect(0, 0, 64, 64);
    map->update();
    map->dirtyRect(7, 7, 8, 8);
    EXPECT_EQ(Sides(map->getDirtyBox()), (std::vector<int>{7, 7, 8, 8}));
    EXPECT_EQ(map->getBlendValue(-1, 3), 0.0f);
    EXPECT_TRUE(log.Contains("CCLayerBlendMap: no weight at (-1, 3) in 64 x 64"));
    EXPECT_TRUE(log.Contains("CCLayerBlendMap: (64, 0) is outside the 64 x 64 weights; nothing painted"));
}

// Weights outside 0..1 are kept; their bytes are the low 8 bits of the
// integer part, and a weight no integer holds writes 0.
TEST_F(BlendMapTest, WeightBytes) {
    const std::pair<float, int> cases[] = {
        {0.0f, 0},    {0.5f, 127},   {1.0f, 255},  {0.999f, 254},    {1.5f, 126},
        {-0.5f, 129}, {2.0f, 254},   {1e30f, 0},   {-1e30f, 0},      {std::nanf(""), 0},
    };
    RecordingMap* map = MapOn(3);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        map->setBlendValue(20, 30, c.first);
        map->update();
        EXPECT_EQ(Bytes(box)[(30 * kEdge + 20) * 4 + 3], c.second);
        if (!std::isnan(c.first)) {
            EXPECT_EQ(map->getBlendValue(20, 30), c.first);
        }
    }
    EXPECT_EQ(Changed().size(), 1u) << "only that pixel's alpha";
}

// A map a script still holds after the chunk let its pixels go paints
// nothing (ASan would see a write).
TEST_F(BlendStage, AMapHeldPastItsPixelsWritesNothing) {
    Slice& slice = Load(2);
    CCDrawChunk* chunk = slice.chunk();
    CCLayerBlendMap* held = chunk->getLayerBlendMap(0);
    ASSERT_NE(held, nullptr);
    held->retain();
    chunk->freeTemporaryResources();
    EXPECT_EQ(chunk->getBlendPixelBuffer(), nullptr);
    held->setBlendValue(1, 1, 1.0f);
    held->update();
    held->dirty();
    held->update();
    held->release();
    // And a map over a buffer that is not 4 bytes a pixel has no pixels.
    unsigned char bytes[8 * 8 * 2] = {};
    PixelBox narrow(8, 8, kCCTexture2DPixelFormat_RGBA4444, bytes);
    CCLayerBlendMap* map = new CCLayerBlendMap(&narrow, nullptr, 1);
    EXPECT_EQ(map->getWidth(), 0);
    map->setBlendValue(0, 0, 1.0f);
    map->dirty();
    map->update();
    map->release();
}

// ------------------------------------------------------------ saving

// The blend pixels go out as a PNG of their own bytes under the slice's
// blend image name, and come back the same through a straight decode.
TEST_F(BlendStage, AModifiedChunkSavesItsBlendPixels) {
    test::ScratchDir caches;
    PlatformPaths::SetCachesPath(caches.path());
    {
        Slice& slice = Load(2);
        CCDrawChunk* chunk = slice.chunk();
        FillPattern(Patterned(chunk));
        for (size_t p = 0; p < kPixels; p += 3) Bytes(chunk->getBlendPixelBuffer())[p * 4 + 3] = 0;  // alpha 0 too
        const std::vector<uint8_t> written(Bytes(chunk->getBlendPixelBuffer()),
                                           Bytes(chunk->getBlendPixelBuffer()) + kPixels * 4);
        chunk->modifiedSave();
        const std::string path = caches.path() + "/.blend0102_a.png";
        EXPECT_FALSE(std::ifstream(path).good()) << "not modified: not saved";
        chunk->setModified(true);
        chunk->modifiedSave();
        EXPECT_FALSE(chunk->isModified());
        std::ifstream in(path, std::ios::binary);
        ASSERT_TRUE(in.good()) << path;
        const std::string png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        CCImage* image = new CCImage();
        ASSERT_TRUE(image->initWithStraightImageData(png.data(), static_cast<int>(png.size())));
        EXPECT_EQ(image->getWidth(), kEdge);
        EXPECT_TRUE(std::memcmp(image->getData(), written.data(), written.size()) == 0) << "bytes unchanged";
        image->release();
        std::remove(path.c_str());
        // The destructor saves what is still modified.
        chunk->setModified(true);
        slices.clear();
        EXPECT_TRUE(std::ifstream(path).good()) << "saved as the chunk went";
    }
    PlatformPaths::SetCachesPath("");
}

// A chunk something still holds after its node went: its edits were saved
// as the node let go, and it asks nothing more of the node (ASan would see
// a read of the freed node).
TEST_F(BlendStage, AChunkHeldPastItsNodeForgetsIt) {
    test::ScratchDir caches;
    PlatformPaths::SetCachesPath(caches.path());
    CCDrawChunk* chunk = Load(2).chunk();
    chunk->retain();
    chunk->checkLayers(true);
    chunk->setModified(true);
    slices.clear();
    EXPECT_EQ(chunk->getOwner(), nullptr);
    EXPECT_TRUE(std::ifstream(caches.path() + "/.blend0102_a.png").good()) << "saved as its node let it go";
    EXPECT_FALSE(chunk->addLayer("blue.png"));
    EXPECT_TRUE(log.Contains("addLayer on slice (no slice) refused: no terrain data"));
    EXPECT_TRUE(chunk->removeLayer(0));
    EXPECT_EQ(chunk->getLayerCount(), 1);
    EXPECT_EQ(chunk->getLayerTextureName(0), "");
    chunk->release();
    PlatformPaths::SetCachesPath("");
}

// ------------------------------------------------------------ the model

// What the chunk should hold, kept plainly: a brush id and a byte plane a
// layer, and the brush list as names.
struct Model {
    std::vector<int> ids;
    std::vector<Plane> weights;
    std::vector<std::string> brushes;
    bool bright = false;

    int idOf(const std::string& name) {
        for (size_t i = 0; i < brushes.size(); ++i)
            if (brushes[i] == name) return static_cast<int>(i) + 1;
        brushes.push_back(name);
        return static_cast<int>(brushes.size());
    }
    int count() const { return static_cast<int>(ids.size()); }
};

uint8_t ByteOfWeight(float weight) {
    const double scaled = weight * 255.0;
    return static_cast<uint8_t>(static_cast<int64_t>(scaled) & 0xFF);
}

class BlendEditModel : public BlendStage {};

TEST_F(BlendEditModel, Random) {
    const char* const names[] = {"green.png", "red.png", "blue.png", "yellow.png", "grey.png", "white.png",
                                 "missing.png"};
    for (unsigned seed = 1; seed <= 24; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 random(seed);
        const auto pick = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
        Slice& slice = Load(1 + static_cast<int>(seed % 4));
        CCDrawChunk* chunk = slice.chunk();
        chunk->checkLayers(true);  // the copy starts at zero, whatever the image
        Model model;
        model.brushes = slice.data.brushes;
        for (const auto& layer : chunk->getLayerList()) {
            model.ids.push_back(layer->getBrushId());
            model.weights.push_back(Plane{});
        }
        for (int step = 0; step < 40; ++step) {
            std::string did;
            const std::string name = names[pick(0, 6)];
            const bool readable = name != "missing.png";
            switch (pick(0, 5)) {
                case 0: {
                    const int index = pick(-1, 5);
                    did = "addLayer(" + std::to_string(index) + ", " + name + ")";
                    const bool ok = index >= 0 && model.count() < 4 && readable;
                    EXPECT_EQ(chunk->addLayer(index, name.c_str()), ok) << did;
                    if (ok) {
                        const int at = std::min(index, model.count());
                        model.ids.insert(model.ids.begin() + at, model.idOf(name));
                        model.weights.insert(model.weights.begin() + at, Plane{});
                    }
                    break;
                }
                case 1: {
                    const int index = pick(-1, 4);
                    did = "removeLayer(" + std::to_string(index) + ")";
                    const bool ok = index >= 0 && index < model.count();
                    EXPECT_EQ(chunk->removeLayer(index), ok) << did;
                    if (ok) {
                        model.ids.erase(model.ids.begin() + index);
                        model.weights.erase(model.weights.begin() + index);
                    }
                    break;
                }
                case 2: {
                    const int index = pick(-1, 5);
                    const bool keep = pick(0, 1) == 1;
                    did = "replaceLayer(" + std::to_string(index) + ", " + (keep ? "true" : "false") + ", " + name + ")";
                    const bool ok = index >= 0 && model.count() > 0 && readable;
                    EXPECT_EQ(chunk->replaceLayer(index, keep, name.c_str()), ok) << did;
                    if (ok) {
                        const int at = std::min(index, model.count() - 1);
                        model.ids[static_cast<size_t>(at)] = model.idOf(name);
                        if (!keep && at > 0) model.weights[static_cast<size_t>(at)] = Plane{};
                    }
                    break;
                }
                case 3:
                case 4: {
                    if (model.count() == 0) break;
                    const int layer = pick(0, model.count() - 1);
                    did = "paint layer " + std::to_string(layer);
                    CCLayerBlendMap* map = chunk->getLayerBlendMap(layer);
                    ASSERT_NE(map, nullptr) << did;
                    for (int k = pick(1, 6); k > 0; --k) {
                        const int x = pick(0, kEdge - 1), y = pick(0, kEdge - 1);
                        const float weight = static_cast<float>(pick(0, 1000)) / 1000.0f;
                        map->setBlendValue(x, y, weight);
                        model.weights[static_cast<size_t>(layer)][static_cast<size_t>(y) * kEdge + x] =
                            ByteOfWeight(weight);
                    }
                    if (pick(0, 3) == 0) map->dirty();  // unpainted weights write their own bytes back
                    map->update();
                    break;
                }
                case 5:
                    model.bright = pick(0, 1) == 1;
                    did = std::string("bright ") + (model.bright ? "on" : "off");
                    chunk->enableBrightColor(model.bright);
                    break;
            }
            SCOPED_TRACE("step " + std::to_string(step) + ": " + did);
            ASSERT_EQ(BrushIds(chunk), model.ids);
            std::vector<uint16_t> record(model.ids.begin(), model.ids.end());
            record.resize(4, 0);
            ASSERT_EQ(slice.recordLayers(), record);
            ASSERT_EQ(slice.data.brushes, model.brushes);
            for (int channel = 0; channel < 4; ++channel) {
                const Plane expected = channel < model.count() ? model.weights[static_cast<size_t>(channel)] : Plane{};
                ASSERT_TRUE(ChannelOf(chunk->getBlendPixelBuffer(), channel) == expected) << "channel " << channel;
            }
            for (int layer = 0; layer < model.count(); ++layer)
                ASSERT_EQ(chunk->getLayerTextureName(layer), model.brushes[static_cast<size_t>(model.ids[layer]) - 1]);
            ASSERT_EQ(chunk->getBrightTexture() != nullptr, model.bright);
            chunk->updateMaterial();
            if (model.count() > 0) {
                ASSERT_EQ(chunk->getShaderProgram(), Program(ProgramKey(model.count(), model.bright)));
            }
        }
    }
}

}  // namespace
}  // namespace kite
