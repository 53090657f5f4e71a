/*
 * Owns a name-keyed map of properties and routes each name-based query to the property of that
 * name, logging an error when none exists. addProperty takes ownership of a property, and
 * removeProperty, clearProperties or the destructor delete it. writeFirst and writeLast record
 * names that getPropertyWriteOrder places before and after the rest; those names need not exist
 * when they are recorded.
 */
#include "extensions/GUI/GUIProperty/PropertySet.h"

#include <algorithm>

#include "extensions/GUI/GUIProperty/Property.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/StrUtil.h"

namespace kite {
namespace extension {

PropertySet::PropertySet() = default;

PropertySet::~PropertySet() { clearProperties(); }

// A non-null property is owned by the set afterwards: it is either kept, or deleted when another
// property already holds its name.
void PropertySet::addProperty(Property* property) {
    if (!property) {
        CCLog(kLogError, "The given Property object pointer is invalid.");
        return;
    }
    auto placed = m_properties.emplace(property->getName(), property);
    if (placed.second) return;
    CCLog(kLogError, "A Property named '%s' already exists in the PropertySet.", property->getName().c_str());
    // The set took the offer over, so the refused property is ours to end;
    // offering the held object a second time must not destroy it.
    if (placed.first->second != property) delete property;
}

void PropertySet::removeProperty(const std::string& name) {
    auto found = m_properties.find(name);
    if (found == m_properties.end()) return;
    Property* property = found->second;
    // Erased before the delete, so the map never holds a pointer to a destroyed property; an
    // unknown name is ignored without a log line.
    m_properties.erase(found);
    delete property;
}

void PropertySet::clearProperties() {
    // Emptied first, so a destructor that looks back at the set finds no
    // dangling entry.
    std::map<std::string, Property*> held;
    held.swap(m_properties);
    for (auto& entry : held) delete entry.second;
}

bool PropertySet::isPropertyPresent(const std::string& name) const { return m_properties.count(name) != 0; }

Property* PropertySet::getPropertyByName(const std::string& name) const {
    auto found = m_properties.find(name);
    return found == m_properties.end() ? nullptr : found->second;
}

// Each query below goes through here, so every miss logs one error and returns a neutral result:
// "", false, null or no change.
Property* PropertySet::findOrReport(const std::string& name) const {
    Property* property = getPropertyByName(name);
    if (!property) CCLog(kLogError, "There is no Property named '%s' available in the set.", name.c_str());
    return property;
}

const std::string& PropertySet::getPropertyHelp(const std::string& name) const {
    Property* property = findOrReport(name);
    // The reference points into the held property or into StrUtil::BLANK, so it stays valid only
    // until that property is removed.
    return property ? property->getHelp() : StrUtil::BLANK;
}

std::string PropertySet::getProperty(CCNode* node, const std::string& name) const {
    Property* property = findOrReport(name);
    return property ? property->get(node) : std::string();
}

void PropertySet::setProperty(CCNode* node, const std::string& name, const std::string& value) const {
    if (Property* property = findOrReport(name)) property->set(node, value);
}

bool PropertySet::isPropertyDefault(CCNode* node, const std::string& name) const {
    Property* property = findOrReport(name);
    return property && property->isDefault(node);
}

bool PropertySet::isPropertyWriteXml(const std::string& name) const {
    Property* property = findOrReport(name);
    return property && property->isWriteXml();
}

std::string PropertySet::getPropertyDefault(const std::string& name) const {
    Property* property = findOrReport(name);
    return property ? property->getDefault() : std::string();
}

std::vector<std::string> PropertySet::getPropertyNameArray() const {
    std::vector<std::string> names;
    names.reserve(m_properties.size());
    // The map is ordered by name, so the names come back sorted byte by byte.
    for (const auto& entry : m_properties) names.push_back(entry.first);
    return names;
}

// Lists the writeFirst names in their recorded order, then the other written properties by name,
// then the writeLast names not already placed first; unknown or unwritten names are skipped. With
// A to D all written, first [C] and last [A, C], the result is C, B, D, A.
std::vector<std::string> PropertySet::getPropertyWriteOrder() const {
    auto among = [](const std::vector<std::string>& list, const std::string& name) {
        return std::find(list.begin(), list.end(), name) != list.end();
    };
    auto written = [this](const std::string& name) {
        Property* property = getPropertyByName(name);
        return property && property->isWriteXml();
    };
    std::vector<std::string> names;
    for (const std::string& name : m_writtenFirst)
        if (written(name)) names.push_back(name);
    for (const auto& entry : m_properties)
        if (entry.second->isWriteXml() && !among(m_writtenFirst, entry.first) && !among(m_writtenLast, entry.first))
            names.push_back(entry.first);
    for (const std::string& name : m_writtenLast)
        if (written(name) && !among(m_writtenFirst, name)) names.push_back(name);
    return names;
}

void PropertySet::writeFirst(const std::string& name) {
    // A repeated name is kept once, at its first position.
    if (std::find(m_writtenFirst.begin(), m_writtenFirst.end(), name) == m_writtenFirst.end())
        m_writtenFirst.push_back(name);
}

void PropertySet::writeLast(const std::string& name) {
    if (std::find(m_writtenLast.begin(), m_writtenLast.end(), name) == m_writtenLast.end())
        m_writtenLast.push_back(name);
}

}  // namespace extension
}  // namespace kite
