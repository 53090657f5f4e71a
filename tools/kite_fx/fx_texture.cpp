// kite_fx texture: the effect tests' fixture pictures, as RGBA PNG files.
//
//   kite_fx texture OUT.png WxH quad=C1,C2,C3,C4
//       four quadrants: C1 top left, C2 top right, C3 bottom left, C4
//       bottom right (the first rows of the file are the top), so a flip or
//       a quarter turn shows in a picture drawn with it;
//   kite_fx texture OUT.png WxH disc=C
//       a disc of colour C filling the picture, its alpha falling linearly
//       from C's at the centre to 0 at the edge (soft sparks and smoke).
//
// Colours are RRGGBBAA in hexadecimal; sides 1 to 1024 pixels.
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "linux/gl/FrameCapture.h"
#include "tools/kite_fx/fx_commands.h"
#include "tools/tool_usage.h"

namespace kite_fx {

const char kTextureUsage[] = "       kite_fx texture OUT.png WxH quad=C1,C2,C3,C4|disc=C    (C: RRGGBBAA)\n";

namespace {

struct Colour {
    unsigned char c[4];
};

bool ParseColour(const std::string& text, Colour* out) {
    if (text.size() != 8) return false;
    for (int i = 0; i < 4; ++i) {
        const std::string pair = text.substr(static_cast<size_t>(i) * 2, 2);
        char* end = nullptr;
        const long value = std::strtol(pair.c_str(), &end, 16);
        if (*end != '\0' || !std::isxdigit(static_cast<unsigned char>(pair[0])) ||
            !std::isxdigit(static_cast<unsigned char>(pair[1])))
            return false;
        out->c[i] = static_cast<unsigned char>(value);
    }
    return true;
}

int Fail(const std::string& why) { return BadArguments("texture", why, kTextureUsage); }

}  // namespace

int RunTexture(int argc, char** argv) {
    if (argc != 3) return Fail("three arguments wanted");
    for (int i = 0; i < argc; ++i)
        if (kite_tools::LooksLikeOption(argv[i])) return Fail(kite_tools::Unexpected(argv[i]));
    const std::string out = argv[0];
    int width = 0, height = 0;
    if (!kite_tools::ParseSize(argv[1], 1, 1024, &width, &height))
        return Fail(std::string("the size is WxH, each side from 1 to 1024, not '") + argv[1] + "'");
    const unsigned w = static_cast<unsigned>(width), h = static_cast<unsigned>(height);
    const std::string shape = argv[2];

    kite::RGBAImage image;
    image.width = static_cast<int>(w);
    image.height = static_cast<int>(h);
    image.pixels.assign(static_cast<size_t>(w) * h * 4, 0);
    auto put = [&](unsigned x, unsigned y, const Colour& colour, unsigned char alpha) {
        unsigned char* p = &image.pixels[(static_cast<size_t>(y) * w + x) * 4];
        std::memcpy(p, colour.c, 3);
        p[3] = alpha;
    };

    if (shape.compare(0, 5, "quad=") == 0) {
        Colour colours[4];
        const std::vector<std::string> words = kite_tools::ListWords(shape.substr(5), ',');
        for (size_t i = 0; i < 4; ++i)
            if (words.size() != 4 || !ParseColour(words[i], &colours[i]))
                return Fail("quad= wants four colours RRGGBBAA, comma-separated");
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const Colour& c = colours[(y < h / 2 ? 0 : 2) + (x < w / 2 ? 0 : 1)];
                put(x, y, c, c.c[3]);
            }
    } else if (shape.compare(0, 5, "disc=") == 0) {
        Colour colour;
        if (!ParseColour(shape.substr(5), &colour)) return Fail("disc= wants one colour RRGGBBAA");
        const double cx = w / 2.0, cy = h / 2.0, radius = (w < h ? w : h) / 2.0;
        for (unsigned y = 0; y < h; ++y)
            for (unsigned x = 0; x < w; ++x) {
                const double d = std::hypot(x + 0.5 - cx, y + 0.5 - cy) / radius;
                const double fall = d >= 1.0 ? 0.0 : 1.0 - d;
                put(x, y, colour, static_cast<unsigned char>(colour.c[3] * fall + 0.5));
            }
    } else {
        return Fail("the shape is quad=... or disc=...");
    }

    std::string error;
    if (!kite::WritePNG(out, image, &error)) {
        std::fprintf(stderr, "kite_fx texture: %s\n", error.c_str());
        return 1;
    }
    return 0;
}

}  // namespace kite_fx
