// kite_csprite: writes csprite packages from a text description and prints
// what the engine's parser reads from one.
//
//   kite_csprite build SPEC OUT    writes the package SPEC describes
//   kite_csprite dump FILE         prints the parser's view; a refused file
//                                  prints the reason and exits with 1
//   kite_csprite picture OUT png WxH quad=...|cells=... [cuts=...]
//                                  writes one generated picture (below) as
//                                  a plain PNG file
//
// The description holds one directive a line; '#' starts a comment. File
// names are relative to the description's folder.
//
//   scale N                    header scale field (scale x 100); 0 by default
//   segments F                 header segment flag byte (0 by default)
//   word137 N                  the word at 137 (1 unless set)
//   version N                  format version (2 unless set)
//   magic X                    magic word, a number (0x... allowed) or four
//                              letters ("TNES" unless set)
//   texture file A [alpha B]   embeds the file A (and B as its alpha picture)
//   texture png|jpg+alpha WxH quad=C1,C2,C3,C4
//                              a generated picture in four quadrants (top
//                              left, top right, bottom left, bottom right),
//                              colours RRGGBBAA; jpg+alpha writes a colour
//                              JPEG and an alpha JPEG whose red is the alpha
//   texture png|jpg+alpha WxH cells=C1,...,C9 cuts=X1,X2,Y1,Y2
//                              the same in three by three cells, row by row
//                              from the top left, cut at columns X1 and X2
//                              and rows Y1 and Y2 (nine-slice images)
//   sprite NAME loop=L delay=MS sort=X,Y [mirror=M]
//   frame tex=I px=X,Y,W,H [frac=FX,FY] offset=OX,OY orig=W,H
//                              a frame of the last sprite; the fractions
//                              default to X / texture width, Y / height
//   alias NAME TARGET
//   segment NAME type=T centre=C [rect=X,Y,W,H ...]
//
// Every field is written at its byte offset here, not through the parser's
// records, so the tests compare two independent readings of the layout.
// Errors name the line and exit with 1, so a bad description fails the build;
// a picture's command line that cannot be followed exits with 2.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "kite/platform/linux/ImageCodec.h"
#include "kite/textures/CCCspriteFormat.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

namespace {

using Bytes = std::vector<uint8_t>;

const char kUsage[] =
    "usage: kite_csprite build SPEC OUT\n"
    "       kite_csprite dump FILE\n"
    "       kite_csprite picture OUT png WxH quad=...|cells=... [cuts=...]\n";

// What a description's line (or a picture's command line, line 0) asks
// that cannot be done: thrown where it is found, so that the command says
// how it is reported.
struct Refused {
    int line;
    std::string why;
};

[[noreturn]] void Fail(int line, const std::string& why) { throw Refused{line, why}; }

// An encoder that gives up is a failure of the work, whatever asked for it.
[[noreturn]] void CannotEncode(const char* kind) {
    std::cerr << "kite_csprite: cannot encode " << kind << "\n";
    std::exit(1);
}

struct Frame {
    uint16_t tex = 0;
    int px[4] = {0, 0, 0, 0};
    bool hasFrac = false;
    float frac[2] = {0, 0};
    float offset[2] = {0, 0};
    int orig[2] = {0, 0};
};

struct Sprite {
    std::string name, mirror;
    int loop = 0;
    uint32_t delay = 0;
    int sort[2] = {0, 0};
    std::vector<Frame> frames;
};

struct Texture {
    Bytes color, alpha;
    bool hasAlpha = false;
    uint32_t width = 0, height = 0;
};

struct Segment {
    std::string name;
    uint32_t type = 0;
    uint8_t centre = 0;
    std::vector<uint32_t> rects;  // four a rectangle
};

void Put8(Bytes& b, size_t at, uint8_t v) { b[at] = v; }
// Stores the low byte first whatever the host's byte order, as Put32 does: Put32(b, at,
// 0x11223344) leaves 44 33 22 11 at b[at].
void Put16(Bytes& b, size_t at, uint16_t v) {
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}
void Put32(Bytes& b, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}
void PutF(Bytes& b, size_t at, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    Put32(b, at, v);
}
// No terminator is copied: the table buffer is zero-filled when made, and the 63-character limit
// leaves at least one zero byte in each 64-byte name field.
void PutName(Bytes& b, size_t at, const std::string& name, int line) {
    if (name.size() > 63) Fail(line, "name longer than 63 characters: " + name);
    std::memcpy(&b[at], name.data(), name.size());
}

// "key=a,b,c" pairs after the first words of a line.
bool Field(const std::vector<std::string>& words, const std::string& key, std::string* value) {
    // Only the first word starting with "key=" counts, so a repeated key keeps its first value.
    for (const std::string& w : words)
        if (w.compare(0, key.size() + 1, key + "=") == 0) {
            *value = w.substr(key.size() + 1);
            return true;
        }
    return false;
}

// Splits on commas and parses each part within plus or minus 1e9; a count of 0 accepts any number
// of values, otherwise "1,2" where four are expected fails naming the line.
std::vector<double> Numbers(const std::string& text, size_t count, int line) {
    std::vector<double> out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        double v = 0;
        if (!kite_tools::ParseNumber(part.c_str(), -1e9, 1e9, &v)) Fail(line, "not a number: " + part);
        out.push_back(v);
    }
    if (count && out.size() != count) Fail(line, "expected " + std::to_string(count) + " numbers in " + text);
    return out;
}

// Field and Numbers together, except that a missing key is an error instead of an empty result.
std::vector<double> Need(const std::vector<std::string>& words, const std::string& key, size_t count, int line) {
    std::string value;
    if (!Field(words, key, &value)) Fail(line, "missing " + key + "=");
    return Numbers(value, count, line);
}

// Needs exactly eight hex digits, and strtoul's end pointer must reach the end, so "ff00zz00"
// fails. The result is read high byte first, so "FF000080" gives R=255, G=0, B=0, A=128.
uint32_t Colour(const std::string& text, int line) {
    if (text.size() != 8) Fail(line, "colour is not RRGGBBAA: " + text);
    char* end = nullptr;
    const unsigned long v = std::strtoul(text.c_str(), &end, 16);
    if (*end) Fail(line, "colour is not RRGGBBAA: " + text);
    return static_cast<uint32_t>(v);
}

Bytes ReadFile(const std::string& path, int line) {
    std::string bytes, why;
    if (!kite_tools::ReadInput(path, &bytes, &why)) Fail(line, why);
    return Bytes(bytes.begin(), bytes.end());
}

// The size is words[2] because a texture line ("texture png WxH ...") and Picture's words
// ("picture png WxH ...") both put the kind at 1.
Texture Generated(const std::string& kind, const std::vector<std::string>& words, int line) {
    Texture t;
    // A missing size becomes an empty string, which ParseSize refuses.
    const std::string& size = words.size() > 2 ? words[2] : std::string();
    int width = 0, height = 0;
    if (!kite_tools::ParseSize(size.c_str(), 1, 65536, &width, &height)) Fail(line, "bad size " + size);
    t.width = static_cast<uint32_t>(width);
    t.height = static_cast<uint32_t>(height);
    // Quadrants are cells of two by two cut in the middle.
    std::string list;
    size_t side = 2;
    // Quadrants cut at half the width and half the height, and the second cuts equal the picture
    // size, so column and row never reach 2. For a 5x3 picture, x 0-1 is column 0, x 2-4 column 1,
    // y 0 row 0, y 1-2 row 1.
    uint32_t cuts[4] = {t.width / 2, t.width, t.height / 2, t.height};
    if (Field(words, "cells", &list)) {
        side = 3;
        const std::vector<double> at = Need(words, "cuts", 4, line);
        for (int i = 0; i < 4; ++i) {
            // Negative cuts are refused before the cast to unsigned, which would otherwise wrap
            // them to huge values.
            if (at[i] < 0) Fail(line, "cuts must be in order and inside the picture");
            cuts[i] = static_cast<uint32_t>(at[i]);
        }
        // Equal cuts pass and leave a band with no pixels; with quad= any cuts= word is never
        // read.
        if (cuts[0] > cuts[1] || cuts[1] > t.width || cuts[2] > cuts[3] || cuts[3] > t.height)
            Fail(line, "cuts must be in order and inside the picture");
    } else if (!Field(words, "quad", &list)) {
        Fail(line, "missing quad= or cells=");
    }
    std::vector<uint32_t> colours;
    std::stringstream in(list);
    std::string part;
    while (std::getline(in, part, ',')) colours.push_back(Colour(part, line));
    // side is 2 for quad= and 3 for cells=, so four or nine colours are required.
    if (colours.size() != side * side) Fail(line, side == 2 ? "quad needs four colours" : "cells needs nine colours");
    Bytes rgba(size_t(t.width) * t.height * 4);
    for (uint32_t y = 0; y < t.height; ++y)
        for (uint32_t x = 0; x < t.width; ++x) {
            // Column 0 lies before cuts[0], 1 before cuts[1], 2 after; with side 3 the index
            // row*side+column makes cell 4 the middle one.
            const size_t column = x < cuts[0] ? 0 : x < cuts[1] ? 1 : 2;
            const size_t row = y < cuts[2] ? 0 : y < cuts[3] ? 1 : 2;
            const uint32_t c = colours[row * side + column];
            uint8_t* p = &rgba[(size_t(y) * t.width + x) * 4];
            // Takes the colour's bytes high first, so RRGGBBAA lands in memory as R, G, B, A.
            for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(c >> (24 - 8 * i));
        }
    if (kind == "png") {
        if (!kite::EncodePng(rgba.data(), t.width, t.height, true, &t.color)) CannotEncode("PNG");
        return t;
    }
    // Any kind other than png or jpg+alpha is refused only after the pixels are built.
    if (kind != "jpg+alpha") Fail(line, "unknown texture kind " + kind);
    // Both buffers hold three bytes a pixel: the colour one R, G, B, the alpha one the pixel's A
    // in all three channels, so A=128 becomes grey 128,128,128.
    Bytes rgb(size_t(t.width) * t.height * 3), alpha(size_t(t.width) * t.height * 3);
    for (size_t i = 0; i < size_t(t.width) * t.height; ++i) {
        for (int k = 0; k < 3; ++k) {
            rgb[i * 3 + k] = rgba[i * 4 + k];
            alpha[i * 3 + k] = rgba[i * 4 + 3];
        }
    }
    // Both pictures use quality 100; a failure of either ends the program through CannotEncode.
    if (!kite::EncodeJpeg(rgb.data(), t.width, t.height, 100, &t.color) ||
        !kite::EncodeJpeg(alpha.data(), t.width, t.height, 100, &t.alpha))
        CannotEncode("JPEG");
    t.hasAlpha = true;
    return t;
}

// Reads the whole description first, collecting each directive in order, then sizes every table
// from the counts, writes the header and tables into one zero-filled buffer and appends the
// texture bytes after them.
int Build(const std::string& specPath, const std::string& outPath) {
    std::string specText, why;
    if (!kite_tools::ReadInput(specPath, &specText, &why)) return kite_tools::Failed("kite_csprite", why);
    std::istringstream spec(specText);
    const size_t slash = specPath.find_last_of('/');
    // Keeps the trailing slash so names join directly: "specs/a.txt" with "tex.png" reads
    // "specs/tex.png"; a description path without a slash uses the names as given.
    const std::string folder = slash == std::string::npos ? "" : specPath.substr(0, slash + 1);

    uint32_t magic = kite::kCspriteMagic, version = kite::kCspriteVersion, scale = 0, word137 = 1;
    uint8_t segmentFlag = 0;
    std::vector<Texture> textures;
    std::vector<Sprite> sprites;
    std::vector<std::pair<std::string, std::string>> aliases;
    std::vector<Segment> segments;

    std::string text;
    int line = 0;
    while (std::getline(spec, text)) {
        ++line;
        const size_t hash = text.find('#');
        // Everything from the first '#' on is dropped, so a '#' cannot appear in a name or file
        // name.
        if (hash != std::string::npos) text.erase(hash);
        std::stringstream in(text);
        std::vector<std::string> words;
        for (std::string w; in >> w;) words.push_back(w);
        if (words.empty()) continue;
        const std::string& what = words[0];
        // strtoul with base 0 takes decimal, 0x hex and leading-zero octal ("010" is 8); trailing
        // characters are refused, and the value is cut to 32 bits.
        auto number = [&](size_t at) -> uint32_t {
            if (words.size() <= at) Fail(line, what + " needs a value");
            char* end = nullptr;
            const unsigned long v = std::strtoul(words[at].c_str(), &end, 0);
            if (*end) Fail(line, "not a number: " + words[at]);
            return static_cast<uint32_t>(v);
        };
        if (what == "scale") {
            scale = number(1);
        } else if (what == "segments") {
            // Only the low byte is kept, so "segments 257" stores 1.
            segmentFlag = static_cast<uint8_t>(number(1));
        } else if (what == "word137") {
            word137 = number(1);
        } else if (what == "version") {
            version = number(1);
        } else if (what == "magic") {
            // Four characters not starting with a digit are taken as letters; "0x12" also has four
            // characters but starts with a digit, so it goes through number.
            if (words.size() > 1 && words[1].size() == 4 && !std::isdigit(static_cast<unsigned char>(words[1][0]))) {
                magic = 0;
                // Builds the word from the last letter down, so the first letter ends in the low
                // byte; Put32 writes that byte first, so the file holds the letters in their
                // written order.
                for (int i = 3; i >= 0; --i) magic = (magic << 8) | static_cast<uint8_t>(words[1][i]);
            } else {
                magic = number(1);
            }
        } else if (what == "texture") {
            if (words.size() < 2) Fail(line, "texture needs a kind");
            if (words[1] == "file") {
                if (words.size() < 3) Fail(line, "texture file needs a name");
                Texture t;
                t.color = ReadFile(folder + words[2], line);
                // Words after the file name count only as "alpha B"; anything else there is
                // ignored.
                if (words.size() >= 5 && words[3] == "alpha") {
                    t.alpha = ReadFile(folder + words[4], line);
                    t.hasAlpha = true;
                }
                textures.push_back(t);
            } else {
                // Generated textures keep their width and height, which later lets their frames
                // omit frac=.
                textures.push_back(Generated(words[1], words, line));
            }
        } else if (what == "sprite") {
            if (words.size() < 2) Fail(line, "sprite needs a name");
            Sprite s;
            s.name = words[1];
            // The casts truncate toward zero, so loop=1.7 stores 1.
            s.loop = static_cast<int>(Need(words, "loop", 1, line)[0]);
            s.delay = static_cast<uint32_t>(Need(words, "delay", 1, line)[0]);
            const std::vector<double> sort = Need(words, "sort", 2, line);
            s.sort[0] = static_cast<int>(sort[0]);
            s.sort[1] = static_cast<int>(sort[1]);
            Field(words, "mirror", &s.mirror);
            sprites.push_back(s);
        } else if (what == "frame") {
            // A frame belongs to the nearest sprite line above it; a sprite may still end up with
            // no frames.
            if (sprites.empty()) Fail(line, "frame before any sprite");
            Frame f;
            // An index into the textures in the order their lines appear, cut to 16 bits.
            f.tex = static_cast<uint16_t>(Need(words, "tex", 1, line)[0]);
            const std::vector<double> px = Need(words, "px", 4, line);
            for (int i = 0; i < 4; ++i) f.px[i] = static_cast<int>(px[i]);
            std::string frac;
            if (Field(words, "frac", &frac)) {
                const std::vector<double> v = Numbers(frac, 2, line);
                f.hasFrac = true;
                f.frac[0] = static_cast<float>(v[0]);
                f.frac[1] = static_cast<float>(v[1]);
            }
            const std::vector<double> offset = Need(words, "offset", 2, line);
            f.offset[0] = static_cast<float>(offset[0]);
            f.offset[1] = static_cast<float>(offset[1]);
            const std::vector<double> orig = Need(words, "orig", 2, line);
            f.orig[0] = static_cast<int>(orig[0]);
            f.orig[1] = static_cast<int>(orig[1]);
            sprites.back().frames.push_back(f);
        } else if (what == "alias") {
            if (words.size() != 3) Fail(line, "alias needs a name and a target");
            aliases.emplace_back(words[1], words[2]);
        } else if (what == "segment") {
            if (words.size() < 2) Fail(line, "segment needs a name");
            Segment g;
            g.name = words[1];
            g.type = static_cast<uint32_t>(Need(words, "type", 1, line)[0]);
            g.centre = static_cast<uint8_t>(Need(words, "centre", 1, line)[0]);
            // Each rect= word adds one rectangle of exactly four numbers, so rects always holds a
            // multiple of four.
            for (const std::string& w : words)
                if (w.compare(0, 5, "rect=") == 0)
                    for (double v : Numbers(w.substr(5), 4, line)) g.rects.push_back(static_cast<uint32_t>(v));
            segments.push_back(g);
        } else {
            Fail(line, "unknown directive " + what);
        }
    }

    // Runs after the whole description is read, so this check and the name checks below report the
    // number of the description's last line.
    size_t frameCount = 0;
    for (const Sprite& s : sprites) {
        // A sprite's frame count is stored in a single byte at its entry's offset 155.
        if (s.frames.size() > 255) Fail(line, "sprite " + s.name + " has more than 255 frames");
        frameCount += s.frames.size();
    }
    // The tables follow a 144-byte header in fixed order. Two textures, one sprite of three frames
    // and no aliases give sprites at 144+2*19=182, frames at 182+164=346, aliases and segments at
    // 346+3*47=487.
    const size_t textureTable = 144;
    const size_t spriteTable = textureTable + textures.size() * 19;
    const size_t frameTable = spriteTable + sprites.size() * 164;
    const size_t aliasTable = frameTable + frameCount * 47;
    const size_t segmentTable = aliasTable + aliases.size() * 128;
    // Segments vary in size, 73 bytes plus four per rectangle value, so the data section starts
    // where their sum ends.
    size_t dataBase = segmentTable;
    for (const Segment& g : segments) dataBase += 73 + g.rects.size() * 4;

    // Zero-filled, so every byte not written below reads as 0, including unused name bytes.
    Bytes out(dataBase);
    Put32(out, 0, magic);
    Put32(out, 4, version);
    Put32(out, 64, scale);
    Put8(out, 72, segmentFlag);
    Put16(out, 73, static_cast<uint16_t>(sprites.size()));
    Put16(out, 75, static_cast<uint16_t>(aliases.size()));
    Put16(out, 79, static_cast<uint16_t>(textures.size()));
    // Table positions are absolute byte offsets in the file; counts above are 16-bit words.
    Put32(out, 81, static_cast<uint32_t>(spriteTable));
    Put32(out, 89, static_cast<uint32_t>(frameTable));
    Put32(out, 97, static_cast<uint32_t>(aliasTable));
    Put32(out, 113, static_cast<uint32_t>(textureTable));
    Put32(out, 121, static_cast<uint32_t>(dataBase));
    Put32(out, 129, static_cast<uint32_t>(segments.size()));
    Put32(out, 133, static_cast<uint32_t>(segmentTable));
    Put32(out, 137, word137);

    Bytes data;
    for (size_t i = 0; i < textures.size(); ++i) {
        const size_t at = textureTable + i * 19;
        const Texture& t = textures[i];
        Put8(out, at + 2, t.hasAlpha ? 1 : 0);
        // Texture offsets count from the data section, not the file: a 100-byte colour picture and
        // a 40-byte alpha give offsets 0 and 100, and the next texture's colour starts at 140.
        Put32(out, at + 3, static_cast<uint32_t>(data.size()));
        Put32(out, at + 7, static_cast<uint32_t>(t.color.size()));
        data.insert(data.end(), t.color.begin(), t.color.end());
        if (t.hasAlpha) {
            // Without an alpha picture the alpha offset and size stay zero.
            Put32(out, at + 11, static_cast<uint32_t>(data.size()));
            Put32(out, at + 15, static_cast<uint32_t>(t.alpha.size()));
            data.insert(data.end(), t.alpha.begin(), t.alpha.end());
        }
    }
    // Counts frames over all sprites, so each sprite's frames sit together in the frame table in
    // sprite order.
    size_t frameAt = 0;
    for (size_t i = 0; i < sprites.size(); ++i) {
        const size_t at = spriteTable + i * 164;
        const Sprite& s = sprites[i];
        PutName(out, at, s.name, line);
        Put8(out, at + 64, s.mirror.empty() ? 0 : 1);
        PutName(out, at + 65, s.mirror, line);
        Put8(out, at + 130, static_cast<uint8_t>(s.loop));
        Put32(out, at + 131, s.delay);
        // Negative values go in as two's complement: -3 becomes 0xFFFD.
        Put16(out, at + 151, static_cast<uint16_t>(static_cast<int16_t>(s.sort[0])));
        Put16(out, at + 153, static_cast<uint16_t>(static_cast<int16_t>(s.sort[1])));
        Put8(out, at + 155, static_cast<uint8_t>(s.frames.size()));
        // A byte offset from the frame table's start: a second sprite after one of three frames
        // gets 141.
        Put32(out, at + 156, static_cast<uint32_t>(frameAt * 47));
        for (const Frame& f : s.frames) {
            const size_t fa = frameTable + frameAt * 47;
            float fx = f.frac[0], fy = f.frac[1];
            if (!f.hasFrac) {
                // A file texture has width 0, so its frames must give frac=; an index past the
                // last texture fails the same way.
                if (f.tex >= textures.size() || !textures[f.tex].width)
                    Fail(line, "sprite " + s.name + ": give frac= for a frame on a file texture");
                // A frame at X=64 on a 256-wide generated texture gets 0.25.
                fx = static_cast<float>(f.px[0]) / static_cast<float>(textures[f.tex].width);
                fy = static_cast<float>(f.px[1]) / static_cast<float>(textures[f.tex].height);
            }
            // Bytes 8-15, 24, 29-32 and 37-44 of each 47-byte frame are never written and stay
            // zero.
            PutF(out, fa, fx);
            PutF(out, fa + 4, fy);
            PutF(out, fa + 16, f.offset[0]);
            PutF(out, fa + 20, f.offset[1]);
            Put16(out, fa + 25, static_cast<uint16_t>(static_cast<int16_t>(f.orig[0])));
            Put16(out, fa + 27, static_cast<uint16_t>(static_cast<int16_t>(f.orig[1])));
            Put16(out, fa + 33, static_cast<uint16_t>(static_cast<int16_t>(f.px[2])));
            Put16(out, fa + 35, static_cast<uint16_t>(static_cast<int16_t>(f.px[3])));
            Put16(out, fa + 45, f.tex);
            ++frameAt;
        }
    }
    for (size_t i = 0; i < aliases.size(); ++i) {
        // Each alias entry is two 64-byte names, the name then the target.
        PutName(out, aliasTable + i * 128, aliases[i].first, line);
        PutName(out, aliasTable + i * 128 + 64, aliases[i].second, line);
    }
    size_t segAt = segmentTable;
    for (const Segment& g : segments) {
        PutName(out, segAt, g.name, line);
        // Stores the rectangle count, not the count of values.
        Put32(out, segAt + 64, static_cast<uint32_t>(g.rects.size() / 4));
        Put32(out, segAt + 68, g.type);
        Put8(out, segAt + 72, g.centre);
        for (size_t k = 0; k < g.rects.size(); ++k) Put32(out, segAt + 73 + k * 4, g.rects[k]);
        // Advances by this segment's own size, matching the sum that set dataBase.
        segAt += 73 + g.rects.size() * 4;
    }
    // The texture bytes land after every table, at the position stored at offset 121.
    out.insert(out.end(), data.begin(), data.end());
    if (!kite::WriteFileAtomically(outPath, out.data(), out.size())) {
        std::cerr << "kite_csprite: cannot write " << outPath << "\n";
        return 1;
    }
    return 0;
}

// Prints the fields ParseCspriteFile returns, line by line, so a package built here can be checked
// against its description; a refusal goes to stdout as "refused: ..." with exit status 1.
int Dump(const std::string& path) {
    std::string read, error;
    if (!kite_tools::ReadInput(path, &read, &error)) return kite_tools::Failed("kite_csprite", error);
    const Bytes bytes(read.begin(), read.end());
    kite::CspriteFile file;
    if (!kite::ParseCspriteFile(bytes.data(), bytes.size(), &file, path.c_str(), &error)) {
        std::printf("refused: %s\n", error.c_str());
        return 1;
    }
    const kite::CspriteHeader& h = file.header;
    std::printf("csprite version=%u scale=%g textures=%zu sprites=%zu aliases=%zu segments=%u\n", h.version, h.scale(),
                file.textures.size(), file.sprites.size(), file.aliases.size(), h.segmentCount);
    for (size_t i = 0; i < file.textures.size(); ++i) {
        const kite::FileEmbedTexInfo& t = file.textures[i];
        std::printf("texture %zu colour=%u", i, t.colorSize);
        if (t.hasAlpha) std::printf(" alpha=%u", t.alphaSize);
        std::printf("\n");
    }
    for (const kite::FileEmbedSpriteInfo& s : file.sprites) {
        std::printf("sprite %s frames=%zu loop=%u delay=%u sort=%d,%d", s.name.c_str(), s.frames.size(), s.loopType,
                    s.delayMs, s.sortX, s.sortY);
        if (s.mirrored) std::printf(" mirror=%s", s.mirrorName.c_str());
        std::printf("\n");
        for (const kite::FileEmbedFrameInfo& f : s.frames)
            std::printf("  frame tex=%u frac=%g,%g size=%d,%d offset=%g,%g orig=%d,%d\n", f.textureIndex, f.left, f.top,
                        f.width, f.height, f.offsetX, f.offsetY, f.originalWidth, f.originalHeight);
    }
    for (const kite::FileEmbedAliasInfo& a : file.aliases) std::printf("alias %s %s\n", a.name.c_str(), a.target.c_str());
    for (const kite::FileSegInfo& g : file.segments)
        std::printf("segment %s type=%u centre=%d rects=%zu\n", g.name.c_str(), g.type, g.centre ? 1 : 0, g.rects.size());
    return 0;
}

// One generated PNG picture on its own, for images read from files. The
// words are those of a texture line: the kind, the size, the fields.
int Picture(const std::string& outPath, const std::vector<std::string>& words) {
    try {
        // words[1] comes from argv[3]; only png is accepted, since a picture has no second file
        // for an alpha JPEG.
        if (words[1] != "png") Fail(0, "a picture is png, not " + words[1]);
        // The fields start at words[3], after the size; anything but quad=, cells= or cuts= is
        // refused.
        for (size_t i = 3; i < words.size(); ++i)
            if (words[i].compare(0, 5, "quad=") != 0 && words[i].compare(0, 6, "cells=") != 0 &&
                words[i].compare(0, 5, "cuts=") != 0)
                Fail(0, "a picture takes quad=, cells= and cuts=, not " + words[i]);
        const Texture t = Generated(words[1], words, 0);
        if (!kite::WriteFileAtomically(outPath, t.color.data(), t.color.size())) {
            std::cerr << "kite_csprite: cannot write " << outPath << "\n";
            return 1;
        }
        return 0;
    } catch (const Refused& refused) {
        return kite_tools::UsageError("kite_csprite", refused.why, kUsage);
    }
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    auto refuse = [](const std::string& why) { return kite_tools::UsageError("kite_csprite", why, kUsage); };
    // Any argument that looks like an option is refused before the command is read, since no
    // command takes options.
    for (int i = 1; i < argc; ++i)
        if (kite_tools::LooksLikeOption(argv[i])) return refuse(kite_tools::Unexpected(argv[i]));
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "build") {
        if (argc != 4) return refuse("build wants a SPEC and an OUT");
        // Only Refused is caught; an encoder that gives up has already ended the program inside
        // Generated.
        try {
            return Build(argv[2], argv[3]);
        } catch (const Refused& refused) {
            std::cerr << "kite_csprite: line " << refused.line << ": " << refused.why << "\n";
            return 1;
        }
    }
    if (command == "dump") {
        if (argc != 3) return refuse("dump wants one FILE");
        return Dump(argv[2]);
    }
    if (command == "picture") {
        // argv[2] to argv[5] must be there: OUT, the kind, the size and at least one field.
        if (argc < 6) return refuse("picture wants OUT png WxH and quad= or cells=");
        // "picture" holds words[0] so that the kind and size sit at 1 and 2, as on a texture line.
        std::vector<std::string> words = {"picture"};
        for (int i = 3; i < argc; ++i) words.push_back(argv[i]);
        return Picture(argv[2], words);
    }
    return refuse(command.empty() ? "wants a command" : "unknown command " + command);
}
