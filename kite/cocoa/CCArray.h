// CCArray: the engine's ordered array of objects. Every element is retained
// while it is in the array. Growth doubles the capacity; only
// `reduceMemoryFootprint` gives memory back. A bad index or a null object is
// reported as an engine assertion and changes nothing (reads answer null,
// false or kCCNotFound). Copying is deep: every element is copied.
//
//   for (CCObject* child : *array) { ... }   // do not add or remove inside
#pragma once

#include <initializer_list>

#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/ccCArray.h"

namespace kite {

class CCArray : public CCObject {
public:
    // Factories; each answers an autoreleased array, or null.
    static CCArray* create();
    static CCArray* array() { return create(); }
    static CCArray* createWithObject(CCObject* pObject);
    static CCArray* arrayWithObject(CCObject* pObject) { return createWithObject(pObject); }
    // The objects in argument order, up to the first null (end the list with
    // nullptr). A null first object answers null.
    template <typename... Rest>
    static CCArray* create(CCObject* pObject, Rest... rest) {
        return createWithObjectList({pObject, static_cast<CCObject*>(rest)...});
    }
    template <typename... Rest>
    static CCArray* arrayWithObjects(CCObject* pObject, Rest... rest) {
        return createWithObjectList({pObject, static_cast<CCObject*>(rest)...});
    }
    // No game keeps more elements in one array; a capacity past it is
    // refused rather than reserved (2^31 would be 16 GiB of slots).
    static constexpr unsigned int kMaxCapacity = 1u << 24;
    // Capacity 0 counts as 1. Null, with a log line, past kMaxCapacity or
    // when the slots cannot be allocated.
    static CCArray* createWithCapacity(unsigned int capacity);
    static CCArray* arrayWithCapacity(unsigned int capacity) { return createWithCapacity(capacity); }
    // A deep copy of the other array.
    static CCArray* createWithArray(CCArray* otherArray);
    static CCArray* arrayWithArray(CCArray* otherArray) { return createWithArray(otherArray); }
    // A property-list array file: owned by the caller (ThreadSafe form) or
    // autoreleased. An unreadable file gives an empty array.
    static CCArray* createWithContentsOfFile(const char* pFileName);
    static CCArray* arrayWithContentsOfFile(const char* pFileName) { return createWithContentsOfFile(pFileName); }
    static CCArray* createWithContentsOfFileThreadSafe(const char* pFileName);
    static CCArray* arrayWithContentsOfFileThreadSafe(const char* pFileName) {
        return createWithContentsOfFileThreadSafe(pFileName);
    }

    CCArray();
    explicit CCArray(unsigned int capacity);
    ~CCArray() override;

    // Every init form first releases the elements it held.
    bool init();
    // False, with a log line, past kMaxCapacity or when the slots cannot be
    // allocated; the array then keeps what it held.
    bool initWithCapacity(unsigned int capacity);
    bool initWithObject(CCObject* pObject);
    template <typename... Rest>
    bool initWithObjects(CCObject* pObject, Rest... rest) {
        return initWithObjectList({pObject, static_cast<CCObject*>(rest)...});
    }
    // Shares (retains) the other array's elements.
    bool initWithArray(CCArray* otherArray);

    unsigned int count() const { return data ? data->num : 0; }
    unsigned int capacity() const { return data->max; }
    unsigned int indexOfObject(CCObject* object) const;
    CCObject* objectAtIndex(unsigned int index);
    CCObject* lastObject();
    CCObject* randomObject();
    bool containsObject(CCObject* object) const;
    // Element-wise isEqual over this array's indexes; a shorter other array
    // is unequal.
    bool isEqualToArray(CCArray* pOtherArray);

    void addObject(CCObject* object);
    void addObjectsFromArray(CCArray* otherArray);
    void insertObject(CCObject* object, unsigned int index);

    // The release flag: true releases the removed element, false hands the
    // array's reference to the caller.
    void removeLastObject(bool bReleaseObj = true);
    void removeObject(CCObject* object, bool bReleaseObj = true);
    void removeObjectAtIndex(unsigned int index, bool bReleaseObj = true);
    void removeObjectsInArray(CCArray* otherArray);
    void removeAllObjects();
    void fastRemoveObject(CCObject* object);
    void fastRemoveObjectAtIndex(unsigned int index);

    void exchangeObject(CCObject* object1, CCObject* object2);
    void exchangeObjectAtIndex(unsigned int index1, unsigned int index2);
    // The replaced element is released whatever the flag says.
    void replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject = true);
    void reverseObjects();
    void reduceMemoryFootprint();

    // Answers a new array (count 1, not autoreleased) holding copies.
    CCObject* copyWithZone(CCZone* pZone) override;

    CCObject** begin() const { return data->arr; }
    CCObject** end() const { return data->arr + data->num; }

    ccArray* data;

private:
    static CCArray* createWithObjectList(std::initializer_list<CCObject*> objects);
    bool initWithObjectList(std::initializer_list<CCObject*> objects);
};

}  // namespace kite
