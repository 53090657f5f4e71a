/*
 * Writes XML one piece per call, checking each piece against what a libxml2 reader would give back
 * and refusing it otherwise. Each of openTag, attribute, text, instruction and closeTag returns at
 * once while m_failed is set; otherwise it validates, writes, then calls takeStreamState, so one
 * refusal or stream failure stops all later output. Validation rests on XmlChar, which decodes one
 * UTF-8 character; carriableRun and isWritableName walk a string with it, and UncarriedBytes and
 * Shown turn a failure into log text. Layout rests on two flags: m_startTagOpen means the last
 * start tag still lacks its '>', and m_textWritten means content went inline, so the next tag or
 * end tag stays on that line.
 */
#include "extensions/GUI/GUIProperty/XMLSerializer.h"

#include <algorithm>
#include <cstdio>

#include "kite/platform/CCCommon.h"

namespace kite {
namespace extension {

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// Builds a copy, reserving the input size as a floor that each escaped byte grows past: "a<b"
// becomes "a&lt;b", 6 bytes from 3. Bytes of 0x80 and up pass through unchanged, so multibyte
// UTF-8 stays whole.
std::string Escape(const std::string& value, bool inAttribute) {
    std::string out;
    out.reserve(value.size());
    for (const char c : value) {
        switch (c) {
            case '"': out += "&quot;"; break;
            case '&': out += "&amp;"; break;
            case '\'': out += "&apos;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            // A reader turns these into spaces in an attribute value, and a
            // carriage return into a line feed anywhere; a reference survives.
            case '\n': out += inAttribute ? "&#10;" : "\n"; break;
            case '\t': out += inAttribute ? "&#9;" : "\t"; break;
            case '\r': out += "&#13;"; break;
            default: out += c; break;
        }
    }
    return out;
}

// The length of the UTF-8 character XML allows at `p`, 0 for none; its code
// point in `*code`.
size_t XmlChar(const unsigned char* p, size_t left, uint32_t* code) {
    const unsigned char c = p[0];
    *code = c;
    // Below 0x80 one byte is a whole character; control bytes other than tab, line feed and
    // carriage return give 0, NUL included, while 0x7F passes.
    if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
    size_t length;
    uint32_t value;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        value = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        value = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        value = c & 0x07u;
    } else {
        return 0;  // a continuation byte, an overlong lead, or past U+10FFFF
    }
    if (left < length) return 0;
    // Each continuation byte must be 10xxxxxx and adds six bits: C3 A9 starts with value 0x03 and
    // gives 0x03 << 6 | 0x29 = 0xE9.
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        value = value << 6 | (p[i] & 0x3Fu);
    }
    // Indexed by length, the smallest code point that needs that many bytes; a smaller value is
    // overlong, so E0 80 80, which decodes to 0, is under 0x800 and refused.
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (value < least[length] || value > 0x10FFFF) return 0;
    if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF) return 0;
    *code = value;
    return length;
}

// XML's name characters (of the fifth edition, which libxml2 reads by
// default), without the colon: a prefix would leave the reader only the
// part after it.
bool IsNameStart(uint32_t c) {
    return (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6) ||
           (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D) ||
           (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F) ||
           (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF) ||
           (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool IsNameChar(uint32_t c) {
    // Digits, '-', '.', U+00B7 and combining marks may follow the first character but never start
    // a name: "a-1" passes, "1a" and "-a" do not.
    return IsNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 ||
           (c >= 0x300 && c <= 0x36F) || (c >= 0x203F && c <= 0x2040);
}

// A hostile text in a log line: at most 40 bytes, each byte outside
// printable ASCII (and the double quote) as \xNN.
std::string Shown(const std::string& text) {
    const size_t shown = std::min<size_t>(text.size(), 40);
    std::string out;
    for (size_t i = 0; i < shown; ++i) {
        const auto b = static_cast<unsigned char>(text[i]);
        if (b >= 0x20 && b < 0x7F && b != '"' && b != '\\') {
            out += static_cast<char>(b);
        } else {
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
            out += escaped;
        }
    }
    // A 45-byte text shows its first 40 bytes, escaped, then "...".
    if (shown < text.size()) out += "...";
    return out;
}

// Why the reader would not give the text back as written, "" when it would.
std::string UncarriedBytes(const std::string& text) {
    // carriableRun stops at the first byte that starts no allowed character, so run is that byte's
    // index: for "a" then byte 0x01 it is 1, and the reason reads "byte 1 (0x01) starts no
    // character XML carries".
    const size_t run = XMLSerializer::carriableRun(text, 0);
    if (run == text.size()) return std::string();
    char why[96];
    std::snprintf(why, sizeof why, "byte %zu (0x%02X) starts no character XML carries", run,
                  static_cast<unsigned char>(text[run]));
    return why;
}

std::string TooLong(size_t size, size_t most) {
    return std::to_string(size) + " bytes are more than the reader takes (" + std::to_string(most) + ")";
}

}  // namespace

// Walks whole characters from `at` and stops at the first that fails; an `at` at or past the end
// gives 0, as does a character cut off by the end.
size_t XMLSerializer::carriableRun(const std::string& value, size_t at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    size_t end = at;
    uint32_t code;
    while (end < value.size()) {
        const size_t n = XmlChar(bytes + end, value.size() - end, &code);
        if (n == 0) break;
        end += n;
    }
    return end - at;
}

bool XMLSerializer::isWritableName(const std::string& name) {
    if (name.empty() || name.size() > kMaxNameBytes) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(name.data());
    for (size_t at = 0; at < name.size();) {
        uint32_t code;
        const size_t n = XmlChar(bytes + at, name.size() - at, &code);
        // The first character must be a name start and every later one a name character; a colon
        // fails both tests, which keeps prefixes out.
        if (n == 0 || !(at == 0 ? IsNameStart(code) : IsNameChar(code))) return false;
        at += n;
    }
    return true;
}

// The name goes through Shown because it may hold the very bytes being refused (for text() it is
// the whole value); m_failed then makes every later call return at once.
void XMLSerializer::refuse(const char* what, const std::string& name, const std::string& why) {
    CCLog(kLogWarning, "XMLSerializer: %s \"%s\" refused: %s; the document stops here", what, Shown(name).c_str(),
          why.c_str());
    m_failed = true;
}

XMLSerializer::XMLSerializer(std::ostream& stream, unsigned long indentWidth)
    : m_stream(stream), m_indentWidth(indentWidth) {
    m_stream << kDeclaration;
    takeStreamState();
}

// Runs even for a failed writer and closes no open tag, so an abandoned document still gets its
// final line end but stays incomplete.
XMLSerializer::~XMLSerializer() { m_stream << std::endl; }

void XMLSerializer::indentLine() {
    // Written in pieces: a large width must not become one large allocation.
    static const char kSpaces[] = "                                ";
    const unsigned long long piece = sizeof kSpaces - 1;
    // Taken in unsigned long long so a 32-bit depth times the width cannot wrap; depth 2 at width
    // 100 gives 200 spaces, written piece by piece until done or the stream fails.
    unsigned long long left = static_cast<unsigned long long>(m_depth) * m_indentWidth;
    while (left > 0 && m_stream.good()) {
        const unsigned long long n = left < piece ? left : piece;
        m_stream.write(kSpaces, static_cast<std::streamsize>(n));
        left -= n;
    }
    takeStreamState();
}

void XMLSerializer::newLine() {
    m_stream << '\n';
    indentLine();
}

XMLSerializer& XMLSerializer::openTag(const std::string& name) {
    if (m_failed) return *this;
    if (!isWritableName(name)) {
        refuse("element", name, "not an XML name without a prefix");
        return *this;
    }
    ++m_tagCount;
    if (m_startTagOpen) m_stream << '>';
    // After inline text or an instruction the child stays on that line; otherwise newLine indents
    // by the tags already open, since m_depth is raised only below: a child of the root gets 1 × 4
    // = 4 spaces at width 4.
    if (!m_textWritten) newLine();
    m_stream << '<' << name << ' ';
    m_openTags.push_back(name);
    m_tagAttributes.clear();
    ++m_depth;
    m_startTagOpen = true;
    m_textWritten = false;
    takeStreamState();
    return *this;
}

XMLSerializer& XMLSerializer::attribute(const std::string& name, const std::string& value) {
    if (m_failed) return *this;
    // After text, an instruction or closeTag no start tag is open, and a late attribute fails the
    // writer rather than landing in content.
    if (!m_startTagOpen) {
        refuse("attribute", name, "no start tag is open");
        return *this;
    }
    std::string why;
    // Checks run in this order and the first that fails supplies the logged reason; the value is
    // escaped only once all of them pass.
    if (!isWritableName(name)) {
        why = "not an XML name without a prefix";
    } else if (name == "xmlns") {
        why = "a namespace declaration to the reader, not an attribute";
    } else if (std::find(m_tagAttributes.begin(), m_tagAttributes.end(), name) != m_tagAttributes.end()) {
        why = "already written in this tag";
    } else if (value.find('"') != std::string::npos) {
        why = "its value holds a double quote (byte " + std::to_string(value.find('"')) +
              "), where the reader ends the value";
    } else if (value.size() > kMaxValueBytes) {
        why = "its value's " + TooLong(value.size(), kMaxValueBytes);
    } else {
        why = UncarriedBytes(value);
        if (!why.empty()) why = "its value's " + why;
    }
    if (!why.empty()) {
        refuse(("attribute of <" + Shown(m_openTags.back()) + ">").c_str(), name, why);
        return *this;
    }
    m_tagAttributes.push_back(name);
    m_stream << name << "=\"" << convertEntityInAttribute(value) << "\" ";
    m_textWritten = false;
    takeStreamState();
    return *this;
}

XMLSerializer& XMLSerializer::text(const std::string& value) {
    if (m_failed) return *this;
    const std::string why = UncarriedBytes(value);
    if (!why.empty()) {
        refuse("text", value, why);
        return *this;
    }
    if (m_startTagOpen) {
        m_stream << '>';
        m_startTagOpen = false;
    }
    m_stream << convertEntityInText(value);
    // Set even for an empty value, so openTag("a"), text("") and closeTag() write "<a ></a>", not
    // "<a />".
    m_textWritten = true;
    takeStreamState();
    return *this;
}

XMLSerializer& XMLSerializer::instruction(const std::string& target, const std::string& data) {
    if (m_failed) return *this;
    std::string why;
    std::string lower = target;
    // Lowercases ASCII letters only, so the reserved-target test catches "XML", "Xml" and any
    // other casing of it.
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    if (!isWritableName(target)) {
        why = "not an XML name without a prefix";
    } else if (lower == "xml") {
        why = "the target is reserved";
    } else if (data.find("?>") != std::string::npos) {
        why = "its data holds \"?>\", which ends it";
    } else if (data.find('\r') != std::string::npos) {
        why = "its data holds a carriage return, which the reader makes a line feed";
    } else if (!data.empty() && (data[0] == ' ' || data[0] == '\t' || data[0] == '\n')) {
        why = "its data starts with white space, which the reader skips";
    } else if (data.size() > kMaxValueBytes) {
        why = "its data's " + TooLong(data.size(), kMaxValueBytes);
    } else {
        why = UncarriedBytes(data);
        if (!why.empty()) why = "its data's " + why;
    }
    if (!why.empty()) {
        refuse("instruction", target, why);
        return *this;
    }
    if (m_startTagOpen) {
        m_stream << '>';
        m_startTagOpen = false;
    }
    m_stream << "<?" << target;
    if (!data.empty()) m_stream << ' ' << data;
    m_stream << "?>";
    // Marked like text, so a following tag or end tag stays on the instruction's line.
    m_textWritten = true;
    takeStreamState();
    return *this;
}

XMLSerializer& XMLSerializer::closeTag() {
    if (m_failed || m_openTags.empty()) return *this;
    // Depth drops before any line is started so an end tag on its own line lines up with its start
    // tag: closing the root goes from 1 to 0 and is not indented.
    --m_depth;
    if (m_startTagOpen) {
        // Nothing inside: the space left after the name or last attribute gives "<empty />".
        m_stream << "/>";
    } else if (m_textWritten) {
        m_stream << "</" << m_openTags.back() << '>';
    } else {
        newLine();
        m_stream << "</" << m_openTags.back() << '>';
    }
    m_openTags.pop_back();
    m_startTagOpen = false;
    m_textWritten = false;
    takeStreamState();
    return *this;
}

std::string XMLSerializer::convertEntityInAttribute(const std::string& value) const { return Escape(value, true); }

std::string XMLSerializer::convertEntityInText(const std::string& value) const { return Escape(value, false); }

}  // namespace extension
}  // namespace kite
