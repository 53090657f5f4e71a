// Frame capture: read the current GL frame back and store it as PNG.
//
// GL returns rows bottom-up; PNG and every image the engine compares are
// top-down. FlipRows is the one place rows are turned over.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kite {

struct RGBAImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> pixels;  // width * height * 4 bytes, rows top-down
};

// Turns the rows of a tightly packed image upside down, in place.
void FlipRows(uint8_t* pixels, int width, int height, int bytesPerPixel);

// Reads the current read framebuffer's (0, 0, width, height) as top-down RGBA.
RGBAImage CaptureFrame(int width, int height);

// Sets every pixel's alpha to 255. A screen shows the frame buffer's colour
// and ignores its alpha, which blending leaves below 255 wherever something
// translucent was drawn; a picture of what the screen showed is opaque.
void MakeOpaque(RGBAImage* image);

// Whether a file can be written at `path` as far as can be told before
// writing it: its folder exists and may be written, and the path is not a
// folder. False with *why saying what is wrong.
bool CanWriteFile(const std::string& path, std::string* why);

// PNG files (8-bit RGBA). Both return false and fill *error on failure.
bool WritePNG(const std::string& path, const RGBAImage& image, std::string* error);
bool ReadPNG(const std::string& path, RGBAImage* image, std::string* error);

}  // namespace kite
