#include "extensions/GUI/GUIProperty/CCSpritePropertySet.h"

namespace kite {
namespace extension {

namespace {
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kSwitch = kPropertyShowSwitch;
constexpr int32_t kImage = kPropertyShowImage;
constexpr int32_t kOwn = kPropertyOwnLevel;
}  // namespace

// clang-format off
//                class                           name                default     show     class XML   help
KITE_PROPERTY_ROW(FlipXProperty,                  "FlipX",            "false",    kSwitch, kOwn, true, "Property to get/set control FlipX")
KITE_PROPERTY_ROW(FlipYProperty,                  "FlipY",            "false",    kSwitch, kOwn, true, "Property to get/set control FlipY")
KITE_PROPERTY_ROW(SpriteOpacityModifyRGBProperty, "OpacityModifyRGB", "false",    kSwitch, kOwn, true, "Property to get/set control OpacityModifyRGB")
KITE_PROPERTY_ROW(SpriteColorProperty,            "Color",            "FFFFFFFF", kText,   kOwn, true, "Property to get/set control Color")
KITE_PROPERTY_ROW(SpriteOpacityProperty,          "Opacity",          "255",      kText,   kOwn, true, "Property to get/set control Opacity")
KITE_PROPERTY_ROW(SpriteImageProperty,            "Image",            "",         kImage,  kOwn, true, "Property to get/set control Image")
// clang-format on

CCSpritePropertySet::CCSpritePropertySet() = default;

void CCSpritePropertySet::Init() {
    CCNodePropertySet::Init();
    addProperty(new FlipXProperty());
    addProperty(new FlipYProperty());
    addProperty(new SpriteOpacityModifyRGBProperty());
    addProperty(new SpriteColorProperty());
    addProperty(new SpriteOpacityProperty());
    addProperty(new SpriteImageProperty());
    // Turning the switch off keeps the colour premultiplied by the opacity
    // so far, which "Color" then reads: written first, the colour and the
    // opacity are applied under the switch they were read under.
    writeFirst("OpacityModifyRGB");
}

}  // namespace extension
}  // namespace kite
