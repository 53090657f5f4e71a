// The JSON layer over nlohmann::ordered_json: the whole tree is built at
// parse time, so iterators are plain pointers into each node's child list.
#include "Classes/json/libjson.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

// One parsed value: containers keep their members in children, which the node owns and deletes,
// and leave value null; scalars keep value and have no children.
struct JSONNODE {
    char type = JSON_NULL;
    std::string name;
    nlohmann::ordered_json value;
    std::vector<JSONNODE*> children;

    ~JSONNODE() {
        for (JSONNODE* child : children) delete child;
    }
};

namespace {

// Nesting beyond this is refused as hostile (the parser recurses).
constexpr int kMaxDepth = 128;

// is_number covers integer, unsigned and float numbers alike; null and a discarded value both fall
// to JSON_NULL.
char TypeOf(const nlohmann::ordered_json& value) {
    if (value.is_string()) return JSON_STRING;
    if (value.is_number()) return JSON_NUMBER;
    if (value.is_boolean()) return JSON_BOOL;
    if (value.is_array()) return JSON_ARRAY;
    if (value.is_object()) return JSON_NODE;
    return JSON_NULL;
}

// The unique_ptr owns the node while its children are built, so an exception from a deeper Build
// deletes it with the children already attached. Object members come in ordered_json's insertion
// order; array items get empty names.
JSONNODE* Build(const std::string& name, const nlohmann::ordered_json& value) {
    std::unique_ptr<JSONNODE> node(new JSONNODE());
    node->name = name;
    node->type = TypeOf(value);
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) node->children.push_back(Build(it.key(), it.value()));
    } else if (value.is_array()) {
        for (const auto& item : value) node->children.push_back(Build(std::string(), item));
    } else {
        node->value = value;
    }
    return node.release();
}

// Uses malloc so that json_free's free matches; "abc" takes 4 bytes with the terminator. Null when
// the allocation fails.
json_char* Copy(const std::string& text) {
    json_char* out = static_cast<json_char*>(std::malloc(text.size() + 1));
    if (!out) return nullptr;
    std::memcpy(out, text.data(), text.size());
    out[text.size()] = '\0';
    return out;
}

}  // namespace

JSONNODE* json_parse(const json_char* text) {
    if (!text || !*text) return nullptr;
    int depth = 0;
    int deepest = 0;
    // Refusing an event only drops that too-deep element while parsing goes on, which is why
    // deepest is checked again after the parse.
    auto callback = [&](int d, nlohmann::ordered_json::parse_event_t, nlohmann::ordered_json&) {
        depth = d;
        if (depth > deepest) deepest = depth;
        return depth <= kMaxDepth;
    };
    // Exceptions are off, so text that is not JSON yields a discarded value instead of throwing.
    nlohmann::ordered_json value = nlohmann::ordered_json::parse(text, callback, false);
    if (value.is_discarded() || deepest > kMaxDepth) return nullptr;
    return Build(std::string(), value);
}

void json_delete(JSONNODE* node) { delete node; }

// For a leaf the child list is empty, so begin equals end; a null node gives null for both, and a
// loop over it never runs.
JSONNODE_ITERATOR json_begin(JSONNODE* node) { return node ? node->children.data() : nullptr; }

JSONNODE_ITERATOR json_end(JSONNODE* node) {
    return node ? node->children.data() + node->children.size() : nullptr;
}

char json_type(const JSONNODE* node) { return node ? node->type : static_cast<char>(JSON_NULL); }

json_char* json_name(const JSONNODE* node) { return Copy(node ? node->name : std::string()); }

json_int_t json_as_int(const JSONNODE* node) {
    if (!node) return 0;
    const auto& value = node->value;
    if (value.is_number_integer()) {
        if (value.is_number_unsigned()) {
            const uint64_t u = value.get<uint64_t>();
            // An unsigned value above the signed maximum, such as 18446744073709551615, clamps to
            // 9223372036854775807.
            return u > static_cast<uint64_t>(std::numeric_limits<json_int_t>::max())
                       ? std::numeric_limits<json_int_t>::max()
                       : static_cast<json_int_t>(u);
        }
        return value.get<json_int_t>();
    }
    if (value.is_number_float()) {
        const double d = value.get<double>();
        if (std::isnan(d)) return 0;
        // 9.2e18 lies just below 2^63, so every value that reaches the cast fits; 3.9 gives 3 and
        // -3.9 gives -3.
        if (d >= 9.2e18) return std::numeric_limits<json_int_t>::max();
        if (d <= -9.2e18) return std::numeric_limits<json_int_t>::min();
        return static_cast<json_int_t>(d);
    }
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    if (value.is_string()) {
        const std::string& s = value.get_ref<const std::string&>();
        if (s.empty()) return 0;
        errno = 0;
        char* end = nullptr;
        // Overflow sets errno and trailing text leaves end short of the terminator, so "12a" and
        // "99999999999999999999" both give 0; strtoll skips leading white space, so " 12" gives
        // 12.
        const long long n = std::strtoll(s.c_str(), &end, 10);
        if (errno != 0 || *end != '\0') return 0;
        return n;
    }
    return 0;
}

json_char* json_as_string(const JSONNODE* node) {
    if (!node) return Copy(std::string());
    const auto& value = node->value;
    if (value.is_string()) return Copy(value.get_ref<const std::string&>());
    // dump gives the JSON text: 1.5 gives "1.5", true gives "true".
    if (value.is_number() || value.is_boolean()) return Copy(value.dump());
    return Copy(std::string());
}

void json_free(void* text) { std::free(text); }
