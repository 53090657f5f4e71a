/*
 * Keeps a heap-held std::set of object pointers that owns one reference per stored member.
 * addObject and the copy constructor retain, and removeObject and the destructor release, so a
 * member lives at least as long as the set holds it.
 */
#include "kite/cocoa/CCSet.h"

#include "kite/platform/CCCommon.h"

namespace kite {

CCSet::CCSet() : m_pObjectSet(new std::set<CCObject*>()) {}

CCSet::CCSet(const CCSet& rSetObject)
    : CCObject(rSetObject), m_pObjectSet(new std::set<CCObject*>(*rSetObject.m_pObjectSet)) {
    // The copy shares the members, so each needs its own reference from this set.
    for (CCObject* member : *m_pObjectSet) member->retain();
}

CCSet::~CCSet() {
    for (CCObject* member : *m_pObjectSet) member->release();
    delete m_pObjectSet;
}

CCSet* CCSet::copy() { return new CCSet(*this); }

CCSet* CCSet::mutableCopy() { return copy(); }

unsigned int CCSet::count() const { return static_cast<unsigned int>(m_pObjectSet->size()); }

void CCSet::addObject(CCObject* pObject) {
    if (!KITE_ASSERT(pObject != NULL, "Invalid parameter!")) return;
    pObject->retain();
    m_pObjectSet->insert(pObject);
}

void CCSet::removeObject(CCObject* pObject) {
    // erase answers 0 for a non-member, which therefore keeps its count.
    if (m_pObjectSet->erase(pObject) > 0) pObject->release();
}

bool CCSet::containsObject(CCObject* pObject) const { return m_pObjectSet->count(pObject) > 0; }

CCSetIterator CCSet::begin() { return m_pObjectSet->begin(); }

CCSetIterator CCSet::end() { return m_pObjectSet->end(); }

// Null is never stored, because addObject refuses it, so this answers the first member in address
// order.
CCObject* CCSet::anyObject() {
    for (CCObject* member : *m_pObjectSet)
        if (member) return member;
    return nullptr;
}

}  // namespace kite
