/*
 * Implements CCArray over the ccArray helpers held in `data`. Most members forward to one ccArray
 * function and first guard indexes or nulls with KITE_ASSERT, whose answer decides whether the
 * call goes on. Factories construct, init and then autorelease. All init forms funnel into
 * initWithCapacity, which swaps in new storage only after it has been allocated, so an array keeps
 * working storage even when an init fails. Copying asks each element for its own copy, and the new
 * array ends up as each copy's only owner.
 */
#include "kite/cocoa/CCArray.h"

#include <cstdlib>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCPlistReader.h"

namespace kite {

CCArray* CCArray::create() {
    CCArray* pArray = new CCArray();
    pArray->autorelease();
    return pArray;
}

CCArray* CCArray::createWithObject(CCObject* pObject) {
    CCArray* pArray = new CCArray();
    pArray->initWithObject(pObject);
    pArray->autorelease();
    return pArray;
}

CCArray* CCArray::createWithObjectList(std::initializer_list<CCObject*> objects) {
    CCArray* pArray = new CCArray();
    pArray->autorelease();
    if (!pArray->initWithObjectList(objects)) {
        // Deleting an autoreleased object directly takes it out of the pool.
        delete pArray;
        return nullptr;
    }
    return pArray;
}

CCArray* CCArray::createWithCapacity(unsigned int capacity) {
    CCArray* pArray = new CCArray();
    // The array is initialised before it is autoreleased. A failed init then drops the caller's
    // only reference with release instead of touching the pool.
    if (!pArray->initWithCapacity(capacity)) {
        pArray->release();
        return nullptr;
    }
    pArray->autorelease();
    return pArray;
}

CCArray* CCArray::createWithContentsOfFileThreadSafe(const char* pFileName) {
    return ccFileUtils_arrayWithContentsOfFileThreadSafe(pFileName);
}

CCArray* CCArray::createWithContentsOfFile(const char* pFileName) {
    // The ThreadSafe form hands back a reference the caller owns. Autoreleasing it here passes
    // that reference to the current pool.
    CCArray* ret = createWithContentsOfFileThreadSafe(pFileName);
    if (ret) ret->autorelease();
    return ret;
}

CCArray* CCArray::createWithArray(CCArray* otherArray) {
    if (!KITE_ASSERT(otherArray, "CCArray::createWithArray: null array")) return nullptr;
    // copy answers an array that is not autoreleased. The autorelease below balances that
    // reference.
    CCArray* pArray = static_cast<CCArray*>(otherArray->copy());
    pArray->autorelease();
    return pArray;
}

// `data` starts null so that initWithCapacity's failure path can tell an array that has no storage
// yet from one that keeps its old storage.
CCArray::CCArray() : data(nullptr) { init(); }

CCArray::CCArray(unsigned int capacity) : data(nullptr) { initWithCapacity(capacity); }

CCArray::~CCArray() { ccArrayFree(data); }

bool CCArray::init() { return initWithCapacity(1); }

bool CCArray::initWithCapacity(unsigned int capacity) {
    ccArray* fresh = nullptr;
    // The limit is checked before ccArrayNew, so an oversized request is never attempted. Both
    // branches leave `fresh` null on failure.
    if (capacity > kMaxCapacity) {
        CCLog(kLogError, "CCArray: a capacity of %u is past the %u elements an array may reserve", capacity,
              kMaxCapacity);
    } else if (!(fresh = ccArrayNew(capacity))) {
        CCLog(kLogError, "CCArray: no memory for a capacity of %u", capacity);
    }
    if (!fresh) {
        if (!data) data = ccArrayNew(1);  // every array has its slots
        return false;
    }
    // The old storage and its elements are freed only after the new storage exists. Swapping in a
    // different order would leave `data` dangling if ccArrayNew failed.
    ccArrayFree(data);
    data = fresh;
    return true;
}

bool CCArray::initWithObject(CCObject* pObject) {
    initWithCapacity(1);
    addObject(pObject);
    return true;
}

bool CCArray::initWithObjectList(std::initializer_list<CCObject*> objects) {
    initWithCapacity(1);
    // By this point the array has already been reset. An empty list or a null first object leaves
    // it empty and answers false.
    if (objects.size() == 0 || *objects.begin() == nullptr) return false;
    for (CCObject* object : objects) {
        if (!object) break;  // the list ends at the first null
        addObject(object);
    }
    return true;
}

bool CCArray::initWithArray(CCArray* otherArray) {
    const unsigned int otherCount = otherArray ? otherArray->count() : 0;
    if (otherArray == this) {
        // Re-initialising from itself would free the elements it copies.
        KITE_ASSERT(otherArray != this, "CCArray::initWithArray: the array itself");
        return false;
    }
    // The capacity is the exact count of the other array. For a null or empty other array this is
    // 0.
    initWithCapacity(otherCount);
    addObjectsFromArray(otherArray);
    return true;
}

unsigned int CCArray::indexOfObject(CCObject* object) const {
    return ccArrayGetIndexOfObject(data, object);
}

CCObject* CCArray::objectAtIndex(unsigned int index) {
    if (!KITE_ASSERT(index < data->num, "index out of range in objectAtIndex()")) return nullptr;
    return data->arr[index];
}

CCObject* CCArray::lastObject() {
    return data->num > 0 ? data->arr[data->num - 1] : nullptr;
}

CCObject* CCArray::randomObject() {
    if (data->num == 0) return nullptr;
    // Single precision throughout: the largest rand() results round up to
    // 2^31, which would give r = 1 and an index one past the end.
    float r = static_cast<float>(std::rand()) / 2147483648.0f;
    if (r == 1.0f) r = 0.0f;
    unsigned int index = static_cast<unsigned int>(static_cast<float>(data->num) * r);
    // Large counts are not exact in a float; never index past the end.
    if (index >= data->num) index = data->num - 1;
    return data->arr[index];
}

bool CCArray::containsObject(CCObject* object) const { return ccArrayContainsObject(data, object); }

bool CCArray::isEqualToArray(CCArray* pOtherArray) {
    const unsigned int otherCount = pOtherArray ? pOtherArray->count() : 0;
    // Only this array's count is walked. So [A] compared with [A, B] answers true, while [A, B]
    // compared with [A] answers false.
    for (unsigned int i = 0; i < count(); ++i) {
        if (i >= otherCount) return false;
        // isEqual is called on this array's element with the other array's element at the same
        // index as its argument.
        if (!data->arr[i]->isEqual(pOtherArray->data->arr[i])) return false;
    }
    return true;
}

void CCArray::addObject(CCObject* object) { ccArrayAppendObjectWithResize(data, object); }

void CCArray::addObjectsFromArray(CCArray* otherArray) {
    if (!otherArray) return;
    ccArrayAppendArrayWithResize(data, otherArray->data);
}

void CCArray::insertObject(CCObject* object, unsigned int index) {
    ccArrayInsertObjectAtIndex(data, object, index);
}

void CCArray::removeLastObject(bool bReleaseObj) {
    if (!KITE_ASSERT(data->num, "no objects added")) return;
    ccArrayRemoveObjectAtIndex(data, data->num - 1, bReleaseObj);
}

void CCArray::removeObject(CCObject* object, bool bReleaseObj) {
    ccArrayRemoveObject(data, object, bReleaseObj);
}

void CCArray::removeObjectAtIndex(unsigned int index, bool bReleaseObj) {
    ccArrayRemoveObjectAtIndex(data, index, bReleaseObj);
}

void CCArray::removeObjectsInArray(CCArray* otherArray) {
    if (!otherArray) return;
    ccArrayRemoveArray(data, otherArray->data);
}

void CCArray::removeAllObjects() { ccArrayRemoveAllObjects(data); }

void CCArray::fastRemoveObjectAtIndex(unsigned int index) {
    ccArrayFastRemoveObjectAtIndex(data, index);
}

void CCArray::fastRemoveObject(CCObject* object) { ccArrayFastRemoveObject(data, object); }

void CCArray::exchangeObject(CCObject* object1, CCObject* object2) {
    unsigned int index1 = ccArrayGetIndexOfObject(data, object1);
    // When either object is absent, nothing is swapped.
    if (index1 == kCCNotFound) return;
    unsigned int index2 = ccArrayGetIndexOfObject(data, object2);
    if (index2 == kCCNotFound) return;
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::exchangeObjectAtIndex(unsigned int index1, unsigned int index2) {
    ccArraySwapObjectsAtIndexes(data, index1, index2);
}

void CCArray::replaceObjectAtIndex(unsigned int uIndex, CCObject* pObject, bool bReleaseObject) {
    (void)bReleaseObject;
    // Checked up front: an insert at the count would succeed and the removal
    // after it would not, growing the array instead of replacing.
    if (!KITE_ASSERT(uIndex < data->num, "Invalid index. Out of bounds")) return;
    if (!KITE_ASSERT(pObject != NULL, "Invalid parameter!")) return;
    // With [A, B, C] and uIndex 1, the insert gives [A, X, B, C]. The removal at index 2 then
    // drops B, leaving [A, X, C].
    ccArrayInsertObjectAtIndex(data, pObject, uIndex);
    ccArrayRemoveObjectAtIndex(data, uIndex + 1);
}

void CCArray::reverseObjects() {
    if (data->num < 2) return;
    const unsigned int half = data->num / 2;
    // With 5 elements, half is 2: indexes 0 and 4 swap, then 1 and 3, and the middle element stays
    // put.
    for (unsigned int i = 0; i < half; ++i) ccArraySwapObjectsAtIndexes(data, i, data->num - 1 - i);
}

void CCArray::reduceMemoryFootprint() { ccArrayShrink(data); }

CCObject* CCArray::copyWithZone(CCZone* pZone) {
    KITE_ASSERT(pZone == NULL, "CCArray should not be inherited.");
    CCArray* pArray = new CCArray();
    // The new array reserves exactly this array's count, with at least one slot.
    pArray->initWithCapacity(data->num > 0 ? data->num : 1);
    for (CCObject* element : *this) {
        CCObject* elementCopy = element->copy();
        // A failed element copy is skipped, so the copy can hold fewer elements than the source.
        if (!elementCopy) continue;  // reported by the element's copy
        pArray->addObject(elementCopy);
        // copy answered an owned reference and addObject retained another. Releasing here leaves
        // the new array as the copy's only owner.
        elementCopy->release();
    }
    return pArray;
}

}  // namespace kite
