/*
 * Turns an indented text spec into a CCBI byte stream, including documents whose counts, indexes
 * and bytes disagree with what follows them. Run first splits the spec into numbered Lines, then
 * reads the top-level lines and encodes the sequences, the autoplay id and the root node into a
 * body Encoder. It encodes the head only after that, because the string table is complete only
 * once the body has interned every name. NodeRecord encodes one node and recurses into its
 * children, while Cached and Field encode single values and accept "x:HEX" bytes in place of a
 * value. Each count defaults to what the spec holds, and options such as count=, seqs=, keys=,
 * regular=, extra= or children= replace the written number alone.
 */
#include "tools/ccbi/ccbi_writer.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

namespace kite {
namespace ccbi {

// For a value whose highest set bit is k, writes k zero bits, a one, then the k lower bits from
// the top, packed from each byte's low bit up and padded to a whole byte; zero is coded as one.
// Example: 5 is 101 and k is 2, so the bits are 0 0 1 0 1, and bits 2 and 4 set give the byte
// 0x14.
void Encoder::Gamma(uint64_t v) {
    if (v == 0) v = 1;
    int k = 63;
    while (k > 0 && !(v >> k)) --k;
    std::vector<bool> bits(k, false);
    bits.push_back(true);
    for (int i = k - 1; i >= 0; --i) bits.push_back(((v >> i) & 1) != 0);
    for (size_t i = 0; i < bits.size(); i += 8) {
        uint8_t b = 0;
        for (size_t j = 0; j < 8 && i + j < bits.size(); ++j)
            if (bits[i + j]) b |= static_cast<uint8_t>(1u << j);
        Byte(b);
    }
}

void Encoder::Sint(int64_t value) {
    // Maps the value to an unsigned one before coding: n >= 0 becomes 2n+1 and a negative n
    // becomes -2n, so 0, -1 and 1 become 1, 2 and 3.
    Gamma(value >= 0 ? static_cast<uint64_t>(value) * 2 + 1 : static_cast<uint64_t>(-value) * 2);
}

void Encoder::RawFloat(float value) {
    // Tag 5, then the float's four IEEE bytes, low byte first.
    Byte(5);
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 4; ++i) Byte(static_cast<uint8_t>(bits >> (8 * i)));
}

void Encoder::IntFloat(int64_t value) {
    Byte(4);
    Sint(value);
}

void Encoder::Float(float value) {
    // Picks the shortest form: tags 0 to 3 alone stand for +0, 1, -1 and 0.5, and a whole number
    // within 1e9 of zero is tag 4 with a signed code. Anything else is raw. Example: 3 becomes tag
    // 4 and Sint(3), while 2.5 becomes tag 5 and four bytes.
    if (value == 0.0f && !std::signbit(value)) Byte(0);
    else if (value == 1.0f) Byte(1);
    else if (value == -1.0f) Byte(2);
    else if (value == 0.5f) Byte(3);
    else if (value == static_cast<float>(static_cast<int32_t>(value)) && value > -1e9f && value < 1e9f)
        IntFloat(static_cast<int32_t>(value));
    else RawFloat(value);
}

void Encoder::Utf8(const std::string& text) {
    // Writes the length in two bytes, high byte first, ahead of the text.
    Byte(static_cast<uint8_t>(text.size() >> 8));
    Byte(static_cast<uint8_t>(text.size()));
    Bytes(text);
}

namespace {

// Indexed by property type number. PropertyType searches this table, and kFields, kept in the same
// order, gives each type's value fields.
const char* const kTypeNames[] = {
    "position", "size", "point", "pointlock", "scalelock", "degrees", "integer", "float", "floatvar",
    "check", "spriteframe", "texture", "byte", "color3", "color4fvar", "flip", "blendfunc", "fntfile",
    "text", "fontttf", "integerlabeled", "block", "animation", "ccbfile", "string", "blockcccontrol",
    "floatscale"};
// Each letter is one value field as Field reads it: f float, u unsigned, s signed, b bool, y byte,
// c cached string.
const char* const kFields[] = {"ffu", "ffu", "ff", "ff", "ffu", "f", "s", "f", "ff", "b", "cc", "c", "y", "yyy",
                               "ffffffff", "bb", "uu", "c", "c", "c", "s", "cu", "cc", "c", "c", "cuu", "fu"};

struct Line {
    // The spec's own line number, counted from 1, for error messages.
    int number;
    // The count of leading spaces and tabs, where a tab counts as one.
    int indent;
    std::vector<std::string> words;
};

std::vector<std::string> Split(const std::string& text, bool* ok) {
    std::vector<std::string> words;
    size_t i = 0;
    *ok = true;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        if (i >= text.size()) break;
        std::string word;
        if (text[i] == '"') {
            // A quoted word runs to the next double quote with no escapes, spaces included; a
            // missing closing quote sets *ok to false.
            size_t end = text.find('"', i + 1);
            if (end == std::string::npos) {
                *ok = false;
                return words;
            }
            // Quoted text keeps a marker so "" and "#1" stay text.
            word = "\x01" + text.substr(i + 1, end - i - 1);
            i = end + 1;
        } else {
            size_t end = i;
            while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
            word = text.substr(i, end - i);
            i = end;
        }
        words.push_back(word);
    }
    return words;
}

bool Hex(const std::string& hex, std::string* out) {
    // Appends to *out, so bytes from calls made in turn run together; an odd length or a pair that
    // is not hex fails.
    if (hex.size() % 2) return false;
    for (size_t i = 0; i < hex.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = hex.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        if (*end) return false;
        out->push_back(static_cast<char>(v));
    }
    return true;
}

class Writer {
public:
    bool Run(const std::string& spec, std::string* out, std::string* error);

private:
    // Stores the message in m_error and returns false, so a caller can return Fail's result
    // directly.
    bool Fail(const Line& line, const std::string& what) {
        std::ostringstream s;
        s << "line " << line.number << ": " << what;
        m_error = s.str();
        return false;
    }
    unsigned Intern(const std::string& text) {
        // Gives each distinct text the next index on its first use, so repeats of that text share
        // one table entry.
        auto it = m_index.find(text);
        if (it != m_index.end()) return it->second;
        m_strings.push_back(text);
        return m_index[text] = static_cast<unsigned>(m_strings.size() - 1);
    }
    static bool Option(const std::vector<std::string>& words, const std::string& key, std::string* value);
    static std::vector<std::string> Positional(const std::vector<std::string>& words, size_t from);
    bool Field(const Line& line, char kind, const std::string& token, Encoder& e);
    bool Cached(const Line& line, const std::string& token, Encoder& e);
    bool NodeRecord(size_t& at, Encoder& e);

    std::vector<Line> m_lines;
    std::vector<std::string> m_strings;
    std::map<std::string, unsigned> m_index;
    std::string m_error;
    bool m_js = false;
};

bool Writer::Option(const std::vector<std::string>& words, const std::string& key, std::string* value) {
    for (const std::string& w : words) {
        // Takes the first word of the form key=value; a quoted word starts with its marker and so
        // never matches.
        if (w.size() > key.size() && w.compare(0, key.size(), key) == 0 && w[key.size()] == '=') {
            *value = w.substr(key.size() + 1);
            return true;
        }
    }
    return false;
}

std::vector<std::string> Writer::Positional(const std::vector<std::string>& words, size_t from) {
    std::vector<std::string> out;
    for (size_t i = from; i < words.size(); ++i) {
        const std::string& w = words[i];
        const size_t eq = w.find('=');
        // A word is an option when it is lowercase letters, then '=', then a value; e.g. "key 0.5
        // 4 opt=1.5 2 2" read from word 1 gives 0.5, 4, 2, 2.
        const bool option = w[0] != '\x01' && eq != std::string::npos && eq > 0 &&
                            w.find_first_not_of("abcdefghijklmnopqrstuvwxyz") == eq;
        if (!option) out.push_back(w);
    }
    return out;
}

bool Writer::Cached(const Line& line, const std::string& token, Encoder& e) {
    if (token[0] == '\x01') {
        e.Uint(Intern(token.substr(1)));
    } else if (token[0] == '#' && token.size() > 1) {
        // "#N" writes index N as it stands, without interning, so it may point past the table.
        e.Uint(std::strtoull(token.c_str() + 1, nullptr, 10));
    } else if (token.compare(0, 2, "x:") == 0) {
        std::string bytes;
        if (!Hex(token.substr(2), &bytes)) return Fail(line, "bad hex " + token);
        e.Bytes(bytes);
    } else {
        e.Uint(Intern(token));
    }
    return true;
}

bool Writer::Field(const Line& line, char kind, const std::string& token, Encoder& e) {
    if (token.compare(0, 2, "x:") == 0) {
        std::string bytes;
        if (!Hex(token.substr(2), &bytes)) return Fail(line, "bad hex " + token);
        e.Bytes(bytes);
        return true;
    }
    if (kind == 'c') return Cached(line, token, e);
    // Only a cached field keeps the quote marker, which Cached needs to tell quoted text apart
    // from "#N" or "x:".
    const std::string t = token[0] == '\x01' ? token.substr(1) : token;
    switch (kind) {
        case 'f':
            // "f:" forces the raw form and "i:" forces the integer form; otherwise Float picks the
            // form.
            if (t.compare(0, 2, "f:") == 0) e.RawFloat(std::strtof(t.c_str() + 2, nullptr));
            else if (t.compare(0, 2, "i:") == 0) e.IntFloat(std::strtoll(t.c_str() + 2, nullptr, 10));
            else e.Float(std::strtof(t.c_str(), nullptr));
            return true;
        case 'u': e.Uint(std::strtoull(t.c_str(), nullptr, 10)); return true;
        case 's': e.Sint(std::strtoll(t.c_str(), nullptr, 10)); return true;
        case 'b': e.Bool(t == "1" || t == "true"); return true;
        // Keeps only the low eight bits, e.g. 300 becomes 44.
        case 'y': e.Byte(static_cast<uint8_t>(std::strtoul(t.c_str(), nullptr, 10))); return true;
        default: return Fail(line, "unknown field kind");
    }
}

bool Writer::NodeRecord(size_t& at, Encoder& e) {
    const Line& head = m_lines[at];
    if (head.words.size() < 2) return Fail(head, "node needs a class");
    const std::vector<std::string>& w = head.words;
    std::string value;
    Cached(head, w[1], e);
    // In js mode the controller name follows the class; without controller=, the bare marker makes
    // Cached intern empty text.
    if (m_js) Cached(head, Option(w, "controller", &value) ? value : std::string("\x01"), e);
    if (Option(w, "member", &value)) {
        const size_t colon = value.find(':');
        // e.g. member=1:owner writes 1 and then "owner"; kind 0 writes no name.
        const uint64_t kind = std::strtoull(value.c_str(), nullptr, 10);
        e.Uint(kind);
        if (kind != 0) Cached(head, colon == std::string::npos ? std::string("\x01") : value.substr(colon + 1), e);
    } else {
        e.Uint(0);
    }

    // The body: lines indented deeper than the node line, up to the next
    // line at its depth or shallower.
    const int depth = head.indent;
    size_t end = at + 1;
    while (end < m_lines.size() && m_lines[end].indent > depth) ++end;
    // The shallowest indent among the body lines is the item level; deeper lines belong to those
    // items, as keys under an animate or a child's own body.
    int bodyIndent = -1;
    for (size_t i = at + 1; i < end; ++i)
        if (bodyIndent < 0 || m_lines[i].indent < bodyIndent) bodyIndent = m_lines[i].indent;

    // Timelines, grouped by sequence id in order of first appearance.
    std::vector<uint64_t> seqOrder;
    std::map<uint64_t, std::vector<size_t>> seqProps;
    std::vector<size_t> props, extras, children, raws;
    for (size_t i = at + 1; i < end; ++i) {
        const Line& l = m_lines[i];
        if (l.indent != bodyIndent) continue;
        const std::string& word = l.words[0];
        if (word == "animate") {
            if (l.words.size() < 4) return Fail(l, "animate SEQ NAME TYPE");
            const uint64_t seq = std::strtoull(l.words[1].c_str(), nullptr, 10);
            if (!seqProps.count(seq)) seqOrder.push_back(seq);
            seqProps[seq].push_back(i);
        } else if (word == "prop") {
            props.push_back(i);
        } else if (word == "extra") {
            extras.push_back(i);
        } else if (word == "node") {
            children.push_back(i);
        } else if (word == "raw") {
            raws.push_back(i);
        } else {
            return Fail(l, "unknown line '" + word + "'");
        }
    }

    // seqs= changes only the count written, not the groups that follow, so the count can claim
    // more or fewer groups than exist.
    e.Uint(Option(w, "seqs", &value) ? std::strtoull(value.c_str(), nullptr, 10) : seqOrder.size());
    for (uint64_t seq : seqOrder) {
        e.Uint(seq);
        e.Uint(seqProps[seq].size());
        for (size_t i : seqProps[seq]) {
            const Line& l = m_lines[i];
            Cached(l, l.words[2], e);
            const int type = PropertyType(l.words[3]);
            if (type < 0) return Fail(l, "unknown type " + l.words[3]);
            e.Uint(static_cast<uint64_t>(type));
            std::vector<size_t> keys;
            // Keys are the "key" lines among those indented deeper than the animate line, up to
            // the first line that is not deeper.
            for (size_t k = i + 1; k < end && m_lines[k].indent > l.indent; ++k)
                if (m_lines[k].words[0] == "key") keys.push_back(k);
            e.Uint(Option(l.words, "keys", &value) ? std::strtoull(value.c_str(), nullptr, 10) : keys.size());
            for (size_t k : keys) {
                const Line& kl = m_lines[k];
                std::vector<std::string> pos = Positional(kl.words, 1);
                if (pos.size() < 2) return Fail(kl, "key TIME EASING VALUE...");
                if (!Field(kl, 'f', pos[0], e)) return false;
                const uint64_t easing = std::strtoull(pos[1].c_str(), nullptr, 10);
                e.Uint(easing);
                // Easings 2 to 7 carry one extra float, taken from opt= or 0. Example: "key 0.5 4
                // opt=1.5 2 2" on a scalelock writes tag 3, easing 4, raw 1.5, then 2 and 2 as
                // tag-4 integers.
                if (easing >= 2 && easing <= 7)
                    if (!Field(kl, 'f', Option(kl.words, "opt", &value) ? value : "0", e)) return false;
                const std::string fields = KeyframeFields(type);
                if (pos.size() - 2 != fields.size()) return Fail(kl, "keyframe wants " + fields);
                for (size_t f = 0; f < fields.size(); ++f)
                    if (!Field(kl, fields[f], pos[2 + f], e)) return false;
            }
        }
    }

    // Both counts come before any property; the regular properties follow, then the extras, each
    // as type, name, platform byte and fields.
    e.Uint(Option(w, "regular", &value) ? std::strtoull(value.c_str(), nullptr, 10) : props.size());
    e.Uint(Option(w, "extra", &value) ? std::strtoull(value.c_str(), nullptr, 10) : extras.size());
    for (const std::vector<size_t>* list : {&props, &extras}) {
        for (size_t i : *list) {
            const Line& l = m_lines[i];
            std::vector<std::string> pos = Positional(l.words, 1);
            if (pos.size() < 2) return Fail(l, "prop TYPE NAME VALUE...");
            const int type = PropertyType(pos[0]);
            if (type < 0) return Fail(l, "unknown type " + pos[0]);
            e.Uint(static_cast<uint64_t>(type));
            Cached(l, pos[1], e);
            e.Byte(static_cast<uint8_t>(Option(l.words, "platform", &value) ? std::strtoul(value.c_str(), nullptr, 10)
                                                                           : 0));
            const std::string fields = PropertyFields(type);
            // A numeric type past the named ones, such as 27, has no fields, so its line takes
            // only TYPE and NAME.
            if (pos.size() - 2 != fields.size()) return Fail(l, "property wants " + std::string(fields));
            for (size_t f = 0; f < fields.size(); ++f)
                if (!Field(l, fields[f], pos[2 + f], e)) return false;
        }
    }
    // Raw bytes are written after the properties and before the child count.
    for (size_t i : raws) {
        std::string bytes;
        if (m_lines[i].words.size() != 2 || !Hex(m_lines[i].words[1], &bytes)) return Fail(m_lines[i], "raw HEX");
        e.Bytes(bytes);
    }

    e.Uint(Option(w, "children", &value) ? std::strtoull(value.c_str(), nullptr, 10) : children.size());
    for (size_t i : children) {
        // Works on a copy, since NodeRecord moves its index to the end of the body it read.
        size_t child = i;
        if (!NodeRecord(child, e)) return false;
    }
    // Moves the caller past this whole body, the children's lines included.
    at = end;
    return true;
}

bool Writer::Run(const std::string& spec, std::string* out, std::string* error) {
    std::istringstream in(spec);
    std::string text;
    int number = 0;
    while (std::getline(in, text)) {
        ++number;
        // Strips a carriage return, so a spec with CRLF line ends reads the same.
        if (!text.empty() && text.back() == '\r') text.pop_back();
        size_t indent = 0;
        while (indent < text.size() && (text[indent] == ' ' || text[indent] == '\t')) ++indent;
        // Blank lines and lines whose first non-blank character is '#' get no Line, though the
        // numbering still counts them.
        if (indent == text.size() || text[indent] == '#') continue;
        bool ok = true;
        Line line{number, static_cast<int>(indent), Split(text, &ok)};
        if (!ok) {
            *error = "line " + std::to_string(number) + ": unclosed quote";
            return false;
        }
        m_lines.push_back(line);
    }

    bool js = false;
    uint64_t version = 4;
    std::string magic = "ibcc";
    std::string value;
    Encoder body;
    std::vector<std::string> preset;
    bool stringCountLie = false;
    uint64_t stringCount = 0;
    bool seqCountLie = false;
    uint64_t seqCount = 0;
    std::vector<size_t> sequences;
    int64_t autoplay = -1;
    size_t root = m_lines.size();
    std::string tail;
    for (size_t i = 0; i < m_lines.size(); ++i) {
        const Line& l = m_lines[i];
        // Reads only top-level lines here; deeper lines are node bodies, and NodeRecord reads
        // those.
        if (l.indent != 0) continue;
        const std::string& word = l.words[0];
        if (word == "ccbi") {
            for (size_t k = 1; k < l.words.size(); ++k)
                if (l.words[k] == "js") js = true;
            if (Option(l.words, "version", &value)) version = std::strtoull(value.c_str(), nullptr, 10);
            if (Option(l.words, "magic", &value)) {
                magic.clear();
                // The comma expression records the message, copies it to *error and returns false.
                if (!Hex(value, &magic)) return Fail(l, "bad magic"), *error = m_error, false;
            }
        } else if (word == "strings") {
            if (Option(l.words, "count", &value)) {
                stringCountLie = true;
                stringCount = std::strtoull(value.c_str(), nullptr, 10);
            }
            // Preset strings are held back and interned below before anything else interns, so
            // they take indexes 0, 1 and onward in their order.
            for (const std::string& s : Positional(l.words, 1)) preset.push_back(s[0] == '\x01' ? s.substr(1) : s);
        } else if (word == "sequence") {
            sequences.push_back(i);
        } else if (word == "sequences") {
            if (Option(l.words, "count", &value)) {
                seqCountLie = true;
                seqCount = std::strtoull(value.c_str(), nullptr, 10);
            }
        } else if (word == "autoplay") {
            autoplay = l.words.size() > 1 ? std::strtoll(l.words[1].c_str(), nullptr, 10) : -1;
        } else if (word == "node") {
            if (root != m_lines.size()) return Fail(l, "a document has one root"), *error = m_error, false;
            root = i;
        } else if (word == "raw") {
            // Each raw line appends to tail, which is written after the root node.
            if (l.words.size() != 2 || !Hex(l.words[1], &tail)) return Fail(l, "raw HEX"), *error = m_error, false;
        } else {
            return Fail(l, "unknown line '" + word + "'"), *error = m_error, false;
        }
    }
    // Must run before the body is encoded, since Cached interns as it goes.
    for (const std::string& s : preset) Intern(s);
    // Set before NodeRecord runs, because NodeRecord reads it to decide on the controller field.
    m_js = js;

    body.Uint(seqCountLie ? seqCount : sequences.size());
    for (size_t i : sequences) {
        const Line& l = m_lines[i];
        if (l.words.size() < 2) return Fail(l, "sequence NAME"), *error = m_error, false;
        // Each sequence is written as duration, name, id (0 by default) and chained id (-1 by
        // default).
        body.Float(Option(l.words, "duration", &value) ? std::strtof(value.c_str(), nullptr) : 0.0f);
        Cached(l, l.words[1], body);
        body.Uint(Option(l.words, "id", &value) ? std::strtoull(value.c_str(), nullptr, 10) : 0);
        body.Sint(Option(l.words, "chained", &value) ? std::strtoll(value.c_str(), nullptr, 10) : -1);
    }
    body.Sint(autoplay);
    // With no node line, the body ends after the autoplay id and any raw tail.
    if (root != m_lines.size()) {
        size_t at = root;
        if (!NodeRecord(at, body)) {
            *error = m_error;
            return false;
        }
    }
    body.Bytes(tail);

    Encoder head;
    head.Bytes(magic);
    head.Uint(version);
    head.Bool(js);
    head.Uint(stringCountLie ? stringCount : m_strings.size());
    for (const std::string& s : m_strings) head.Utf8(s);
    *out = head.bytes() + body.bytes();
    return true;
}

}  // namespace

// Any type outside 0 to 26 has no fields.
const char* PropertyFields(int type) { return type >= 0 && type < 27 ? kFields[type] : ""; }

const char* KeyframeFields(int type) {
    // Only these types take keyframe values; a key of any other type writes only its time, its
    // easing and any easing option.
    switch (type) {
        case 0:
        case 4: return "ff";
        case 5: return "f";
        case 9: return "b";
        case 10: return "cc";
        case 12: return "y";
        case 13: return "yyy";
        default: return "";
    }
}

int PropertyType(const std::string& name) {
    for (int i = 0; i < 27; ++i)
        if (name == kTypeNames[i]) return i;
    // A name made of digits alone is taken as the type number itself, so numbers past the 27 named
    // types can be written.
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
        return static_cast<int>(std::strtol(name.c_str(), nullptr, 10));
    return -1;
}

bool WriteDocument(const std::string& spec, std::string* out, std::string* error) {
    // Uses a fresh Writer for each call, so no lines or strings carry over; *out is set only when
    // the spec is written in full.
    Writer writer;
    return writer.Run(spec, out, error);
}

}  // namespace ccbi
}  // namespace kite
