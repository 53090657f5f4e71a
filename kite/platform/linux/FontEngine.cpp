// Font lookup, layout and rasterising on FreeType and fontconfig.
#include "kite/platform/linux/FontEngine.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCPlatformPaths.h"
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

namespace kite {

namespace {

// Recursive: a face closed while a purge holds the lock takes it again.
// Never destroyed, as fonts handed out may outlive static destruction.
std::recursive_mutex& EngineLock() {
    static auto* lock = new std::recursive_mutex;
    return *lock;
}

// Outlines only: advances stay fractional and glyphs keep their design
// shapes at every size, so a label measures the same as it draws.
constexpr FT_Int32 kLoadFlags = FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP;

// FreeType keeps pixel sizes in 16 bits: this and larger are never asked
// for (nor could a bitmap of a glyph that size be made).
constexpr float kLargestPixelSize = 65536;

}  // namespace

struct FontFace {
    FT_Face face = nullptr;
    std::string file;
    long index = 0;
    float currentSize = -1;
    float refusedSize = -1;  // the last size refused
    // Unhinted advances in pixels, by (size bits, glyph index).
    std::unordered_map<uint64_t, float> advances;

    ~FontFace() {
        std::lock_guard<std::recursive_mutex> guard(EngineLock());
        if (face) FT_Done_Face(face);
    }

    bool Has(char32_t c) const { return FT_Get_Char_Index(face, c) != 0; }

    // The face's size in pixels is cached, as setting it costs. A size
    // FreeType refuses (its pixel sizes are 16-bit) may leave the face's
    // scale half changed, so the cache is forgotten and the size the face
    // had is set again: the face is never left at a size nobody asked for,
    // and the next size asked for really reaches it.
    bool SetSize(float px) {
        if (!(px > 0)) return false;
        if (px == currentSize) return true;
        if (px < kLargestPixelSize && Request(px)) {
            currentSize = px;
            return true;
        }
        // Said once for a run of the same size: every glyph asks again.
        if (px != refusedSize)
            CCLog(kLogWarning, "FontEngine: cannot set %s to %g pixels", file.c_str(), static_cast<double>(px));
        refusedSize = px;
        const float previous = currentSize;
        currentSize = -1;
        if (previous > 0 && Request(previous)) currentSize = previous;
        return false;
    }

    bool Request(float px) {
        return FT_Set_Char_Size(face, 0, static_cast<FT_F26Dot6>(std::lround(px * 64)), 72, 72) == 0;
    }

    float Advance(FT_UInt glyph, float px) {
        uint32_t bits;
        std::memcpy(&bits, &px, sizeof bits);
        const uint64_t key = (static_cast<uint64_t>(bits) << 32) | glyph;
        auto it = advances.find(key);
        if (it != advances.end()) return it->second;
        float advance = 0;
        if (SetSize(px) && FT_Load_Glyph(face, glyph, kLoadFlags) == 0)
            advance = static_cast<float>(face->glyph->linearHoriAdvance) / 65536.0f;
        advances.emplace(key, advance);
        return advance;
    }
};

// A size of 0 or less (or no number) measures and draws nothing.
CCFont::CCFont(std::string name, std::shared_ptr<FontFace> face, float size)
    : m_name(std::move(name)), m_face(std::move(face)), m_size(size > 0 ? size : 0) {}

const std::string& CCFont::file() const { return m_face->file; }

float CCFont::ascender() const {
    const FT_Face f = m_face->face;
    return static_cast<float>(f->ascender) * m_size / static_cast<float>(f->units_per_EM);
}

float CCFont::lineHeight() const {
    const FT_Face f = m_face->face;
    return static_cast<float>(f->height) * m_size / static_cast<float>(f->units_per_EM);
}

namespace {

// Where a face lives; an empty file means "no such face".
struct Location {
    std::string file;
    long index = 0;
};

struct Caches {
    FT_Library library = nullptr;
    bool fontconfigReady = false;
    // Face name -> where, answered once (misses too).
    std::map<std::string, Location> exact;
    std::map<std::string, Location> aliases;
    std::map<std::pair<std::string, long>, std::shared_ptr<FontFace>> faces;
    // Character -> fallback face, null when no font has it.
    std::unordered_map<char32_t, std::shared_ptr<FontFace>> byChar;
    // Faces already found for other characters, asked before fontconfig:
    // the second Chinese character of a label should not cost a match.
    std::vector<std::shared_ptr<FontFace>> fallbacks;
};

Caches& State() {
    static auto* caches = new Caches;
    return *caches;
}

std::shared_ptr<FontFace> OpenFace_locked(const Location& where) {
    if (where.file.empty()) return nullptr;
    Caches& s = State();
    const auto key = std::make_pair(where.file, where.index);
    auto it = s.faces.find(key);
    if (it != s.faces.end()) return it->second;
    if (!s.library && FT_Init_FreeType(&s.library) != 0) {
        s.library = nullptr;
        CCLog(kLogError, "FontEngine: FreeType cannot start");
        return nullptr;
    }
    std::shared_ptr<FontFace> result;
    FT_Face face = nullptr;
    if (FT_New_Face(s.library, where.file.c_str(), where.index, &face) == 0) {
        // Bitmap-only faces have no outlines to scale, stroke or measure.
        if (FT_IS_SCALABLE(face) && face->units_per_EM > 0) {
            result = std::make_shared<FontFace>();
            result->face = face;
            result->file = where.file;
            result->index = where.index;
        } else {
            FT_Done_Face(face);
        }
    }
    if (!result) CCLog(kLogWarning, "FontEngine: cannot use font %s (face %ld)", where.file.c_str(), where.index);
    s.faces[key] = result;
    return result;
}

bool FindInBundle(const std::string& face, Location* where) {
    // A face name names no folder; a "/" would let it reach out of "fonts".
    if (face.empty() || face.find('/') != std::string::npos) return false;
    const std::string bundle = PlatformPaths::GetBundlePath();
    if (bundle.empty()) return false;
    for (const char* extension : {".ttf", ".otf", ".ttc"}) {
        const std::string path = bundle + "/fonts/" + face + extension;
        struct stat st;
        if (::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) {
            where->file = path;
            where->index = 0;
            return true;
        }
    }
    return false;
}

bool FontconfigReady_locked() {
    Caches& s = State();
    if (!s.fontconfigReady) s.fontconfigReady = FcInit() == FcTrue;
    return s.fontconfigReady;
}

bool HasExactString(FcPattern* font, const char* object, const std::string& name) {
    FcChar8* value = nullptr;
    for (int i = 0; FcPatternGetString(font, object, i, &value) == FcResultMatch; ++i)
        if (name == reinterpret_cast<const char*>(value)) return true;
    return false;
}

// fontconfig compares names loosely (case, spaces); a face exists here only
// when a PostScript or full name is exactly the one asked for.
bool FindInFontconfig_locked(const std::string& face, Location* where) {
    if (!FontconfigReady_locked()) return false;
    for (const char* object : {FC_POSTSCRIPT_NAME, FC_FULLNAME}) {
        FcPattern* pattern = FcPatternCreate();
        FcPatternAddString(pattern, object, reinterpret_cast<const FcChar8*>(face.c_str()));
        FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, object, static_cast<char*>(nullptr));
        FcFontSet* set = FcFontList(nullptr, pattern, objects);
        bool found = false;
        for (int i = 0; set && i < set->nfont; ++i) {
            FcPattern* font = set->fonts[i];
            FcChar8* file = nullptr;
            int index = 0;
            if (!HasExactString(font, object, face) ||
                FcPatternGetString(font, FC_FILE, 0, &file) != FcResultMatch)
                continue;
            FcPatternGetInteger(font, FC_INDEX, 0, &index);
            // One font in two folders: the first path, the same on every run.
            const std::string path = reinterpret_cast<const char*>(file);
            if (!found || path < where->file) {
                where->file = path;
                where->index = index;
            }
            found = true;
        }
        if (set) FcFontSetDestroy(set);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(pattern);
        if (found) return true;
    }
    return false;
}

// fontconfig's best answer for a pattern after its configured aliases and
// defaults; it always answers something while any font is installed.
bool MatchInFontconfig_locked(FcPattern* pattern, Location* where) {
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    bool found = false;
    FcChar8* file = nullptr;
    if (match && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch) {
        int index = 0;
        FcPatternGetInteger(match, FC_INDEX, 0, &index);
        where->file = reinterpret_cast<const char*>(file);
        where->index = index;
        found = true;
    }
    if (match) FcPatternDestroy(match);
    return found;
}

std::shared_ptr<FontFace> FaceNamed_locked(const std::string& name) {
    Caches& s = State();
    auto it = s.exact.find(name);
    if (it == s.exact.end()) {
        Location where;
        if (!FindInBundle(name, &where) && !FindInFontconfig_locked(name, &where)) where = Location();
        it = s.exact.emplace(name, where).first;
    }
    return OpenFace_locked(it->second);
}

struct SystemFace {
    const char* name;
    // What fontconfig is asked when no face has the name exactly.
    const char* family;
    int weight;
    int slant;
};

// The system fonts of regular, bold, italic and bold italic text.
const SystemFace kSystemFaces[] = {
    {"DejaVu Sans", "sans-serif", FC_WEIGHT_REGULAR, FC_SLANT_ROMAN},
    {"DejaVu Sans Bold", "sans-serif", FC_WEIGHT_BOLD, FC_SLANT_ROMAN},
    {"DejaVu Sans Oblique", "sans-serif", FC_WEIGHT_REGULAR, FC_SLANT_OBLIQUE},
    {"Helvetica-BoldOblique", "Helvetica", FC_WEIGHT_BOLD, FC_SLANT_OBLIQUE},
};

std::shared_ptr<FontFace> SystemFace_locked(const SystemFace& system) {
    if (auto face = FaceNamed_locked(system.name)) return face;
    Caches& s = State();
    auto it = s.aliases.find(system.name);
    if (it == s.aliases.end()) {
        Location where;
        if (FontconfigReady_locked()) {
            FcPattern* pattern = FcPatternCreate();
            FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(system.family));
            FcPatternAddInteger(pattern, FC_WEIGHT, system.weight);
            FcPatternAddInteger(pattern, FC_SLANT, system.slant);
            if (!MatchInFontconfig_locked(pattern, &where)) where = Location();
            FcPatternDestroy(pattern);
        }
        it = s.aliases.emplace(system.name, where).first;
    }
    return OpenFace_locked(it->second);
}

std::shared_ptr<FontFace> FaceForChar_locked(char32_t c) {
    Caches& s = State();
    auto it = s.byChar.find(c);
    if (it != s.byChar.end()) return it->second;
    std::shared_ptr<FontFace> found;
    for (const auto& face : s.fallbacks) {
        if (face->Has(c)) {
            found = face;
            break;
        }
    }
    if (!found && FontconfigReady_locked()) {
        FcPattern* pattern = FcPatternCreate();
        FcCharSet* chars = FcCharSetCreate();
        FcCharSetAddChar(chars, c);
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcCharSetDestroy(chars);
        Location where;
        if (MatchInFontconfig_locked(pattern, &where)) {
            auto face = OpenFace_locked(where);
            if (face && face->Has(c)) {
                found = face;
                s.fallbacks.push_back(face);
            }
        }
        FcPatternDestroy(pattern);
    }
    s.byChar.emplace(c, found);
    return found;
}

// ---------------------------------------------------------------------------
// Layout

std::u32string DecodeUtf8(const std::string& text) {
    std::u32string out;
    out.reserve(text.size());
    const auto* p = reinterpret_cast<const unsigned char*>(text.data());
    const size_t n = text.size();
    for (size_t i = 0; i < n;) {
        const unsigned char b = p[i];
        int extra;
        char32_t c;
        char32_t least;
        if (b < 0x80) {
            out.push_back(b);
            ++i;
            continue;
        } else if ((b >> 5) == 0x6) {
            extra = 1, c = b & 0x1F, least = 0x80;
        } else if ((b >> 4) == 0xE) {
            extra = 2, c = b & 0x0F, least = 0x800;
        } else if ((b >> 3) == 0x1E) {
            extra = 3, c = b & 0x07, least = 0x10000;
        } else {
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        bool ok = i + static_cast<size_t>(extra) < n;
        for (int k = 1; ok && k <= extra; ++k) {
            if ((p[i + k] & 0xC0) != 0x80) ok = false;
            else c = (c << 6) | (p[i + k] & 0x3F);
        }
        if (!ok || c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
            // One replacement for the lead byte; the rest is read afresh.
            out.push_back(0xFFFD);
            ++i;
            continue;
        }
        out.push_back(c);
        i += static_cast<size_t>(extra) + 1;
    }
    return out;
}

bool IsSpace(char32_t c) { return c == ' '; }

// Scripts written without spaces, where a line may break between any two
// characters.
bool IsCJK(char32_t c) {
    return (c >= 0x2E80 && c <= 0x9FFF) || (c >= 0xAC00 && c <= 0xD7AF) ||
           (c >= 0xF900 && c <= 0xFAFF) || (c >= 0xFF00 && c <= 0xFFEF) ||
           (c >= 0x20000 && c <= 0x3FFFF);
}

struct Glyph {
    FontFace* face;  // null for a paragraph mark
    FT_UInt index;
    float advance;
    char32_t ch;
};

struct Line {
    size_t begin;
    size_t end;
    float width;
};

std::vector<Glyph> Shape_locked(const std::string& text, const CCFont& font) {
    std::vector<Glyph> glyphs;
    FontFace* primary = font.face();
    const float size = font.size();
    for (char32_t c : DecodeUtf8(text)) {
        if (c == '\n') {
            glyphs.push_back({nullptr, 0, 0, c});
            continue;
        }
        if (c == '\t') c = ' ';
        if (c < 0x20 || c == 0x7F) continue;  // carriage returns and other controls
        FontFace* face = primary;
        FT_UInt index = FT_Get_Char_Index(primary->face, c);
        if (index == 0) {
            if (auto fallback = FaceForChar_locked(c)) {
                face = fallback.get();
                index = FT_Get_Char_Index(face->face, c);
            }
        }
        // Index 0 left over draws the face's missing-glyph box.
        glyphs.push_back({face, index, face->Advance(index, size), c});
    }
    return glyphs;
}

bool CanBreakBefore(const std::vector<Glyph>& g, size_t i) {
    const char32_t prev = g[i - 1].ch;
    const char32_t cur = g[i].ch;
    if (IsSpace(cur)) return false;
    return IsSpace(prev) || IsCJK(prev) || IsCJK(cur);
}

// The spaces a line was broken at hang past its edge and take no room. The
// spaces that end a paragraph are part of the text and do, up to the bound:
// a lone space is as wide as the font's space (the glyph cache lays out its
// labels with one such text per character).
float LineWidth(const std::vector<Glyph>& g, size_t begin, size_t end, bool paragraphEnd, float maxWidth) {
    size_t inked = end;
    while (inked > begin && IsSpace(g[inked - 1].ch)) --inked;
    float width = 0;
    for (size_t i = begin; i < inked; ++i) width += g[i].advance;
    if (!paragraphEnd) return width;
    float spaces = 0;
    for (size_t i = inked; i < end; ++i) spaces += g[i].advance;
    return std::max(width, std::min(width + spaces, maxWidth));
}

void WrapParagraph(const std::vector<Glyph>& g, size_t begin, size_t end, float maxWidth,
                   std::vector<Line>* out) {
    if (begin == end) {
        out->push_back({begin, end, 0});
        return;
    }
    size_t start = begin;
    while (start < end) {
        float x = 0;
        size_t lastBreak = start;
        size_t stop = end;
        for (size_t i = start; i < end; ++i) {
            if (i > start && CanBreakBefore(g, i)) lastBreak = i;
            // Spaces hang past the edge rather than start a line.
            if (!IsSpace(g[i].ch) && i > start && x + g[i].advance > maxWidth) {
                stop = lastBreak > start ? lastBreak : i;
                break;
            }
            x += g[i].advance;
        }
        out->push_back({start, stop, LineWidth(g, start, stop, stop == end, maxWidth)});
        start = stop;
    }
}

// Lines of every paragraph, in order; `paragraphEnds` gets the index in the
// result after each paragraph's last line.
std::vector<Line> Layout(const std::vector<Glyph>& glyphs, float maxWidth,
                         std::vector<size_t>* paragraphEnds) {
    std::vector<Line> lines;
    size_t begin = 0;
    for (size_t i = 0; i <= glyphs.size(); ++i) {
        if (i < glyphs.size() && glyphs[i].ch != '\n') continue;
        WrapParagraph(glyphs, begin, i, maxWidth, &lines);
        if (paragraphEnds) paragraphEnds->push_back(lines.size());
        begin = i + 1;
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Rasterising

// Coverage of one layer, 0..1 a pixel.
struct Mask {
    int width;
    int height;
    std::vector<float> cover;

    Mask(int w, int h) : width(w), height(h), cover(static_cast<size_t>(w) * h, 0.0f) {}

    void Add(const FT_Bitmap& bitmap, int left, int top) {
        for (unsigned r = 0; r < bitmap.rows; ++r) {
            const int y = top + static_cast<int>(r);
            if (y < 0 || y >= height) continue;
            const unsigned char* row = bitmap.buffer + static_cast<long>(r) * bitmap.pitch;
            for (unsigned c = 0; c < bitmap.width; ++c) {
                const int x = left + static_cast<int>(c);
                if (x < 0 || x >= width || row[c] == 0) continue;
                float& m = cover[static_cast<size_t>(y) * width + x];
                const float a = row[c] / 255.0f;
                m = m + a - m * a;
            }
        }
    }
};

// Renders `glyph` (consumed) with its origin moved by `origin` and adds it
// to the mask with the pen at (penX, baseline).
void AddGlyph(FT_Glyph glyph, const FT_Vector& origin, int penX, int baseline, Mask* mask) {
    if (FT_Glyph_To_Bitmap(&glyph, FT_RENDER_MODE_NORMAL, const_cast<FT_Vector*>(&origin), 1) == 0) {
        auto* bitmap = reinterpret_cast<FT_BitmapGlyph>(glyph);
        if (bitmap->bitmap.pixel_mode == FT_PIXEL_MODE_GRAY)
            mask->Add(bitmap->bitmap, penX + bitmap->left, baseline - bitmap->top);
    }
    FT_Done_Glyph(glyph);
}

void DrawGlyph(const Glyph& g, float size, float x, int baseline, FT_Stroker stroker, Mask* fill,
               Mask* stroke) {
    if (!g.face->SetSize(size) || FT_Load_Glyph(g.face->face, g.index, kLoadFlags) != 0) return;
    if (g.face->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return;
    FT_Glyph outline = nullptr;
    if (FT_Get_Glyph(g.face->face->glyph, &outline) != 0) return;
    // Whole pixels through the pen, the fraction through the outline, so
    // glyphs keep their fractional advances.
    const float whole = std::floor(x);
    const FT_Vector origin = {static_cast<FT_Pos>(std::lround((x - whole) * 64)), 0};
    const int penX = static_cast<int>(whole);
    FT_Glyph copy = nullptr;
    if (stroker && FT_Glyph_Copy(outline, &copy) == 0) {
        if (FT_Glyph_Stroke(&copy, stroker, 1) == 0) AddGlyph(copy, origin, penX, baseline, stroke);
        else FT_Done_Glyph(copy);
    }
    AddGlyph(outline, origin, penX, baseline, fill);
}

// Separable Gaussian blur in place.
void Blur(Mask* mask, float sigma) {
    const int radius = static_cast<int>(std::ceil(sigma * 3));
    if (radius < 1) return;
    std::vector<float> kernel(static_cast<size_t>(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        kernel[i + radius] = std::exp(-(i * i) / (2 * sigma * sigma));
        sum += kernel[i + radius];
    }
    for (float& k : kernel) k /= sum;
    const int w = mask->width;
    const int h = mask->height;
    std::vector<float> temp(mask->cover.size(), 0.0f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int sx = x + i;
                if (sx >= 0 && sx < w) v += kernel[i + radius] * mask->cover[static_cast<size_t>(y) * w + sx];
            }
            temp[static_cast<size_t>(y) * w + x] = v;
        }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float v = 0;
            for (int i = -radius; i <= radius; ++i) {
                const int sy = y + i;
                if (sy >= 0 && sy < h) v += kernel[i + radius] * temp[static_cast<size_t>(sy) * w + x];
            }
            mask->cover[static_cast<size_t>(y) * w + x] = v;
        }
}

// The mask at a point between pixel centres, 0 outside.
float Sample(const Mask& mask, float x, float y) {
    const float fx = std::floor(x);
    const float fy = std::floor(y);
    const int x0 = static_cast<int>(fx);
    const int y0 = static_cast<int>(fy);
    const float tx = x - fx;
    const float ty = y - fy;
    auto at = [&mask](int px, int py) {
        if (px < 0 || py < 0 || px >= mask.width || py >= mask.height) return 0.0f;
        return mask.cover[static_cast<size_t>(py) * mask.width + px];
    };
    const float top = at(x0, y0) + (at(x0 + 1, y0) - at(x0, y0)) * tx;
    const float bottom = at(x0, y0 + 1) + (at(x0 + 1, y0 + 1) - at(x0, y0 + 1)) * tx;
    return top + (bottom - top) * ty;
}

uint8_t ToByte(float v) {
    if (!(v > 0)) return 0;
    if (v >= 1) return 255;
    return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

float Unit(float v) { return v < 0 ? 0 : (v > 1 ? 1 : v); }

}  // namespace

// ---------------------------------------------------------------------------

FontRef FindFont(const std::string& faceName, float size) {
    if (faceName.empty()) return nullptr;
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    auto face = FaceNamed_locked(faceName);
    if (!face) return nullptr;
    return std::make_shared<CCFont>(faceName, std::move(face), size);
}

FontRef SystemFont(int style, float size) {
    const SystemFace& system = style == 1   ? kSystemFaces[1]
                               : style == 2 ? kSystemFaces[2]
                               : style == 4 ? kSystemFaces[3]
                                            : kSystemFaces[0];
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    auto face = SystemFace_locked(system);
    if (!face) return nullptr;
    return std::make_shared<CCFont>(system.name, std::move(face), size);
}

FontRef GetFont(const char* fontName, int size, int style) {
    std::string face = fontName ? fontName : "";
    if (style == 1) face += "-Bold";
    else if (style == 2) face += "-Italic";
    else if (style == 4) face += "-BoldItalic";
    if (FontRef font = FindFont(face, static_cast<float>(size))) return font;
    return SystemFont(style, static_cast<float>(size));
}

FontRef FontForWeight(const char* fontName, int size, int weight) {
    std::string face = fontName ? fontName : "";
    const size_t slash = face.rfind('/');
    if (slash != std::string::npos) face.erase(0, slash + 1);
    const size_t dot = face.rfind('.');
    if (dot != std::string::npos && dot > 0) face.erase(dot);
    const int style = weight == 700 ? 1 : weight == 500 ? 2 : weight == 800 ? 4 : 0;
    if (FontRef font = GetFont(face.c_str(), size, style)) return font;
    return SystemFont(0, static_cast<float>(size));
}

void PurgeFontCaches() {
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    Caches& s = State();
    s.exact.clear();
    s.aliases.clear();
    s.byChar.clear();
    s.fallbacks.clear();
    s.faces.clear();
}

TextSize MeasureText(const std::string& text, const CCFont& font, float boundWidth,
                     float boundHeight) {
    TextSize size;
    if (text.empty()) return size;
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    const std::vector<Glyph> glyphs = Shape_locked(text, font);
    std::vector<size_t> paragraphEnds;
    const std::vector<Line> lines = Layout(glyphs, boundWidth, &paragraphEnds);
    const float lineHeight = font.lineHeight();
    // Whole lines within the height bound; the small slack absorbs float
    // noise when the bound is an exact number of lines.
    size_t fit = lines.size();
    if (lineHeight > 0) {
        const double whole = std::floor(static_cast<double>(boundHeight) / lineHeight + 1e-4);
        fit = whole < 1 ? 1 : (whole < static_cast<double>(lines.size()) ? static_cast<size_t>(whole) : lines.size());
    }
    size_t first = 0;
    for (size_t end : paragraphEnds) {
        const size_t kept = std::min(end - first, fit);
        for (size_t i = first; i < first + kept; ++i) size.width = std::max(size.width, lines[i].width);
        size.height += static_cast<float>(kept) * lineHeight;
        first = end;
    }
    return size;
}

void DrawText(const std::string& text, const CCFont& font, float rectX, float rectY,
              float rectWidth, float rectHeight, const TextStyle& style, uint8_t* pixels,
              int width, int height) {
    if (text.empty() || width <= 0 || height <= 0) return;
    std::lock_guard<std::recursive_mutex> guard(EngineLock());
    const std::vector<Glyph> glyphs = Shape_locked(text, font);
    const std::vector<Line> lines = Layout(glyphs, rectWidth, nullptr);

    FT_Stroker stroker = nullptr;
    if (style.stroke && style.strokeSize > 0 && State().library &&
        FT_Stroker_New(State().library, &stroker) == 0) {
        // The stroke is centred on the outline: half of it each side.
        FT_Stroker_Set(stroker, static_cast<FT_Fixed>(std::lround(style.strokeSize * 32)),
                       FT_STROKER_LINECAP_ROUND, FT_STROKER_LINEJOIN_ROUND, 0);
    }

    Mask fill(width, height);
    Mask stroke(stroker ? width : 0, stroker ? height : 0);
    const float lineHeight = font.lineHeight();
    const float ascender = font.ascender();
    for (size_t li = 0; li < lines.size(); ++li) {
        // Lines past the rectangle's foot are left out whole, as measuring
        // left them out; the first line is always drawn.
        if (li > 0 && (li + 1) * lineHeight > rectHeight + 0.01f) break;
        const Line& line = lines[li];
        const int baseline = static_cast<int>(std::lround(rectY + li * lineHeight + ascender));
        float x = rectX;
        if (style.horizontalAlign == 2) x += rectWidth - line.width;
        else if (style.horizontalAlign == 3) x += (rectWidth - line.width) / 2;
        for (size_t i = line.begin; i < line.end; ++i) {
            const Glyph& g = glyphs[i];
            if (!IsSpace(g.ch)) DrawGlyph(g, font.size(), x, baseline, stroker, &fill, &stroke);
            x += g.advance;
        }
    }
    if (stroker) FT_Stroker_Done(stroker);

    // The shadow is cast by all the ink, black at a third of its alpha.
    Mask shadow(style.shadow ? width : 0, style.shadow ? height : 0);
    if (style.shadow) {
        Mask ink = fill;
        if (stroker)
            for (size_t p = 0; p < ink.cover.size(); ++p)
                ink.cover[p] = ink.cover[p] + stroke.cover[p] - ink.cover[p] * stroke.cover[p];
        if (style.shadowBlur > 0) Blur(&ink, style.shadowBlur / 2);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                shadow.cover[static_cast<size_t>(y) * width + x] =
                    Sample(ink, x - style.shadowDx, y - style.shadowDy) / 3;
    }

    const float fr = Unit(style.fillR), fg = Unit(style.fillG), fb = Unit(style.fillB);
    const float sr = Unit(style.strokeR), sg = Unit(style.strokeG), sb = Unit(style.strokeB);
    for (size_t p = 0; p < fill.cover.size(); ++p) {
        float r = 0, g = 0, b = 0;
        float a = style.shadow ? shadow.cover[p] : 0;
        const float f = fill.cover[p];
        r = fr * f + r * (1 - f);
        g = fg * f + g * (1 - f);
        b = fb * f + b * (1 - f);
        a = f + a * (1 - f);
        if (stroker) {
            const float s = stroke.cover[p];
            r = sr * s + r * (1 - s);
            g = sg * s + g * (1 - s);
            b = sb * s + b * (1 - s);
            a = s + a * (1 - s);
        }
        uint8_t* out = pixels + p * 4;
        out[0] = ToByte(r);
        out[1] = ToByte(g);
        out[2] = ToByte(b);
        out[3] = ToByte(a);
    }
}

}  // namespace kite
