// CCEditboxPropertySet: the edit box's entered text, placeholder, input
// mode, input flag, return key and maximum length, over the control set.
//
// The three enumerations read as their constant names and take either the
// decimal number of the value ("6") or its constant name
// ("kEditBoxInputModeSingleLine"), so a layout written from a screen reads
// back the same. Any other text is read for a leading number (0 when it
// has none). A number without a name is handed to the box as it is and
// reads as that number. "MaxLength" keeps what
// the integer scan makes of its text: the default "4294967295" wraps to -1,
// which the box takes as no limit, like 0.
//
// "Text" reads what the host's text field holds now (the user may have
// typed since it was set).
//
// The properties reach the node as a CCEditBox; any other node reads ""
// and is left alone.
#pragma once

#include <string>
#include <vector>

#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"
#include "extensions/GUI/GUIProperty/PropertyForms.h"

namespace kite {
namespace extension {

// An edit box enumeration, listed by name: get gives the name of the value
// at its index in `Names` (the decimal number for a value without a name);
// set takes a name for its index and any other text for its leading
// integer, which it hands to the setter without a range check.
template <auto Get, auto Set, const char* const* Names, size_t Count>
class EditBoxEnumForm : public Property {
public:
    using Form = EditBoxEnumForm;
    explicit EditBoxEnumForm(const PropertyRow& row) : Property(row) {}
    std::vector<std::string> getOptionSelect() const override { return std::vector<std::string>(Names, Names + Count); }
    std::string get(CCNode* node) const override {
        CCEditBox* box = PropertyTarget<CCEditBox>(node);
        if (!box) return std::string();
        const int value = static_cast<int>(PropertyRead<Get>(box));
        return value >= 0 && static_cast<size_t>(value) < Count ? std::string(Names[value]) : std::to_string(value);
    }
    void set(CCNode* node, const std::string& value) const override {
        using Param = typename PropertySetterValue<decltype(Set)>::type;
        CCEditBox* box = PropertyTarget<CCEditBox>(node);
        if (!box) return;
        int number = StrConv::parseInt(value, 0);
        for (size_t i = 0; i < Count; ++i)
            if (value == Names[i]) number = static_cast<int>(i);
        PropertyWrite<Set>(box, static_cast<Param>(number));
    }
};

inline constexpr const char* kEditBoxInputModeNames[] = {
    "kEditBoxInputModeAny",         "kEditBoxInputModeEmailAddr", "kEditBoxInputModeNumeric",
    "kEditBoxInputModePhoneNumber", "kEditBoxInputModeUrl",       "kEditBoxInputModeDecimal",
    "kEditBoxInputModeSingleLine",
};
inline constexpr const char* kEditBoxInputFlagNames[] = {
    "kEditBoxInputFlagPassword",
    "kEditBoxInputFlagSensitive",
    "kEditBoxInputFlagInitialCapsWord",
    "kEditBoxInputFlagInitialCapsSentence",
    "kEditBoxInputFlagInitialCapsAllCharacters",
};
inline constexpr const char* kKeyboardReturnTypeNames[] = {
    "kKeyboardReturnTypeDefault", "kKeyboardReturnTypeDone", "kKeyboardReturnTypeSend",
    "kKeyboardReturnTypeSearch",  "kKeyboardReturnTypeGo",
};

// clang-format off
class EditBoxTextProperty : public TextForm<CCEditBox, &CCEditBox::getText, &CCEditBox::setText> { public: EditBoxTextProperty(); KITE_MEM_POOL_DECLARE(); };
class PlaceHolderProperty : public TextForm<CCEditBox, &CCEditBox::getPlaceHolder, &CCEditBox::setPlaceHolder> { public: PlaceHolderProperty(); KITE_MEM_POOL_DECLARE(); };
class InputFlagProperty : public EditBoxEnumForm<&CCEditBox::getInputFlag, &CCEditBox::setInputFlag, kEditBoxInputFlagNames, 5> { public: InputFlagProperty(); KITE_MEM_POOL_DECLARE(); };
class InputModeProperty : public EditBoxEnumForm<&CCEditBox::getInputMode, &CCEditBox::setInputMode, kEditBoxInputModeNames, 7> { public: InputModeProperty(); KITE_MEM_POOL_DECLARE(); };
class ReturnTypeProperty : public EditBoxEnumForm<&CCEditBox::getReturnType, &CCEditBox::setReturnType, kKeyboardReturnTypeNames, 5> { public: ReturnTypeProperty(); KITE_MEM_POOL_DECLARE(); };
class MaxLengthProperty : public IntForm<CCEditBox, &CCEditBox::getMaxLength, &CCEditBox::setMaxLength> { public: MaxLengthProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCEditboxPropertySet : public CCControlPropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCEditboxPropertySet();
    // The node and control properties, then the six edit box ones.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
