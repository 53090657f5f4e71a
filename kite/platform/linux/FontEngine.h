// FontEngine: the font side of text rendering on Linux, private to the
// platform layer and its tests. Faces come from the bundle's "fonts" folder
// or from fontconfig and are opened with FreeType; strings are split into
// lines, wrapped and drawn as anti-aliased coverage with optional stroke
// (FreeType's stroker) and blurred drop shadow.
//
// Text layout, for one paragraph (the text between two "\n"):
//
//     | glyph advances summed left to right, no kerning or shaping |
//     a line breaks after a space, or between two characters where either
//     is Chinese, Japanese or Korean; a word wider than the line breaks
//     between characters; spaces at the end of a line are not counted.
//
// Every line is the primary face's height (ascender - descender + gap)
// whatever fallback glyphs it holds; the baseline sits one ascender below
// the line's top.
//
// One recursive lock guards FreeType and the caches, so any thread may call
// in, though text is normally a main-thread affair.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace kite {

struct FontFace;

// A face at a size. Cheap to copy around by shared pointer; keeps its face
// open even after the caches are purged.
class CCFont {
public:
    CCFont(std::string name, std::shared_ptr<FontFace> face, float size);

    // The name the font was found under ("Title-Italic", "DejaVu Sans",
    // "Helvetica-BoldOblique", ...).
    const std::string& name() const { return m_name; }
    // The font file and the face's index in it.
    const std::string& file() const;
    float size() const { return m_size; }
    // Pixels at the size.
    float ascender() const;
    float lineHeight() const;

    FontFace* face() const { return m_face.get(); }

private:
    std::string m_name;
    std::shared_ptr<FontFace> m_face;
    float m_size;
};
using FontRef = std::shared_ptr<const CCFont>;

// A font whose face is exactly `faceName` (bundle first, then fontconfig's
// PostScript and full names), or null.
FontRef FindFont(const std::string& faceName, float size);
// The system font of a style (0 regular, 1 bold, 2 italic, 4 bold italic);
// null only when fontconfig has no font at all.
FontRef SystemFont(int style, float size);
// The font lookup: the face name with the style's suffix, else the style's
// system font.
FontRef GetFont(const char* fontName, int size, int style);
// The font that text rendering uses: the last path component of the name
// without its extension, the style from the weight (700 bold, 500 italic,
// 800 bold italic, else regular), GetFont, else the regular system font.
FontRef FontForWeight(const char* fontName, int size, int weight);

void PurgeFontCaches();

struct TextSize {
    float width = 0;
    float height = 0;
};

// The text's size with every paragraph wrapped into `boundWidth` and cut to
// the whole lines that fit `boundHeight` (at least one).
TextSize MeasureText(const std::string& text, const CCFont& font, float boundWidth,
                     float boundHeight);

struct TextStyle {
    float fillR = 1, fillG = 1, fillB = 1;
    bool stroke = false;
    float strokeR = 1, strokeG = 1, strokeB = 1;
    float strokeSize = 0;
    bool shadow = false;
    // Right and down, in pixels.
    float shadowDx = 0, shadowDy = 0;
    float shadowBlur = 0;
    // 1 left, 2 right, 3 centre.
    int horizontalAlign = 1;
};

// Draws the text wrapped into a rectangle given in pixels from the bitmap's
// top-left corner, over a zeroed premultiplied RGBA bitmap: the shadow,
// then the fill, then the stroke on top. Lines below the rectangle are left
// out (never the first); ink outside the bitmap is dropped.
void DrawText(const std::string& text, const CCFont& font, float rectX, float rectY,
              float rectWidth, float rectHeight, const TextStyle& style, uint8_t* pixels,
              int width, int height);

}  // namespace kite
