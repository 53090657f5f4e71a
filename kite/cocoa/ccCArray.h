// Growable plain arrays under CCArray, used directly by the scheduler, the
// action manager, the child lists and the dispatchers.
//
//   _ccArray   CCObject* elements: every element that enters is retained,
//              every element removed "with release" is released.
//   _ccCArray  untyped pointer-sized values: nothing is retained.
//
//   arr ──► [ e0 | e1 | ... | e(num-1) | free ... ]   max slots, max >= 1
//
// Capacity only grows by doubling and only shrinks through ccArrayShrink,
// never below 1. The search functions answer kCCNotFound for an absent
// element. A bad index or a null object is reported as an engine assertion
// and the call changes nothing.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

// Not-found answer of every index search (all bits set; -1 in a signed view).
constexpr unsigned int kCCNotFound = 0xffffffffu;

typedef struct _ccArray {
    unsigned int num;
    unsigned int max;
    CCObject** arr;
} ccArray;

typedef struct _ccCArray {
    unsigned int num;
    unsigned int max;
    void** arr;
} ccCArray;

// ---- object arrays -------------------------------------------------------

ccArray* ccArrayNew(unsigned int capacity);
// Releases every element, frees the array and nulls the caller's pointer.
void ccArrayFree(ccArray*& arr);
// False (and the array unchanged) when the storage cannot grow.
bool ccArrayDoubleCapacity(ccArray* arr);
bool ccArrayEnsureExtraCapacity(ccArray* arr, unsigned int extra);
void ccArrayShrink(ccArray* arr);

unsigned int ccArrayGetIndexOfObject(ccArray* arr, CCObject* object);
bool ccArrayContainsObject(ccArray* arr, CCObject* object);

// The caller guarantees room (no capacity check).
void ccArrayAppendObject(ccArray* arr, CCObject* object);
void ccArrayAppendObjectWithResize(ccArray* arr, CCObject* object);
void ccArrayAppendArray(ccArray* arr, ccArray* plusArr);
void ccArrayAppendArrayWithResize(ccArray* arr, ccArray* plusArr);
void ccArrayInsertObjectAtIndex(ccArray* arr, CCObject* object, unsigned int index);
void ccArraySwapObjectsAtIndexes(ccArray* arr, unsigned int index1, unsigned int index2);

void ccArrayRemoveAllObjects(ccArray* arr);
void ccArrayRemoveObjectAtIndex(ccArray* arr, unsigned int index, bool bReleaseObj = true);
// Moves the last element into the index (order not kept).
void ccArrayFastRemoveObjectAtIndex(ccArray* arr, unsigned int index);
void ccArrayFastRemoveObject(ccArray* arr, CCObject* object);
// First occurrence only.
void ccArrayRemoveObject(ccArray* arr, CCObject* object, bool bReleaseObj = true);
// One occurrence per element of minusArr.
void ccArrayRemoveArray(ccArray* arr, ccArray* minusArr);
// Every occurrence of every element of minusArr, in one pass.
void ccArrayFullRemoveArray(ccArray* arr, ccArray* minusArr);

// ---- value arrays --------------------------------------------------------

ccCArray* ccCArrayNew(unsigned int capacity);
// Frees the array; the caller's pointer is left as it is.
void ccCArrayFree(ccCArray* arr);
bool ccCArrayDoubleCapacity(ccCArray* arr);
bool ccCArrayEnsureExtraCapacity(ccCArray* arr, unsigned int extra);

unsigned int ccCArrayGetIndexOfValue(ccCArray* arr, void* value);
bool ccCArrayContainsValue(ccCArray* arr, void* value);

// Index at most the count; keeps one free slot after the insertion.
void ccCArrayInsertValueAtIndex(ccCArray* arr, void* value, unsigned int index);
// Stores at the end, then doubles when the array became full, so a free slot
// always remains for the next append.
void ccCArrayAppendValue(ccCArray* arr, void* value);
void ccCArrayAppendValueWithResize(ccCArray* arr, void* value);
void ccCArrayAppendArray(ccCArray* arr, ccCArray* plusArr);
void ccCArrayAppendArrayWithResize(ccCArray* arr, ccCArray* plusArr);

void ccCArrayRemoveAllValues(ccCArray* arr);
void ccCArrayRemoveValueAtIndex(ccCArray* arr, unsigned int index);
void ccCArrayFastRemoveValueAtIndex(ccCArray* arr, unsigned int index);
void ccCArrayRemoveValue(ccCArray* arr, void* value);
void ccCArrayRemoveArray(ccCArray* arr, ccCArray* minusArr);
void ccCArrayFullRemoveArray(ccCArray* arr, ccCArray* minusArr);

}  // namespace kite
