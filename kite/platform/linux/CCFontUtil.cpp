// CCFontUtil on Linux: the font lookup and measuring of FontEngine.
#include "kite/platform/CCFontUtil.h"

#include "kite/platform/linux/FontEngine.h"

namespace kite {

// A function-local static: it is made on the first call and shared by every later caller.
CCFontUtil* CCFontUtil::sharedCCFontUtil() {
    static CCFontUtil s_fontUtil;
    return &s_fontUtil;
}

CCSize CCFontUtil::stringSizeWithFont(const char* text, const char* fontName, int size,
                                      FontStyle style) {
    if (!text || !*text) return CCSize(0, 0);
    FontRef font = GetFont(fontName, size, style);
    // An unknown font name falls back to the regular system font at the same size. The result is 0
    // × 0 only when that also fails.
    if (!font) font = SystemFont(kFontStyleRegular, static_cast<float>(size));
    if (!font) return CCSize(0, 0);
    // One line: no width or height limit.
    const float unbounded = 2147483648.0f;
    const TextSize measured = MeasureText(text, *font, unbounded, unbounded);
    return CCSize(measured.width, measured.height);
}

// Any style not listed, regular included, gets 400. Italic alone maps to 500 here, not 400.
int CCFontUtil::fontWeightOfStyle(FontStyle style) {
    switch (style) {
        case kFontStyleBold:
            return 700;
        case kFontStyleItalic:
            return 500;
        case kFontStyleBoldItalic:
            return 800;
        default:
            return 400;
    }
}

void CCFontUtil::purgeCachedFonts() { PurgeFontCaches(); }

}  // namespace kite
