// CryptoTool over the shared MPQ arithmetic of mpq_crypt.h.
#include "kite/resource/cryptotool.h"

#include <cstring>
#include <mutex>

#include "kite/common/mpq_crypt.h"
#include "kite/platform/CCCommon.h"

namespace kite {

// The table is static storage that BuildCryptTable fills on the first call only; every caller, on
// any thread, receives the same pointer.
const uint32_t* CryptoTool::GetCryptTable() {
    static uint32_t m_crypt_table[mpq::kCryptTableSize];
    static std::once_flag built;
    std::call_once(built, [] { mpq::BuildCryptTable(m_crypt_table); });
    return m_crypt_table;
}

uint32_t CryptoTool::HashString(unsigned int hashType, const char* text) {
    if (hashType > mpq::kMaxHashType) {
        CCLog(kLogError, "CryptoTool::HashString: hash type %u is outside the crypt table", hashType);
        return 0;
    }
    // A null text is hashed as a run of zero bytes rather than measured with strlen.
    const std::size_t length = text ? std::strlen(text) : 0;
    return mpq::HashBytes(GetCryptTable(), hashType, reinterpret_cast<const unsigned char*>(text),
                          length, true);
}

void CryptoTool::EncryptDataAsWow(void* buffer, uint32_t length, uint32_t key) {
    const uint32_t* table = GetCryptTable();
    // A null buffer is skipped, though the table is still built by the call above.
    if (buffer) mpq::CipherWords(table, mpq::kRegionBlockCipher, buffer, length, key, true);
}

void CryptoTool::DecryptDataAsWow(void* buffer, uint32_t length, uint32_t key) {
    const uint32_t* table = GetCryptTable();
    if (buffer) mpq::CipherWords(table, mpq::kRegionBlockCipher, buffer, length, key, false);
}

}  // namespace kite
