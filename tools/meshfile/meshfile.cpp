/*
 * Builds mesh and skeleton files in memory from line-based specs, with the bytes laid out
 * directly. EachLine splits each spec line into words and hands it to BuildMesh or BuildSkeleton,
 * which try the shared damage directives (chunk, stray, count) first on every line. Writer holds
 * the output and a stack of open chunks. Each chunk is a 16-bit id and a 32-bit length, and the
 * length is patched when a chunk at the same or a shallower level opens, or when the build ends. A
 * count directive arms a one-shot override that the next count BuildMesh writes takes in place of
 * the true one.
 */
#include "tools/meshfile/meshfile.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <sstream>

namespace meshfile {

namespace {

// A byte sink with chunk bookkeeping: open chunks by nesting level; opening
// one at level L closes every open chunk at L or deeper and writes its length.
class Writer {
public:
    // Clears the vector it is given, so each build starts from empty output; the vector is held by
    // reference and must outlive the Writer.
    explicit Writer(std::vector<uint8_t>& out) : m_out(out) { m_out.clear(); }

    void U8(uint8_t v) { m_out.push_back(v); }
    // Multi-byte values go out little-endian, low byte first: U16(0x1000) writes 00 10.
    void U16(uint16_t v) {
        U8(static_cast<uint8_t>(v));
        U8(static_cast<uint8_t>(v >> 8));
    }
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) U8(static_cast<uint8_t>(v >> (8 * i)));
    }
    // The float's bit pattern is copied through memcpy and written as U32 writes it.
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, 4);
        U32(bits);
    }
    // No length or terminator is written, so the newline alone marks where the text ends.
    void Text(const std::string& s) {
        m_out.insert(m_out.end(), s.begin(), s.end());
        U8('\n');
    }
    // Overwrites four bytes already written; at + 4 must not exceed Size().
    void PatchU32(size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) m_out[at + i] = static_cast<uint8_t>(v >> (8 * i));
    }
    size_t Size() const { return m_out.size(); }

    // Writes a 6-byte chunk header with a zero length placeholder. Closing level L first keeps
    // siblings from nesting, while a deeper level nests inside the chunk still open above it.
    void Open(int level, uint16_t id) {
        CloseFrom(level);
        m_open.push_back({level, Size()});
        U16(id);
        U32(0);
    }
    // Patches from the innermost open chunk outwards. Each length runs from the chunk's id to the
    // current end, header included, so an empty chunk gets 6. Shallower chunks stay open.
    void CloseFrom(int level) {
        while (!m_open.empty() && m_open.back().level >= level) {
            PatchU32(m_open.back().at + 2, static_cast<uint32_t>(Size() - m_open.back().at));
            m_open.pop_back();
        }
    }
    // The stack holds at most one entry per level, since Open closes that level before pushing.
    bool IsOpen(int level) const {
        for (const auto& o : m_open)
            if (o.level == level) return true;
        return false;
    }

private:
    struct Open_ {
        int level;
        size_t at;
    };
    std::vector<uint8_t>& m_out;
    std::vector<Open_> m_open;
};

// Accepts only text strtod consumes to its end, so '1.5x' fails, and values beyond a double's
// range fail through ERANGE.
bool Number(const std::string& text, double& out) {
    if (text.empty()) return false;
    char* end = nullptr;
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    return *end == '\0' && errno != ERANGE;
}

// The '-' check is needed because strtoul would accept and negate a minus sign; the upper bound
// matters where unsigned long is 64 bits. With base 16, '3000' reads as 0x3000.
bool Unsigned(const std::string& text, uint32_t& out, int base = 10) {
    if (text.empty() || text[0] == '-') return false;
    char* end = nullptr;
    errno = 0;
    unsigned long v = std::strtoul(text.c_str(), &end, base);
    if (*end != '\0' || errno == ERANGE || v > 0xFFFFFFFFul) return false;
    out = static_cast<uint32_t>(v);
    return true;
}

// Blanks and the extra separator all split and empty words are dropped: Split("1,,2", ',') gives 1
// and 2, and a trailing comma adds nothing.
std::vector<std::string> Split(const std::string& line, char extra = ' ') {
    std::vector<std::string> words;
    std::string word;
    for (char c : line) {
        if (c == ' ' || c == '\t' || c == extra) {
            if (!word.empty()) words.push_back(word);
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(word);
    return words;
}

// Runs `handle` on each directive line with its words; stops at the first
// failure and names the line.
template <class Handle>
bool EachLine(const std::string& spec, std::string& error, Handle handle) {
    std::istringstream in(spec);
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        // Counted before the blank-line skip, so the line numbers in errors match the spec's own
        // lines.
        ++number;
        // Cuts at the first '#' anywhere on the line, not only at its start, so no directive's
        // text can contain a '#'.
        size_t hash = line.find('#');
        if (hash != std::string::npos) line.erase(hash);
        std::vector<std::string> words = Split(line);
        if (words.empty()) continue;
        std::string why;
        // The handler also gets the comment-stripped line, for directives that take raw text
        // through Rest; a false return ends the whole build with its reason.
        if (!handle(words, line, why)) {
            error = "line " + std::to_string(number) + ": " + why;
            return false;
        }
    }
    return true;
}

// The words after the directive as numbers; false unless there are exactly n.
bool Numbers(const std::vector<std::string>& words, size_t n, std::vector<double>& out, std::string& why) {
    out.clear();
    // words[0] is the directive, so n values mean n + 1 words: 'weight 3 1 0.5' passes with n = 3.
    if (words.size() != n + 1) {
        why = words[0] + " takes " + std::to_string(n) + " values";
        return false;
    }
    for (size_t i = 1; i < words.size(); ++i) {
        double v;
        if (!Number(words[i], v)) {
            why = "not a number: " + words[i];
            return false;
        }
        out.push_back(v);
    }
    return true;
}

// The text after the directive word, as written.
std::string Rest(const std::string& line, const std::string& directive) {
    // The directive is the line's first word, so its first occurrence is where that word starts.
    // The result runs from the next non-blank to the last character that is not a space, tab or
    // carriage return, with inner spacing kept: 'header  a  b \r' gives 'a  b'.
    size_t at = line.find(directive) + directive.size();
    while (at < line.size() && (line[at] == ' ' || line[at] == '\t')) ++at;
    size_t end = line.find_last_not_of(" \t\r");
    return end == std::string::npos || end < at ? std::string() : line.substr(at, end - at + 1);
}

// Shared damage directives; false when the word is not one of them.
bool Damage(Writer& w, const std::vector<std::string>& words, int64_t& countOverride, std::string& why, bool& ok) {
    // The return value says whether words[0] named a damage directive, and ok says whether it was
    // well formed, so the caller can tell an unknown word from a bad one.
    ok = true;
    uint32_t a = 0, b = 0;
    if (words[0] == "chunk") {
        if (words.size() != 3 || !Unsigned(words[1], a, 16) || a > 0xFFFF || !Unsigned(words[2], b)) {
            why = "chunk takes a hex id and a length";
            ok = false;
        } else {
            // A bare six-byte header with the stated length, kept outside the open-chunk stack, so
            // no later close ever patches it.
            w.U16(static_cast<uint16_t>(a));
            w.U32(b);
        }
        return true;
    }
    if (words[0] == "stray") {
        if (words.size() != 2 || !Unsigned(words[1], a)) {
            why = "stray takes a byte count";
            ok = false;
        } else {
            // Appended wherever the writer stands, e.g. inside an open chunk, whose patched length
            // then counts these bytes.
            for (uint32_t i = 0; i < a; ++i) w.U8(0xEE);
        }
        return true;
    }
    if (words[0] == "count") {
        if (words.size() != 2 || !Unsigned(words[1], a)) {
            why = "count takes a number";
            ok = false;
        } else {
            // Writes nothing; it only arms the override for the next count that is taken.
            countOverride = a;
        }
        return true;
    }
    return false;
}

}  // namespace

bool BuildMesh(const std::string& spec, std::vector<uint8_t>& out, std::string& error) {
    // Nesting levels of the mesh chunks.
    enum { kMesh = 1, kSub = 2, kGeom = 3, kPart = 4, kElement = 5 };
    Writer w(out);
    bool headerDone = false;
    int64_t countOverride = -1;
    size_t vertexCountAt = 0;     // where the open geometry's count goes
    bool vertexCountSet = true;   // whether it has been written
    bool indicesDone = true;      // whether the open submesh wrote its index part
    uint32_t vertexSize = 0;      // of the open buffer
    uint32_t vertices = 0;        // of the open buffer

    // Returns the override once and then disarms it with -1, so 'count 7' changes exactly one
    // count.
    auto takeCount = [&](uint32_t real) {
        uint32_t v = countOverride >= 0 ? static_cast<uint32_t>(countOverride) : real;
        countOverride = -1;
        return v;
    };
    // Id 0x1000, then the text and a newline, written at the current position without chunk
    // bookkeeping.
    auto header = [&](const std::string& text) {
        w.U16(0x1000);
        w.Text(text);
        headerDone = true;
    };
    // Damage written before anything else stands in for the header.
    auto ensureMesh = [&]() {
        if (!headerDone && w.Size() == 0) header("[MeshSerializer_v1.41]");
        // Nothing else opens or closes level kMesh before the end, so the whole body shares one
        // 0x3000 chunk, whose first content is a zero byte.
        if (!w.IsOpen(kMesh)) {
            w.Open(kMesh, 0x3000);
            w.U8(0);
        }
    };
    // Writes an index part with no indices (count 0 unless overridden, then a zero byte). A
    // submesh that reaches vertex data, a weight or the end without an indices line still carries
    // its index part ahead of them.
    auto finishIndices = [&]() {
        if (indicesDone) return;
        w.U32(takeCount(0));
        w.U8(0);
        indicesDone = true;
    };
    auto closeBuffer = [&]() {
        // Only a vertex buffer qualifies (vertexSize > 0), not a declaration. The count is set
        // once per geometry, so of several buffers only the first one closed sets it, with its own
        // vertex total: 'buffer 0 12' and three v lines patch 3.
        if (w.IsOpen(kPart) && vertexSize > 0 && !vertexCountSet) {
            w.PatchU32(vertexCountAt, takeCount(vertices));
            vertexCountSet = true;
        }
    };
    // Finishing indices first keeps the index part ahead of the geometry chunk. A geometry opens
    // only when none is open, so one holds every declaration and buffer until a weight or a new
    // submesh closes it.
    auto ensureGeometry = [&](std::string& why) {
        if (!w.IsOpen(kSub)) {
            why = "vertex data outside a submesh";
            return false;
        }
        finishIndices();
        if (!w.IsOpen(kGeom)) {
            w.Open(kGeom, 0x5000);
            // Points at the count placeholder just after the 6-byte geometry header.
            vertexCountAt = w.Size();
            w.U32(0);
            vertexCountSet = false;
        }
        return true;
    };

    bool ok = EachLine(spec, error, [&](const std::vector<std::string>& words, const std::string& line,
                                        std::string& why) {
        const std::string& d = words[0];
        std::vector<double> n;
        bool damageOk = true;
        if (Damage(w, words, countOverride, why, damageOk)) return damageOk;
        if (d == "header") {
            header(Rest(line, "header"));
            return true;
        }
        if (d == "link") {
            ensureMesh();
            // Must precede Open(kSub): that call closes the open geometry and part, and afterwards
            // closeBuffer would find no part and leave the count at zero.
            closeBuffer();
            w.Open(kSub, 0x6000);
            w.Text(Rest(line, "link"));
            w.CloseFrom(kSub);
            return true;
        }
        if (d == "submesh") {
            ensureMesh();
            closeBuffer();
            w.Open(kSub, 0x4000);
            w.Text("m");
            w.U8(0);
            // The next vertex line, weight or the end writes an empty index part unless an indices
            // line comes first.
            indicesDone = false;
            return true;
        }
        if (d == "indices") {
            // Accepted once per submesh and only before any vertex data or weight, since those
            // finish the index part.
            if (!w.IsOpen(kSub) || indicesDone) {
                why = "indices belong right after submesh";
                return false;
            }
            // 'indices 0,1,2' writes count 3, a zero byte, then 00 00 01 00 02 00.
            std::vector<std::string> list = Split(Rest(line, "indices"), ',');
            std::vector<uint32_t> values;
            for (const std::string& s : list) {
                uint32_t v;
                if (!Unsigned(s, v) || v > 0xFFFF) {
                    why = "not a 16-bit index: " + s;
                    return false;
                }
                values.push_back(v);
            }
            w.U32(takeCount(static_cast<uint32_t>(values.size())));
            w.U8(0);
            for (uint32_t v : values) w.U16(static_cast<uint16_t>(v));
            indicesDone = true;
            return true;
        }
        if (d == "element") {
            if (!Numbers(words, 5, n, why) || !ensureGeometry(why)) return false;
            closeBuffer();
            // A new declaration part opens unless a declaration is already the open part, so
            // consecutive element lines share one 0x5100 chunk; an open buffer is closed by it.
            if (!w.IsOpen(kPart) || vertexSize != 0) {
                w.Open(kPart, 0x5100);
                vertexSize = 0;
            }
            // Left open until the next Open at its level or above; five u16 fields give it a
            // length of 16.
            w.Open(kElement, 0x5110);
            // Each value is converted to uint16_t with its fraction dropped, so 2.7 becomes 2.
            for (double v : n) w.U16(static_cast<uint16_t>(v));
            return true;
        }
        if (d == "buffer") {
            if (!Numbers(words, 2, n, why) || !ensureGeometry(why)) return false;
            closeBuffer();
            // Opening at kPart closes any declaration or previous buffer, whose vertex count
            // closeBuffer has just patched.
            w.Open(kPart, 0x5200);
            w.U16(static_cast<uint16_t>(n[0]));
            w.U16(static_cast<uint16_t>(n[1]));
            // The nested 0x5210 header is written by hand, not through Open, so its length stays
            // the fixed value below and the vertex bytes after it are counted only by the 0x5200
            // chunk.
            w.U16(0x5210);
            w.U32(static_cast<uint32_t>(6 + 0));  // not read by the engine
            // n[1] is the byte size of every following v record; with 0, v lines are refused and
            // closeBuffer leaves the count unset.
            vertexSize = static_cast<uint32_t>(n[1]);
            vertices = 0;
            return true;
        }
        if (d == "v") {
            if (!w.IsOpen(kPart) || vertexSize == 0) {
                why = "v outside a buffer";
                return false;
            }
            std::vector<uint8_t> bytes;
            for (size_t i = 1; i < words.size(); ++i) {
                // rgba:RRGGBBAA writes its four bytes in the order written, so rgba:11223344 gives
                // 11 22 33 44; any other word becomes a little-endian float.
                if (words[i].compare(0, 5, "rgba:") == 0) {
                    uint32_t c;
                    if (words[i].size() != 13 || !Unsigned(words[i].substr(5), c, 16)) {
                        why = "bad colour " + words[i];
                        return false;
                    }
                    for (int k = 3; k >= 0; --k) bytes.push_back(static_cast<uint8_t>(c >> (8 * k)));
                    continue;
                }
                double v;
                if (!Number(words[i], v)) {
                    why = "not a number: " + words[i];
                    return false;
                }
                float f = static_cast<float>(v);
                uint32_t bits;
                std::memcpy(&bits, &f, 4);
                for (int k = 0; k < 4; ++k) bytes.push_back(static_cast<uint8_t>(bits >> (8 * k)));
            }
            // Pads with zeros or cuts to exactly the vertex size: with size 16, 'v 1 2 3' writes
            // 12 float bytes and 4 zeros, and a fifth float is dropped.
            bytes.resize(vertexSize, 0);
            for (uint8_t b : bytes) w.U8(b);
            // Counted per line, whatever its bytes, for closeBuffer's patch.
            ++vertices;
            return true;
        }
        if (d == "weight") {
            if (!Numbers(words, 3, n, why)) return false;
            if (!w.IsOpen(kSub)) {
                why = "weight outside a submesh";
                return false;
            }
            // Both must run before Open(kGeom) closes the geometry; a later vertex line then opens
            // a fresh geometry after this weight.
            finishIndices();
            closeBuffer();
            w.Open(kGeom, 0x4100);
            // A u32, a u16 and a float, so the chunk's length is 16.
            w.U32(static_cast<uint32_t>(n[0]));
            w.U16(static_cast<uint16_t>(n[1]));
            w.F32(static_cast<float>(n[2]));
            w.CloseFrom(kGeom);
            return true;
        }
        why = "unknown directive " + d;
        return false;
    });
    if (!ok) return false;
    // A submesh still open without indices gets its empty index part, then the last buffer's count
    // is patched, both before the lengths are.
    if (w.IsOpen(kSub)) finishIndices();
    closeBuffer();
    // A spec with no link or submesh line opens no mesh chunk, so an empty spec gives just the
    // header.
    if (!headerDone && w.Size() == 0) header("[MeshSerializer_v1.41]");
    // Closing at kMesh patches every open chunk's length, innermost first.
    w.CloseFrom(kMesh);
    return true;
}

// A bone or key is written and closed at once, while an animation and its track stay open until a
// chunk at their level or above opens.
bool BuildSkeleton(const std::string& spec, std::vector<uint8_t>& out, std::string& error) {
    enum { kAnim = 1, kTrack = 2, kKey = 3 };
    Writer w(out);
    bool headerDone = false;
    int64_t countOverride = -1;
    // Damage written before anything else stands in for the header.
    auto ensureHeader = [&]() {
        if (!headerDone && w.Size() == 0) {
            w.U16(0x1000);
            w.Text("[Serializer_v1.10]");
            headerDone = true;
        }
    };
    bool ok = EachLine(spec, error, [&](const std::vector<std::string>& words, const std::string& line,
                                        std::string& why) {
        const std::string& d = words[0];
        std::vector<double> n;
        bool damageOk = true;
        if (Damage(w, words, countOverride, why, damageOk)) return damageOk;
        // Written wherever it appears and may repeat; it only stops ensureHeader from adding the
        // default header.
        if (d == "header") {
            w.U16(0x1000);
            w.Text(Rest(line, "header"));
            headerDone = true;
            return true;
        }
        // Every other directive gets the default header first if nothing has been written yet.
        ensureHeader();
        if (d == "bone") {
            if (!Numbers(words, 11, n, why)) return false;
            // A u16 id then ten floats, 6 + 2 + 40 = 48 bytes; at level kAnim it closes any open
            // animation, so bones go before or between animations.
            w.Open(kAnim, 0x2000);
            w.U16(static_cast<uint16_t>(n[0]));
            for (size_t i = 1; i < n.size(); ++i) w.F32(static_cast<float>(n[i]));
            w.CloseFrom(kAnim);
            return true;
        }
        if (d == "animation") {
            double length;
            if (words.size() != 3 || !Number(words[2], length)) {
                why = "animation takes a name and a length";
                return false;
            }
            // Only the second word is the name, followed by a newline and the length as a float;
            // the chunk stays open for tracks.
            w.Open(kAnim, 0x4000);
            w.Text(words[1]);
            w.F32(static_cast<float>(length));
            return true;
        }
        if (d == "track") {
            if (!Numbers(words, 1, n, why)) return false;
            if (!w.IsOpen(kAnim)) {
                why = "track outside an animation";
                return false;
            }
            // Opening a track closes the previous track along with its keys.
            w.Open(kTrack, 0x4100);
            w.U16(static_cast<uint16_t>(n[0]));
            return true;
        }
        if (d == "key") {
            if (!Numbers(words, 11, n, why)) return false;
            if (!w.IsOpen(kTrack)) {
                why = "key outside a track";
                return false;
            }
            // Eleven floats, so each key chunk is 50 bytes long.
            w.Open(kKey, 0x4110);
            for (double v : n) w.F32(static_cast<float>(v));
            w.CloseFrom(kKey);
            return true;
        }
        why = "unknown directive " + d;
        return false;
    });
    if (!ok) return false;
    // An empty spec still gets the default header; closing at kAnim patches any open animation,
    // track and key.
    ensureHeader();
    w.CloseFrom(kAnim);
    return true;
}

}  // namespace meshfile
