// Property: one setting of one kind of node, read and written as text.
//
// An interface layout describes a control as name and value-text pairs; a
// property turns one such pair into a call on the node (set) and the node's
// current value back into text (get). A property keeps no node: every call
// is handed the node it works on. Beside its name it carries what a layout
// editor or writer wants to know: a help line, the text of the control's
// initial value (compared by isDefault), whether it belongs in a written
// layout, two display codes and, for enumerations, the allowed texts.
//
// The concrete properties are one-line classes over the value-form
// templates of PropertyForms.h; each takes its objects from a pool of its
// own. Main thread only (the pools have no lock).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"

namespace kite {

class CCNode;

namespace extension {

// What an editor shows for the value.
enum PropertyShowType : int32_t {
    kPropertyShowText = 0,     // free text entry
    kPropertyShowSwitch = 1,   // on/off switch (bool)
    kPropertyShowOptions = 2,  // choice from getOptionSelect (enum)
    kPropertyShowImage = 3,    // image picker
};

// Which level of the control class tree a property belongs to.
enum PropertyClassType : int32_t {
    kPropertyNodeLevel = 0,     // every node
    kPropertyControlLevel = 1,  // every control
    kPropertyOwnLevel = 2,      // the control type's own
};

// The fixed description of one property class: a row of its set's table.
struct PropertyRow {
    const char* name;
    const char* help;
    const char* defaultText;
    bool writeXml;
    int32_t showType;
    int32_t classType;
};

class Property {
public:
    KITE_MEM_POOL_DECLARE();

    // Copies the texts; both display codes start at 0.
    Property(const std::string& name, const std::string& help, const std::string& defaultText, bool writeXml);
    // The texts and flag of the row, and its display codes.
    explicit Property(const PropertyRow& row);
    Property(const Property&) = delete;
    Property& operator=(const Property&) = delete;

    virtual ~Property();
    virtual int32_t getShowType() const;
    virtual int32_t getClassType() const;
    // The allowed texts of an enumeration, in their fixed order; empty for
    // every other form.
    virtual std::vector<std::string> getOptionSelect() const;
    // The node's current value as text.
    virtual std::string get(CCNode* node) const = 0;
    // Parses the text and applies it to the node. Never fails: a text the
    // form cannot read gives the form's fallback value, or changes nothing.
    virtual void set(CCNode* node, const std::string& value) const = 0;
    // get(node) equals the default text byte for byte: texts are compared,
    // not values, so a default written as "1.0" never matches a float.
    virtual bool isDefault(CCNode* node) const;
    virtual bool isWriteXml() const;
    virtual std::string getDefault() const;

    const std::string& getName() const { return m_name; }
    const std::string& getHelp() const { return m_help; }

protected:
    std::string m_name;
    std::string m_help;
    std::string m_default;
    bool m_writeXml;
    int32_t m_showType;
    int32_t m_classType;
};

}  // namespace extension
}  // namespace kite
