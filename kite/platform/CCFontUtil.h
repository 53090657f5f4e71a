// CCFontUtil: font choice by name and style, and one-line text measuring for
// the rich-text layout of the interface controls.
//
// A face "Name" with style bold, italic or bold italic is looked up as
// "Name-Bold", "Name-Italic" or "Name-BoldItalic". A face exists when the
// bundle has fonts/<Face>.ttf, .otf or .ttc, or when fontconfig knows a font
// whose PostScript name or full name is exactly the face. Otherwise the
// system font of the style stands in: DejaVu Sans, DejaVu Sans Bold, DejaVu
// Sans Oblique, and for bold italic whatever fontconfig gives for
// "Helvetica-BoldOblique". Characters a face lacks (Chinese in a Latin
// face) are drawn from a fallback font fontconfig finds for each character.
//
// Faces and lookups are cached for the process: a fontconfig match costs
// milliseconds and labels are measured and drawn again on every change.
// Sizes are in pixels. Main thread.
#pragma once

#include "kite/cocoa/CCGeometry.h"

namespace kite {

class CCFontUtil {
public:
    enum FontStyle {
        kFontStyleRegular = 0,
        kFontStyleBold = 1,
        kFontStyleItalic = 2,
        kFontStyleBoldItalic = 4,
    };

    static CCFontUtil* sharedCCFontUtil();
    virtual ~CCFontUtil() = default;

    // The text's size in the font of (fontName, size, style), lines split
    // at "\n" and never wrapped: the widest line by the sum of the line
    // heights. (0, 0) for an empty or null text.
    CCSize stringSizeWithFont(const char* text, const char* fontName, int size, FontStyle style);

    // Bold 700, italic 500, bold italic 800, anything else 400.
    static int fontWeightOfStyle(FontStyle style);

    // Forgets every face and lookup, for when the bundle folder or the
    // installed fonts change; fonts already handed out stay usable.
    void purgeCachedFonts();
};

}  // namespace kite
