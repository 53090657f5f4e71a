// Utf16Text: the host text field's text as the device's system keeps it,
// UTF-16 code units, with the conversions to and from the engine's UTF-8 and
// the walk by composed character sequences that backspace and the edit
// box's emoji rule need.
//
// Conversions never fail: an invalid UTF-8 byte sequence and an unpaired
// surrogate each become U+FFFD, and the caller learns that something was
// replaced (so it can log it). Code points above U+FFFF are surrogate pairs
// both ways.
//
// A composed sequence here is a code point (a surrogate pair counts as one)
// with the combining marks, variation selectors and skin-tone modifiers that
// follow it; U+200D (zero-width joiner) glues the next code point on too:
//
//   "e" U+0301         one sequence      "1" U+20E3   one sequence
//   U+1F469 U+200D U+1F4BB               one sequence
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace kite {

using Utf16String = std::u16string;

// `replaced` (when given) is set when anything was replaced by U+FFFD.
Utf16String Utf8ToUtf16(const std::string& utf8, bool* replaced = nullptr);
std::string Utf16ToUtf8(const Utf16String& text, bool* replaced = nullptr);

// Whether every high surrogate is followed by a low one and no low one
// stands alone.
bool IsValidUtf16(const Utf16String& text);

// The [start, end) ranges of the composed sequences of `text`, in order.
struct Utf16Range {
    size_t start;
    size_t end;
};
std::vector<Utf16Range> ComposedSequences(const Utf16String& text);
// The end of the composed sequence starting at `start` (text.size() when
// `start` is at or past the end); walks without allocating.
size_t ComposedSequenceEnd(const Utf16String& text, size_t start);

// The start of the last composed sequence (text.size() for an empty text).
size_t LastComposedSequenceStart(const Utf16String& text);

}  // namespace kite
