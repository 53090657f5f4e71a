// libxml2 event parsing for the sprite-sheet and tile-map readers.
//
// The handler record is zeroed and given only the three element and text
// callbacks, so that libxml2 delivers plain names and attribute lists with
// entities expanded. It is marked as a plain (SAX1) record: libxml2 2.9
// treats a record marked XML_SAX2_MAGIC as namespace-aware even when its
// namespace callbacks are empty, and then reports no elements at all.
#include "kite/platform/CCSAXParser.h"

#include <libxml/parser.h>
#include <libxml/xmlmemory.h>

#include <climits>
#include <cstring>
#include <memory>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"

namespace kite {

namespace {

// The oldest libxml2 whose event interface this code was written against.
const int kLibxmlVersion = 20708;

// Any value other than XML_SAX2_MAGIC marks a record without namespaces.
const unsigned int kPlainHandlerRecord = 1;

// Parses running on this thread. A delegate may start a parse of its own
// from a callback (the tile-map reader reads an external tileset so); the
// global clean-up must wait for the outermost one, or it would pull
// libxml2's state from under the parse still running.
thread_local int t_parseDepth = 0;

}  // namespace

CCSAXParser::CCSAXParser() : m_pDelegator(nullptr) {}

CCSAXParser::~CCSAXParser() {}

bool CCSAXParser::init(const char*) { return true; }

void CCSAXParser::setDelegator(CCSAXDelegator* delegator) { m_pDelegator = delegator; }

bool CCSAXParser::parse(const char* xmlData, unsigned int dataLength) {
    if (!xmlData) return false;
    if (dataLength > static_cast<unsigned int>(INT_MAX)) {
        CCLog(kLogError, "CCSAXParser: %u bytes are more than libxml2 reads at once", dataLength);
        return false;
    }
    xmlCheckVersion(kLibxmlVersion);

    xmlSAXHandler handler;
    std::memset(&handler, 0, sizeof handler);
    handler.initialized = kPlainHandlerRecord;
    handler.startElement = &CCSAXParser::startElement;
    handler.endElement = &CCSAXParser::endElement;
    handler.characters = &CCSAXParser::textHandler;

    ++t_parseDepth;
    const int result = xmlSAXUserParseMemory(&handler, this, xmlData, static_cast<int>(dataLength));
    --t_parseDepth;
    if (result != 0) return false;
    if (t_parseDepth == 0) {
        xmlCleanupParser();
        xmlMemoryDump();
    }
    return true;
}

bool CCSAXParser::parse(const char* file) {
    if (!file) return false;
    unsigned long size = 0;
    unsigned char* data = CCFileUtils::sharedFileUtils()->getFileData(file, "rt", &size);
    bool result = false;
    if (data && size > 0) {
        if (size > static_cast<unsigned long>(INT_MAX))
            CCLog(kLogError, "CCSAXParser: %s is more than libxml2 reads at once", file);
        else
            result = parse(reinterpret_cast<const char*>(data), static_cast<unsigned int>(size));
    }
    delete[] data;
    return result;
}

void CCSAXParser::startElement(void* ctx, const unsigned char* name, const unsigned char** atts) {
    auto* parser = static_cast<CCSAXParser*>(ctx);
    if (parser->m_pDelegator)
        parser->m_pDelegator->startElement(ctx, reinterpret_cast<const char*>(name),
                                           reinterpret_cast<const char**>(atts));
}

void CCSAXParser::endElement(void* ctx, const unsigned char* name) {
    auto* parser = static_cast<CCSAXParser*>(ctx);
    if (parser->m_pDelegator) parser->m_pDelegator->endElement(ctx, reinterpret_cast<const char*>(name));
}

void CCSAXParser::textHandler(void* ctx, const unsigned char* name, int len) {
    auto* parser = static_cast<CCSAXParser*>(ctx);
    if (parser->m_pDelegator) parser->m_pDelegator->textHandler(ctx, reinterpret_cast<const char*>(name), len);
}

}  // namespace kite
