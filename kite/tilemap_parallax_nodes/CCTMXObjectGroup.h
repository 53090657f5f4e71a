// An object group of a TMX map: a name, a position offset in pixels, its
// properties and its objects, each object a dictionary of CCString values
// ("name", "type", "x", "y", "width", "height", "gid" and its properties;
// "x" and "y" in pixels from the map's bottom left). The reader fills it;
// the tiled map keeps the groups for scripts.
#pragma once

#include <string>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/CCString.h"

namespace kite {

class CCTMXObjectGroup : public CCObject {
public:
    CCTMXObjectGroup();
    ~CCTMXObjectGroup() override;

    virtual const CCPoint& getPositionOffset() { return m_tPositionOffset; }
    virtual void setPositionOffset(const CCPoint& offset) { m_tPositionOffset = offset; }
    virtual CCDictionary* getProperties() { return m_pProperties; }
    virtual void setProperties(CCDictionary* properties);
    virtual CCArray* getObjects() { return m_pObjects; }
    virtual void setObjects(CCArray* objects);

    const char* getGroupName() const { return m_sGroupName.c_str(); }
    void setGroupName(const char* name) { m_sGroupName = name ? name : ""; }

    // The group's property, or null.
    CCString* propertyNamed(const char* propertyName);
    // The first object whose "name" is this name, or null.
    CCDictionary* objectNamed(const char* objectName);

protected:
    CCPoint m_tPositionOffset;
    CCDictionary* m_pProperties;
    CCArray* m_pObjects;
    std::string m_sGroupName;
};

}  // namespace kite
