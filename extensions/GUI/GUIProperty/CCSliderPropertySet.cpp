/*
 * Gives each of the slider's eight property classes its name, default text, editor kind, level and
 * help line through one row apiece. Init then adds them to the set after the node and control
 * properties.
 */
#include "extensions/GUI/GUIProperty/CCSliderPropertySet.h"

namespace kite {
namespace extension {

namespace {
// Short names for the editor kinds and the level. They are local to this file and keep each row on
// one line.
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kImage = kPropertyShowImage;
constexpr int32_t kOwn = kPropertyOwnLevel;
}  // namespace

// clang-format off
KITE_PROPERTY_ROW(ValueProperty,               "Value",               "0.000000", kText,  kOwn, true, "Property to get/set control Value")
KITE_PROPERTY_ROW(MaximumValueProperty,        "MaximumValue",        "1.000000", kText,  kOwn, true, "Property to get/set control MaximumValue")
KITE_PROPERTY_ROW(MinimumValueProperty,        "MinimumValue",        "0.000000", kText,  kOwn, true, "Property to get/set control MinimumValue")
KITE_PROPERTY_ROW(MaximumAllowedValueProperty, "MaximumAllowedValue", "1.000000", kText,  kOwn, true, "Property to get/set control MaximumAllowedValue")
KITE_PROPERTY_ROW(MinimumAllowedValueProperty, "MinimumAllowedValue", "0.000000", kText,  kOwn, true, "Property to get/set control MinimumAllowedValue")
KITE_PROPERTY_ROW(ThumbSpriteProperty,         "ThumbSprite",         "",         kImage, kOwn, true, "Property to get/set control ThumbSprite")
KITE_PROPERTY_ROW(ProgressSpriteProperty,      "ProgressSprite",      "",         kImage, kOwn, true, "Property to get/set control ProgressSprite")
KITE_PROPERTY_ROW(BackgroundSpriteProperty,    "BackgroundSprite",    "",         kImage, kOwn, true, "Property to get/set control BackgroundSprite")
// clang-format on

CCSliderPropertySet::CCSliderPropertySet() = default;

void CCSliderPropertySet::Init() {
    // The base set goes first, so the node and control properties come ahead of the slider's.
    CCControlPropertySet::Init();
    // The value and its two ranges take number texts with six decimals, as the defaults "0.000000"
    // and "1.000000" show.
    addProperty(new ValueProperty());
    addProperty(new MaximumValueProperty());
    addProperty(new MinimumValueProperty());
    addProperty(new MaximumAllowedValueProperty());
    addProperty(new MinimumAllowedValueProperty());
    // The three pictures default to "", the text a fresh slider reads for each, so their defaults
    // agree with an untouched slider.
    addProperty(new ThumbSpriteProperty());
    addProperty(new ProgressSpriteProperty());
    addProperty(new BackgroundSpriteProperty());
}

}  // namespace extension
}  // namespace kite
