/*
 * Measures UTF-8 text one character at a time through one process-wide state: the installed metric
 * (the platform one unless replaced), the cache switch, a miss counter and a map from composed
 * keys to sizes. CharSize is the only path into the map. Width fitting and string sizing walk the
 * bytes with utf8CharLen, skip invalid or cut sequences, and keep running totals whole through
 * Whole. Installing a metric or toggling the cache empties the map, so sizes from different
 * settings never mix.
 */
#include "extensions/GUI/CharComposition/FontSizeUtil.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <unordered_map>

#include "kite/base_nodes/CCNode.h"
#include "kite/label_nodes/CCLabelFTC.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/textures/CCTexture2D.h"

using kite::CCFontUtil;
using kite::CCSize;
using kite::extension::TextMetric;

namespace {

// A width as the whole number the line filling counts in: truncated, with
// NaN as 0 and far values held where sums of them cannot overflow.
int Whole(float value) {
    if (std::isnan(value)) return 0;
    // Holding values at 2^30 keeps the cast to int defined and keeps the sums and differences
    // callers form finite; e.g. 100 minus a width of 1e12 gives -2^30.
    constexpr float kFar = 1 << 30;
    return static_cast<int>(std::max(-kFar, std::min(kFar, value)));
}

// The platform's metric: FreeType through CCFontUtil; a system-font label
// takes the size of its texture, which holds its stroke and shadow too.
class PlatformMetric final : public TextMetric {
public:
    CCSize MeasureString(const std::string& text, const char* fontName, int fontSize,
                         CCFontUtil::FontStyle style) override {
        return CCFontUtil::sharedCCFontUtil()->stringSizeWithFont(text.c_str(), fontName, fontSize, style);
    }
    CCSize NodeSize(kite::CCNode* node) override {
        if (!node) return CCSize();
        if (dynamic_cast<kite::CCLabelFTC*>(node)) return node->getContentSize();
        if (kite::CCLabelTTF* label = dynamic_cast<kite::CCLabelTTF*>(node))
            return label->getTexture() ? label->getTexture()->getContentSize() : CCSize();
        return node->getContentSize();
    }
};

struct CacheState {
    PlatformMetric platform;
    TextMetric* metric = &platform;
    bool enabled = true;
    unsigned long measured = 0;
    // font, size, style and the character's bytes, separated by zero bytes.
    std::unordered_map<std::string, CCSize> sizes;
};

CacheState& State() {
    static CacheState state;
    return state;
}

}  // namespace

int FontSizeUtil::utf8CharLen(const char& lead) {
    const unsigned char byte = static_cast<unsigned char>(lead);
    if (byte < 0x80) return 1;
    if (byte < 0xC0) return -1;
    if (byte < 0xE0) return 2;
    if (byte < 0xF0) return 3;
    if (byte < 0xF8) return 4;
    if (byte < 0xFC) return 5;
    if (byte < 0xFE) return 6;
    return -1;
}

CCSize FontSizeUtil::CharSize(const char* text, int len, const char* fontName, int fontSize,
                              CCFontUtil::FontStyle style) {
    CacheState& state = State();
    // A null font name is measured and keyed as the empty name, so it shares cache entries with
    // "".
    const char* font = fontName ? fontName : "";
    if (!state.enabled) {
        ++state.measured;
        return state.metric->MeasureString(std::string(text, len), font, fontSize, style);
    }
    // Zero-byte separators keep the fields apart, so font "A1" at size 2 and font "A" at size 12
    // give different keys; the character's bytes are appended by length.
    std::string key(font);
    key.push_back('\0');
    key.append(std::to_string(fontSize));
    key.push_back('\0');
    key.append(std::to_string(static_cast<int>(style)));
    key.push_back('\0');
    key.append(text, len);
    auto found = state.sizes.find(key);
    if (found != state.sizes.end()) return found->second;
    ++state.measured;
    const CCSize size = state.metric->MeasureString(std::string(text, len), font, fontSize, style);
    // At the limit the whole map is dropped before inserting, so right after a clear it holds just
    // this entry.
    if (state.sizes.size() >= kCacheLimit) state.sizes.clear();
    state.sizes.emplace(std::move(key), size);
    return size;
}

int FontSizeUtil::stringLenInWidthWithFontAndSize(int width, const char* text, int len, const char* fontName,
                                                  int fontSize, CCFontUtil::FontStyle style) {
    if (!text || len <= 0) return 0;
    int left = width;
    int offset = 0;
    while (offset < len) {
        const int step = utf8CharLen(text[offset]);
        // An invalid lead byte or a sequence cut by len is passed over one byte at a time, takes
        // no width and counts as fitting.
        if (step < 0 || step > len - offset) {
            ++offset;
            continue;
        }
        const float w = CharSize(text + offset, step, fontName, fontSize, style).width;
        // NaN fits nowhere.
        if (!(static_cast<float>(left) > w)) return offset;
        // Left is truncated after each character: width 20 with characters 7.5 wide leaves 12.5 as
        // 12, then 4.5 as 4, then 4 > 7.5 fails and 2 is returned for ASCII.
        left = Whole(static_cast<float>(left) - w);
        offset += step;
    }
    return len;
}

CCSize FontSizeUtil::stringSizeWithFontAndSize(const char* text, int len, const char* fontName, int fontSize,
                                               CCFontUtil::FontStyle style) {
    int width = 0;
    int height = 0;
    if (!text) return CCSize();
    int offset = 0;
    while (offset < len) {
        const int step = utf8CharLen(text[offset]);
        if (step < 0 || step > len - offset) {
            ++offset;
            continue;
        }
        const CCSize size = CharSize(text + offset, step, fontName, fontSize, style);
        // Width is truncated after each addition: three characters 2.6 wide give 2, then 4, then
        // 6, not 7.8.
        width = Whole(static_cast<float>(width) + size.width);
        height = std::max(height, Whole(size.height));
        offset += step;
    }
    return CCSize(static_cast<float>(width), static_cast<float>(height));
}

CCSize FontSizeUtil::charSizeWithFontAndSize(const char* text, int len, const char* fontName, int fontSize,
                                             CCFontUtil::FontStyle style) {
    if (!text || len <= 0) return CCSize();
    // strnlen stops at a zero byte inside len, so the measured string ends there; this path skips
    // both the cache and the counter.
    const size_t bytes = strnlen(text, static_cast<size_t>(len));
    return State().metric->MeasureString(std::string(text, bytes), fontName ? fontName : "", fontSize, style);
}

void FontSizeUtil::clear() { State().sizes.clear(); }

void FontSizeUtil::setMetric(TextMetric* metric) {
    CacheState& state = State();
    // Emptying the map stops sizes from the old metric being served for the new one.
    state.metric = metric ? metric : &state.platform;
    state.sizes.clear();
}

TextMetric* FontSizeUtil::metric() { return State().metric; }

void FontSizeUtil::setCacheEnabled(bool enabled) {
    State().enabled = enabled;
    // Cleared both ways, so turning the cache back on starts empty; the counter is not reset.
    State().sizes.clear();
}

unsigned long FontSizeUtil::measureCount() { return State().measured; }
