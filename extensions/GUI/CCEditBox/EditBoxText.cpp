#include "extensions/GUI/CCEditBox/EditBoxText.h"

#include <algorithm>

namespace kite {
namespace extension {

int ChineseLengthOfText(const Utf16String& text) {
    long long bytes = 0;
    for (char16_t u : text) bytes += ((u & 0xFF) != 0) + ((u >> 8) != 0);
    return static_cast<int>((bytes + 1) / 2);
}

Utf16String SubstringToChineseLength(int limit, const Utf16String& text) {
    if (limit < 1) return Utf16String();
    const long long most = 2LL * limit;
    long long sum = 0;
    size_t i = 0;
    for (; i < text.size(); ++i) {
        sum += text[i] < 0x100 ? 1 : 2;
        if (sum > most) break;
    }
    Utf16String cut = text.substr(0, i);
    // A cut between the halves of a pair would leave half a character.
    if (!cut.empty() && cut.back() >= 0xD800 && cut.back() <= 0xDBFF) cut.pop_back();
    return cut;
}

namespace {

bool IsEmojiSymbol(char16_t u) {
    return (u >= 0x2100 && u <= 0x27FF) || (u >= 0x2B05 && u <= 0x2B07) || (u >= 0x2934 && u <= 0x2935) ||
           (u >= 0x3297 && u <= 0x3299) || u == 0x00A9 || u == 0x00AE || u == 0x303D || u == 0x3030 ||
           u == 0x2B55 || u == 0x2B1C || u == 0x2B1B || u == 0x2B50;
}

// What a unit weighs against twice the limit: the width rule's bytes, or
// one a unit in secure entry.
long long Weight(const Utf16String& text, size_t from, size_t to, bool secure) {
    if (secure) return static_cast<long long>(to - from);
    long long bytes = 0;
    for (size_t i = from; i < to; ++i) bytes += ((text[i] & 0xFF) != 0) + ((text[i] >> 8) != 0);
    return bytes;
}

}  // namespace

bool StringContainsEmoji(const Utf16String& text) {
    for (size_t start = 0, end = 0; start < text.size(); start = end) {
        end = ComposedSequenceEnd(text, start);
        const Utf16Range seq{start, end};
        const size_t n = end - start;
        const char16_t first = text[seq.start];
        if (first >= 0xD800 && first <= 0xDBFF) {
            if (n < 2) continue;
            const char16_t low = text[seq.start + 1];
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(first) - 0xD800) << 10) + (low - 0xDC00);
            if (cp >= 0x1D000 && cp <= 0x1F77F) return true;
        } else if (n >= 2) {
            if (text[seq.start + 1] == 0x20E3) return true;
        } else if (IsEmojiSymbol(first)) {
            return true;
        }
    }
    return false;
}

EditBoxVerdict CheckEditBoxChange(const Utf16String& text, const EditBoxChange& change, int maxLength,
                                  bool secure) {
    if (!secure && StringContainsEmoji(change.replacement)) return {false, Utf16String(), false};
    // A deletion only ever shortens the text.
    if (maxLength < 1 || change.replacement.empty()) return {true, Utf16String(), false};
    const size_t location = std::min(change.location, text.size());
    const size_t length = std::min(change.length, text.size() - location);
    // Width units round the byte count up, so a text is within the limit
    // exactly when its bytes are within twice the limit. Measured in place:
    // a keystroke copies nothing of the text it goes into.
    const long long budget = secure ? maxLength : 2LL * maxLength;
    const long long kept = Weight(text, 0, location, secure) + Weight(text, location + length, text.size(), secure);
    const Utf16String& add = change.replacement;
    if (kept + Weight(add, 0, add.size(), secure) <= budget) return {true, Utf16String(), false};
    // Over the limit: what the field keeps around the range stays and the new
    // text gives way, cut between whole characters. When the kept text alone
    // is already over (a limit lowered under a full field), the field keeps
    // what it had.
    long long room = budget - kept;
    size_t fit = 0;
    for (size_t start = 0, end = 0; start < add.size(); start = end) {
        end = ComposedSequenceEnd(add, start);
        const long long w = Weight(add, start, end, secure);
        if (w > room) break;
        room -= w;
        fit = end;
    }
    if (fit == 0) return {false, Utf16String(), false};
    return {false, text.substr(0, location) + add.substr(0, fit) + text.substr(location + length), true};
}

}  // namespace extension
}  // namespace kite
