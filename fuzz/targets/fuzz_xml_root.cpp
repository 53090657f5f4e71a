// The scripts' XML reader XmlRoot over a text a script got from a pack or
// a server: parsed, then walked as scripts walk it: every child by its tag
// list and by name, attributes, texts, to a bounded depth; a node is kept
// past a second parse of its root and past the root itself, as a script
// may keep one. Seeds: documents of the reader's tests, with declarations,
// CDATA, comments and entity text, and hostile ones (deep nesting,
// unclosed tags, a zero byte). Properties: a node's tag list names only
// children that GetSingleNode finds; a node kept past its root answers
// null.
#include <map>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "scripting/lua/lua_helper/BaseSysUtil.h"

namespace {

using kite::XmlNode;

void Walk(XmlNode* node, int depth, int* budget) {
    if (!node || depth > 8 || --*budget < 0) return;
    node->GetText();
    std::map<std::string, std::string> attributes;
    node->GetAllAttribute(attributes);
    for (const auto& a : attributes) node->GetAttribute(a.first.c_str());
    std::vector<std::string> tags;
    node->GetChildTagList(tags);
    for (const std::string& tag : tags) {
        XmlNode* child = node->GetSingleNode(tag.c_str());
        KITE_FUZZ_CHECK(child != nullptr);
        Walk(child, depth + 1, budget);
        std::vector<XmlNode*> same;
        node->GetNodes(tag.c_str(), same);
        KITE_FUZZ_CHECK(!same.empty());
    }
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("config", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root a=\"1\" b='two'>"
                        "<item id=\"1\">first</item><item id=\"2\"><![CDATA[<raw>]]></item>"
                        "<!-- note --><group><item>deep &amp; &lt;escaped&gt;</item></group></root>");
    seeds.Add("deep", std::string(2000, '<') + "a>");
    std::string nested;
    for (int i = 0; i < 300; ++i) nested += "<n i=\"" + std::to_string(i) + "\">";
    seeds.Add("nested", nested);
    seeds.Add("unclosed", "<root><item id=\"1\"><item>");
    seeds.Add("zero-byte", std::string("<root>a\0b</root>", 16));
    seeds.Add("entities", "<r>&#0; &#x110000; &bogus; &#xFFFF;</r>");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    kite::XmlRoot* root = kite::XmlRoot::create(text.c_str(), true);
    if (!root) return 0;
    root->retain();
    XmlNode* kept = root->GetRootNode();
    if (kept) kept->retain();
    int budget = 2000;
    Walk(root->GetRootNode(), 0, &budget);
    // Parsed again: the node from the first document stays usable.
    root->ParseXmlStr(text.c_str());
    if (kept) kept->GetText();
    Walk(root->GetRootNode(), 0, &budget);
    // Nodes and roots are autoreleased, as scripts get them: the drain
    // lets the root go while the kept node lives on.
    root->release();
    kite::CCPoolManager::sharedPoolManager()->pop();
    if (kept) {
        // Its root is gone: it answers nothing.
        KITE_FUZZ_CHECK(kept->GetText() == nullptr);
        KITE_FUZZ_CHECK(kept->GetSingleNode("item") == nullptr);
        kept->release();
    }
    return 0;
}
