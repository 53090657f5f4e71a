// FontSizeUtil: how much UTF-8 text fits in a width, measured one character
// at a time, for the rich label's line filling.
//
// Every measure goes through one replaceable metric (TextMetric). The
// platform's measures each character with CCFontUtil and answers a created
// node's size from the node; a test installs a fixed one so that layouts
// come out as exact numbers. The rich label reads the same metric for the
// sizes of the pieces it creates.
//
// Measured characters are cached by (font, size, style, character): the same
// character is measured once however many labels show it. Measuring is
// deterministic, so the cache never changes a layout. The cache holds at
// most kCacheLimit characters and starts again empty when full, so hostile
// text (every code point in every size) costs memory that stays bounded.
//
// Sequence lengths come from the lead byte alone; a sequence cut by the end
// of the bytes given counts as invalid: it is skipped one byte at a time and
// never measured, so no measure reads past `len`.
//
// Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/platform/CCFontUtil.h"

namespace kite {
class CCNode;
}

namespace kite {
namespace extension {

class TextMetric {
public:
    virtual ~TextMetric() = default;
    // The size of `text` (its bytes as one string, no line breaks expected).
    virtual CCSize MeasureString(const std::string& text, const char* fontName, int fontSize,
                                 CCFontUtil::FontStyle style) = 0;
    // The size a created piece node takes in a line: a label, a button, a
    // picture.
    virtual CCSize NodeSize(CCNode* node) = 0;
};

}  // namespace extension
}  // namespace kite

class FontSizeUtil {
public:
    KITE_MEM_POOL_DECLARE();

    // The most characters the cache keeps before it starts again.
    static constexpr std::size_t kCacheLimit = 16384;

    // 1, 2 (C0-DF), 3 (E0-EF), 4 (F0-F7), 5 (F8-FB), 6 (FC-FD); -1 for a
    // continuation byte, FE and FF.
    static int utf8CharLen(const char& lead);
    // How many bytes of the first `len` of `text` fit in `width`: the bytes
    // before the first character not strictly narrower than the width left.
    static int stringLenInWidthWithFontAndSize(int width, const char* text, int len, const char* fontName,
                                               int fontSize, kite::CCFontUtil::FontStyle style);
    // The characters' widths summed (the sum truncated after each), and the
    // tallest character's height, truncated; invalid bytes are skipped.
    static kite::CCSize stringSizeWithFontAndSize(const char* text, int len, const char* fontName, int fontSize,
                                                  kite::CCFontUtil::FontStyle style);
    // The first `len` bytes measured as one string (not cached).
    static kite::CCSize charSizeWithFontAndSize(const char* text, int len, const char* fontName, int fontSize,
                                                kite::CCFontUtil::FontStyle style);
    // Empties the character cache.
    static void clear();

    // The metric every measure reads; null puts the platform's back. Not
    // owned: the caller keeps it alive while installed. Empties the cache.
    static void setMetric(kite::extension::TextMetric* metric);
    static kite::extension::TextMetric* metric();
    // Off: every character is measured again (for comparing the cost).
    static void setCacheEnabled(bool enabled);
    // Characters measured through the metric since the start (cache misses).
    static unsigned long measureCount();

private:
    // One character's size, from the cache or the metric.
    static kite::CCSize CharSize(const char* text, int len, const char* fontName, int fontSize,
                                 kite::CCFontUtil::FontStyle style);
};
