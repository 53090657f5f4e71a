// UTF-8 and 16-bit unit helpers; see ccUTF8.h.
//
// Lead bytes and what they claim:
//
//   0x00-0x7F  1 byte    0xE0-0xEF  3 bytes   0xF8-0xFB  5 bytes
//   0x80-0xBF  invalid   0xF0-0xF7  4 bytes   0xFC-0xFD  6 bytes
//   0xC0-0xDF  2 bytes                        0xFE-0xFF  invalid
//
// A lead byte only claims a length; the bytes it claims may be missing. Every
// walk below therefore checks each byte it steps over for the terminator.
#include "kite/support/ccUTF8.h"

#include <climits>

#include "kite/platform/CCCommon.h"

namespace kite {

// clang-format off
const unsigned char utf8_skip_data[256] = {
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1,
    2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2,
    3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 5, 5, 5, 5, 6, 6, 1, 1,
};
// clang-format on
const unsigned char* const g_utf8_skip = utf8_skip_data;

namespace {

inline unsigned char Byte(const char* p, long i) { return static_cast<unsigned char>(p[i]); }

// Offset of the character after the one at `at`, stepping by the skip table
// but never past a zero byte. Bytes at or beyond `bound` are not read (the
// caller's limit); the step then takes the full claimed length.
long NextChar(const char* p, long at, long bound) {
    const long skip = utf8_skip_data[Byte(p, at)];
    long next = at + 1;
    for (long k = 1; k < skip; ++k) {
        if (next >= bound) return at + skip;
        if (Byte(p, next) == 0) break;
        ++next;
    }
    return next;
}

const long kNoBound = LONG_MAX;

// Length and payload mask of a lead byte; 0 for a byte that cannot start a
// character.
int LeadLength(unsigned char c, unsigned* mask) {
    if (c < 0x80) { *mask = 0x7F; return 1; }
    if (c < 0xC0) return 0;
    if (c < 0xE0) { *mask = 0x1F; return 2; }
    if (c < 0xF0) { *mask = 0x0F; return 3; }
    if (c < 0xF8) { *mask = 0x07; return 4; }
    if (c < 0xFC) { *mask = 0x03; return 5; }
    if (c < 0xFE) { *mask = 0x01; return 6; }
    return 0;
}

// The unit of the character at p, or 0xFFFF when it is malformed. Stops at
// the first byte that is not a continuation byte, the terminator included.
unsigned short DecodeChar(const char* p) {
    unsigned mask = 0;
    const int len = LeadLength(Byte(p, 0), &mask);
    if (len == 0) return 0xFFFF;
    unsigned result = Byte(p, 0) & mask;
    for (int i = 1; i < len; ++i) {
        const unsigned ch = Byte(p, i);
        if ((ch & 0xC0) != 0x80) return 0xFFFF;
        result = (result << 6) | (ch & 0x3F);
    }
    return static_cast<unsigned short>(result);
}

void TrimFrom(std::vector<unsigned short>* str, int index) {
    const int size = static_cast<int>(str->size());
    if (index >= 0 && index < size) str->erase(str->begin() + index, str->end());
}

inline bool IsHighSurrogate(unsigned c) { return c >= 0xD800 && c <= 0xDBFF; }
inline bool IsLowSurrogate(unsigned c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Only the low 16 bits of a code point above the BMP survive.
inline unsigned short CombinePair(unsigned high, unsigned low) {
    return static_cast<unsigned short>(0x10000 + ((high - 0xD800) << 10) + (low - 0xDC00));
}

}  // namespace

int cc_wcslen(const unsigned short* str) {
    int i = 0;
    while (str[i]) ++i;
    return i;
}

int cc_utf8_find_last_not_char(std::vector<unsigned short> str, unsigned short c) {
    for (int i = static_cast<int>(str.size()) - 1; i >= 0; --i)
        if (str[i] != c) return i;
    return -1;
}

bool isspace_unicode(unsigned short ch) {
    return (ch >= 0x0009 && ch <= 0x000D) || ch == 0x0020 || ch == 0x0085 || ch == 0x00A0 ||
           ch == 0x1680 || (ch >= 0x2000 && ch <= 0x200A) || ch == 0x2028 || ch == 0x2029 ||
           ch == 0x202F || ch == 0x205F || ch == 0x3000;
}

void cc_utf8_trim_ws(std::vector<unsigned short>* str) {
    if (!str || str->empty()) return;
    int last = static_cast<int>(str->size()) - 1;
    if (!isspace_unicode((*str)[last])) return;
    while (last > 0 && isspace_unicode((*str)[last - 1])) --last;
    TrimFrom(str, last);
}

long cc_utf8_strlen(const char* p, int max) {
    if (!p) return 0;
    long len = 0;
    if (max < 0) {
        for (long at = 0; Byte(p, at) != 0; at = NextChar(p, at, kNoBound)) ++len;
        return len;
    }
    if (max == 0 || Byte(p, 0) == 0) return 0;
    long at = NextChar(p, 0, max);
    while (at < max && Byte(p, at) != 0) {
        ++len;
        at = NextChar(p, at, max);
    }
    // Count the last character only when it ends exactly at the limit.
    if (at == max) ++len;
    return len;
}

std::string get_sub_utf_str(const char* src, int maxByte, int maxChar) {
    if (!src || maxByte < 0 || maxChar < 0) return std::string();
    long i = 0;
    int n = 0;
    while (n < maxChar && i < maxByte && Byte(src, i) != 0) {
        unsigned mask = 0;
        int len = LeadLength(Byte(src, i), &mask);
        if (len == 0) len = 1;  // step over a stray byte, never backwards
        ++i;
        for (int k = 1; k < len && Byte(src, i) != 0; ++k) ++i;
        ++n;
    }
    return std::string(src, static_cast<size_t>(i));
}

unsigned short* cc_utf8_to_utf16(const char* str) {
    const long count = cc_utf8_strlen(str, -1);
    unsigned short* out = new unsigned short[count + 1];
    long at = 0;
    for (long i = 0; i < count; ++i) {
        out[i] = DecodeChar(str + at);
        at = NextChar(str, at, kNoBound);
    }
    out[count] = 0;
    return out;
}

std::vector<unsigned short> cc_utf16_vec_from_utf16_str(const unsigned short* str) {
    std::vector<unsigned short> out;
    if (!str) return out;
    for (int i = 0; str[i]; ++i) out.push_back(str[i]);
    return out;
}

int cc_unichar_to_utf8(unsigned short c, char* outbuf) {
    unsigned value = c;
    int len;
    unsigned first;
    if (value < 0x80) {
        first = 0;
        len = 1;
    } else if (value < 0x800) {
        first = 0xC0;
        len = 2;
    } else {
        first = 0xE0;
        len = 3;
    }
    if (outbuf) {
        for (int i = len - 1; i > 0; --i) {
            outbuf[i] = static_cast<char>((value & 0x3F) | 0x80);
            value >>= 6;
        }
        outbuf[0] = static_cast<char>(value | first);
    }
    return len;
}

char* cc_utf16_to_utf8(const unsigned short* str, long len, long* items_read, long* items_written) {
    if (!str) return nullptr;

    // First pass: validate the pairs and count the bytes.
    long bytes = 0;
    long i = 0;
    long consumed = 0;  // units that make whole characters
    unsigned high = 0;
    for (; (len < 0 || i < len) && str[i]; ++i) {
        const unsigned c = str[i];
        if (IsLowSurrogate(c)) {
            if (!high) {
                CCLog(kLogError, "Invalid sequence in conversion input");
                if (items_read) *items_read = i;
                return nullptr;
            }
            bytes += cc_unichar_to_utf8(CombinePair(high, c), nullptr);
            high = 0;
        } else if (high) {
            CCLog(kLogError, "Invalid sequence in conversion input");
            if (items_read) *items_read = i;
            return nullptr;
        } else if (IsHighSurrogate(c)) {
            high = c;
            continue;
        } else {
            bytes += cc_unichar_to_utf8(static_cast<unsigned short>(c), nullptr);
        }
        consumed = i + 1;
    }
    if (high && !items_read) {
        CCLog(kLogError, "Partial character sequence at end of input");
        return nullptr;
    }

    // Second pass: write what the first pass counted.
    char* out = new char[bytes + 1];
    long written = 0;
    for (long k = 0; k < consumed; ++k) {
        unsigned short value = str[k];
        if (IsHighSurrogate(value)) {
            value = CombinePair(value, str[k + 1]);
            ++k;
        }
        written += cc_unichar_to_utf8(value, out + written);
    }
    out[written] = 0;
    if (items_written) *items_written = written;
    if (items_read) *items_read = consumed;
    return out;
}

}  // namespace kite
