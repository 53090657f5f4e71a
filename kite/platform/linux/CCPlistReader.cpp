// XML property lists over the libxml2 tree reader; see CCPlistReader.h.
//
// A plist document and its conversion:
//
//   <plist version="1.0">
//     <dict>
//       <key>name</key>  <string>hero</string>    name  -> CCString "hero"
//       <key>frames</key>                          frames -> CCArray
//       <array> <integer>3</integer> <true/> </array>          "3", "1"
//     </dict>
//   </plist>
//
// Each converted child is added to its parent and released, so the parent
// holds the only reference.
#include "kite/platform/CCPlistReader.h"

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cerrno>
#include <climits>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCString.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"

namespace kite {

namespace {

// No network, no DTD loading, no entity substitution; libxml2's own
// messages are replaced by one line of ours.
const int kParseOptions = XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING;

const char kBinaryMagic[] = "bplist00";

bool IsElement(const xmlNode* node, const char* name) {
    return node && node->type == XML_ELEMENT_NODE &&
           std::strcmp(reinterpret_cast<const char*>(node->name), name) == 0;
}

const xmlNode* NextElement(const xmlNode* node) {
    while (node && node->type != XML_ELEMENT_NODE) node = node->next;
    return node;
}

// The element's own text and CDATA; entity references are not followed.
std::string TextOf(const xmlNode* element) {
    std::string text;
    for (const xmlNode* c = element->children; c; c = c->next)
        if ((c->type == XML_TEXT_NODE || c->type == XML_CDATA_SECTION_NODE) && c->content)
            text += reinterpret_cast<const char*>(c->content);
    return text;
}

std::string Trimmed(const std::string& text) {
    const char* blanks = " \t\r\n";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos) return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

// Releases a new object when the scope ends, so that a child is always
// handed to its parent and let go.
struct ReleaseOnExit {
    CCObject* object;
    ~ReleaseOnExit() {
        if (object) object->release();
    }
};

class Converter {
public:
    explicit Converter(const std::string& path) : m_path(path) {}

    // A new object (count 1) for the value element, or null for a kind that
    // is left out.
    CCObject* Convert(const xmlNode* element) {
        if (IsElement(element, "dict")) {
            auto* dict = new CCDictionary();
            FillDictionary(dict, element);
            return dict;
        }
        if (IsElement(element, "array")) {
            auto* array = new CCArray();
            FillArray(array, element);
            return array;
        }
        if (IsElement(element, "string")) return new CCString(TextOf(element));
        if (IsElement(element, "integer")) return Integer(element);
        if (IsElement(element, "real")) return Real(element);
        if (IsElement(element, "true")) return new CCString("1");
        if (IsElement(element, "false")) return new CCString("0");
        return nullptr;  // data, date and anything unknown
    }

    void FillDictionary(CCDictionary* dict, const xmlNode* element) {
        const xmlNode* node = NextElement(element->children);
        while (node) {
            const xmlNode* value = NextElement(node->next);
            if (!KITE_ASSERT(IsElement(node, "key"), "The key should be a string!")) {
                node = value ? NextElement(value->next) : nullptr;
                continue;
            }
            const std::string key = TextOf(node);
            if (!value) {
                CCLog(kLogError, "plist %s: the key \"%s\" has no value", m_path.c_str(), key.c_str());
                break;
            }
            ReleaseOnExit child{Convert(value)};
            if (child.object) dict->setObject(child.object, key);
            node = NextElement(value->next);
        }
    }

    void FillArray(CCArray* array, const xmlNode* element) {
        for (const xmlNode* node = NextElement(element->children); node; node = NextElement(node->next)) {
            ReleaseOnExit child{Convert(node)};
            if (child.object) array->addObject(child.object);
        }
    }

private:
    CCObject* Integer(const xmlNode* element) {
        const std::string text = Trimmed(TextOf(element));
        char* end = nullptr;
        errno = 0;
        const long long value = std::strtoll(text.c_str(), &end, 10);
        if (text.empty() || *end != 0 || errno == ERANGE) {
            CCLog(kLogError, "plist %s: \"%s\" is no integer", m_path.c_str(), text.c_str());
            return nullptr;
        }
        return new CCString(std::to_string(value));
    }

    CCObject* Real(const xmlNode* element) {
        const std::string text = Trimmed(TextOf(element));
        char* end = nullptr;
        const double value = std::strtod(text.c_str(), &end);
        if (text.empty() || *end != 0) {
            CCLog(kLogError, "plist %s: \"%s\" is no real number", m_path.c_str(), text.c_str());
            return nullptr;
        }
        char buffer[32];
        const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
        return new CCString(std::string(buffer, result.ptr));
    }

    std::string m_path;
};

// The top value of the plist at pFileName when it is a `kind` element, with
// the document that holds it (freed by the caller), or null after a log line.
xmlDoc* ReadTop(const char* caller, const char* pFileName, const char* kind, const xmlNode** top,
                std::string* path) {
    if (!KITE_ASSERT(pFileName, "CCFileUtils: Invalid path")) return nullptr;
    CCFileUtils* files = CCFileUtils::sharedFileUtils();
    *path = files->fullPathFromRelativePath(pFileName);

    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(files->getFileData(path->c_str(), "rb", &size));
    if (!data || size == 0) {
        CCLog(kLogError, "%s: cannot read the property list %s", caller, path->c_str());
        return nullptr;
    }
    if (size >= sizeof kBinaryMagic - 1 && std::memcmp(data.get(), kBinaryMagic, sizeof kBinaryMagic - 1) == 0) {
        CCLog(kLogError, "%s: %s is a binary property list, which is not read", caller, path->c_str());
        return nullptr;
    }
    if (size > static_cast<unsigned long>(INT_MAX)) {
        CCLog(kLogError, "%s: the property list %s is too large", caller, path->c_str());
        return nullptr;
    }

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        CCLog(kLogError, "%s: no memory to parse %s", caller, path->c_str());
        return nullptr;
    }
    xmlDoc* doc = xmlCtxtReadMemory(ctxt, reinterpret_cast<const char*>(data.get()), static_cast<int>(size),
                                    path->c_str(), nullptr, kParseOptions);
    if (!doc) {
        const char* why = ctxt->lastError.message ? ctxt->lastError.message : "malformed\n";
        CCLog(kLogError, "%s: the property list %s is malformed, line %d: %s", caller, path->c_str(),
              ctxt->lastError.line, why);
        xmlFreeParserCtxt(ctxt);
        return nullptr;
    }
    xmlFreeParserCtxt(ctxt);

    const xmlNode* root = xmlDocGetRootElement(doc);
    const xmlNode* value = IsElement(root, "plist") ? NextElement(root->children) : nullptr;
    if (!IsElement(value, kind)) {
        CCLog(kLogError, "%s: the property list %s holds no <%s> at its top", caller, path->c_str(), kind);
        xmlFreeDoc(doc);
        return nullptr;
    }
    *top = value;
    return doc;
}

}  // namespace

CCDictionary* ccFileUtils_dictionaryWithContentsOfFileThreadSafe(const char* pFileName) {
    auto* dict = new CCDictionary();
    const xmlNode* top = nullptr;
    std::string path;
    if (xmlDoc* doc = ReadTop(__func__, pFileName, "dict", &top, &path)) {
        Converter(path).FillDictionary(dict, top);
        xmlFreeDoc(doc);
    }
    return dict;
}

CCArray* ccFileUtils_arrayWithContentsOfFileThreadSafe(const char* pFileName) {
    auto* array = new CCArray();
    const xmlNode* top = nullptr;
    std::string path;
    if (xmlDoc* doc = ReadTop(__func__, pFileName, "array", &top, &path)) {
        Converter(path).FillArray(array, top);
        xmlFreeDoc(doc);
    }
    return array;
}

}  // namespace kite
