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
// Hostile text (chat lines, server strings) costs time and memory linear in
// its length: a tag that runs to the end of the text unclosed settles every
// tag around it at once, a tag position that failed is never parsed again,
// nesting deeper than a bound is read as text, and segments share their tag
// stacks instead of copying them.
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
    // The tags open around a segment, outermost first: an immutable stack
    // shared by every segment made while it stood, so a segment costs the
    // same however deep it sits. Indexing walks from the innermost tag.
    class AtomStack {
    public:
        AtomStack() = default;
        AtomStack(const AtomStack& other);
        AtomStack& operator=(const AtomStack& other);
        ~AtomStack();

        size_t size() const;
        bool empty() const { return m_top == nullptr; }
        const Atom& operator[](size_t index) const;
        const Atom& back() const;
        std::vector<Atom> ToVector() const;

    private:
        friend class CCMiniHtmlParser;
        struct Node;
        explicit AtomStack(Node* top);
        static void Release(Node* node);
        Node* m_top = nullptr;
    };

    struct Data {
        bool isBr = false;  // a line break; text is "<br>" or "<br/>"
        std::string text;
        AtomStack atoms;    // the tags open around this segment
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
    Data ToData(bool isBr, std::string text) const;
    void AddDataSegment(size_t index, bool isBr, std::string text);
    void ResetData();

    void PushAtom(const std::string& name);
    void PopTo(size_t depth);
    void AddAttr(const Attr& attr);

    std::string m_scratch;          // the piece last scanned
    AtomStack m_atoms;              // tags open at the scan position
    size_t m_depth = 0;             // how many
    std::vector<Data> m_datas;      // the result
    std::vector<bool> m_failedTag;  // by offset: a tag parse here failed already
    // Set when a tag's content ran to the end of the text unclosed: no tag
    // around it can close either, so they fail at once instead of scanning
    // the same text again.
    bool m_unclosedToEnd = false;
    // Times a tag met the depth bound in this parse.
    size_t m_depthHits = 0;
    const char* m_text = nullptr;   // the text being parsed
};

}  // namespace kite
