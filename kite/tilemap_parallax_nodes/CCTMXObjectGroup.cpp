/*
 * Keeps one object group's properties and objects as retained collections, both created empty by
 * the constructor. The setters retain the new collection before releasing the old one. The lookups
 * answer null, rather than failing, when a name or collection is missing.
 */
#include "kite/tilemap_parallax_nodes/CCTMXObjectGroup.h"

namespace kite {

CCTMXObjectGroup::CCTMXObjectGroup()
    : m_tPositionOffset(0, 0), m_pProperties(new CCDictionary()), m_pObjects(new CCArray()) {}

CCTMXObjectGroup::~CCTMXObjectGroup() {
    if (m_pObjects) m_pObjects->release();
    if (m_pProperties) m_pProperties->release();
}

// Retaining before releasing keeps a dictionary alive when it is set again as its own replacement.
void CCTMXObjectGroup::setProperties(CCDictionary* properties) {
    if (properties) properties->retain();
    if (m_pProperties) m_pProperties->release();
    m_pProperties = properties;
}

void CCTMXObjectGroup::setObjects(CCArray* objects) {
    if (objects) objects->retain();
    if (m_pObjects) m_pObjects->release();
    m_pObjects = objects;
}

CCString* CCTMXObjectGroup::propertyNamed(const char* propertyName) {
    if (!propertyName || !m_pProperties) return nullptr;
    return dynamic_cast<CCString*>(m_pProperties->objectForKey(std::string(propertyName)));
}

CCDictionary* CCTMXObjectGroup::objectNamed(const char* objectName) {
    if (!objectName || !m_pObjects || m_pObjects->count() == 0) return nullptr;
    // Entries that are not dictionaries, or that lack a string "name", are skipped; the search
    // goes on.
    for (CCObject* object : *m_pObjects) {
        CCDictionary* dictionary = dynamic_cast<CCDictionary*>(object);
        if (!dictionary) continue;
        CCString* name = dynamic_cast<CCString*>(dictionary->objectForKey(std::string("name")));
        if (name && std::string(name->getCString()) == objectName) return dictionary;
    }
    return nullptr;
}

}  // namespace kite
