// IConfig over an XML document (TinyXML). The cursor is a node of the
// document; in attribute mode it also names an attribute of that node.
// Files are read and written whole with read() and write().
#pragma once

#include <string>

#include "enginesrc/common/config/config.h"

class TiXmlDocument;
class TiXmlNode;

namespace engine_sdk {

class XMLConfig : public IConfig {
public:
    XMLConfig();
    ~XMLConfig() override;
    XMLConfig(const XMLConfig&) = delete;
    XMLConfig& operator=(const XMLConfig&) = delete;

    // Loads a file into the document (encoding detected); true on success.
    bool read(const char* path);
    bool write(const char* path);

    void clean() override;
    bool up() override;
    bool down() override;
    bool attribute() override;
    bool value(const char* name, bool readOnly) override;
    bool list(NameList* children, NameList* attributes) override;
    bool get(std::string& value) override;
    bool set(const std::string& value) override;

private:
    enum Mode { kElement = 1, kAttribute = 2 };

    int m_mode;
    std::string m_attribute;
    TiXmlNode* m_current;  // null: the top, before the document
    TiXmlDocument* m_document;
};

}  // namespace engine_sdk
