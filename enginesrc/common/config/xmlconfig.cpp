#include "enginesrc/common/config/xmlconfig.h"

#include <tinyxml.h>

namespace engine_sdk {

XMLConfig::XMLConfig()
    : m_mode(kElement), m_current(nullptr), m_document(new TiXmlDocument()) {}

XMLConfig::~XMLConfig() { delete m_document; }

bool XMLConfig::read(const char* path) {
    if (!path || !m_document->LoadFile(path)) return false;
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
