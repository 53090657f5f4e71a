// CCTMXTiledMap: the scene-graph node of a TMX tile map. It reads the map
// (CCTMXMapInfo), keeps its size, tile size, orientation, object groups and
// properties, and adds one CCTMXLayer child per visible tile layer, with z
// order and tag counting the visible layers from 0. The content size is the
// largest layer's, per dimension.
//
// Each layer draws from one tileset: the last one (in document order) that
// a non-empty tile of the layer reaches. A visible layer with no non-empty
// tile becomes an empty layer node. A map whose file cannot be read, is
// refused by the reader, or names a sheet that cannot be loaded fails to
// build (logged).
//
// Main thread only, with the GL context current.
#pragma once

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCString.h"
#include "kite/tilemap_parallax_nodes/CCTMXLayer.h"
#include "kite/tilemap_parallax_nodes/CCTMXObjectGroup.h"
#include "kite/tilemap_parallax_nodes/CCTMXXMLParser.h"

namespace kite {

class CCTMXTiledMap : public CCNode {
public:
    CCTMXTiledMap();
    ~CCTMXTiledMap() override;

    // Autoreleased, or null (logged) when the map cannot be built.
    static CCTMXTiledMap* create(const char* tmxFile);
    static CCTMXTiledMap* tiledMapWithTMXFile(const char* tmxFile) { return create(tmxFile); }
    static CCTMXTiledMap* createWithXML(const char* tmxString, const char* resourcePath);
    static CCTMXTiledMap* tiledMapWithXML(const char* tmxString, const char* resourcePath) {
        return createWithXML(tmxString, resourcePath);
    }

    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);

    // The first layer child of that name, or null.
    CCTMXLayer* layerNamed(const char* layerName);
    CCTMXObjectGroup* objectGroupNamed(const char* groupName);
    CCString* propertyNamed(const char* propertyName);
    CCDictionary* propertiesForGID(int gid);

    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual int getMapOrientation() { return m_nMapOrientation; }
    virtual void setMapOrientation(int orientation) { m_nMapOrientation = orientation; }
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

private:
    // False (logged) when a visible layer cannot be made.
    bool buildWithMapInfo(CCTMXMapInfo* mapInfo);
    CCTMXLayer* parseLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    CCTMXTilesetInfo* tilesetForLayer(CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    void setTileProperties(CCDictionary* properties);

    CCSize m_tMapSize;
    CCSize m_tTileSize;
    int m_nMapOrientation;
    CCArray* m_pObjectGroups;
    CCDictionary* m_pProperties;
    CCDictionary* m_pTileProperties;
};

}  // namespace kite
