// The TMX reader (CCTMXMapInfo) without drawing: maps written by
// kite_tmxgen for the encodings, layer attributes, objects, properties and
// external tilesets; the tile rectangle of a tileset; and hostile maps
// written here as text (broken XML, Base64 or compression, sizes past the
// caps, sources leaving the map's folder), each of which must be logged and
// leave every layer with exactly width x height tiles, or refuse the map,
// without reading or writing out of bounds (the suite runs under ASan).
#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "enginesrc/common/base64.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCString.h"
#include "kite/tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "kite/tilemap_parallax_nodes/CCTMXXMLParser.h"
#include "tests/kite/tilemap_parallax_nodes/tilemap_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::LogCapture;
using test::TmxFixture;

// The reader tests build CCTMXMapInfo objects and read their layers, tilesets and properties. No
// texture or node is ever made.
class TmxReader : public ::testing::Test {
protected:
    // Purges the pool manager after each test, so autoreleased reader objects do not carry into
    // the next test.
    void TearDown() override { CCPoolManager::purgePoolManager(); }

    // A linear search that returns the first layer with the name, or null if no layer has it.
    static CCTMXLayerInfo* Layer(CCTMXMapInfo* info, const std::string& name) {
        for (CCObject* object : *info->getLayers()) {
            CCTMXLayerInfo* layer = static_cast<CCTMXLayerInfo*>(object);
            if (layer->m_sName == name) return layer;
        }
        return nullptr;
    }
    // Copies exactly width x height GIDs from m_pTiles. This relies on the reader's rule that
    // every layer it keeps has an array of that size.
    static std::vector<unsigned int> Tiles(CCTMXLayerInfo* layer) {
        // Multiplies in size_t, so the product of two large float sizes is not computed in int.
        const size_t n = static_cast<size_t>(layer->m_tLayerSize.width) * static_cast<size_t>(layer->m_tLayerSize.height);
        return std::vector<unsigned int>(layer->m_pTiles, layer->m_pTiles + n);
    }
    static std::string Text(CCDictionary* dictionary, const char* key) {
        CCString* value = dictionary ? dynamic_cast<CCString*>(dictionary->objectForKey(std::string(key))) : nullptr;
        return value ? value->getCString() : "<none>";
    }

    LogCapture log;
};

// The zlib, gzip and plain layers encode the same 10 x 10 layer. All three must decode to GIDs 1
// to 100 in order.
TEST_F(TmxReader, EveryEncodingDecodesTheSameGids) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(TmxFixture("encodings").c_str());
    ASSERT_NE(info, nullptr);
    std::vector<unsigned int> rows(100);
    for (unsigned int i = 0; i < 100; ++i) rows[i] = i + 1;
    // gzip before plain Base64: the plain layer must not be taken as
    // compressed because the layer before it was.
    for (const char* name : {"zlib", "gzip", "plain"}) {
        SCOPED_TRACE(name);
        CCTMXLayerInfo* layer = Layer(info, name);
        ASSERT_NE(layer, nullptr);
        ASSERT_NE(layer->m_pTiles, nullptr);
        EXPECT_EQ(Tiles(layer), rows);
    }
    // 400 bytes inflated with a hint of 400: only the short zlib layer of
    // the map reports a mismatch.
    size_t mismatches = 0;
    // The phrase of the failed inflate assertion is counted across the whole log, so the other
    // layers must not produce it.
    for (const auto& line : log.Lines()) mismatches += line.text.find("inflatedLen == sizeHint") != std::string::npos;
    EXPECT_EQ(mismatches, 1u);
}

// Data shorter than the layer keeps what it has and fills the rest with 0. For example, 392 bytes
// are 392 / 4 = 98 tiles of GID 7, then 2 empty tiles.
TEST_F(TmxReader, ShortDataIsPaddedWithEmptyTiles) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(TmxFixture("encodings").c_str());
    ASSERT_NE(info, nullptr);
    const struct {
        const char* layer;
        unsigned int gid, kept;
        const char* logged;
    } cases[] = {
        {"short", 7, 98, "TMX: layer 'short' holds 392 of its 400 bytes of tiles; the rest are empty"},
        {"shortzlib", 9, 50, "assertion failed:(inflatedLen == sizeHint)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        std::vector<unsigned int> expected(100, 0);
        // The first `kept` tiles hold the case's GID, and the rest of the 100 must be 0.
        for (unsigned int i = 0; i < c.kept; ++i) expected[i] = c.gid;
        EXPECT_EQ(Tiles(Layer(info, c.layer)), expected);
        EXPECT_TRUE(log.Contains(c.logged));
    }
}

// CSV and XML tile data are refused. Each of those layers keeps 6 empty tiles and logs the refusal
// once.
TEST_F(TmxReader, TextEncodingsLeaveEmptyLayers) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(TmxFixture("textdata").c_str());
    ASSERT_NE(info, nullptr);
    for (const char* name : {"csv", "xml"}) {
        SCOPED_TRACE(name);
        CCTMXLayerInfo* layer = Layer(info, name);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(Tiles(layer), std::vector<unsigned int>(6, 0));
    }
    // Two refusals are expected, one for each text-encoded layer.
    size_t refusals = 0;
    for (const auto& line : log.Lines())
        refusals += line.text.find("TMX tile map: Only base64 and/or gzip/zlib maps are supported") != std::string::npos;
    EXPECT_EQ(refusals, 2u);
    // The XML layer's <tile gid=...> elements are no tileset tiles.
    CCDictionary* first = dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(1));
    EXPECT_EQ(Text(first, "kind"), "grass");
}

TEST_F(TmxReader, LayerAttributesAndProperties) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(TmxFixture("attributes").c_str());
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(info->getOrientation(), CCTMXOrientationIso) << "version 2.0 is read all the same";
    // The cases hold each layer's visibility, its opacity as 0 to 255, and its offset in tiles as
    // read from the file.
    const struct {
        const char* layer;
        bool visible;
        unsigned char opacity;
        float x, y;
    } cases[] = {
        {"half", true, 127, 0, 0},     // 0.5 * 255 = 127.5, truncated
        {"hidden", false, 255, 0, 0},  // visible "0"
        {"falsy", true, 255, 0, 0},    // visible "false" is not "0"
        {"offset", true, 255, 2, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layer);
        CCTMXLayerInfo* layer = Layer(info, c.layer);
        ASSERT_NE(layer, nullptr);
        EXPECT_EQ(layer->m_bVisible, c.visible);
        EXPECT_EQ(layer->m_cOpacity, c.opacity);
        EXPECT_EQ(layer->m_tOffset.x, c.x);
        EXPECT_EQ(layer->m_tOffset.y, c.y);
    }
    // Layer properties and map properties are kept apart. "depth" belongs to layer "half" and
    // "title" to the map.
    EXPECT_EQ(Text(Layer(info, "half")->getProperties(), "depth"), "3");
    EXPECT_EQ(Text(info->getProperties(), "title"), "Harbour");
    // A tileset's own properties land where the parent element points: the
    // map.
    EXPECT_EQ(Text(info->getProperties(), "owner"), "tileset-line");
    // Tile id 3 of a tileset whose first GID is 1.
    EXPECT_EQ(Text(dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(4)), "solid"), "yes");
}

// Only the exact lower-case names select iso or hex. Staggered, "Isometric" with a capital and an
// empty name all read as orthogonal.
TEST_F(TmxReader, OrientationByName) {
    const struct {
        const char* name;
        int orientation;
    } cases[] = {{"orthogonal", CCTMXOrientationOrtho}, {"isometric", CCTMXOrientationIso},
                 {"hexagonal", CCTMXOrientationHex},    {"staggered", CCTMXOrientationOrtho},
                 {"Isometric", CCTMXOrientationOrtho},  {"", CCTMXOrientationOrtho}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string xml = std::string("<map version=\"2.0\" orientation=\"") + c.name +
                                "\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\"/>";
        // An empty resources path is enough here, because the map names no files.
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(xml.c_str(), "");
        ASSERT_NE(info, nullptr);
        EXPECT_EQ(info->getOrientation(), c.orientation);
    }
}

// Object y is turned to count up from the map's bottom. A group's offset in tiles is turned into
// pixels and taken off the position.
TEST_F(TmxReader, ObjectsCountFromTheMapsBottom) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(TmxFixture("objects").c_str());
    ASSERT_NE(info, nullptr);
    // The fixture holds two object groups, in file order: spawns, then shifted.
    ASSERT_EQ(info->getObjectGroups()->count(), 2u);
    CCTMXObjectGroup* spawns = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    CCTMXObjectGroup* shifted = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(1));

    // Worked example: the chest's y of 136 is the map's 160 pixels less its y of 16 and its height
    // of 8. The chest's "gid" is an empty string, not absent.
    const struct {
        CCTMXObjectGroup* group;
        const char *name, *key, *value;
    } cases[] = {
        {spawns, "chest", "x", "32"},
        {spawns, "chest", "y", "136"},  // 160 - 16 - 8
        {spawns, "chest", "type", "loot"},
        {spawns, "chest", "width", "16"},
        {spawns, "chest", "gid", ""},
        {spawns, "chest", "gold", "12"},
        // Offset (1, 2) tiles = (16, 32) pixels.
        {shifted, "door", "x", "16"},
        {shifted, "door", "y", "112"},  // 160 - (0 + 32) - 16
        {shifted, "door", "gid", "3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "." + c.key);
        // Each attribute and property of an object is read as a string through the object's
        // dictionary.
        EXPECT_EQ(Text(c.group->objectNamed(c.name), c.key), c.value);
    }
    EXPECT_EQ(shifted->getPositionOffset().x, 16);
    EXPECT_EQ(shifted->getPositionOffset().y, 32);
    // A property written before the group's first object belongs to the group.
    ASSERT_NE(spawns->propertyNamed("before"), nullptr);
    EXPECT_EQ(spawns->objectNamed("nobody"), nullptr);

    // A group's properties written after one of its objects are dropped.
    const char* late = "<map width=\"1\" height=\"1\"><objectgroup name=\"g\"><object name=\"o\"/>"
                       "<properties><property name=\"late\" value=\"1\"/></properties></objectgroup></map>";
    // This map's group has a property written after its object. The test expects neither the group
    // nor the object to carry it.
    info = CCTMXMapInfo::formatWithXML(late, "");
    ASSERT_NE(info, nullptr);
    CCTMXObjectGroup* group = static_cast<CCTMXObjectGroup*>(info->getObjectGroups()->objectAtIndex(0));
    EXPECT_EQ(group->propertyNamed("late"), nullptr);
    EXPECT_EQ(Text(group->objectNamed("o"), "late"), "<none>");
}

// An external tileset's own file may name a first GID, but the map's reference decides it, here 5.
// So the layer's tiles 5 to 8 fall in the outer set.
TEST_F(TmxReader, ExternalTilesetTakesTheFirstGidOfItsReference) {
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithTMXFile(TmxFixture("external").c_str());
    ASSERT_NE(info, nullptr);
    ASSERT_EQ(info->getTilesets()->count(), 2u);
    CCTMXTilesetInfo* outer = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->objectAtIndex(1));
    EXPECT_EQ(outer->m_sName, "outer");
    // The image path is joined to the folder of the tileset file.
    EXPECT_EQ(outer->m_uFirstGid, 5u);
    EXPECT_EQ(outer->m_sSourceImage, TmxFixture("external", "outer.png"));
    // Tile id 2 of it.
    EXPECT_EQ(Text(dynamic_cast<CCDictionary*>(info->getTileProperties()->objectForKey(7)), "door"), "open");
    // Tile id 2 of the outer set is GID 5 + 2 = 7.
    EXPECT_EQ(Tiles(Layer(info, "ground")), (std::vector<unsigned int>{5, 6, 7, 8}));
}

// Sources of a map read from a string join its resources path.
TEST_F(TmxReader, PathsOfAMapReadFromAString) {
    test::ScratchDir dir;
    // This external tileset file gives no first GID. The map's reference supplies 3.
    dir.Write("set.tsx", "<tileset name=\"set\" tilewidth=\"8\" tileheight=\"8\"><image source=\"set.png\"/></tileset>");
    const char* external = "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
                           "<tileset firstgid=\"3\" source=\"set.tsx\"/></map>";
    const char* inline_ = "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" tileheight=\"8\">"
                          "<tileset firstgid=\"1\" name=\"a\" tilewidth=\"8\" tileheight=\"8\">"
                          "<image source=\"sheet.png\"/></tileset></map>";

    // The resources path is the scratch folder, so the .tsx file is found there.
    CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(external, dir.path().c_str());
    ASSERT_NE(info, nullptr);
    CCTMXTilesetInfo* set = static_cast<CCTMXTilesetInfo*>(info->getTilesets()->lastObject());
    EXPECT_EQ(set->m_uFirstGid, 3u);
    // The image of a map read from a string: the resources path, "/" only
    // when it is not empty.
    EXPECT_EQ(set->m_sSourceImage, dir / "set.png");
    // With an empty resources path, an inline image keeps its bare name.
    info = CCTMXMapInfo::formatWithXML(inline_, "");
    ASSERT_NE(info, nullptr);
    EXPECT_EQ(static_cast<CCTMXTilesetInfo*>(info->getTilesets()->lastObject())->m_sSourceImage, "sheet.png");
    // An external tileset joins "/" even to an empty resources path: the
    // file is "/set.tsx", which is not there, and the map is refused.
    EXPECT_EQ(CCTMXMapInfo::formatWithXML(external, ""), nullptr);
    EXPECT_TRUE(log.Contains("the external tileset /set.tsx cannot be read"));
    // Nor does that "/" let a source reach a file from the root: a readable
    // tileset named by its path below the root is refused all the same.
    const std::string fromRoot = "<map orientation=\"orthogonal\" width=\"1\" height=\"1\" tilewidth=\"8\" "
                                 "tileheight=\"8\"><tileset firstgid=\"3\" source=\"" +
                                 (dir / "set.tsx").substr(1) + "\"/></map>";
    // substr(1) drops the leading "/" of the scratch file's absolute path. Joining that to the
    // empty resources path rebuilds the real path, yet the map must still be refused.
    EXPECT_EQ(CCTMXMapInfo::formatWithXML(fromRoot.c_str(), ""), nullptr);
}

// Each gid is worked from firstgid 10, 32-pixel tiles, margin 1 and spacing 2, with 4 tiles a row.
// For example, gid 13 is id 3, so x = 1 + 3 * 34 = 103. Gid 14 is id 4, row 1, so y = 1 + 34 = 35.
TEST(TmxTilesetInfo, RectForGid) {
    CCTMXTilesetInfo tileset;
    tileset.m_sName = "sheet";
    tileset.m_uFirstGid = 10;
    tileset.m_tTileSize = CCSize(32, 32);
    tileset.m_uSpacing = 2;
    tileset.m_uMargin = 1;
    tileset.m_tImageSize = CCSize(136, 136);  // (136 - 2 + 2) / 34 = 4 a row
    // The last two cases set flip bits on gid 15. The rectangle must be that of gid 15, so the
    // flags are masked off before the id is worked out.
    const struct {
        unsigned int gid;
        float x, y;
    } cases[] = {
        {10, 1, 1},
        {13, 103, 1},
        {14, 1, 35},
        {15, 35, 35},
        {15 | kCCTMXTileHorizontalFlag, 35, 35},
        {15 | kCCFlipedAll, 35, 35},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.gid);
        const CCRect rect = tileset.rectForGID(c.gid);
        EXPECT_EQ(rect.origin.x, c.x);
        EXPECT_EQ(rect.origin.y, c.y);
        EXPECT_EQ(rect.size.width, 32);
        EXPECT_EQ(rect.size.height, 32);
    }
}

// An image narrower than a tile, or one of size zero, counts one tile a row. So gid 3, id 2, sits
// at row 2, y = 2 * 32 = 64.
TEST(TmxTilesetInfo, SheetNarrowerThanATileCountsOnePerRow) {
    LogCapture log;
    CCTMXTilesetInfo tileset;
    tileset.m_sName = "narrow";
    tileset.m_uFirstGid = 1;
    tileset.m_tTileSize = CCSize(32, 32);
    // The zero size is the second case and adds no log line, so the one warning is the one logged
    // for the 20-pixel sheet.
    for (const CCSize& image : {CCSize(20, 64), CCSize(0, 0)}) {
        tileset.m_tImageSize = image;
        const CCRect rect = tileset.rectForGID(3);
        EXPECT_EQ(rect.origin.x, 0);
        EXPECT_EQ(rect.origin.y, 64);
    }
    EXPECT_TRUE(log.Contains("TMX: tileset 'narrow' is 20 pixels wide, narrower than one 32-pixel tile"));
    // rectForGID is called twice and the warning is logged only once.
    EXPECT_EQ(log.Count(), 1u) << "said once, not for every tile";
}

// ---------------------------------------------------------------- hostile maps

std::string Base64(const std::string& bytes) {
    // Encodes raw bytes as Base64 text, as tile data would be written in a map.
    return engine_sdk::base64_encode(reinterpret_cast<const unsigned char*>(bytes.data()),
                                     static_cast<unsigned int>(bytes.size()));
}

std::string Zlib(const std::string& bytes) {
    // compressBound gives the largest size the compressed data can take. The string is then cut to
    // the length that compress2 reports, at level 9.
    uLongf length = compressBound(bytes.size());
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size(), 9);
    out.resize(length);
    return out;
}

// A 2 x 2 map with one layer of the given attributes and data text.
std::string OneLayer(const std::string& layer, const std::string& data) {
    // The layer attributes and the data text are put in as they are given, so cases can write
    // broken or extreme values.
    return "<map orientation=\"orthogonal\" width=\"2\" height=\"2\" tilewidth=\"8\" tileheight=\"8\">"
           "<tileset firstgid=\"1\" name=\"t\" tilewidth=\"8\" tileheight=\"8\"><image source=\"t.png\"/></tileset>"
           "<layer name=\"l\" " + layer + ">" + data + "</layer></map>";
}

// A map of `count` copies of an element.
std::string Many(const std::string& element, int count) {
    // A 1 x 1 map with no tileset or layer, whose body is `count` copies of the element.
    std::string xml = "<map width=\"1\" height=\"1\">";
    for (int i = 0; i < count; ++i) xml += element;
    return xml + "</map>";
}

// Each map is read from a string, with the scratch folder as its resources path. Whether the map
// is accepted and what is logged are checked, and every kept layer must hold exactly the expected
// tiles.
TEST_F(TmxReader, HostileMapsAreLoggedAndNeverReadOutOfBounds) {
    test::ScratchDir dir;
    // A valid external tileset for the tileset-count case, and one whose file names itself as a
    // source.
    dir.Write("set.tsx", "<tileset name=\"s\" tilewidth=\"8\" tileheight=\"8\"/>");
    dir.Write("nested.tsx", "<tileset name=\"n\" tilewidth=\"8\" tileheight=\"8\"><tileset source=\"nested.tsx\"/></tileset>");
    // These 16 bytes are the tile data the well-formed case expects to read as tiles 1, 2, 3 and
    // 4.
    const std::string gids = std::string("\x01\0\0\0\x02\0\0\0\x03\0\0\0\x04\0\0\0", 16);
    const std::string bomb = Zlib(std::string(4 << 20, '\0'));  // 4 MiB for a 2 x 2 layer
    // Worked caps in the cases: a layer may hold 4194304 tiles, which is 2048 x 2048, and two such
    // layers reach 8388608. So layer "c", with one tile, takes the map past the map-wide cap.
    const struct Case {
        const char* name;
        std::string xml;
        bool accepted;
        const char* logged;
        std::vector<unsigned int> tiles;  // of layer "l" when accepted
    } cases[] = {
        {"well formed", OneLayer("width=\"2\" height=\"2\"", "<data encoding=\"base64\">" + Base64(gids) + "</data>"),
         true, nullptr, {1, 2, 3, 4}},
        {"not closed", "<map orientation=\"orthogonal\"><layer name=\"l\" width=\"2\" height=\"2\">", false,
         "TMX: map refused: the map text is not well-formed XML", {}},
        {"Base64 of nothing", OneLayer("width=\"2\" height=\"2\"", "<data encoding=\"base64\">!!!!</data>"), true,
         "TMX: the Base64 data of layer 'l' decodes to nothing", {0, 0, 0, 0}},
        {"broken Base64 group", OneLayer("width=\"2\" height=\"2\"", "<data encoding=\"base64\">AQAAA=</data>"),
         true, "decodes to nothing", {0, 0, 0, 0}},
        {"not zlib", OneLayer("width=\"2\" height=\"2\"",
                              "<data encoding=\"base64\" compression=\"zlib\">" + Base64(gids) + "</data>"),
         true, "TMX: the data of layer 'l' does not inflate", {0, 0, 0, 0}},
        {"inflates past the cap",
         OneLayer("width=\"2\" height=\"2\"", "<data encoding=\"base64\" compression=\"zlib\">" + Base64(bomb) + "</data>"),
         true, "does not inflate to at most 4128 bytes", {0, 0, 0, 0}},
        {"unknown compression", OneLayer("width=\"2\" height=\"2\"",
                                         "<data encoding=\"base64\" compression=\"lzma\">" + Base64(gids) + "</data>"),
         true, "TMX: unsupported compression method", {1, 2, 3, 4}},
        {"longer data is cut", OneLayer("width=\"2\" height=\"2\"", "<data encoding=\"base64\">" + Base64(gids + gids) + "</data>"),
         true, nullptr, {1, 2, 3, 4}},
        {"no data element", OneLayer("width=\"2\" height=\"2\"", ""), true,
         "TMX: layer 'l' has no tiles that can be read; all 4 are empty", {0, 0, 0, 0}},
        {"huge layer", OneLayer("width=\"100000\" height=\"100000\"", ""), false,
         "layer 'l' of 100000 x 100000 tiles: at most 4194304 tiles a layer", {}},
        {"negative width", OneLayer("width=\"-2\" height=\"2\"", ""), false, "layer 'l' of -2 x 2 tiles", {}},
        {"layers past the map's tiles",
         "<map width=\"1\" height=\"1\"><layer name=\"a\" width=\"2048\" height=\"2048\"/><layer name=\"b\" "
         "width=\"2048\" height=\"2048\"/><layer name=\"c\" width=\"1\" height=\"1\"/></map>",
         false, "layer 'c' takes the map past 8388608 tiles", {}},
        {"external tilesets past the cap", Many("<tileset firstgid=\"1\" source=\"set.tsx\"/>", 65), true,
         "TMX: more than 64 external tilesets; 'set.tsx' is skipped", {}},
        {"text past the cap", OneLayer("width=\"1\" height=\"1\"", "<data encoding=\"base64\">" + std::string(70000, 'A') + "</data>"),
         false, "the data of layer 'l' is longer than 65552 bytes", {}},
        {"data outside a layer",
         "<map orientation=\"orthogonal\" width=\"1\" height=\"1\"><data encoding=\"base64\">AQAAAA==</data></map>", true,
         "TMX: a data element outside any layer is ignored", {}},
        {"object outside a group", "<map width=\"1\" height=\"1\"><object name=\"o\" x=\"1\"/><property name=\"p\" value=\"v\"/></map>",
         true, "TMX: an object outside any object group is ignored", {}},
        {"tile and image outside a tileset", "<map width=\"1\" height=\"1\"><tile id=\"1\"/><image source=\"x.png\"/></map>",
         true, "TMX: a tile element outside any tileset is ignored", {}},
        {"source climbing out", "<map width=\"1\" height=\"1\"><tileset firstgid=\"1\" source=\"../x.tsx\"/></map>", true,
         "TMX: tileset source '../x.tsx' is not a path inside the map's folder; skipped", {}},
        {"absolute source", "<map width=\"1\" height=\"1\"><tileset firstgid=\"1\" source=\"/etc/x.tsx\"/></map>", true,
         "is not a path inside the map's folder", {}},
        {"image climbing out",
         "<map width=\"1\" height=\"1\"><tileset firstgid=\"1\" name=\"t\"><image source=\"a/../../x.png\"/></tileset></map>",
         true, "TMX: tileset 't' image 'a/../../x.png' is not a path inside the map's folder; ignored", {}},
        {"source inside an external tileset",
         "<map width=\"1\" height=\"1\"><tileset firstgid=\"1\" source=\"nested.tsx\"/></map>", true,
         "TMX: tileset source 'nested.tsx' inside an external tileset is skipped", {}},
        {"huge object numbers",
         "<map width=\"99999999\" height=\"99999999\" tilewidth=\"1e39\" tileheight=\"nan\"><objectgroup x=\"1e30\">"
         "<object x=\"2147483647\" y=\"-2147483648\" height=\"99999999999\"/></objectgroup></map>",
         true, nullptr, {}},
    };
    // The log is cleared for each case, so a line from one case cannot satisfy the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.Clear();
        CCTMXMapInfo* info = CCTMXMapInfo::formatWithXML(c.xml.c_str(), dir.path().c_str());
        EXPECT_EQ(info != nullptr, c.accepted);
        if (c.logged) {
            EXPECT_TRUE(log.Contains(c.logged));
        }
        // A refused map leaves nothing to inspect. Accepted maps with no layers pass through the
        // loop below without a check.
        if (!info) continue;
        for (CCObject* object : *info->getLayers()) {
            CCTMXLayerInfo* layer = static_cast<CCTMXLayerInfo*>(object);
            // An accepted map must never keep a layer without its tile array. Even data that was
            // refused, broken or missing leaves width x height zeros.
            ASSERT_NE(layer->m_pTiles, nullptr) << "every layer has its tiles";
            EXPECT_EQ(Tiles(layer), c.tiles);
        }
    }
}

// A missing file, an empty file name and empty map text are all refused with a null.
TEST_F(TmxReader, MissingFileIsRefused) {
    EXPECT_EQ(CCTMXMapInfo::formatWithTMXFile(TmxFixture("none").c_str()), nullptr);
    EXPECT_TRUE(log.Contains("none.tmx cannot be read or is not well-formed XML"));
    EXPECT_EQ(CCTMXMapInfo::formatWithTMXFile(""), nullptr);
    EXPECT_EQ(CCTMXMapInfo::formatWithXML("", "res"), nullptr);
}

}  // namespace
}  // namespace kite
