#include "extensions/GUI/GUIProperty/XMLSerializer.h"

namespace kite {
namespace extension {

namespace {

const char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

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

// The length of the UTF-8 character XML allows at `p`, 0 for none.
size_t XmlCharLength(const unsigned char* p, size_t left) {
    const unsigned char c = p[0];
    if (c < 0x80) return c >= 0x20 || c == '\t' || c == '\n' || c == '\r' ? 1 : 0;
    size_t length;
    uint32_t code;
    if (c >= 0xC2 && c <= 0xDF) {
        length = 2;
        code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
        length = 3;
        code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
        length = 4;
        code = c & 0x07u;
    } else {
        return 0;  // a continuation byte, an overlong lead, or past U+10FFFF
    }
    if (left < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((p[i] & 0xC0) != 0x80) return 0;
        code = code << 6 | (p[i] & 0x3Fu);
    }
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (code < least[length] || code > 0x10FFFF) return 0;
    if ((code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFE || code == 0xFFFF) return 0;
    return length;
}

}  // namespace

size_t XMLSerializer::carriableRun(const std::string& value, size_t at) {
    const auto* bytes = reinterpret_cast<const unsigned char*>(value.data());
    size_t end = at;
    while (end < value.size()) {
        const size_t n = XmlCharLength(bytes + end, value.size() - end);
        if (n == 0) break;
        end += n;
    }
    return end - at;
}

XMLSerializer::XMLSerializer(std::ostream& stream, unsigned long indentWidth)
    : m_stream(stream), m_indentWidth(indentWidth) {
    m_stream << kDeclaration;
    takeStreamState();
}

XMLSerializer::~XMLSerializer() { m_stream << std::endl; }

void XMLSerializer::indentLine() {
    // Written in pieces: a large width must not become one large allocation.
    static const char kSpaces[] = "                                ";
    const unsigned long long piece = sizeof kSpaces - 1;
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
    ++m_tagCount;
    if (m_startTagOpen) m_stream << '>';
    if (!m_textWritten) newLine();
    m_stream << '<' << name << ' ';
    m_openTags.push_back(name);
    ++m_depth;
    m_startTagOpen = true;
    m_textWritten = false;
    takeStreamState();
    return *this;
}

XMLSerializer& XMLSerializer::attribute(const std::string& name, const std::string& value) {
    if (m_failed) return *this;
    if (!m_startTagOpen) {
        m_failed = true;
        return *this;
    }
    m_stream << name << "=\"" << convertEntityInAttribute(value) << "\" ";
    m_textWritten = false;
    takeStreamState();
    return *this;
}

XMLSerializer& XMLSerializer::text(const std::string& value) {
    if (m_failed) return *this;
    if (m_startTagOpen) {
        m_stream << '>';
        m_startTagOpen = false;
    }
    m_stream << convertEntityInText(value);
    m_textWritten = true;
    takeStreamState();
    return *this;
}

XMLSerializer& XMLSerializer::instruction(const std::string& target, const std::string& data) {
    if (m_failed) return *this;
    if (m_startTagOpen) {
        m_stream << '>';
        m_startTagOpen = false;
    }
    m_stream << "<?" << target;
    if (!data.empty()) m_stream << ' ' << data;
    m_stream << "?>";
    m_textWritten = true;
    takeStreamState();
    return *this;
}

XMLSerializer& XMLSerializer::closeTag() {
    if (m_failed || m_openTags.empty()) return *this;
    --m_depth;
    if (m_startTagOpen) {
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
