// The texture, a stand-in until textures land: a size, a premultiplied-alpha
// flag and the pick bitmap, without GL.
#pragma once

#include <vector>

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

// A texture as picking reads it: its size in pixels and its pick bitmap, one
// bit per 20 x 20-pixel cell, set where the image is opaque:
//
//        col 0   col 1  ...  col w/20      (w/20 + 1 cells to a row)
//   row 0 [0]     [1]   ...  [w/20]
//   row 1 [w/20+1] ...
//
// Rows count from the top of the image. A texture without bitmap is opaque
// everywhere. Each hitTest is noted as "CCTexture2D::hitTest x,y".
// mempool-roster: stand-in double
class CCTexture2D : public CCObject {
public:
    // Autoreleased; the content size is the pixel size, alpha premultiplied.
    static CCTexture2D* create(unsigned int pixelsWide, unsigned int pixelsHigh);
    // Autoreleased; a texture of the given content size (pixels follow it).
    static CCTexture2D* createDouble(const CCSize& contentSize, bool premultipliedAlpha);

    unsigned int getPixelsWide() const { return m_uPixelsWide; }
    unsigned int getPixelsHigh() const { return m_uPixelsHigh; }
    const CCSize& getContentSize() const { return m_obContentSize; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }

    // The first call gives the texture a bitmap that is transparent
    // everywhere; then the cell (col, row) becomes opaque or transparent.
    void setPickCell(unsigned int col, unsigned int row, bool opaque);
    // True without bitmap; false outside the texture; else the cell's bit.
    bool hitTest(unsigned int x, unsigned int y);

private:
    CCTexture2D() {}
    unsigned int CellsPerRow() const { return m_uPixelsWide / 20 + 1; }

    unsigned int m_uPixelsWide = 0;
    unsigned int m_uPixelsHigh = 0;
    CCSize m_obContentSize;
    bool m_bHasPremultipliedAlpha = true;
    std::vector<bool> m_pickBits;  // empty: no bitmap
};

}  // namespace kite
