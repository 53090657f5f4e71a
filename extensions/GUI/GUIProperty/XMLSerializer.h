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
// Every character is written so that an XML reader gives it back: the five
// special ones as entities; in attribute values, where a reader would turn
// them into spaces, line feeds, tabs and carriage returns as character
// references (`&#10;`, `&#9;`, `&#13;`), and a carriage return in text too,
// which a reader would make a line feed. Bytes that XML cannot carry at all
// (control characters, invalid UTF-8) are the caller's to keep out or to
// carry another way: carriableRun finds them, and instruction() writes a
// processing instruction a reader of the caller's own may decode.
//
// The tag name and every attribute are followed by one space. A writer that
// has been misused (an attribute with no start tag open) or whose stream has
// failed writes nothing more, for good. The stream is the caller's and must
// outlive the writer; the destructor ends the last line with std::endl and
// closes no tag left open.
#pragma once

#include <cstddef>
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
    // A processing instruction `<?target data?>` as content of the open
    // element (written like text). The data is written as it is: the caller
    // keeps "?>" and bytes XML cannot carry out of it.
    XMLSerializer& instruction(const std::string& target, const std::string& data);

    // Depth times the indent width in spaces.
    void indentLine();

    // Byte by byte: " & ' < > become their entities; in attribute values a
    // line feed, a tab and a carriage return become character references,
    // in text a carriage return does.
    std::string convertEntityInAttribute(const std::string& value) const;
    std::string convertEntityInText(const std::string& value) const;

    // The number of bytes from `at` on that XML can carry: whole UTF-8
    // characters that XML 1.0 allows (tab, line feed, carriage return, and
    // U+0020 up, but for surrogates, U+FFFE and U+FFFF). 0 when the byte at
    // `at` starts no such character.
    static size_t carriableRun(const std::string& value, size_t at);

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
