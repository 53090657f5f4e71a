// The water effect's own package, written for the water benchmark and
// kite_watershot: a one-frame water animation (a 64 x 64 blue frame) as
// root/res/water/lake.csprite and the 4 x 4 mask atlas (a cell's corners
// opaque where its code has water) as root/res/mask.csprite, both packed by
// the kite_csprite at `csprite` from PNGs and csspec files it leaves in root.
//
// The atlas's cells are 64 texels wide. The manager's mask rectangles stop
// 0.005 of the atlas short of each cell's edge, and a quarter's edge pixel
// is filtered from the texels on both sides of where it samples: with cells
// of 16 texels that border is a third of a texel, the filter reached into
// the next cell, and a ring of water showed 1-pixel seams of lower alpha
// where quarters meet. At 64 texels the border is 1.28 texels, a gutter the
// filter never crosses.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "kite/platform/linux/ImageCodec.h"

namespace waterpack {

inline bool WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary);
    out << text;
    return out.good();
}

inline bool WritePicture(const std::string& path, const std::vector<uint8_t>& rgba, uint32_t size) {
    std::vector<uint8_t> png;
    if (!kite::EncodePng(rgba.data(), size, size, true, &png)) return false;
    return WriteFile(path, std::string(png.begin(), png.end()));
}

inline bool WriteWaterPack(const std::string& root, const std::string& csprite) {
    std::filesystem::create_directories(root + "/res/water");
    std::vector<uint8_t> water(64 * 64 * 4);
    for (size_t i = 0; i < water.size(); i += 4) {
        water[i] = 0x20, water[i + 1] = 0x60, water[i + 2] = 0xC0, water[i + 3] = 0xFF;
    }
    const uint32_t size = 256, cell = 64, half = 32;
    std::vector<uint8_t> mask(size * size * 4, 0);
    for (uint32_t y = 0; y < size; ++y) {
        for (uint32_t x = 0; x < size; ++x) {
            const uint32_t code = (y / cell) * 4 + x / cell;
            const bool right = x % cell >= half, bottom = y % cell >= half;
            const uint32_t bit = bottom ? (right ? 1 : 2) : (right ? 4 : 8);
            if (code & bit) std::fill_n(&mask[(y * size + x) * 4], 4, 0xFF);
        }
    }
    if (!WritePicture(root + "/water.png", water, 64) || !WritePicture(root + "/mask.png", mask, size)) return false;
    if (!WriteFile(root + "/water.csspec",
                   "texture file water.png\nsprite flow loop=0 delay=100 sort=0,0\n"
                   "frame tex=0 px=0,0,64,64 frac=0,0 offset=0,0 orig=64,64\n") ||
        !WriteFile(root + "/mask.csspec",
                   "texture file mask.png\nsprite mask loop=0 delay=100 sort=0,0\n"
                   "frame tex=0 px=0,0,256,256 frac=0,0 offset=0,0 orig=256,256\n"))
        return false;
    const std::string build = "'" + csprite + "' build '" + root + "/";
    return std::system((build + "water.csspec' '" + root + "/res/water/lake.csprite' >/dev/null").c_str()) == 0 &&
           std::system((build + "mask.csspec' '" + root + "/res/mask.csprite' >/dev/null").c_str()) == 0;
}

}  // namespace waterpack
