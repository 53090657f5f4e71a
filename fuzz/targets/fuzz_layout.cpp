// The layout loader over a layout text a player may have changed: the text
// is built with LoadControlLayoutforData into a layout with the real
// factories and property sets on the headless stage (labels render when they
// get a text), then cloned once; both are released, and the autorelease
// pool drained, after each input.
// Properties: every registered control carries its name as user object, and
// no chain of named controls is deeper than the loader's 256 windows.
// Seeds: small layouts of the loader's tests (duplicates, unknown types, cut
// tails, language keys, entities) and a written layout holding every type
// with a few properties each.
#include <libxml/parser.h>

#include <algorithm>
#include <string>

#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "fuzz/fuzz_stage.h"
#include "fuzz/fuzz_target.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCString.h"
#include "tests/extensions/GUI/layout_files.h"

namespace {

using kite::extension::CCControlLayoutAuxiliary;

void Quiet(void*, const char*, ...) {}

// The deepest chain of named nodes under `node`; `depth` counts those above.
int NamedDepth(kite::CCNode* node, int depth) {
    if (kite::test::LayoutNameOf(node)) ++depth;
    int deepest = depth;
    kite::CCArray* children = node->getChildren();
    const unsigned int count = children ? children->count() : 0;
    for (unsigned int i = 0; i < count; ++i)
        if (auto* child = dynamic_cast<kite::CCNode*>(children->objectAtIndex(i)))
            deepest = std::max(deepest, NamedDepth(child, depth));
    return deepest;
}

void Check(CCControlLayoutAuxiliary& layout) {
    for (const auto& entry : layout.getControls()) {
        const char* name = kite::test::LayoutNameOf(entry.second.node);
        KITE_FUZZ_CHECK(name && entry.first == name);
        KITE_FUZZ_CHECK(NamedDepth(entry.second.node, 0) <= 256);
    }
    if (layout.getRootCtrl()) KITE_FUZZ_CHECK(NamedDepth(layout.getRootCtrl(), 0) <= 256);
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("button", "<Window Type=\"CCControl\" Name=\"panel\" ><Window Type=\"CCButton\" Name=\"ok\" >"
                        "<Property Name=\"StateNormalTitle\" Value=\"a&amp;b\"/></Window></Window>");
    seeds.Add("duplicates", "<Window Type=\"CCControl\" Name=\"r\"><Window Type=\"CCControl\" Name=\"a\">"
                            "<Window Type=\"CCControl\" Name=\"in\"/></Window><Window Type=\"CCControl\" Name=\"a\">"
                            "<Window Type=\"CCControl\" Name=\"in2\"/></Window><Window Type=\"CCControl\"/>"
                            "<Window Type=\"CCLabelTTF\"/></Window>");
    seeds.Add("unknown", "<Window Type=\"CCControl\" Name=\"root\"><Window Type=\"CCControl\" Name=\"a\">"
                         "<Window Type=\"Mystery\" Name=\"m\"><Window Type=\"CCControl\" Name=\"n\"/>"
                         "<Property Name=\"Position\" Value=\"{7, 7}\"/></Window>"
                         "<Window Type=\"CCControl\" Name=\"sib\"/></Window></Window>");
    seeds.Add("top-level", "<Screen><Property Name=\"Position\" Value=\"{5, 5}\"/><Window Type=\"Mystery\">"
                           "<Window Type=\"CCControl\" Name=\"first\"/></Window>"
                           "<Window Type='CCSprite' Name='second'><Property Name='Position' Value='{1, 2}'/>"
                           "</Window></Screen>");
    seeds.Add("keys", "<Window Type=\"CCButton\" Name=\"b\"><Property Name=\"StateNormalTitle\" Value=\"#key:k#\"/>"
                      "<Property Name=\"StateSelectedTitle\" Value=\"#key:k\"/><Property Name=\"Position\" "
                      "Value=\"#key:k#tail\"/><Property Name=\"StateDisabledTitle\" Value=\"a&quot;b\"/></Window>");
    seeds.Add("cut",
              "<Window Type=\"CCControl\" Name=\"root\"><Window Type=\"CCButton\" Name=\"ok\"/><Window Type=\"CC");
    seeds.Add("entity",
              "<!DOCTYPE Window [<!ENTITY x SYSTEM \"file:///etc/hostname\"><!ENTITY y \"yy\">]>"
              "<Window Type=\"CCLabelTTF\" Name=\"l\"><Property Name=\"String\" Value=\"a&x;&y;\"/></Window>");

    kite::test::LayoutWriter w;
    w.Wrapper("Layout");
    w.Window("CCControl", "root").Property("ContentSize", "{200, 100}").Property("Position", "{-100, -50}");
    const char* types[] = {"CCSprite",      "CCLabelTTF",  "CCScale9Sprite", "CCButton",  "CCSpriteButton",
                           "CCCheckButton", "CCRadioButton", "CCEditbox",    "CCSwitch",  "CCSlider",
                           "CCScrollView",  "CCControlRichLabel"};
    int n = 0;
    for (const char* type : types) {
        const std::string name = "c" + std::to_string(n++);
        w.Window(type, name.c_str())
            .Property("Position", "{" + std::to_string(n * 10) + ", 20}")
            .Property("Visible", "true")
            .Property("String", "text " + name)
            .Property("StateNormalTitle", "#key:" + name + "#")
            .Property("Image", "ui/frame.png:main")
            .End();
    }
    w.End().End();
    seeds.Add("every-type", w.Text());
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        xmlSetGenericErrorFunc(nullptr, &Quiet);
        return true;
    }();
    (void)quiet;
    kite::fuzz::HeadlessStage();
    if (size > 1 << 20) return 0;

    auto* layout = new CCControlLayoutAuxiliary();
    const int length = static_cast<int>(size);
    if (CCControlLayoutAuxiliary::LoadControlLayoutforData(data, length, *layout)) {
        auto* text = new CCControlLayoutAuxiliary::CloneData(data, length);
        layout->addCloneData(text);
        text->release();
    }
    Check(*layout);
    if (CCControlLayoutAuxiliary* copy = layout->clone()) {
        Check(*copy);
        KITE_FUZZ_CHECK(copy->getControls().size() == layout->getControls().size());
    }
    layout->release();
    kite::fuzz::DrainAutorelease();
    return 0;
}
