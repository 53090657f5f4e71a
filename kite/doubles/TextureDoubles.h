// Stand-in doubles of the texture decoder, the texture, sprite-frame and
// animation caches, the csprite manager, the sprite, the texture and the
// texture atlas, until textures and sprites land. They record what the
// director, the nodes and picking do to them (see Record.h).
#pragma once

#include <string>
#include <vector>

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

// mempool-roster: stand-in double
class TexDecoder : public CCObject {
public:
    TexDecoder();
    ~TexDecoder() override;
    bool Start();
    void Stop();
    void update(float dt) override;
};

// mempool-roster: stand-in double
class CCTextureCache : public CCObject {
public:
    static CCTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();
    void removeUnusedTextures();

private:
    CCTextureCache() {}
};

// mempool-roster: stand-in double
class CCSpriteFrameCache {
public:
    static void purgeSharedSpriteFrameCache();
};

// mempool-roster: stand-in double
class CCAnimationCache {
public:
    static void purgeSharedAnimationCache();
};

// mempool-roster: stand-in double
class CCResCspriteManager : public CCObject {
public:
    CCResCspriteManager();
    ~CCResCspriteManager() override;
    void update(float dt) override;
};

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

// A sprite as nodes read it: the texture rectangle and the unflipped offset
// of its image (bones place attached nodes on top of it), its tint and its
// opacity; and as picking reads it: its texture (retained), quad, horizontal
// flip and offset position; the flip actions set both flips (the double
// registers them with the actions). It draws nothing.
// mempool-roster: stand-in double
class CCSprite : public CCNode {
public:
    static CCSprite* create();
    ~CCSprite() override;

    CCTexture2D* getTexture() { return m_pTexture; }
    void setTexture(CCTexture2D* texture);
    // Corners top left, bottom left, top right, bottom right.
    ccV3F_C4B_T2F_Quad getQuad() const { return m_sQuad; }
    void setQuad(const ccV3F_C4B_T2F_Quad& quad) { m_sQuad = quad; }
    bool isFlipX() const { return m_bFlipX; }
    void setFlipX(bool flip) { m_bFlipX = flip; }
    bool isFlipY() const { return m_bFlipY; }
    void setFlipY(bool flip) { m_bFlipY = flip; }
    const CCPoint& getOffsetPosition() const { return m_obOffsetPosition; }
    void setOffsetPosition(const CCPoint& offset);
    // The custom box when on, else the offset position with the content size.
    CCRect getMyRect() override;

    const CCRect& getTextureRect() const { return m_obRect; }
    void setTextureRect(const CCRect& rect) { m_obRect = rect; }
    const CCPoint& getUnflippedOffsetPositionFromCenter() const { return m_obUnflippedOffsetPositionFromCenter; }
    void setUnflippedOffsetPositionFromCenter(const CCPoint& offset) { m_obUnflippedOffsetPositionFromCenter = offset; }

    // Pass the call to the children, then take the program the real sprite
    // takes: "ShaderPositionGray", "ShaderPositionRed" or
    // "ShaderPositionTextureColor" (read back with getTint).
    void ToGray() override;
    void UnGray() override;
    void ToRed() override;
    void UnRed() override;
    void SetRecuOpacity(unsigned char opacity) override;

    const std::string& getTint() const { return m_tint; }
    unsigned char getOpacity() const { return m_cOpacity; }

private:
    CCSprite() {}

    CCRect m_obRect;
    CCPoint m_obUnflippedOffsetPositionFromCenter;
    CCTexture2D* m_pTexture = nullptr;
    ccV3F_C4B_T2F_Quad m_sQuad = {};
    bool m_bFlipX = false;
    bool m_bFlipY = false;
    CCPoint m_obOffsetPosition;
    std::string m_tint = "ShaderPositionTextureColor";
    unsigned char m_cOpacity = 255;
};

// A texture atlas that notes its draws ("CCTextureAtlas::drawNumberOfQuads(n, start)")
// instead of drawing.
// mempool-roster: stand-in double
class CCTextureAtlas : public CCObject {
public:
    CCTextureAtlas();
    ~CCTextureAtlas() override;

    // The texture of a PNG file (its size read from the file, alpha
    // premultiplied as the image loader does); false, logged, when the file
    // cannot be read or is no PNG.
    bool initWithFile(const char* file, unsigned int capacity);
    CCTexture2D* getTexture() { return m_pTexture; }
    // Retained.
    void setTexture(CCTexture2D* texture);
    unsigned int getCapacity() const { return m_uCapacity; }
    void drawNumberOfQuads(unsigned int n, unsigned int start);

private:
    CCTexture2D* m_pTexture;
    unsigned int m_uCapacity;
};

}  // namespace kite
