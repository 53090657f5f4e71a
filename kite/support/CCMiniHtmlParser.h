// A small markup parser for rich text: turns "a<b x='1'>b</b><br>c" into a
// flat list of segments, each a piece of text or a line break together with
// the tags (and their attributes) open around it, outermost first.
//
// Syntax: tag and attribute names are runs of ASCII letters and underscores;
// attribute values are quoted with ' or " (a quote preceded by a backslash
// does not close, and the backslash stays in the value); a tag either holds
// content and closes with "</name>" (the name is not checked) or closes
// itself with "/>". "<br>" and "<br/>" are line breaks wherever they stand,
// attribute values included. There are no character entities. A tag that is
// invalid or never closed stays in the text as ordinary characters; the
// segments its content already produced stay too. Only the line break has a
// meaning here; the rich text label gives the other tags theirs.
//
// One parser holds one result at a time; main thread.
#pragma once

#include <string>
#include <vector>

namespace kite {

class CCMiniHtmlParser {
public:
    struct Attr {
        std::string name;
        std::string value;  // without quotes; escape backslashes remain
    };
    struct Atom {
        std::string name;
        std::vector<Attr> attrs;  // in the order written
    };
    struct Data {
        bool isBr = false;        // a line break; text is "<br>" or "<br/>"
        std::string text;
        std::vector<Atom> atoms;  // the tags open around this segment
    };

    CCMiniHtmlParser();

    // Parses a zero-terminated text. The result stays valid until the next
    // Parse or the parser's destruction.
    const std::vector<Data>& Parse(const char* text);

private:
    const char* DataParse(const char* p, const char* endMark, bool tagMode);
    const char* AtomParse(const char* p);
    static const char* AtomNameParse(const char* p, std::string* name);
    static const char* AttrNameParse(const char* p, std::string* name);
    void Str(const char* begin, const char* end);
    Data ToData(bool isBr, const std::string& text) const;
    void AddDataSegment(size_t index, bool isBr, const std::string& text);
    void ResetData();

    std::string m_scratch;          // the piece last scanned
    std::vector<Atom> m_atoms;      // tags open at the scan position
    std::vector<Data> m_datas;      // the result
    std::vector<bool> m_failedTag;  // by offset: a tag parse here failed already
    const char* m_text = nullptr;   // the text being parsed
};

}  // namespace kite
