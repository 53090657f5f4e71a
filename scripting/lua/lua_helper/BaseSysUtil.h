// XML for the scripts: BaseSysUtil reads a file or a text into an XmlRoot,
// the document, and XmlNode is a handle on one node of it.
//
// Node objects are made fresh by every query (handles count up from 0 and are
// never reused within a root). A root and its nodes know each other through
// plain pointers only: a node that goes removes itself from its root's map,
// and a root that goes detaches every node still in it, after which they
// answer null or nothing. A root parsed again keeps its earlier documents
// until it goes, so nodes handed out before the second parse stay valid.
//
// Files are read with the standard file functions from the path as given (no
// search paths, no packs), and refused above kMaxXmlBytes. Main thread only.
// Built on TinyXML (libtinyxml-dev), whose header fixes TIXML_USE_STL itself.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kite/cocoa/CCObject.h"

class TiXmlDocument;
class TiXmlNode;

namespace kite {

class XmlRoot;

class XmlNode : public CCObject {
public:
    XmlNode(TiXmlNode* node, int handle, XmlRoot* root);
    ~XmlNode() override;
    static XmlNode* create(TiXmlNode* node, int handle, XmlRoot* root);

    // Forgets the node and the root; every query then answers null or nothing.
    void DeleteMe();

    // The first text (plain or CDATA) child's value, or null.
    const char* GetText();
    // Null on a node that is not an element or lacks the attribute.
    const char* GetAttribute(const char* name);
    void GetAllAttribute(std::map<std::string, std::string>& out);
    // The first child of any kind whose value is `name` (a tag name, a
    // text's content, a comment's content), as a new node object.
    XmlNode* GetSingleNode(const char* name);
    void GetChildTagList(std::vector<std::string>& out);
    void GetNodes(const char* name, std::vector<XmlNode*>& out);

    int GetHandle() const { return m_handle; }

private:
    TiXmlNode* m_node;
    int m_handle;
    XmlRoot* m_root;
};

class XmlRoot : public CCObject {
public:
    // Files larger than this are refused: a script's XML is a few kilobytes,
    // and the whole file is held in memory twice while it parses.
    static constexpr long kMaxXmlBytes = 16L * 1024 * 1024;

    XmlRoot(const char* data, bool isText);
    ~XmlRoot() override;
    static XmlRoot* create(const char* data, bool isText);

    bool ParseXmlStr(const char* text);
    bool ParseXmlFile(const char* path);
    bool IsParseSuccess() const { return m_parseSuccess; }
    const char* GetVersion() const { return m_parseSuccess ? m_version.c_str() : nullptr; }
    const char* GetEncoding() const { return m_parseSuccess ? m_encoding.c_str() : nullptr; }
    XmlNode* GetRootNode();

    XmlNode* CreateNode(TiXmlNode* node);
    int GenerateHandleId() { return m_nextHandle++; }
    void RemoveNode(int handle);
    // Detaches every node still handed out and forgets them.
    void DeleteMe();

private:
    TiXmlDocument* NewDocument();
    bool ParseIntoDocument(const char* text);
    void TakeDeclaration();

    int m_nextHandle = 0;
    std::map<int, XmlNode*> m_nodes;
    TiXmlDocument* m_document = nullptr;
    // Documents replaced by a later parse; nodes made from them still point
    // into them, so they stay until the root goes.
    std::vector<std::unique_ptr<TiXmlDocument>> m_replaced;
    bool m_parseSuccess = false;
    std::string m_version;
    std::string m_encoding;
};

class BaseSysUtil {
public:
    static XmlRoot* ReadXmlFile(const char* path) { return XmlRoot::create(path, false); }
    static XmlRoot* ReadXmlStr(const char* text) { return XmlRoot::create(text, true); }
};

}  // namespace kite
