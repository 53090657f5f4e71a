// References held by a pointer member or for a scope.
#pragma once

namespace kite {

// A pointer member that holds a reference: the new object is retained before
// the old one is released, as they may be the same object.
template <class T>
void CCHoldObject(T*& slot, T* next) {
    if (slot == next) return;
    if (next) next->retain();
    if (slot) slot->release();
    slot = next;
}

// Holds an object until the end of a scope: through calls out to handlers
// and delegates, which may let go of the object's last owner. An object
// being destroyed (a destructor that removes children or cleans up) has no
// count left to hold and is not held.
template <class T>
class CCScopedHold {
public:
    explicit CCScopedHold(T* object) : m_object(object && object->retainCount() > 0 ? object : nullptr) {
        if (m_object) m_object->retain();
    }
    ~CCScopedHold() {
        if (m_object) m_object->release();
    }
    CCScopedHold(const CCScopedHold&) = delete;
    CCScopedHold& operator=(const CCScopedHold&) = delete;

private:
    T* m_object;
};

}  // namespace kite
