// User defaults over a libxml2 document; see CCUserDefault.h.
#include "kite/support/CCUserDefault.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"

namespace kite {

namespace {

const char kRootName[] = "userDefaultRoot";
const char kFileName[] = "UserDefault.xml";

// The in-memory store; null while no document is loaded.
xmlDocPtr g_sharedDoc = nullptr;

const xmlChar* X(const char* text) { return reinterpret_cast<const xmlChar*>(text); }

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

void SetValue(const char* pKey, const char* value) {
    if (!pKey || !value) return;
    if (xmlValidateName(X(pKey), 0) != 0) {
        CCLog(kLogError, "CCUserDefault: the key \"%s\" is no XML name and is not stored", pKey);
        return;
    }
    if (xmlNodePtr node = FindNode(pKey)) {
        // Plain text, never parsed for entity references: "a&b" or "&lt;"
        // must come back as they were set.
        xmlNodeSetContent(node, nullptr);
        xmlNodeAddContent(node, X(value));
        return;
    }
    xmlNodePtr root = g_sharedDoc ? xmlDocGetRootElement(g_sharedDoc) : nullptr;
    if (!root) return;
    xmlNodePtr node = xmlNewNode(nullptr, X(pKey));
    if (!node) return;
    xmlAddChild(node, xmlNewText(X(value)));
    xmlAddChild(root, node);
}

}  // namespace

CCUserDefault* CCUserDefault::m_spUserDefault = nullptr;
std::string CCUserDefault::m_sFilePath;
bool CCUserDefault::m_sbIsFilePathInitialized = false;

CCUserDefault::CCUserDefault() {
    g_sharedDoc = xmlReadFile(m_sFilePath.c_str(), "utf-8", XML_PARSE_RECOVER);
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

void CCUserDefault::setBoolForKey(const char* pKey, bool value) { SetValue(pKey, value ? "true" : "false"); }

void CCUserDefault::setIntegerForKey(const char* pKey, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    SetValue(pKey, text);
}

void CCUserDefault::setFloatForKey(const char* pKey, float value) {
    setDoubleForKey(pKey, static_cast<double>(value));
}

void CCUserDefault::setDoubleForKey(const char* pKey, double value) {
    // Room for every double: "%f" of -DBL_MAX is 317 characters.
    char text[330];
    std::snprintf(text, sizeof text, "%f", value);
    SetValue(pKey, text);
}

void CCUserDefault::setStringForKey(const char* pKey, const std::string& value) { SetValue(pKey, value.c_str()); }

}  // namespace kite
