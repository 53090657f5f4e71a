// The engine's plain value records: colours, vertices, texture coordinates,
// quads, grid sizes and blend functions, with their makers and the named
// colours; and the colour numbers and texts that the interface layouts and
// the rich-text label read and write.
//
// The vertex records and their quads are the interleaved layouts handed to
// OpenGL as they are: fields lie in declaration order with no padding, and the
// byte sizes are part of the format. A sprite's quad, for instance:
//
//   ccV3F_C4B_T2F (24 bytes)            ccV3F_C4B_T2F_Quad (96 bytes)
//   +0  vertices   x y z (3 floats)     +0   tl ----- +48 tr
//   +12 colors     r g b a (4 bytes)     |              |
//   +16 texCoords  u v (2 floats)       +24  bl ----- +72 br
//
// The corner order differs between quads: ccQuad2 is tl, tr, bl, br;
// ccV3F_C4B_T2F_Quad is tl, bl, tr, br; every other quad is bl, br, tl, tr.
#pragma once

#include <cstdint>
#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"

namespace kite {

struct ccColor3B {
    uint8_t r;
    uint8_t g;
    uint8_t b;

    KITE_MEM_POOL_DECLARE();
};

struct ccColor4B {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    uint8_t a;

    KITE_MEM_POOL_DECLARE();
};

// Channels from 0 to 1.
struct ccColor4F {
    float r;
    float g;
    float b;
    float a;

    KITE_MEM_POOL_DECLARE();
};

struct ccVertex2F {
    float x;
    float y;

    KITE_MEM_POOL_DECLARE();
};

struct ccVertex3F {
    float x;
    float y;
    float z;

    KITE_MEM_POOL_DECLARE();
};

struct ccTex2F {
    float u;
    float v;

    KITE_MEM_POOL_DECLARE();
};

struct ccPointSprite {
    ccVertex2F pos;
    ccColor4B color;
    float size;

    KITE_MEM_POOL_DECLARE();
};

struct ccQuad2 {
    ccVertex2F tl;
    ccVertex2F tr;
    ccVertex2F bl;
    ccVertex2F br;

    KITE_MEM_POOL_DECLARE();
};

struct ccQuad3 {
    ccVertex3F bl;
    ccVertex3F br;
    ccVertex3F tl;
    ccVertex3F tr;

    KITE_MEM_POOL_DECLARE();
};

// Columns (x) and rows (y) of a grid.
struct ccGridSize {
    int32_t x;
    int32_t y;

    KITE_MEM_POOL_DECLARE();
};

struct ccV2F_C4B_T2F {
    ccVertex2F vertices;
    ccColor4B colors;
    ccTex2F texCoords;

    KITE_MEM_POOL_DECLARE();
};

struct ccV2F_C4F_T2F {
    ccVertex2F vertices;
    ccColor4F colors;
    ccTex2F texCoords;

    KITE_MEM_POOL_DECLARE();
};

struct ccV3F_C4B_T2F {
    ccVertex3F vertices;
    ccColor4B colors;
    ccTex2F texCoords;

    KITE_MEM_POOL_DECLARE();
};

struct ccV2F_C4B_T2F_Quad {
    ccV2F_C4B_T2F bl;
    ccV2F_C4B_T2F br;
    ccV2F_C4B_T2F tl;
    ccV2F_C4B_T2F tr;

    KITE_MEM_POOL_DECLARE();
};

struct ccV3F_C4B_T2F_Quad {
    ccV3F_C4B_T2F tl;
    ccV3F_C4B_T2F bl;
    ccV3F_C4B_T2F tr;
    ccV3F_C4B_T2F br;

    KITE_MEM_POOL_DECLARE();
};

struct ccV2F_C4F_T2F_Quad {
    ccV2F_C4F_T2F bl;
    ccV2F_C4F_T2F br;
    ccV2F_C4F_T2F tl;
    ccV2F_C4F_T2F tr;

    KITE_MEM_POOL_DECLARE();
};

// OpenGL blend factors (GL_ONE, GL_SRC_ALPHA, ...).
struct ccBlendFunc {
    uint32_t src;
    uint32_t dst;

    KITE_MEM_POOL_DECLARE();
};

struct ccT2F_Quad {
    ccTex2F bl;
    ccTex2F br;
    ccTex2F tl;
    ccTex2F tr;

    KITE_MEM_POOL_DECLARE();
};

// One frame of an animation: where it lies in its texture, how long it shows
// and its size. Unlike the vertex records it has a constructor: its size is a
// CCSize object, built 0 by 0.
struct ccAnimationFrameData {
    ccT2F_Quad texCoords;
    float delay;
    CCSize size;

    KITE_MEM_POOL_DECLARE();
};

// Text alignment of labels and text fields. Scripts may pass any int: a fixed
// underlying type keeps a value outside the names a defined value.
enum CCTextAlignment : int {
    kCCTextAlignmentLeft = 0,
    kCCTextAlignmentCenter = 1,
    kCCTextAlignmentRight = 2,
};
enum CCVerticalTextAlignment : int {
    kCCVerticalTextAlignmentTop = 0,
    kCCVerticalTextAlignmentCenter = 1,
    kCCVerticalTextAlignmentBottom = 2,
};

// ---- the font record -------------------------------------------------------
//
// What a text label hands the texture's text rendering (and gives back to
// callers who ask for it): the font, its box and alignment, the glyphs'
// colour, and a shadow and stroke that the rendering bakes in only where they
// are switched on. Plain values: assigning one record to another copies every
// field.

struct ccFontShadow {
    bool m_shadowEnabled = false;
    CCSize m_shadowOffset;
    // Handed to the text rendering; labels do not use it.
    float m_shadowBlur = 0;
    // 0..1.
    float m_shadowOpacity = 0;

    KITE_MEM_POOL_DECLARE();
};

struct ccFontStroke {
    bool m_strokeEnabled = false;
    ccColor3B m_strokeColor = {0, 0, 0};
    float m_strokeSize = 0;

    KITE_MEM_POOL_DECLARE();
};

struct ccFontDefinition {
    std::string m_fontName;
    int m_fontSize = 0;
    CCTextAlignment m_alignment = kCCTextAlignmentCenter;
    CCVerticalTextAlignment m_vertAlignment = kCCVerticalTextAlignmentTop;
    // 0 x 0 sizes the picture to the text.
    CCSize m_dimensions;
    ccColor3B m_fontFillColor = {255, 255, 255};
    ccFontShadow m_shadow;
    ccFontStroke m_stroke;
    // 400 is the normal weight.
    int m_fontWeight = 400;

    KITE_MEM_POOL_DECLARE();
};

// ---- makers ----------------------------------------------------------------

inline ccColor3B ccc3(uint8_t r, uint8_t g, uint8_t b) { return {r, g, b}; }
inline ccColor4B ccc4(uint8_t r, uint8_t g, uint8_t b, uint8_t a) { return {r, g, b, a}; }
inline ccColor4F ccc4f(float r, float g, float b, float a) { return {r, g, b, a}; }
// Each byte over 255; alpha 1.
inline ccColor4F ccc4FFromccc3B(ccColor3B c) { return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, 1.0f}; }
inline ccColor4F ccc4FFromccc4B(ccColor4B c) {
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f, c.a / 255.0f};
}
// Exact float equality of the four channels (a NaN channel equals nothing).
inline bool ccc4FEqual(ccColor4F a, ccColor4F b) {
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}
inline ccVertex2F vertex2(float x, float y) { return {x, y}; }
inline ccVertex3F vertex3(float x, float y, float z) { return {x, y, z}; }
inline ccTex2F tex2(float u, float v) { return {u, v}; }
inline ccGridSize ccg(int32_t x, int32_t y) { return {x, y}; }

inline constexpr ccColor3B ccWHITE = {255, 255, 255};
inline constexpr ccColor3B ccBLACK = {0, 0, 0};
inline constexpr ccColor3B ccGRAY = {166, 166, 166};

// ---- colour numbers and texts ------------------------------------------------
//
// A colour number is 0xAARRGGBB. Texts are eight upper-case hexadecimal
// digits of that number. Reading a text starts from 0xFF000000 and scans one
// hexadecimal number of at most eight characters after any white space (as
// the scan format " %8X" does), so six digits leave alpha 0, and a text that
// holds no number (empty, null, '#FF8000') gives opaque black.

uint32_t GetIntFromColor3B(const ccColor3B& color);  // alpha always 0xFF
uint32_t GetIntFromColor4B(const ccColor4B& color);
ccColor3B GetColor3BFromInt(uint32_t number);  // alpha bits ignored
ccColor4B GetColor4BFromInt(uint32_t number);
ccColor3B CCColor3BFromString(const char* text);
ccColor4B CCColor4BFromString(const char* text);
std::string CCColor3BToString(const ccColor3B& color);  // always begins "FF"
std::string CCColor4BToString(const ccColor4B& color);

}  // namespace kite
