// Private to the action classes: the first step of every copyWithZone.
//
// A copy chain fills one object from the most derived class down to the
// root. The class that starts the chain (no zone, or a zone naming nothing)
// makes the object and a temporary zone naming it; each base class then
// fills its own fields through that zone. The starter deletes the temporary
// zone when its own level is done.
#pragma once

#include <cstring>
#include <new>

#include "kite/cocoa/CCObject.h"

namespace kite {

// The object to fill: the zone's, or a new T (then *made is the temporary
// zone the caller deletes, and pZone now names it).
template <class T>
T* ActionCopyTarget(CCZone*& pZone, CCZone*& made) {
    made = nullptr;
    if (pZone && pZone->m_pCopyTarget) return static_cast<T*>(pZone->m_pCopyTarget);
    T* copy = new T();
    made = new CCZone(copy);
    pZone = made;
    return copy;
}

// A new T on memory filled with zeros before its constructor runs, for the
// classes whose fields no constructor sets: a field no initialiser sets then
// reads zero (pool memory is not cleared).
template <class T>
T* ActionNewZeroed() {
    void* memory = T::operator new(sizeof(T));
    std::memset(memory, 0, sizeof(T));
    return ::new (memory) T();
}

// ActionCopyTarget for those classes: a new T is zero-filled.
template <class T>
T* ActionZeroedCopyTarget(CCZone*& pZone, CCZone*& made) {
    made = nullptr;
    if (pZone && pZone->m_pCopyTarget) return static_cast<T*>(pZone->m_pCopyTarget);
    T* copy = ActionNewZeroed<T>();
    made = new CCZone(copy);
    pZone = made;
    return copy;
}

}  // namespace kite
