// CCDictionary: objects keyed by strings or by signed 32-bit integers, one
// kind per dictionary. The first insertion fixes the kind for the
// dictionary's whole life; using the other kind afterwards is reported but
// not refused. Every value is retained while it is in the dictionary.
//
// The entries live in a uthash table keyed by the key's bytes (a string's
// characters without the terminator, or the four bytes of an int), which also
// keeps them in insertion order. Replacing a value moves its key to the end of
// that order. String keys of any length are stored and compared whole.
//
//   for (CCDictElement* e : *dict) { ... }   // removing e itself is allowed
//
// Main thread only. When uthash cannot get memory the process exits with -1.
#pragma once

#include <uthash.h>

#include <string>

#include "kite/cocoa/CCObject.h"

namespace kite {

class CCArray;
class CCString;
class CCDictionary;

enum CCDictKeyKind : int32_t {
    kCCDictUnset = 0,
    kCCDictStr = 1,
    kCCDictInt = 2,
};

// One entry of a dictionary.
class CCDictElement {
public:
    // Keys up to this length are kept inside the entry; longer ones on the
    // heap.
    static constexpr size_t kInlineKeyLength = 256;

    CCObject* getObject() const { return m_pValue; }
    // The string key; reports when called on an integer entry.
    const char* getStrKey() const;
    // The integer key; reports when called on a string entry.
    int getIntKey() const;

private:
    friend class CCDictionary;
    CCDictElement(const std::string& key, CCObject* pObject);
    CCDictElement(int iKey, CCObject* pObject);
    ~CCDictElement();
    CCDictElement(const CCDictElement&) = delete;
    CCDictElement& operator=(const CCDictElement&) = delete;

    const char* keyBytes() const { return m_pLongKey ? m_pLongKey : m_szKey; }

    char m_szKey[kInlineKeyLength + 1];  // all zero for an integer entry
    int m_nIntKey;                       // 0 for a string entry
    CCObject* m_pValue;
    char* m_pLongKey;     // the whole key when it is longer than the inline room
    size_t m_uKeyLength;  // of the string key; 0 for an integer entry

public:
    UT_hash_handle hh;
};

class CCDictionary : public CCObject {
public:
    // Factories; each answers an autoreleased dictionary.
    static CCDictionary* create();
    static CCDictionary* dictionary() { return create(); }
    // A deep copy of the other.
    static CCDictionary* createWithDictionary(CCDictionary* srcDict);
    static CCDictionary* dictionaryWithDictionary(CCDictionary* srcDict) {
        return createWithDictionary(srcDict);
    }
    // A property-list dictionary file: owned by the caller (ThreadSafe form)
    // or autoreleased. An unreadable file gives an empty dictionary.
    static CCDictionary* createWithContentsOfFile(const char* pFileName);
    static CCDictionary* dictionaryWithContentsOfFile(const char* pFileName) {
        return createWithContentsOfFile(pFileName);
    }
    static CCDictionary* createWithContentsOfFileThreadSafe(const char* pFileName);
    static CCDictionary* dictionaryWithContentsOfFileThreadSafe(const char* pFileName) {
        return createWithContentsOfFileThreadSafe(pFileName);
    }

    CCDictionary();
    ~CCDictionary() override;

    unsigned int count();

    // A null object stores nothing; an empty key is reported and stored.
    void setObject(CCObject* pObject, const std::string& key);
    void setObject(CCObject* pObject, int key);

    CCObject* objectForKey(const std::string& key);
    CCObject* objectForKey(int key);
    // The value as a CCString; an empty autoreleased string when there is no
    // value or the value is not a string.
    const CCString* valueForKey(const std::string& key);
    const CCString* valueForKey(int key);

    void removeObjectForKey(const std::string& key);
    void removeObjectForKey(int key);
    void removeObjectForElememt(CCDictElement* pElement);
    // Keys given as an array of CCString.
    void removeObjectsForKeys(CCArray* pKeyArray);
    // The key kinds stay as they are.
    void removeAllObjects();

    // Key objects (CCString or CCInteger) in insertion order; null when empty.
    CCArray* allKeys();
    CCArray* allKeysForObject(CCObject* object);

    // Answers a new dictionary (count 1, not autoreleased) holding copies.
    CCObject* copyWithZone(CCZone* pZone) override;

    // Insertion-order iteration. The next entry is read before the current
    // one is handed out, so the loop body may remove the current entry (but
    // no other).
    class Iterator {
    public:
        explicit Iterator(CCDictElement* element) : m_pCurrent(element), m_pNext(nextOf(element)) {}
        CCDictElement* operator*() const { return m_pCurrent; }
        Iterator& operator++() {
            m_pCurrent = m_pNext;
            m_pNext = nextOf(m_pCurrent);
            return *this;
        }
        bool operator!=(const Iterator& other) const { return m_pCurrent != other.m_pCurrent; }

    private:
        static CCDictElement* nextOf(CCDictElement* element) {
            return element ? static_cast<CCDictElement*>(element->hh.next) : nullptr;
        }
        CCDictElement* m_pCurrent;
        CCDictElement* m_pNext;
    };
    Iterator begin() { return Iterator(m_pElementList); }
    Iterator end() { return Iterator(nullptr); }

private:
    void setObjectUnSafe(CCObject* pObject, const std::string& key);
    void setObjectUnSafe(CCObject* pObject, int key);
    CCDictElement* findStr(const std::string& key);
    CCDictElement* findInt(int key);
    CCObject* keyObjectFor(CCDictElement* pElement);

    CCDictElement* m_pElementList;
    CCDictKeyKind m_eDictType;
    CCDictKeyKind m_eOldDictType;
};

}  // namespace kite
