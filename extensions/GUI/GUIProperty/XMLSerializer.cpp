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
            case '\n':
                // An attribute value cannot keep a line feed: a reader turns it
                // into a space.
                out += inAttribute ? "\\n" : "\n";
                break;
            default: out += c; break;
        }
    }
    return out;
}

}  // namespace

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
