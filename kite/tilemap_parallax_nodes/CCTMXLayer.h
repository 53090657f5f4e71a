// CCTMXLayer: one tile layer of a TMX map, a sprite batch node over the
// sheet of one tileset. Every non-empty tile is one quad of the atlas; a
// tile becomes a real sprite child (tagged with its z index) only when
// tileAt asks for it.
//
//   z index of tile (x, y) = x + y * width        (rows from the top)
//   m_pAtlasIndexArray[i]  = z index of the tile whose quad is atlas quad i,
//                            kept ascending, one entry per quad
//
// Tile positions, in pixels before the division by the content scale
// factor taken at creation (W, H: layer size in tiles; tw, th: map tile):
//
//   orthogonal   (x tw,                  (H - y - 1) th)
//   isometric    (tw/2 (W + x - y - 1),  th/2 (2H - x - y - 2))
//   hexagonal    (x tw 3/4,              (H - y - 1) th - (th/2 for odd x))
//
// The layer property "cc_vertexz" gives every tile a fixed vertex z, or
// with "automatic" one by row (isometric: by diagonal) and the alpha-test
// program with the threshold "cc_alpha_func".
//
// 16-bit indices address 16,384 quads: the atlas is clamped there, tiles
// past it are left out of the drawing (logged once) and inserts past it are
// refused. A layer all of whose tiles are empty has no tileset, texture or
// quads; tile edits on it are logged and ignored. Positions outside the
// layer, and queries after releaseMap, are logged and answer null or 0.
//
// The layer is bigger than the batch node, so it never takes a block of the
// batch node's pool (the pool hands larger objects to the heap).
//
// Main thread only, with the GL context current.
#pragma once

#include <string>
#include <unordered_map>

#include "kite/cocoa/ccCArray.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/tilemap_parallax_nodes/CCTMXXMLParser.h"

namespace kite {

class CCTMXLayer : public CCSpriteBatchNode {
public:
    CCTMXLayer();
    ~CCTMXLayer() override;

    // Autoreleased, or null when the layer cannot be made (its sheet cannot
    // be loaded, or the layer info holds no tiles).
    static CCTMXLayer* create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);
    static CCTMXLayer* layerWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo,
                                            CCTMXMapInfo* mapInfo) {
        return create(tilesetInfo, layerInfo, mapInfo);
    }
    bool initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo);

    // Frees the tile array and the atlas index array.
    void releaseMap();
    // The tile as a sprite child, made on first request; null for an empty
    // cell.
    CCSprite* tileAt(const CCPoint& tileCoordinate);
    // The GID without flag bits; the flags go to `flags` when given.
    unsigned int tileGIDAt(const CCPoint& tileCoordinate, unsigned int* flags = nullptr);
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate);
    void setTileGID(unsigned int gid, const CCPoint& tileCoordinate, unsigned int flags);
    void removeTileAt(const CCPoint& tileCoordinate);
    // In points.
    CCPoint positionAt(const CCPoint& tileCoordinate);
    CCString* propertyNamed(const char* propertyName);
    // Builds the quads; the map calls it once after creation.
    void setupTiles();

    // Refused: tiles become children through tileAt.
    void addChild(CCNode* child, int zOrder, int tag) override;
    using CCSpriteBatchNode::addChild;
    // A tile sprite: its tile becomes empty.
    void removeChild(CCNode* child, bool cleanup) override;
    using CCSpriteBatchNode::removeChild;

    virtual const CCSize& getLayerSize() { return m_tLayerSize; }
    virtual void setLayerSize(const CCSize& size) { m_tLayerSize = size; }
    virtual const CCSize& getMapTileSize() { return m_tMapTileSize; }
    virtual void setMapTileSize(const CCSize& size) { m_tMapTileSize = size; }
    virtual unsigned int* getTiles() { return m_pTiles; }
    // Stores the pointer; the array is not copied and not taken over.
    virtual void setTiles(unsigned int* tiles);
    virtual CCTMXTilesetInfo* getTileSet() { return m_pTileSet; }
    virtual void setTileSet(CCTMXTilesetInfo* tileset);
    virtual unsigned int getLayerOrientation() { return m_uLayerOrientation; }
    virtual void setLayerOrientation(unsigned int orientation) { m_uLayerOrientation = orientation; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    const char* getLayerName() const { return m_sLayerName.c_str(); }
    void setLayerName(const char* name) { m_sLayerName = name ? name : ""; }

    // For tests and tools: the atlas index array (null after releaseMap).
    const ccCArray* getAtlasIndexArray() const { return m_pAtlasIndexArray; }

private:
    CCPoint positionForIsoAt(const CCPoint& pos);
    CCPoint positionForOrthoAt(const CCPoint& pos);
    CCPoint positionForHexAt(const CCPoint& pos);
    CCPoint calculateLayerOffset(const CCPoint& offset);
    void parseInternalProperties();
    void setupTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid);
    CCSprite* reusedTileWithRect(const CCRect& rect);
    int vertexZForPos(const CCPoint& pos);
    CCRect tileRectInPoints(unsigned int gid);
    // The position and released-map checks; false (logged) when a tile
    // query must stop. `z` is the tile's index when true.
    bool checkTile(const CCPoint& pos, unsigned int* z);
    void appendTileForGID(unsigned int gid, const CCPoint& pos);
    // The quad of a plain tile's GID as the sprite made it, and the size of
    // its rectangle in points.
    struct PlainTile {
        ccV3F_C4B_T2F_Quad quad;
        float width;
        float height;
    };
    using PlainTiles = std::unordered_map<unsigned int, PlainTile>;
    bool appendPlainTile(unsigned int gid, unsigned int x, unsigned int y, PlainTiles* plain);
    void insertTileForGID(unsigned int gid, const CCPoint& pos);
    void updateTileForGID(unsigned int gid, const CCPoint& pos);
    // Binary search; false (logged) when z has no quad.
    bool atlasIndexForExistantZ(unsigned int z, unsigned int* index);
    // The number of entries <= z.
    unsigned int atlasIndexForNewZ(unsigned int z);
    // Sprite children at or after `from` move by `delta` in the atlas.
    void shiftChildAtlasIndexes(unsigned int from, int delta);

    CCSize m_tLayerSize;
    CCSize m_tMapTileSize;
    unsigned int* m_pTiles;
    CCTMXTilesetInfo* m_pTileSet;
    unsigned int m_uLayerOrientation;
    CCDictionary* m_pProperties;
    std::string m_sLayerName;
    unsigned char m_cOpacity;
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    int m_nVertexZvalue;
    bool m_bUseAutomaticVertexZ;
    CCSprite* m_pReusedTile;
    ccCArray* m_pAtlasIndexArray;
    float m_fContentScaleFactor;
    // True when the layer frees m_pTiles (taken over from the layer info).
    bool m_bOwnTiles;
    // The clamp to 16,384 quads was logged.
    bool m_bFullLogged;
};

}  // namespace kite
