// kite_tmxgen SPEC OUTDIR
//
// Writes a TMX tile map, its external tilesets (.tsx) and PNG sheets from a
// readable spec, so the tile-map tests' fixtures are reviewable text. The
// map is OUTDIR/<spec name without extension>.tmx; each tileset's sheet is
// OUTDIR/<tileset name>.png. One directive a line; '#' starts a comment.
//
//   map orientation=NAME size=WxH tile=WxH [version=V]
//   tileset name=N firstgid=G tile=WxH [spacing=S] [margin=M] sheet=CxR
//           [external=F.tsx] [cutout=1] [picture=given]
//   tile id=I
//   layer name=N size=WxH encoding=base64|csv|xml [compression=zlib|gzip|none]
//         [visible=V] [opacity=F] [offset=X,Y] [short=N]
//   row G G ...         one row of the layer, top row first (missing: 0)
//   fill=G              every tile of the layer
//   objectgroup name=N [offset=X,Y]
//   object name=N type=T x=X y=Y width=W height=H [gid=G]
//   property NAME VALUE (the rest of the line), for the element of the
//                       directive before it (map, tileset, tile, layer,
//                       objectgroup or object)
//
// A GID is decimal or 0x hexadecimal, optionally followed by flip letters:
// h (horizontal, bit 31), v (vertical, bit 30), d (diagonal, bit 29), e.g.
// "5hd". "short=N" drops the last N bytes of the layer's tile bytes before
// compression. Values of orientation, visible, opacity and version are
// written as given.
//
// A sheet has C x R cells of the tile size with the margin around and the
// spacing between them (transparent). Cell i (0 = top left, row by row)
// has its own colour and its number drawn in black in its top-left corner,
// so flips and rotations show; "cutout=1" makes each cell's bottom-right
// quarter transparent, for the alpha test. "picture=given" draws no sheet:
// it is another writer's picture, already at OUTDIR/<tileset name>.png
// (a sample's drawn tiles), and must be there.
//
// Errors name the line and exit with status 1, so a bad spec fails the
// build.
#include <zlib.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "enginesrc/common/base64.h"
#include "kite/platform/linux/ImageCodec.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

namespace {

const char kUsage[] = "usage: kite_tmxgen SPEC OUTDIR\n";

// Carries one error message from any parsing or writing step up to main, which prints it after the
// spec path and exits with status 1.
struct Failure {
    std::string what;
};

// Every spec error goes through here, so each message begins with "line N: " and parsing stops at
// the first error.
[[noreturn]] void Fail(int line, const std::string& what) {
    throw Failure{"line " + std::to_string(line) + ": " + what};
}

using Args = std::map<std::string, std::string>;

struct Property {
    std::string name, value;
};

struct Tile {
    long id = 0;
    std::vector<Property> properties;
};

// Describes one tileset. Columns and rows count the cells on the sheet, tw and th are the cell
// size in pixels, and firstgid is written unchanged. An empty external means the tileset is
// written inline in the map. When given is set, no sheet is drawn.
struct Tileset {
    std::string name;
    unsigned long firstgid = 1;
    int tw = 0, th = 0, spacing = 0, margin = 0, columns = 0, rows = 0;
    std::string external;
    bool cutout = false;
    bool given = false;
    std::vector<Property> properties;
    std::vector<Tile> tiles;
};

// Describes one tile layer. Empty visible and opacity strings leave those attributes out. The
// offsets are kept as text and written as given. gids holds w*h values, row by row, and rowsGiven
// is the row the next "row" directive fills.
struct Layer {
    std::string name, encoding, compression, visible, opacity;
    int w = 0, h = 0;
    bool hasOffset = false;
    std::string offsetX, offsetY;
    long shortBy = 0;
    std::vector<uint32_t> gids;
    int rowsGiven = 0;
    std::vector<Property> properties;
};

// Holds an object's key=value pairs exactly as parsed. Only the fixed keys that WriteMap looks for
// are written out.
struct Object {
    Args attributes;
    std::vector<Property> properties;
};

struct Group {
    std::string name;
    bool hasOffset = false;
    std::string offsetX, offsetY;
    std::vector<Property> properties;
    std::vector<Object> objects;
};

// Holds the whole parsed spec. seen records whether a "map" directive appeared, because ReadSpec
// refuses a spec without one.
struct Map {
    bool seen = false;
    std::string orientation, version;
    int w = 0, h = 0, tw = 0, th = 0;
    std::vector<Property> properties;
    std::vector<Tileset> tilesets;
    std::vector<Layer> layers;
    std::vector<Group> groups;
};

// Makes text usable inside a double-quoted XML attribute by replacing &, <, > and " with their
// entities. For example, a"b becomes a&quot;b.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}

// Uses strtol with base 0, so "12" is decimal, "0x1f" is hexadecimal and a leading 0 means octal
// ("010" is 8). Empty text and text with trailing characters, such as "5h", are rejected.
long Number(int line, const std::string& text) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0') Fail(line, "not a number: '" + text + "'");
    return v;
}

// Splits at the first separator, so "a=b=c" gives "a" and "b=c". Text without the separator is an
// error.
void Pair(int line, const std::string& text, char sep, std::string* a, std::string* b) {
    const size_t at = text.find(sep);
    if (at == std::string::npos) Fail(line, std::string("expected A") + sep + "B: '" + text + "'");
    *a = text.substr(0, at);
    *b = text.substr(at + 1);
}

// Reads "WxH", for example "16x8" gives 16 and 8. "16" alone fails in Pair, and "16x" fails in
// Number.
void Size(int line, const std::string& text, int* w, int* h) {
    std::string a, b;
    Pair(line, text, 'x', &a, &b);
    *w = static_cast<int>(Number(line, a));
    *h = static_cast<int>(Number(line, b));
}

// Removes flip letters from the end one at a time and ORs their bits in, then parses what is left
// as a number. For example, "5hd" gives 0x20000000 from d and 0x80000000 from h, and the result is
// 0xA0000005.
uint32_t Gid(int line, const std::string& text) {
    size_t end = text.size();
    uint32_t flags = 0;
    while (end > 0 && (text[end - 1] == 'h' || text[end - 1] == 'v' || text[end - 1] == 'd')) {
        const char c = text[--end];
        flags |= c == 'h' ? 0x80000000u : c == 'v' ? 0x40000000u : 0x20000000u;
    }
    return static_cast<uint32_t>(Number(line, text.substr(0, end))) | flags;
}

// Reads the rest of the line as key=value words. A repeated key keeps its last value, and keys
// that are not required are accepted without checking, which is how a layer line can carry fill=G.
// Each required key that is absent is an error.
Args Parse(int line, std::istringstream& in, const std::vector<std::string>& required) {
    Args args;
    std::string word;
    while (in >> word) {
        std::string key, value;
        Pair(line, word, '=', &key, &value);
        args[key] = value;
    }
    for (const std::string& key : required)
        if (!args.count(key)) Fail(line, "missing " + key + "=");
    return args;
}

// ------------------------------------------------------------ sheets

// 3 x 5 digits, one row of bits a line, high bit left.
const uint8_t kDigits[10][5] = {
    {7, 5, 5, 5, 7}, {2, 6, 2, 2, 7}, {7, 1, 7, 4, 7}, {7, 1, 7, 1, 7}, {5, 5, 7, 1, 1},
    {7, 4, 7, 1, 7}, {7, 4, 7, 5, 7}, {7, 1, 1, 1, 1}, {7, 5, 7, 5, 7}, {7, 5, 7, 1, 7},
};

// A colour per cell index, spread round the hue circle by the golden angle.
void CellColour(int i, uint8_t* rgb) {
    // The hue advances by the golden-ratio fraction for each index and is scaled to six sectors of
    // the colour wheel. For i = 0: hue = 0.1 * 6 = 0.6, so sector is 0 and f is 0.6.
    const double hue = std::fmod(i * 0.618033988749895 + 0.1, 1.0) * 6.0;
    const int sector = static_cast<int>(hue);
    const double f = hue - sector;
    const double v = 0.95, s = 0.65;
    // This is the standard HSV-to-RGB step. For i = 0: p = 0.3325 and t = 0.703, so r, g and b are
    // 0.95, 0.703 and 0.3325.
    const double p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
    double r = v, g = t, b = p;
    switch (sector % 6) {
        case 0: r = v, g = t, b = p; break;
        case 1: r = q, g = v, b = p; break;
        case 2: r = p, g = v, b = t; break;
        case 3: r = p, g = q, b = v; break;
        case 4: r = t, g = p, b = v; break;
        default: r = v, g = p, b = q; break;
    }
    // The casts truncate, so i = 0 gives the colour (242, 179, 84).
    rgb[0] = static_cast<uint8_t>(r * 255);
    rgb[1] = static_cast<uint8_t>(g * 255);
    rgb[2] = static_cast<uint8_t>(b * 255);
}

// Pixels across (or down) a sheet of n cells of `cell` pixels.
int SheetExtent(const Tileset& t, int n, int cell) {
    // Adds the margin on both sides, the n cells, and n-1 gaps between cells. For example, margin
    // 1, spacing 2, three 16-pixel cells: 2 + 48 + 4 = 54.
    return 2 * t.margin + n * cell + (n > 0 ? (n - 1) * t.spacing : 0);
}

void WriteSheet(const Tileset& t, const std::string& path) {
    const int width = SheetExtent(t, t.columns, t.tw);
    const int height = SheetExtent(t, t.rows, t.th);
    if (width <= 0 || height <= 0) throw Failure{"tileset " + t.name + ": empty sheet"};
    // The RGBA buffer starts at all zeros, so the margin, the spacing and the cutout quarter stay
    // fully transparent.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0);
    // Glyphs are enlarged only when both tile sides are at least 16, and the factor comes from the
    // height. For example, 32x32 tiles give scale 2, so digits are 6x10 pixels; 16x8 tiles give
    // scale 1.
    const int scale = t.th >= 16 && t.tw >= 16 ? t.th / 16 : 1;
    for (int row = 0; row < t.rows; ++row) {
        for (int col = 0; col < t.columns; ++col) {
            const int index = row * t.columns + col;
            uint8_t rgb[3];
            CellColour(index, rgb);
            const int x0 = t.margin + col * (t.tw + t.spacing);
            const int y0 = t.margin + row * (t.th + t.spacing);
            for (int y = 0; y < t.th; ++y) {
                for (int x = 0; x < t.tw; ++x) {
                    // With cutout, pixels at or past half the width and half the height stay
                    // transparent. For a 16-pixel tile, that is x and y from 8 to 15.
                    if (t.cutout && x >= t.tw / 2 && y >= t.th / 2) continue;
                    uint8_t* p = &pixels[(static_cast<size_t>(y0 + y) * width + x0 + x) * 4];
                    p[0] = rgb[0], p[1] = rgb[1], p[2] = rgb[2], p[3] = 255;
                }
            }
            // The number in the top-left corner, digit by digit.
            const std::string digits = std::to_string(index);
            for (size_t k = 0; k < digits.size(); ++k) {
                const uint8_t* glyph = kDigits[digits[k] - '0'];
                for (int gy = 0; gy < 5 * scale; ++gy) {
                    for (int gx = 0; gx < 3 * scale; ++gx) {
                        // Each glyph row is three bits with the high bit on the left. Column gx /
                        // scale tests mask 4, 2 or 1, and each bit becomes a scale by scale block.
                        if (!(glyph[gy / scale] & (4 >> (gx / scale)))) continue;
                        // There is one pixel of border, and each digit advances 4*scale pixels:
                        // three pixels of glyph plus one of gap.
                        const int x = 1 + static_cast<int>(k) * 4 * scale + gx;
                        const int y = 1 + gy;
                        // Digits that run past the cell are clipped, so they never draw into a
                        // neighbouring cell. In an 8-pixel-wide cell, index 123 draws "1" and "2",
                        // while the "3", starting at x = 9, is dropped.
                        if (x >= t.tw || y >= t.th) continue;
                        uint8_t* p = &pixels[(static_cast<size_t>(y0 + y) * width + x0 + x) * 4];
                        p[0] = p[1] = p[2] = 0;
                        p[3] = 255;
                    }
                }
            }
        }
    }
    std::vector<uint8_t> png;
    if (!kite::EncodePng(pixels.data(), width, height, true, &png) ||
        !kite::WriteFileAtomically(path, png.data(), png.size()))
        throw Failure{"cannot write " + path};
}

// ------------------------------------------------------------ tile data

std::vector<uint8_t> Deflate(const std::vector<uint8_t>& bytes, bool gzip) {
    z_stream s{};
    // A window-bits value of 15 + 16 makes zlib write a gzip wrapper instead of a zlib one, which
    // is how compression=gzip and compression=zlib differ.
    if (deflateInit2(&s, Z_BEST_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw Failure{"deflateInit2 failed"};
    // The buffer is sized from deflateBound plus some slack, so a single deflate call with
    // Z_FINISH can finish the stream. Any other result is treated as a failure.
    std::vector<uint8_t> out(deflateBound(&s, bytes.size()) + 32);
    s.next_in = const_cast<Bytef*>(bytes.data());
    s.avail_in = static_cast<uInt>(bytes.size());
    s.next_out = out.data();
    s.avail_out = static_cast<uInt>(out.size());
    const int err = deflate(&s, Z_FINISH);
    // The output is trimmed to the bytes actually produced before deflateEnd frees the stream.
    out.resize(s.total_out);
    deflateEnd(&s);
    if (err != Z_STREAM_END) throw Failure{"deflate failed"};
    return out;
}

// Writes nothing when there are no properties, so elements without any get no empty <properties>
// block.
void WriteProperties(std::ostream& out, const std::vector<Property>& properties, const std::string& indent) {
    if (properties.empty()) return;
    out << indent << "<properties>\n";
    for (const Property& p : properties)
        out << indent << " <property name=\"" << Escape(p.name) << "\" value=\"" << Escape(p.value) << "\"/>\n";
    out << indent << "</properties>\n";
}

// The image source is the tileset name plus ".png", relative to the file being written. Its size
// is recomputed from the grid so that it matches the PNG that WriteSheet draws.
void WriteTilesetBody(std::ostream& out, const Tileset& t, const std::string& indent) {
    const int width = SheetExtent(t, t.columns, t.tw);
    const int height = SheetExtent(t, t.rows, t.th);
    WriteProperties(out, t.properties, indent);
    out << indent << "<image source=\"" << Escape(t.name) << ".png\" width=\"" << width << "\" height=\"" << height
        << "\"/>\n";
    for (const Tile& tile : t.tiles) {
        out << indent << "<tile id=\"" << tile.id << "\">\n";
        WriteProperties(out, tile.properties, indent + " ");
        out << indent << "</tile>\n";
    }
}

// Spacing and margin are left out when they are zero. The same text is used for inline tilesets
// and for external .tsx files.
std::string TilesetAttributes(const Tileset& t) {
    std::ostringstream out;
    out << "name=\"" << Escape(t.name) << "\" tilewidth=\"" << t.tw << "\" tileheight=\"" << t.th << "\"";
    if (t.spacing) out << " spacing=\"" << t.spacing << "\"";
    if (t.margin) out << " margin=\"" << t.margin << "\"";
    return out.str();
}

// Opens the layer, then writes its data in one of three forms. The encoding has already been
// checked in ReadSpec, so any value other than base64 or csv here is xml.
void WriteLayer(std::ostream& out, const Layer& l) {
    out << " <layer name=\"" << Escape(l.name) << "\" width=\"" << l.w << "\" height=\"" << l.h << "\"";
    if (!l.visible.empty()) out << " visible=\"" << Escape(l.visible) << "\"";
    if (!l.opacity.empty()) out << " opacity=\"" << Escape(l.opacity) << "\"";
    if (l.hasOffset) out << " x=\"" << Escape(l.offsetX) << "\" y=\"" << Escape(l.offsetY) << "\"";
    out << ">\n";
    WriteProperties(out, l.properties, "  ");
    if (l.encoding == "base64") {
        std::vector<uint8_t> bytes;
        for (uint32_t g : l.gids)
            for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(g >> (8 * k)));
        // short is applied before compression. For example, a 2x2 layer has 16 bytes, and short=3
        // leaves 13. A short of at least the byte count leaves no data.
        bytes.resize(bytes.size() > static_cast<size_t>(l.shortBy) ? bytes.size() - l.shortBy : 0);
        out << "  <data encoding=\"base64\"";
        if (l.compression == "zlib" || l.compression == "gzip") {
            out << " compression=\"" << l.compression << "\"";
            bytes = Deflate(bytes, l.compression == "gzip");
        }
        out << ">\n";
        // Lines of 76 characters: the reader must skip the breaks.
        const std::string text = engine_sdk::base64_encode(bytes.data(), static_cast<unsigned int>(bytes.size()));
        // The text is split into lines of at most 76 characters, each indented by three spaces.
        for (size_t i = 0; i < text.size(); i += 76) out << "   " << text.substr(i, 76) << "\n";
        out << "  </data>\n";
    } else if (l.encoding == "csv") {
        out << "  <data encoding=\"csv\">\n";
        for (int y = 0; y < l.h; ++y) {
            // A comma follows every value except the last one of the whole layer, and each row
            // ends with a line break. For example, a 2x2 layer is written as "1,2," and then
            // "3,4".
            for (int x = 0; x < l.w; ++x) out << l.gids[static_cast<size_t>(y) * l.w + x] << (x + 1 < l.w || y + 1 < l.h ? "," : "");
            out << "\n";
        }
        out << "  </data>\n";
    } else {
        out << "  <data>\n";
        for (uint32_t g : l.gids) out << "   <tile gid=\"" << g << "\"/>\n";
        out << "  </data>\n";
    }
    out << " </layer>\n";
}

void WriteFile(const std::string& path, const std::string& text) {
    if (!kite::WriteFileAtomically(path, text.data(), text.size())) throw Failure{"cannot write " + path};
}

// ------------------------------------------------------------ spec

Map ReadSpec(std::istream& in) {
    Map map;
    // Points at the property list of the most recent element directive. Each directive that
    // appends an element sets it again, so it never outlives a push_back into the vector it points
    // into.
    std::vector<Property>* lastProperties = nullptr;
    std::string text;
    int line = 0;
    while (std::getline(in, text)) {
        ++line;
        // Everything after '#' is dropped before parsing, so property values cannot contain '#'.
        const size_t hash = text.find('#');
        if (hash != std::string::npos) text.erase(hash);
        std::istringstream words(text);
        std::string directive;
        if (!(words >> directive)) continue;

        if (directive == "map") {
            const Args a = Parse(line, words, {"orientation", "size", "tile"});
            map.seen = true;
            map.orientation = a.at("orientation");
            Size(line, a.at("size"), &map.w, &map.h);
            Size(line, a.at("tile"), &map.tw, &map.th);
            // The version defaults to "1.0" when it is not given. A second map directive
            // overwrites the first.
            map.version = a.count("version") ? a.at("version") : "1.0";
            lastProperties = &map.properties;
        } else if (directive == "tileset") {
            const Args a = Parse(line, words, {"name", "firstgid", "tile", "sheet"});
            Tileset t;
            t.name = a.at("name");
            t.firstgid = static_cast<unsigned long>(Number(line, a.at("firstgid")));
            Size(line, a.at("tile"), &t.tw, &t.th);
            Size(line, a.at("sheet"), &t.columns, &t.rows);
            if (a.count("spacing")) t.spacing = static_cast<int>(Number(line, a.at("spacing")));
            if (a.count("margin")) t.margin = static_cast<int>(Number(line, a.at("margin")));
            if (a.count("external")) t.external = a.at("external");
            // Only the exact value "1" turns cutout on; any other value leaves it off.
            t.cutout = a.count("cutout") && a.at("cutout") == "1";
            if (a.count("picture")) {
                if (a.at("picture") != "given") Fail(line, "picture=given is the one choice");
                t.given = true;
            }
            map.tilesets.push_back(t);
            lastProperties = &map.tilesets.back().properties;
        } else if (directive == "tile") {
            const Args a = Parse(line, words, {"id"});
            if (map.tilesets.empty()) Fail(line, "tile before any tileset");
            Tile tile;
            tile.id = Number(line, a.at("id"));
            map.tilesets.back().tiles.push_back(tile);
            lastProperties = &map.tilesets.back().tiles.back().properties;
        } else if (directive == "layer") {
            const Args a = Parse(line, words, {"name", "size", "encoding"});
            Layer l;
            l.name = a.at("name");
            Size(line, a.at("size"), &l.w, &l.h);
            // The product is computed in long long so that large sizes cannot overflow int before
            // the limit of 1<<24 tiles (16777216) is checked.
            if (l.w < 0 || l.h < 0 || static_cast<long long>(l.w) * l.h > (1 << 24)) Fail(line, "layer too large");
            l.encoding = a.at("encoding");
            if (l.encoding != "base64" && l.encoding != "csv" && l.encoding != "xml")
                Fail(line, "encoding is base64, csv or xml");
            l.compression = a.count("compression") ? a.at("compression") : "none";
            if (l.compression != "zlib" && l.compression != "gzip" && l.compression != "none")
                Fail(line, "compression is zlib, gzip or none");
            if (a.count("visible")) l.visible = a.at("visible");
            if (a.count("opacity")) l.opacity = a.at("opacity");
            if (a.count("offset")) {
                Pair(line, a.at("offset"), ',', &l.offsetX, &l.offsetY);
                l.hasOffset = true;
            }
            if (a.count("short")) l.shortBy = Number(line, a.at("short"));
            // Tiles start at 0, so cells not set by row or fill stay empty. A fill= key on the
            // layer line then sets every tile.
            l.gids.assign(static_cast<size_t>(l.w) * l.h, 0);
            if (a.count("fill")) l.gids.assign(l.gids.size(), Gid(line, a.at("fill")));
            map.layers.push_back(l);
            lastProperties = &map.layers.back().properties;
        } else if (directive == "row") {
            if (map.layers.empty()) Fail(line, "row before any layer");
            Layer& l = map.layers.back();
            // Rows are taken top first in order, one per directive. A row with fewer words than
            // the width leaves the remaining tiles as they were.
            if (l.rowsGiven >= l.h) Fail(line, "more rows than the layer has");
            std::string g;
            int x = 0;
            while (words >> g) {
                if (x >= l.w) Fail(line, "more tiles than the layer is wide");
                l.gids[static_cast<size_t>(l.rowsGiven) * l.w + x++] = Gid(line, g);
            }
            // A fill= directive neither uses nor resets this count. A fill given after some rows
            // overwrites them, and rows given after a fill overwrite parts of it.
            ++l.rowsGiven;
        } else if (directive.compare(0, 5, "fill=") == 0) {
            if (map.layers.empty()) Fail(line, "fill before any layer");
            Layer& l = map.layers.back();
            l.gids.assign(l.gids.size(), Gid(line, directive.substr(5)));
        } else if (directive == "objectgroup") {
            const Args a = Parse(line, words, {"name"});
            Group g;
            g.name = a.at("name");
            if (a.count("offset")) {
                Pair(line, a.at("offset"), ',', &g.offsetX, &g.offsetY);
                g.hasOffset = true;
            }
            map.groups.push_back(g);
            lastProperties = &map.groups.back().properties;
        } else if (directive == "object") {
            if (map.groups.empty()) Fail(line, "object before any objectgroup");
            Object o;
            // Any extra keys beyond the six required ones are kept, but WriteMap writes only gid.
            // The gid text is written unchanged and is not passed through Gid.
            o.attributes = Parse(line, words, {"name", "type", "x", "y", "width", "height"});
            map.groups.back().objects.push_back(o);
            lastProperties = &map.groups.back().objects.back().properties;
        } else if (directive == "property") {
            if (!lastProperties) Fail(line, "property before any element");
            Property p;
            if (!(words >> p.name)) Fail(line, "property needs a name");
            // Takes the rest of the line and trims its leading spaces, so "property speed  fast
            // car" gives the name "speed" and the value "fast car". A name with no value gives an
            // empty value.
            std::getline(words, p.value);
            const size_t start = p.value.find_first_not_of(' ');
            p.value = start == std::string::npos ? "" : p.value.substr(start);
            lastProperties->push_back(p);
        } else {
            Fail(line, "unknown directive '" + directive + "'");
        }
    }
    // Raised without a line number, because the error is found only at the end of the input.
    if (!map.seen) throw Failure{"no map directive"};
    return map;
}

void WriteMap(const Map& map, const std::string& outDir, const std::string& name) {
    std::ostringstream out;
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    out << "<map version=\"" << Escape(map.version) << "\" orientation=\"" << Escape(map.orientation)
        << "\" width=\"" << map.w << "\" height=\"" << map.h << "\" tilewidth=\"" << map.tw << "\" tileheight=\""
        << map.th << "\">\n";
    WriteProperties(out, map.properties, " ");
    for (const Tileset& t : map.tilesets) {
        const std::string sheet = outDir + "/" + t.name + ".png";
        // Each sheet is drawn, or for picture=given checked to exist by opening it, before its
        // tileset is written. A missing picture aborts before the .tmx is written.
        if (!t.given) {
            WriteSheet(t, sheet);
        } else if (!std::ifstream(sheet)) {
            throw Failure{"tileset " + t.name + ": no given picture " + sheet};
        }
        // An external tileset leaves only firstgid and source in the map. Its own attributes and
        // body go into the .tsx file in OUTDIR, named as given.
        if (!t.external.empty()) {
            out << " <tileset firstgid=\"" << t.firstgid << "\" source=\"" << Escape(t.external) << "\"/>\n";
            std::ostringstream tsx;
            tsx << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<tileset " << TilesetAttributes(t) << ">\n";
            WriteTilesetBody(tsx, t, " ");
            tsx << "</tileset>\n";
            WriteFile(outDir + "/" + t.external, tsx.str());
        } else {
            out << " <tileset firstgid=\"" << t.firstgid << "\" " << TilesetAttributes(t) << ">\n";
            WriteTilesetBody(out, t, "  ");
            out << " </tileset>\n";
        }
    }
    for (const Layer& l : map.layers) WriteLayer(out, l);
    for (const Group& g : map.groups) {
        out << " <objectgroup name=\"" << Escape(g.name) << "\"";
        if (g.hasOffset) out << " x=\"" << Escape(g.offsetX) << "\" y=\"" << Escape(g.offsetY) << "\"";
        out << ">\n";
        WriteProperties(out, g.properties, "  ");
        for (const Object& o : g.objects) {
            out << "  <object";
            // Attributes are written in this fixed order and only when present, so each object
            // line comes out the same whichever order the spec used.
            for (const char* key : {"name", "type", "x", "y", "width", "height", "gid"}) {
                const auto found = o.attributes.find(key);
                if (found != o.attributes.end()) out << " " << key << "=\"" << Escape(found->second) << "\"";
            }
            // An object with no properties is written as a self-closing element.
            if (o.properties.empty()) {
                out << "/>\n";
            } else {
                out << ">\n";
                WriteProperties(out, o.properties, "   ");
                out << "  </object>\n";
            }
        }
        out << " </objectgroup>\n";
    }
    out << "</map>\n";
    WriteFile(outDir + "/" + name + ".tmx", out.str());
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    for (int i = 1; i < argc; ++i)
        if (kite_tools::LooksLikeOption(argv[i]))
            return kite_tools::UsageError("kite_tmxgen", kite_tools::Unexpected(argv[i]), kUsage);
    if (argc != 3) return kite_tools::UsageError("kite_tmxgen", "wants a SPEC and an OUTDIR", kUsage);
    std::string text, why;
    if (!kite_tools::ReadInput(argv[1], &text, &why)) return kite_tools::Failed("kite_tmxgen", why);
    std::istringstream in(text);
    // The output name is the spec's file name without its directory and without its last
    // extension. For example, "specs/iso.map.txt" gives "iso.map". The dot > 0 test keeps a name
    // such as ".hidden" whole.
    std::string name = argv[1];
    const size_t slash = name.rfind('/');
    if (slash != std::string::npos) name = name.substr(slash + 1);
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos && dot > 0) name = name.substr(0, dot);
    // The whole spec is parsed before anything is written, so a parsing error writes no files.
    // Sheets and .tsx files are written as WriteMap reaches them, and the .tmx is written last.
    try {
        WriteMap(ReadSpec(in), argv[2], name);
    } catch (const Failure& f) {
        std::fprintf(stderr, "kite_tmxgen: %s: %s\n", argv[1], f.what.c_str());
        return 1;
    }
    return 0;
}
