#include "extensions/GUI/CCScrollView/CCSorting.h"

#include "kite/platform/CCCommon.h"

namespace kite {
namespace extension {

// The probes of objectWithObjectID come and go on every cell lookup; their
// pool keeps them off the heap.
KITE_MEM_POOL_DEFINE(CCSortedObject, 8);

CCSortableObject* CCArrayForObjectSorting::sortableAtIndex(unsigned int index) {
    if (index >= count()) return nullptr;
    return dynamic_cast<CCSortableObject*>(data->arr[index]);
}

unsigned int CCArrayForObjectSorting::indexOfSortedObject(CCSortableObject* object) {
    if (!object) return kInvalid;
    const unsigned int id = object->getObjectID();
    unsigned int prev = 0;
    const unsigned int n = count();
    for (unsigned int i = 0; i < n; ++i) {
        CCSortableObject* element = sortableAtIndex(i);
        if (!element) break;
        const unsigned int current = element->getObjectID();
        if (id == current || (id >= prev && id < current)) return i;
        prev = current;
    }
    return n;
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
