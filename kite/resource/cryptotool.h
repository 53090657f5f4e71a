// CryptoTool: a second, smaller copy of the MPQ hash and block cipher beside
// DataEncrypt. Its HashString is the classic case-insensitive form (a-z
// folded to A-Z), unlike every other hash of the engine. The crypt table is
// its own copy, built on the first GetCryptTable under a one-time guard.
#pragma once

#include <cstdint>

namespace kite {

class CryptoTool {
public:
    static const uint32_t* GetCryptTable();

    // Hash types above 4 lie outside the table: logged, and the answer is 0.
    static uint32_t HashString(unsigned int hashType, const char* text);

    static void EncryptDataAsWow(void* buffer, uint32_t length, uint32_t key);
    static void DecryptDataAsWow(void* buffer, uint32_t length, uint32_t key);
};

}  // namespace kite
