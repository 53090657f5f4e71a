// The edit box's rules for what may be typed into its field: the width a
// text takes (a Latin letter half a unit, a Chinese character one), cutting
// a text to a width, the emoji test, and the check every change of the field
// goes through.
//
// The check measures the text the change would leave, not only the part
// before the insertion point: a change within the limit goes through whole;
// one over it keeps what the field held around the changed range and cuts
// only the new text to what still fits, so the field never holds more than
// its limit and nothing typed earlier is lost.
#pragma once

#include <cstddef>

#include "kite/platform/linux/Utf16Text.h"

namespace kite {
namespace extension {

// (the non-zero bytes of every code unit + 1) / 2.
int ChineseLengthOfText(const Utf16String& text);
// The longest start of `text` whose units (1 below 0x100, else 2) sum to at
// most 2 × limit; empty for a limit below 1.
Utf16String SubstringToChineseLength(int limit, const Utf16String& text);
bool StringContainsEmoji(const Utf16String& text);

struct EditBoxChange {
    size_t location;     // where the replaced range starts
    size_t length;       // units replaced
    Utf16String replacement;
};

struct EditBoxVerdict {
    bool allowed;        // the change goes through as asked
    Utf16String text;    // when refused and `replace`: what the field holds instead
    bool replace;
};

// `maxLength` below 1: no limit. In secure entry the measure is in code
// units and emoji are allowed. A range outside the text is clamped to it.
EditBoxVerdict CheckEditBoxChange(const Utf16String& text, const EditBoxChange& change, int maxLength,
                                  bool secure);

}  // namespace extension
}  // namespace kite
