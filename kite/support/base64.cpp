/*
 * Decodes base64 text with a four-character accumulator. _base64Decode packs six bits for each
 * alphabet character into group, writes three bytes for each full group and then finishes a padded
 * tail. base64Decode sizes a buffer for it, calls it and hands the buffer over only on success.
 */
#include "kite/support/base64.h"

#include <new>

namespace kite {

namespace {

// Maps an alphabet character to its six-bit value; -1 marks a character the decoder skips.
int ValueOf(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

}  // namespace

int _base64Decode(const unsigned char* in, unsigned int inLength, unsigned char* out, unsigned int* outLength) {
    unsigned int written = 0;
    unsigned int group = 0;
    int pending = 0;
    bool sawPad = false;
    for (unsigned int i = 0; i < inLength; ++i) {
        if (in[i] == '=') {
            sawPad = true;
            break;
        }
        int v = ValueOf(in[i]);
        if (v < 0) continue;
        // group never holds more than 24 bits, since it is cleared after every fourth character.
        group = (group << 6) | static_cast<unsigned int>(v);
        if (++pending == 4) {
            out[written++] = static_cast<unsigned char>(group >> 16);
            out[written++] = static_cast<unsigned char>(group >> 8);
            out[written++] = static_cast<unsigned char>(group);
            group = 0;
            pending = 0;
        }
    }
    int errors = 0;
    if (sawPad) {
        // Two leftover characters carry 12 bits, eight of them data: "QQ=" gives 16<<6|16 = 1040,
        // and 1040>>4 = 65.
        if (pending == 2) {
            out[written++] = static_cast<unsigned char>(group >> 4);
        } else if (pending == 3) {
            out[written++] = static_cast<unsigned char>(group >> 10);
            out[written++] = static_cast<unsigned char>(group >> 2);
        } else if (pending == 1) {
            errors = 1;
        }
    }
    *outLength = written;
    return errors;
}

int base64Decode(const unsigned char* in, unsigned int inLength, unsigned char** out) {
    if (!out) return 0;
    *out = nullptr;
    if (!in) return 0;
    // floor(inLength * 3 / 4) + 1, in integers so that no length can round
    // the array below what the text decodes to.
    const unsigned long long capacity = static_cast<unsigned long long>(inLength) * 3 / 4 + 1;
    auto* buffer = new (std::nothrow) unsigned char[capacity];
    if (!buffer) return 0;
    unsigned int written = 0;
    // Empty input, or input whose characters are all skipped, also counts as failure.
    if (_base64Decode(in, inLength, buffer, &written) != 0 || written == 0) {
        delete[] buffer;
        return 0;
    }
    *out = buffer;
    return static_cast<int>(written);
}

}  // namespace kite
