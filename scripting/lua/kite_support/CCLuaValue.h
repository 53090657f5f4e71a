// CCLuaValue: a small variant for building the arguments of script calls: an
// integer, a float, a boolean, a text, a dictionary (text → value), an array
// or an engine object with its binding type name. The engine pushes each as
// the matching Lua value; dictionaries and arrays become tables.
//
// Texts, dictionaries and arrays are private copies; an object value holds one
// reference on the object. Copies are deep (and retain the object once more).
#pragma once

#include <list>
#include <map>
#include <string>

namespace kite {

class CCObject;
class CCLuaValue;

typedef std::map<std::string, CCLuaValue> CCLuaValueDict;
typedef std::list<CCLuaValue> CCLuaValueArray;

enum CCLuaValueType {
    CCLuaValueTypeInt = 0,
    CCLuaValueTypeFloat = 1,
    CCLuaValueTypeBoolean = 2,
    CCLuaValueTypeString = 3,
    CCLuaValueTypeDict = 4,
    CCLuaValueTypeArray = 5,
    CCLuaValueTypeCCObject = 6,
};

class CCLuaValue {
public:
    static CCLuaValue intValue(int intValue);
    static CCLuaValue floatValue(float floatValue);
    static CCLuaValue booleanValue(bool booleanValue);
    static CCLuaValue stringValue(const char* stringValue);
    static CCLuaValue stringValue(const std::string& stringValue);
    static CCLuaValue dictValue(const CCLuaValueDict& dictValue);
    static CCLuaValue arrayValue(const CCLuaValueArray& arrayValue);
    static CCLuaValue ccobjectValue(CCObject* ccobjectValue, const char* objectTypename);
    static CCLuaValue ccobjectValue(CCObject* ccobjectValue, const std::string& objectTypename);

    // The integer 0.
    CCLuaValue() { m_field.intValue = 0; }
    CCLuaValue(const CCLuaValue& rhs);
    CCLuaValue& operator=(const CCLuaValue& rhs);
    ~CCLuaValue();

    CCLuaValueType getType() const { return m_type; }
    const std::string& getCCObjectTypename() const;

    // Each reader answers its kind's value; another kind gives 0, false, an
    // empty text, container or null.
    int intValue() const;
    float floatValue() const;
    bool booleanValue() const;
    const std::string& stringValue() const;
    const CCLuaValueDict& dictValue() const;
    const CCLuaValueArray& arrayValue() const;
    CCObject* ccobjectValue() const;

private:
    union Field {
        int intValue;
        float floatValue;
        bool booleanValue;
        std::string* stringValue;
        CCLuaValueDict* dictValue;
        CCLuaValueArray* arrayValue;
        CCObject* ccobjectValue;
    };

    void copy(const CCLuaValue& rhs);
    void release();

    Field m_field;
    CCLuaValueType m_type = CCLuaValueTypeInt;
    std::string* m_ccobjectType = nullptr;
};

}  // namespace kite
