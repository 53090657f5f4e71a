/*
 * Walks a path over the cursor interface: next_word splits the path into words, and find_item maps
 * each word to down, up, attribute or value. The get, set and list calls run clean first, so each
 * path starts from the top.
 */
#include "enginesrc/common/config/config.h"

namespace engine_sdk {

IConfig::~IConfig() = default;

const char* IConfig::next_word(const char* pos, std::string& word) {
    word.clear();
    if (!pos || !*pos) return pos;
    if (*pos == '/' || *pos == '@') {
        word.assign(1, *pos);
        return pos + 1;
    }
    while (*pos && *pos != '/' && *pos != '@') {
        // A backslash keeps the next character in the name even when it is "/" or "@"; a trailing
        // backslash is kept as itself.
        if (*pos == '\\' && pos[1]) ++pos;
        word += *pos++;
    }
    return pos;
}

bool IConfig::find_item(const char* path, bool readOnly) {
    if (!path) return false;
    std::string word;
    const char* pos = path;
    while (*pos) {
        pos = next_word(pos, word);
        bool ok;
        if (word == "/")
            ok = down();
        else if (word == "..")
            ok = up();
        else if (word == "@")
            ok = attribute();
        else
            ok = value(word.c_str(), readOnly);
        // The walk stops at the first failing step and leaves the cursor where it got to.
        if (!ok) return false;
    }
    return true;
}

bool IConfig::get_item(const char* path, std::string& value) {
    clean();
    return find_item(path, true) && get(value);
}

bool IConfig::set_item(const char* path, const std::string& value) {
    clean();
    find_item(path, false);
    return set(value);
}

bool IConfig::list_item(const char* path, NameList* children, NameList* attributes) {
    clean();
    find_item(path, true);
    return list(children, attributes);
}

}  // namespace engine_sdk
