#include "kite/platform/linux/Utf16Text.h"

namespace kite {

namespace {

constexpr char32_t kReplacement = 0xFFFD;

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

void Append(Utf16String* out, char32_t cp) {
    if (cp >= 0x10000) {
        cp -= 0x10000;
        out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
        out->push_back(static_cast<char16_t>(cp));
    }
}

void Append(std::string* out, char32_t cp) {
    if (cp < 0x80) {
        out->push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out->push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out->push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out->push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// The code point at `i` (a pair counts as one) and how many units it takes.
char32_t CodePointAt(const Utf16String& text, size_t i, size_t* units) {
    const char16_t u = text[i];
    if (IsHigh(u) && i + 1 < text.size() && IsLow(text[i + 1])) {
        *units = 2;
        return 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (text[i + 1] - 0xDC00);
    }
    *units = 1;
    return u;
}

// What stays with the code point before it.
bool Extends(char32_t cp) {
    return (cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) || (cp >= 0x1DC0 && cp <= 0x1DFF) ||
           (cp >= 0x20D0 && cp <= 0x20FF) || (cp >= 0xFE20 && cp <= 0xFE2F) || (cp >= 0xFE00 && cp <= 0xFE0F) ||
           (cp >= 0x1F3FB && cp <= 0x1F3FF) || cp == 0x200D;
}

}  // namespace

Utf16String Utf8ToUtf16(const std::string& utf8, bool* replaced) {
    Utf16String out;
    out.reserve(utf8.size());
    bool bad = false;
    const size_t n = utf8.size();
    size_t i = 0;
    while (i < n) {
        const unsigned char b = static_cast<unsigned char>(utf8[i]);
        size_t len = 0;
        char32_t cp = 0;
        char32_t min = 0;
        if (b < 0x80) {
            len = 1, cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2, cp = b & 0x1F, min = 0x80;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3, cp = b & 0x0F, min = 0x800;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4, cp = b & 0x07, min = 0x10000;
        }
        bool ok = len > 0 && i + len <= n;
        for (size_t k = 1; ok && k < len; ++k) {
            const unsigned char c = static_cast<unsigned char>(utf8[i + k]);
            if ((c & 0xC0) != 0x80) ok = false;
            cp = (cp << 6) | (c & 0x3F);
        }
        // Overlong forms, surrogates and values past U+10FFFF are not text.
        if (ok && (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))) ok = false;
        if (!ok) {
            bad = true;
            out.push_back(static_cast<char16_t>(kReplacement));
            ++i;  // resynchronise on the next byte
            continue;
        }
        Append(&out, cp);
        i += len;
    }
    if (replaced) *replaced = bad;
    return out;
}

std::string Utf16ToUtf8(const Utf16String& text, bool* replaced) {
    std::string out;
    out.reserve(text.size() * 3);
    bool bad = false;
    for (size_t i = 0; i < text.size();) {
        size_t units = 1;
        char32_t cp = CodePointAt(text, i, &units);
        if (units == 1 && (IsHigh(text[i]) || IsLow(text[i]))) {
            cp = kReplacement;
            bad = true;
        }
        Append(&out, cp);
        i += units;
    }
    if (replaced) *replaced = bad;
    return out;
}

bool IsValidUtf16(const Utf16String& text) {
    for (size_t i = 0; i < text.size(); ++i) {
        if (IsHigh(text[i])) {
            if (i + 1 >= text.size() || !IsLow(text[i + 1])) return false;
            ++i;
        } else if (IsLow(text[i])) {
            return false;
        }
    }
    return true;
}

size_t ComposedSequenceEnd(const Utf16String& text, size_t start) {
    if (start >= text.size()) return text.size();
    size_t units = 1;
    CodePointAt(text, start, &units);
    size_t i = start + units;
    bool join = false;
    while (i < text.size()) {
        const char32_t next = CodePointAt(text, i, &units);
        if (!join && !Extends(next)) break;
        join = next == 0x200D;
        i += units;
    }
    return i;
}

std::vector<Utf16Range> ComposedSequences(const Utf16String& text) {
    std::vector<Utf16Range> out;
    for (size_t i = 0; i < text.size();) {
        const size_t end = ComposedSequenceEnd(text, i);
        out.push_back({i, end});
        i = end;
    }
    return out;
}

namespace {

// The start of the code point that ends at `end` (a pair counts as one).
size_t CodePointBefore(const Utf16String& text, size_t end) {
    size_t at = end - 1;
    if (at > 0 && IsLow(text[at]) && IsHigh(text[at - 1])) --at;
    return at;
}

}  // namespace

size_t LastComposedSequenceStart(const Utf16String& text) {
    // Back from the end to a code point that surely starts a sequence: one
    // that does not extend the code point before it, which is no joiner.
    // The walk from the start would begin a sequence there too, so the
    // forward walk may start there: a backspace costs the last few
    // characters, not the whole text.
    size_t from = text.size();
    while (from > 0) {
        const size_t at = CodePointBefore(text, from);
        size_t units = 1;
        const char32_t cp = CodePointAt(text, at, &units);
        from = at;
        if (Extends(cp) || at == 0) continue;
        if (CodePointAt(text, CodePointBefore(text, at), &units) != 0x200D) break;
    }
    size_t last = from;
    for (size_t i = from; i < text.size(); i = ComposedSequenceEnd(text, i)) last = i;
    return last;
}

}  // namespace kite
