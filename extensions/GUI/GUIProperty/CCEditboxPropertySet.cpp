/*
 * Builds the edit box property set over the control set. Each KITE_PROPERTY_ROW line pairs a
 * property class with its name, default text, show kind, level, XML flag and help text. Init adds
 * one instance of each class, so a new row also needs its own addProperty line.
 */
#include "extensions/GUI/GUIProperty/CCEditboxPropertySet.h"

namespace kite {
namespace extension {

namespace {
// The option defaults below are names from the header's lists, so a box holding that value reads
// back exactly its default text.
constexpr int32_t kText = kPropertyShowText;
constexpr int32_t kOptions = kPropertyShowOptions;
constexpr int32_t kOwn = kPropertyOwnLevel;
}  // namespace

// clang-format off
KITE_PROPERTY_ROW(EditBoxTextProperty, "Text",        "",                                          kText,    kOwn, true, "Property to get/set control Text")
KITE_PROPERTY_ROW(PlaceHolderProperty, "PlaceHolder", "",                                          kText,    kOwn, true, "Property to get/set control PlaceHolder")
KITE_PROPERTY_ROW(InputFlagProperty,   "InputFlag",   "kEditBoxInputFlagInitialCapsAllCharacters", kOptions, kOwn, true, "Property to get/set control InputFlag")
KITE_PROPERTY_ROW(InputModeProperty,   "InputMode",   "kEditBoxInputModeSingleLine",               kOptions, kOwn, true, "Property to get/set control InputMode")
KITE_PROPERTY_ROW(ReturnTypeProperty,  "ReturnType",  "kKeyboardReturnTypeDefault",                kOptions, kOwn, true, "Property to get/set control ReturnType")
KITE_PROPERTY_ROW(MaxLengthProperty,   "MaxLength",   "4294967295",                                kText,    kOwn, true, "Property to get/set control MaxLength")
// clang-format on

CCEditboxPropertySet::CCEditboxPropertySet() = default;

// The base Init must run first: it adds the node and control properties, and without it the set
// would hold only these six.
void CCEditboxPropertySet::Init() {
    CCControlPropertySet::Init();
    addProperty(new EditBoxTextProperty());
    addProperty(new PlaceHolderProperty());
    addProperty(new InputFlagProperty());
    addProperty(new InputModeProperty());
    addProperty(new ReturnTypeProperty());
    addProperty(new MaxLengthProperty());
}

}  // namespace extension
}  // namespace kite
