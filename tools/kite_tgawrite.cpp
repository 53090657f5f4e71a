// kite_tgawrite: writes small TGA files from a readable description, for the
// image reader's tests.
//
//   kite_tgawrite DESCRIPTION OUTPUT_DIR
//
// The description holds one block per file; '#' starts a comment. Numbers
// are decimal or 0x hexadecimal.
//
//   file NAME             starts a file (every field below defaults to 0)
//   id N                  identifier length; N bytes of 'I' follow the header
//   colourmap COUNT BITS  colour-map type 1 with COUNT entries of BITS bits,
//                         written as zero bytes after the identifier
//   type T                image type byte
//   size W H              width and height, signed 16-bit
//   depth D               bits per pixel
//   descriptor X          descriptor byte (0x20: top row first)
//   pixels B B ...        bytes of pixel data as they sit in the file; may
//                         be given on several lines
//   cut N                 drops the last N bytes of the file
//   length N              keeps only the first N bytes of the file
//
// Errors name the line and make the tool exit with 1, so a bad description
// fails the build instead of quietly producing other fixtures.
#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/tool_input.h"
#include "tools/tool_usage.h"

namespace {

const char kUsage[] = "usage: kite_tgawrite DESCRIPTION OUTPUT_DIR\n";

struct Fixture {
    std::string name;
    long idLength = 0;
    bool colourMap = false;
    long mapCount = 0;
    long mapBits = 0;
    long type = 0;
    long width = 0;
    long height = 0;
    long depth = 0;
    long descriptor = 0;
    std::vector<unsigned char> pixels;
    long cut = 0;
    long length = -1;
};

void put16(std::vector<unsigned char>& out, size_t at, long value) {
    out[at] = static_cast<unsigned char>(value & 0xff);
    out[at + 1] = static_cast<unsigned char>((value >> 8) & 0xff);
}

bool write(const Fixture& f, const std::string& dir) {
    std::vector<unsigned char> bytes(18, 0);
    bytes[0] = static_cast<unsigned char>(f.idLength);
    bytes[1] = f.colourMap ? 1 : 0;
    bytes[2] = static_cast<unsigned char>(f.type);
    put16(bytes, 5, f.mapCount);
    bytes[7] = static_cast<unsigned char>(f.mapBits);
    put16(bytes, 12, f.width);
    put16(bytes, 14, f.height);
    bytes[16] = static_cast<unsigned char>(f.depth);
    bytes[17] = static_cast<unsigned char>(f.descriptor);
    bytes.insert(bytes.end(), static_cast<size_t>(f.idLength), 'I');
    if (f.colourMap) bytes.insert(bytes.end(), static_cast<size_t>((f.mapCount * f.mapBits + 7) / 8), 0);
    bytes.insert(bytes.end(), f.pixels.begin(), f.pixels.end());
    if (f.cut > 0) bytes.resize(bytes.size() - std::min(bytes.size(), static_cast<size_t>(f.cut)));
    if (f.length >= 0 && static_cast<size_t>(f.length) < bytes.size()) bytes.resize(f.length);

    const std::string path = dir + "/" + f.name;
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
        std::cerr << "kite_tgawrite: cannot write " << path << "\n";
        return false;
    }
    return true;
}

bool parse(const std::string& word, long* value) {
    char* end = nullptr;
    *value = std::strtol(word.c_str(), &end, 0);
    return end != word.c_str() && *end == '\0';
}

bool number(std::istringstream& in, long* value) {
    std::string word;
    return (in >> word) && parse(word, value);
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    for (int i = 1; i < argc; ++i)
        if (kite_tools::LooksLikeOption(argv[i]))
            return kite_tools::UsageError("kite_tgawrite", kite_tools::Unexpected(argv[i]), kUsage);
    if (argc != 3) return kite_tools::UsageError("kite_tgawrite", "wants a DESCRIPTION and an OUTPUT_DIR", kUsage);
    std::string text, why;
    if (!kite_tools::ReadInput(argv[1], &text, &why)) return kite_tools::Failed("kite_tgawrite", why);
    std::istringstream in(text);
    const std::string dir = argv[2];

    std::vector<Fixture> fixtures;
    std::string line;
    int lineNo = 0;
    auto fail = [&](const std::string& why) {
        std::cerr << argv[1] << ":" << lineNo << ": " << why << "\n";
        return 1;
    };
    while (std::getline(in, line)) {
        ++lineNo;
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key)) continue;
        if (key == "file") {
            Fixture f;
            if (!(words >> f.name)) return fail("file needs a name");
            fixtures.push_back(f);
            continue;
        }
        if (fixtures.empty()) return fail("'" + key + "' before any file");
        Fixture& f = fixtures.back();
        bool ok = true;
        if (key == "id") {
            ok = number(words, &f.idLength) && f.idLength >= 0 && f.idLength <= 255;
        } else if (key == "colourmap") {
            f.colourMap = true;
            ok = number(words, &f.mapCount) && number(words, &f.mapBits);
        } else if (key == "type") {
            ok = number(words, &f.type);
        } else if (key == "size") {
            ok = number(words, &f.width) && number(words, &f.height);
        } else if (key == "depth") {
            ok = number(words, &f.depth);
        } else if (key == "descriptor") {
            ok = number(words, &f.descriptor);
        } else if (key == "pixels") {
            std::string word;
            long b;
            while (ok && (words >> word)) {
                ok = parse(word, &b) && b >= 0 && b <= 255;
                f.pixels.push_back(static_cast<unsigned char>(b));
            }
        } else if (key == "cut") {
            ok = number(words, &f.cut);
        } else if (key == "length") {
            ok = number(words, &f.length);
        } else {
            return fail("unknown key '" + key + "'");
        }
        if (!ok) return fail("bad value for '" + key + "'");
    }
    for (const Fixture& f : fixtures)
        if (!write(f, dir)) return 1;
    return 0;
}
