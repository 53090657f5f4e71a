// The TMX map reader: CCTMXMapInfo reads a tile map written in the TMX XML
// format (from a file or a string) as a SAX delegate and keeps the model the
// tiled map node builds from: orientation, map and tile size, tilesets,
// layers with their decoded tile arrays, object groups and properties.
//
// Tile data is Base64 text, optionally zlib or gzip compressed, holding one
// little-endian 32-bit value per tile, rows from the top, each row from the
// left. The top three bits of a value are flip flags:
//
//   bit 31 horizontal   bit 30 vertical   bit 29 diagonal   bits 28..0 GID
//
// Map files are hostile. Before anything is allocated a layer's size is
// checked (at most kMaxLayerTiles tiles, kMaxMapTiles for the map, at most
// kMaxExternalTilesets external files), the collected text of a data
// element is capped from the layer's size, and inflation stops at twice the
// size the layer needs. A refused map fails the read with a log line and a
// reason (getErrorText). Data that is merely inconsistent is logged and
// read on: a layer's tiles are always exactly width x height values, short
// data padded with empty tiles, and a layer whose data cannot be read (CSV
// or XML encoding, broken Base64 or compression, no data at all) gets all
// tiles empty. Encoding and compression are read afresh for every data
// element.
//
// An external tileset (a tileset element with "source") is parsed from its
// own file into the same info, with the first GID of the element that
// refers to it; a "source" inside such a file is skipped. Sources naming an
// absolute path or climbing with ".." are refused (logged, skipped), so a
// map reaches only files below its own folder.
//
// Main thread only (the XML parser is).
#pragma once

#include <cstdint>
#include <string>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"
#include "kite/platform/CCSAXParser.h"

namespace kite {

// Map orientations.
enum {
    CCTMXOrientationOrtho = 0,
    CCTMXOrientationHex = 1,
    CCTMXOrientationIso = 2,
};

// Encoding and compression of the data element being read (bit flags).
enum {
    TMXLayerAttribNone = 1 << 0,
    TMXLayerAttribBase64 = 1 << 1,
    TMXLayerAttribGzip = 1 << 2,
    TMXLayerAttribZlib = 1 << 3,
};

// The element a property element belongs to.
enum {
    TMXPropertyNone,
    TMXPropertyMap,
    TMXPropertyLayer,
    TMXPropertyObjectGroup,
    TMXPropertyObject,
    TMXPropertyTile,
};

constexpr unsigned int kCCTMXTileHorizontalFlag = 0x80000000u;
constexpr unsigned int kCCTMXTileVerticalFlag = 0x40000000u;
constexpr unsigned int kCCTMXTileDiagonalFlag = 0x20000000u;
constexpr unsigned int kCCFlipedAll = kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag | kCCTMXTileDiagonalFlag;
constexpr unsigned int kCCFlippedMask = ~kCCFlipedAll;

// The most tiles one layer may hold: 2048 x 2048, a tile array of 16 MiB.
// A layer draws at most 16,384 of them (CCTMXLayer), so larger maps are
// sparse ones, and this bounds what a hostile map makes the reader allocate.
constexpr unsigned int kMaxLayerTiles = 2048u * 2048u;
// The most tiles all layers of a map may hold together (32 MiB): short data
// is padded to the declared size, so without it many small layers could
// claim gigabytes.
constexpr unsigned int kMaxMapTiles = 2 * kMaxLayerTiles;
// The most external tileset files one map reads: each reference parses its
// file again, so a short map naming a large file many times would keep the
// reader busy for minutes.
constexpr int kMaxExternalTilesets = 64;

class CCTMXLayerInfo : public CCObject {
public:
    CCTMXLayerInfo();
    ~CCTMXLayerInfo() override;

    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    CCDictionary* m_pProperties;
    std::string m_sName;
    CCSize m_tLayerSize;
    // width x height values (new[]), null until the data element is read.
    unsigned int* m_pTiles;
    bool m_bVisible;
    unsigned char m_cOpacity;
    // True while this info frees m_pTiles; the layer node takes them over.
    bool m_bOwnTiles;
    unsigned int m_uMinGID;
    unsigned int m_uMaxGID;
    CCPoint m_tOffset;

    // Replaces the tiles (freeing owned ones); the info owns the new array.
    void adoptTiles(unsigned int* tiles);
};

class CCTMXTilesetInfo : public CCObject {
public:
    CCTMXTilesetInfo();
    ~CCTMXTilesetInfo() override;

    // The rectangle of a tile in the sheet, in image pixels from the top
    // left. The flag bits are ignored and the first GID is subtracted
    // unsigned. A sheet narrower than one tile counts one tile per row.
    CCRect rectForGID(unsigned int gid);

    std::string m_sName;
    unsigned int m_uFirstGid;
    CCSize m_tTileSize;
    unsigned int m_uSpacing;
    unsigned int m_uMargin;
    std::string m_sSourceImage;
    // Filled in by the layer from the loaded texture.
    CCSize m_tImageSize;

private:
    bool m_bNarrowLogged;
};

class CCTMXMapInfo : public CCObject, public CCSAXDelegator {
public:
    CCTMXMapInfo();
    ~CCTMXMapInfo() override;

    // Autoreleased, or null (logged) when the file cannot be read or is
    // refused.
    static CCTMXMapInfo* formatWithTMXFile(const char* tmxFile);
    // A map in a string; its files are found below `resourcePath`.
    static CCTMXMapInfo* formatWithXML(const char* tmxString, const char* resourcePath);

    bool initWithTMXFile(const char* tmxFile);
    bool initWithXML(const char* tmxString, const char* resourcePath);
    bool parseXMLFile(const char* xmlFilename);
    bool parseXMLString(const char* xmlString);

    virtual int getOrientation() { return m_nOrientation; }
    virtual void setOrientation(int orientation) { m_nOrientation = orientation; }
    virtual const CCSize& getMapSize() { return m_tMapSize; }
    virtual void setMapSize(const CCSize& size) { m_tMapSize = size; }
    virtual const CCSize& getTileSize() { return m_tTileSize; }
    virtual void setTileSize(const CCSize& size) { m_tTileSize = size; }
    virtual CCArray* getLayers() { return m_pLayers; }
    virtual void setLayers(CCArray* layers);
    virtual CCArray* getTilesets() { return m_pTilesets; }
    virtual void setTilesets(CCArray* tilesets);
    virtual CCArray* getObjectGroups() { return m_pObjectGroups; }
    virtual void setObjectGroups(CCArray* groups);
    virtual int getParentElement() { return m_nParentElement; }
    virtual void setParentElement(int element) { m_nParentElement = element; }
    virtual unsigned int getParentGID() { return m_uParentGID; }
    virtual void setParentGID(unsigned int gid) { m_uParentGID = gid; }
    virtual int getLayerAttribs() { return m_nLayerAttribs; }
    virtual void setLayerAttribs(int attribs) { m_nLayerAttribs = attribs; }
    virtual bool getStoringCharacters() { return m_bStoringCharacters; }
    virtual void setStoringCharacters(bool storing) { m_bStoringCharacters = storing; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);

    void startElement(void* ctx, const char* name, const char** atts) override;
    void endElement(void* ctx, const char* name) override;
    void textHandler(void* ctx, const char* ch, int len) override;

    CCDictionary* getTileProperties() { return m_pTileProperties; }
    void setTileProperties(CCDictionary* properties);
    const std::string& getCurrentString() const { return m_sCurrentString; }
    void setCurrentString(const std::string& text) { m_sCurrentString = text; }
    const std::string& getTMXFileName() const { return m_sTMXFileName; }
    void setTMXFileName(const std::string& fileName) { m_sTMXFileName = fileName; }
    // Why the last read was refused; empty after a good one.
    const std::string& getErrorText() const { return m_sErrorText; }

private:
    void internalInit(const char* tmxFileName, const char* resourcePath);
    // Refuses the map: logs, keeps the reason and ignores the rest of the
    // document.
    void fail(const std::string& reason);
    // The folder files named by the map are found in, ending in "/" when
    // not empty; `alwaysSlash` adds "/" after an empty resources path too.
    std::string baseFolder(bool alwaysSlash) const;
    // An element's attributes by name, read once by startElement.
    class Attributes;
    void startTileset(const Attributes& a);
    void startLayer(const Attributes& a);
    void startData(const Attributes& a);
    void endData();
    void startObject(const Attributes& a);
    void startProperty(const Attributes& a);
    // Gives the last layer all-empty tiles when it has none yet.
    void fillMissingTiles(CCTMXLayerInfo* layer);
    CCTMXLayerInfo* lastLayer();
    CCTMXTilesetInfo* lastTileset();

    int m_nOrientation;
    CCSize m_tMapSize;
    CCSize m_tTileSize;
    CCArray* m_pLayers;
    CCArray* m_pTilesets;
    CCArray* m_pObjectGroups;
    int m_nParentElement;
    unsigned int m_uParentGID;
    int m_nLayerAttribs;
    bool m_bStoringCharacters;
    CCDictionary* m_pProperties;
    std::string m_sTMXFileName;
    std::string m_sResources;
    std::string m_sCurrentString;
    CCDictionary* m_pTileProperties;

    // The most text the current data element may collect.
    size_t m_uCurrentStringCap;
    // Inside an external tileset file, with the first GID of the element
    // that named it.
    int m_nExternalDepth;
    unsigned int m_uExternalFirstGid;
    int m_nExternalReads;
    // Tiles of all layers so far.
    uint64_t m_uMapTiles;
    // Between a data element's start and end.
    bool m_bInData;
    bool m_bFailed;
    std::string m_sErrorText;
};

}  // namespace kite
