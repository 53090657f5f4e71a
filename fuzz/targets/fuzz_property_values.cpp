// The value texts of a layout's "Property" elements, applied to a control
// the way the layout loader applies them (isPropertyPresent, then
// setProperty) through the property set of its type: the node set on a
// plain node, or the set of one of the thirteen control types on a control
// its factory makes, on the headless stage (labels render their texts,
// pictures load). The input is a byte choosing the set (0 the node set, 1
// to 13 the GUIType), a flag that puts the node under a parent on the
// running scene (so z-order changes reorder a real child list, and a frame
// draws it), then a run of elements: a byte choosing the property (or, past
// the set's names, a name taken from the input), a byte for the text's
// length, then the text.
//
// Properties, after the run:
//   - the node set: setting any property to the text it reads leaves that
//     reading unchanged;
//   - a control: written as a layout (every property its set writes, in
//     the set's write order) and loaded, then written and loaded again,
//     the two loaded controls read the same. What a layout written from a
//     screen and read back relies on. A reading the layout format cannot
//     carry (a double quote, where the reader ends a value; bytes XML does
//     not allow; more than the reader takes) makes the writer refuse the
//     layout: then such a reading is there, and no text was written.
//     Skipped only for a title of the form of a language key, which the
//     loader looks up instead of applying.
#include <filesystem>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "extensions/GUI/CCControlFactory/CCControlFactory.h"
#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"
#include "extensions/GUI/GUIProperty/XMLSerializer.h"
#include "fuzz/fuzz_stage.h"
#include "fuzz/fuzz_target.h"
#include "kite/CCDirector.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/ImageCodec.h"
#include "tests/extensions/GUI/layout_files.h"

namespace {

using kite::extension::CCControlLayoutAuxiliary;
using kite::extension::ControlPropertyManager;
using kite::extension::GUIType;
using kite::extension::PropertySet;

const int kTypes = 13;

// Element bytes: choice, length, text.
std::string Element(unsigned char choice, const std::string& text) {
    return std::string(1, static_cast<char>(choice)) + std::string(1, static_cast<char>(text.size())) + text;
}

// The input's head: the set, and whether the node has a parent.
std::string Head(int set, bool parent) {
    return std::string(1, static_cast<char>(set)) + std::string(1, parent ? '\1' : '\0');
}

// The node set's names in byte order: 0 AnchorPoint, 1 ContentSize,
// 2 IgnoreAnchorPoint, 3 Position, 4 RotationX, 5 RotationY, 6 ScaleX,
// 7 ScaleY, 8 SkewX, 9 SkewY, 10 Visible, 11 Zorder.
const unsigned char kAnchorPoint = 0, kContentSize = 1, kPosition = 3, kScaleX = 6, kVisible = 10, kZorder = 11;

// An element of the named property of the type's set (by its place among
// the set's names), for the seeds.
std::string Named(GUIType type, const std::string& name, const std::string& text) {
    const PropertySet* set = ControlPropertyManager::sharePropManger()->getPropertySet(type);
    const std::vector<std::string> names = set ? set->getPropertyNameArray() : std::vector<std::string>();
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name) return Element(static_cast<unsigned char>(i), text);
    return std::string();
}

// The scratch folder as the bundle, holding the pictures the switch's
// factory takes (without them it makes no switch), once per process.
void WriteBundle() {
    static const bool written = [] {
        const char* const pictures[] = {"extensions/switch-mask.png", "extensions/switch-on.png",
                                        "extensions/switch-off.png", "extensions/switch-thumb.png"};
        std::vector<uint8_t> pixels(16 * 8 * 4, 0xFF), png;
        kite::EncodePng(pixels.data(), 16, 8, true, &png);
        std::error_code error;
        std::filesystem::create_directories(kite::fuzz::ScratchRoot() + "/extensions", error);
        for (const char* picture : pictures) kite::fuzz::WriteScratchFile(picture, std::string(png.begin(), png.end()));
        kite::PlatformPaths::SetBundlePath(kite::fuzz::ScratchRoot());
        return true;
    }();
    (void)written;
}

// Whether the loader applies the reading as written: a title of the form
// of a language key is looked up in the language table instead.
bool AppliedAsWritten(const std::string& name, const std::string& reading) {
    static const char* const kKeyed[] = {"String", "StateNormalTitle", "StateHighlightedTitle", "StateDisabledTitle",
                                         "StateSelectedTitle"};
    for (const char* keyed : kKeyed)
        if (name == keyed && reading.size() >= 6 && reading.compare(0, 5, "#key:") == 0 &&
            reading.find('#', 5) != std::string::npos)
            return false;
    return true;
}

// Whether the layout reader cannot give the reading back: it ends a value
// at a double quote, XML has no character for some bytes, and libxml2
// takes values of a bounded length.
bool Uncarriable(const std::string& reading) {
    using kite::extension::XMLSerializer;
    return reading.find('"') != std::string::npos || reading.size() > XMLSerializer::kMaxValueBytes ||
           XMLSerializer::carriableRun(reading, 0) != reading.size();
}

using Readings = std::vector<std::pair<std::string, std::string>>;

// The written properties of the node, in its set's write order.
Readings Read(const PropertySet& set, kite::CCNode* node) {
    Readings readings;
    for (const std::string& name : set.getPropertyWriteOrder())
        readings.emplace_back(name, set.getProperty(node, name));
    return readings;
}

enum class Layout { kWritten, kRefused, kKeyForm };

// A layout of one window of the type holding the readings, with a sibling
// after it. Refused by the writer only for a reading it cannot carry, and
// then no text is written.
Layout LayoutText(const char* type, const Readings& readings, std::string* text) {
    bool uncarriable = false;
    for (const auto& reading : readings) {
        if (!AppliedAsWritten(reading.first, reading.second)) return Layout::kKeyForm;
        uncarriable = uncarriable || Uncarriable(reading.second);
    }
    kite::test::LayoutWriter w;
    w.Window("CCControl", "root");
    w.Window(type, "n");
    for (const auto& reading : readings) w.Property(reading.first, reading.second);
    w.End();
    w.Window("CCControl", "after").Property("Position", "{3, 4}").End();
    w.End();
    *text = w.Text();
    KITE_FUZZ_CHECK(w.Refused() == uncarriable);
    KITE_FUZZ_CHECK(w.Refused() == text->empty());
    return w.Refused() ? Layout::kRefused : Layout::kWritten;
}

// The control a layout text builds, and the layout holding it; the caller
// releases the layout.
CCControlLayoutAuxiliary* Load(const std::string& text) {
    auto* layout = new CCControlLayoutAuxiliary();
    CCControlLayoutAuxiliary::LoadControlLayoutforData(reinterpret_cast<const unsigned char*>(text.data()),
                                                       static_cast<int>(text.size()), *layout);
    return layout;
}

// The window "n" of a loaded layout, and its sibling after it.
kite::CCNode* Loaded(CCControlLayoutAuxiliary& layout) {
    kite::CCNode* after = layout.getControl("after");
    KITE_FUZZ_CHECK(after != nullptr && after->getParent() == layout.getRootCtrl());
    KITE_FUZZ_CHECK(after->getPositionX() == 3.0f && after->getPositionY() == 4.0f);
    kite::CCNode* node = layout.getControl("n");
    KITE_FUZZ_CHECK(node != nullptr);
    return node;
}

// Written, loaded, written and loaded again: the two loads read the same.
void CheckWrittenTwice(GUIType type, const PropertySet& set, kite::CCNode* node) {
    const char* typeName =
        kite::extension::CCControlFactoryManager::shareCCControlFactoryMgr()->getFactory(type)->GetTypeName();
    std::string text;
    if (LayoutText(typeName, Read(set, node), &text) != Layout::kWritten) return;
    CCControlLayoutAuxiliary* first = Load(text);
    const Readings readings = Read(set, Loaded(*first));
    if (LayoutText(typeName, readings, &text) == Layout::kWritten) {
        CCControlLayoutAuxiliary* second = Load(text);
        KITE_FUZZ_CHECK(Read(set, Loaded(*second)) == readings);
        second->release();
    }
    first->release();
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    const std::string parent = Head(0, true), alone = Head(0, false);
    seeds.Add("layout", alone + Element(kPosition, "{10, 20}") + Element(kAnchorPoint, "{0.5, 0.5}") +
                            Element(kContentSize, "{100, 40}") + Element(kVisible, "true") +
                            Element(kZorder, "2"));
    seeds.Add("fallbacks", alone + Element(kVisible, "abc") + Element(kZorder, "3.7") + Element(kScaleX, "1.0005") +
                               Element(kPosition, "}{") + Element(kContentSize, "{1,}"));
    seeds.Add("odd-numbers", parent + Element(kScaleX, "nan") + Element(kZorder, "99999999999999999999") +
                                 Element(kPosition, "{1e39, -inf}") + Element(kContentSize, "{inf, nan}"));
    seeds.Add("unknown-name", alone + Element(200, "Postion") + Element(kPosition, "{1, 2}"));

    // Each control type with values of its own properties.
    using namespace kite::extension;
    const std::string title = "StateNormalTitle";
    seeds.Add("control", Head(kGUITypeControl, true) + Named(kGUITypeControl, "TouchEnabled", "false") +
                             Named(kGUITypeControl, "Color", "FF336699") + Named(kGUITypeControl, "Opacity", "300"));
    seeds.Add("sprite", Head(kGUITypeSprite, true) + Named(kGUITypeSprite, "Image", "ui/frame.png:main") +
                            Named(kGUITypeSprite, "FlipX", "true") + Named(kGUITypeSprite, "Opacity", "100") +
                            Named(kGUITypeSprite, "OpacityModifyRGB", "false"));
    seeds.Add("label", Head(kGUITypeLabelTTF, true) + Named(kGUITypeLabelTTF, "String", "a & b\nc\td") +
                           Named(kGUITypeLabelTTF, "FontSize", "20") +
                           Named(kGUITypeLabelTTF, "FontColor", "FFFF0000"));
    seeds.Add("scale9", Head(kGUITypeScale9Sprite, false) + Named(kGUITypeScale9Sprite, "PreferredSize", "{40, 30}") +
                            Named(kGUITypeScale9Sprite, "Image", "ui/frame.png:main"));
    seeds.Add("button", Head(kGUITypeButton, true) + Named(kGUITypeButton, "PreferredSize", "{100, 40}") +
                            Named(kGUITypeButton, "AdjustBackgroundImage", "true") +
                            Named(kGUITypeButton, title, "OK") + Named(kGUITypeButton, "StateNormalTitleSize", "18"));
    seeds.Add("sprite-button", Head(kGUITypeSpriteButton, true) + Named(kGUITypeSpriteButton, title, "Go") +
                                   Named(kGUITypeSpriteButton, "PreferredSize", "{80, 30}"));
    seeds.Add("check-button", Head(kGUITypeCheckButton, true) + Named(kGUITypeCheckButton, "Selected", "true") +
                                  Named(kGUITypeCheckButton, title, "Keep") +
                                  Named(kGUITypeCheckButton, "TextInterval", "9"));
    seeds.Add("radio-button", Head(kGUITypeRadioButton, true) +
                                  Named(kGUITypeRadioButton, "GroupIDProperty", "2147483647") +
                                  Named(kGUITypeRadioButton, "Selected", "true"));
    seeds.Add("editbox", Head(kGUITypeEditbox, true) + Named(kGUITypeEditbox, "InputMode", "kEditBoxInputModeUrl") +
                             Named(kGUITypeEditbox, "InputFlag", "9") + Named(kGUITypeEditbox, "Text", "typed\t!") +
                             Named(kGUITypeEditbox, "MaxLength", "4294967295"));
    seeds.Add("switch", Head(kGUITypeSwitch, true) + Named(kGUITypeSwitch, "On", "false"));
    seeds.Add("slider", Head(kGUITypeSlider, true) + Named(kGUITypeSlider, "MaximumValue", "-1") +
                            Named(kGUITypeSlider, "Value", "0.5"));
    seeds.Add("scroll-view", Head(kGUITypeScrollView, true) + Named(kGUITypeScrollView, "CellNum", "-5") +
                                 Named(kGUITypeScrollView, "ViewSize", "{200, 180}"));
    seeds.Add("rich-label", Head(kGUITypeRichLabel, true) +
                                Named(kGUITypeRichLabel, "String", "<font color='#FF0000'>red</font> & plain"));

    // Texts a layout cannot carry, which the writer refuses.
    seeds.Add("rich-label-quoted", Head(kGUITypeRichLabel, false) +
                                       Named(kGUITypeRichLabel, "String", "<font color=\"#FF0000\">red</font>"));
    seeds.Add("label-bytes", Head(kGUITypeLabelTTF, false) +
                                 Named(kGUITypeLabelTTF, "String", std::string("a\x01" "b\xC0\xAF\xED\xA0\x80", 8)));
    seeds.Add("button-quote", Head(kGUITypeButton, false) + Named(kGUITypeButton, title, "Say \"hi\" now"));
    seeds.Add("editbox-nul", Head(kGUITypeEditbox, false) + Named(kGUITypeEditbox, "Text", std::string("x\0y", 3)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kite;
    using kite::extension::CCControlFactoryManager;
    using kite::extension::CCNodePropertySet;
    const bool staged = fuzz::HeadlessStage();
    WriteBundle();
    fuzz::FuzzInput in(data, size);
    const int choice = in.Byte() % (kTypes + 1);
    const bool underParent = in.Flag();

    CCNodePropertySet nodeSet;
    const PropertySet* set = &nodeSet;
    CCNode* node = nullptr;
    const auto type = static_cast<GUIType>(choice);
    if (choice == 0) {
        nodeSet.Init();
        node = new CCNode();
    } else {
        set = ControlPropertyManager::sharePropManger()->getPropertySet(type);
        extension::CCControlFactory* factory = CCControlFactoryManager::shareCCControlFactoryMgr()->getFactory(type);
        node = set && factory ? factory->CreateControl() : nullptr;
        // A factory whose pictures are missing makes nothing.
        if (!node) {
            fuzz::DrainAutorelease();
            return 0;
        }
        node->retain();
    }
    const std::vector<std::string> names = set->getPropertyNameArray();

    CCNode* parent = nullptr;
    if (underParent) {
        parent = new CCNode();
        CCScene* scene = staged ? CCDirector::sharedDirector()->getRunningScene() : nullptr;
        if (scene) scene->addChild(parent);
        parent->addChild(node);
    }
    while (in.remaining() > 0) {
        const uint8_t pick = in.Byte();
        const std::string name = pick < names.size() ? names[pick] : in.Take(in.Byte() % 32);
        const std::string text = in.Take(in.Byte());
        if (set->isPropertyPresent(name)) set->setProperty(node, name, text);
    }
    if (parent && staged) fuzz::StepFrame();
    if (choice == 0) {
        for (const std::string& name : names) {
            const std::string reading = set->getProperty(node, name);
            set->setProperty(node, name, reading);
            KITE_FUZZ_CHECK(set->getProperty(node, name) == reading);
        }
    } else {
        CheckWrittenTwice(type, *set, node);
    }
    if (parent) {
        parent->removeChild(node, true);  // which cleans the node up
        parent->removeFromParentAndCleanup(true);
        parent->release();
    } else {
        node->cleanup();
    }
    node->release();
    fuzz::DrainAutorelease();
    return 0;
}
