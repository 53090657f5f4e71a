// kite_firepng OUT.png [--c-array OUT.cpp]
//
// Writes the preset particles' built-in picture: a 32 x 32 8-bit RGBA PNG
// (colour type 6, not interlaced; chunks IHDR, gAMA, tEXt, IDAT, IEND),
// white everywhere, whose alpha is a soft round spot:
//
//   alpha(x, y) = round(239 * max(0, 1 - d / 15.5)),
//   d = distance of the pixel centre (x + 0.5, y + 0.5) from (16, 16)
//
// so about 228 in the four middle pixels and 0 along the edges and in the
// corners. --c-array also writes the same bytes as the C++ source the
// engine compiles in (kite/particle_nodes/CCParticleFirePng.cpp). The bytes
// depend on zlib's level-9 output only. Exit status 1 on any failure.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "tools/tool_usage.h"

namespace {

const char kUsage[] = "usage: kite_firepng OUT.png [--c-array OUT.cpp]\n";
constexpr int kSide = 32;

void Put32(std::vector<uint8_t>* out, uint32_t v) {
    out->push_back(static_cast<uint8_t>(v >> 24));
    out->push_back(static_cast<uint8_t>(v >> 16));
    out->push_back(static_cast<uint8_t>(v >> 8));
    out->push_back(static_cast<uint8_t>(v));
}

// length, type, data, CRC of type and data
void Chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
    Put32(out, static_cast<uint32_t>(data.size()));
    const size_t start = out->size();
    out->insert(out->end(), type, type + 4);
    out->insert(out->end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out->data() + start, static_cast<uInt>(out->size() - start));
    Put32(out, static_cast<uint32_t>(crc));
}

bool FirePng(std::vector<uint8_t>* png) {
    static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    png->assign(kSignature, kSignature + 8);

    std::vector<uint8_t> ihdr;
    Put32(&ihdr, kSide);
    Put32(&ihdr, kSide);
    ihdr.push_back(8);  // bits per channel
    ihdr.push_back(6);  // RGBA
    ihdr.push_back(0);  // deflate
    ihdr.push_back(0);  // adaptive filtering
    ihdr.push_back(0);  // not interlaced
    Chunk(png, "IHDR", ihdr);

    std::vector<uint8_t> gama;
    Put32(&gama, 45455);  // 1 / 2.2
    Chunk(png, "gAMA", gama);

    const char text[] = "Software\0kite_firepng";
    Chunk(png, "tEXt", std::vector<uint8_t>(text, text + sizeof text - 1));

    // Each row: filter byte 0, then RGBA.
    std::vector<uint8_t> rows;
    for (int y = 0; y < kSide; ++y) {
        rows.push_back(0);
        for (int x = 0; x < kSide; ++x) {
            const double dx = x + 0.5 - kSide / 2.0, dy = y + 0.5 - kSide / 2.0;
            const double d = std::sqrt(dx * dx + dy * dy);
            const double fall = 1.0 - d / 15.5;
            const int alpha = static_cast<int>(std::lround(239.0 * (fall > 0 ? fall : 0)));
            rows.insert(rows.end(), {255, 255, 255, static_cast<uint8_t>(alpha)});
        }
    }
    uLongf length = compressBound(static_cast<uLong>(rows.size()));
    std::vector<uint8_t> idat(length);
    if (compress2(idat.data(), &length, rows.data(), static_cast<uLong>(rows.size()), 9) != Z_OK) return false;
    idat.resize(length);
    Chunk(png, "IDAT", idat);
    Chunk(png, "IEND", {});
    return true;
}

bool WriteFile(const std::string& path, const std::string& bytes) {
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
}

std::string CArray(const std::vector<uint8_t>& png) {
    std::string out =
        "// The preset particles' built-in picture, written by tools/kite_firepng\n"
        "// (a 32 x 32 white RGBA PNG with a soft round alpha spot). Regenerate with\n"
        "// kite_firepng fire.png --c-array kite/particle_nodes/CCParticleFirePng.cpp\n"
        "#include \"kite/particle_nodes/CCParticleFirePng.h\"\n\n"
        "namespace kite {\n\n"
        "const unsigned char kFirePngData[] = {\n";
    char item[8];
    for (size_t i = 0; i < png.size(); ++i) {
        if (i % 12 == 0) out += "   ";
        std::snprintf(item, sizeof item, " 0x%02x,", png[i]);
        out += item;
        if (i % 12 == 11 || i + 1 == png.size()) out += "\n";
    }
    out += "};\n\nconst unsigned int kFirePngDataLength = sizeof(kFirePngData);\n\n}  // namespace kite\n";
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    auto refuse = [](const std::string& why) { return kite_tools::UsageError("kite_firepng", why, kUsage); };
    std::string out, array;
    for (int i = 1; i < argc; ++i) {
        if (!kite_tools::LooksLikeOption(argv[i])) {
            if (!out.empty()) return refuse(std::string("one OUT.png only, not also ") + argv[i]);
            out = argv[i];
        } else if (std::strcmp(argv[i], "--c-array") == 0) {
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!value) return refuse("--c-array needs a file");
            array = value;
        } else {
            return refuse(kite_tools::Unexpected(argv[i]));
        }
    }
    if (out.empty()) return refuse("wants OUT.png");
    std::vector<uint8_t> png;
    if (!FirePng(&png)) {
        std::fprintf(stderr, "kite_firepng: compression failed\n");
        return 1;
    }
    if (!WriteFile(out, std::string(png.begin(), png.end()))) {
        std::fprintf(stderr, "kite_firepng: cannot write %s\n", out.c_str());
        return 1;
    }
    if (!array.empty() && !WriteFile(array, CArray(png))) {
        std::fprintf(stderr, "kite_firepng: cannot write %s\n", array.c_str());
        return 1;
    }
    return 0;
}
