/*
 * Builds the nine-slice sprite's property set over the node set, with five rows of its own. Image
 * is the only row shown as kImage; the other four are free text.
 */
#include "extensions/GUI/GUIProperty/CCScale9SpritePropertySet.h"

namespace kite {
namespace extension {

namespace {
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kImage = kPropertyShowImage;
// kOwn marks all five rows, setting them apart from the node rows, which kNode marks.
constexpr int32_t kOwn = kPropertyOwnLevel;
}  // namespace

// The bool "OpacityModifyRGB" is free text here, unlike the control's.
// clang-format off
//                class                                 name                default     show    class XML   help
KITE_PROPERTY_ROW(Scale9SpritePreferredSizeProperty,    "PreferredSize",    "",         kText,  kOwn, true, "Property to get/set control PreferredSize")
KITE_PROPERTY_ROW(Scale9SpriteOpacityModifyRGBProperty, "OpacityModifyRGB", "false",    kText,  kOwn, true, "Property to get/set control OpacityModifyRGB")
KITE_PROPERTY_ROW(Scale9SpriteOpacityProperty,          "Opacity",          "255",      kText,  kOwn, true, "Property to get/set control Opacity")
KITE_PROPERTY_ROW(Scale9SpriteColorProperty,            "Color",            "FFFFFFFF", kText,  kOwn, true, "Property to get/set control Color")
KITE_PROPERTY_ROW(ImageProperty,                        "Image",            "",         kImage, kOwn, true, "Property to get/set control Image")
// clang-format on

CCScale9SpritePropertySet::CCScale9SpritePropertySet() = default;

// The node properties come first from the base Init, and Image is added last, after the size,
// opacity and colour rows. A new property therefore needs both a row and a call here.
void CCScale9SpritePropertySet::Init() {
    CCNodePropertySet::Init();
    addProperty(new Scale9SpritePreferredSizeProperty());
    addProperty(new Scale9SpriteOpacityModifyRGBProperty());
    addProperty(new Scale9SpriteOpacityProperty());
    addProperty(new Scale9SpriteColorProperty());
    addProperty(new ImageProperty());
}

}  // namespace extension
}  // namespace kite
