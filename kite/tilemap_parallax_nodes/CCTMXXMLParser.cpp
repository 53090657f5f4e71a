/*
 * Reads a TMX map into info objects through SAX callbacks, dispatching each element to tilesets,
 * layers, object groups or property dictionaries. m_nParentElement tracks which element owns the
 * next property. Base64 layer text is gathered into m_sCurrentString up to a per-layer cap, then
 * decoded at the data element's end (and inflated when compressed) into the layer's tile array. An
 * external tileset is parsed recursively by this same object with m_nExternalDepth raised. The
 * first fail() latches and every later event is ignored; after the outermost parse each layer has
 * a tile array.
 */
#include "kite/tilemap_parallax_nodes/CCTMXXMLParser.h"

#include <zlib.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <new>

#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/support/base64.h"
#include "kite/support/zip_support/ZipUtils.h"
#include "kite/tilemap_parallax_nodes/CCTMXObjectGroup.h"

namespace kite {

namespace {

// Logs only; the caller continues.
void Assertion(const char* condition, const char* message) {
    CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
}

// atoi without its undefined overflow: saturates at the int range.
int ParseInt(const std::string& text) {
    // strtoll itself stops at the long long range, so text like "3000000000" lands at INT_MAX here
    // instead of wrapping; text without digits reads as 0.
    const long long v = std::strtoll(text.c_str(), nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Truncation toward zero that saturates instead of overflowing; NaN is 0.
int TruncToInt(double v) {
    // Example: 3.9 gives 3, -3.9 gives -3, and 1e12 gives INT_MAX.
    if (std::isnan(v)) return 0;
    if (v >= 2147483647.0) return INT_MAX;
    if (v <= -2147483648.0) return INT_MIN;
    return static_cast<int>(v);
}

int ClampToInt(long long v) {
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// atof narrowed to float; values past the float range become infinite
// rather than an undefined conversion.
float ParseFloat(const std::string& text) {
    // Text that is no number reads as 0.
    const double v = std::atof(text.c_str());
    if (v > FLT_MAX) return INFINITY;
    if (v < -FLT_MAX) return -INFINITY;
    return static_cast<float>(v);
}

// A source a map may name: relative, and never climbing out of the folder
// it is read from.
bool StaysInsideFolder(const std::string& source) {
    // Empty sources and absolute paths are refused outright.
    if (source.empty() || source[0] == '/') return false;
    size_t start = 0;
    // Walks the '/'-separated segments, the last one included, since start passes the size only
    // after it. Only a segment that is exactly ".." refuses, so "a/../b" fails while "a/..b" and
    // "a//b" pass.
    while (start <= source.size()) {
        size_t end = source.find('/', start);
        if (end == std::string::npos) end = source.size();
        if (source.compare(start, end - start, "..") == 0 && end - start == 2) return false;
        start = end + 1;
    }
    return true;
}

// Base64 text of n bytes, without line breaks.
uint64_t Base64Length(uint64_t n) { return (n + 2) / 3 * 4; }

}  // namespace

// Attribute values by name; a repeated name keeps its first value and a
// missing one reads as "".
class CCTMXMapInfo::Attributes {
public:
    explicit Attributes(const char** atts) {
        // emplace leaves an existing key untouched, which is why a repeated attribute keeps its
        // first value; a null value is stored as "".
        for (const char** a = atts; a && a[0]; a += 2) m_values.emplace(a[0], a[1] ? a[1] : "");
    }
    const std::string& operator[](const char* name) const {
        // Static, so the reference returned for a missing name stays valid after the call.
        static const std::string empty;
        const auto found = m_values.find(name);
        return found == m_values.end() ? empty : found->second;
    }

private:
    std::map<std::string, std::string> m_values;
};

// ------------------------------------------------------------ layer info

CCTMXLayerInfo::CCTMXLayerInfo()
    : m_pProperties(new CCDictionary()),
      m_tLayerSize(0, 0),
      m_pTiles(nullptr),
      m_bVisible(true),
      m_cOpacity(0),
      m_bOwnTiles(true),
      m_uMinGID(100000),
      m_uMaxGID(0),
      m_tOffset(0, 0) {}

// Tiles are freed only while this info owns them; once a layer has taken them over, the flag is
// cleared and the array is left to the layer.
CCTMXLayerInfo::~CCTMXLayerInfo() {
    if (m_pProperties) m_pProperties->release();
    if (m_bOwnTiles) delete[] m_pTiles;
}

void CCTMXLayerInfo::setProperties(CCDictionary* properties) {
    if (properties) properties->retain();
    if (m_pProperties) m_pProperties->release();
    m_pProperties = properties;
}

void CCTMXLayerInfo::adoptTiles(unsigned int* tiles) {
    // An array owned before is freed first, so adopting again does not leak; the new array is
    // always owned.
    if (m_bOwnTiles) delete[] m_pTiles;
    m_pTiles = tiles;
    m_bOwnTiles = true;
}

// ------------------------------------------------------------ tileset info

CCTMXTilesetInfo::CCTMXTilesetInfo()
    : m_uFirstGid(0), m_tTileSize(0, 0), m_uSpacing(0), m_uMargin(0), m_tImageSize(0, 0), m_bNarrowLogged(false) {}

CCTMXTilesetInfo::~CCTMXTilesetInfo() {}

//   margin  tile  spacing  tile  spacing  tile      origin of tile n:
//   |<->|<------>|<-->|<------>|<-->|<------>|      x = (n mod perRow) * (w + spacing) + margin
//                                                   y = (n div perRow) * (h + spacing) + margin
CCRect CCTMXTilesetInfo::rectForGID(unsigned int gid) {
    CCRect rect;
    rect.size = m_tTileSize;
    // The flip bits go first, then the GID becomes an index counted from the tileset's first GID.
    gid &= kCCFlippedMask;
    gid = gid - m_uFirstGid;
    // Computed in double, so margins cannot underflow unsigned arithmetic. Example: a 100-pixel
    // sheet with margin 2, spacing 1 and 32-pixel tiles gives (100-4+1)/33 = 2.94, so 2 tiles a
    // row.
    const double across = (static_cast<double>(m_tImageSize.width) - 2.0 * m_uMargin + m_uSpacing) /
                          (static_cast<double>(m_tTileSize.width) + m_uSpacing);
    unsigned int perRow = 1;
    if (std::isfinite(across) && across >= 1.0) {
        // Truncates toward zero; counts past the unsigned range are held at its maximum.
        perRow = across >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<unsigned int>(across);
    } else if (!m_bNarrowLogged) {
        // A sheet narrower than one tile (or no sheet yet) would divide by
        // zero below. Said once: a layer asks for every tile.
        m_bNarrowLogged = true;
        CCLog(kLogWarning, "TMX: tileset '%s' is %g pixels wide, narrower than one %g-pixel tile; one tile per row",
              m_sName.c_str(), static_cast<double>(m_tImageSize.width), static_cast<double>(m_tTileSize.width));
    }
    // Continuing the example with 32-pixel-high tiles: index 3 lies in column 1 and row 1, so x =
    // 1*33+2 = 35 and y = 1*33+2 = 35.
    rect.origin.x = static_cast<float>((gid % perRow) * (static_cast<double>(m_tTileSize.width) + m_uSpacing) +
                                       m_uMargin);
    rect.origin.y = static_cast<float>((gid / perRow) * (static_cast<double>(m_tTileSize.height) + m_uSpacing) +
                                       m_uMargin);
    return rect;
}

// ------------------------------------------------------------ map info

CCTMXMapInfo::CCTMXMapInfo()
    : m_nOrientation(CCTMXOrientationOrtho),
      m_tMapSize(0, 0),
      m_tTileSize(0, 0),
      m_pLayers(nullptr),
      m_pTilesets(nullptr),
      m_pObjectGroups(nullptr),
      m_nParentElement(TMXPropertyNone),
      m_uParentGID(0),
      m_nLayerAttribs(TMXLayerAttribNone),
      m_bStoringCharacters(false),
      m_pProperties(nullptr),
      m_pTileProperties(nullptr),
      m_uCurrentStringCap(0),
      m_nExternalDepth(0),
      m_uExternalFirstGid(0),
      m_nExternalReads(0),
      m_uMapTiles(0),
      m_bInData(false),
      m_bFailed(false) {}

CCTMXMapInfo::~CCTMXMapInfo() {
    if (m_pTilesets) m_pTilesets->release();
    if (m_pLayers) m_pLayers->release();
    if (m_pProperties) m_pProperties->release();
    if (m_pTileProperties) m_pTileProperties->release();
    if (m_pObjectGroups) m_pObjectGroups->release();
}

CCTMXMapInfo* CCTMXMapInfo::formatWithTMXFile(const char* tmxFile) {
    CCTMXMapInfo* info = new CCTMXMapInfo();
    // Autoreleased on success; on failure the reference from new is released.
    if (info->initWithTMXFile(tmxFile)) {
        info->autorelease();
        return info;
    }
    info->release();
    return nullptr;
}

CCTMXMapInfo* CCTMXMapInfo::formatWithXML(const char* tmxString, const char* resourcePath) {
    CCTMXMapInfo* info = new CCTMXMapInfo();
    if (info->initWithXML(tmxString, resourcePath)) {
        info->autorelease();
        return info;
    }
    info->release();
    return nullptr;
}

void CCTMXMapInfo::internalInit(const char* tmxFileName, const char* resourcePath) {
    setTilesets(CCArray::create());
    setLayers(CCArray::create());
    // The full path kept here is what baseFolder uses to resolve images and external tilesets.
    if (tmxFileName) m_sTMXFileName = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(tmxFileName);
    if (resourcePath) m_sResources = resourcePath;
    setObjectGroups(CCArray::createWithCapacity(4));
    setProperties(CCDictionary::create());
    setTileProperties(CCDictionary::create());
    // Clears the parse state, so the handlers start with no text, no owning element and no latched
    // failure.
    m_sCurrentString.clear();
    m_bStoringCharacters = false;
    m_nLayerAttribs = TMXLayerAttribNone;
    m_nParentElement = TMXPropertyNone;
    m_bFailed = false;
    m_sErrorText.clear();
    m_nExternalReads = 0;
    m_uMapTiles = 0;
}

bool CCTMXMapInfo::initWithTMXFile(const char* tmxFile) {
    if (!tmxFile || !*tmxFile) {
        CCLog(kLogError, "TMX: no map file name");
        m_sErrorText = "no map file name";
        return false;
    }
    internalInit(tmxFile, nullptr);
    return parseXMLFile(m_sTMXFileName.c_str());
}

bool CCTMXMapInfo::initWithXML(const char* tmxString, const char* resourcePath) {
    internalInit(nullptr, resourcePath);
    return parseXMLString(tmxString);
}

bool CCTMXMapInfo::parseXMLFile(const char* xmlFilename) {
    CCSAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    const bool parsed = parser.parse(xmlFilename);
    // A latched failure wins even when the SAX parser reports success: handlers refuse a map by
    // calling fail(), not by stopping the parser.
    if (m_bFailed) return false;
    if (!parsed) {
        // An external tileset's failure is told by the map that names it.
        if (m_nExternalDepth == 0)
            fail(std::string(xmlFilename ? xmlFilename : "(null)") + " cannot be read or is not well-formed XML");
        return false;
    }
    // The outermost parse leaves no layer without its tiles.
    if (m_nExternalDepth == 0 && m_pLayers) {
        // A nested tileset read returns without touching the map's layers; they are filled once
        // the map itself has been read.
        for (CCObject* object : *m_pLayers) fillMissingTiles(static_cast<CCTMXLayerInfo*>(object));
    }
    return true;
}

bool CCTMXMapInfo::parseXMLString(const char* xmlString) {
    if (!xmlString || !*xmlString) {
        CCLog(kLogError, "TMX: no map text");
        m_sErrorText = "no map text";
        return false;
    }
    CCSAXParser parser;
    if (!parser.init("UTF-8")) return false;
    parser.setDelegator(this);
    const size_t length = std::strlen(xmlString);
    // The SAX parser takes an unsigned int length, so longer text counts as not parsed.
    const bool parsed = length <= UINT_MAX && parser.parse(xmlString, static_cast<unsigned int>(length));
    // A parser error becomes the failure here unless a handler already latched a more specific
    // reason.
    if (!parsed && !m_bFailed) fail("the map text is not well-formed XML");
    if (m_bFailed) return false;
    if (m_pLayers) {
        for (CCObject* object : *m_pLayers) fillMissingTiles(static_cast<CCTMXLayerInfo*>(object));
    }
    return true;
}

void CCTMXMapInfo::fail(const std::string& reason) {
    // Only the first reason is kept and logged; storing is switched off, so textHandler adds
    // nothing more.
    if (m_bFailed) return;
    m_bFailed = true;
    m_sErrorText = reason;
    m_bStoringCharacters = false;
    m_sCurrentString.clear();
    CCLog(kLogError, "TMX: map refused: %s", reason.c_str());
}

void CCTMXMapInfo::setLayers(CCArray* layers) {
    if (layers) layers->retain();
    if (m_pLayers) m_pLayers->release();
    m_pLayers = layers;
}

void CCTMXMapInfo::setTilesets(CCArray* tilesets) {
    if (tilesets) tilesets->retain();
    if (m_pTilesets) m_pTilesets->release();
    m_pTilesets = tilesets;
}

void CCTMXMapInfo::setObjectGroups(CCArray* groups) {
    if (groups) groups->retain();
    if (m_pObjectGroups) m_pObjectGroups->release();
    m_pObjectGroups = groups;
}

void CCTMXMapInfo::setProperties(CCDictionary* properties) {
    if (properties) properties->retain();
    if (m_pProperties) m_pProperties->release();
    m_pProperties = properties;
}

void CCTMXMapInfo::setTileProperties(CCDictionary* properties) {
    if (properties) properties->retain();
    if (m_pTileProperties) m_pTileProperties->release();
    m_pTileProperties = properties;
}

CCTMXLayerInfo* CCTMXMapInfo::lastLayer() {
    return m_pLayers && m_pLayers->count() ? static_cast<CCTMXLayerInfo*>(m_pLayers->lastObject()) : nullptr;
}

CCTMXTilesetInfo* CCTMXMapInfo::lastTileset() {
    return m_pTilesets && m_pTilesets->count() ? static_cast<CCTMXTilesetInfo*>(m_pTilesets->lastObject()) : nullptr;
}

std::string CCTMXMapInfo::baseFolder(bool alwaysSlash) const {
    // Example: "maps/world.tmx" gives "maps/". With no slash, resources "res" give "res/". With
    // both empty, the answer is "/" when alwaysSlash is set and "" otherwise.
    const size_t slash = m_sTMXFileName.rfind('/');
    if (slash != std::string::npos) return m_sTMXFileName.substr(0, slash + 1);
    if (alwaysSlash || !m_sResources.empty()) return m_sResources + "/";
    return m_sResources;
}

void CCTMXMapInfo::fillMissingTiles(CCTMXLayerInfo* layer) {
    // A layer that already has tiles is left alone, so this can run after endData without
    // replacing data that was read.
    if (!layer || layer->m_pTiles) return;
    const size_t count = static_cast<size_t>(layer->m_tLayerSize.width) * static_cast<size_t>(layer->m_tLayerSize.height);
    // The () zero-fills, making every tile empty (GID 0); a 0x0 layer still gets one element, so
    // the pointer is never null.
    layer->adoptTiles(new unsigned int[count ? count : 1]());
    CCLog(kLogWarning, "TMX: layer '%s' has no tiles that can be read; all %zu are empty", layer->m_sName.c_str(),
          count);
}

// ------------------------------------------------------------ SAX events

void CCTMXMapInfo::startElement(void*, const char* name, const char** atts) {
    // After a failure every element is ignored, so a refused map gathers nothing more.
    if (m_bFailed || !name) return;
    const std::string element(name);
    const Attributes a(atts);

    if (element == "map") {
        // An unknown or missing orientation keeps the one already set, orthogonal by default.
        const std::string& orientation = a["orientation"];
        if (orientation == "orthogonal")
            m_nOrientation = CCTMXOrientationOrtho;
        else if (orientation == "isometric")
            m_nOrientation = CCTMXOrientationIso;
        else if (orientation == "hexagonal")
            m_nOrientation = CCTMXOrientationHex;
        // Missing attributes read as "" and so become 0.
        m_tMapSize = CCSize(ParseFloat(a["width"]), ParseFloat(a["height"]));
        m_tTileSize = CCSize(ParseFloat(a["tilewidth"]), ParseFloat(a["tileheight"]));
        m_nParentElement = TMXPropertyMap;
    } else if (element == "tileset") {
        startTileset(a);
    } else if (element == "tile") {
        // Tiles of an XML-encoded layer are no tileset tiles: they would
        // replace the properties of the tileset's first tile.
        if (m_bInData) return;
        CCTMXTilesetInfo* tileset = lastTileset();
        if (!tileset) {
            CCLog(kLogWarning, "TMX: a tile element outside any tileset is ignored");
            return;
        }
        // Example: id 5 in a tileset whose first GID is 65 is GID 70. A fresh dictionary is stored
        // under that GID for the tile's properties.
        m_uParentGID = tileset->m_uFirstGid + static_cast<unsigned int>(ParseInt(a["id"]));
        CCDictionary* properties = new CCDictionary();
        m_pTileProperties->setObject(properties, static_cast<int>(m_uParentGID));
        properties->release();
        m_nParentElement = TMXPropertyTile;
    } else if (element == "layer") {
        startLayer(a);
    } else if (element == "objectgroup") {
        CCTMXObjectGroup* group = new CCTMXObjectGroup();
        group->setGroupName(a["name"].c_str());
        // Group x and y are given in tiles and become pixels; for example, x = 2 with 32-pixel
        // tiles is 64.
        group->setPositionOffset(CCPoint(ParseFloat(a["x"]) * m_tTileSize.width, ParseFloat(a["y"]) * m_tTileSize.height));
        m_pObjectGroups->addObject(group);
        group->release();
        m_nParentElement = TMXPropertyObjectGroup;
    } else if (element == "image") {
        CCTMXTilesetInfo* tileset = lastTileset();
        const std::string& source = a["source"];
        if (!tileset) {
            CCLog(kLogWarning, "TMX: an image element outside any tileset is ignored");
        } else if (!StaysInsideFolder(source)) {
            CCLog(kLogError, "TMX: tileset '%s' image '%s' is not a path inside the map's folder; ignored",
                  tileset->m_sName.c_str(), source.c_str());
        } else {
            // Joined without forcing a slash, so a map read from a string with no resources path
            // keeps the source as given.
            tileset->m_sSourceImage = baseFolder(false) + source;
        }
    } else if (element == "data") {
        startData(a);
    } else if (element == "object") {
        startObject(a);
    } else if (element == "property") {
        startProperty(a);
    }
    // "polygon", "polyline" and anything else: ignored.
}

void CCTMXMapInfo::startTileset(const Attributes& a) {
    const std::string& source = a["source"];
    if (!source.empty()) {
        // External tilesets are read only one level deep; a source named inside one is skipped.
        if (m_nExternalDepth > 0) {
            CCLog(kLogError, "TMX: tileset source '%s' inside an external tileset is skipped", source.c_str());
            return;
        }
        if (!StaysInsideFolder(source)) {
            CCLog(kLogError, "TMX: tileset source '%s' is not a path inside the map's folder; skipped", source.c_str());
            return;
        }
        // The counter grows before the check, so every attempt past the path check counts, the
        // refused one included.
        if (++m_nExternalReads > kMaxExternalTilesets) {
            CCLog(kLogError, "TMX: more than %d external tilesets; '%s' is skipped", kMaxExternalTilesets,
                  source.c_str());
            return;
        }
        const std::string path = baseFolder(true) + source;
        // A map read from a string without a resources path has no folder:
        // the joined "/" would make its source a path from the file
        // system's root, so the tileset is refused unread.
        if (m_sTMXFileName.empty() && m_sResources.empty()) {
            CCLog(kLogError, "TMX: tileset source '%s' of a map without a folder is not read", source.c_str());
            fail("the external tileset " + path + " cannot be read");
            return;
        }
        const std::string full = CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(path.c_str());
        // The file's own tileset element has no first GID: it takes the one
        // of the element naming the file.
        m_uExternalFirstGid = static_cast<unsigned int>(ParseInt(a["firstgid"]));
        ++m_nExternalDepth;
        const bool parsed = parseXMLFile(full.c_str());
        --m_nExternalDepth;
        // The nested parse reports nothing itself at depth one, so this message names the file,
        // and a failed external tileset refuses the whole map.
        if (!parsed) fail("the external tileset " + full + " cannot be read");
        return;
    }
    // An inline tileset, or the inner element of an external file, is appended in document order,
    // the order tilesetForLayer scans backwards.
    CCTMXTilesetInfo* tileset = new CCTMXTilesetInfo();
    tileset->m_sName = a["name"];
    tileset->m_uFirstGid =
        m_nExternalDepth > 0 ? m_uExternalFirstGid : static_cast<unsigned int>(ParseInt(a["firstgid"]));
    tileset->m_uSpacing = static_cast<unsigned int>(ParseInt(a["spacing"]));
    tileset->m_uMargin = static_cast<unsigned int>(ParseInt(a["margin"]));
    tileset->m_tTileSize = CCSize(ParseFloat(a["tilewidth"]), ParseFloat(a["tileheight"]));
    m_pTilesets->addObject(tileset);
    tileset->release();
}

void CCTMXMapInfo::startLayer(const Attributes& a) {
    const int width = ParseInt(a["width"]);
    const int height = ParseInt(a["height"]);
    // Negative sizes are refused first, and the product is taken in 64 bits, so a huge width times
    // height cannot wrap below the limit.
    if (width < 0 || height < 0 || static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > kMaxLayerTiles) {
        fail("layer '" + a["name"] + "' of " + a["width"] + " x " + a["height"] + " tiles: at most " +
             std::to_string(kMaxLayerTiles) + " tiles a layer");
        return;
    }
    const uint64_t tiles = static_cast<uint64_t>(width) * static_cast<uint64_t>(height);
    // m_uMapTiles sums every layer read so far, so many mid-sized layers together are refused too.
    if (m_uMapTiles + tiles > kMaxMapTiles) {
        fail("layer '" + a["name"] + "' takes the map past " + std::to_string(kMaxMapTiles) + " tiles");
        return;
    }
    m_uMapTiles += tiles;
    CCTMXLayerInfo* layer = new CCTMXLayerInfo();
    layer->m_sName = a["name"];
    layer->m_tLayerSize = CCSize(static_cast<float>(width), static_cast<float>(height));
    // Only "0" hides a layer; any other value, or none, leaves it visible.
    layer->m_bVisible = a["visible"] != "0";
    const std::string& opacity = a["opacity"];
    // The int truncation of the double product, kept as its low byte.
    layer->m_cOpacity =
        opacity.empty() ? 255 : static_cast<unsigned char>(TruncToInt(std::atof(opacity.c_str()) * 255.0));
    layer->m_tOffset = CCPoint(ParseFloat(a["x"]), ParseFloat(a["y"]));
    m_pLayers->addObject(layer);
    layer->release();
    m_nParentElement = TMXPropertyLayer;
}

void CCTMXMapInfo::startData(const Attributes& a) {
    // Each data element says its own encoding: attributes left from an
    // earlier layer would misread this one.
    m_nLayerAttribs = TMXLayerAttribNone;
    m_sCurrentString.clear();
    // Set even when no layer owns the data, so tile elements inside it still stay out of the
    // tileset properties.
    m_bInData = true;
    CCTMXLayerInfo* layer = lastLayer();
    if (!layer) {
        CCLog(kLogWarning, "TMX: a data element outside any layer is ignored");
        return;
    }
    const std::string& encoding = a["encoding"];
    const std::string& compression = a["compression"];
    if (encoding == "base64") {
        // Only Base64 turns on text gathering; any other encoding leaves the attributes at none.
        m_nLayerAttribs |= TMXLayerAttribBase64;
        m_bStoringCharacters = true;
        // An unknown compression is only logged, and the text is then decoded as uncompressed
        // Base64.
        if (compression == "gzip")
            m_nLayerAttribs |= TMXLayerAttribGzip;
        else if (compression == "zlib")
            m_nLayerAttribs |= TMXLayerAttribZlib;
        else if (!compression.empty())
            Assertion("compression == \"\" || compression == \"gzip\" || compression == \"zlib\"",
                      "TMX: unsupported compression method");
        // Twice the Base64 of the raw tiles leaves room for line breaks and
        // indentation; no honest layer's text is longer.
        const uint64_t raw = static_cast<uint64_t>(layer->m_tLayerSize.width) *
                             static_cast<uint64_t>(layer->m_tLayerSize.height) * 4u;
        // Example: a 10x10 layer has 400 raw bytes, or 536 Base64 characters, so the cap is 2*536
        // + 65536 = 66608 characters.
        m_uCurrentStringCap = static_cast<size_t>(2 * Base64Length(raw) + 65536);
    }
    if (m_nLayerAttribs == TMXLayerAttribNone) {
        Assertion("pTMXMapInfo->getLayerAttribs() != TMXLayerAttribNone",
                  "TMX tile map: Only base64 and/or gzip/zlib maps are supported");
        // Data this reader cannot decode leaves the layer with all its tiles empty.
        fillMissingTiles(layer);
    }
}

void CCTMXMapInfo::endData() {
    // Cleared first, so tile elements after this data count as tileset tiles again.
    m_bInData = false;
    // Non-Base64 data gathered no text, and its layer was already filled in startData.
    if ((m_nLayerAttribs & TMXLayerAttribBase64) == 0) return;
    m_bStoringCharacters = false;
    CCTMXLayerInfo* layer = lastLayer();
    if (!layer) return;

    unsigned char* buffer = nullptr;
    const int decoded = base64Decode(reinterpret_cast<const unsigned char*>(m_sCurrentString.data()),
                                     static_cast<unsigned int>(m_sCurrentString.size()), &buffer);
    // The text is dropped now, so the next layer's data starts from empty.
    m_sCurrentString.clear();
    if (!buffer || decoded <= 0) {
        delete[] buffer;
        CCLog(kLogError, "TMX: the Base64 data of layer '%s' decodes to nothing", layer->m_sName.c_str());
        fillMissingTiles(layer);
        return;
    }
    unsigned int length = static_cast<unsigned int>(decoded);

    const size_t count = static_cast<size_t>(layer->m_tLayerSize.width) * static_cast<size_t>(layer->m_tLayerSize.height);
    // Four bytes per GID; a 10x10 layer expects 400.
    const unsigned int expected = static_cast<unsigned int>(count * 4);
    if (m_nLayerAttribs & (TMXLayerAttribGzip | TMXLayerAttribZlib)) {
        unsigned char* inflated = nullptr;
        unsigned int inflatedLen = 0;
        // Twice what the layer needs, and a little for tiny layers: past
        // that the stream is no tile data, and it is not inflated further.
        const unsigned int cap = expected * 2 + 4096;
        // Inflation stops at the cap; a 10x10 layer may inflate to at most 400*2 + 4096 = 4896
        // bytes.
        const int err = ZipUtils::ccInflateMemoryWithHint(buffer, length, &inflated, &inflatedLen, expected, cap);
        delete[] buffer;
        buffer = nullptr;
        if (err != Z_OK || !inflated) {
            delete[] inflated;
            CCLog(kLogError, "TMX: the data of layer '%s' does not inflate to at most %u bytes (zlib code %d)",
                  layer->m_sName.c_str(), cap, err);
            fillMissingTiles(layer);
            return;
        }
        // A size mismatch is only logged; the copy below pads or cuts to the expected length
        // either way.
        if (inflatedLen != expected) Assertion("inflatedLen == sizeHint", "");
        buffer = inflated;
        length = inflatedLen;
    } else if (length < expected) {
        CCLog(kLogWarning, "TMX: layer '%s' holds %u of its %u bytes of tiles; the rest are empty",
              layer->m_sName.c_str(), length, expected);
    }

    // Exactly width x height values: short data is padded with empty
    // tiles, longer data cut. Little-endian, as the engine's targets are.
    unsigned int* tiles = new unsigned int[count ? count : 1]();
    // Copies at most the expected bytes: surplus data is cut, and missing tiles stay 0.
    std::memcpy(tiles, buffer, length < expected ? length : expected);
    delete[] buffer;
    layer->adoptTiles(tiles);
}

void CCTMXMapInfo::startObject(const Attributes& a) {
    m_nParentElement = TMXPropertyObject;
    // Objects go to the group opened last.
    CCTMXObjectGroup* group = m_pObjectGroups && m_pObjectGroups->count()
                                  ? static_cast<CCTMXObjectGroup*>(m_pObjectGroups->lastObject())
                                  : nullptr;
    if (!group) {
        CCLog(kLogWarning, "TMX: an object outside any object group is ignored");
        return;
    }
    CCDictionary* object = new CCDictionary();
    // Missing attributes are stored as empty strings, so each object has these five keys plus x
    // and y.
    for (const char* key : {"name", "type", "width", "height", "gid"}) object->setObject(CCString::create(a[key]), key);

    // Pixels from the map's bottom left, y up, to the object's bottom edge.
    const CCPoint& offset = group->getPositionOffset();
    const long long x = static_cast<long long>(ParseInt(a["x"])) + TruncToInt(offset.x);
    // Example: a map 10 tiles of 32 pixels tall is 320 high, so an object at y 64 and 32 high, in
    // a group with no offset, gets y = 320-64-32 = 224. The sum runs in long long and is clamped
    // before formatting.
    const long long y = static_cast<long long>(TruncToInt(m_tMapSize.height * m_tTileSize.height)) -
                        (static_cast<long long>(ParseInt(a["y"])) + TruncToInt(offset.y)) - ParseInt(a["height"]);
    object->setObject(CCString::createWithFormat("%d", ClampToInt(x)), "x");
    object->setObject(CCString::createWithFormat("%d", ClampToInt(y)), "y");
    group->getObjects()->addObject(object);
    object->release();
}

void CCTMXMapInfo::startProperty(const Attributes& a) {
    const std::string& name = a["name"];
    CCString* value = CCString::create(a["value"]);
    // The owner is chosen by the element opened last; a property with no owner is dropped.
    CCDictionary* target = nullptr;
    switch (m_nParentElement) {
        case TMXPropertyMap:
            target = m_pProperties;
            break;
        case TMXPropertyLayer:
            if (CCTMXLayerInfo* layer = lastLayer()) target = layer->getProperties();
            break;
        case TMXPropertyObjectGroup:
            if (m_pObjectGroups && m_pObjectGroups->count())
                target = static_cast<CCTMXObjectGroup*>(m_pObjectGroups->lastObject())->getProperties();
            break;
        case TMXPropertyObject:
            if (m_pObjectGroups && m_pObjectGroups->count()) {
                CCArray* objects = static_cast<CCTMXObjectGroup*>(m_pObjectGroups->lastObject())->getObjects();
                // An object's properties go into that object's own dictionary, beside its name and
                // coordinates.
                if (objects && objects->count()) target = static_cast<CCDictionary*>(objects->lastObject());
            }
            break;
        case TMXPropertyTile:
            // The dictionary made when the tile element opened, found again by the GID kept in
            // m_uParentGID.
            target = dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey(static_cast<int>(m_uParentGID)));
            break;
        default:
            break;
    }
    if (target) target->setObject(value, name);
}

void CCTMXMapInfo::endElement(void*, const char* name) {
    if (m_bFailed || !name) return;
    const std::string element(name);
    if (element == "data") {
        endData();
    } else if (element == "map" || element == "layer" || element == "objectgroup" || element == "object") {
        // Only these four ends reset the owner; a tile or tileset end does not, so a later
        // property still goes to that tile.
        m_nParentElement = TMXPropertyNone;
    }
}

void CCTMXMapInfo::textHandler(void*, const char* ch, int len) {
    // Only Base64 data text is stored; the text of every other element is ignored.
    if (m_bFailed || !m_bStoringCharacters || !ch || len <= 0) return;
    // Checked before appending, so an oversized layer is refused without the buffer growing past
    // the cap.
    if (m_sCurrentString.size() + static_cast<size_t>(len) > m_uCurrentStringCap) {
        CCTMXLayerInfo* layer = lastLayer();
        fail("the data of layer '" + (layer ? layer->m_sName : std::string()) + "' is longer than " +
             std::to_string(m_uCurrentStringCap) + " bytes");
        return;
    }
    m_sCurrentString.append(ch, static_cast<size_t>(len));
}

}  // namespace kite
