/*
 * A tagged value that owns what it holds: ints, floats and booleans sit in the union, strings,
 * dictionaries and arrays are heap copies, and a CCObject is retained alongside a heap copy of its
 * type name. Copy construction and assignment go through copy, which deep-copies and retains
 * again, and release, which frees by type and resets to int 0. The typed getters return zero,
 * false, null or a shared empty object when the type differs, instead of reading the union.
 */
#include "scripting/lua/kite_support/CCLuaValue.h"

#include "kite/cocoa/CCObject.h"

namespace kite {

namespace {
// Getters return references, so the empty defaults must outlive any call; these file-level objects
// do.
const std::string kEmptyText;
const CCLuaValueDict kEmptyDict;
const CCLuaValueArray kEmptyArray;
}  // namespace

CCLuaValue CCLuaValue::intValue(int intValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeInt;
    value.m_field.intValue = intValue;
    return value;
}

CCLuaValue CCLuaValue::floatValue(float floatValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeFloat;
    value.m_field.floatValue = floatValue;
    return value;
}

CCLuaValue CCLuaValue::booleanValue(bool booleanValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeBoolean;
    value.m_field.booleanValue = booleanValue;
    return value;
}

CCLuaValue CCLuaValue::stringValue(const char* stringValue) {
    // A null pointer becomes an empty string rather than a null value.
    return CCLuaValue::stringValue(std::string(stringValue ? stringValue : ""));
}

CCLuaValue CCLuaValue::stringValue(const std::string& stringValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeString;
    value.m_field.stringValue = new std::string(stringValue);
    return value;
}

CCLuaValue CCLuaValue::dictValue(const CCLuaValueDict& dictValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeDict;
    value.m_field.dictValue = new CCLuaValueDict(dictValue);
    return value;
}

CCLuaValue CCLuaValue::arrayValue(const CCLuaValueArray& arrayValue) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeArray;
    value.m_field.arrayValue = new CCLuaValueArray(arrayValue);
    return value;
}

CCLuaValue CCLuaValue::ccobjectValue(CCObject* ccobjectValue, const char* objectTypename) {
    return CCLuaValue::ccobjectValue(ccobjectValue,
                                     std::string(objectTypename ? objectTypename : ""));
}

CCLuaValue CCLuaValue::ccobjectValue(CCObject* ccobjectValue, const std::string& objectTypename) {
    CCLuaValue value;
    value.m_type = CCLuaValueTypeCCObject;
    value.m_field.ccobjectValue = ccobjectValue;
    // The value holds its own reference: an object at count 1 goes to 2 here, to 3 when the value
    // is copied, and back to 1 once both copies are released.
    if (ccobjectValue) ccobjectValue->retain();
    value.m_ccobjectType = new std::string(objectTypename);
    return value;
}

CCLuaValue::CCLuaValue(const CCLuaValue& rhs) { copy(rhs); }

CCLuaValue& CCLuaValue::operator=(const CCLuaValue& rhs) {
    // Without this check release would free rhs's own storage before copy reads it.
    if (this != &rhs) {
        release();
        copy(rhs);
    }
    return *this;
}

CCLuaValue::~CCLuaValue() { release(); }

void CCLuaValue::copy(const CCLuaValue& rhs) {
    m_type = rhs.m_type;
    // copy assumes nothing is owned yet: it runs on a fresh object or right after release. The
    // type name is cleared first so only the object case sets it.
    m_ccobjectType = nullptr;
    switch (m_type) {
    case CCLuaValueTypeString:
        m_field.stringValue = new std::string(*rhs.m_field.stringValue);
        break;
    case CCLuaValueTypeDict:
        m_field.dictValue = new CCLuaValueDict(*rhs.m_field.dictValue);
        break;
    case CCLuaValueTypeArray:
        m_field.arrayValue = new CCLuaValueArray(*rhs.m_field.arrayValue);
        break;
    case CCLuaValueTypeCCObject:
        m_field.ccobjectValue = rhs.m_field.ccobjectValue;
        if (m_field.ccobjectValue) m_field.ccobjectValue->retain();
        m_ccobjectType = new std::string(*rhs.m_ccobjectType);
        break;
    default:
        // Int, float and boolean need only the union's bits.
        m_field = rhs.m_field;
        break;
    }
}

void CCLuaValue::release() {
    switch (m_type) {
    case CCLuaValueTypeString:
        delete m_field.stringValue;
        break;
    case CCLuaValueTypeDict:
        delete m_field.dictValue;
        break;
    case CCLuaValueTypeArray:
        delete m_field.arrayValue;
        break;
    case CCLuaValueTypeCCObject:
        if (m_field.ccobjectValue) m_field.ccobjectValue->release();
        delete m_ccobjectType;
        break;
    default:
        break;
    }
    // Resetting to int 0 with no type name leaves nothing to free, so a later release or the
    // destructor does no second delete.
    m_type = CCLuaValueTypeInt;
    m_field.intValue = 0;
    m_ccobjectType = nullptr;
}

const std::string& CCLuaValue::getCCObjectTypename() const {
    return m_ccobjectType ? *m_ccobjectType : kEmptyText;
}

int CCLuaValue::intValue() const { return m_type == CCLuaValueTypeInt ? m_field.intValue : 0; }

float CCLuaValue::floatValue() const {
    return m_type == CCLuaValueTypeFloat ? m_field.floatValue : 0.0f;
}

bool CCLuaValue::booleanValue() const {
    return m_type == CCLuaValueTypeBoolean && m_field.booleanValue;
}

const std::string& CCLuaValue::stringValue() const {
    return m_type == CCLuaValueTypeString ? *m_field.stringValue : kEmptyText;
}

const CCLuaValueDict& CCLuaValue::dictValue() const {
    return m_type == CCLuaValueTypeDict ? *m_field.dictValue : kEmptyDict;
}

const CCLuaValueArray& CCLuaValue::arrayValue() const {
    return m_type == CCLuaValueTypeArray ? *m_field.arrayValue : kEmptyArray;
}

CCObject* CCLuaValue::ccobjectValue() const {
    return m_type == CCLuaValueTypeCCObject ? m_field.ccobjectValue : nullptr;
}

}  // namespace kite
