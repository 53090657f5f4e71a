/*
 * Builds the text label's property set over the node set, not the control set. The table gives
 * each of the fifteen label property classes its row: name, default text, show kind, level, XML
 * flag and help text. Init then adds the node properties and one instance of each label class in
 * table order. kSwitch marks the two enable flags and kOptions the two alignments, which list
 * their option texts.
 */
#include "extensions/GUI/GUIProperty/CCLabelTTFPropertySet.h"

namespace kite {
namespace extension {

namespace {
// Short aliases keep the table columns aligned; every label row is kOwn, while the node set's rows
// are kNode.
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kSwitch = kPropertyShowSwitch;
constexpr int32_t kOptions = kPropertyShowOptions;
constexpr int32_t kOwn = kPropertyOwnLevel;
}  // namespace

// clang-format off
//                class                        name                   default                        show      class XML   help
KITE_PROPERTY_ROW(StringProperty,              "String",              " ",                           kText,    kOwn, true, "Property to get/set control String")
KITE_PROPERTY_ROW(HorizontalAlignmentProperty, "HorizontalAlignment", "kCCTextAlignmentLeft",        kOptions, kOwn, true, "Property to get/set control HorizontalAlignment")
KITE_PROPERTY_ROW(VerticalAlignmentProperty,   "VerticalAlignment",   "kCCVerticalTextAlignmentTop", kOptions, kOwn, true, "Property to get/set control VerticalAlignment")
KITE_PROPERTY_ROW(DimensionsProperty,          "Dimensions",          "{0.000000, 0.000000}",        kText,    kOwn, true, "Property to get/set control Dimensions")
KITE_PROPERTY_ROW(FontNameProperty,            "FontName",            "",                            kText,    kOwn, true, "Property to get/set control FontName")
KITE_PROPERTY_ROW(FontSizeProperty,            "FontSize",            "",                            kText,    kOwn, true, "Property to get/set control FontSize")
KITE_PROPERTY_ROW(FontColorProperty,           "FontColor",           "#FFFFFF",                     kText,    kOwn, true, "Property to get/set control FontColor")
KITE_PROPERTY_ROW(FontWeightProperty,          "FontWeight",          "400",                         kText,    kOwn, true, "Property to set font weight")
KITE_PROPERTY_ROW(ShadowEnableProperty,        "ShadowEnable",        "true",                        kSwitch,  kOwn, true, "shadow")
KITE_PROPERTY_ROW(ShadowColorProperty,         "ShadowColor",         "00001A5D",                    kText,    kOwn, true, "shadow color")
KITE_PROPERTY_ROW(ShadowSizeProperty,          "ShadowSize",          "1",                           kText,    kOwn, true, "shadow size")
KITE_PROPERTY_ROW(ShadowOpacityProperty,       "ShadowOpacity",       "1",                           kText,    kOwn, true, "shadow opacity")
KITE_PROPERTY_ROW(StrokeEnableProperty,        "StrokeEnable",        "false",                       kSwitch,  kOwn, true, "stroke")
KITE_PROPERTY_ROW(StrokeColorProperty,         "StrokeColor",         "00001A5D",                    kText,    kOwn, true, "stroke color")
KITE_PROPERTY_ROW(StrokeSizeProperty,          "StrokeSize",          "1",                           kText,    kOwn, true, "stroke size")
// clang-format on

CCLabelTTFPropertySet::CCLabelTTFPropertySet() = default;

// The base Init runs first so the label set also carries the twelve node properties; without it
// only the label properties would be listed.
void CCLabelTTFPropertySet::Init() {
    CCNodePropertySet::Init();
    // The default String is a single space, a text of spaces only, so with it an enabled shadow or
    // stroke stays a stored flag until a render gives the label a real text.
    addProperty(new StringProperty());
    addProperty(new HorizontalAlignmentProperty());
    addProperty(new VerticalAlignmentProperty());
    addProperty(new DimensionsProperty());
    addProperty(new FontNameProperty());
    addProperty(new FontSizeProperty());
    addProperty(new FontColorProperty());
    addProperty(new FontWeightProperty());
    // Shadow defaults to on and stroke to off; each enable property is added ahead of its colour
    // and size properties.
    addProperty(new ShadowEnableProperty());
    addProperty(new ShadowColorProperty());
    addProperty(new ShadowSizeProperty());
    addProperty(new ShadowOpacityProperty());
    addProperty(new StrokeEnableProperty());
    addProperty(new StrokeColorProperty());
    addProperty(new StrokeSizeProperty());
}

}  // namespace extension
}  // namespace kite
