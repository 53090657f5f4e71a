// kite_imgtool: the engine's image decoding and text rendering from the
// command line, for looking at labels and checking picture files.
//
//   kite_imgtool text TEXT [--box WxH] [--align 0xVH] [--font NAME] [--size PX]
//                [--weight W] [--color R,G,B] [--stroke SIZE[,R,G,B]]
//                [--shadow DX,DY[,BLUR]] [--bundle DIR] --out FILE.png
//       renders TEXT as a label would and prints the bitmap's "WxH"
//   kite_imgtool decode FILE
//       prints "WxH alpha=A premul=P" of the decoded picture
//   kite_imgtool compare ACTUAL GOLDEN [TOLERANCE]
//       the tests' golden comparison on two PNG files: exit 0 when no channel
//       differs by more than TOLERANCE (default 0); else 1, with the actual
//       picture and a diff image written beside ACTUAL and the reason printed
//
// Fonts are looked up in DIR/fonts first when --bundle is given. Exit status
// 0 on success, 1 on failure, 2 on bad arguments.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/platform/CCImage.h"
#include "kite/platform/CCPlatformPaths.h"
#if KITE_IMGTOOL_COMPARE
#include "linux/gl/FrameCapture.h"
#include "tests/support/gl_test.h"
#endif

namespace {

int Usage() {
    std::fprintf(stderr,
                 "usage: kite_imgtool text TEXT [--box WxH] [--align 0xVH] [--font NAME] "
                 "[--size PX] [--weight W] [--color R,G,B] [--stroke SIZE[,R,G,B]] "
                 "[--shadow DX,DY[,BLUR]] [--bundle DIR] --out FILE.png\n"
                 "       kite_imgtool decode FILE\n"
                 "       kite_imgtool compare ACTUAL GOLDEN [TOLERANCE]\n");
    return 2;
}

// Up to `count` comma-separated numbers; answers how many were read.
int ParseFloats(const char* text, float* out, int count) {
    int n = 0;
    const char* p = text;
    while (n < count && *p) {
        char* end = nullptr;
        out[n] = std::strtof(p, &end);
        if (end == p) return -1;
        ++n;
        p = end;
        if (*p == ',') ++p;
        else break;
    }
    return *p ? -1 : n;
}

struct TextOptions {
    int boxWidth = 0;
    int boxHeight = 0;
    int align = kite::CCImage::kAlignCenter;
    std::string font;
    float size = 24;
    int weight = 400;
    float color[3] = {1, 1, 1};
    bool stroke = false;
    float strokeSize = 0;
    float strokeColor[3] = {0, 0, 0};
    bool shadow = false;
    float shadowDx = 0;
    float shadowDy = 0;
    float shadowBlur = 0;
    std::string out;
};

int Text(int argc, char** argv) {
    if (argc < 3) return Usage();
    const char* text = argv[2];
    TextOptions o;
    for (int i = 3; i < argc; ++i) {
        const std::string flag = argv[i];
        if (i + 1 >= argc) return Usage();
        const char* value = argv[++i];
        float v[4];
        if (flag == "--box") {
            if (std::sscanf(value, "%dx%d", &o.boxWidth, &o.boxHeight) != 2) return Usage();
        } else if (flag == "--align") {
            o.align = static_cast<int>(std::strtol(value, nullptr, 0));
        } else if (flag == "--font") {
            o.font = value;
        } else if (flag == "--size") {
            o.size = std::strtof(value, nullptr);
        } else if (flag == "--weight") {
            o.weight = std::atoi(value);
        } else if (flag == "--color") {
            if (ParseFloats(value, o.color, 3) != 3) return Usage();
        } else if (flag == "--stroke") {
            const int n = ParseFloats(value, v, 4);
            if (n != 1 && n != 4) return Usage();
            o.stroke = true;
            o.strokeSize = v[0];
            if (n == 4) std::memcpy(o.strokeColor, v + 1, sizeof o.strokeColor);
        } else if (flag == "--shadow") {
            const int n = ParseFloats(value, v, 3);
            if (n < 2) return Usage();
            o.shadow = true;
            o.shadowDx = v[0];
            o.shadowDy = v[1];
            o.shadowBlur = n == 3 ? v[2] : 0;
        } else if (flag == "--bundle") {
            kite::PlatformPaths::SetBundlePath(value);
        } else if (flag == "--out") {
            o.out = value;
        } else {
            return Usage();
        }
    }
    if (o.out.empty()) return Usage();

    kite::CCImage image;
    const bool ok = image.initWithStringShadowStroke(
        text, o.boxWidth, o.boxHeight, static_cast<kite::CCImage::ETextAlign>(o.align),
        o.font.c_str(), o.size, o.color[0], o.color[1], o.color[2], o.shadow, o.shadowDx,
        o.shadowDy, 1.0f, o.shadowBlur, o.stroke, o.strokeColor[0], o.strokeColor[1],
        o.strokeColor[2], o.strokeSize, o.weight);
    if (!ok) {
        std::fprintf(stderr, "kite_imgtool: cannot render the text\n");
        return 1;
    }
    if (!image.saveToFile(o.out.c_str(), false)) {
        std::fprintf(stderr, "kite_imgtool: cannot write %s\n", o.out.c_str());
        return 1;
    }
    std::printf("%ux%u\n", image.getWidth(), image.getHeight());
    return 0;
}

int Decode(int argc, char** argv) {
    if (argc != 3) return Usage();
    kite::CCImage image;
    if (!image.initWithImageFileThreadSafe(argv[2])) {
        std::fprintf(stderr, "kite_imgtool: cannot decode %s\n", argv[2]);
        return 1;
    }
    std::printf("%ux%u alpha=%d premul=%d\n", image.getWidth(), image.getHeight(),
                image.hasAlpha() ? 1 : 0, image.isPremultipliedAlpha() ? 1 : 0);
    return 0;
}

}  // namespace

#if KITE_IMGTOOL_COMPARE
int Compare(int argc, char** argv) {
    if (argc != 4 && argc != 5) return Usage();
    int tolerance = 0;
    if (argc == 5) {
        char* end = nullptr;
        const long t = std::strtol(argv[4], &end, 10);
        if (*end || t < 0 || t > 255) return Usage();
        tolerance = static_cast<int>(t);
    }
    kite::RGBAImage actual;
    std::string error;
    if (!kite::ReadPNG(argv[2], &actual, &error)) {
        std::fprintf(stderr, "kite_imgtool: cannot read %s: %s\n", argv[2], error.c_str());
        return 1;
    }
    std::string folder = argv[2];
    const size_t slash = folder.find_last_of('/');
    folder = slash == std::string::npos ? "." : folder.substr(0, slash);
    const ::testing::AssertionResult result =
        kite::test::MatchesGolden(actual, argv[3], folder, tolerance);
    if (result) return 0;
    std::fprintf(stderr, "kite_imgtool: %s\n", result.message());
    return 1;
}
#else
int Compare(int, char**) {
    std::fprintf(stderr, "kite_imgtool: compare needs a build with tests\n");
    return 2;
}
#endif

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    if (std::strcmp(argv[1], "text") == 0) return Text(argc, argv);
    if (std::strcmp(argv[1], "decode") == 0) return Decode(argc, argv);
    if (std::strcmp(argv[1], "compare") == 0) return Compare(argc, argv);
    return Usage();
}
