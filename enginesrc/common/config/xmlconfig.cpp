#include "enginesrc/common/config/xmlconfig.h"

#include <tinyxml.h>

#include <fstream>
#include <sstream>

namespace engine_sdk {

namespace {

// A configuration is a few kilobytes; a file far beyond that is not read.
const std::streamoff kMaxFileBytes = 16 << 20;
// TinyXML steps over a UTF-8 character by the length its first byte
// announces, so a file ending in such a byte made it read past the end of
// its buffer; these NULs after the text stop it there.
const size_t kPadding = 8;

}  // namespace

XMLConfig::XMLConfig()
    : m_mode(kElement), m_current(nullptr), m_document(new TiXmlDocument()) {}

XMLConfig::~XMLConfig() { delete m_document; }

bool XMLConfig::read(const char* path) {
    if (!path) return false;
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in) return false;
    const std::streamoff size = in.tellg();
    if (size <= 0 || size > kMaxFileBytes) return false;
    in.seekg(0);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    // As TinyXML reads a file: the text ends at a NUL, and a CR or CR LF is
    // one line end.
    const std::string raw = bytes.str();
    std::string text;
    text.reserve(raw.size() + kPadding);
    for (size_t i = 0; i < raw.size() && raw[i] != '\0'; ++i) {
        if (raw[i] != '\r') {
            text += raw[i];
        } else {
            text += '\n';
            if (i + 1 < raw.size() && raw[i + 1] == '\n') ++i;
        }
    }
    text.append(kPadding, '\0');
    m_document->Clear();
    m_document->SetValue(path);
    m_document->Parse(text.c_str(), nullptr, TIXML_DEFAULT_ENCODING);
    if (m_document->Error()) return false;
    clean();
    return true;
}

bool XMLConfig::write(const char* path) { return path && m_document->SaveFile(path); }

void XMLConfig::clean() {
    m_mode = kElement;
    m_attribute.clear();
    m_current = nullptr;
}

bool XMLConfig::up() {
    if (!m_current || !m_current->Parent()) return false;
    m_current = m_current->Parent();
    return true;
}

bool XMLConfig::down() {
    if (!m_current) m_current = m_document;
    m_mode = kElement;
    return true;
}

bool XMLConfig::attribute() {
    m_mode = kAttribute;
    return true;
}

bool XMLConfig::value(const char* name, bool readOnly) {
    if (!m_current || !name) return false;
    if (m_mode == kAttribute) {
        m_attribute = name;
        return true;
    }
    TiXmlElement* child = m_current->FirstChildElement(name);
    if (readOnly || child) {
        m_current = child;
        return child != nullptr;
    }
    TiXmlNode* added = m_current->LinkEndChild(new TiXmlElement(name));
    if (!added) return false;
    m_current = added;
    return true;
}

bool XMLConfig::list(NameList* children, NameList* attributes) {
    if (m_mode != kElement || !m_current) return false;
    if (children) {
        for (TiXmlElement* e = m_current->FirstChildElement(); e; e = e->NextSiblingElement())
            children->push_back(e->Value());
    }
    TiXmlElement* element = m_current->ToElement();
    if (element && attributes) {
        for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next())
            attributes->push_back(a->Name());
    }
    return true;
}

bool XMLConfig::get(std::string& value) {
    if (!m_current) return false;
    TiXmlElement* element = m_current->ToElement();
    if (!element) return false;
    const char* text = m_mode == kElement ? element->GetText() : element->Attribute(m_attribute.c_str());
    if (!text) return false;
    value = text;
    return true;
}

bool XMLConfig::set(const std::string& value) {
    if (!m_current) return false;
    if (m_mode == kAttribute) {
        TiXmlElement* element = m_current->ToElement();
        if (!element) return false;
        element->SetAttribute(m_attribute.c_str(), value.c_str());
        return true;
    }
    TiXmlNode* first = m_current->FirstChild();
    if (first && first->ToText()) {
        first->SetValue(value.c_str());
        return true;
    }
    return m_current->LinkEndChild(new TiXmlText(value.c_str())) != nullptr;
}

}  // namespace engine_sdk
