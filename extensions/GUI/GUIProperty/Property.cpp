/*
 * Stores a property's fixed description and answers the queries that every form shares; each form
 * supplies its own get and set.
 */
#include "extensions/GUI/GUIProperty/Property.h"

namespace kite {
namespace extension {

Property::Property(const std::string& name, const std::string& help, const std::string& defaultText, bool writeXml)
    : m_name(name),
      m_help(help),
      m_default(defaultText),
      m_writeXml(writeXml),
      m_showType(kPropertyShowText),
      m_classType(kPropertyNodeLevel) {}

// The delegated constructor sets text display and node level, and the row's codes then replace
// them.
Property::Property(const PropertyRow& row) : Property(row.name, row.help, row.defaultText, row.writeXml) {
    m_showType = row.showType;
    m_classType = row.classType;
}

Property::~Property() = default;

int32_t Property::getShowType() const { return m_showType; }

int32_t Property::getClassType() const { return m_classType; }

// Among the forms of PropertyForms.h, only EnumForm overrides this.
std::vector<std::string> Property::getOptionSelect() const { return {}; }

bool Property::isDefault(CCNode* node) const { return get(node) == m_default; }

bool Property::isWriteXml() const { return m_writeXml; }

std::string Property::getDefault() const { return m_default; }

}  // namespace extension
}  // namespace kite
