// The libxml2 reading shared by the interface's XML readers (the language
// table and the layout loader): one whole document, pushed to libxml2 at
// once, its element and text events handed to the reader's functions with
// the reader's parse context.
//
// Names are local names: a prefix and its namespace are not looked at, and
// case matters. Attribute values come decoded (character and predefined
// entity references replaced) and end at their first double quote, so
// `key="a&quot;b"` reads as "a"; a missing attribute reads as "".
//
// What a hostile document can reach: no network (NONET), no file. An entity
// the document declares itself is never expanded: its reference is an
// error that ends the parse there, and what was read before it stays. An
// external DTD is not loaded, and references to its entities are skipped.
// Everything before an XML error stays delivered; the error itself is not
// reported to the caller.
//
// Main thread only, like every libxml2 parse of the engine. A reader may
// start another parse from inside its callbacks: no parse ever cleans
// libxml2's global state up, so an outer parse keeps its footing.
#pragma once

#include <cstddef>
#include <string>

namespace kite {
namespace extension {

// The attributes of one start tag, valid during the start callback only.
class GUISaxAttributes {
public:
    // libxml2's list: `count` groups of local name, prefix, URI, value
    // start and value end.
    GUISaxAttributes(const unsigned char** attributes, int count) : m_attributes(attributes), m_count(count) {}

    // The first attribute of that local name, up to its first double quote;
    // "" when there is none.
    std::string Value(const char* localName) const;

private:
    const unsigned char** m_attributes;
    int m_count;
};

struct GUISaxHandlers {
    void (*startElement)(void* context, const char* localName, const GUISaxAttributes& attributes) = nullptr;
    void (*endElement)(void* context, const char* localName) = nullptr;
    // Text arrives in pieces (each entity and every long run apart), not
    // terminated. Null: the reader takes no text, and libxml2 is given no
    // text handler.
    void (*characters)(void* context, const char* text, int length) = nullptr;
    // A processing instruction `<?target data?>` in the document's content:
    // its target and its data ("" when it has none). Null: ignored.
    void (*instruction)(void* context, const char* target, const char* data) = nullptr;
    // Asked before each element start when set: true stops the parse there
    // (libxml2's xmlStopParser), that element and everything after it
    // unread, as after an XML error.
    bool (*stopAt)(void* context, const char* localName) = nullptr;
};

// Parses the document, calling the handlers with `context` (the reader's
// own state; never looked at here). A document over 2 GiB is refused with a
// log line, as libxml2 takes its length as an int.
void GUISaxParse(const unsigned char* data, std::size_t size, const GUISaxHandlers& handlers, void* context);

}  // namespace extension
}  // namespace kite
