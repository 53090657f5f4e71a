// The sorted array behind a table view's cells: elements kept in ascending
// order of an unsigned object ID (a cell's ID is its index), found and
// placed by halving the array. A table usually holds a few dozen cells,
// but one of very small cells holds thousands in its window, and a walk
// over all of them for each cell placed would make a reload take the square
// of their count.
//
// indexOfSortedObject is the one search everything goes through: the
// position of the element with the object's ID, or else the position the
// object would take. It assumes the array is sorted; nothing here sorts an
// array that was filled some other way.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace extension {

// What the sorted array orders by.
class CCSortableObject {
public:
    KITE_MEM_POOL_DECLARE();

    virtual ~CCSortableObject() {}
    virtual void setObjectID(unsigned int objectID) = 0;
    virtual unsigned int getObjectID() = 0;
};

// A bare ID, made for one lookup (objectWithObjectID) and dropped after it.
class CCSortedObject : public CCObject, public CCSortableObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCSortedObject() {}
    void setObjectID(unsigned int objectID) override { m_uObjectID = objectID; }
    unsigned int getObjectID() override { return m_uObjectID; }

private:
    unsigned int m_uObjectID = 0;
};

class CCArrayForObjectSorting : public CCArray {
public:
    // The position answered for a null object.
    static constexpr unsigned int kInvalid = 0xFFFFFFFFu;

    KITE_MEM_POOL_DECLARE();

    CCArrayForObjectSorting() {}

    // Retains the object and inserts it where its ID belongs. An object
    // that is not an engine object is reported and not inserted.
    void insertSortedObject(CCSortableObject* object);
    // Removes (and releases) the element with the object's ID, if any.
    void removeSortedObject(CCSortableObject* object);
    // Gives the element with the object's ID the ID `objectID` and moves it
    // where that ID belongs.
    void setObjectID_ofSortedObject(unsigned int objectID, CCSortableObject* object);
    // The element with this ID, or null.
    CCSortableObject* objectWithObjectID(unsigned int objectID);
    // Where the object is, or where it would be inserted: the first element
    // with its ID, or the first element with a larger ID that follows one
    // at most equal to it. The count when it would go last; kInvalid for a
    // null object.
    unsigned int indexOfSortedObject(CCSortableObject* object);

    // The element at `index` as a sortable object; null when out of range
    // or not sortable.
    CCSortableObject* sortableAtIndex(unsigned int index);
    // Removes (and releases) the first `n` elements (all when fewer), the
    // rest moved down once.
    void removeFirstObjects(unsigned int n);
};

}  // namespace extension
}  // namespace kite
