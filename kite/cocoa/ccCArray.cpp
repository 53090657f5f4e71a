/*
 * Implements the two growable arrays as a malloc'd header {num, max, arr} over malloc'd slots.
 * Both kinds share their growth through the DoubleCapacity and EnsureExtraCapacity templates, and
 * an append or insert that cannot get room leaves the array untouched. The object functions pair
 * each store with a retain and each removal with a release unless told otherwise; the value
 * functions only move pointers. Searches compare pointers, not isEqual. Removals keep order except
 * in the Fast forms, which fill the gap with the last element.
 */
#include "kite/cocoa/ccCArray.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <type_traits>

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// Both array kinds share the layout {num, max, arr}; the capacity code is
// written once for either.
template <typename Array>
bool DoubleCapacity(Array* arr) {
    using Slot = typename std::remove_pointer<decltype(arr->arr)>::type;
    // newArr stays null when doubling max would pass UINT_MAX, so that case is reported like an
    // allocation failure.
    void* newArr = nullptr;
    if (arr->max <= UINT_MAX / 2)
        newArr = std::realloc(arr->arr, sizeof(Slot) * arr->max * 2u);
    if (!KITE_ASSERT(newArr != 0, "ccArrayDoubleCapacity failed. Not enough memory"))
        return false;  // the old storage stays as it was
    // Reached only after realloc succeeded. On failure, arr->arr still points at the old, unfreed
    // block.
    arr->max *= 2u;
    arr->arr = static_cast<Slot*>(newArr);
    return true;
}

template <typename Array>
bool EnsureExtraCapacity(Array* arr, unsigned int extra) {
    // The sum is taken in 64 bits, so num plus a large extra cannot wrap. Example: num 3, max 4
    // and extra 6 double the capacity to 8 and then to 16.
    while (static_cast<unsigned long long>(arr->num) + extra > arr->max) {
        if (!DoubleCapacity(arr)) return false;
    }
    return true;
}

bool IndexInRange(const ccArray* arr, unsigned int index) {
    // Also refuses a null array and any index into an empty one.
    return KITE_ASSERT(arr && arr->num > 0 && index < arr->num, "Invalid index. Out of bounds");
}

}  // namespace

// ---- object arrays -------------------------------------------------------

ccArray* ccArrayNew(unsigned int capacity) {
    // A zero capacity could never grow, since doubling 0 stays 0.
    if (capacity == 0) capacity = 1;
    ccArray* arr = static_cast<ccArray*>(std::malloc(sizeof(ccArray)));
    if (!arr) return nullptr;
    arr->num = 0;
    arr->max = capacity;
    // calloc zeroes the slots, so unused ones read as null.
    arr->arr = static_cast<CCObject**>(std::calloc(capacity, sizeof(CCObject*)));
    if (!arr->arr) {
        // Never an array whose capacity claims slots it does not have.
        std::free(arr);
        return nullptr;
    }
    return arr;
}

void ccArrayFree(ccArray*& arr) {
    if (!arr) return;
    // The elements are released before the storage goes, so each object loses the array's
    // reference.
    ccArrayRemoveAllObjects(arr);
    std::free(arr->arr);
    std::free(arr);
    arr = nullptr;
}

bool ccArrayDoubleCapacity(ccArray* arr) { return DoubleCapacity(arr); }

bool ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra) {
    return EnsureExtraCapacity(arr, extra);
}

void ccArrayShrink(ccArray* arr) {
    // There is nothing to give back when the array is full, or when it is empty and already at its
    // minimum single slot.
    if (arr->max <= arr->num || (arr->num == 0 && arr->max == 1)) return;
    // Example: num 3 and max 8 shrink to 3 slots, while num 0 and max 8 shrink to 1, so the
    // capacity stays at least 1.
    unsigned int newSize = arr->num ? arr->num : 1;
    CCObject** old = arr->arr;
    arr->arr = static_cast<CCObject**>(std::realloc(arr->arr, newSize * sizeof(CCObject*)));
    if (!KITE_ASSERT(arr->arr!=NULL, "could not reallocate the memory")) {
        arr->arr = old;  // still valid: a failed realloc frees nothing
        return;
    }
    arr->max = newSize;
}

unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object) {
    // The search is linear by pointer identity, and the first match wins.
    for (unsigned int i = 0; i < arr->num; ++i)
        if (arr->arr[i] == object) return i;
    return kCCNotFound;
}

bool ccArrayContainsObject(ccArray* arr, CCObject* object) {
    return ccArrayGetIndexOfObject(arr, object) != kCCNotFound;
}

void ccArrayAppendObject(ccArray* arr, CCObject* object) {
    if (!KITE_ASSERT(object != NULL, "Invalid parameter!")) return;
    // Callers promise room; growing here keeps a broken promise from writing
    // past the storage.
    if (arr->num >= arr->max && !ccArrayDoubleCapacity(arr)) return;
    object->retain();
    arr->arr[arr->num++] = object;
}

void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object) {
    // Growing first means the append's own fallback doubling is never needed.
    if (!ccArrayEnsureExtraCapacity(arr, 1)) return;
    ccArrayAppendObject(arr, object);
}

void ccArrayAppendArray(ccArray* arr, ccArray* plusArr) {
    // Read the count first: appending an array to itself doubles it once.
    const unsigned int count = plusArr->num;
    // With arr == plusArr, a growth inside the append reallocs the storage. plusArr->arr is read
    // anew at each step, so the loop follows it.
    for (unsigned int i = 0; i < count; ++i) ccArrayAppendObject(arr, plusArr->arr[i]);
}

void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr) {
    // Makes room for all of plusArr up front, so the loop never regrows.
    if (!ccArrayEnsureExtraCapacity(arr, plusArr->num)) return;
    ccArrayAppendArray(arr, plusArr);
}

void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index) {
    // Spelled as the report reads.
    if (!KITE_ASSERT(index<=arr->num, "Invalid index. Out of bounds")) return;
    if (!KITE_ASSERT(object != NULL, "Invalid parameter!")) return;
    // An index equal to num appends at the end.
    if (!ccArrayEnsureExtraCapacity(arr, 1)) return;
    const unsigned int remaining = arr->num - index;
    if (remaining > 0)
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(CCObject*) * remaining);
    object->retain();
    arr->arr[index] = object;
    arr->num++;
}

void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2) {
    if (!KITE_ASSERT(index1 < arr->num, "(1) Invalid index. Out of bounds")) return;
    if (!KITE_ASSERT(index2 < arr->num, "(2) Invalid index. Out of bounds")) return;
    // Swapping an index with itself leaves the array as it was.
    CCObject* object1 = arr->arr[index1];
    arr->arr[index1] = arr->arr[index2];
    arr->arr[index2] = object1;
}

void ccArrayRemoveAllObjects(ccArray* arr) {
    while (arr->num > 0) {
        // The count drops before each release, so a destructor that reads this array no longer
        // sees the dying element. Elements go from last to first.
        --arr->num;
        arr->arr[arr->num]->release();
    }
}

// With bReleaseObj false, the array's reference passes to the caller, who must release it.
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj) {
    if (!IndexInRange(arr, index)) return;
    CCObject* removed = arr->arr[index];
    arr->num--;
    // Example: num 5 and index 1 make num 4 and move elements 2..4 down to slots 1..3.
    const unsigned int remaining = arr->num - index;
    if (remaining > 0)
        std::memmove(&arr->arr[index], &arr->arr[index + 1], remaining * sizeof(CCObject*));
    // Released after the array is consistent again: its destructor may look
    // at this array.
    if (bReleaseObj && removed) removed->release();
}

void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index) {
    if (!IndexInRange(arr, index)) return;
    CCObject* removed = arr->arr[index];
    const unsigned int last = --arr->num;
    // When index is the last slot, this copies it onto itself, and only the count change removes
    // it.
    arr->arr[index] = arr->arr[last];
    if (removed) removed->release();
}

void ccArrayFastRemoveObject(ccArray* arr, CCObject* object) {
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != kCCNotFound) ccArrayFastRemoveObjectAtIndex(arr, index);
}

void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj) {
    unsigned int index = ccArrayGetIndexOfObject(arr, object);
    if (index != kCCNotFound) ccArrayRemoveObjectAtIndex(arr, index, bReleaseObj);
}

void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr) {
    // Each element of minusArr removes and releases at most one occurrence, the first. Duplicates
    // in minusArr remove further ones.
    for (unsigned int i = 0; i < minusArr->num; ++i) ccArrayRemoveObject(arr, minusArr->arr[i]);
}

void ccArrayFullRemoveArray(ccArray* arr, ccArray* minusArr) {
    // back counts the elements dropped so far, and each kept element moves back by that many.
    // Example: [a b a c] minus {a} moves b to slot 0 and c to slot 1, leaving num 4-2 = 2.
    unsigned int back = 0;
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (ccArrayContainsObject(minusArr, arr->arr[i])) {
            arr->arr[i]->release();
            back++;
        } else {
            arr->arr[i - back] = arr->arr[i];
        }
    }
    arr->num -= back;
}

// ---- value arrays --------------------------------------------------------

ccCArray* ccCArrayNew(unsigned int capacity) {
    // The same one-slot minimum as in ccArrayNew.
    if (capacity == 0) capacity = 1;
    ccCArray* arr = static_cast<ccCArray*>(std::malloc(sizeof(ccCArray)));
    arr->num = 0;
    arr->max = capacity;
    arr->arr = static_cast<void**>(std::malloc(capacity * sizeof(void*)));
    return arr;
}

void ccCArrayFree(ccCArray* arr) {
    if (!arr) return;
    arr->num = 0;
    std::free(arr->arr);
    std::free(arr);
}

bool ccCArrayDoubleCapacity(ccCArray* arr) { return DoubleCapacity(arr); }

bool ccCArrayEnsureExtraCapacity(ccCArray* arr, unsigned int extra) {
    return EnsureExtraCapacity(arr, extra);
}

unsigned int ccCArrayGetIndexOfValue(ccCArray* arr, void* value) {
    for (unsigned int i = 0; i < arr->num; ++i)
        if (arr->arr[i] == value) return i;
    return kCCNotFound;
}

bool ccCArrayContainsValue(ccCArray* arr, void* value) {
    return ccCArrayGetIndexOfValue(arr, value) != kCCNotFound;
}

void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, unsigned int index) {
    // Checked against max before num, and both checks must pass.
    if (!KITE_ASSERT(index < arr->max, "ccCArrayInsertValueAtIndex: invalid index")) return;
    // An index past the count would leave a slot of garbage between the
    // values.
    if (!KITE_ASSERT(index <= arr->num, "ccCArrayInsertValueAtIndex: invalid index")) return;
    // Doubles when the insertion would fill the last slot. Example: num 3 and max 4 give 4 >= 4,
    // so the capacity doubles to 8 before storing, and four values sit in eight slots.
    if (arr->num + 1 >= arr->max && !ccCArrayDoubleCapacity(arr)) return;
    const unsigned int remaining = arr->num - index;
    if (remaining > 0)
        std::memmove(&arr->arr[index + 1], &arr->arr[index], sizeof(void*) * remaining);
    arr->num++;
    arr->arr[index] = value;
}

void ccCArrayAppendValue(ccCArray* arr, void* value) {
    // Catches an array left full, as when the trailing doubling of an earlier append failed.
    if (arr->num >= arr->max && !ccCArrayDoubleCapacity(arr)) return;
    arr->arr[arr->num++] = value;
    // A failure here is not reported to the caller, since the value is already stored.
    if (arr->num >= arr->max) ccCArrayDoubleCapacity(arr);
}

void ccCArrayAppendValueWithResize(ccCArray* arr, void* value) {
    if (!ccCArrayEnsureExtraCapacity(arr, 1)) return;
    ccCArrayAppendValue(arr, value);
}

void ccCArrayAppendArray(ccCArray* arr, ccCArray* plusArr) {
    const unsigned int count = plusArr->num;
    for (unsigned int i = 0; i < count; ++i) ccCArrayAppendValue(arr, plusArr->arr[i]);
}

void ccCArrayAppendArrayWithResize(ccCArray* arr, ccCArray* plusArr) {
    if (!ccCArrayEnsureExtraCapacity(arr, plusArr->num)) return;
    ccCArrayAppendArray(arr, plusArr);
}

// Only the count changes: the storage and its capacity stay, and the values are not freed because
// the array does not own them.
void ccCArrayRemoveAllValues(ccCArray* arr) { arr->num = 0; }

void ccCArrayRemoveValueAtIndex(ccCArray* arr, unsigned int index) {
    if (!KITE_ASSERT(index < arr->num, "Invalid index. Out of bounds")) return;
    arr->num--;
    const unsigned int remaining = arr->num - index;
    // The same shift as in the object form, with nothing to release.
    if (remaining > 0)
        std::memmove(&arr->arr[index], &arr->arr[index + 1], remaining * sizeof(void*));
}

void ccCArrayFastRemoveValueAtIndex(ccCArray* arr, unsigned int index) {
    if (!KITE_ASSERT(index < arr->num, "Invalid index. Out of bounds")) return;
    const unsigned int last = --arr->num;
    arr->arr[index] = arr->arr[last];
}

void ccCArrayRemoveValue(ccCArray* arr, void* value) {
    unsigned int index = ccCArrayGetIndexOfValue(arr, value);
    if (index != kCCNotFound) ccCArrayRemoveValueAtIndex(arr, index);
}

void ccCArrayRemoveArray(ccCArray* arr, ccCArray* minusArr) {
    // Removes one occurrence per element of minusArr.
    for (unsigned int i = 0; i < minusArr->num; ++i) ccCArrayRemoveValue(arr, minusArr->arr[i]);
}

void ccCArrayFullRemoveArray(ccCArray* arr, ccCArray* minusArr) {
    // The same one-pass compaction as ccArrayFullRemoveArray, with nothing released.
    unsigned int back = 0;
    for (unsigned int i = 0; i < arr->num; ++i) {
        if (ccCArrayContainsValue(minusArr, arr->arr[i]))
            back++;
        else
            arr->arr[i - back] = arr->arr[i];
    }
    arr->num -= back;
}

}  // namespace kite
