// CCSet: distinct objects ordered by address. Each addObject takes one
// reference and each removeObject of a member gives one back; an object added
// twice is stored once but holds two references. The touch dispatcher passes
// the touches of one event in a CCSet.
#pragma once

#include <set>

#include "kite/cocoa/CCObject.h"

namespace kite {

typedef std::set<CCObject*>::iterator CCSetIterator;

class CCSet : public CCObject {
public:
    CCSet();
    // Shares the other's members, one more reference each.
    CCSet(const CCSet& rSetObject);
    CCSet& operator=(const CCSet&) = delete;
    ~CCSet() override;

    // A new set (count 1, not autoreleased) with the same members.
    CCSet* copy();
    CCSet* mutableCopy();

    unsigned int count() const;
    // Null is refused with a report.
    void addObject(CCObject* pObject);
    // A non-member is left alone: the set never took a reference for it.
    void removeObject(CCObject* pObject);
    bool containsObject(CCObject* pObject) const;

    // Ascending addresses.
    CCSetIterator begin();
    CCSetIterator end();
    // The member at the lowest address, or null when empty.
    CCObject* anyObject();

private:
    std::set<CCObject*>* m_pObjectSet;
};

}  // namespace kite
