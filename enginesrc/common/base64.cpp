/*
 * Converts bytes to base64 text and back, keeping no state between calls: the encoder packs each 3
 * bytes into a 24-bit value and emits four 6-bit indices into kAlphabet, and the decoder reverses
 * this with ValueOf.
 */
#include "enginesrc/common/base64.h"

namespace engine_sdk {

namespace {

const char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// Returns the index of c in kAlphabet, or -1 for "=" and any other character, which ends decoding.
int ValueOf(char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

std::string base64_encode(unsigned char const* bytes, unsigned int length) {
    std::string out;
    if (!bytes) return out;
    // Reserves four characters per started group of three, so 5 bytes reserve 8.
    out.reserve((static_cast<size_t>(length) + 2) / 3 * 4);
    unsigned int i = 0;
    for (; i + 3 <= length; i += 3) {
        unsigned int v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += kAlphabet[(v >> 6) & 63];
        out += kAlphabet[v & 63];
    }
    // Example: the single byte 0x4D gives v = 0x4D0000, indices 19 and 16, and so the text "TQ==".
    unsigned int rest = length - i;
    if (rest > 0) {
        unsigned int v = bytes[i] << 16;
        if (rest == 2) v |= bytes[i + 1] << 8;
        out += kAlphabet[(v >> 18) & 63];
        out += kAlphabet[(v >> 12) & 63];
        out += rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

std::string base64_decode(std::string const& text) {
    std::string out;
    unsigned int group = 0;
    int pending = 0;
    for (char c : text) {
        int v = ValueOf(c);
        if (v < 0) break;
        group = (group << 6) | static_cast<unsigned int>(v);
        if (++pending == 4) {
            out += static_cast<char>((group >> 16) & 0xFF);
            out += static_cast<char>((group >> 8) & 0xFF);
            out += static_cast<char>(group & 0xFF);
            group = 0;
            pending = 0;
        }
    }
    // The leftover bits sit at the bottom of group: two characters hold 12 bits, whose top 8 are
    // one byte, and three hold 18 bits, whose top 16 are two bytes.
    if (pending == 2) {
        out += static_cast<char>((group >> 4) & 0xFF);
    } else if (pending == 3) {
        out += static_cast<char>((group >> 10) & 0xFF);
        out += static_cast<char>((group >> 2) & 0xFF);
    }
    return out;
}

}  // namespace engine_sdk
