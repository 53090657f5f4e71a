// Stand-in doubles of the texture decoder, the texture, sprite-frame and
// animation caches, the csprite manager, the sprite, the texture and the
// texture atlas, until textures and sprites land. They record what the
// director and the nodes do to them (see Record.h).
#pragma once

#include <string>

#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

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

// A sprite as nodes read it: the texture rectangle and the unflipped offset
// of its image (bones place attached nodes on top of it), its tint and its
// opacity. It draws nothing.
// mempool-roster: stand-in double
class CCSprite : public CCNode {
public:
    static CCSprite* create();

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
    std::string m_tint = "ShaderPositionTextureColor";
    unsigned char m_cOpacity = 255;
};

// A texture as far as drawing nodes ask about it: its content size and
// whether its alpha is premultiplied. It has no GL name.
// mempool-roster: stand-in double
class CCTexture2D : public CCObject {
public:
    // Autoreleased.
    static CCTexture2D* createDouble(const CCSize& contentSize, bool premultipliedAlpha);

    const CCSize& getContentSize() const { return m_obContentSize; }
    bool hasPremultipliedAlpha() const { return m_bHasPremultipliedAlpha; }

private:
    CCTexture2D() : m_bHasPremultipliedAlpha(false) {}
    CCSize m_obContentSize;
    bool m_bHasPremultipliedAlpha;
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
