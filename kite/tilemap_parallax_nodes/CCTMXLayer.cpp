/*
 * Turns one tile layer of a TMX map into a sprite batch. m_pTiles holds one GID with flag bits per
 * cell, row by row, and each non-empty cell gets one quad in the texture atlas. m_pAtlasIndexArray
 * lists the cell index z of every quad in atlas order, kept ascending so that a binary search
 * finds a cell's quad. After creation, setupTiles fills the atlas in row order, stamping unflagged
 * tiles from a quad template kept per GID. Edits keep cells, index list, atlas and child sprites'
 * atlas indexes in step; one scratch sprite lays out quads that have no sprite child.
 */
#include "kite/tilemap_parallax_nodes/CCTMXLayer.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <unordered_map>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

namespace {

// Logs a failed check in assertion form and returns, so each caller goes on to its own fallback.
void Assertion(const char* condition, const char* message) {
    CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
}

// z indexes live in the atlas index array as pointer-sized values.
inline void* ZValue(unsigned int z) { return reinterpret_cast<void*>(static_cast<uintptr_t>(z)); }
// Reverses ZValue; a z survives the round trip because it started as an unsigned int.
inline unsigned int ZOf(void* value) { return static_cast<unsigned int>(reinterpret_cast<uintptr_t>(value)); }

// Truncates each side to whole tiles before multiplying, so 10.7 x 3 gives 30.
unsigned int Tiles(const CCSize& size) {
    return static_cast<unsigned int>(size.width) * static_cast<unsigned int>(size.height);
}

}  // namespace

CCTMXLayer::CCTMXLayer()
    : m_tLayerSize(0, 0),
      m_tMapTileSize(0, 0),
      m_pTiles(nullptr),
      m_pTileSet(nullptr),
      m_uLayerOrientation(CCTMXOrientationOrtho),
      m_pProperties(nullptr),
      m_cOpacity(255),
      m_uMinGID(0),
      m_uMaxGID(0),
      m_nVertexZvalue(0),
      m_bUseAutomaticVertexZ(false),
      m_pReusedTile(nullptr),
      m_pAtlasIndexArray(nullptr),
      m_fContentScaleFactor(1.0f),
      m_bOwnTiles(false),
      m_bFullLogged(false) {}

// Frees the tile array only if this layer took ownership of it from its layer info.
CCTMXLayer::~CCTMXLayer() {
    if (m_pTileSet) m_pTileSet->release();
    if (m_pReusedTile) {
        // Not a child: it would tell this (dying) node it left.
        m_pReusedTile->setBatchNode(nullptr);
        m_pReusedTile->release();
    }
    if (m_pProperties) m_pProperties->release();
    if (m_pAtlasIndexArray) ccCArrayFree(m_pAtlasIndexArray);
    if (m_bOwnTiles) delete[] m_pTiles;
}

CCTMXLayer* CCTMXLayer::create(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo, CCTMXMapInfo* mapInfo) {
    CCTMXLayer* layer = new CCTMXLayer();
    if (layer->initWithTilesetInfo(tilesetInfo, layerInfo, mapInfo)) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

bool CCTMXLayer::initWithTilesetInfo(CCTMXTilesetInfo* tilesetInfo, CCTMXLayerInfo* layerInfo,
                                     CCTMXMapInfo* mapInfo) {
    if (!layerInfo || !mapInfo) {
        CCLog(kLogError, "TMX: a layer needs its layer info and map info");
        return false;
    }
    const CCSize& size = layerInfo->m_tLayerSize;
    // The negated comparison also refuses NaN sides, since every comparison with NaN is false. The
    // product is taken in double so that a huge size cannot overflow before it meets
    // kMaxLayerTiles.
    if (!(size.width >= 0 && size.height >= 0) ||
        static_cast<double>(size.width) * static_cast<double>(size.height) > kMaxLayerTiles || !layerInfo->m_pTiles) {
        CCLog(kLogError, "TMX: layer '%s' of %g x %g tiles has no tile array of that size", layerInfo->m_sName.c_str(),
              static_cast<double>(size.width), static_cast<double>(size.height));
        return false;
    }
    const unsigned int total = Tiles(size);
    // The atlas starts at about a third of the cells plus one, so 100 cells give 36; setupTiles
    // later grows it to the real quad count.
    unsigned int capacity = static_cast<unsigned int>(total * 0.35f) + 1;
    // 16-bit indices reach no further.
    if (capacity > CCTextureAtlas::kMaxCapacity) capacity = CCTextureAtlas::kMaxCapacity;

    // The sheet comes through the shared texture cache by its source image path.
    if (tilesetInfo) {
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(tilesetInfo->m_sSourceImage.c_str());
        if (!texture) {
            CCLog(kLogError, "TMX: layer '%s': the sheet '%s' of tileset '%s' cannot be loaded",
                  layerInfo->m_sName.c_str(), tilesetInfo->m_sSourceImage.c_str(), tilesetInfo->m_sName.c_str());
            return false;
        }
        if (!initWithTexture(texture, capacity)) return false;
    }
    // Without a tileset every tile is empty: the node stays without atlas.

    m_sLayerName = layerInfo->m_sName;
    m_tLayerSize = size;
    m_pTiles = layerInfo->m_pTiles;
    // The tiles change hands once: the first layer made from the info frees
    // them.
    m_bOwnTiles = layerInfo->m_bOwnTiles;
    layerInfo->m_bOwnTiles = false;
    m_uMinGID = layerInfo->m_uMinGID;
    m_uMaxGID = layerInfo->m_uMaxGID;
    m_cOpacity = layerInfo->m_cOpacity;
    setProperties(CCDictionary::createWithDictionary(layerInfo->getProperties()));
    // The scale factor is read once here; every position and size in points is divided by it.
    m_fContentScaleFactor = CCDirector::sharedDirector()->getContentScaleFactor();
    setTileSet(tilesetInfo);
    m_tMapTileSize = mapInfo->getTileSize();
    m_uLayerOrientation = static_cast<unsigned int>(mapInfo->getOrientation());

    // The offset in tiles becomes pixels, then points. For example, an orthogonal offset (2, 1) on
    // 32 x 32 tiles gives (64, -32) before the scale divide.
    const CCPoint offset = calculateLayerOffset(layerInfo->m_tOffset);
    setPosition(CCPoint(offset.x / m_fContentScaleFactor, offset.y / m_fContentScaleFactor));

    // At most one entry a quad.
    m_pAtlasIndexArray = ccCArrayNew((total < CCTextureAtlas::kMaxCapacity ? total : CCTextureAtlas::kMaxCapacity) + 1);

    // For example, 10 x 8 tiles of 32 x 32 at scale 1 give a content size of 320 x 256.
    setContentSize(CCSize(m_tLayerSize.width * m_tMapTileSize.width / m_fContentScaleFactor,
                          m_tLayerSize.height * m_tMapTileSize.height / m_fContentScaleFactor));
    m_nVertexZvalue = 0;
    m_bUseAutomaticVertexZ = false;
    return true;
}

// Afterwards checkTile refuses every position, so queries and edits log and do nothing; the
// atlas's quads are not touched here.
void CCTMXLayer::releaseMap() {
    if (m_pTiles) {
        if (m_bOwnTiles) delete[] m_pTiles;
        m_pTiles = nullptr;
        m_bOwnTiles = false;
    }
    if (m_pAtlasIndexArray) {
        ccCArrayFree(m_pAtlasIndexArray);
        m_pAtlasIndexArray = nullptr;
    }
}

// The layer never owns an array given here. The old one is freed only if owned and different, so
// passing the current pointer back just gives up ownership.
void CCTMXLayer::setTiles(unsigned int* tiles) {
    if (m_bOwnTiles && tiles != m_pTiles) delete[] m_pTiles;
    m_pTiles = tiles;
    m_bOwnTiles = false;
}

// Retains before releasing, so setting the same tileset again cannot free it in between.
void CCTMXLayer::setTileSet(CCTMXTilesetInfo* tileset) {
    if (tileset) tileset->retain();
    if (m_pTileSet) m_pTileSet->release();
    m_pTileSet = tileset;
}

void CCTMXLayer::setProperties(CCDictionary* properties) {
    if (properties) properties->retain();
    if (m_pProperties) m_pProperties->release();
    m_pProperties = properties;
}

// Null for a null name, no properties, or a value that is not a CCString.
CCString* CCTMXLayer::propertyNamed(const char* propertyName) {
    if (!propertyName || !m_pProperties) return nullptr;
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

// ------------------------------------------------------------ set-up

void CCTMXLayer::parseInternalProperties() {
    CCString* vertexZ = propertyNamed("cc_vertexz");
    if (!vertexZ) return;
    // "automatic" switches to a z per position and installs the alpha-test program, with the
    // cc_alpha_func threshold or 0 when it is absent. Any other value is read as one fixed z for
    // all tiles.
    if (std::string(vertexZ->getCString()) == "automatic") {
        m_bUseAutomaticVertexZ = true;
        CCString* alphaFunc = propertyNamed("cc_alpha_func");
        const float alphaValue = alphaFunc ? alphaFunc->floatValue() : 0.0f;
        CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColorAlphaTest);
        if (!program) {
            CCLog(kLogError, "TMX: layer '%s': no alpha-test program for automatic vertex z", m_sLayerName.c_str());
            return;
        }
        setShaderProgram(program);
        const GLint location = glGetUniformLocation(program->getProgram(), "CC_alpha_value");
        // The program is made current before the uniform is set, since GL uniform calls apply to
        // the program in use.
        program->use();
        program->setUniformLocationWith1f(location, alphaValue);
    } else {
        m_nVertexZvalue = vertexZ->intValue();
    }
}

void CCTMXLayer::setupTiles() {
    parseInternalProperties();
    // Without tileset, tiles or atlas, only the properties are read and no quad is made.
    if (!m_pTileSet || !m_pTiles || !m_pobTextureAtlas) return;
    CCTexture2D* texture = getTexture();
    if (texture) {
        m_pTileSet->m_tImageSize = texture->getContentSizeInPixels();
        texture->setAliasTexParameters();
    }

    const unsigned int width = static_cast<unsigned int>(m_tLayerSize.width);
    const unsigned int height = static_cast<unsigned int>(m_tLayerSize.height);

    // Room for every quad at once: growing a third at a time would copy the
    // quads and make the GPU buffers afresh at every step.
    unsigned int quads = 0;
    // Counts cells whose GID bits are non-zero, capped at the atlas maximum; the capacity is only
    // ever raised here, never lowered.
    for (unsigned int z = 0, n = width * height; z < n; ++z) {
        if (m_pTiles[z] & kCCFlippedMask) ++quads;
    }
    if (quads > CCTextureAtlas::kMaxCapacity) quads = CCTextureAtlas::kMaxCapacity;
    if (quads > m_pobTextureAtlas->getCapacity()) m_pobTextureAtlas->resizeCapacity(quads);

    // Stamp table for this pass only, keyed by GID.
    PlainTiles plain;
    for (unsigned int y = 0; y < height; ++y) {
        for (unsigned int x = 0; x < width; ++x) {
            const unsigned int gid = m_pTiles[x + y * width];
            // A value of flag bits alone names no tile: no quad, as for 0,
            // so that every quad has a GID that removeTileAt can see.
            if ((gid & kCCFlippedMask) == 0) continue;
            // Once the index list holds the atlas maximum, every later tile is skipped with one
            // log per layer, and skipped tiles do not widen the GID range.
            if (m_pAtlasIndexArray->num >= CCTextureAtlas::kMaxCapacity) {
                if (!m_bFullLogged) {
                    m_bFullLogged = true;
                    CCLog(kLogError, "TMX: layer '%s' has more than %u tiles; the rest are not drawn",
                          m_sLayerName.c_str(), CCTextureAtlas::kMaxCapacity);
                }
                continue;
            }
            // The stamp path is tried first; when it declines, the scratch sprite lays the quad
            // out.
            if (!appendPlainTile(gid, x, y, &plain))
                appendTileForGID(gid, CCPoint(static_cast<float>(x), static_cast<float>(y)));
            // The range widens from the layer info's values, using gid as read from the cell, flag
            // bits included.
            if (gid < m_uMinGID) m_uMinGID = gid;
            if (gid > m_uMaxGID) m_uMaxGID = gid;
        }
    }
    // Only logged; the quads already made stay.
    if (!(m_uMaxGID >= m_pTileSet->m_uFirstGid && m_uMinGID >= m_pTileSet->m_uFirstGid)) {
        Assertion("m_uMaxGID >= m_pTileSet->m_uFirstGid && m_uMinGID >= m_pTileSet->m_uFirstGid",
                  "TMX: Only 1 tileset per layer is supported");
    }
}

// The sheet rectangle in pixels divided by the scale, so a 32 x 32 tile at scale 2 is 16 x 16
// points.
CCRect CCTMXLayer::tileRectInPoints(unsigned int gid) {
    CCRect rect = m_pTileSet->rectForGID(gid);
    const float f = m_fContentScaleFactor;
    return CCRect(rect.origin.x / f, rect.origin.y / f, rect.size.width / f, rect.size.height / f);
}

// Made once and kept; it is given this node as batch node but never added as a child.
CCSprite* CCTMXLayer::reusedTileWithRect(const CCRect& rect) {
    if (!m_pReusedTile) {
        m_pReusedTile = new CCSprite();
        m_pReusedTile->initWithTexture(getTexture(), rect, false);
        m_pReusedTile->setBatchNode(this);
    } else {
        // Detached, so the new rectangle lays the sprite out afresh.
        m_pReusedTile->setBatchNode(nullptr);
        m_pReusedTile->setTextureRect(rect, false, rect.size);
        m_pReusedTile->setBatchNode(this);
    }
    return m_pReusedTile;
}

// The diagonal flag swaps the tile's axes: a quarter turn about its centre,
// with a mirror when the horizontal and vertical flags agree.
//
//   flags      H only   V only   H + V          neither
//   rotation   90       270      90, flip x     270, flip x
void CCTMXLayer::setupTileSprite(CCSprite* sprite, const CCPoint& pos, unsigned int gid) {
    const CCPoint at = positionAt(pos);
    sprite->setPosition(at);
    sprite->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    sprite->setAnchorPoint(CCPointZero);
    sprite->setOpacity(m_cOpacity);
    // The scratch sprite carries the last tile's state: reset every time.
    sprite->setFlipX(false);
    sprite->setFlipY(false);
    sprite->setRotation(0.0f);

    if (gid & kCCTMXTileDiagonalFlag) {
        sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
        const CCSize& size = sprite->getContentSize();
        // With the centre anchor, the centre moves by half the swapped size from the corner. For
        // example, a 16 x 32 content size at (0, 0) puts it at (16, 8).
        sprite->setPosition(CCPoint(at.x + size.height / 2, at.y + size.width / 2));
        const unsigned int flag = gid & (kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag);
        if (flag == kCCTMXTileHorizontalFlag) {
            sprite->setRotation(90.0f);
        } else if (flag == kCCTMXTileVerticalFlag) {
            sprite->setRotation(270.0f);
        } else if (flag == (kCCTMXTileHorizontalFlag | kCCTMXTileVerticalFlag)) {
            sprite->setRotation(90.0f);
            sprite->setFlipX(true);
        } else {
            sprite->setRotation(270.0f);
            sprite->setFlipX(true);
        }
    } else {
        if (gid & kCCTMXTileHorizontalFlag) sprite->setFlipX(true);
        if (gid & kCCTMXTileVerticalFlag) sprite->setFlipY(true);
    }
}

void CCTMXLayer::appendTileForGID(unsigned int gid, const CCPoint& pos) {
    // Row-major cell index, so (3, 2) in a 10-wide layer gives 23.
    const unsigned int z = static_cast<unsigned int>(pos.x) + static_cast<unsigned int>(pos.y) *
                                                                  static_cast<unsigned int>(m_tLayerSize.width);
    CCSprite* tile = reusedTileWithRect(tileRectInPoints(gid));
    setupTileSprite(tile, pos, gid);
    // Appends at the end; setupTiles runs this in row order, which keeps the z list ascending.
    const unsigned int index = m_pAtlasIndexArray->num;
    const unsigned int before = m_pobTextureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    // The atlas refused to grow (logged there): no entry without its quad.
    if (m_pobTextureAtlas->getTotalQuads() == before) return;
    ccCArrayInsertValueAtIndex(m_pAtlasIndexArray, ZValue(z), index);
}

// A tile without flag bits is the scratch sprite unturned and unmirrored at
// the tile's position, anchored at its corner: its quad is the sprite's
// texture coordinates and colour for that GID, whatever the place, and its
// corners are the node's snapped position plus the rectangle's size,
// snapped again, as the sprite lays a batched quad out:
//
//   X = Snap(position.x), Y = Snap(position.y), w x h the rectangle in points
//   tl (Snap(X), Snap(Y + h))    tr (Snap(X + w), Snap(Y + h))
//   bl (Snap(X), Snap(Y))        br (Snap(X + w), Snap(Y))
//
// So the first tile of each GID goes through the sprite and leaves its quad
// as the stamp; the others copy the stamp and place its corners, without
// the sprite's set-up per tile. False when the sprite must do it: a tile
// with flags, or one the atlas has no room for yet.
bool CCTMXLayer::appendPlainTile(unsigned int gid, unsigned int x, unsigned int y, PlainTiles* plain) {
    // Any flag bit sends the tile to the sprite, which turns or mirrors it.
    if (gid & kCCFlipedAll) return false;
    const unsigned int index = m_pAtlasIndexArray->num;
    // The stamp goes in only at the end of a full-length atlas with room left, where the index
    // entry and the quad share one index.
    if (index >= m_pobTextureAtlas->getCapacity() || m_pobTextureAtlas->getTotalQuads() != index) return false;
    const CCPoint pos(static_cast<float>(x), static_cast<float>(y));
    auto stamp = plain->find(gid);
    if (stamp == plain->end()) {
        // Taken before the sprite path runs so that the stamp records the tile's size in points.
        const CCRect rect = tileRectInPoints(gid);
        appendTileForGID(gid, pos);
        if (m_pAtlasIndexArray->num == index) return true;  // refused, logged there
        PlainTile made;
        // The quad the sprite just wrote becomes this GID's stamp.
        made.quad = m_pobTextureAtlas->getQuadsReadOnly()[index];
        made.width = rect.size.width;
        made.height = rect.size.height;
        plain->emplace(gid, made);
        return true;
    }
    const CCPoint at = positionAt(pos);
    // The same z goes into all four corners.
    const float z = static_cast<float>(vertexZForPos(pos));
    const float left = CCSprite::Snap(at.x);
    const float bottom = CCSprite::Snap(at.y);
    const float x1 = CCSprite::Snap(0.0f + left), x2 = CCSprite::Snap(stamp->second.width + left);
    const float y1 = CCSprite::Snap(0.0f + bottom), y2 = CCSprite::Snap(stamp->second.height + bottom);
    ccV3F_C4B_T2F_Quad quad = stamp->second.quad;
    quad.bl.vertices = {x1, y1, z};
    quad.br.vertices = {x2, y1, z};
    quad.tl.vertices = {x1, y2, z};
    quad.tr.vertices = {x2, y2, z};
    // index equals the quad count here, so this appends.
    m_pobTextureAtlas->insertQuad(&quad, index);
    ccCArrayInsertValueAtIndex(m_pAtlasIndexArray, ZValue(x + y * static_cast<unsigned int>(m_tLayerSize.width)),
                               index);
    return true;
}

// ------------------------------------------------------------ positions

CCPoint CCTMXLayer::calculateLayerOffset(const CCPoint& pos) {
    // Orthogonal y is negated because node y grows upward. Isometric offsets step by half a tile
    // along the diamond, so (1, 0) on 64 x 32 tiles gives (32, -16). A hexagonal offset other than
    // zero is only logged and yields the origin.
    CCPoint ret(0, 0);
    switch (m_uLayerOrientation) {
        case CCTMXOrientationOrtho:
            ret = CCPoint(pos.x * m_tMapTileSize.width, -pos.y * m_tMapTileSize.height);
            break;
        case CCTMXOrientationIso:
            ret = CCPoint((m_tMapTileSize.width / 2) * (pos.x - pos.y), (m_tMapTileSize.height / 2) * (-pos.x - pos.y));
            break;
        case CCTMXOrientationHex:
            if (!(pos.x == 0 && pos.y == 0))
                Assertion("pos.equals(CCPointZero)", "offset for hexagonal map not implemented yet");
            break;
        default:
            break;
    }
    return ret;
}

// Computed in pixels, then divided by the scale; an unknown orientation gives the origin.
CCPoint CCTMXLayer::positionAt(const CCPoint& pos) {
    CCPoint ret(0, 0);
    switch (m_uLayerOrientation) {
        case CCTMXOrientationOrtho:
            ret = positionForOrthoAt(pos);
            break;
        case CCTMXOrientationIso:
            ret = positionForIsoAt(pos);
            break;
        case CCTMXOrientationHex:
            ret = positionForHexAt(pos);
            break;
        default:
            break;
    }
    return CCPoint(ret.x / m_fContentScaleFactor, ret.y / m_fContentScaleFactor);
}

// Row 0 is the top: with 10 rows of 32-pixel tiles, (2, 0) lands at (64, 288).
CCPoint CCTMXLayer::positionForOrthoAt(const CCPoint& pos) {
    return CCPoint(pos.x * m_tMapTileSize.width, (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height);
}

// On a 10 x 10 layer of 64 x 32 tiles, (0, 0) lands at (288, 288).
CCPoint CCTMXLayer::positionForIsoAt(const CCPoint& pos) {
    return CCPoint(m_tMapTileSize.width / 2 * (m_tLayerSize.width + pos.x - pos.y - 1),
                   m_tMapTileSize.height / 2 * ((m_tLayerSize.height * 2 - pos.x - pos.y) - 2));
}

// Odd columns sit half a tile lower; neighbouring columns overlap by a
// quarter of a tile (x steps by 3/4 of the tile width):
//
//   column 0   column 1   column 2
//   [ 0,0 ]               [ 2,0 ]
//              [ 1,0 ]
//   [ 0,1 ]               [ 2,1 ]
CCPoint CCTMXLayer::positionForHexAt(const CCPoint& pos) {
    float diffY = 0;
    // The column is truncated first, so 3.5 counts as 3 and is odd; fmod keeps the sign, so
    // negative columns never shift.
    if (std::fmod(std::trunc(pos.x), 2.0f) == 1.0f) diffY = -m_tMapTileSize.height / 2;
    // Column 2 of 32-wide tiles starts at x = 48.
    return CCPoint(pos.x * m_tMapTileSize.width * 3 / 4,
                   (m_tLayerSize.height - pos.y - 1) * m_tMapTileSize.height + diffY);
}

// With automatic z, orthogonal row 0 of 10 rows gets -10 and row 9 gets -1. Isometric cells get
// minus the layer's width plus height, less x plus y.
int CCTMXLayer::vertexZForPos(const CCPoint& pos) {
    if (!m_bUseAutomaticVertexZ) return m_nVertexZvalue;
    switch (m_uLayerOrientation) {
        case CCTMXOrientationIso: {
            const int maxValue = static_cast<int>(m_tLayerSize.width + m_tLayerSize.height);
            return static_cast<int>(-(maxValue - (pos.x + pos.y)));
        }
        case CCTMXOrientationOrtho:
            return static_cast<int>(-(m_tLayerSize.height - pos.y));
        case CCTMXOrientationHex:
            Assertion("0", "TMX Hexa zOrder not supported");
            return 0;
        default:
            Assertion("0", "TMX invalid value");
            return 0;
    }
}

// ------------------------------------------------------------ tile queries

bool CCTMXLayer::checkTile(const CCPoint& pos, unsigned int* z) {
    // Written as a negated test so that NaN coordinates are refused too.
    if (!(pos.x < m_tLayerSize.width && pos.y < m_tLayerSize.height && pos.x >= 0 && pos.y >= 0)) {
        Assertion("pos.x < m_tLayerSize.width && pos.y < m_tLayerSize.height && pos.x >=0 && pos.y >=0",
                  "TMXLayer: invalid position");
        return false;
    }
    if (!m_pTiles || !m_pAtlasIndexArray) {
        Assertion("m_pTiles && m_pAtlasIndexArray", "TMXLayer: the tiles map has been released");
        return false;
    }
    // From whole coordinates: a fractional y would reach past the array.
    *z = static_cast<unsigned int>(pos.x) +
         static_cast<unsigned int>(pos.y) * static_cast<unsigned int>(m_tLayerSize.width);
    return true;
}

// Splits the cell into GID and flag bits; an out-of-range position gives 0 with flags 0.
unsigned int CCTMXLayer::tileGIDAt(const CCPoint& pos, unsigned int* flags) {
    unsigned int z = 0;
    if (!checkTile(pos, &z)) {
        if (flags) *flags = 0;
        return 0;
    }
    const unsigned int tile = m_pTiles[z];
    if (flags) *flags = tile & kCCFlipedAll;
    return tile & kCCFlippedMask;
}

// Returns the cell's child sprite (tagged with z), or makes one that takes over the cell's
// existing quad instead of adding a new one. Null for an empty cell, no tileset, or no index
// entry.
CCSprite* CCTMXLayer::tileAt(const CCPoint& pos) {
    unsigned int z = 0;
    if (!checkTile(pos, &z)) return nullptr;
    const unsigned int gid = tileGIDAt(pos);
    if (gid == 0 || !m_pTileSet) return nullptr;

    CCSprite* tile = static_cast<CCSprite*>(getChildByTag(static_cast<int>(z)));
    if (tile) return tile;

    unsigned int index = 0;
    if (!atlasIndexForExistantZ(z, &index)) return nullptr;
    const CCRect rect = tileRectInPoints(gid);
    tile = new CCSprite();
    tile->initWithTexture(getTexture(), rect);
    tile->setBatchNode(this);
    tile->setPosition(positionAt(pos));
    tile->setVertexZ(static_cast<float>(vertexZForPos(pos)));
    tile->setAnchorPoint(CCPointZero);
    tile->setOpacity(m_cOpacity);
    addSpriteWithoutQuad(tile, index, static_cast<int>(z));
    // Drops the reference from new; the sprite lives on through whatever addSpriteWithoutQuad
    // kept.
    tile->release();
    return tile;
}

// Binary search over the ascending z list. For example, with entries 3, 7 and 23 and z = 7, the
// first mid is 1 and matches.
bool CCTMXLayer::atlasIndexForExistantZ(unsigned int z, unsigned int* index) {
    unsigned int low = 0;
    unsigned int high = m_pAtlasIndexArray->num;
    while (low < high) {
        const unsigned int mid = low + (high - low) / 2;
        const unsigned int value = ZOf(m_pAtlasIndexArray->arr[mid]);
        if (value == z) {
            *index = mid;
            return true;
        }
        if (value < z)
            low = mid + 1;
        else
            high = mid;
    }
    Assertion("item", "TMX atlas index not found. Shall not happen");
    return false;
}

// Linear scan for the first entry above z, so entries 3, 7 and 23 with z = 10 give 2, which keeps
// the list ascending after insertion.
unsigned int CCTMXLayer::atlasIndexForNewZ(unsigned int z) {
    unsigned int i = 0;
    for (; i < m_pAtlasIndexArray->num; ++i) {
        if (ZOf(m_pAtlasIndexArray->arr[i]) > z) break;
    }
    return i;
}

// Children's atlas indexes at or after from move by delta, so they still name their own quads
// after one is inserted or removed before them.
void CCTMXLayer::shiftChildAtlasIndexes(unsigned int from, int delta) {
    if (!m_pChildren) return;
    for (CCObject* object : *m_pChildren) {
        CCSprite* sprite = static_cast<CCSprite*>(object);
        const unsigned int index = sprite->getAtlasIndex();
        if (index >= from) sprite->setAtlasIndex(index + delta);
    }
}

// ------------------------------------------------------------ tile edits

void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& pos) { setTileGID(gid, pos, 0); }

// Four cases: gid 0 removes the tile, an empty cell gets a new quad, a cell with a child sprite
// re-cuts that sprite, and otherwise the existing quad is rewritten through the scratch sprite.
void CCTMXLayer::setTileGID(unsigned int gid, const CCPoint& pos, unsigned int flags) {
    unsigned int z = 0;
    if (!checkTile(pos, &z)) return;
    if (!m_pTileSet || !m_pobTextureAtlas) {
        CCLog(kLogError, "TMX: layer '%s' has no tileset; tile edits are ignored", m_sLayerName.c_str());
        return;
    }
    // Only logged; the edit goes ahead.
    if (!(gid == 0 || gid >= m_pTileSet->m_uFirstGid))
        Assertion("gid == 0 || gid >= m_pTileSet->m_uFirstGid", "TMXLayer: invalid gid");

    unsigned int currentFlags = 0;
    const unsigned int currentGID = tileGIDAt(pos, &currentFlags);
    // The same GID with the same flags changes nothing.
    if (currentGID == gid && currentFlags == flags) return;

    const unsigned int gidAndFlags = gid | flags;
    if (gid == 0) {
        removeTileAt(pos);
    } else if (currentGID == 0) {
        insertTileForGID(gidAndFlags, pos);
    } else if (CCSprite* sprite = static_cast<CCSprite*>(getChildByTag(static_cast<int>(z)))) {
        const CCRect rect = tileRectInPoints(gid);
        sprite->setTextureRect(rect, false, rect.size);
        if (flags) setupTileSprite(sprite, pos, gidAndFlags);
        m_pTiles[z] = gidAndFlags;
    } else {
        updateTileForGID(gidAndFlags, pos);
    }
}

void CCTMXLayer::insertTileForGID(unsigned int gid, const CCPoint& pos) {
    // Refused once the index list is full, and logged each time.
    if (m_pAtlasIndexArray->num >= CCTextureAtlas::kMaxCapacity) {
        CCLog(kLogError, "TMX: layer '%s' draws %u tiles already, the most it can; the tile is not set",
              m_sLayerName.c_str(), CCTextureAtlas::kMaxCapacity);
        return;
    }
    const unsigned int z = static_cast<unsigned int>(pos.x) + static_cast<unsigned int>(pos.y) *
                                                                  static_cast<unsigned int>(m_tLayerSize.width);
    CCSprite* tile = reusedTileWithRect(tileRectInPoints(gid));
    setupTileSprite(tile, pos, gid);
    // The atlas quad, the index entry and every child index at or after this position shift by
    // one.
    const unsigned int index = atlasIndexForNewZ(z);
    const unsigned int before = m_pobTextureAtlas->getTotalQuads();
    insertQuadFromSprite(tile, index);
    // No quad went in, so no entry and no change to the cell.
    if (m_pobTextureAtlas->getTotalQuads() == before) return;
    ccCArrayInsertValueAtIndex(m_pAtlasIndexArray, ZValue(z), index);
    shiftChildAtlasIndexes(index, 1);
    m_pTiles[z] = gid;
}

// Rewrites the quad already at the cell's index by pointing the scratch sprite there, marking it
// dirty and updating its transform.
void CCTMXLayer::updateTileForGID(unsigned int gid, const CCPoint& pos) {
    const unsigned int z = static_cast<unsigned int>(pos.x) + static_cast<unsigned int>(pos.y) *
                                                                  static_cast<unsigned int>(m_tLayerSize.width);
    unsigned int index = 0;
    if (!atlasIndexForExistantZ(z, &index)) return;
    CCSprite* tile = reusedTileWithRect(tileRectInPoints(gid));
    setupTileSprite(tile, pos, gid);
    tile->setAtlasIndex(index);
    tile->setDirty(true);
    tile->updateTransform();
    m_pTiles[z] = gid;
}

// Cell and index entry go first. A child sprite for the cell then leaves through the batch node's
// removal; otherwise the quad is removed here and later children's indexes move down one.
void CCTMXLayer::removeTileAt(const CCPoint& pos) {
    unsigned int z = 0;
    if (!checkTile(pos, &z)) return;
    if (tileGIDAt(pos) == 0) return;
    unsigned int index = 0;
    if (!atlasIndexForExistantZ(z, &index)) return;
    m_pTiles[z] = 0;
    ccCArrayRemoveValueAtIndex(m_pAtlasIndexArray, index);
    if (CCSprite* sprite = static_cast<CCSprite*>(getChildByTag(static_cast<int>(z)))) {
        // The base removeChild is called directly because this class's override would clear the
        // cell and remove the index entry a second time.
        CCSpriteBatchNode::removeChild(sprite, true);
    } else {
        m_pobTextureAtlas->removeQuadAtIndex(index);
        shiftChildAtlasIndexes(index, -1);
    }
}

// ------------------------------------------------------------ children

void CCTMXLayer::addChild(CCNode*, int, int) {
    // The layer's children are only the sprites tileAt makes; every call here is logged and
    // ignored.
    Assertion("0", "addChild: is not supported on CCTMXLayer. Instead use setTileGID:at:/tileAt:");
}

// Removing a tile sprite also empties its cell. The sprite's atlas index gives the z, the cell is
// zeroed only if z lies inside the layer, and the index entry goes before the batch node removes
// the sprite.
void CCTMXLayer::removeChild(CCNode* child, bool cleanup) {
    CCSprite* sprite = dynamic_cast<CCSprite*>(child);
    if (!child) return;
    if (!sprite || !m_pChildren || !m_pChildren->containsObject(sprite)) {
        Assertion("m_pChildren->containsObject(sprite)", "Tile does not belong to TMXLayer");
        return;
    }
    const unsigned int index = sprite->getAtlasIndex();
    if (m_pTiles && m_pAtlasIndexArray && index < m_pAtlasIndexArray->num) {
        const unsigned int z = ZOf(m_pAtlasIndexArray->arr[index]);
        if (z < Tiles(m_tLayerSize)) m_pTiles[z] = 0;
        ccCArrayRemoveValueAtIndex(m_pAtlasIndexArray, index);
    }
    CCSpriteBatchNode::removeChild(sprite, cleanup);
}

}  // namespace kite
