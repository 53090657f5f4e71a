// CCSwitchPropertySet: the switch's on/off value, over the control set.
//
// "On" reads the switch's flag, which changes at once; the thumb slides to
// its end over the switch's slide time, and value-changed goes out on
// every set, also when the switch already was in that position. A text that
// reads as no bool turns the switch off.
//
// The property reaches the node as a CCControlSwitch; any other node reads
// "" and is left alone.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"

namespace kite {
namespace extension {

// clang-format off
class OnProperty : public BoolForm<CCControlSwitch, &CCControlSwitch::isOn, SetterOf(&CCControlSwitch::setOn)> { public: OnProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCSwitchPropertySet : public CCControlPropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCSwitchPropertySet();
    // The node and control properties, then "On".
    void Init() override;
};

}  // namespace extension
}  // namespace kite
