// The value texts of a layout's "Property" elements, applied to a node the
// way the layout loader applies them (isPropertyPresent, then setProperty)
// through the node set. The input is a run of elements: a byte choosing the
// property (or, past the set's names, a name taken from the input), a byte
// for the text's length, then the text. A first flag puts the node under a
// parent, so z-order changes reorder a real child list.
//
// Property: after the run, setting any property to the text it reads leaves
// that reading unchanged (what a layout written from a screen and read back
// relies on).
#include <memory>
#include <string>
#include <vector>

#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "fuzz/fuzz_target.h"
#include "kite/base_nodes/CCNode.h"

namespace {

// Element bytes: choice, length, text.
std::string Element(unsigned char choice, const std::string& text) {
    return std::string(1, static_cast<char>(choice)) + std::string(1, static_cast<char>(text.size())) + text;
}

// The node set's names in byte order: 0 AnchorPoint, 1 ContentSize,
// 2 IgnoreAnchorPoint, 3 Position, 4 RotationX, 5 RotationY, 6 ScaleX,
// 7 ScaleY, 8 SkewX, 9 SkewY, 10 Visible, 11 Zorder.
const unsigned char kAnchorPoint = 0, kContentSize = 1, kPosition = 3, kScaleX = 6, kVisible = 10, kZorder = 11;

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    const std::string parent(1, '\1'), alone(1, '\0');
    seeds.Add("layout", alone + Element(kPosition, "{10, 20}") + Element(kAnchorPoint, "{0.5, 0.5}") +
                            Element(kContentSize, "{100, 40}") + Element(kVisible, "true") +
                            Element(kZorder, "2"));
    seeds.Add("fallbacks", alone + Element(kVisible, "abc") + Element(kZorder, "3.7") + Element(kScaleX, "1.0005") +
                               Element(kPosition, "}{") + Element(kContentSize, "{1,}"));
    seeds.Add("odd-numbers", parent + Element(kScaleX, "nan") + Element(kZorder, "99999999999999999999") +
                                 Element(kPosition, "{1e39, -inf}") + Element(kContentSize, "{inf, nan}"));
    seeds.Add("unknown-name", alone + Element(200, "Postion") + Element(kPosition, "{1, 2}"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using kite::extension::CCNodePropertySet;
    kite::fuzz::FuzzInput in(data, size);
    CCNodePropertySet set;
    set.Init();
    const std::vector<std::string> names = set.getPropertyNameArray();

    kite::CCNode* parent = in.Flag() ? new kite::CCNode() : nullptr;
    kite::CCNode* node = new kite::CCNode();
    if (parent) parent->addChild(node);
    while (in.remaining() > 0) {
        const uint8_t choice = in.Byte();
        const std::string name = choice < names.size() ? names[choice] : in.Take(in.Byte() % 32);
        const std::string text = in.Take(in.Byte());
        if (set.isPropertyPresent(name)) set.setProperty(node, name, text);
    }
    for (const std::string& name : names) {
        const std::string reading = set.getProperty(node, name);
        set.setProperty(node, name, reading);
        KITE_FUZZ_CHECK(set.getProperty(node, name) == reading);
    }
    if (parent) {
        parent->removeChild(node);
        parent->release();
    }
    node->release();
    return 0;
}
