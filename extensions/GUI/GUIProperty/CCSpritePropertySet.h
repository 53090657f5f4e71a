// CCSpritePropertySet: the interface sprite's properties (flips, colour,
// opacity, and the image as "resource:image"), over the node set: a sprite
// is a plain node, without the control properties.
//
// "Color" reads the colour last set, not the one premultiplied by the
// opacity. "Image" reads ":" on a sprite that was never given one, and its
// set only starts the load: the names read back at once, the picture shows
// frames later. A resource name of one character records the names but
// loads nothing.
//
// The properties reach the node as a CCSpriteUI; any other node (a plain
// CCSprite too) reads "" and is left alone.
#pragma once

#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"
#include "kite/sprite_nodes/CCSpriteUI.h"

namespace kite {
namespace extension {

// The sprite's flag, not the protocol's constant answer.
constexpr bool (CCSprite::*kSpriteOpacityModifiesRGB)() = &CCSprite::isOpacityModifyRGB;

// clang-format off
class FlipXProperty : public BoolForm<CCSpriteUI, &CCSprite::isFlipX, &CCSprite::setFlipX> { public: FlipXProperty(); KITE_MEM_POOL_DECLARE(); };
class FlipYProperty : public BoolForm<CCSpriteUI, &CCSprite::isFlipY, &CCSprite::setFlipY> { public: FlipYProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteOpacityModifyRGBProperty : public BoolForm<CCSpriteUI, kSpriteOpacityModifiesRGB, &CCSprite::setOpacityModifyRGB> { public: SpriteOpacityModifyRGBProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteColorProperty : public ColorForm<CCSpriteUI, &CCSprite::getColor, &CCSprite::setColor> { public: SpriteColorProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteOpacityProperty : public ByteForm<CCSpriteUI, &CCSprite::getOpacity, &CCSprite::setOpacity> { public: SpriteOpacityProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteImageProperty : public ImageForm<CCSpriteUI, &CCUIResUser::getResName, &CCUIResUser::getImageName, &CCSpriteUI::initWithResCspriteLoader> { public: SpriteImageProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCSpritePropertySet : public CCNodePropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCSpritePropertySet();
    // The node properties, then the six sprite properties.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
