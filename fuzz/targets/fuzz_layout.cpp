// The layout loader over a layout text a player may have changed, with the
// language table its "#key:" texts come from. The input is a byte whose low
// three bits are a number of frames, two bytes of a length (low byte first),
// a language file of that length (none when 0), then the layout text. The
// language file is loaded with SyncLoadLanguageFile, as the game loads one;
// the text is built with LoadControlLayoutforData into a layout with the
// real factories and property sets on the headless stage (labels render when
// they get a text), its root shown on the running scene for the frames, then
// cloned once; both are released, the autorelease pool drained and the
// table freed after each input.
// Properties: every registered control carries its name as user object, and
// no chain of named controls is deeper than the loader's 256 windows.
// Seeds: small layouts of the loader's tests (duplicates, unknown types, cut
// tails, language keys, entities), a written layout holding every type with
// a few properties each, and language tables for their keys, written by the
// table itself (one with the bytes XML cannot carry).
#include <libxml/parser.h>

#include <algorithm>
#include <string>

#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "fuzz/fuzz_stage.h"
#include "fuzz/fuzz_target.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCString.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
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

// An input: the layout text shown for `frames` frames, with a language
// file.
std::string Input(const std::string& layout, int frames = 2, const std::string& language = std::string()) {
    const size_t n = language.size() < 0xFFFF ? language.size() : 0xFFFF;
    std::string out(1, static_cast<char>(frames & 7));
    out += static_cast<char>(n & 0xFF);
    out += static_cast<char>(n >> 8);
    return out + language.substr(0, n) + layout;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("button", Input("<Window Type=\"CCControl\" Name=\"panel\" ><Window Type=\"CCButton\" Name=\"ok\" >"
                              "<Property Name=\"StateNormalTitle\" Value=\"a&amp;b\"/></Window></Window>"));
    seeds.Add("duplicates",
              Input("<Window Type=\"CCControl\" Name=\"r\"><Window Type=\"CCControl\" Name=\"a\">"
                    "<Window Type=\"CCControl\" Name=\"in\"/></Window><Window Type=\"CCControl\" Name=\"a\">"
                    "<Window Type=\"CCControl\" Name=\"in2\"/></Window><Window Type=\"CCControl\"/>"
                    "<Window Type=\"CCLabelTTF\"/></Window>"));
    seeds.Add("unknown", Input("<Window Type=\"CCControl\" Name=\"root\"><Window Type=\"CCControl\" Name=\"a\">"
                               "<Window Type=\"Mystery\" Name=\"m\"><Window Type=\"CCControl\" Name=\"n\"/>"
                               "<Property Name=\"Position\" Value=\"{7, 7}\"/></Window>"
                               "<Window Type=\"CCControl\" Name=\"sib\"/></Window></Window>"));
    seeds.Add("top-level", Input("<Screen><Property Name=\"Position\" Value=\"{5, 5}\"/><Window Type=\"Mystery\">"
                                 "<Window Type=\"CCControl\" Name=\"first\"/></Window>"
                                 "<Window Type='CCSprite' Name='second'><Property Name='Position' Value='{1, 2}'/>"
                                 "</Window></Screen>"));
    seeds.Add("keys",
              Input("<Window Type=\"CCButton\" Name=\"b\"><Property Name=\"StateNormalTitle\" Value=\"#key:k#\"/>"
                    "<Property Name=\"StateSelectedTitle\" Value=\"#key:k\"/><Property Name=\"Position\" "
                    "Value=\"#key:k#tail\"/><Property Name=\"StateDisabledTitle\" Value=\"a&quot;b\"/></Window>"));
    seeds.Add(
        "cut",
        Input("<Window Type=\"CCControl\" Name=\"root\"><Window Type=\"CCButton\" Name=\"ok\"/><Window Type=\"CC"));
    seeds.Add("entity",
              Input("<!DOCTYPE Window [<!ENTITY x SYSTEM \"file:///etc/hostname\"><!ENTITY y \"yy\">]>"
                    "<Window Type=\"CCLabelTTF\" Name=\"l\"><Property Name=\"String\" Value=\"a&x;&y;\"/></Window>"));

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
    seeds.Add("every-type", Input(w.Text()));

    // The every-type layout over a table of its keys, and the keys seed
    // over one whose texts XML cannot carry as they are.
    CCLanguageManager::Free();
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    for (int i = 0; i < n; ++i)
        table->updateStringForKey("c" + std::to_string(i), "Title & <" + std::to_string(i) + ">");
    seeds.Add("every-type-keys", Input(w.Text(), 7, table->getFileContentString()));
    table->SyncLoadLanguageFile(nullptr);
    table->updateStringForKey("k", std::string("a\0b\x01\xC1\x9D\n\tc", 9));
    table->updateStringForKey("", "");
    seeds.Add("keys-bytes", Input(w.Text(), 3, table->getFileContentString()));
    CCLanguageManager::Free();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        xmlSetGenericErrorFunc(nullptr, &Quiet);
        return true;
    }();
    (void)quiet;
    const bool staged = kite::fuzz::HeadlessStage();
    if (size > 1 << 20) return 0;

    kite::fuzz::FuzzInput in(data, size);
    const int frames = in.Byte() & 7;
    const size_t languageSize = in.Byte() | static_cast<size_t>(in.Byte()) << 8;
    const std::string language = in.Take(languageSize);
    const std::string text = in.Rest();
    if (!language.empty())
        CCLanguageManager::sharedInstance()->SyncLoadLanguageFile(
            kite::fuzz::WriteScratchFile("lang.xml", language).c_str());

    auto* layout = new CCControlLayoutAuxiliary();
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    const int length = static_cast<int>(text.size());
    if (CCControlLayoutAuxiliary::LoadControlLayoutforData(bytes, length, *layout)) {
        auto* clone = new CCControlLayoutAuxiliary::CloneData(bytes, length);
        layout->addCloneData(clone);
        clone->release();
    }
    Check(*layout);
    // Shown as a screen is: on the running scene, drawn frame by frame, then
    // taken off with its actions stopped.
    kite::CCNode* root = layout->getRootCtrl();
    kite::CCScene* scene = kite::CCDirector::sharedDirector()->getRunningScene();
    if (root && staged && scene && !root->getParent()) {
        scene->addChild(root);
        for (int frame = 0; frame < frames; ++frame) kite::fuzz::StepFrame();
        scene->removeChild(root, true);
    }
    if (CCControlLayoutAuxiliary* copy = layout->clone()) {
        Check(*copy);
        KITE_FUZZ_CHECK(copy->getControls().size() == layout->getControls().size());
    }
    layout->release();
    kite::fuzz::DrainAutorelease();
    CCLanguageManager::Free();
    return 0;
}
