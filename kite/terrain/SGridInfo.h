// SGridInfo: the record of one terrain slice, 16 bytes, laid out the same in
// memory and in the map file (little-endian, packed):
//
//   offset  0   2   4                  12        16
//           +---+---+---+---+---+---+--------+
//           | x | y | layers[0..3]  | flags  |
//           +---+---+---+---+---+---+--------+
//
// x is the slice's column counted from 1 at the left edge, y its row counted
// from 1 at the bottom edge. layers hold 1-based brush ids (0 ends the list);
// flags bit 0 or 1: the slice has an image of its own, bit 1: that image is a
// ".jpg" rather than a ".csprite".
#pragma once

#include <cstdint>

#include "kite/common/OrvikXFile.h"

struct SGridInfo {
    uint16_t x = 0;
    uint16_t y = 0;
    uint16_t layers[4] = {0, 0, 0, 0};
    uint32_t flags = 0;
};

static_assert(sizeof(SGridInfo) == 16, "grid records are copied to and from the file as 16 bytes");

inline kite::XReadStream& operator>>(kite::XReadStream& in, SGridInfo& grid) {
    return in >> grid.x >> grid.y >> grid.layers >> grid.flags;
}
