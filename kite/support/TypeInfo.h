// Type ids: a class identifies itself by a hash of its run-time type name.
//
// The hash folds case (every character is upper-cased first), runs in
// unsigned 32-bit arithmetic and is stable across runs and builds of the same
// toolchain ABI: g++ names types by the Itanium C++ ABI, as the iOS toolchain
// does, so ids computed here agree with ids stored by the game's data.
#pragma once

#include <cstdint>

namespace kite {

// h = 0; for each byte c: h = (h × 16777619) XOR toupper(c), modulo 2^32.
uint32_t getHashCodeByString(const char* text);

class TypeInfo {
public:
    virtual long getClassTypeInfo() = 0;

protected:
    ~TypeInfo() = default;
};

}  // namespace kite
