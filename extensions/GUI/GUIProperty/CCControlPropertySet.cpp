/*
 * Declares the eleven control property rows and builds the control set on top of the node set.
 * Every row is at the control level: switches for the boolean flags, options for the touch mode
 * table, and text for the priority, colour and opacity. Only "TouchPriority" has its XML column
 * false.
 */
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"

namespace kite {
namespace extension {

namespace {
// Short names for the show and class columns of the table below.
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kSwitch = kPropertyShowSwitch;
constexpr int32_t kOptions = kPropertyShowOptions;
constexpr int32_t kControl = kPropertyControlLevel;
}  // namespace

// clang-format off
//                class                            name                    default                show      class     XML    help
KITE_PROPERTY_ROW(TouchEnabledProperty,            "TouchEnabled",         "true",                kSwitch,  kControl, true,  "Property to get/set control TouchEnabled")
KITE_PROPERTY_ROW(TouchModeProperty,               "TouchMode",            "kCCTouchesAllAtOnce", kOptions, kControl, true,  "Property to get/set control TouchMode")
KITE_PROPERTY_ROW(TouchPriorityProperty,           "TouchPriority",        "0",                   kText,    kControl, false, "Property to get/set control TouchPriority")
KITE_PROPERTY_ROW(AccelerometerEnabledProperty,    "AccelerometerEnabled", "false",               kSwitch,  kControl, true,  "Property to get/set control AccelerometerEnabled")
KITE_PROPERTY_ROW(KeypadEnabledProperty,           "KeypadEnabled",        "false",               kSwitch,  kControl, true,  "Property to get/set control KeypadEnabled")
KITE_PROPERTY_ROW(HighlightedProperty,             "Highlighted",          "false",               kSwitch,  kControl, true,  "Property to get/set control Highlighted")
KITE_PROPERTY_ROW(SelectedProperty,                "Selected",             "false",               kSwitch,  kControl, true,  "Property to get/set control Selected")
KITE_PROPERTY_ROW(EnabledProperty,                 "Enabled",              "true",                kSwitch,  kControl, true,  "Property to get/set control enabled")
KITE_PROPERTY_ROW(ControlOpacityModifyRGBProperty, "OpacityModifyRGB",     "false",               kSwitch,  kControl, true,  "Property to get/set control OpacityModifyRGB")
KITE_PROPERTY_ROW(ControlColorProperty,            "Color",                "FF000000",            kText,    kControl, true,  "Property to get/set control Color")
KITE_PROPERTY_ROW(ControlOpacityProperty,          "Opacity",              "0",                   kText,    kControl, true,  "Property to get/set control Opacity")
// clang-format on

CCControlPropertySet::CCControlPropertySet() = default;

// The check button set's Init calls this first and appends its own rows after it, so that set
// starts with the node rows and then these, in this order.
void CCControlPropertySet::Init() {
    // Node rows first, then the control rows below.
    CCNodePropertySet::Init();
    addProperty(new TouchEnabledProperty());
    addProperty(new TouchModeProperty());
    // Reads the registered priority but writes the default one, with default text "0".
    addProperty(new TouchPriorityProperty());
    addProperty(new AccelerometerEnabledProperty());
    addProperty(new KeypadEnabledProperty());
    addProperty(new HighlightedProperty());
    addProperty(new SelectedProperty());
    addProperty(new EnabledProperty());
    addProperty(new ControlOpacityModifyRGBProperty());
    // Colour comes before opacity, with defaults "FF000000" and "0".
    addProperty(new ControlColorProperty());
    addProperty(new ControlOpacityProperty());
}

}  // namespace extension
}  // namespace kite
