/*
 * Turns a 24-bit TGA map into tile quads. Each pixel is one cell, and its red byte picks a tile
 * from the sheet. initWithTileFile runs in a fixed order: it loads and checks the image, counts
 * the non-empty cells to size the atlas, and runs the base init. It then creates the cell
 * dictionary, fills one quad per non-empty cell and sets the content size. Every failure goes
 * through releaseMap, so the image and the dictionary are freed together. tileAt and setTile read
 * the image bytes in place after checkCell, and setTile finds a cell's quad through the dictionary
 * key that updateAtlasValues stored.
 */
#include "kite/tilemap_parallax_nodes/CCTileMapAtlas.h"

#include <cstdio>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCInteger.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/textures/CCTextureAtlas.h"

namespace kite {

namespace {

// Only logs the failure; each caller returns its own fallback value afterwards.
void Assertion(const char* condition, const char* message) {
    CCLog(kLogError, "assertion failed:(%s) %s", condition, message);
}

// Builds the dictionary key for a cell; cell (3, 12) gives "3,12", which fits easily in 32 bytes.
std::string CellKey(int x, int y) {
    char key[32];
    std::snprintf(key, sizeof key, "%d,%d", x, y);
    return key;
}

// Red, green and blue of 24-bit pixels, as the TGA reader leaves them.
constexpr int kBytesPerPixel = 3;

}  // namespace

CCTileMapAtlas::CCTileMapAtlas() : m_pTGAInfo(nullptr), m_pPosToAtlasIndex(nullptr), m_nItemsToRender(0) {}

// releaseMap nulls both pointers after freeing them, so the destructor never frees them a second
// time.
CCTileMapAtlas::~CCTileMapAtlas() {
    if (m_pTGAInfo) tgaDestroy(m_pTGAInfo);
    if (m_pPosToAtlasIndex) m_pPosToAtlasIndex->release();
}

CCTileMapAtlas* CCTileMapAtlas::create(const char* tile, const char* mapFile, int tileWidth, int tileHeight) {
    CCTileMapAtlas* atlas = new CCTileMapAtlas();
    if (atlas->initWithTileFile(tile, mapFile, tileWidth, tileHeight)) {
        atlas->autorelease();
        return atlas;
    }
    // Drops the only reference, so a failed init deletes the object.
    atlas->release();
    return nullptr;
}

bool CCTileMapAtlas::initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight) {
    loadTGAfile(mapFile);
    if (!m_pTGAInfo || m_pTGAInfo->status != kTgaOk) {
        CCLog(kLogError, "CCTileMapAtlas: the map %s cannot be read", mapFile ? mapFile : "(null)");
        releaseMap();
        return false;
    }
    // Cells are read as three bytes: another depth would read past the
    // pixels or mix channels of neighbouring cells.
    if (m_pTGAInfo->pixelDepth != 24) {
        CCLog(kLogError, "CCTileMapAtlas: the map %s has %d-bit pixels; it must have 24", mapFile,
              m_pTGAInfo->pixelDepth);
        releaseMap();
        return false;
    }
    if (tileWidth <= 0 || tileHeight <= 0) {
        CCLog(kLogError, "CCTileMapAtlas: tiles of %d x %d pixels", tileWidth, tileHeight);
        releaseMap();
        return false;
    }
    // Must run before the base init, because the count is passed as the atlas capacity.
    calculateItemsToRender();
    if (!CCAtlasNode::initWithTileFile(tile, static_cast<unsigned int>(tileWidth), static_cast<unsigned int>(tileHeight),
                                       static_cast<unsigned int>(m_nItemsToRender))) {
        releaseMap();
        return false;
    }
    // The tile number is divided by the tiles a row.
    if (m_uItemsPerRow == 0) {
        // Without this check, updateAtlasValueAt would return early for every cell and leave all
        // the quads unfilled.
        CCLog(kLogError, "CCTileMapAtlas: the sheet %s is narrower than one %d-pixel tile", tile, tileWidth);
        releaseMap();
        return false;
    }
    m_tColor = ccWHITE;
    // Created before updateAtlasValues, which records each cell's quad index in it.
    m_pPosToAtlasIndex = new CCDictionary();
    updateAtlasValues();
    // For example, a 10 x 8 map with 16 x 16 tiles gives a content size of 160 x 128.
    setContentSize(CCSize(static_cast<float>(m_pTGAInfo->width) * m_uItemWidth,
                          static_cast<float>(m_pTGAInfo->height) * m_uItemHeight));
    return true;
}

void CCTileMapAtlas::loadTGAfile(const char* file) {
    if (!file) {
        Assertion("file != NULL", "file must be non-nil");
        return;
    }
    if (m_pTGAInfo) tgaDestroy(m_pTGAInfo);
    // A loaded image with a bad status is still kept here; initWithTileFile checks the status and
    // frees it.
    m_pTGAInfo = tgaLoad(CCFileUtils::sharedFileUtils()->fullPathFromRelativePath(file));
    if (m_pTGAInfo && m_pTGAInfo->status != kTgaOk)
        Assertion("0", "TileMapAtlasLoadTGA : TileMapAtlas cannot load TGA file");
}

void CCTileMapAtlas::calculateItemsToRender() {
    if (!m_pTGAInfo) {
        Assertion("m_pTGAInfo != NULL", "tgaInfo must be non-nil");
        return;
    }
    m_nItemsToRender = 0;
    // Treats the image data as width * height cells of kBytesPerPixel bytes each.
    const int cells = m_pTGAInfo->width * m_pTGAInfo->height;
    for (int i = 0; i < cells; ++i) {
        // Only the red byte decides whether a cell is empty; green and blue are ignored.
        if (m_pTGAInfo->imageData[i * kBytesPerPixel] != 0) ++m_nItemsToRender;
    }
}

bool CCTileMapAtlas::checkCell(const ccGridSize& position) {
    if (!m_pTGAInfo) {
        Assertion("m_pTGAInfo != NULL", "tgaInfo must not be nil");
        return false;
    }
    // Rejects negative values as well as values past the edge.
    if (!(position.x >= 0 && position.x < m_pTGAInfo->width)) {
        Assertion("position.x < m_pTGAInfo->width", "Invalid position.x");
        return false;
    }
    if (!(position.y >= 0 && position.y < m_pTGAInfo->height)) {
        Assertion("position.y < m_pTGAInfo->height", "Invalid position.y");
        return false;
    }
    return true;
}

ccColor3B CCTileMapAtlas::tileAt(const ccGridSize& position) {
    if (!checkCell(position)) return ccColor3B{0, 0, 0};
    // Cells are stored row by row; in a 10-wide map, cell (2, 1) starts at byte (2 + 10) * 3 = 36.
    const unsigned char* p =
        m_pTGAInfo->imageData + (position.x + position.y * m_pTGAInfo->width) * kBytesPerPixel;
    return ccColor3B{p[0], p[1], p[2]};
}

void CCTileMapAtlas::setTile(const ccColor3B& tile, const ccGridSize& position) {
    if (!checkCell(position)) return;
    if (!m_pPosToAtlasIndex) {
        Assertion("m_pPosToAtlasIndex != NULL", "posToAtlasIndex must not be nil");
        return;
    }
    // A red of 0 would empty a cell that keeps its quad.
    if (tile.r == 0) {
        Assertion("tile.r != 0", "R component must be non 0");
        return;
    }
    unsigned char* p = m_pTGAInfo->imageData + (position.x + position.y * m_pTGAInfo->width) * kBytesPerPixel;
    // Returns before the pixel is written, so an empty cell's image bytes stay unchanged.
    if (p[0] == 0) return;  // an empty cell has no quad to change
    p[0] = tile.r;
    p[1] = tile.g;
    p[2] = tile.b;
    CCInteger* index = dynamic_cast<CCInteger*>(m_pPosToAtlasIndex->objectForKey(CellKey(position.x, position.y)));
    if (!index) {
        CCLog(kLogError, "CCTileMapAtlas: cell %d,%d has no quad", position.x, position.y);
        return;
    }
    updateAtlasValueAt(position, tile, static_cast<unsigned int>(index->getValue()));
}

void CCTileMapAtlas::releaseMap() {
    if (m_pTGAInfo) tgaDestroy(m_pTGAInfo);
    m_pTGAInfo = nullptr;
    if (m_pPosToAtlasIndex) m_pPosToAtlasIndex->release();
    m_pPosToAtlasIndex = nullptr;
}

void CCTileMapAtlas::updateAtlasValueAt(const ccGridSize& pos, const ccColor3B& value, unsigned int index) {
    CCTextureBase* texture = m_pTextureAtlas ? m_pTextureAtlas->getTexture() : nullptr;
    if (!texture || m_uItemsPerRow == 0) return;
    const int x = pos.x;
    const int y = pos.y;
    // With 4 tiles a row, r = 9 gives across 1 and down 2.
    const unsigned int across = value.r % m_uItemsPerRow;
    const unsigned int down = value.r / m_uItemsPerRow;

    const float scale = CCDirector::sharedDirector()->getContentScaleFactor();
    const float textureWide = static_cast<float>(texture->getPixelsWide());
    const float textureHigh = static_cast<float>(texture->getPixelsHigh());
    const float itemWidthInPixels = m_uItemWidth * scale;
    const float itemHeightInPixels = m_uItemHeight * scale;
    // Texture coordinates use pixels scaled by the content scale; a 16-pixel tile at scale 2 on a
    // 256-wide texture gives left = 1 * 32 / 256 = 0.125 and right = 0.25.
    const float left = across * itemWidthInPixels / textureWide;
    const float right = left + itemWidthInPixels / textureWide;
    const float top = down * itemHeightInPixels / textureHigh;
    const float bottom = top + itemHeightInPixels / textureHigh;

    const float w = static_cast<float>(m_uItemWidth);
    const float h = static_cast<float>(m_uItemHeight);
    ccV3F_C4B_T2F_Quad quad;
    // Vertices are in unscaled points; cell (2, 3) with 16 x 16 tiles spans x 32 to 48 and y 48 to
    // 64.
    quad.bl.vertices = {x * w, y * h, 0.0f};
    quad.br.vertices = {(x + 1) * w, y * h, 0.0f};
    quad.tl.vertices = {x * w, (y + 1) * h, 0.0f};
    quad.tr.vertices = {(x + 1) * w, (y + 1) * h, 0.0f};
    // The upper vertices take v = top, the smaller value, and the lower vertices take v = bottom.
    quad.tl.texCoords = {left, top};
    quad.tr.texCoords = {right, top};
    quad.bl.texCoords = {left, bottom};
    quad.br.texCoords = {right, bottom};
    // All four corners get the node's colour and opacity, so a tile is tinted evenly.
    const ccColor4B colour = ccc4(m_tColor.r, m_tColor.g, m_tColor.b, m_cOpacity);
    quad.tl.colors = quad.tr.colors = quad.bl.colors = quad.br.colors = colour;
    m_pTextureAtlas->updateQuad(&quad, index);
}

void CCTileMapAtlas::updateAtlasValues() {
    if (!m_pTGAInfo) {
        Assertion("m_pTGAInfo != NULL", "tgaInfo must be non-nil");
        return;
    }
    // Counts the quads filled so far; each new cell's quad index is this value.
    int total = 0;
    // x is the outer loop, so indices run down each column; a full 2 x 2 map gives (0,0)=0,
    // (0,1)=1, (1,0)=2 and (1,1)=3.
    for (int x = 0; x < m_pTGAInfo->width; ++x) {
        for (int y = 0; y < m_pTGAInfo->height; ++y) {
            // Never writes more quads than calculateItemsToRender counted, which is the capacity
            // the atlas was given.
            if (total >= m_nItemsToRender) return;
            const unsigned char* p = m_pTGAInfo->imageData + (x + y * m_pTGAInfo->width) * kBytesPerPixel;
            if (p[0] == 0) continue;
            const ccColor3B value = {p[0], p[1], p[2]};
            updateAtlasValueAt(ccg(x, y), value, static_cast<unsigned int>(total));
            // Stores the quad index under the cell's key so that setTile can update that single
            // quad later.
            if (m_pPosToAtlasIndex) m_pPosToAtlasIndex->setObject(CCInteger::create(total), CellKey(x, y));
            ++total;
        }
    }
}

}  // namespace kite
