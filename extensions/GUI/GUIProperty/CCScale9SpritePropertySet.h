// CCScale9SpritePropertySet: the nine-slice interface sprite's properties
// (preferred size, colour, opacity and the image as "resource:image"), over
// the node set: a nine-slice sprite is a plain node, without the control
// properties.
//
// "Image" starts the load of the named animation; its first frame, cut by
// the frame's segment layout, arrives frames later. A "PreferredSize" given
// before it stays the sprite's content size, while "PreferredSize" then
// reads the frame's own size. A fresh sprite reads opacity 0 (the sprite's
// own answer until its opacity is first set), which is not the default 255.
//
// The properties reach the node as a CCScale9SpriteUI; any other node (a
// plain CCScale9Sprite too) reads "" and is left alone.
#pragma once

#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"

namespace kite {
namespace extension {

// The sprite's flag, not the protocol's constant answer.
constexpr bool (CCScale9Sprite::*kScale9OpacityModifiesRGB)() = &CCScale9Sprite::isOpacityModifyRGB;

// clang-format off
class Scale9SpritePreferredSizeProperty : public SizeForm<CCScale9SpriteUI, &CCScale9Sprite::getPreferredSize, &CCScale9Sprite::setPreferredSize> { public: Scale9SpritePreferredSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class Scale9SpriteOpacityModifyRGBProperty : public BoolForm<CCScale9SpriteUI, kScale9OpacityModifiesRGB, &CCScale9Sprite::setOpacityModifyRGB> { public: Scale9SpriteOpacityModifyRGBProperty(); KITE_MEM_POOL_DECLARE(); };
class Scale9SpriteOpacityProperty : public ByteForm<CCScale9SpriteUI, &CCScale9Sprite::getOpacity, &CCScale9Sprite::setOpacity> { public: Scale9SpriteOpacityProperty(); KITE_MEM_POOL_DECLARE(); };
class Scale9SpriteColorProperty : public ColorForm<CCScale9SpriteUI, &CCScale9Sprite::getColor, &CCScale9Sprite::setColor> { public: Scale9SpriteColorProperty(); KITE_MEM_POOL_DECLARE(); };
class ImageProperty : public ImageForm<CCScale9SpriteUI, &CCUIResUser::getResName, &CCUIResUser::getImageName, &CCScale9SpriteUI::initWithResCspriteLoader> { public: ImageProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCScale9SpritePropertySet : public CCNodePropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCScale9SpritePropertySet();
    // The node properties, then the five nine-slice properties.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
