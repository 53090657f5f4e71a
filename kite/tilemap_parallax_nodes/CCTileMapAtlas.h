// CCTileMapAtlas: a tile map laid out by a 24-bit TGA image. Every pixel is
// a map cell; its red value picks the tile from a sheet laid out in rows
// (0 is an empty cell), and every non-empty cell is one quad of the atlas.
//
//   sheet, 4 tiles a row        tile r sits at (r mod 4, r div 4):
//   +---+---+---+---+           r = 5 -> across 1, down 1
//   | 0 | 1 | 2 | 3 |
//   +---+---+---+---+           map cell (x, y) is drawn at
//   | 4 | 5 | 6 | 7 |           (x * tile width, y * tile height),
//   +---+---+---+---+           image row 0 (the loader's bottom row) lowest
//
// Quads are filled column by column, and the cell "x,y" keeps its quad's
// index for setTile, which changes only cells that hold a tile. Images of
// another depth than 24 bits, and sheets narrower than one tile, are
// refused at init (logged).
//
// Main thread only, with the GL context current.
#pragma once

#include "kite/base_nodes/CCAtlasNode.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/support/TGAImage.h"

namespace kite {

class CCTileMapAtlas : public CCAtlasNode {
public:
    CCTileMapAtlas();
    ~CCTileMapAtlas() override;

    // Autoreleased, or null (logged) when the map or the sheet cannot be
    // used.
    static CCTileMapAtlas* create(const char* tile, const char* mapFile, int tileWidth, int tileHeight);
    static CCTileMapAtlas* tileMapAtlasWithTileFile(const char* tile, const char* mapFile, int tileWidth,
                                                    int tileHeight) {
        return create(tile, mapFile, tileWidth, tileHeight);
    }
    bool initWithTileFile(const char* tile, const char* mapFile, int tileWidth, int tileHeight);

    // The cell's colour; black (logged) outside the map or without one.
    ccColor3B tileAt(const ccGridSize& position);
    // A new tile for a cell that has one; empty cells stay empty.
    void setTile(const ccColor3B& tile, const ccGridSize& position);
    // Frees the image and the cell index; the quads stay drawn.
    void releaseMap();

    void updateAtlasValues() override;

    virtual sImageTGA* getTGAInfo() { return m_pTGAInfo; }
    virtual void setTGAInfo(sImageTGA* info) { m_pTGAInfo = info; }

    int getItemsToRender() const { return m_nItemsToRender; }

private:
    void loadTGAfile(const char* file);
    void calculateItemsToRender();
    void updateAtlasValueAt(const ccGridSize& position, const ccColor3B& value, unsigned int index);
    // The checks of tileAt and setTile; false (logged) when the cell cannot
    // be touched.
    bool checkCell(const ccGridSize& position);

    sImageTGA* m_pTGAInfo;
    CCDictionary* m_pPosToAtlasIndex;
    int m_nItemsToRender;
};

}  // namespace kite
