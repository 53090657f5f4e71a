/*
 * Builds a tile map's node tree from parsed map info. create and createWithXML run an init, which
 * reads a CCTMXMapInfo and passes it to buildWithMapInfo. That copies the map's sizes, orientation
 * and retained collections, then turns each visible layer info into a CCTMXLayer child through
 * tilesetForLayer and parseLayer. One failed layer fails the whole build, and the factory then
 * releases the half-built map. The name and GID lookups search the children, the object groups and
 * the tile properties afterwards.
 */
#include "kite/tilemap_parallax_nodes/CCTMXTiledMap.h"

#include <cstring>

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Only logs the failed condition; the caller goes on, so each use decides for itself whether to
// return.
void Assertion(const char* condition, const char* message) {
    CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
}

}  // namespace

CCTMXTiledMap::CCTMXTiledMap()
    : m_tMapSize(0, 0),
      m_tTileSize(0, 0),
      m_nMapOrientation(CCTMXOrientationOrtho),
      m_pObjectGroups(nullptr),
      m_pProperties(nullptr),
      m_pTileProperties(nullptr) {}

CCTMXTiledMap::~CCTMXTiledMap() {
    if (m_pProperties) m_pProperties->release();
    if (m_pObjectGroups) m_pObjectGroups->release();
    if (m_pTileProperties) m_pTileProperties->release();
}

CCTMXTiledMap* CCTMXTiledMap::create(const char* tmxFile) {
    CCTMXTiledMap* map = new CCTMXTiledMap();
    // The object starts with the reference from new: success hands it to the autorelease pool,
    // failure drops it with release.
    if (map->initWithTMXFile(tmxFile)) {
        map->autorelease();
        return map;
    }
    map->release();
    return nullptr;
}

CCTMXTiledMap* CCTMXTiledMap::createWithXML(const char* tmxString, const char* resourcePath) {
    CCTMXTiledMap* map = new CCTMXTiledMap();
    if (map->initWithXML(tmxString, resourcePath)) {
        map->autorelease();
        return map;
    }
    map->release();
    return nullptr;
}

bool CCTMXTiledMap::initWithTMXFile(const char* tmxFile) {
    if (!(tmxFile != nullptr && std::strlen(tmxFile) > 0)) {
        Assertion("tmxFile != NULL && strlen(tmxFile)>0", "TMXTiledMap: tmx file should not bi NULL");
        return false;
    }
    // Starts at zero because buildWithMapInfo grows it to the largest layer, per dimension.
    setContentSize(CCSize(0, 0));
    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithTMXFile(tmxFile);
    if (!mapInfo) return false;
    // Only logged: a map with no tileset still goes on to build, and tilesetForLayer then finds
    // none for any layer.
    if (mapInfo->getTilesets()->count() == 0)
        Assertion("mapInfo->getTilesets()->count() != 0", "TMXTiledMap: Map not found. Please check the filename.");
    return buildWithMapInfo(mapInfo);
}

bool CCTMXTiledMap::initWithXML(const char* tmxString, const char* resourcePath) {
    setContentSize(CCSize(0, 0));
    CCTMXMapInfo* mapInfo = CCTMXMapInfo::formatWithXML(tmxString, resourcePath);
    if (!mapInfo) return false;
    if (mapInfo->getTilesets()->count() == 0)
        Assertion("mapInfo->getTilesets()->count() != 0", "TMXTiledMap: Map not found. Please check the filename.");
    return buildWithMapInfo(mapInfo);
}

void CCTMXTiledMap::setObjectGroups(CCArray* groups) {
    if (groups) groups->retain();
    if (m_pObjectGroups) m_pObjectGroups->release();
    m_pObjectGroups = groups;
}

void CCTMXTiledMap::setProperties(CCDictionary* properties) {
    if (properties) properties->retain();
    if (m_pProperties) m_pProperties->release();
    m_pProperties = properties;
}

void CCTMXTiledMap::setTileProperties(CCDictionary* properties) {
    if (properties) properties->retain();
    if (m_pTileProperties) m_pTileProperties->release();
    m_pTileProperties = properties;
}

bool CCTMXTiledMap::buildWithMapInfo(CCTMXMapInfo* mapInfo) {
    m_tMapSize = mapInfo->getMapSize();
    m_tTileSize = mapInfo->getTileSize();
    m_nMapOrientation = mapInfo->getOrientation();
    setObjectGroups(mapInfo->getObjectGroups());
    setProperties(mapInfo->getProperties());
    setTileProperties(mapInfo->getTileProperties());

    // Counts only visible layers: with layers A (hidden), B and C, the children B and C get z
    // order and tag 0 and 1.
    int index = 0;
    CCArray* layers = mapInfo->getLayers();
    if (!layers) return true;
    for (CCObject* object : *layers) {
        CCTMXLayerInfo* layerInfo = static_cast<CCTMXLayerInfo*>(object);
        // A hidden layer makes no node and takes no index.
        if (!layerInfo || !layerInfo->m_bVisible) continue;
        CCTMXLayer* child = parseLayer(layerInfo, mapInfo);
        if (!child) {
            CCLog(kLogError, "TMX: the map cannot be built: layer '%s' cannot be made", layerInfo->m_sName.c_str());
            return false;
        }
        addChild(child, index, index);
        const CCSize& childSize = child->getContentSize();
        CCSize size = getContentSize();
        // Example: layers of 320x640 and 960x160 leave the map 960x640.
        size.width = size.width > childSize.width ? size.width : childSize.width;
        size.height = size.height > childSize.height ? size.height : childSize.height;
        setContentSize(size);
        ++index;
    }
    return true;
}

CCTMXLayer* CCTMXTiledMap::parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    CCTMXTilesetInfo* tileset = tilesetForLayer(layerInfo, mapInfo);
    CCTMXLayer* layer = CCTMXLayer::create(tileset, layerInfo, mapInfo);
    if (!layer) return nullptr;
    // The layer took the tiles over when it was made.
    layerInfo->m_bOwnTiles = false;
    // Reached only for a layer that was made; when create fails, the info keeps its tiles and
    // frees them itself.
    layer->setupTiles();
    return layer;
}

CCTMXTilesetInfo* CCTMXTiledMap::tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    CCArray* tilesets = mapInfo->getTilesets();
    // A map without a tileset list, or a layer without a tile array, gets no tileset.
    if (!tilesets || !layerInfo->m_pTiles) return nullptr;
    // The last tileset that some tile of the layer reaches. One walk over
    // the tiles for their highest GID, then one over the tilesets: walking
    // the tiles once for every tileset would let a map of many tilesets and
    // a large layer stall the load.
    const size_t count = static_cast<size_t>(layerInfo->m_tLayerSize.width) *
                         static_cast<size_t>(layerInfo->m_tLayerSize.height);
    bool anyTile = false;
    unsigned int highest = 0;
    for (size_t i = 0; i < count; ++i) {
        const unsigned int gid = layerInfo->m_pTiles[i];
        if (gid == 0) continue;
        anyTile = true;
        // Flip flags are masked off first, so a flipped tile counts by its plain GID.
        if ((gid & kCCFlippedMask) > highest) highest = gid & kCCFlippedMask;
    }
    if (!anyTile) return nullptr;
    // Scans from the last tileset back and returns the first whose first GID the highest GID
    // reaches. Example: first GIDs 1, 65 and 129 with a highest GID of 70 skip 129 and pick 65,
    // and the whole layer draws from that one sheet.
    for (unsigned int i = tilesets->count(); i-- > 0;) {
        CCTMXTilesetInfo* tileset = static_cast<CCTMXTilesetInfo*>(tilesets->objectAtIndex(i));
        if (highest >= tileset->m_uFirstGid) return tileset;
    }
    return nullptr;
}

CCTMXLayer* CCTMXTiledMap::layerNamed(const char* layerName) {
    if (!(layerName != nullptr && std::strlen(layerName) > 0))
        Assertion("layerName != NULL && strlen(layerName) > 0", "Invalid layer name!");
    // An empty name is only logged and goes on to match a layer whose name is empty.
    if (!layerName || !m_pChildren) return nullptr;
    // dynamic_cast skips children that are not layers, and the first layer with a matching name
    // wins.
    for (CCObject* object : *m_pChildren) {
        CCTMXLayer* layer = dynamic_cast<CCTMXLayer*>(object);
        if (layer && std::strcmp(layer->getLayerName(), layerName) == 0) return layer;
    }
    return nullptr;
}

CCTMXObjectGroup* CCTMXTiledMap::objectGroupNamed(const char* groupName) {
    if (!(groupName != nullptr && std::strlen(groupName) > 0))
        Assertion("groupName != NULL && strlen(groupName) > 0", "Invalid group name!");
    if (!groupName || !m_pObjectGroups) return nullptr;
    for (CCObject* object : *m_pObjectGroups) {
        CCTMXObjectGroup* group = static_cast<CCTMXObjectGroup*>(object);
        if (std::strcmp(group->getGroupName(), groupName) == 0) return group;
    }
    return nullptr;
}

CCString* CCTMXTiledMap::propertyNamed(const char* propertyName) {
    if (!propertyName || !m_pProperties) return nullptr;
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

CCDictionary* CCTMXTiledMap::propertiesForGID(int gid) {
    if (!m_pTileProperties) return nullptr;
    // Keyed by the integer GID (the tileset's first GID plus the tile's id), as the reader stores
    // them.
    return dynamic_cast<CCDictionary*>(m_pTileProperties->objectForKey(gid));
}

}  // namespace kite
