/*
 * Implements a dictionary on a uthash table whose handle `hh` sits inside each CCDictElement. An
 * element owns its key: short string keys are copied inline into m_szKey, longer ones into a
 * malloc'd buffer, and int keys into m_nIntKey. The table hashes the key bytes over m_uKeyLength,
 * or over the int's bytes. The first setObject fixes whether keys are strings or ints, and later
 * use of the other kind is reported by assertion. Each stored value is retained on insert and
 * released on removal, replacement, removeAllObjects and destruction.
 */
#include "kite/cocoa/CCDictionary.h"

#include <cstdlib>
#include <cstring>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCInteger.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCPlistReader.h"

namespace kite {

// ---- CCDictElement --------------------------------------------------------

CCDictElement::CCDictElement(const std::string& key, CCObject* pObject)
    : m_szKey{}, m_nIntKey(0), m_pValue(pObject), m_pLongKey(nullptr), m_uKeyLength(key.size()),
      hh{} {
    // A key up to kInlineKeyLength bytes long fits inline; a 3-byte key, for example, is copied
    // straight into the zeroed m_szKey.
    if (key.size() <= kInlineKeyLength) {
        std::memcpy(m_szKey, key.data(), key.size());
    } else {
        // The extra byte holds the terminator written below.
        m_pLongKey = static_cast<char*>(std::malloc(key.size() + 1));
        if (!m_pLongKey) std::exit(-1);  // the same end as the table running out of memory
        std::memcpy(m_pLongKey, key.data(), key.size());
        m_pLongKey[key.size()] = '\0';
        // The inline copy holds the key's head so that code looking only at
        // the first bytes still sees a string entry.
        std::memcpy(m_szKey, key.data(), kInlineKeyLength);
    }
}

// An int element leaves m_szKey zeroed. The zero first byte is what getStrKey and getIntKey test
// to tell the two kinds apart.
CCDictElement::CCDictElement(int iKey, CCObject* pObject)
    : m_szKey{}, m_nIntKey(iKey), m_pValue(pObject), m_pLongKey(nullptr), m_uKeyLength(0),
      hh{} {}

CCDictElement::~CCDictElement() { std::free(m_pLongKey); }

const char* CCDictElement::getStrKey() const {
    KITE_ASSERT(m_szKey[0] != '\0', "Should not call this function for integer dictionary");
    return keyBytes();
}

int CCDictElement::getIntKey() const {
    KITE_ASSERT(m_szKey[0] == '\0', "Should not call this function for string dictionary");
    return m_nIntKey;
}

// ---- CCDictionary ---------------------------------------------------------

CCDictionary* CCDictionary::create() {
    CCDictionary* pRet = new CCDictionary();
    pRet->autorelease();
    return pRet;
}

CCDictionary* CCDictionary::createWithContentsOfFileThreadSafe(const char* pFileName) {
    return ccFileUtils_dictionaryWithContentsOfFileThreadSafe(pFileName);
}

CCDictionary* CCDictionary::createWithContentsOfFile(const char* pFileName) {
    CCDictionary* ret = createWithContentsOfFileThreadSafe(pFileName);
    if (ret) ret->autorelease();
    return ret;
}

CCDictionary* CCDictionary::createWithDictionary(CCDictionary* srcDict) {
    if (!KITE_ASSERT(srcDict, "CCDictionary::createWithDictionary: null dictionary"))
        return nullptr;
    CCDictionary* pNew = static_cast<CCDictionary*>(srcDict->copy());
    pNew->autorelease();
    return pNew;
}

// m_eOldDictType remembers the key kind chosen by the first setObject. m_eDictType follows the
// latest call, so any mismatch between the two shows mixing.
CCDictionary::CCDictionary()
    : m_pElementList(nullptr), m_eDictType(kCCDictUnset), m_eOldDictType(kCCDictUnset) {}

CCDictionary::~CCDictionary() { removeAllObjects(); }

unsigned int CCDictionary::count() { return HASH_COUNT(m_pElementList); }

CCDictElement* CCDictionary::findStr(const std::string& key) {
    CCDictElement* pElement = nullptr;
    // The lookup hashes exactly key.size() bytes. It can only match an element stored with the
    // same length and bytes.
    HASH_FIND(hh, m_pElementList, key.data(), key.size(), pElement);
    return pElement;
}

CCDictElement* CCDictionary::findInt(int key) {
    CCDictElement* pElement = nullptr;
    HASH_FIND(hh, m_pElementList, &key, sizeof(key), pElement);
    return pElement;
}

void CCDictionary::setObjectUnSafe(CCObject* pObject, const std::string& key) {
    pObject->retain();
    CCDictElement* pElement = new CCDictElement(key, pObject);
    // The table keeps a pointer to the element's own key bytes, so the key lives exactly as long
    // as the element. No duplicate check is made here; callers search first.
    HASH_ADD_KEYPTR(hh, m_pElementList, pElement->keyBytes(), pElement->m_uKeyLength, pElement);
}

void CCDictionary::setObjectUnSafe(CCObject* pObject, int key) {
    pObject->retain();
    CCDictElement* pElement = new CCDictElement(key, pObject);
    // The int key is hashed from the element's copy, not from the argument, so the pointer stays
    // valid after this call returns.
    HASH_ADD_KEYPTR(hh, m_pElementList, &pElement->m_nIntKey, sizeof(int), pElement);
}

void CCDictionary::setObject(CCObject* pObject, const std::string& key) {
    KITE_ASSERT(key.length() > 0 && pObject != NULL, "Invalid Argument!");
    if (!pObject) return;  // nothing to hold; an empty key is stored as given

    // After an int insert, a string insert sets m_eDictType to string while m_eOldDictType stays
    // int. The assertion below then fires.
    if (m_eOldDictType == kCCDictUnset) m_eOldDictType = kCCDictStr;
    m_eDictType = kCCDictStr;
    KITE_ASSERT(m_eDictType == m_eOldDictType, "this dictionary does not use string as key.");

    CCDictElement* pElement = findStr(key);
    // Storing the same object again under the same key does nothing, so it is never retained
    // twice.
    if (!pElement) {
        setObjectUnSafe(pObject, key);
    } else if (pElement->m_pValue != pObject) {
        // Keep the old value alive until the new one is in: it may own the
        // new one, or the key text itself.
        CCObject* pOld = pElement->m_pValue;
        pOld->retain();
        removeObjectForElememt(pElement);
        setObjectUnSafe(pObject, key);
        pOld->release();
    }
}

void CCDictionary::setObject(CCObject* pObject, int key) {
    KITE_ASSERT(pObject != NULL, "Invalid Argument!");
    if (!pObject) return;

    if (m_eOldDictType == kCCDictUnset) m_eOldDictType = kCCDictInt;
    m_eDictType = kCCDictInt;
    KITE_ASSERT(m_eDictType == m_eOldDictType, "this dictionary does not use integer as key.");

    CCDictElement* pElement = findInt(key);
    if (!pElement) {
        setObjectUnSafe(pObject, key);
    } else if (pElement->m_pValue != pObject) {
        // The same keep-alive order as the string form: the old value is retained before removal
        // and released only after the new element is in.
        CCObject* pOld = pElement->m_pValue;
        pOld->retain();
        removeObjectForElememt(pElement);
        setObjectUnSafe(pObject, key);
        pOld->release();
    }
}

CCObject* CCDictionary::objectForKey(const std::string& key) {
    // A dictionary that has never been written answers null without any assertion.
    if (m_eDictType == kCCDictUnset) return nullptr;
    KITE_ASSERT(m_eDictType == kCCDictStr, "this dictionary does not use string as key.");
    CCDictElement* pElement = findStr(key);
    return pElement ? pElement->m_pValue : nullptr;
}

CCObject* CCDictionary::objectForKey(int key) {
    if (m_eDictType == kCCDictUnset) return nullptr;
    KITE_ASSERT(m_eDictType == kCCDictInt, "this dictionary does not use integer as key.");
    CCDictElement* pElement = findInt(key);
    return pElement ? pElement->m_pValue : nullptr;
}

namespace {
// Reading another class as a string would read foreign memory; such a value
// is reported and treated as missing.
const CCString* AsString(CCObject* pObject, const char* caller) {
    // A missing value answers an empty CCString, so callers can always read text.
    if (!pObject) return CCString::create("");
    if (const CCString* pStr = dynamic_cast<const CCString*>(pObject)) return pStr;
    CCLog(kLogError, "%s: the value is not a CCString", caller);
    return CCString::create("");
}
}  // namespace

const CCString* CCDictionary::valueForKey(const std::string& key) {
    return AsString(objectForKey(key), "CCDictionary::valueForKey");
}

const CCString* CCDictionary::valueForKey(int key) {
    return AsString(objectForKey(key), "CCDictionary::valueForKey");
}

void CCDictionary::removeObjectForKey(const std::string& key) {
    // Tests the first recorded kind, so removing from a dictionary that has never been written
    // returns quietly.
    if (m_eOldDictType == kCCDictUnset) return;
    KITE_ASSERT(m_eDictType == kCCDictStr, "this dictionary does not use string as its key");
    KITE_ASSERT(key.length() > 0, "Invalid Argument!");
    removeObjectForElememt(findStr(key));
}

void CCDictionary::removeObjectForKey(int key) {
    if (m_eOldDictType == kCCDictUnset) return;
    KITE_ASSERT(m_eDictType == kCCDictInt, "this dictionary does not use integer as its key");
    removeObjectForElememt(findInt(key));
}

void CCDictionary::removeObjectForElememt(CCDictElement* pElement) {
    if (!pElement) return;
    // The element leaves the table before its value is released and it is deleted. Any code the
    // release runs therefore no longer finds it.
    HASH_DEL(m_pElementList, pElement);
    pElement->m_pValue->release();
    delete pElement;
}

void CCDictionary::removeObjectsForKeys(CCArray* pKeyArray) {
    if (!pKeyArray) return;
    for (CCObject* key : *pKeyArray) {
        const CCString* pKey = dynamic_cast<const CCString*>(key);
        // Keys that are not CCString objects are reported and skipped; the rest are still removed.
        if (!KITE_ASSERT(pKey, "CCDictionary::removeObjectsForKeys: a key is not a CCString"))
            continue;
        removeObjectForKey(pKey->m_sText);
    }
}

void CCDictionary::removeAllObjects() {
    CCDictElement* pElement = nullptr;
    CCDictElement* pTmp = nullptr;
    // HASH_ITER keeps the next element in pTmp, so deleting the current one does not break the
    // walk.
    HASH_ITER(hh, m_pElementList, pElement, pTmp) {
        HASH_DEL(m_pElementList, pElement);
        pElement->m_pValue->release();
        delete pElement;
    }
}

CCObject* CCDictionary::keyObjectFor(CCDictElement* pElement) {
    // String keys are rebuilt with their stored length, so long keys come back whole. Any other
    // kind is read as an int key.
    if (m_eDictType == kCCDictStr)
        return CCString::create(std::string(pElement->keyBytes(), pElement->m_uKeyLength));
    return CCInteger::create(pElement->m_nIntKey);
}

CCArray* CCDictionary::allKeys() {
    unsigned int iKeyCount = count();
    // An empty dictionary answers null rather than an empty array. The same holds for
    // allKeysForObject.
    if (iKeyCount == 0) return nullptr;
    CCArray* pArray = CCArray::createWithCapacity(iKeyCount);
    for (CCDictElement* pElement : *this) pArray->addObject(keyObjectFor(pElement));
    return pArray;
}

CCArray* CCDictionary::allKeysForObject(CCObject* object) {
    if (count() == 0) return nullptr;
    CCArray* pArray = CCArray::create();
    for (CCDictElement* pElement : *this)
        if (pElement->m_pValue == object) pArray->addObject(keyObjectFor(pElement));
    return pArray;
}

CCObject* CCDictionary::copyWithZone(CCZone* pZone) {
    KITE_ASSERT(pZone == NULL, "CCDictionary should not be inherited.");
    CCDictionary* pNewDict = new CCDictionary();
    // A dictionary that has never been written copies to an empty dictionary.
    if (m_eDictType != kCCDictInt && m_eDictType != kCCDictStr) return pNewDict;
    for (CCDictElement* pElement : *this) {
        CCObject* pCopy = pElement->m_pValue->copy();
        if (!pCopy) continue;  // reported by the value's copy
        if (m_eDictType == kCCDictInt)
            pNewDict->setObject(pCopy, pElement->getIntKey());
        else
            pNewDict->setObject(pCopy, std::string(pElement->getStrKey(), pElement->m_uKeyLength));
        // setObject retained the copy, so this release leaves the new dictionary as its only
        // owner. The new dictionary itself is returned unautoreleased.
        pCopy->release();
    }
    return pNewDict;
}

}  // namespace kite
