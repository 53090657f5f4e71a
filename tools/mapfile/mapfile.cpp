// The map file writer (mapfile.h).
#include "tools/mapfile/mapfile.h"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <sstream>
#include <vector>

#include "tools/tool_input.h"

namespace mapfile {
namespace {

// The one error type used for parse and layout problems. Fail and the direct throws raise it, and
// BuildText catches it and hands its text back as the error string.
struct Failure {
    std::string what;
};

// A spec line with its "file:line" label. ZoneOp keeps a copy so that zone errors found later, in
// Lay, still point at the spec line that caused them.
struct Line {
    std::string where;  // "file:line" for errors
    std::string text;
};

// Prefixes the message with the line's label, so an error reads like "spec:12: missing name=".
[[noreturn]] void Fail(const Line& line, const std::string& what) { throw Failure{line.where + ": " + what}; }

// std::getline drops a trailing empty field, so it is added back by hand. "1,2," gives "1", "2",
// "". "a,,b" gives "a", "", "b". An empty text gives no pieces at all.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::string piece;
    std::istringstream in(text);
    while (std::getline(in, piece, separator)) pieces.push_back(piece);
    // Without this step "1,2," would count as two fields, and the count checks in Integers and
    // Colours would accept it.
    if (!text.empty() && text.back() == separator) pieces.push_back("");
    return pieces;
}

// Base 0 lets strtoll take decimal, "0x" hex and leading-zero octal, so "010" is 8. The whole text
// must be used: "12abc" and "" both fail.
long long Integer(const Line& line, const std::string& text) {
    char* end = nullptr;
    const long long value = std::strtoll(text.c_str(), &end, 0);
    if (text.empty() || *end != '\0') Fail(line, "not a number: \"" + text + "\"");
    return value;
}

// Same whole-text rule as Integer, using strtof.
float Real(const Line& line, const std::string& text) {
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end);
    if (text.empty() || *end != '\0') Fail(line, "not a number: \"" + text + "\"");
    return value;
}

// Every piece must parse before the count is checked. An empty piece from "1,,3" fails in Integer
// first, and "1,2" asked for 4 fails on the count.
std::vector<long long> Integers(const Line& line, const std::string& text, size_t count) {
    std::vector<long long> values;
    for (const std::string& piece : Split(text, ',')) values.push_back(Integer(line, piece));
    if (values.size() != count) Fail(line, "expected " + std::to_string(count) + " numbers in \"" + text + "\"");
    return values;
}

// key=value words after the directive; a word without '=' is positional.
struct Args {
    // A later word with the same key replaces the earlier one, because ParseArgs assigns into this
    // map.
    std::map<std::string, std::string> named;
    std::vector<std::string> positional;

    bool Has(const std::string& key) const { return named.count(key) != 0; }
    // Returns a reference into `named`. When the key is absent it throws through Fail and never
    // returns.
    const std::string& Need(const Line& line, const std::string& key) const {
        auto found = named.find(key);
        if (found == named.end()) Fail(line, "missing " + key + "=");
        return found->second;
    }
};

// Word 0 is the directive and is skipped. Each word splits at its first '=', so "a=b=c" gives key
// "a" with value "b=c".
Args ParseArgs(const std::vector<std::string>& words) {
    Args args;
    for (size_t i = 1; i < words.size(); ++i) {
        const size_t eq = words[i].find('=');
        if (eq == std::string::npos)
            args.positional.push_back(words[i]);
        else
            args.named[words[i].substr(0, eq)] = words[i].substr(eq + 1);
    }
    return args;
}

// `set` records that a scene line was seen, and Lay refuses a spec without one. nameDelta is the
// strlen adjustment for the name.
struct Scene {
    bool set = false;
    std::string name;
    long long tile = 0, width = 0, height = 0;
    long long spare[3] = {0, 0, 0};
    long long nameDelta = 0;
};

// repeat is how many identical copies of the record Lay writes. centre defaults to the middle of
// box, set in ParseTile.
struct Tile {
    long long repeat = 1;
    long long kind = 0;
    std::string path;
    long long layer = 0;
    long long box[4] = {0, 0, 0, 0};
    long long centre[2] = {0, 0};
    long long rotation = 0;
    float scale[2] = {1.0f, 1.0f};
    long long show = 0;
    long long pathDelta = 0;
};

// nameDelta adjusts only the name's length field; cells is always written with its true length.
struct Water {
    std::string name, cells;
    float effect = 0, speed = 0;
    long long nameDelta = 0;
};

// x, y and the four layers are written as U16, so only their low 16 bits reach the file.
struct Grid {
    long long x = 0, y = 0, layers[4] = {0, 0, 0, 0}, flags = 0;
    long long repeat = 1;
};

// repeat=N of a record line: 1 to 2^32.
long long Repeat(const Line& line, const Args& args) {
    // Without repeat= a record is written once.
    if (!args.Has("repeat")) return 1;
    const long long n = Integer(line, args.named.at("repeat"));
    // The upper bound 1ll << 32 is inclusive.
    if (n < 1 || n > (1ll << 32)) Fail(line, "repeat is 1 to 4294967296");
    return n;
}

// A zone operation, applied in spec order once the scene's size is known.
struct ZoneOp {
    // kRow fills the next grid row from a text of cell characters; kSet writes one cell.
    enum Kind { kRow, kSet } kind;
    Line line;
    std::string row;
    long long x = 0, y = 0, value = 0;
};

// One Spec gathers every directive from the top file and all of its includes, which all parse into
// the same object. Lay then turns it into bytes.
struct Spec {
    Scene scene;
    long long miniWidth = 0, miniHeight = 0;
    std::string miniPath;
    long long miniDelta = 0;
    std::string backName;
    long long backInts[6] = {0, 0, 0, 0, 0, 0};
    float backFloat = 0;
    long long backDelta = 0;
    std::string brushes;
    long long brushesDelta = 0;
    std::vector<Grid> grids;
    // `grids all` is laid out once the slice counts are known.
    std::optional<Grid> gridsAll;
    // This is the number of `grid` lines seen before the `grids all` line, and it is where Lay
    // inserts the generated slices. A second `grids all` replaces the first.
    size_t gridsAllAt = 0;
    std::vector<Tile> tiles, particles;
    std::vector<Water> waters;
    bool zone = false;
    long long zoneCell = 32, zoneFill = 0;
    std::vector<ZoneOp> zoneOps;

    // statedDelta is added to the body size written in the header. cut drops that many bytes from
    // the end of the finished file, and trailing appends that many 0xEE bytes.
    long long magic = 0x534D4150, version = 11, statedDelta = 0, cut = 0, trailing = 0;
    // These values, when present, replace the real counts that Lay writes near the top of the
    // body.
    std::map<std::string, long long> counts;
    // Set by a `strlen` line and used up by the next directive that writes a string.
    std::optional<long long> pendingStrlen;
    Line pendingStrlenLine;
    std::vector<Picture> pictures;
};

// Returns the pending delta, or 0 when there is none, and clears it, so each strlen line affects
// exactly one string.
long long TakeStrlen(Spec& spec) {
    const long long delta = spec.pendingStrlen.value_or(0);
    spec.pendingStrlen.reset();
    return delta;
}

// The default centre is the box midpoint with truncating division. box=0,0,5,9 gives centre 2,4.
// centre= overrides it.
Tile ParseTile(const Line& line, const Args& args) {
    Tile tile;
    tile.kind = Integer(line, args.Need(line, "kind"));
    tile.path = args.Need(line, "path");
    tile.layer = Integer(line, args.Need(line, "layer"));
    const std::vector<long long> box = Integers(line, args.Need(line, "box"), 4);
    for (int i = 0; i < 4; ++i) tile.box[i] = box[i];
    tile.centre[0] = (box[0] + box[2]) / 2;
    tile.centre[1] = (box[1] + box[3]) / 2;
    if (args.Has("centre")) {
        const std::vector<long long> c = Integers(line, args.named.at("centre"), 2);
        tile.centre[0] = c[0];
        tile.centre[1] = c[1];
    }
    if (args.Has("rot")) tile.rotation = Integer(line, args.named.at("rot"));
    if (args.Has("scale")) {
        const std::vector<std::string> s = Split(args.named.at("scale"), ',');
        if (s.size() != 2) Fail(line, "scale=X,Y");
        tile.scale[0] = Real(line, s[0]);
        tile.scale[1] = Real(line, s[1]);
    }
    if (args.Has("show")) tile.show = Integer(line, args.named.at("show"));
    tile.repeat = Repeat(line, args);
    return tile;
}

void ParseLines(const std::string& text, const std::string& where, const std::string& folder, Spec& spec,
                int depth);

// RRGGBBAA.
std::array<uint8_t, 4> Colour(const Line& line, const std::string& text) {
    // Exactly eight hex digits are required, so the value fits in 32 bits. strtoul then cannot
    // stop early.
    if (text.size() != 8 || text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
        Fail(line, "a colour is RRGGBBAA in hex: \"" + text + "\"");
    // The top byte is R: "FF000080" gives {255, 0, 0, 128}.
    const unsigned long value = std::strtoul(text.c_str(), nullptr, 16);
    return {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 8),
            static_cast<uint8_t>(value)};
}

// Same parse-then-count order as Integers.
std::vector<std::array<uint8_t, 4>> Colours(const Line& line, const std::string& text, size_t count) {
    std::vector<std::array<uint8_t, 4>> colours;
    for (const std::string& piece : Split(text, ',')) colours.push_back(Colour(line, piece));
    if (colours.size() != count) Fail(line, "expected " + std::to_string(count) + " colours in \"" + text + "\"");
    return colours;
}

// Step i of `steps` from a to b, rounded, exactly a at 0 and b at the last.
uint8_t Step(uint8_t a, uint8_t b, uint32_t i, uint32_t steps) {
    // With one step or fewer the start colour fills everything.
    if (steps <= 1) return a;
    const uint32_t last = steps - 1;
    // Adding last/2 rounds to nearest. For a=0, b=255, steps=3 (last=2): i=1 gives (255+1)/2 =
    // 128, and i=2 gives (510+1)/2 = 255.
    return static_cast<uint8_t>((a * (last - i) + b * i + last / 2) / last);
}

Picture ParsePicture(const Line& line, const std::vector<std::string>& words, const Args& args) {
    // Exactly four words: the directive, the path, the size and one colour option.
    if (words.size() != 4) Fail(line, "picture PATH WxH fill=C | hgrad=C1,C2 | vgrad=C1,C2 | quad=C1,C2,C3,C4");
    Picture picture;
    picture.path = words[1];
    // Wrapping the path in slashes lets a single test catch ".." at the start, middle or end, and
    // on its own. "../x" becomes "/../x/".
    const bool climbs = ("/" + picture.path + "/").find("/../") != std::string::npos;
    if (picture.path.empty() || picture.path[0] == '/' || climbs)
        Fail(line, "a picture path stays inside the map's folder: \"" + picture.path + "\"");
    // The size splits at the first 'x': "64x32" gives 64 and 32.
    const size_t x = words[2].find('x');
    if (x == std::string::npos) Fail(line, "picture size WxH");
    const long long width = Integer(line, words[2].substr(0, x));
    const long long height = Integer(line, words[2].substr(x + 1));
    if (width < 1 || height < 1 || width > 4096 || height > 4096) Fail(line, "picture sides are 1 to 4096");
    picture.width = static_cast<uint32_t>(width);
    picture.height = static_cast<uint32_t>(height);
    // Pixels are stored row by row, 4 bytes each. At 4096 x 4096 this is 64 MiB.
    picture.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
    const auto put = [&picture](uint32_t px, uint32_t py, const std::array<uint8_t, 4>& c) {
        std::copy(c.begin(), c.end(), &picture.rgba[(static_cast<size_t>(py) * picture.width + px) * 4]);
    };
    const uint32_t w = picture.width, h = picture.height;
    // When more than one option is given, fill wins, then hgrad over vgrad, then quad.
    if (args.Has("fill")) {
        const std::array<uint8_t, 4> c = Colour(line, args.named.at("fill"));
        for (uint32_t py = 0; py < h; ++py)
            for (uint32_t px = 0; px < w; ++px) put(px, py, c);
    } else if (args.Has("hgrad") || args.Has("vgrad")) {
        const bool across = args.Has("hgrad");
        const auto ends = Colours(line, args.named.at(across ? "hgrad" : "vgrad"), 2);
        for (uint32_t py = 0; py < h; ++py) {
            for (uint32_t px = 0; px < w; ++px) {
                std::array<uint8_t, 4> c;
                for (int k = 0; k < 4; ++k)
                    c[k] = across ? Step(ends[0][k], ends[1][k], px, w) : Step(ends[0][k], ends[1][k], py, h);
                put(px, py, c);
            }
        }
    } else if (args.Has("quad")) {
        const auto corners = Colours(line, args.named.at("quad"), 4);
        for (uint32_t py = 0; py < h; ++py)
            for (uint32_t px = 0; px < w; ++px) put(px, py, corners[(py < h / 2 ? 0 : 2) + (px < w / 2 ? 0 : 1)]);
    } else {
        Fail(line, "picture needs fill=, hgrad=, vgrad= or quad=");
    }
    return picture;
}

// Words split on whitespace. Only a first word starting with '#' makes a comment. Args are parsed
// from every word, even for directives that read positional words.
void ParseLine(const Line& line, const std::string& folder, Spec& spec, int depth) {
    std::istringstream in(line.text);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty() || words[0][0] == '#') return;
    const std::string& what = words[0];
    const Args args = ParseArgs(words);

    if (what == "scene") {
        spec.scene.set = true;
        spec.scene.name = args.Need(line, "name");
        spec.scene.tile = Integer(line, args.Need(line, "tile"));
        spec.scene.width = Integer(line, args.Need(line, "width"));
        spec.scene.height = Integer(line, args.Need(line, "height"));
        if (args.Has("spare")) {
            const std::vector<long long> s = Integers(line, args.named.at("spare"), 3);
            for (int i = 0; i < 3; ++i) spec.scene.spare[i] = s[i];
        }
        // The scene name is the string a preceding strlen applies to.
        spec.scene.nameDelta = TakeStrlen(spec);
    } else if (what == "minimap") {
        spec.miniWidth = Integer(line, args.Need(line, "width"));
        spec.miniHeight = Integer(line, args.Need(line, "height"));
        spec.miniPath = args.Need(line, "path");
        spec.miniDelta = TakeStrlen(spec);
    } else if (what == "background") {
        spec.backName = args.Need(line, "name");
        const std::vector<std::string> v = Split(args.Need(line, "values"), ',');
        // Seven values with the third a float. Ints 0 and 1 go to backInts[0..1] and values 3 to 6
        // go to backInts[2..5], matching the order Lay writes.
        if (v.size() != 7) Fail(line, "values=I,I,F,I,I,I,I");
        spec.backInts[0] = Integer(line, v[0]);
        spec.backInts[1] = Integer(line, v[1]);
        spec.backFloat = Real(line, v[2]);
        for (int i = 3; i < 7; ++i) spec.backInts[i - 1] = Integer(line, v[i]);
        spec.backDelta = TakeStrlen(spec);
    } else if (what == "brushes") {
        // Brushes take the rest of the raw line verbatim, with inner spaces and '=' kept. Only the
        // whitespace after the word and at the end is removed.
        const size_t at = line.text.find("brushes") + 7;
        const size_t from = line.text.find_first_not_of(" \t", at);
        spec.brushes = from == std::string::npos ? "" : line.text.substr(from);
        while (!spec.brushes.empty() && (spec.brushes.back() == ' ' || spec.brushes.back() == '\t'))
            spec.brushes.pop_back();
        spec.brushesDelta = TakeStrlen(spec);
    } else if (what == "grid" || what == "grids") {
        Grid grid;
        const std::vector<long long> layers = Integers(line, args.Need(line, "layers"), 4);
        for (int i = 0; i < 4; ++i) grid.layers[i] = layers[i];
        grid.flags = Integer(line, args.Need(line, "flags"));
        grid.repeat = Repeat(line, args);
        if (what == "grids") {
            // `grids all` only stores a template. Lay repeats it for every tile slice once the
            // scene size is known.
            if (args.positional.size() != 1 || args.positional[0] != "all") Fail(line, "grids all layers=... flags=...");
            spec.gridsAll = grid;
            spec.gridsAllAt = spec.grids.size();
        } else {
            // `grid X Y` adds one record at that place in the list.
            if (args.positional.size() != 2) Fail(line, "grid X Y layers=... flags=...");
            grid.x = Integer(line, args.positional[0]);
            grid.y = Integer(line, args.positional[1]);
            spec.grids.push_back(grid);
        }
    } else if (what == "tile" || what == "particle") {
        Tile tile = ParseTile(line, args);
        tile.pathDelta = TakeStrlen(spec);
        (what == "tile" ? spec.tiles : spec.particles).push_back(tile);
    } else if (what == "water") {
        Water water;
        water.name = args.Need(line, "name");
        water.effect = Real(line, args.Need(line, "effect"));
        water.cells = args.Need(line, "cells");
        water.speed = Real(line, args.Need(line, "speed"));
        water.nameDelta = TakeStrlen(spec);
        spec.waters.push_back(water);
    } else if (what == "zone") {
        spec.zone = true;
        // The cell size defaults to 32 pixels, and fill is the byte every zone cell starts with.
        if (args.Has("cell")) spec.zoneCell = Integer(line, args.named.at("cell"));
        if (spec.zoneCell < 1) Fail(line, "cell below 1");
        spec.zoneFill = Integer(line, args.Need(line, "fill"));
    } else if (what == "zrow") {
        // The row text must be a single word, since spaces would split it.
        if (words.size() != 2) Fail(line, "zrow TEXT (one word)");
        // Zone operations are only queued here. ZoneBytes applies them in spec order, because the
        // grid size depends on a scene line that may come later.
        ZoneOp op{ZoneOp::kRow, line, words[1]};
        spec.zoneOps.push_back(op);
    } else if (what == "zset") {
        if (words.size() != 3) Fail(line, "zset X,Y V");
        const std::vector<long long> xy = Integers(line, words[1], 2);
        ZoneOp op{ZoneOp::kSet, line, ""};
        op.x = xy[0];
        op.y = xy[1];
        op.value = Integer(line, words[2]);
        spec.zoneOps.push_back(op);
    } else if (what == "picture") {
        spec.pictures.push_back(ParsePicture(line, words, args));
    } else if (what == "include") {
        if (words.size() != 2) Fail(line, "include FILE");
        // Include lines are accepted at depths 0 through 8. The top file is depth 0.
        if (depth > 8) Fail(line, "includes nest too deep");
        // The path is always relative to the top spec's folder, not the including file's, because
        // `folder` is passed through unchanged.
        const std::string path = folder + "/" + words[1];
        std::string text, why;
        if (!kite_tools::ReadInput(path, &text, &why)) Fail(line, why);
        ParseLines(text, path, folder, spec, depth + 1);
    } else if (what == "magic") {
        if (words.size() != 2) Fail(line, "magic HEX");
        // Read as hex without the whole-text check used by Integer.
        spec.magic = std::strtoll(words[1].c_str(), nullptr, 16);
    } else if (what == "version" || what == "stated" || what == "cut" || what == "trailing" || what == "strlen") {
        if (words.size() != 2) Fail(line, what + " N");
        // A leading '+' is dropped, so "+3" and "3" mean the same. Negative values are accepted.
        const long long n = Integer(line, words[1][0] == '+' ? words[1].substr(1) : words[1]);
        if (what == "version") spec.version = n;
        if (what == "stated") spec.statedDelta = n;
        if (what == "cut") spec.cut = n;
        if (what == "trailing") spec.trailing = n;
        if (what == "strlen") {
            spec.pendingStrlen = n;
            spec.pendingStrlenLine = line;
        }
    } else if (what == "counts") {
        for (const auto& [key, value] : args.named) {
            // Only these five counts can be overridden.
            if (key != "tiles" && key != "particles" && key != "waters" && key != "grids" && key != "zonebytes")
                Fail(line, "unknown count " + key);
            spec.counts[key] = Integer(line, value);
        }
    } else {
        Fail(line, "unknown directive " + what);
    }
}

void ParseLines(const std::string& text, const std::string& where, const std::string& folder, Spec& spec,
                int depth) {
    std::istringstream in(text);
    std::string raw;
    // Line numbers count from 1 for the error labels.
    for (int number = 1; std::getline(in, raw); ++number) {
        // Dropping a trailing CR lets files with CRLF endings parse like LF ones.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        ParseLine(Line{where + ":" + std::to_string(number), raw}, folder, spec, depth);
    }
}

// Little-endian field writers.
class Bytes {
public:
    // Writes the low four bytes, least significant first: 0x01020304 becomes 04 03 02 01.
    void U32(uint64_t v) {
        for (int i = 0; i < 4; ++i) m_out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    // Truncates to 32 bits and writes the two's-complement pattern, so -1 becomes FF FF FF FF.
    void I32(long long v) { U32(static_cast<uint32_t>(static_cast<int32_t>(v))); }
    void U16(long long v) {
        m_out += static_cast<char>(v & 0xFF);
        m_out += static_cast<char>((v >> 8) & 0xFF);
    }
    void F32(float v) {
        uint32_t bits;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    // Writes a 4-byte length and then the bytes, with no terminator. lengthDelta makes the stated
    // length differ from the real one: "abc" with delta 2 writes length 5 followed by "abc".
    void Str(const std::string& s, long long lengthDelta = 0) {
        U32(static_cast<uint32_t>(static_cast<long long>(s.size()) + lengthDelta));
        m_out += s;
    }
    void Raw(const std::string& s) { m_out += s; }
    std::string& str() { return m_out; }

private:
    std::string m_out;
};

// The body as pieces, each written `repeat` times in a row.
struct Piece {
    // `bytes` is one copy, and `repeat` is how many times it appears back to back in the body.
    std::string bytes;
    uint64_t repeat;
};

// Holds the body as runs so that huge repeats never have to be laid out. Callers write plain bytes
// through open(), call Record per record, and finish with Done.
class Pieces {
public:
    // The bytes written since the last record kept as a piece of their own.
    Bytes& open() { return m_open; }
    // The open bytes become a piece written once, and `record` one written
    // `repeat` times.
    void Record(Bytes& record, uint64_t repeat) {
        // Closing first keeps the open bytes ahead of the record in body order.
        Close();
        // A repeat of 1 becomes a single-copy piece, so the next Close merges the following open
        // bytes into it.
        if (repeat > 0 && !record.str().empty()) m_pieces.push_back(Piece{record.str(), repeat});
    }
    const std::vector<Piece>& Done() {
        Close();
        return m_pieces;
    }

private:
    void Close() {
        // An empty open buffer adds no piece, so two records in a row stay adjacent.
        if (m_open.str().empty()) return;
        // Appending to a single-copy piece keeps runs of once-written bytes together as one piece.
        if (!m_pieces.empty() && m_pieces.back().repeat == 1)
            m_pieces.back().bytes += m_open.str();
        else
            m_pieces.push_back(Piece{m_open.str(), 1});
        // Clearing rather than replacing keeps the reference returned by open() valid for further
        // writes.
        m_open.str().clear();
    }
    Bytes m_open;
    std::vector<Piece> m_pieces;
};

uint64_t SizeOf(const std::vector<Piece>& pieces) {
    uint64_t size = 0;
    // A 16-byte grid record repeated 2^32 times already counts as 64 GiB, which is why the total
    // is 64-bit.
    for (const Piece& p : pieces) size += p.bytes.size() * p.repeat;
    return size;
}

// Pieces whose copies take less than this go through the deflater as bytes.
constexpr uint64_t kBulk = 1 << 20;
// The largest body laid out whole in Output::body.
constexpr uint64_t kMaxLaidOut = 64ull << 20;

// Rounds up: 100 pixels with a cell of 32 gives 4. The cell must be above 0.
long long CellsAlong(long long pixels, long long cell) { return (pixels + cell - 1) / cell; }

std::string ZoneBytes(const Spec& spec) {
    if (!spec.zone) return "";
    const long long columns = CellsAlong(spec.scene.width, spec.zoneCell);
    const long long rows = CellsAlong(spec.scene.height, spec.zoneCell);
    // The grid is capped at 64 Mi cells, one byte each.
    if (columns < 0 || rows < 0 || columns * rows > (64ll << 20))
        throw Failure{"the zone grid of " + std::to_string(columns) + " x " + std::to_string(rows) + " cells is too large"};
    // The cast keeps only the low 8 bits of fill.
    std::string zone(static_cast<size_t>(columns * rows), static_cast<char>(spec.zoneFill));
    // Cells are stored column by column at x*rows + y. The first zrow fills y = rows-1 and each
    // later one the row below it.
    long long nextRow = rows - 1;  // pictures are drawn top row first
    for (const ZoneOp& op : spec.zoneOps) {
        if (op.kind == ZoneOp::kRow) {
            if (nextRow < 0) Fail(op.line, "more zrow lines than the grid's " + std::to_string(rows) + " rows");
            // A shorter row leaves its remaining cells at the fill value.
            if (static_cast<long long>(op.row.size()) > columns)
                Fail(op.line, "zrow wider than the grid's " + std::to_string(columns) + " columns");
            for (size_t x = 0; x < op.row.size(); ++x) {
                const char c = op.row[x];
                int value;
                // '.' is 0, '#' is 1 and a hex digit is its value, so "a" sets 10.
                if (c == '.') {
                    value = 0;
                } else if (c == '#') {
                    value = 1;
                } else if (std::isxdigit(static_cast<unsigned char>(c))) {
                    value = static_cast<int>(std::strtol(std::string(1, c).c_str(), nullptr, 16));
                } else {
                    Fail(op.line, std::string("zrow character '") + c + "'");
                }
                zone[static_cast<size_t>(static_cast<long long>(x) * rows + nextRow)] = static_cast<char>(value);
            }
            --nextRow;
        } else {
            if (op.x < 0 || op.y < 0 || op.x >= columns || op.y >= rows) Fail(op.line, "zset outside the grid");
            // The same column-major index as zrow. Later operations overwrite earlier ones.
            zone[static_cast<size_t>(op.x * rows + op.y)] = static_cast<char>(op.value);
        }
    }
    return zone;
}

std::string Deflate(const std::string& body) {
    // compressBound gives enough room for one compress2 call at level 9.
    uLongf length = compressBound(body.size());
    std::string out(length, '\0');
    if (compress2(reinterpret_cast<Bytef*>(&out[0]), &length, reinterpret_cast<const Bytef*>(body.data()),
                  body.size(), 9) != Z_OK)
        throw Failure{"compress2 failed"};
    out.resize(length);
    return out;
}

// Raw deflate, zlib framing written by hand. A bulk piece is compressed as a
// chunk of copies after a full flush, which empties the deflater's window
// and byte-aligns its output: from that state the same input gives the same
// bytes, so the chunk's output is written as many times as the chunk fits
// and only the rest of the copies go through the deflater.
class PieceDeflater {
public:
    PieceDeflater() {
        // windowBits of -15 selects raw deflate, so the zlib header and the Adler-32 trailer are
        // written by this class.
        if (deflateInit2(&m_stream, 9, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
            throw Failure{"deflateInit2 failed"};
        m_out = "\x78\xDA";  // deflate, 32 KiB window, best compression
        m_adler = adler32(0, nullptr, 0);
    }
    ~PieceDeflater() { deflateEnd(&m_stream); }

    void Add(const Piece& piece) {
        const uint64_t size = piece.bytes.size();
        if (size * piece.repeat < kBulk) {
            for (uint64_t i = 0; i < piece.repeat; ++i) Feed(piece.bytes, Z_NO_FLUSH);
            return;
        }
        // The copies per chunk make about 256 KiB, and at least one copy. For a 12-byte record
        // repeated 1,000,000 times: perChunk = 21845, chunks = 45, the first chunk is deflated, 44
        // are copied, and 16975 leftover copies are fed one by one.
        const uint64_t perChunk = std::max<uint64_t>(1, (256u << 10) / size);
        std::string chunk;
        for (uint64_t i = 0; i < perChunk; ++i) chunk += piece.bytes;
        const uint64_t chunks = piece.repeat / perChunk;
        // The flush before the chunk leaves the deflater in the same empty, byte-aligned state
        // that follows the chunk's own full flush.
        Feed(std::string(), Z_FULL_FLUSH);
        const std::string compressed = Feed(chunk, Z_FULL_FLUSH);
        const uLong chunkAdler =
            adler32(adler32(0, nullptr, 0), reinterpret_cast<const Bytef*>(chunk.data()), uInt(chunk.size()));
        // Starts at 1 because Feed has already emitted the first chunk.
        for (uint64_t i = 1; i < chunks; ++i) {
            m_out += compressed;
            // Folds the chunk's checksum into the running one as if its bytes had been fed again.
            m_adler = adler32_combine(m_adler, chunkAdler, static_cast<z_off_t>(chunk.size()));
        }
        for (uint64_t i = 0; i < piece.repeat % perChunk; ++i) Feed(piece.bytes, Z_NO_FLUSH);
    }

    std::string Finish() {
        Feed(std::string(), Z_FINISH);
        // The zlib trailer stores the Adler-32 checksum most significant byte first, unlike the
        // body fields.
        for (int shift = 24; shift >= 0; shift -= 8) m_out += static_cast<char>((m_adler >> shift) & 0xFF);
        return m_out;
    }

private:
    // Deflates `input` with `flush`; answers the bytes this call made.
    std::string Feed(const std::string& input, int flush) {
        // The checksum covers every input byte, whether or not the bytes are deflated here.
        m_adler = adler32(m_adler, reinterpret_cast<const Bytef*>(input.data()), uInt(input.size()));
        m_stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        m_stream.avail_in = static_cast<uInt>(input.size());
        const size_t before = m_out.size();
        unsigned char buffer[1 << 16];
        int ret;
        do {
            m_stream.next_out = buffer;
            m_stream.avail_out = sizeof buffer;
            ret = deflate(&m_stream, flush);
            if (ret == Z_STREAM_ERROR) throw Failure{"deflate failed"};
            m_out.append(reinterpret_cast<char*>(buffer), sizeof buffer - m_stream.avail_out);
        } while (m_stream.avail_out == 0 || (flush == Z_FINISH && ret != Z_STREAM_END));
        return m_out.substr(before);
    }

    z_stream m_stream{};
    std::string m_out;
    uLong m_adler;
};

std::string DeflatePieces(const std::vector<Piece>& pieces) {
    PieceDeflater deflater;
    for (const Piece& piece : pieces) deflater.Add(piece);
    return deflater.Finish();
}

// Three little-endian 32-bit words: magic, version and the stated body size.
std::string Header(long long magic, long long version, long long stated) {
    Bytes header;
    header.U32(static_cast<uint64_t>(magic));
    header.U32(static_cast<uint64_t>(version));
    header.U32(static_cast<uint64_t>(stated));
    return header.str();
}

// Works in order: checks, `grids all` expansion, zone bytes, then the body laid out as pieces,
// compressed, and finally the cut and trailing adjustments.
void Lay(Spec& spec, Output& out) {
    if (!spec.scene.set) throw Failure{"the spec has no scene line"};
    // A strlen that nothing consumed is reported at its own line.
    if (spec.pendingStrlen) Fail(spec.pendingStrlenLine, "strlen applies to no string after it");
    const Scene& scene = spec.scene;

    std::vector<Grid> grids = spec.grids;
    if (spec.gridsAll) {
        if (scene.tile < 1) throw Failure{"grids all needs a tile size of 1 or more"};
        std::vector<Grid> all;
        const long long columns = CellsAlong(scene.width, scene.tile), rows = CellsAlong(scene.height, scene.tile);
        // At most 2^22 slices.
        if (columns * rows > (1 << 22)) throw Failure{"grids all: too many slices"};
        // Slices are numbered from 1, row by row. Width 64, height 32 and tile 32 give (1,1) then
        // (2,1).
        for (long long y = 1; y <= rows; ++y) {
            for (long long x = 1; x <= columns; ++x) {
                Grid g = *spec.gridsAll;
                g.x = x;
                g.y = y;
                all.push_back(g);
            }
        }
        // The slices go in where the `grids all` line stood among the `grid` lines.
        grids.insert(grids.begin() + static_cast<long>(spec.gridsAllAt), all.begin(), all.end());
    }
    const std::string zone = ZoneBytes(spec);
    // An override from `counts` wins, so the written count can differ from the records actually
    // laid out.
    const auto count = [&spec](const char* key, long long real) {
        auto found = spec.counts.find(key);
        return found == spec.counts.end() ? real : found->second;
    };

    // Each record counts as many times as it repeats.
    const auto copies = [](const std::vector<Grid>& list) {
        long long n = 0;
        for (const Grid& g : list) n += g.repeat;
        return n;
    };
    const auto tileCopies = [](const std::vector<Tile>& list) {
        long long n = 0;
        for (const Tile& t : list) n += t.repeat;
        return n;
    };

    Pieces pieces;
    // Bytes written through this reference land in order between records, because Record closes
    // them into the body first.
    Bytes& body = pieces.open();
    body.I32(scene.tile);
    body.Str(scene.name, scene.nameDelta);
    // Height is written before width here, and in the minimap fields too.
    body.I32(scene.height);
    body.I32(scene.width);
    body.I32(scene.spare[0]);
    body.U32(static_cast<uint64_t>(scene.spare[1]));
    body.U32(static_cast<uint64_t>(scene.spare[2]));
    body.I32(count("tiles", tileCopies(spec.tiles)));
    body.I32(count("particles", tileCopies(spec.particles)));
    body.U32(static_cast<uint64_t>(count("zonebytes", static_cast<long long>(zone.size()))));
    body.I32(count("waters", static_cast<long long>(spec.waters.size())));
    body.I32(count("grids", copies(grids)));
    body.Str(spec.brushes, spec.brushesDelta);

    body.I32(spec.miniHeight);
    body.I32(spec.miniWidth);
    body.Str(spec.miniPath, spec.miniDelta);

    body.Str(spec.backName, spec.backDelta);
    body.I32(spec.backInts[0]);
    body.I32(spec.backInts[1]);
    body.F32(spec.backFloat);
    for (int i = 2; i < 6; ++i) body.I32(spec.backInts[i]);

    for (const Grid& g : grids) {
        Bytes record;
        // Each grid record is 16 bytes: six U16 fields and a U32.
        record.U16(g.x);
        record.U16(g.y);
        for (long long layer : g.layers) record.U16(layer);
        record.U32(static_cast<uint64_t>(g.flags));
        pieces.Record(record, static_cast<uint64_t>(g.repeat));
    }
    for (const std::vector<Tile>* list : {&spec.tiles, &spec.particles}) {
        for (const Tile& t : *list) {
            Bytes record;
            record.I32(t.kind);
            // The path's strlen delta goes into every copy of a repeated record.
            record.Str(t.path, t.pathDelta);
            record.U32(static_cast<uint64_t>(t.layer));
            record.I32(t.centre[0]);
            record.I32(t.centre[1]);
            for (long long v : t.box) record.I32(v);
            record.I32(t.rotation);
            record.F32(t.scale[0]);
            record.F32(t.scale[1]);
            record.I32(t.show);
            pieces.Record(record, static_cast<uint64_t>(t.repeat));
        }
    }
    // The water entries and the zone bytes follow the last tile or particle record.
    for (const Water& w : spec.waters) {
        body.Str(w.name, w.nameDelta);
        body.F32(w.effect);
        body.Str(w.cells);
        body.F32(w.speed);
    }
    body.Raw(zone);

    // Done closes any bytes still open after the zone.
    const std::vector<Piece>& laid = pieces.Done();
    out.bodySize = SizeOf(laid);
    bool bulk = false;
    out.body.clear();
    for (const Piece& p : laid) bulk = bulk || p.bytes.size() * p.repeat >= kBulk;
    // Above 64 MiB the body is not laid out and out.body stays empty, while bodySize still holds
    // the full size.
    if (out.bodySize <= kMaxLaidOut) {
        for (const Piece& p : laid)
            for (uint64_t i = 0; i < p.repeat; ++i) out.body += p.bytes;
    }
    // Bodies without bulk pieces keep the one-call deflate they always had.
    std::string file = Header(spec.magic, spec.version, static_cast<long long>(out.bodySize) + spec.statedDelta) +
                       (bulk ? DeflatePieces(laid) : Deflate(out.body));
    // The cut is taken from the end, and a cut larger than the file leaves it empty.
    if (spec.cut > 0) file.resize(file.size() > static_cast<size_t>(spec.cut) ? file.size() - spec.cut : 0);
    if (spec.trailing > 0) file.append(static_cast<size_t>(spec.trailing), '\xEE');
    out.file = file;
    out.pictures = spec.pictures;
}

}  // namespace

namespace {

bool BuildText(const std::string& text, const std::string& where, const std::string& folder, Output& out,
               std::string& error) {
    try {
        // A fresh Spec for each build, so nothing carries over between calls.
        Spec spec;
        ParseLines(text, where, folder, spec, 0);
        Lay(spec, out);
        return true;
    } catch (const Failure& failure) {
        error = failure.what;
        return false;
    }
}

}  // namespace

bool Build(const std::string& text, const std::string& folder, Output& out, std::string& error) {
    // Errors from in-memory text are labelled "spec:N".
    return BuildText(text, "spec", folder, out, error);
}

bool BuildFile(const std::string& specPath, Output& out, std::string& error) {
    std::string text;
    if (!kite_tools::ReadInput(specPath, &text, &error)) return false;
    const size_t slash = specPath.rfind('/');
    // Includes resolve against the spec file's directory, or "." when the path has no slash.
    return BuildText(text, specPath, slash == std::string::npos ? "." : specPath.substr(0, slash), out, error);
}

std::string Wrap(const std::string& body) {
    // Uses the same header values as Spec's defaults, states the true body size, and always uses
    // the one-call deflate.
    return Header(0x534D4150, 11, static_cast<long long>(body.size())) + Deflate(body);
}

}  // namespace mapfile
