// kite_write_picture: writes a JPEG of four flat quadrants, the film's and
// the logo's test pictures.
//
//   kite_write_picture OUT.jpg WxH TL,TR,BL,BR     colours as RRGGBB
//
// Exit status 0 when written, 1 when the file cannot be written, 2 on bad
// arguments.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kite/platform/linux/ImageCodec.h"

int main(int argc, char** argv) {
    unsigned width = 0, height = 0;
    unsigned colours[4];
    if (argc != 4 || std::sscanf(argv[2], "%ux%u", &width, &height) != 2 || width == 0 || height == 0 ||
        width > 4096 || height > 4096 ||
        std::sscanf(argv[3], "%x,%x,%x,%x", &colours[0], &colours[1], &colours[2], &colours[3]) != 4) {
        std::fprintf(stderr, "usage: kite_write_picture OUT.jpg WxH TL,TR,BL,BR (RRGGBB)\n");
        return 2;
    }
    std::vector<uint8_t> rgb(size_t(width) * height * 3);
    for (unsigned y = 0; y < height; ++y)
        for (unsigned x = 0; x < width; ++x) {
            const unsigned c = colours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            uint8_t* p = &rgb[(size_t(y) * width + x) * 3];
            p[0] = uint8_t(c >> 16);
            p[1] = uint8_t(c >> 8);
            p[2] = uint8_t(c);
        }
    std::vector<uint8_t> jpeg;
    if (!kite::EncodeJpeg(rgb.data(), width, height, 95, &jpeg) ||
        !kite::WriteFileAtomically(argv[1], jpeg.data(), jpeg.size())) {
        std::fprintf(stderr, "kite_write_picture: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
