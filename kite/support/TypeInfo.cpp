/*
 * Hashes a C string ignoring case: each upper-cased byte is mixed in by multiply-then-XOR modulo
 * 2^32, and null hashes to 0.
 */
#include "kite/support/TypeInfo.h"

#include <cctype>

namespace kite {

uint32_t getHashCodeByString(const char* text) {
    uint32_t h = 0;
    if (!text) return h;
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p)
        h = (h * 16777619u) ^ static_cast<uint32_t>(static_cast<unsigned char>(std::toupper(*p)));
    return h;
}

}  // namespace kite
