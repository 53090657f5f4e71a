// DataEncrypt over the shared MPQ arithmetic of mpq_crypt.h.
#include "kite/common/CCDataEncrypt.h"

#include <cstring>

#include "kite/common/mpq_crypt.h"
#include "kite/platform/CCCommon.h"

namespace kite {

// Filled only through InitCryptTable; every public hash and cipher call runs that first, so no
// reader finds the table unbuilt.
uint32_t DataEncrypt::mCryptTable[0x500];
std::once_flag DataEncrypt::m_is_init;

void DataEncrypt::InitCryptTable() {
    // std::call_once builds the table once even when several threads arrive together; the others
    // wait until the build returns.
    std::call_once(m_is_init, [] { mpq::BuildCryptTable(mCryptTable); });
}

namespace {
// Runs before the table is built or read, so a rejected type costs only the log line.
bool CheckHashType(unsigned int hashType, const char* caller) {
    if (hashType <= mpq::kMaxHashType) return true;
    CCLog(kLogError, "DataEncrypt::%s: hash type %u is outside the crypt table", caller, hashType);
    return false;
}
}  // namespace

uint32_t DataEncrypt::HashString(unsigned int hashType, const std::string& text) {
    if (!CheckHashType(hashType, "HashString")) return 0;
    InitCryptTable();
    return mpq::HashBytes(mCryptTable, hashType, reinterpret_cast<const unsigned char*>(text.data()),
                          text.size(), false);
}

uint32_t DataEncrypt::HashRawStr(unsigned int hashType, const char* text) {
    if (!CheckHashType(hashType, "HashRawStr")) return 0;
    InitCryptTable();
    // A null text is hashed as zero bytes rather than handed to strlen.
    const std::size_t length = text ? std::strlen(text) : 0;
    return mpq::HashBytes(mCryptTable, hashType, reinterpret_cast<const unsigned char*>(text), length,
                          false);
}

uint32_t DataEncrypt::HashData(unsigned int hashType, const void* data, uint32_t length) {
    if (!CheckHashType(hashType, "HashData")) return 0;
    InitCryptTable();
    // A null buffer is hashed as zero bytes, whatever length was asked.
    if (!data) length = 0;
    return mpq::HashBytes(mCryptTable, hashType, static_cast<const unsigned char*>(data), length,
                          false);
}

template <typename T>
uint32_t DataEncrypt::THashDataForString(unsigned int hashType, const T* data) {
    uint32_t seed1 = mpq::kHashSeed1;
    uint32_t seed2 = mpq::kHashSeed2;
    // The hash type moves into the high byte and goes to every HashStep with the element value;
    // type 3 gives 0x300.
    const uint32_t base = hashType << 8;
    // A null pointer answers the untouched first seed, the same answer as a string whose first
    // element is zero.
    if (!data) return seed1;
    // Elements are read with memcpy: callers hand in byte buffers that need
    // not be aligned for T.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data);
    for (;; p += sizeof(T)) {
        T element;
        std::memcpy(&element, p, sizeof(T));
        // The zero element ends the string and is not itself hashed.
        if (element == 0) break;
        // Widened to 32 bits before the check, so a 2-byte element 0x0141 becomes 321 and is
        // refused below.
        const uint32_t value = element;
        if (value > 0xFF) {
            CCLog(kLogError, "DataEncrypt::HashDataForString: element value %u is above 255", value);
            return 0;
        }
        // HashStep advances both seeds; only seed1 becomes the answer.
        mpq::HashStep(mCryptTable, base, value, seed1, seed2);
    }
    return seed1;
}

uint32_t DataEncrypt::HashDataForString(unsigned int hashType, const void* data, int elementWidth) {
    if (!CheckHashType(hashType, "HashDataForString")) return 0;
    InitCryptTable();
    // The width picks T, and sizeof(T) sets the stride: width 2 reads bytes 0-1, then 2-3, in host
    // byte order.
    switch (elementWidth) {
        case 1: return THashDataForString(hashType, static_cast<const unsigned char*>(data));
        case 2: return THashDataForString(hashType, static_cast<const unsigned short*>(data));
        case 4: return THashDataForString(hashType, static_cast<const unsigned int*>(data));
        // Any other width answers 0 without reading the data.
        default: return 0;
    }
}

void DataEncrypt::EncryptDataAsWow(void* buffer, uint32_t length, uint32_t key) {
    InitCryptTable();
    // The final argument chooses enciphering (true) or deciphering (false); the two calls differ
    // only in it.
    if (buffer) mpq::CipherWords(mCryptTable, mpq::kRegionBlockCipher, buffer, length, key, true);
}

void DataEncrypt::DecryptDataAsWow(void* buffer, uint32_t length, uint32_t key) {
    InitCryptTable();
    if (buffer) mpq::CipherWords(mCryptTable, mpq::kRegionBlockCipher, buffer, length, key, false);
}

void DataEncrypt::EncryptHashTableData(void* buffer, uint32_t length, uint32_t key) {
    InitCryptTable();
    // Differs from the block-cipher calls only in the table region that keys it.
    if (buffer)
        mpq::CipherWords(mCryptTable, mpq::kRegionHashTableCipher, buffer, length, key, true);
}

void DataEncrypt::DecryptHashTableData(void* buffer, uint32_t length, uint32_t key) {
    InitCryptTable();
    if (buffer)
        mpq::CipherWords(mCryptTable, mpq::kRegionHashTableCipher, buffer, length, key, false);
}

}  // namespace kite
