// libxml2's SAX2 interface, pushed one whole document.
//
// The handler record is zeroed and given only the element and text events;
// libxml2 then has no entity look-up of the reader's to call. What makes the
// difference is the parse's user data, which is never null here. With
// XML_PARSE_NOENT libxml2 records the document's own entity declarations
// even without entity callbacks, and when the user data is null (it then
// stands for the parser itself) it also resolves their references with its
// own default: an `<!ENTITY x SYSTEM "file:///...">` used in the text would
// deliver that file's bytes. With user data of our own, the reference is an
// undeclared entity, an error that stops the parse.
//
// NOENT itself is wanted: without it an attribute written `a&amp;b` reaches
// the callback as `a&#38;b`.
//
// libxml2's global state is initialised before each parse and never cleaned
// up: a clean-up at the end of a parse nested in another would pull the
// state from under the outer one. Other readers' clean-ups in between do no
// harm, libxml2 initialises itself again.
#include "extensions/GUI/CCControlAuxiliary/GUISaxParser.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <climits>
#include <cstring>

#include "kite/platform/CCCommon.h"

namespace kite {
namespace extension {

namespace {

// What libxml2 calls back with: the reader's handlers and its context.
struct Session {
    const GUISaxHandlers* handlers;
    void* context;
    xmlParserCtxtPtr parser;
};

void StartElement(void* user, const xmlChar* localName, const xmlChar*, const xmlChar*, int, const xmlChar**,
                  int attributeCount, int, const xmlChar** attributes) {
    const auto* session = static_cast<const Session*>(user);
    const char* name = reinterpret_cast<const char*>(localName);
    if (session->handlers->stopAt && session->handlers->stopAt(session->context, name)) {
        xmlStopParser(session->parser);
        return;
    }
    const GUISaxAttributes list(attributes, attributeCount);
    session->handlers->startElement(session->context, reinterpret_cast<const char*>(localName), list);
}

void EndElement(void* user, const xmlChar* localName, const xmlChar*, const xmlChar*) {
    const auto* session = static_cast<const Session*>(user);
    session->handlers->endElement(session->context, reinterpret_cast<const char*>(localName));
}

void Characters(void* user, const xmlChar* text, int length) {
    const auto* session = static_cast<const Session*>(user);
    session->handlers->characters(session->context, reinterpret_cast<const char*>(text), length);
}

void Instruction(void* user, const xmlChar* target, const xmlChar* data) {
    const auto* session = static_cast<const Session*>(user);
    session->handlers->instruction(session->context, target ? reinterpret_cast<const char*>(target) : "",
                                   data ? reinterpret_cast<const char*>(data) : "");
}

// Handlers the reader left out still get a function, so libxml2 delivers
// the same events whichever the reader takes.
void IgnoreStart(void*, const char*, const GUISaxAttributes&) {}
void IgnoreEnd(void*, const char*) {}

}  // namespace

std::string GUISaxAttributes::Value(const char* localName) const {
    if (!m_attributes || !localName) return std::string();
    for (int i = 0; i < m_count; ++i) {
        const unsigned char** attribute = m_attributes + 5 * i;
        if (!attribute[0] || std::strcmp(reinterpret_cast<const char*>(attribute[0]), localName) != 0) continue;
        const unsigned char* begin = attribute[3];
        const unsigned char* end = attribute[4];
        if (!begin || !end || end < begin) return std::string();
        // The value is not terminated where it ends: libxml2 points into its
        // own buffer, so a single-quoted value is followed by the markup after
        // it. Take exactly its bytes first, then cut at the double quote.
        std::string value(reinterpret_cast<const char*>(begin), static_cast<size_t>(end - begin));
        const size_t quote = value.find('"');
        if (quote != std::string::npos) value.resize(quote);
        return value;
    }
    return std::string();
}

void GUISaxParse(const unsigned char* data, std::size_t size, const GUISaxHandlers& handlers, void* context) {
    if (size > static_cast<std::size_t>(INT_MAX)) {
        CCLog(kLogError, "GUISaxParse: %zu bytes are more than libxml2 reads at once", size);
        return;
    }
    GUISaxHandlers filled = handlers;
    if (!filled.startElement) filled.startElement = &IgnoreStart;
    if (!filled.endElement) filled.endElement = &IgnoreEnd;
    Session session = {&filled, context, nullptr};

    xmlInitParser();
    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = XML_SAX2_MAGIC;
    handler.startElementNs = &StartElement;
    handler.endElementNs = &EndElement;
    if (handlers.characters) handler.characters = &Characters;
    if (handlers.instruction) handler.processingInstruction = &Instruction;

    xmlParserCtxtPtr parser = xmlCreatePushParserCtxt(&handler, &session, nullptr, 0, nullptr);
    if (!parser) {
        CCLog(kLogError, "GUISaxParse: libxml2 made no parser");
        return;
    }
    session.parser = parser;
    xmlCtxtUseOptions(parser, XML_PARSE_NOENT | XML_PARSE_NONET);
    // An empty document is still one complete chunk: libxml2 reports it as
    // such and ends.
    static const char kNothing[] = "";
    const char* bytes = data ? reinterpret_cast<const char*>(data) : kNothing;
    xmlParseChunk(parser, bytes, data ? static_cast<int>(size) : 0, 1);
    // The declarations a document makes are kept in a document libxml2 made
    // for them and leaves to whoever owns the parser.
    if (parser->myDoc) {
        xmlFreeDoc(parser->myDoc);
        parser->myDoc = nullptr;
    }
    xmlFreeParserCtxt(parser);
}

}  // namespace extension
}  // namespace kite
