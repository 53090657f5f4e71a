// A pointer member that holds a reference: the new object is retained before
// the old one is released, as they may be the same object.
#pragma once

namespace kite {

template <class T>
void CCHoldObject(T*& slot, T* next) {
    if (slot == next) return;
    if (next) next->retain();
    if (slot) slot->release();
    slot = next;
}

}  // namespace kite
