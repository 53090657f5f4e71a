// PropertySet: the properties of one control type, by name.
//
// The layout loader asks isPropertyPresent, then setProperty, for every
// "Property" element of a layout; the other queries serve a layout editor or
// writer. Names are unique and kept in ascending byte order, so the order in
// which Init adds them never shows. The set owns its properties: removing,
// clearing and destroying the set destroy them.
//
// A name the set does not hold is reported at level 1 by the six operations
// from getPropertyHelp to getPropertyDefault, which then give an empty text,
// false, or do nothing; isPropertyPresent, getPropertyByName and
// removeProperty answer without a log line. Main thread only.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "enginesrc/common/memory/classmempool.h"

namespace kite {

class CCNode;

namespace extension {

class Property;

class PropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    PropertySet();
    PropertySet(const PropertySet&) = delete;
    PropertySet& operator=(const PropertySet&) = delete;
    // Destroys every property.
    virtual ~PropertySet();

    // Adds the set's properties: a concrete set runs its base set's Init
    // first, then adds its own.
    virtual void Init() = 0;

    // Takes the property over. Null is refused with a log line. A name
    // already held is refused with a log line too: the set keeps the
    // property it has and destroys the one offered (unless it is that very
    // object).
    void addProperty(Property* property);
    // Destroys the property of that name; a name not held does nothing.
    void removeProperty(const std::string& name);
    void clearProperties();

    bool isPropertyPresent(const std::string& name) const;
    // Null for a name not held.
    Property* getPropertyByName(const std::string& name) const;

    // StrUtil::BLANK for a name not held.
    const std::string& getPropertyHelp(const std::string& name) const;
    std::string getProperty(CCNode* node, const std::string& name) const;
    void setProperty(CCNode* node, const std::string& name, const std::string& value) const;
    bool isPropertyDefault(CCNode* node, const std::string& name) const;
    bool isPropertyWriteXml(const std::string& name) const;
    std::string getPropertyDefault(const std::string& name) const;

    // Every name, in ascending byte order.
    std::vector<std::string> getPropertyNameArray() const;

    // The names a layout writer writes (isPropertyWriteXml), in an order
    // that loads back the same node when the layout is read: ascending byte
    // order, but for the names the set puts before or after all others,
    // because their setters undo or redo what others set (a non-zero
    // preferred size turns a button's background adjusting off).
    std::vector<std::string> getPropertyWriteOrder() const;

protected:
    // The property of that name, or null after the "no Property named" line.
    Property* findOrReport(const std::string& name) const;

    // For Init: the property of that name is written before (after) every
    // other, in the order of these calls.
    void writeFirst(const std::string& name);
    void writeLast(const std::string& name);

    std::map<std::string, Property*> m_properties;
    std::vector<std::string> m_writtenFirst;
    std::vector<std::string> m_writtenLast;
};

}  // namespace extension
}  // namespace kite
