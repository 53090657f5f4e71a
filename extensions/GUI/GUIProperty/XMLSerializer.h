// XMLSerializer: writes an indented XML document to a text stream, one call
// per start tag, attribute, piece of text and end tag, escaping what XML
// cannot hold as it stands. The language table writes itself out with it,
// and layouts are written with it; both are read back by the interface's
// libxml2 reader (GUISaxParser.h).
//
// Layout, with an indent width of 4:
//
//   <?xml version="1.0" encoding="UTF-8"?>      no line end of its own
//   <root >                                      a tag not after text: new line
//       <words key="k" >a &amp; b</words>        text keeps the end tag on its line
//       <empty />                                nothing inside: "/>"
//   </root>
//
// Every character it writes comes back from that reader as it was: the five
// special ones as entities; in attribute values, where a reader would turn
// them into spaces, line feeds, tabs and carriage returns as character
// references (`&#10;`, `&#9;`, `&#13;`), and a carriage return in text too,
// which a reader would make a line feed.
//
// What the reader cannot give back, the writer refuses instead of writing a
// document that reads back otherwise (or not to its end): bytes XML cannot
// carry at all (control characters, NUL, invalid or overlong UTF-8,
// surrogates) anywhere; a double quote in an attribute value, where the
// reader ends the value; a name that is not an XML name without a prefix,
// or one the reader would not hand on as written (an attribute "xmlns", an
// attribute twice in one tag); and values past libxml2's limits. A refusal
// writes nothing of the refused call, says why in a log line and fails the
// writer. Callers that carry such bytes their own way (the language table's
// hex forms) keep them out first: carriableRun finds them, and
// instruction() writes a processing instruction a reader of the caller's
// own may decode.
//
// A failed writer (refused, misused by an attribute with no start tag open,
// or whose stream failed) writes nothing more, for good, and the document
// it began is incomplete: a caller writes into memory first and hands the
// text on only when isFailed() is false, so no file is left half written.
// The tag name and every attribute are followed by one space. The stream is
// the caller's and must outlive the writer; the destructor ends the last
// line with std::endl and closes no tag left open.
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
    // element (written like text). The data is written as it is; one the
    // reader would not give back as written ("?>", a carriage return or
    // leading white space in it, bytes XML cannot carry, more than
    // kMaxValueBytes) is refused, as is the target "xml" in any case.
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

    // Whether the name is written as it is: an XML name without a prefix
    // (no colon) of at most kMaxNameBytes.
    static bool isWritableName(const std::string& name);

    // libxml2 (without its huge-document option, as the interface reads)
    // stops a document at an attribute value or an instruction's data
    // longer than this, and at a longer name.
    static constexpr size_t kMaxValueBytes = 10000000;
    static constexpr size_t kMaxNameBytes = 50000;

    // Refused, misused or the stream failed: the document is incomplete.
    bool isFailed() const { return m_failed; }

    // Tags opened since construction.
    unsigned long getTagCount() const { return m_tagCount; }

private:
    // Failed sticks: a stream that recovers later does not revive the writer.
    void takeStreamState() { m_failed = m_failed || m_stream.fail(); }
    void newLine();
    // Logs why and fails the writer; `what` names the refused piece.
    void refuse(const char* what, const std::string& name, const std::string& why);

    std::ostream& m_stream;
    unsigned long m_indentWidth;
    uint32_t m_depth = 0;
    unsigned long m_tagCount = 0;
    std::vector<std::string> m_openTags;
    // The attributes of the open start tag: a second one of a name would
    // end the reader's document.
    std::vector<std::string> m_tagAttributes;
    bool m_startTagOpen = false;
    bool m_textWritten = false;
    bool m_failed = false;
};

}  // namespace extension
}  // namespace kite
