/*
 * Builds the switch's property set: the control set's properties come first, then the single "On"
 * property over CCControlSwitch's isOn and setOn.
 */
#include "extensions/GUI/GUIProperty/CCSwitchPropertySet.h"

namespace kite {
namespace extension {

KITE_PROPERTY_ROW(OnProperty, "On", "true", kPropertyShowSwitch, kPropertyOwnLevel, true,
                  "Property to get/set control On")

CCSwitchPropertySet::CCSwitchPropertySet() = default;

void CCSwitchPropertySet::Init() {
    CCControlPropertySet::Init();
    addProperty(new OnProperty());
}

}  // namespace extension
}  // namespace kite
