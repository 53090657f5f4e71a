#include "extensions/GUI/CCScrollView/CCSorting.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "kite/platform/CCCommon.h"

namespace kite {
namespace extension {

// The probes of objectWithObjectID come and go on every cell lookup; their
// pool keeps them off the heap.
KITE_MEM_POOL_DEFINE(CCSortedObject, 8);

namespace {

// The position of `id` walking from the start: an element equal to it, or
// the first above one at most equal to it; the count when a walk stops at
// an element that is not sortable or runs off the end.
unsigned int ScanFor(CCArrayForObjectSorting* array, unsigned int id) {
    unsigned int prev = 0;
    const unsigned int n = array->count();
    for (unsigned int i = 0; i < n; ++i) {
        CCSortableObject* element = array->sortableAtIndex(i);
        if (!element) break;
        const unsigned int current = element->getObjectID();
        if (id == current || (id >= prev && id < current)) return i;
        prev = current;
    }
    return n;
}

}  // namespace

CCSortableObject* CCArrayForObjectSorting::sortableAtIndex(unsigned int index) {
    if (index >= count()) return nullptr;
    return dynamic_cast<CCSortableObject*>(data->arr[index]);
}

unsigned int CCArrayForObjectSorting::indexOfSortedObject(CCSortableObject* object) {
    if (!object) return kInvalid;
    const unsigned int id = object->getObjectID();
    const unsigned int n = count();
    // On a sorted array the scan's answer is the first element whose ID is
    // not below the object's: found by halving, one ID read a step, so a
    // table showing thousands of cells does not place each by a walk over
    // all the others.
    unsigned int low = 0;
    unsigned int high = n;
    while (low < high) {
        const unsigned int mid = low + (high - low) / 2;
        CCSortableObject* element = sortableAtIndex(mid);
        // An element that sorts nowhere: the scan's own rule, which stops
        // at it.
        if (!element) return ScanFor(this, id);
        if (element->getObjectID() < id) low = mid + 1;
        else high = mid;
    }
    return low;
}

void CCArrayForObjectSorting::removeFirstObjects(unsigned int n) {
    n = std::min(n, count());
    if (n == 0) return;
    // Out of the array before any is released: a release may run a
    // destructor that looks at the array.
    std::vector<CCObject*> leaving(data->arr, data->arr + n);
    std::memmove(data->arr, data->arr + n, sizeof(CCObject*) * (data->num - n));
    data->num -= n;
    for (CCObject* object : leaving) object->release();
}

void CCArrayForObjectSorting::insertSortedObject(CCSortableObject* object) {
    // The log names the object as the engine's assertion texts always have.
    CCObject* pObj = dynamic_cast<CCObject*>(object);
    if (!KITE_ASSERT(pObj, "Invalid parameter.")) return;
    insertObject(pObj, indexOfSortedObject(object));
}

void CCArrayForObjectSorting::removeSortedObject(CCSortableObject* object) {
    if (count() == 0 || !object) return;
    const unsigned int index = indexOfSortedObject(object);
    CCSortableObject* found = sortableAtIndex(index);
    if (found && found->getObjectID() == object->getObjectID()) removeObjectAtIndex(index, true);
}

void CCArrayForObjectSorting::setObjectID_ofSortedObject(unsigned int objectID, CCSortableObject* object) {
    if (!object) return;
    const unsigned int index = indexOfSortedObject(object);
    CCSortableObject* found = sortableAtIndex(index);
    if (!found || found->getObjectID() != object->getObjectID()) return;
    CCObject* element = data->arr[index];
    element->retain();
    removeObjectAtIndex(index, true);
    found->setObjectID(objectID);
    insertSortedObject(found);
    element->release();
}

CCSortableObject* CCArrayForObjectSorting::objectWithObjectID(unsigned int objectID) {
    if (count() == 0) return nullptr;
    CCSortedObject* probe = new CCSortedObject();
    probe->setObjectID(objectID);
    const unsigned int index = indexOfSortedObject(probe);
    probe->release();
    CCSortableObject* found = sortableAtIndex(index);
    return found && found->getObjectID() == objectID ? found : nullptr;
}

}  // namespace extension
}  // namespace kite
