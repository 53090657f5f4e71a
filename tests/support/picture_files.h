// Picture files written and measured by the tests that pick and resize them.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "kite/platform/linux/ImageCodec.h"

namespace kite {
namespace test {

// A flat grey JPEG of the given size.
inline void WriteJpeg(const std::string& path, int width, int height) {
    std::vector<uint8_t> rgb(size_t(width) * height * 3, 128);
    std::vector<uint8_t> jpeg;
    ASSERT_TRUE(EncodeJpeg(rgb.data(), width, height, 90, &jpeg));
    ASSERT_TRUE(WriteFileAtomically(path, jpeg.data(), jpeg.size()));
}

// Width and height of a picture file; (0, 0) when it cannot be decoded.
inline std::pair<int, int> PictureSize(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    DecodedPicture picture;
    if (!DecodePicture(bytes.data(), bytes.size(), &picture)) return {0, 0};
    return {int(picture.width), int(picture.height)};
}

}  // namespace test
}  // namespace kite
