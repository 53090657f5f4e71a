// The solid colours kite_mkfnt paints glyph boxes and character-map cells
// with, so that a test probing a pixel can name the glyph or cell it shows.
// Colours are 0xRRGGBBAA, opaque, and never dark: the tests draw on black.
#pragma once

#include <cstdint>

namespace kite {
namespace mkfnt {

// A well-mixed hash of a value (the finaliser of a 32-bit integer hash).
inline uint32_t Mix(uint32_t h) {
    h ^= h >> 16;
    h *= 0x7feb352du;
    h ^= h >> 15;
    h *= 0x846ca68bu;
    h ^= h >> 16;
    return h;
}

// The colour of the glyph box of a character code: each channel from 64 to
// 255, from one byte of the hash.
inline uint32_t GlyphColour(uint32_t code) {
    const uint32_t h = Mix(code + 0x9E3779B9u);
    const uint32_t r = 64u + (h & 0xFFu) % 192u, g = 64u + ((h >> 8) & 0xFFu) % 192u,
                   b = 64u + ((h >> 16) & 0xFFu) % 192u;
    return (r << 24) | (g << 16) | (b << 8) | 0xFFu;
}

// The same box on a second page: the colour with its channels inverted.
inline uint32_t SecondPageColour(uint32_t code) { return (~GlyphColour(code) & 0xFFFFFF00u) | 0xFFu; }

// The colour of cell k of a character map.
inline uint32_t CellColour(uint32_t cell) { return GlyphColour(0x10000u + cell); }

}  // namespace mkfnt
}  // namespace kite
