// kite_mkfnt: bitmap fonts and character maps from readable descriptions,
// for the label tests. Pictures are written through the engine's own image
// code (CCImage).
//
//   kite_mkfnt font SPEC OUT.fnt      writes OUT.fnt and its page OUT.png
//   kite_mkfnt charmap SPEC OUT_DIR   writes the map image and its lists
//
// A font description, one directive a line ('#' starts a comment; codes
// are decimal, 0x hexadecimal, or one character in single quotes):
//
//   include FILE            the directives of FILE (next to this one)
//   line_height N           "lineHeight=" (default 0)
//   glyph CODE W H [XO YO A]  a W x H box, offsets XO, YO and advance A
//                           (default 0, 0 and W)
//   glyphs W H TEXT         one W x H glyph per character of TEXT, the rest
//                           of the line (spaces included)
//   kerning FIRST SECOND N  a kerning line
//   chars_count             a "chars count=" line before the glyphs
//   scale W H               "scaleW=" and "scaleH=" (default: the page size)
//   pages N                 "pages=" (default 1)
//   page NAME               one more page line, id 1, naming NAME, written
//                           next to the font with the boxes' colours
//                           inverted
//   omit CODE KEY           the glyph's line leaves out "KEY="
//   crlf                    lines end with "\r\n"
//
// Boxes are packed left to right with a transparent pixel between them, in
// rows at most 256 pixels wide, each box one solid colour
// (tools/mkfnt/glyph_colour.h), so a pixel names its glyph.
//
// A character-map description:
//
//   image NAME COLUMNS ROWS W H   COLUMNS x ROWS cells of W x H, cell k
//                                 painted CellColour(k)
//   plist NAME KEY=VALUE ...      a property list; values that read as
//                                 integers are <integer>, others <string>
//
// Errors name the file and line and exit with 1, so a bad description fails
// the build instead of quietly producing other fixtures.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kite/platform/CCImage.h"
#include "tools/mkfnt/glyph_colour.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

namespace {

const char kUsage[] =
    "usage: kite_mkfnt font SPEC OUT.fnt\n"
    "       kite_mkfnt charmap SPEC OUT_DIR\n";

using kite::mkfnt::CellColour;
using kite::mkfnt::GlyphColour;
using kite::mkfnt::SecondPageColour;

constexpr int kRowWidth = 256;

[[noreturn]] void Fail(const std::string& where, const std::string& what) {
    std::cerr << "kite_mkfnt: " << where << ": " << what << "\n";
    std::exit(1);
}

struct Glyph {
    uint32_t code = 0;
    int width = 0, height = 0, xoffset = 0, yoffset = 0, advance = 0;
    int x = 0, y = 0;  // in the page
    std::set<std::string> omitted;
};

struct Font {
    int lineHeight = 0;
    int scaleW = -1, scaleH = -1;
    int pages = 1;
    bool charsCount = false;
    bool crlf = false;
    std::vector<Glyph> glyphs;
    std::vector<std::string> extraPages;
    std::vector<std::vector<long>> kernings;
    std::vector<std::pair<uint32_t, std::string>> omissions;
};

long Number(const std::string& text, const std::string& where) {
    if (text.size() == 3 && text.front() == '\'' && text.back() == '\'') return static_cast<unsigned char>(text[1]);
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0') Fail(where, "not a number: " + text);
    return v;
}

std::string Folder(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

void ReadFontSpec(const std::string& path, Font* font, int depth) {
    if (depth > 8) Fail(path, "includes nest too deep");
    std::string text, why;
    if (!kite_tools::ReadInput(path, &text, &why)) std::exit(kite_tools::Failed("kite_mkfnt", why));
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = path + ":" + std::to_string(number);
        const size_t hash = line.find('#');
        // A '#' inside the text of "glyphs" is a character, not a comment.
        const bool glyphRun = line.compare(0, 7, "glyphs ") == 0;
        if (hash != std::string::npos && !glyphRun) line.erase(hash);
        std::istringstream words(line);
        std::string op;
        if (!(words >> op)) continue;
        std::vector<std::string> args;
        if (op == "glyphs") {
            std::string w, h;
            words >> w >> h;
            std::string text;
            std::getline(words, text);
            if (!text.empty() && text[0] == ' ') text.erase(0, 1);
            if (text.empty()) Fail(where, "glyphs needs W H TEXT");
            for (unsigned char c : text) {
                Glyph g;
                g.code = c;
                g.width = static_cast<int>(Number(w, where));
                g.height = static_cast<int>(Number(h, where));
                g.advance = g.width;
                font->glyphs.push_back(g);
            }
            continue;
        }
        for (std::string a; words >> a;) args.push_back(a);
        auto need = [&](size_t low, size_t high) {
            if (args.size() < low || args.size() > high) Fail(where, op + ": wrong number of arguments");
        };
        if (op == "include") {
            need(1, 1);
            ReadFontSpec(Folder(path) + args[0], font, depth + 1);
        } else if (op == "line_height") {
            need(1, 1);
            font->lineHeight = static_cast<int>(Number(args[0], where));
        } else if (op == "glyph") {
            need(3, 6);
            if (args.size() != 3 && args.size() != 6) Fail(where, "glyph takes CODE W H [XO YO A]");
            Glyph g;
            g.code = static_cast<uint32_t>(Number(args[0], where));
            g.width = static_cast<int>(Number(args[1], where));
            g.height = static_cast<int>(Number(args[2], where));
            g.advance = g.width;
            if (args.size() == 6) {
                g.xoffset = static_cast<int>(Number(args[3], where));
                g.yoffset = static_cast<int>(Number(args[4], where));
                g.advance = static_cast<int>(Number(args[5], where));
            }
            font->glyphs.push_back(g);
        } else if (op == "kerning") {
            need(3, 3);
            font->kernings.push_back({Number(args[0], where), Number(args[1], where), Number(args[2], where)});
        } else if (op == "chars_count") {
            need(0, 0);
            font->charsCount = true;
        } else if (op == "scale") {
            need(2, 2);
            font->scaleW = static_cast<int>(Number(args[0], where));
            font->scaleH = static_cast<int>(Number(args[1], where));
        } else if (op == "pages") {
            need(1, 1);
            font->pages = static_cast<int>(Number(args[0], where));
        } else if (op == "page") {
            need(1, 1);
            font->extraPages.push_back(args[0]);
        } else if (op == "omit") {
            need(2, 2);
            font->omissions.emplace_back(static_cast<uint32_t>(Number(args[0], where)), args[1]);
        } else if (op == "crlf") {
            need(0, 0);
            font->crlf = true;
        } else {
            Fail(where, "unknown directive " + op);
        }
    }
}

// RGBA bytes of a w x h picture, transparent.
struct Picture {
    int width, height;
    std::vector<uint8_t> rgba;
    Picture(int w, int h) : width(w), height(h), rgba(static_cast<size_t>(w) * h * 4, 0) {}
    void Fill(int x0, int y0, int w, int h, uint32_t colour) {
        for (int y = y0; y < y0 + h; ++y) {
            for (int x = x0; x < x0 + w; ++x) {
                uint8_t* p = &rgba[(static_cast<size_t>(y) * width + x) * 4];
                p[0] = uint8_t(colour >> 24);
                p[1] = uint8_t(colour >> 16);
                p[2] = uint8_t(colour >> 8);
                p[3] = uint8_t(colour);
            }
        }
    }
    void Save(const std::string& path) {
        kite::CCImage image;
        if (!image.initWithImageData(rgba.data(), static_cast<int>(rgba.size()), kite::CCImage::kFmtRawData, width,
                                     height, 8) ||
            !image.saveToFile(path.c_str(), false))
            Fail(path, "cannot be written");
    }
};

void WriteFont(const std::string& specPath, const std::string& outPath) {
    Font font;
    ReadFontSpec(specPath, &font, 0);
    for (const auto& omission : font.omissions) {
        bool found = false;
        for (Glyph& g : font.glyphs) {
            if (g.code == omission.first) {
                g.omitted.insert(omission.second);
                found = true;
            }
        }
        if (!found) Fail(specPath, "omit names no glyph");
    }
    std::set<uint32_t> colours;
    for (const Glyph& g : font.glyphs)
        if (!colours.insert(GlyphColour(g.code)).second) Fail(specPath, "two glyphs would share a colour");

    // Pack the boxes.
    int x = 1, y = 1, rowHeight = 0, pageWidth = 1;
    for (Glyph& g : font.glyphs) {
        if (g.width < 0 || g.height < 0 || g.width > kRowWidth - 2) Fail(specPath, "a glyph box does not fit a row");
        if (x + g.width + 1 > kRowWidth) {
            x = 1;
            y += rowHeight + 1;
            rowHeight = 0;
        }
        g.x = x;
        g.y = y;
        x += g.width + 1;
        rowHeight = std::max(rowHeight, g.height);
        pageWidth = std::max(pageWidth, x);
    }
    const int pageHeight = y + rowHeight + 1;

    const std::string base = outPath.substr(0, outPath.size() - (outPath.size() > 4 ? 4 : 0));
    const std::string folder = Folder(outPath);
    const std::string pageName = base.substr(folder.size()) + ".png";
    Picture page(pageWidth, pageHeight);
    for (const Glyph& g : font.glyphs) page.Fill(g.x, g.y, g.width, g.height, GlyphColour(g.code));
    page.Save(folder + pageName);
    for (const std::string& extra : font.extraPages) {
        Picture second(pageWidth, pageHeight);
        for (const Glyph& g : font.glyphs) second.Fill(g.x, g.y, g.width, g.height, SecondPageColour(g.code));
        second.Save(folder + extra);
    }

    const std::string eol = font.crlf ? "\r\n" : "\n";
    std::ostringstream out;
    out << "info face=\"kite_mkfnt\" size=" << font.lineHeight
        << " bold=0 italic=0 charset=\"\" unicode=1 stretchH=100 smooth=0 aa=1 padding=0,0,0,0 spacing=1,1" << eol;
    out << "common lineHeight=" << font.lineHeight << " base=" << font.lineHeight
        << " scaleW=" << (font.scaleW >= 0 ? font.scaleW : pageWidth)
        << " scaleH=" << (font.scaleH >= 0 ? font.scaleH : pageHeight) << " pages=" << font.pages
        << " packed=0" << eol;
    out << "page id=0 file=\"" << pageName << "\"" << eol;
    for (size_t i = 0; i < font.extraPages.size(); ++i)
        out << "page id=" << (i + 1) << " file=\"" << font.extraPages[i] << "\"" << eol;
    if (font.charsCount) out << "chars count=" << font.glyphs.size() << eol;
    for (const Glyph& g : font.glyphs) {
        const std::pair<const char*, int> fields[] = {{"id", static_cast<int>(g.code)},
                                                      {"x", g.x},
                                                      {"y", g.y},
                                                      {"width", g.width},
                                                      {"height", g.height},
                                                      {"xoffset", g.xoffset},
                                                      {"yoffset", g.yoffset},
                                                      {"xadvance", g.advance},
                                                      {"page", 0},
                                                      {"chnl", 15}};
        out << "char";
        for (const auto& field : fields) {
            if (g.omitted.count(field.first)) continue;
            out << " " << field.first << "=" << (field.first == std::string("id") ? std::to_string(g.code)
                                                                                 : std::to_string(field.second));
        }
        out << eol;
    }
    if (!font.kernings.empty()) out << "kernings count=" << font.kernings.size() << eol;
    for (const auto& k : font.kernings)
        out << "kerning first=" << k[0] << " second=" << k[1] << " amount=" << k[2] << eol;

    std::ofstream file(outPath, std::ios::binary);
    file << out.str();
    if (!file) Fail(outPath, "cannot be written");
}

void WriteCharmaps(const std::string& specPath, const std::string& outDir) {
    std::string text, why;
    if (!kite_tools::ReadInput(specPath, &text, &why)) std::exit(kite_tools::Failed("kite_mkfnt", why));
    std::istringstream in(text);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::string where = specPath + ":" + std::to_string(number);
        const size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::istringstream words(line);
        std::string op, name;
        if (!(words >> op)) continue;
        if (!(words >> name)) Fail(where, op + " needs a file name");
        if (op == "image") {
            std::string a[4];
            for (std::string& s : a)
                if (!(words >> s)) Fail(where, "image takes NAME COLUMNS ROWS W H");
            const int columns = static_cast<int>(Number(a[0], where)), rows = static_cast<int>(Number(a[1], where));
            const int w = static_cast<int>(Number(a[2], where)), h = static_cast<int>(Number(a[3], where));
            Picture map(columns * w, rows * h);
            for (int r = 0; r < rows; ++r)
                for (int c = 0; c < columns; ++c) map.Fill(c * w, r * h, w, h, CellColour(r * columns + c));
            map.Save(outDir + "/" + name);
        } else if (op == "plist") {
            std::ostringstream out;
            out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
                   "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
                   "<plist version=\"1.0\">\n<dict>\n";
            for (std::string pair; words >> pair;) {
                const size_t eq = pair.find('=');
                if (eq == std::string::npos) Fail(where, "plist entries are KEY=VALUE");
                const std::string key = pair.substr(0, eq), value = pair.substr(eq + 1);
                char* end = nullptr;
                std::strtol(value.c_str(), &end, 10);
                const bool integer = !value.empty() && *end == '\0';
                out << "  <key>" << key << "</key>" << (integer ? "<integer>" : "<string>") << value
                    << (integer ? "</integer>" : "</string>") << "\n";
            }
            out << "</dict>\n</plist>\n";
            std::ofstream file(outDir + "/" + name, std::ios::binary);
            file << out.str();
            if (!file) Fail(outDir + "/" + name, "cannot be written");
        } else {
            Fail(where, "unknown directive " + op);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    auto refuse = [](const std::string& why) { return kite_tools::UsageError("kite_mkfnt", why, kUsage); };
    for (int i = 1; i < argc; ++i)
        if (kite_tools::LooksLikeOption(argv[i])) return refuse(kite_tools::Unexpected(argv[i]));
    const std::string command = argc > 1 ? argv[1] : "";
    if (command != "font" && command != "charmap")
        return refuse(command.empty() ? "wants a command" : "unknown command " + command);
    if (argc != 4) return refuse(command + " wants a SPEC and " + (command == "font" ? "an OUT.fnt" : "an OUT_DIR"));
    if (command == "font")
        WriteFont(argv[2], argv[3]);
    else
        WriteCharmaps(argv[2], argv[3]);
    return 0;
}
