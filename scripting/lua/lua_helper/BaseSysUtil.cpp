/*
 * Parses XML text or a file into TinyXML documents owned by an XmlRoot, and hands out XmlNode
 * objects, one per query, each naming a single node. Before TinyXML's recursive parser runs, a
 * quick scan measures element nesting and refuses deep input. A file is read whole, capped at
 * kMaxXmlBytes, and refused if it holds a NUL byte. Each node is autoreleased and entered in its
 * root's map under a fresh handle; a dying node removes its entry, and a dying root detaches every
 * node left, so whichever goes first, the other stops using it.
 */
#include "scripting/lua/lua_helper/BaseSysUtil.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstring>

#include "kite/platform/CCCommon.h"

namespace kite {

namespace {

// TinyXML parses an element's children by recursion, one C++ frame chain per
// level, so a document of a few megabytes of "<a>" would run the stack out.
// No script's XML comes near this depth.
constexpr int kMaxXmlDepth = 512;

// Deepest element nesting of the text, stopping once past `cap`. Comments,
// CDATA, declarations and quoted attribute values are skipped so a '<' in them
// does not count; anything malformed is left for the parser to refuse.
int NestingDepth(const char* p, int cap) {
    int depth = 0;
    int deepest = 0;
    // Each '<' starts one construct; for example "<a><b/></a>" reaches depth 1 at <a>, <b/> opens
    // nothing, and </a> returns to 0, so the answer is 1.
    while ((p = std::strchr(p, '<')) != nullptr) {
        if (std::strncmp(p, "<!--", 4) == 0) {
            const char* end = std::strstr(p + 4, "-->");
            // An unclosed comment ends the scan with the depth found so far; the parser then
            // reports the error itself.
            if (!end) break;
            p = end + 3;
        } else if (std::strncmp(p, "<![CDATA[", 9) == 0) {
            const char* end = std::strstr(p + 9, "]]>");
            if (!end) break;
            p = end + 3;
        } else if (p[1] == '?' || p[1] == '!') {
            const char* end = std::strchr(p + 2, '>');
            if (!end) break;
            p = end + 1;
        } else if (p[1] == '/') {
            // Stray closing tags never push depth below 0, so they cannot hide deeper nesting that
            // follows.
            if (depth > 0) --depth;
            ++p;
        } else {
            // An opening tag: find its end outside quotes; "/>" opens nothing.
            char quote = 0;
            ++p;
            // Quotes are tracked so a '>' inside a value such as title="a>b" does not end the tag
            // early.
            while (*p && (quote || *p != '>')) {
                if (quote) {
                    if (*p == quote) quote = 0;
                } else if (*p == '"' || *p == '\'') {
                    quote = *p;
                }
                ++p;
            }
            if (!*p) break;
            // p is on the tag's closing '>', so p[-1] == '/' means a self-closing tag; returning
            // once past cap avoids scanning the rest of a huge text.
            if (p[-1] != '/' && ++depth > deepest) {
                deepest = depth;
                if (deepest > cap) return deepest;
            }
            ++p;
        }
    }
    return deepest;
}

}  // namespace

// ---- XmlNode

XmlNode::XmlNode(TiXmlNode* node, int handle, XmlRoot* root) : m_node(node), m_handle(handle), m_root(root) {}

XmlNode::~XmlNode() {
    // m_root is null when the root already detached this node, so no call reaches a freed root.
    if (m_root) m_root->RemoveNode(m_handle);
    DeleteMe();
}

XmlNode* XmlNode::create(TiXmlNode* node, int handle, XmlRoot* root) {
    XmlNode* made = new XmlNode(node, handle, root);
    made->autorelease();
    return made;
}

void XmlNode::DeleteMe() {
    m_root = nullptr;
    m_node = nullptr;
}

const char* XmlNode::GetText() {
    if (!m_node) return nullptr;
    // Elements and comments before the first text child are skipped.
    for (TiXmlNode* child = m_node->FirstChild(); child; child = child->NextSibling()) {
        if (child->ToText()) return child->Value();
    }
    return nullptr;
}

const char* XmlNode::GetAttribute(const char* name) {
    if (!m_node || !name) return nullptr;
    TiXmlElement* element = m_node->ToElement();
    return element ? element->Attribute(name) : nullptr;
}

void XmlNode::GetAllAttribute(std::map<std::string, std::string>& out) {
    if (!m_node) return;
    TiXmlElement* element = m_node->ToElement();
    if (!element) return;
    // Entries already in `out` stay unless an attribute has the same name, which overwrites them.
    for (TiXmlAttribute* a = element->FirstAttribute(); a; a = a->Next()) out[a->Name()] = a->Value();
}

XmlNode* XmlNode::GetSingleNode(const char* name) {
    if (!m_node || !m_root || !name) return nullptr;
    for (TiXmlNode* child = m_node->FirstChild(); child; child = child->NextSibling()) {
        // Value() is compared for children of every kind, not only elements.
        if (std::strcmp(child->Value(), name) == 0) return m_root->CreateNode(child);
    }
    return nullptr;
}

void XmlNode::GetChildTagList(std::vector<std::string>& out) {
    if (!m_node) return;
    for (TiXmlElement* child = m_node->FirstChildElement(); child; child = child->NextSiblingElement())
        out.push_back(child->Value());
}

void XmlNode::GetNodes(const char* name, std::vector<XmlNode*>& out) {
    if (!m_node || !m_root || !name) return;
    for (TiXmlElement* child = m_node->FirstChildElement(name); child; child = child->NextSiblingElement(name))
        out.push_back(m_root->CreateNode(child));
}

// ---- XmlRoot

XmlRoot::XmlRoot(const char* data, bool isText) {
    // The parse result is not returned here; callers read IsParseSuccess.
    if (isText) ParseXmlStr(data);
    else ParseXmlFile(data);
}

XmlRoot::~XmlRoot() {
    // Nodes are detached before the document they point into is deleted; m_replaced frees the
    // earlier documents afterwards.
    DeleteMe();
    delete m_document;
}

XmlRoot* XmlRoot::create(const char* data, bool isText) {
    XmlRoot* made = new XmlRoot(data, isText);
    made->autorelease();
    return made;
}

TiXmlDocument* XmlRoot::NewDocument() {
    // The old document is kept because nodes made from it may still point into it; m_parseSuccess
    // is reset so a failed reparse answers null.
    if (m_document) m_replaced.emplace_back(m_document);
    m_document = new TiXmlDocument();
    m_parseSuccess = false;
    return m_document;
}

void XmlRoot::TakeDeclaration() {
    // Only a declaration that is the document's first child is read.
    TiXmlNode* first = m_document->FirstChild();
    TiXmlDeclaration* declaration = first ? first->ToDeclaration() : nullptr;
    if (!declaration) return;
    m_version = declaration->Version();
    m_encoding = declaration->Encoding();
}

bool XmlRoot::ParseXmlStr(const char* text) {
    NewDocument();
    return ParseIntoDocument(text);
}

bool XmlRoot::ParseIntoDocument(const char* text) {
    TiXmlDocument* document = m_document;
    if (!text) {
        CCLog(kLogError, "XmlRoot: no XML text to parse");
        return false;
    }
    // A cap of 512 means 513 nested elements are refused before TinyXML recurses into them.
    const int depth = NestingDepth(text, kMaxXmlDepth);
    if (depth > kMaxXmlDepth) {
        CCLog(kLogError, "XmlRoot: XML nested deeper than %d elements, refused", kMaxXmlDepth);
        return false;
    }
    document->Parse(text, nullptr, TIXML_DEFAULT_ENCODING);
    if (document->Error()) {
        CCLog(kLogError, "XmlRoot: XML does not parse (row %d, column %d): %s", document->ErrorRow(),
              document->ErrorCol(), document->ErrorDesc());
        return false;
    }
    m_parseSuccess = true;
    TakeDeclaration();
    return true;
}

bool XmlRoot::ParseXmlFile(const char* path) {
    // The new document is made before any check, so a failed file parse still leaves a fresh,
    // unparsed state.
    NewDocument();
    if (!path) {
        CCLog(kLogError, "XmlRoot: no XML file named");
        return false;
    }
    FILE* file = std::fopen(path, "rb");
    if (!file) {
        CCLog(kLogError, "XmlRoot: cannot open XML file %s", path);
        return false;
    }
    std::string text;
    char buffer[8192];
    size_t got;
    bool tooLarge = false;
    while ((got = std::fread(buffer, 1, sizeof buffer, file)) > 0) {
        // The limit is checked before appending: a file of exactly kMaxXmlBytes is accepted, one
        // byte more is refused.
        if (text.size() + got > static_cast<size_t>(kMaxXmlBytes)) {
            tooLarge = true;
            break;
        }
        text.append(buffer, got);
    }
    const bool failed = std::ferror(file) != 0;
    std::fclose(file);
    if (tooLarge || failed) {
        CCLog(kLogError, "XmlRoot: XML file %s %s", path,
              tooLarge ? "is larger than the limit, refused" : "could not be read");
        return false;
    }
    // c_str() would end the text at the first NUL, so only the part before it would be parsed.
    if (text.find('\0') != std::string::npos) {
        CCLog(kLogError, "XmlRoot: XML file %s holds a NUL byte, refused", path);
        return false;
    }
    return ParseIntoDocument(text.c_str());
}

XmlNode* XmlRoot::GetRootNode() {
    if (!m_parseSuccess || !m_document) return nullptr;
    TiXmlElement* element = m_document->RootElement();
    return element ? CreateNode(element) : nullptr;
}

XmlNode* XmlRoot::CreateNode(TiXmlNode* node) {
    const int handle = GenerateHandleId();
    XmlNode* made = XmlNode::create(node, handle, this);
    // The map entry lets DeleteMe reach this node later; RemoveNode erases it when the node dies.
    m_nodes[handle] = made;
    return made;
}

void XmlRoot::RemoveNode(int handle) { m_nodes.erase(handle); }

void XmlRoot::DeleteMe() {
    // Detaching each node clears its root pointer, so its later destructor does not call
    // RemoveNode on this root.
    for (auto& entry : m_nodes) entry.second->DeleteMe();
    m_nodes.clear();
}

}  // namespace kite
