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
// Colours are channels from 0 to 1. Fonts are looked up in DIR/fonts first
// when --bundle is given. Exit status 0 on success, 1 on failure, 2 on bad
// arguments.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>

#include "kite/platform/CCImage.h"
#include "kite/platform/CCPlatformPaths.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"
#if KITE_IMGTOOL_COMPARE
#include "linux/gl/FrameCapture.h"
#include "tests/support/gl_test.h"
#endif

namespace {

const char kUsage[] =
    "usage: kite_imgtool text TEXT [--box WxH] [--align 0xVH] [--font NAME] [--size PX] [--weight W] "
    "[--color R,G,B] [--stroke SIZE[,R,G,B]] [--shadow DX,DY[,BLUR]] [--bundle DIR] --out FILE.png\n"
    "       kite_imgtool decode FILE\n"
    "       kite_imgtool compare ACTUAL GOLDEN [TOLERANCE]\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_imgtool", why, kUsage); }

// "0xVH": V the vertical and H the horizontal place, each 1, 2 or 3 (the
// digits of CCImage::ETextAlign).
bool ParseAlign(const char* text, int* align) {
    if (std::strlen(text) != 4 || text[0] != '0' || text[1] != 'x') return false;
    for (int i = 2; i < 4; ++i)
        if (text[i] < '1' || text[i] > '3') return false;
    *align = (text[2] - '0') << 4 | (text[3] - '0');
    return true;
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
    // A label's text may start with '-' after "--" (`text --out t.png --
    // -hello`); elsewhere such a word is an option.
    const char* text = nullptr;
    TextOptions o;
    for (int i = 2; i < argc; ++i) {
        const std::string flag = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) {
            if (text) return Usage("one TEXT only, not also " + flag);
            text = argv[i];
            continue;
        }
        static const char* const kFlags[] = {"--box",  "--align",  "--font",   "--size",   "--weight",
                                             "--color", "--stroke", "--shadow", "--bundle", "--out"};
        if (std::none_of(std::begin(kFlags), std::end(kFlags), [&](const char* known) { return flag == known; }))
            return Usage(kite_tools::Unexpected(argv[i]));
        const char* value = kite_tools::OptionValue(argc, argv, &i);
        if (!value) return Usage(flag + " needs a value");
        double v[4] = {0, 0, 0, 0};
        bool ok = true;
        if (flag == "--box") {
            ok = kite_tools::ParseSize(value, 0, 4096, &o.boxWidth, &o.boxHeight);
        } else if (flag == "--align") {
            ok = ParseAlign(value, &o.align);
        } else if (flag == "--font") {
            o.font = value;
        } else if (flag == "--size") {
            ok = kite_tools::ParseNumber(value, 1, 1000, &v[0]);
            o.size = static_cast<float>(v[0]);
        } else if (flag == "--weight") {
            ok = kite_tools::ParseInt(value, 1, 1000, &o.weight);
        } else if (flag == "--color") {
            ok = kite_tools::ParseNumbers(value, ',', 3, 3, 0, 1, v) == 3;
            for (int k = 0; ok && k < 3; ++k) o.color[k] = static_cast<float>(v[k]);
        } else if (flag == "--stroke") {
            // SIZE, then a colour of three channels from 0 to 1.
            const int n = kite_tools::ParseNumbers(value, ',', 1, 4, 0, 1000, v);
            ok = (n == 1 || n == 4) && (n == 1 || (v[1] <= 1 && v[2] <= 1 && v[3] <= 1));
            o.stroke = true;
            o.strokeSize = static_cast<float>(v[0]);
            for (int k = 0; ok && n == 4 && k < 3; ++k) o.strokeColor[k] = static_cast<float>(v[k + 1]);
        } else if (flag == "--shadow") {
            const int n = kite_tools::ParseNumbers(value, ',', 2, 3, -1000, 1000, v);
            ok = n >= 2 && (n == 2 || v[2] >= 0);
            o.shadow = true;
            o.shadowDx = static_cast<float>(v[0]);
            o.shadowDy = static_cast<float>(v[1]);
            o.shadowBlur = n == 3 ? static_cast<float>(v[2]) : 0;
        } else if (flag == "--bundle") {
            kite::PlatformPaths::SetBundlePath(value);
        } else {
            o.out = value;
        }
        if (!ok) return Usage("bad " + flag + " " + value);
    }
    if (!text) return Usage("text wants a TEXT");
    if (o.out.empty()) return Usage("text needs --out");
    // Fonts are looked up by name, and one not found falls back to the
    // default face as a label's would; a bundle folder that is not there is
    // a mistake all the same.
    const std::string bundle = kite::PlatformPaths::GetBundlePath();
    std::string why;
    if (!bundle.empty() && !kite_tools::IsFolder(bundle, &why)) return kite_tools::Failed("kite_imgtool", why);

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
    if (argc != 3 || kite_tools::LooksLikeOption(argv[2])) return Usage("decode wants one FILE");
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
    if (argc != 4 && argc != 5) return Usage("compare wants ACTUAL, GOLDEN and a TOLERANCE if any");
    if (kite_tools::LooksLikeOption(argv[2]) || kite_tools::LooksLikeOption(argv[3]))
        return Usage("compare wants the files ACTUAL and GOLDEN first");
    int tolerance = 0;
    if (argc == 5 && !kite_tools::ParseInt(argv[4], 0, 255, &tolerance))
        return Usage("the TOLERANCE is a channel difference from 0 to 255");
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
int Compare(int, char**) { return Usage("compare needs a build with tests"); }
#endif

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    if (argc < 2) return Usage("wants a command");
    if (std::strcmp(argv[1], "text") == 0) return Text(argc, argv);
    if (std::strcmp(argv[1], "decode") == 0) return Decode(argc, argv);
    if (std::strcmp(argv[1], "compare") == 0) return Compare(argc, argv);
    return Usage(std::string("unknown command ") + argv[1]);
}
