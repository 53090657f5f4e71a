// User defaults over a libxml2 document; see CCUserDefault.h.
#include "kite/support/CCUserDefault.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"

namespace kite {

namespace {

const char kRootName[] = "userDefaultRoot";
const char kFileName[] = "UserDefault.xml";
// Settings are a few short texts; a file far beyond that is not read.
const std::streamoff kMaxFileBytes = CCUserDefault::kMaxFileBytes;

// The in-memory store; null while no document is loaded.
xmlDocPtr g_sharedDoc = nullptr;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

// The length of the character at `at` when XML text may hold it, else 0:
// bad UTF-8, overlong and surrogate forms, control characters other than
// tab and line ends, U+FFFE and U+FFFF.
size_t XmlCharLength(const unsigned char* s, size_t size, size_t at) {
    const unsigned char b = s[at];
    if (b < 0x80) return b >= 0x20 || b == '\t' || b == '\n' || b == '\r' ? 1 : 0;
    size_t length;
    uint32_t cp;
    if (b >= 0xC2 && b <= 0xDF) {
        length = 2;
        cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
        length = 3;
        cp = b & 0x0F;
    } else if (b >= 0xF0 && b <= 0xF4) {
        length = 4;
        cp = b & 0x07;
    } else {
        return 0;
    }
    if (size - at < length) return 0;
    for (size_t i = 1; i < length; ++i) {
        if ((s[at + i] & 0xC0) != 0x80) return 0;
        cp = cp << 6 | (s[at + i] & 0x3F);
    }
    const uint32_t least = length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF) || cp == 0xFFFE || cp == 0xFFFF) return 0;
    return length;
}

bool IsXmlText(const char* text) {
    const auto* s = reinterpret_cast<const unsigned char*>(text);
    const size_t size = std::strlen(text);
    for (size_t at = 0; at < size;) {
        const size_t n = XmlCharLength(s, size, at);
        if (n == 0) return false;
        at += n;
    }
    return true;
}

// The file's bytes with each one that starts no character XML may hold
// replaced by U+FFFD. libxml2's recovery keeps such bytes in the document,
// so the next save would write them back, and past the first one it drops
// every entity reference ("&amp;" and the rest) of the file: a damaged
// file would lose more of its texts at each load.
std::string Repaired(const std::string& bytes) {
    const auto* s = reinterpret_cast<const unsigned char*>(bytes.data());
    std::string out;
    out.reserve(bytes.size());
    for (size_t at = 0; at < bytes.size();) {
        const size_t n = XmlCharLength(s, bytes.size(), at);
        if (n == 0) {
            out += "\xEF\xBF\xBD";
            ++at;
        } else {
            out.append(bytes, at, n);
            at += n;
        }
    }
    return out;
}

// A fresh document of the store's own form holding the keys of a recovered
// one: each element child of its root with its text. What recovery leaves
// (a stray declaration, a misplaced tag) would be saved as it stands and
// make the next load fail part-way again, dropping entity references.
xmlDocPtr Rebuilt(xmlDocPtr recovered) {
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    xmlNodePtr root = doc ? xmlNewNode(nullptr, X(kRootName)) : nullptr;
    if (!root) {
        xmlFreeDoc(doc);
        return nullptr;
    }
    xmlDocSetRootElement(doc, root);
    xmlNodePtr old = xmlDocGetRootElement(recovered);
    for (xmlNodePtr node = old ? old->children : nullptr; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE || xmlValidateName(node->name, 0) != 0) continue;
        xmlChar* content = xmlNodeGetContent(node);
        const std::string text = Repaired(content ? reinterpret_cast<const char*>(content) : "");
        xmlFree(content);
        xmlNodePtr key = xmlNewNode(nullptr, node->name);
        if (!key) continue;
        xmlAddChild(key, xmlNewText(X(text.c_str())));
        xmlAddChild(root, key);
    }
    return doc;
}

// The document of the file at `path`, read as far as recovery allows; null
// when there is none to read.
xmlDocPtr ReadDocument(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return nullptr;
    const std::streamoff size = in.tellg();
    if (size < 0 || size > kMaxFileBytes) {
        CCLog(kLogError, "CCUserDefault: %s holds %lld bytes, more than a settings file may", path.c_str(),
              static_cast<long long>(size));
        return nullptr;
    }
    in.seekg(0);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string text = Repaired(bytes.str());
    xmlParserCtxtPtr parser = xmlNewParserCtxt();
    if (!parser) return nullptr;
    xmlDocPtr doc = xmlCtxtReadMemory(parser, text.data(), static_cast<int>(text.size()), path.c_str(), "utf-8",
                                      XML_PARSE_RECOVER);
    const bool wellFormed = parser->wellFormed != 0;
    xmlFreeParserCtxt(parser);
    if (!doc || wellFormed) return doc;
    CCLog(kLogError, "CCUserDefault: %s is damaged; the keys that could be read are kept", path.c_str());
    xmlDocPtr clean = Rebuilt(doc);
    xmlFreeDoc(doc);
    return clean;
}

// The key's element: the first element child of the root with this name.
xmlNodePtr FindNode(const char* pKey) {
    if (!pKey || !g_sharedDoc) return nullptr;
    xmlNodePtr root = xmlDocGetRootElement(g_sharedDoc);
    if (!root) return nullptr;
    for (xmlNodePtr node = root->children; node; node = node->next) {
        // Only elements: a key named "text" must not find a text node.
        if (node->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(node->name), pKey) == 0)
            return node;
    }
    return nullptr;
}

// The key's text, or false when the key is absent.
bool GetValue(const char* pKey, std::string* value) {
    xmlNodePtr node = FindNode(pKey);
    if (!node) return false;
    xmlChar* content = xmlNodeGetContent(node);
    *value = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return true;
}

// The bytes the document takes saved, written the way flush writes it.
long long SavedBytes(xmlDocPtr doc) {
    xmlChar* text = nullptr;
    int size = 0;
    xmlDocDumpMemory(doc, &text, &size);
    xmlFree(text);
    return size;
}

// What flush would write must stay a file the reader takes back: a value
// that would take it past kMaxFileBytes is refused, or one large string
// would cost every setting at the next start. The saved size is measured
// exactly (a whole dump) only near the cap; below it, each change adds an
// upper bound of what it can add (a key twice and its tags, a value byte
// escaped as at most five).
long long g_savedBytes = -1;  // measured; -1 before the first measure
long long g_growth = 0;       // bound on what changes since then added

// Plain text, never parsed for entity references: "a&b" or "&lt;" must
// come back as they were set.
void SetText(xmlNodePtr node, const char* value) {
    xmlNodeSetContent(node, nullptr);
    xmlNodeAddContent(node, X(value));
}

bool SetValue(const char* pKey, const char* value) {
    if (!pKey || !value) return false;
    if (xmlValidateName(X(pKey), 0) != 0) {
        CCLog(kLogError, "CCUserDefault: the key \"%s\" is no XML name and is not stored", pKey);
        return false;
    }
    // Saved, such a text would damage the file for every other key too.
    if (!IsXmlText(value)) {
        CCLog(kLogError, "CCUserDefault: the value of \"%s\" holds bytes XML cannot keep and is not stored", pKey);
        return false;
    }
    xmlNodePtr root = g_sharedDoc ? xmlDocGetRootElement(g_sharedDoc) : nullptr;
    if (!root) return false;
    if (g_savedBytes < 0) g_savedBytes = SavedBytes(g_sharedDoc);
    const long long bound = 2 * static_cast<long long>(std::strlen(pKey)) + 5 +
                            5 * static_cast<long long>(std::strlen(value));
    xmlNodePtr node = FindNode(pKey);
    const bool existed = node != nullptr;
    std::string before;
    if (existed) {
        GetValue(pKey, &before);
        SetText(node, value);
    } else {
        node = xmlNewNode(nullptr, X(pKey));
        if (!node) return false;
        xmlAddChild(node, xmlNewText(X(value)));
        xmlAddChild(root, node);
    }
    if (g_savedBytes + g_growth + bound <= kMaxFileBytes) {
        g_growth += bound;
        return true;
    }
    const long long bytes = SavedBytes(g_sharedDoc);
    if (bytes <= kMaxFileBytes) {
        g_savedBytes = bytes;
        g_growth = 0;
        return true;
    }
    CCLog(kLogError,
          "CCUserDefault: the value of \"%s\" would make %s %lld bytes, past the %lld its reader takes; "
          "not stored",
          pKey, kFileName, bytes, static_cast<long long>(kMaxFileBytes));
    // Put back as it was: the earlier value, or no key at all.
    if (existed) {
        SetText(node, before.c_str());
    } else {
        xmlUnlinkNode(node);
        xmlFreeNode(node);
    }
    return false;
}

}  // namespace

CCUserDefault* CCUserDefault::m_spUserDefault = nullptr;
std::string CCUserDefault::m_sFilePath;
bool CCUserDefault::m_sbIsFilePathInitialized = false;

CCUserDefault::CCUserDefault() {
    g_sharedDoc = ReadDocument(m_sFilePath);
    g_savedBytes = -1;
    g_growth = 0;
    if (!g_sharedDoc) CCLog(kLogError, "CCUserDefault: cannot read %s; settings are not kept", m_sFilePath.c_str());
}

CCUserDefault::~CCUserDefault() {
    flush();
    if (g_sharedDoc) {
        xmlFreeDoc(g_sharedDoc);
        g_sharedDoc = nullptr;
    }
    m_spUserDefault = nullptr;
}

void CCUserDefault::purgeSharedUserDefault() { delete m_spUserDefault; }

CCUserDefault* CCUserDefault::sharedUserDefault() {
    initXMLFilePath();
    if (!isXMLFileExist() && !createXMLFile()) return nullptr;
    if (!m_spUserDefault) m_spUserDefault = new CCUserDefault();
    return m_spUserDefault;
}

const std::string& CCUserDefault::getXMLFilePath() { return m_sFilePath; }

void CCUserDefault::initXMLFilePath() {
    if (m_sbIsFilePathInitialized) return;
    m_sFilePath += CCFileUtils::sharedFileUtils()->getWriteablePath() + kFileName;
    m_sbIsFilePathInitialized = true;
}

bool CCUserDefault::isXMLFileExist() {
    FILE* fp = std::fopen(m_sFilePath.c_str(), "r");
    if (!fp) return false;
    std::fclose(fp);
    return true;
}

bool CCUserDefault::createXMLFile() {
    xmlDocPtr doc = xmlNewDoc(X("1.0"));
    if (!doc) return false;
    xmlNodePtr root = xmlNewNode(nullptr, X(kRootName));
    if (!root) {
        xmlFreeDoc(doc);
        return false;
    }
    xmlDocSetRootElement(doc, root);
    // A store that cannot be saved would silently lose every setting.
    const bool saved = xmlSaveFile(m_sFilePath.c_str(), doc) >= 0;
    xmlFreeDoc(doc);
    if (!saved) CCLog(kLogError, "CCUserDefault: cannot create %s", m_sFilePath.c_str());
    return saved;
}

void CCUserDefault::flush() {
    if (!g_sharedDoc) return;
    if (xmlSaveFile(m_sFilePath.c_str(), g_sharedDoc) < 0)
        CCLog(kLogError, "CCUserDefault: cannot save %s", m_sFilePath.c_str());
}

bool CCUserDefault::getBoolForKey(const char* pKey) { return getBoolForKey(pKey, false); }

bool CCUserDefault::getBoolForKey(const char* pKey, bool defaultValue) {
    std::string text;
    if (!GetValue(pKey, &text)) return defaultValue;
    return text == "true";
}

int CCUserDefault::getIntegerForKey(const char* pKey) { return getIntegerForKey(pKey, 0); }

int CCUserDefault::getIntegerForKey(const char* pKey, int defaultValue) {
    std::string text;
    if (!GetValue(pKey, &text)) return defaultValue;
    // Like atoi, without its undefined result for a number out of range.
    const long value = std::strtol(text.c_str(), nullptr, 10);
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float CCUserDefault::getFloatForKey(const char* pKey) { return getFloatForKey(pKey, 0.0f); }

float CCUserDefault::getFloatForKey(const char* pKey, float defaultValue) {
    return static_cast<float>(getDoubleForKey(pKey, static_cast<double>(defaultValue)));
}

double CCUserDefault::getDoubleForKey(const char* pKey) { return getDoubleForKey(pKey, 0.0); }

double CCUserDefault::getDoubleForKey(const char* pKey, double defaultValue) {
    std::string text;
    if (!GetValue(pKey, &text)) return defaultValue;
    return std::strtod(text.c_str(), nullptr);
}

std::string CCUserDefault::getStringForKey(const char* pKey) { return getStringForKey(pKey, std::string()); }

std::string CCUserDefault::getStringForKey(const char* pKey, const std::string& defaultValue) {
    std::string text;
    if (!GetValue(pKey, &text)) return defaultValue;
    return text;
}

bool CCUserDefault::setBoolForKey(const char* pKey, bool value) { return SetValue(pKey, value ? "true" : "false"); }

bool CCUserDefault::setIntegerForKey(const char* pKey, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    return SetValue(pKey, text);
}

bool CCUserDefault::setFloatForKey(const char* pKey, float value) {
    return setDoubleForKey(pKey, static_cast<double>(value));
}

bool CCUserDefault::setDoubleForKey(const char* pKey, double value) {
    // Room for every double: "%f" of -DBL_MAX is 317 characters.
    char text[330];
    std::snprintf(text, sizeof text, "%f", value);
    return SetValue(pKey, text);
}

bool CCUserDefault::setStringForKey(const char* pKey, const std::string& value) { return SetValue(pKey, value.c_str()); }

}  // namespace kite
