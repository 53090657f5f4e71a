/*
 * Builds the base property set that the other sets extend: twelve rows, all at kPropertyNodeLevel,
 * each pairing a class from the header with its name, default text, show kind, XML flag and help
 * text. Init adds them and calls no other Init; each derived set calls this one before adding its
 * own.
 */
#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"

namespace kite {
namespace extension {

namespace {
// kNode marks every row in this table; the edit box, label, nine-slice and scroll view rows use
// kPropertyOwnLevel instead.
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kSwitch = kPropertyShowSwitch;
constexpr int32_t kNode = kPropertyNodeLevel;
}  // namespace

// clang-format off
//                class                      name                 default                   show     class  XML   help
KITE_PROPERTY_ROW(ZorderProperty,            "Zorder",            "0",                      kText,   kNode, true, "Property to get/set control Zorder")
KITE_PROPERTY_ROW(ScaleXProperty,            "ScaleX",            "1.000000",               kText,   kNode, true, "Property to get/set control ScaleX")
KITE_PROPERTY_ROW(ScaleYProperty,            "ScaleY",            "1.000000",               kText,   kNode, true, "Property to get/set control ScaleY")
KITE_PROPERTY_ROW(PositionProperty,          "Position",          "{0.000000, 0.000000}",   kText,   kNode, true, "Property to get/set control Position")
KITE_PROPERTY_ROW(SkewXProperty,             "SkewX",             "0.000000",               kText,   kNode, true, "Property to get/set control SkewX")
KITE_PROPERTY_ROW(SkewYProperty,             "SkewY",             "0.000000",               kText,   kNode, true, "Property to get/set control SkewY")
KITE_PROPERTY_ROW(IgnoreAnchorPointProperty, "IgnoreAnchorPoint", "false",                  kSwitch, kNode, true, "Property to get/set control IgnoreAnchorPoint")
KITE_PROPERTY_ROW(AnchorPointProperty,       "AnchorPoint",       "{0.500000, 0.500000}",   kText,   kNode, true, "Property to get/set control AnchorPoint")
KITE_PROPERTY_ROW(ContentSizeProperty,       "ContentSize",       "",                       kText,   kNode, true, "Property to get/set control ContentSize")
KITE_PROPERTY_ROW(VisibleProperty,           "Visible",           "true",                   kSwitch, kNode, true, "Property to get/set control Visible")
KITE_PROPERTY_ROW(RotationXProperty,         "RotationX",         "0.000000",               kText,   kNode, true, "Property to get/set control RotationX")
KITE_PROPERTY_ROW(RotationYProperty,         "RotationY",         "0.000000",               kText,   kNode, true, "Property to get/set control RotationY")
// clang-format on

CCNodePropertySet::CCNodePropertySet() = default;

// One call per row. Derived sets reach these through their own Init calling this one first, so a
// row added here appears in every derived set too.
void CCNodePropertySet::Init() {
    // Float defaults are written with six decimals ("1.000000", "{0.500000, 0.500000}"), Zorder's
    // "0" is an integer text, and IgnoreAnchorPoint and Visible take "false" and "true".
    addProperty(new ZorderProperty());
    addProperty(new ScaleXProperty());
    addProperty(new ScaleYProperty());
    addProperty(new PositionProperty());
    addProperty(new SkewXProperty());
    addProperty(new SkewYProperty());
    addProperty(new IgnoreAnchorPointProperty());
    addProperty(new AnchorPointProperty());
    addProperty(new ContentSizeProperty());
    addProperty(new VisibleProperty());
    addProperty(new RotationXProperty());
    addProperty(new RotationYProperty());
}

}  // namespace extension
}  // namespace kite
