// DataEncrypt: the MPQ string hashes and block cipher that script packages,
// cookie files and the update flow's difference list are enciphered with.
//
// The keys belong to the callers. The cipher works in place on whole
// little-endian words and never touches a tail of one to three bytes, so a
// buffer shorter than four bytes is left as it is. Nothing here can fail: a
// wrong key simply yields other bytes, and callers judge the result.
//
// The crypt table is this class's own copy, built once under a one-time guard
// because the worker threads hash too.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>

namespace kite {

class DataEncrypt {
public:
    static void InitCryptTable();

    // Case-sensitive hashes of every byte (HashString), of the bytes up to
    // the terminator (HashRawStr) and of exactly `length` bytes (HashData).
    // A hash type above 4 lies outside the table: logged, and the answer is 0.
    static uint32_t HashString(unsigned int hashType, const std::string& text);
    static uint32_t HashRawStr(unsigned int hashType, const char* text);
    static uint32_t HashData(unsigned int hashType, const void* data, uint32_t length);

    // Elements of 1, 2 or 4 bytes up to the first zero element; any other
    // width gives 0. Element values from 256 up would index past the table:
    // they are logged and the answer is 0.
    static uint32_t HashDataForString(unsigned int hashType, const void* data, int elementWidth);

    static void EncryptDataAsWow(void* buffer, uint32_t length, uint32_t key);
    static void DecryptDataAsWow(void* buffer, uint32_t length, uint32_t key);

    // The same schedule keyed from the hash-table region of the crypt table.
    static void EncryptHashTableData(void* buffer, uint32_t length, uint32_t key);
    static void DecryptHashTableData(void* buffer, uint32_t length, uint32_t key);

private:
    template <typename T>
    static uint32_t THashDataForString(unsigned int hashType, const T* data);

    static uint32_t mCryptTable[0x500];
    static std::once_flag m_is_init;
};

}  // namespace kite
