/*
 * Converts between bytes and upper-case hexadecimal digits, two per byte, each direction in one
 * pass with no state.
 */
#include "enginesrc/common/bintohex.h"

void BinToHex(const char* in, int length, char* out) {
    static const char kDigits[] = "0123456789ABCDEF";
    for (int i = 0; i < length; ++i) {
        unsigned char b = static_cast<unsigned char>(in[i]);
        out[2 * i] = kDigits[b >> 4];
        out[2 * i + 1] = kDigits[b & 0x0F];
    }
}

namespace {
// Upper-case digits only; -1 marks a character that is not one.
int UpperHexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
}  // namespace

bool HexToBin(const char* in, int length, char* out) {
    if (length < 0) return false;
    bool clean = length % 2 == 0;
    // The i + 1 < length test skips a final odd character, so out gets length / 2 bytes.
    for (int i = 0; i + 1 < length; i += 2) {
        int high = UpperHexValue(in[i]);
        int low = UpperHexValue(in[i + 1]);
        if (high < 0 || low < 0) clean = false;
        // A bad digit is written as 0, so every output byte is still set: "G1" gives 0x01 and a
        // false result.
        out[i / 2] = static_cast<char>((high < 0 ? 0 : high) * 16 + (low < 0 ? 0 : low));
    }
    return clean;
}
