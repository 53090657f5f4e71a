// A configuration tree addressed by path texts, walked with a cursor.
//
// Path words, read one at a time:
//   "/"    go down (from the top: onto the document); element mode
//   ".."   go up one level
//   "@"    the next name is an attribute
//   other  a child element name, or an attribute name after "@"
// A "/" or "@" ends a name; a backslash takes the next character literally.
// A path must start with "/" to reach the document: "/server/net@port" is
// the attribute port of the element net inside the root element server.
//
// get_item, set_item and list_item each start from the top.
#pragma once

#include <string>
#include <vector>

namespace engine_sdk {

class IConfig {
public:
    typedef std::vector<std::string> NameList;

    virtual ~IConfig();
    // Cursor to the top, element mode.
    virtual void clean() = 0;
    virtual bool up() = 0;
    virtual bool down() = 0;
    virtual bool attribute() = 0;
    // Moves to the named child (creating it unless readOnly), or names the
    // attribute in attribute mode.
    virtual bool value(const char* name, bool readOnly) = 0;
    // Child element names and attribute names of the current node.
    virtual bool list(NameList* children, NameList* attributes) = 0;
    virtual bool get(std::string& value) = 0;
    virtual bool set(const std::string& value) = 0;

    // True when the path exists and its value was read.
    bool get_item(const char* path, std::string& value);
    // Creates what the path needs and stores the value at the node reached;
    // the result is the store's. A walk that stops early (say at a ".."
    // above the top) stores at the node it stopped on.
    bool set_item(const char* path, const std::string& value);
    // Either list may be null.
    bool list_item(const char* path, NameList* children, NameList* attributes);
    bool find_item(const char* path, bool readOnly);

protected:
    // Reads one path word at pos into word; returns the position after it.
    static const char* next_word(const char* pos, std::string& word);
};

}  // namespace engine_sdk
