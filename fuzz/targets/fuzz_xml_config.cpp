// The XML configuration reader over a file, walked as a configuration is
// read: every element's children and attributes listed, every value read.
// Seeds: documents written by the configuration's own writer. Property: a
// value read from the file, set again and written, reads back equal.
#include <functional>

#include "enginesrc/common/config/xmlconfig.h"
#include "fuzz/fuzz_target.h"

using engine_sdk::IConfig;
using engine_sdk::XMLConfig;

namespace {

// A name as a path word: the path's own characters escaped.
std::string Word(const std::string& name) {
    std::string out;
    for (char c : name) {
        if (c == '/' || c == '@' || c == '\\') out += '\\';
        out += c;
    }
    return out;
}

std::string Written(const std::vector<std::pair<const char*, const char*>>& items) {
    XMLConfig config;
    for (const auto& [path, value] : items) config.set_item(path, value);
    const std::string path = kite::fuzz::ScratchRoot() + "/seed.xml";
    config.write(path.c_str());
    std::string bytes;
    FILE* f = std::fopen(path.c_str(), "rb");
    char buf[4096];
    for (size_t n; f != nullptr && (n = std::fread(buf, 1, sizeof buf, f)) > 0;) bytes.append(buf, n);
    if (f != nullptr) std::fclose(f);
    return bytes;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("server.xml", Written({{"/cfg/server/host", "10.0.0.1"}, {"/cfg/server@port", "8080"},
                                     {"/cfg/client/name", "a&b<c>"}}));
    seeds.Add("deep.xml", Written({{"/a/b/c/d/e", "deep"}, {"/a/b/x", ""}, {"/a/odd\\_x", "q"}}));
    seeds.Add("attributes.xml", "<?xml version=\"1.0\"?>\n<root k=\"v\"><item id=\"1\">one</item><item id=\"2\"/></root>\n");
    // Reproducer: a file ending in the first byte of a three-byte UTF-8
    // character; TinyXML stepped over the end of its buffer.
    seeds.Add("finding-ends-in-utf8-lead",
              "<?xml version=\"1.0\"?>\n<root k=\"v\"><item id=\"1\">one</item><item id=\"2\"/>\xE3");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string path =
        kite::fuzz::WriteScratchFile("config.xml", std::string(reinterpret_cast<const char*>(data), size));
    XMLConfig config;
    if (!config.read(path.c_str())) return 0;

    // Depth-first over the elements, as far as a configuration nests.
    std::vector<std::pair<std::string, std::string>> values;  // path, value
    std::function<void(const std::string&, int)> walk = [&](const std::string& at, int depth) {
        IConfig::NameList children, attributes;
        if (depth > 64 || !config.list_item(at.c_str(), &children, &attributes)) return;
        std::string value;
        if (!at.empty() && config.get_item(at.c_str(), value)) values.emplace_back(at, value);
        for (const std::string& a : attributes) {
            const std::string item = at + "@" + Word(a);
            if (config.get_item(item.c_str(), value)) values.emplace_back(item, value);
        }
        // A child named ".." cannot be named in a path: the word climbs.
        for (const std::string& child : children)
            if (child != "..") walk(at + "/" + Word(child), depth + 1);
    };
    walk("", 0);

    // The first value that names one element, set again and written.
    for (const auto& [at, value] : values) {
        if (!config.set_item(at.c_str(), value)) continue;
        const std::string again = kite::fuzz::ScratchRoot() + "/again.xml";
        if (!config.write(again.c_str())) break;
        XMLConfig back;
        std::string read;
        KITE_FUZZ_CHECK(back.read(again.c_str()));
        KITE_FUZZ_CHECK(back.get_item(at.c_str(), read));
        std::string first;
        config.get_item(at.c_str(), first);
        KITE_FUZZ_CHECK(read == first);
        break;
    }
    return 0;
}
