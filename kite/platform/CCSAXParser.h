// Event-driven XML reading over libxml2: start element, end element and
// character data are forwarded, in document order, to a delegate.
//
// Every parse ends with libxml2's global clean-up, so parses must not run
// on two threads at once: main thread only. A parse started from inside a
// delegate's callback leaves the clean-up to the parse around it.
#pragma once

namespace kite {

class CCSAXDelegator {
public:
    virtual ~CCSAXDelegator() {}
    // atts alternates names and values and ends with null; null when the
    // element has none. All texts are valid only during the call.
    virtual void startElement(void* ctx, const char* name, const char** atts) = 0;
    virtual void endElement(void* ctx, const char* name) = 0;
    // A run of character data, not zero-terminated; one text node may come
    // in several runs.
    virtual void textHandler(void* ctx, const char* s, int len) = 0;
};

class CCSAXParser {
public:
    CCSAXParser();
    ~CCSAXParser();

    // The encoding is ignored (libxml2 detects it).
    bool init(const char* encoding);
    void setDelegator(CCSAXDelegator* delegator);

    // True when libxml2 reports success; on malformed input the events
    // before the error stay delivered.
    bool parse(const char* xmlData, unsigned int dataLength);
    // Reads the whole file through the file utilities; false when it cannot
    // be read or is empty.
    bool parse(const char* file);

    static void startElement(void* ctx, const unsigned char* name, const unsigned char** atts);
    static void endElement(void* ctx, const unsigned char* name);
    static void textHandler(void* ctx, const unsigned char* name, int len);

private:
    CCSAXDelegator* m_pDelegator;
};

}  // namespace kite
