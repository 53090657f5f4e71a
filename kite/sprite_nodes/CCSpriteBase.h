// What the engine core reads and sets of a sprite.
//
// The sprite (kite/sprite_nodes/CCSprite.h) takes its pictures from sprite
// frames, csprite resources and GL textures, which live in the layers above
// the core; yet core code works on sprites: the flip actions flip them, a
// node following a sprite in the top bone mode sits on the sprite's image,
// picking asks a sprite's texture whether a point of it is opaque, and the
// render texture shows its picture through a sprite. They see a sprite
// through this base. The sprite layer's CCSprite is the one class built on
// it, and registers a maker so that the core can ask for a sprite showing a
// texture.
//
// Main thread only.
#pragma once

#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

class CCSpriteBase : public CCNode, public CCTextureProtocol {
public:
    // The rectangle of the texture shown, in points.
    virtual const CCRect& getTextureRect() const = 0;
    // Where the trimmed image sits from the centre of its untrimmed box.
    virtual const CCPoint& getUnflippedOffsetPositionFromCenter() const = 0;
    // A copy; corners top left, bottom left, top right, bottom right.
    virtual ccV3F_C4B_T2F_Quad getQuad() const = 0;
    virtual bool isFlipX() const = 0;
    virtual void setFlipX(bool flip) = 0;
    virtual bool isFlipY() const = 0;
    virtual void setFlipY(bool flip) = 0;

    using Maker = CCSpriteBase* (*)(CCTextureBase* texture);
    // An autoreleased sprite showing the whole texture; null when no layer
    // registered a maker.
    static CCSpriteBase* createWithTexture(CCTextureBase* texture);
    // Null unregisters.
    static void setMaker(Maker maker);
};

}  // namespace kite
