// CCControlPropertySet: the properties every interface control has beyond
// those of a node (touch handling, accelerometer and keypad input, the three
// control states, colour and opacity), and the base of the sets of all
// control types (buttons, check buttons, switch, edit box, slider, scroll
// view).
//
// Two readings are not what was written, on purpose:
//   - "TouchPriority" reads the priority the layer is registered with but
//     writes the control's default priority (taken when it next registers),
//     so a written value does not read back; it is left out of written
//     layouts.
//   - "Opacity" keeps the low eight bits of the number ("300" is 44).
//
// The properties reach the node as a CCControl (touch, accelerometer and
// keypad through its CCLayer part); any other node reads "" and is left
// alone, while the node properties still work on it.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"

namespace kite {
namespace extension {

// 0 is all touches at once; any other mode reads as one by one, and any
// other text than the first sets it.
inline constexpr PropertyEnumOption kTouchModes[] = {
    {"kCCTouchesAllAtOnce", kCCTouchesAllAtOnce},
    {"kCCTouchesOneByOne", kCCTouchesOneByOne},
};
inline constexpr PropertyEnumTable kTouchModeOptions = {kTouchModes, 2, 1, kCCTouchesOneByOne};

// The control's flag, not the protocol's constant answer.
constexpr bool (CCControl::*kControlOpacityModifiesRGB)() = &CCControl::isOpacityModifyRGB;

// clang-format off
class TouchEnabledProperty : public BoolForm<CCControl, &CCLayer::isTouchEnabled, &CCLayer::setTouchEnabled> { public: TouchEnabledProperty(); KITE_MEM_POOL_DECLARE(); };
class TouchModeProperty : public EnumForm<CCControl, &CCLayer::getTouchMode, &CCLayer::setTouchMode, kTouchModeOptions> { public: TouchModeProperty(); KITE_MEM_POOL_DECLARE(); };
class TouchPriorityProperty : public IntForm<CCControl, &CCLayer::getTouchPriority, &CCControl::setDefaultTouchPriority> { public: TouchPriorityProperty(); KITE_MEM_POOL_DECLARE(); };
class AccelerometerEnabledProperty : public BoolForm<CCControl, &CCLayer::isAccelerometerEnabled, &CCLayer::setAccelerometerEnabled> { public: AccelerometerEnabledProperty(); KITE_MEM_POOL_DECLARE(); };
class KeypadEnabledProperty : public BoolForm<CCControl, &CCLayer::isKeypadEnabled, &CCLayer::setKeypadEnabled> { public: KeypadEnabledProperty(); KITE_MEM_POOL_DECLARE(); };
class HighlightedProperty : public BoolForm<CCControl, &CCControl::isHighlighted, &CCControl::setHighlighted> { public: HighlightedProperty(); KITE_MEM_POOL_DECLARE(); };
class SelectedProperty : public BoolForm<CCControl, &CCControl::isSelected, &CCControl::setSelected> { public: SelectedProperty(); KITE_MEM_POOL_DECLARE(); };
class EnabledProperty : public BoolForm<CCControl, &CCControl::isEnabled, &CCControl::setEnabled> { public: EnabledProperty(); KITE_MEM_POOL_DECLARE(); };
class ControlOpacityModifyRGBProperty : public BoolForm<CCControl, kControlOpacityModifiesRGB, &CCControl::setOpacityModifyRGB> { public: ControlOpacityModifyRGBProperty(); KITE_MEM_POOL_DECLARE(); };
class ControlColorProperty : public ColorForm<CCControl, &CCControl::getColor, &CCControl::setColor> { public: ControlColorProperty(); KITE_MEM_POOL_DECLARE(); };
class ControlOpacityProperty : public ByteForm<CCControl, &CCControl::getOpacity, &CCControl::setOpacity> { public: ControlOpacityProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCControlPropertySet : public CCNodePropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCControlPropertySet();
    // The node properties, then the eleven control properties.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
