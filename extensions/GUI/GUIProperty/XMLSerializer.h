// XMLSerializer: writes an indented XML document to a text stream, one call
// per start tag, attribute, piece of text and end tag, escaping what XML
// cannot hold as it stands. The language table writes itself out with it.
//
// Layout, with an indent width of 4:
//
//   <?xml version="1.0" encoding="UTF-8"?>      no line end of its own
//   <root >                                      a tag not after text: new line
//       <words key="k" >a &amp; b</words>        text keeps the end tag on its line
//       <empty />                                nothing inside: "/>"
//   </root>
//
// The tag name and every attribute are followed by one space. A writer that
// has been misused (an attribute with no start tag open) or whose stream has
// failed writes nothing more, for good. The stream is the caller's and must
// outlive the writer; the destructor ends the last line with std::endl and
// closes no tag left open.
#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace kite {
namespace extension {

class XMLSerializer {
public:
    XMLSerializer(std::ostream& stream, unsigned long indentWidth);
    virtual ~XMLSerializer();
    XMLSerializer(const XMLSerializer&) = delete;
    XMLSerializer& operator=(const XMLSerializer&) = delete;

    XMLSerializer& openTag(const std::string& name);
    // Only while a start tag is open (after openTag, before its content);
    // anywhere else the writer fails.
    XMLSerializer& attribute(const std::string& name, const std::string& value);
    XMLSerializer& text(const std::string& value);
    // Nothing when no tag is open.
    XMLSerializer& closeTag();

    // Depth times the indent width in spaces.
    void indentLine();

    // Byte by byte: " & ' < > become their entities; in attribute values a
    // line feed also becomes a backslash and "n".
    std::string convertEntityInAttribute(const std::string& value) const;
    std::string convertEntityInText(const std::string& value) const;

    // Tags opened since construction.
    unsigned long getTagCount() const { return m_tagCount; }

private:
    // Failed sticks: a stream that recovers later does not revive the writer.
    void takeStreamState() { m_failed = m_failed || m_stream.fail(); }
    void newLine();

    std::ostream& m_stream;
    unsigned long m_indentWidth;
    uint32_t m_depth = 0;
    unsigned long m_tagCount = 0;
    std::vector<std::string> m_openTags;
    bool m_startTagOpen = false;
    bool m_textWritten = false;
    bool m_failed = false;
};

}  // namespace extension
}  // namespace kite
