// The value forms: one template per kind of value text, over the node
// class, its getter and its setter. A concrete property is a one-line class
// over one of them, and its row (name, help, default, flags) is one line of
// its set's table:
//
//   // header
//   class ZorderProperty : public IntForm<CCNode, &CCNode::getZOrder, &CCNode::setZOrder> {
//   public: ZorderProperty(); KITE_MEM_POOL_DECLARE(); };
//   // source: class, name, default, show type, class type, write to XML, help
//   KITE_PROPERTY_ROW(ZorderProperty, "Zorder", "0", kPropertyShowText, kPropertyNodeLevel, true,
//                     "Property to get/set control Zorder")
//
// Each form writes with the engine's conversions and parses with their
// fixed fallbacks, and calls the setter once: no range check, no comparison
// with the current value, no log line. What the setter does with an equal or
// odd value is the node's own behaviour.
//
//   form      get                         set (unreadable text gives)
//   bool      "true" / "false"            prefix test, case folded: true, yes, 1 / false, no, 0 (false)
//   int       "%d"                        leading "%d" number (0)
//   byte      "%d"                        leading "%d" number, its low eight bits (0)
//   unsigned  "%u"                        leading "%u" number (0)
//   float     "%f", six decimals          leading "%f" number (0)
//   point     "{%f, %f}"                  "{x, y}" (0, 0)
//   size      "{%f, %f}"                  "{w, h}" (0, 0)
//   colour    "FF" + six hex digits       up to eight hex digits, alpha ignored (black)
//   enum      the value's option text     the option of that exact text (the table's fallback)
//   text      the text, unchanged         the text, unchanged
//   image     "res:image"                 exactly two pieces split at ':' (nothing applied)
//
// A getter or setter is a member function of the node, or a function
// taking the node first: the latter adapts a setter whose extra arguments
// the property fixes (a label's update flag, say).
//
// The node reaches a property as a CCNode. A form over a narrower class
// looks for it with dynamic_cast and treats another node as none at all: get
// gives "" and set does nothing, as for a null node.
#pragma once

#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "extensions/GUI/GUIProperty/Property.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/support/StrConv.h"

namespace kite {
namespace extension {

// Defines the row's class constructor: the form's base with the row's
// texts, flag and codes.
#define KITE_PROPERTY_ROW(Class, name, defaultText, showType, classType, writeXml, help) \
    Class::Class() : Form(::kite::extension::PropertyRow{name, help, defaultText, writeXml, showType, classType}) {}

// Picks the overload of a getter that takes no argument, or of a setter
// that takes one, for a form over a node whose accessors are overloaded:
//   using NodePositionForm = PointForm<CCNode, GetterOf(&CCNode::getPosition), SetterOf(&CCNode::setPosition)>;
template <class R, class C>
constexpr auto GetterOf(R (C::*get)() const) {
    return get;
}
template <class R, class C>
constexpr auto GetterOf(R (C::*get)()) {
    return get;
}
template <class A, class C>
constexpr auto SetterOf(void (C::*set)(A)) {
    return set;
}

// The node as the form's class, or null.
template <class Node>
Node* PropertyTarget(CCNode* node) {
    if constexpr (std::is_same_v<Node, CCNode>) {
        return node;
    } else {
        return dynamic_cast<Node*>(node);
    }
}

// Reads with a getter: a member function, or a function of the node.
template <auto Get, class Node>
decltype(auto) PropertyRead(Node* target) {
    if constexpr (std::is_member_function_pointer_v<decltype(Get)>) {
        return (target->*Get)();
    } else {
        return Get(target);
    }
}

// Writes with a setter: a member function, or a function of the node and
// the values.
template <auto Set, class Node, class... Values>
void PropertyWrite(Node* target, Values&&... values) {
    if constexpr (std::is_member_function_pointer_v<decltype(Set)>) {
        (target->*Set)(std::forward<Values>(values)...);
    } else {
        Set(target, std::forward<Values>(values)...);
    }
}

// The value type a one-value setter takes.
template <class Setter>
struct PropertySetterValue;
template <class R, class C, class A>
struct PropertySetterValue<R (C::*)(A)> {
    using type = std::decay_t<A>;
};
template <class R, class N, class A>
struct PropertySetterValue<R (*)(N*, A)> {
    using type = std::decay_t<A>;
};

// A text handed to a setter that takes either a std::string or a C string.
class PropertyText {
public:
    explicit PropertyText(const std::string& text) : m_text(text) {}
    operator const std::string&() const { return m_text; }
    operator const char*() const { return m_text.c_str(); }

private:
    const std::string& m_text;
};

// What the text getters return, as text: a null C string is "".
inline std::string PropertyTextOf(const char* text) { return text ? text : ""; }
inline const std::string& PropertyTextOf(const std::string& text) { return text; }

// The image form's reading: true, with both names, when the text splits at
// ':' into exactly two pieces. Runs of ':' count as one and empty pieces at
// either end are dropped, so "a::b" is "a" and "b", while "", ":", "a:",
// ":b" and "a:b:c" give false.
bool SplitImageText(const std::string& text, std::string* resName, std::string* imageName);

template <class Node, auto Get, auto Set>
class BoolForm : public Property {
public:
    using Form = BoolForm;
    explicit BoolForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        return target ? StrConv::toString(static_cast<bool>(PropertyRead<Get>(target)), false) : std::string();
    }
    void set(CCNode* node, const std::string& value) const override {
        if (Node* target = PropertyTarget<Node>(node)) PropertyWrite<Set>(target, StrConv::parseBool(value, false));
    }
};

template <class Node, auto Get, auto Set>
class IntForm : public Property {
public:
    using Form = IntForm;
    explicit IntForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        return target ? StrConv::toString(static_cast<int>(PropertyRead<Get>(target)), 0, ' ') : std::string();
    }
    void set(CCNode* node, const std::string& value) const override {
        if (Node* target = PropertyTarget<Node>(node)) PropertyWrite<Set>(target, StrConv::parseInt(value, 0));
    }
};

// An opacity and the like: read as an int, written with the low eight
// bits of the int parsed ("300" gives 44, "-1" gives 255).
template <class Node, auto Get, auto Set>
class ByteForm : public Property {
public:
    using Form = ByteForm;
    explicit ByteForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        return target ? StrConv::toString(static_cast<int>(PropertyRead<Get>(target)), 0, ' ') : std::string();
    }
    void set(CCNode* node, const std::string& value) const override {
        if (Node* target = PropertyTarget<Node>(node))
            PropertyWrite<Set>(target, static_cast<unsigned char>(StrConv::parseInt(value, 0) & 0xFF));
    }
};

template <class Node, auto Get, auto Set>
class UnsignedForm : public Property {
public:
    using Form = UnsignedForm;
    explicit UnsignedForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        return target ? StrConv::toString(static_cast<unsigned int>(PropertyRead<Get>(target)), 0, ' ') : std::string();
    }
    void set(CCNode* node, const std::string& value) const override {
        if (Node* target = PropertyTarget<Node>(node)) PropertyWrite<Set>(target, StrConv::parseUnsignedInt(value, 0));
    }
};

template <class Node, auto Get, auto Set>
class FloatForm : public Property {
public:
    using Form = FloatForm;
    explicit FloatForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        return target ? StrConv::toString(static_cast<float>(PropertyRead<Get>(target)), 6, 0, ' ') : std::string();
    }
    void set(CCNode* node, const std::string& value) const override {
        if (Node* target = PropertyTarget<Node>(node)) PropertyWrite<Set>(target, StrConv::parseReal(value, 0));
    }
};

template <class Node, auto Get, auto Set>
class PointForm : public Property {
public:
    using Form = PointForm;
    explicit PointForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        return target ? CCPointToString(PropertyRead<Get>(target)) : std::string();
    }
    void set(CCNode* node, const std::string& value) const override {
        if (Node* target = PropertyTarget<Node>(node)) PropertyWrite<Set>(target, CCPointFromString(value.c_str()));
    }
};

template <class Node, auto Get, auto Set>
class SizeForm : public Property {
public:
    using Form = SizeForm;
    explicit SizeForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        return target ? CCSizeToString(PropertyRead<Get>(target)) : std::string();
    }
    void set(CCNode* node, const std::string& value) const override {
        if (Node* target = PropertyTarget<Node>(node)) PropertyWrite<Set>(target, CCSizeFromString(value.c_str()));
    }
};

template <class Node, auto Get, auto Set>
class ColorForm : public Property {
public:
    using Form = ColorForm;
    explicit ColorForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        return target ? CCColor3BToString(PropertyRead<Get>(target)) : std::string();
    }
    void set(CCNode* node, const std::string& value) const override {
        if (Node* target = PropertyTarget<Node>(node)) PropertyWrite<Set>(target, CCColor3BFromString(value.c_str()));
    }
};

// An enumeration's texts and values. get gives the text of the first option
// holding the node's value, else the text of option `unlistedValue`; set
// takes the value of the option whose text equals the whole text (case and
// spaces count), else `unknownText`. A strict table has neither fallback:
// an unlisted value reads "" and an unknown text changes nothing.
struct PropertyEnumOption {
    const char* text;
    int value;
};
struct PropertyEnumTable {
    const PropertyEnumOption* options;
    size_t count;
    size_t unlistedValue;
    int unknownText;
    bool strict = false;
};

template <class Node, auto Get, auto Set, const PropertyEnumTable& Table>
class EnumForm : public Property {
    static_assert(Table.count > 0 && (Table.strict || Table.unlistedValue < Table.count),
                  "an enumeration needs its options");

public:
    using Form = EnumForm;
    explicit EnumForm(const PropertyRow& row) : Property(row) {}
    std::vector<std::string> getOptionSelect() const override {
        std::vector<std::string> texts;
        for (size_t i = 0; i < Table.count; ++i) texts.emplace_back(Table.options[i].text);
        return texts;
    }
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        if (!target) return std::string();
        const int value = static_cast<int>(PropertyRead<Get>(target));
        for (size_t i = 0; i < Table.count; ++i)
            if (Table.options[i].value == value) return Table.options[i].text;
        return Table.strict ? std::string() : std::string(Table.options[Table.unlistedValue].text);
    }
    void set(CCNode* node, const std::string& value) const override {
        Node* target = PropertyTarget<Node>(node);
        if (!target) return;
        int chosen = Table.unknownText;
        bool found = false;
        for (size_t i = 0; i < Table.count && !found; ++i) {
            if (value == Table.options[i].text) {
                chosen = Table.options[i].value;
                found = true;
            }
        }
        if (!found && Table.strict) return;
        using Param = typename PropertySetterValue<decltype(Set)>::type;
        PropertyWrite<Set>(target, static_cast<Param>(chosen));
    }
};

template <class Node, auto Get, auto Set>
class TextForm : public Property {
public:
    using Form = TextForm;
    explicit TextForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        return target ? std::string(PropertyTextOf(PropertyRead<Get>(target))) : std::string();
    }
    void set(CCNode* node, const std::string& value) const override {
        if (Node* target = PropertyTarget<Node>(node)) PropertyWrite<Set>(target, PropertyText(value));
    }
};

// GetRes and GetImage give the two names; Set takes both.
template <class Node, auto GetRes, auto GetImage, auto Set>
class ImageForm : public Property {
public:
    using Form = ImageForm;
    explicit ImageForm(const PropertyRow& row) : Property(row) {}
    std::string get(CCNode* node) const override {
        Node* target = PropertyTarget<Node>(node);
        if (!target) return std::string();
        return PropertyTextOf(PropertyRead<GetRes>(target)) + ":" + PropertyTextOf(PropertyRead<GetImage>(target));
    }
    void set(CCNode* node, const std::string& value) const override {
        Node* target = PropertyTarget<Node>(node);
        std::string resName, imageName;
        if (target && SplitImageText(value, &resName, &imageName))
            PropertyWrite<Set>(target, PropertyText(resName), PropertyText(imageName));
    }
};

}  // namespace extension
}  // namespace kite
