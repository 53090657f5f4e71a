// The edit box, slider, switch and scroll view sets, the control factories
// and the property manager.
//
//   - PropertyManifest.*: the four sets against their hand-written rows.
//   - ControlFactories.*: names to numbers, the registry's numbers, a
//     number taken twice, a factory removed, each factory's control as it
//     starts, DestroyControl, and the switch pictures that give no texture.
//   - PropertyManager.*: the sets by number (kite_props counts), each equal
//     to its manifest rows, a fresh manager after ClearKiteExt, and no set
//     or property left in its pool afterwards.
//   - PropertyCases.*: the rows of control_property_cases.tsv, and beside
//     them what needs the controls themselves: the slider's value-changed
//     events and sprites, the switch's slide and events, the scroll view's
//     zoom under a scaled parent and its offsets with and without bouncing.
//   - PropertyRoundTrip.*: seeded runs of edge texts, then every property
//     set to its own reading must read the same, on the four types and on
//     all thirteen made by their factories.
//   - PropControlsBadInput.*: edge texts and the int range's ends on every
//     property of the four sets; numbers without a factory or a set.
//   - KitePropsControls.*: kite_props types and get on the new types.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <algorithm>
#include <climits>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "enginesrc/common/memory/mempoolex.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "extensions/GUI/CCControlExtension/CCControlSpriteButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/GUI/CCControlFactory/CCControlFactory.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "extensions/GUI/CCScrollView/CCControlScrollView.h"
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"
#include "extensions/GUI/GUIProperty/Property.h"
#include "kite/cocoa/CCArray.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "tests/extensions/GUI/GUIProperty/kite_props_run.h"
#include "tests/extensions/GUI/GUIProperty/propcontrols_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlFactory;
using extension::CCControlFactoryManager;
using extension::CCControlScrollView;
using extension::CCControlSlider;
using extension::CCControlSwitch;
using extension::ControlPropertyManager;
using extension::GUIType;
using extension::PropertySet;

const char* const kControlKinds[] = {"CCEditbox", "CCSlider", "CCSwitch", "CCScrollView"};
// The layouts' type names by number, 1 to 13.
const char* const kTypeNames[] = {"CCControl",      "CCSprite",      "CCLabelTTF",    "CCScale9Sprite", "CCButton",
                                  "CCSpriteButton", "CCCheckButton", "CCRadioButton", "CCEditbox",      "CCSwitch",
                                  "CCSlider",       "CCScrollView",  "CCControlRichLabel"};
constexpr int kValueChanged = 256;

CCControlFactoryManager* Factories() { return CCControlFactoryManager::shareCCControlFactoryMgr(); }

bool IsChild(CCNode* parent, CCNode* node) {
    CCArray* children = parent->getChildren();
    return children && children->containsObject(node);
}

// ---- the manifest -----------------------------------------------------------

TEST(PropertyManifest, ControlSetsHoldTheirRowsAndTheirBaseSets) {
    ExpectKindsMatchManifest(KITE_PROPERTY_MANIFEST, {
        {"CCEditbox", 29}, {"CCSlider", 31}, {"CCSwitch", 24}, {"CCScrollView", 30}});
}

// ---- factories without a director --------------------------------------------

TEST(ControlFactories, TypeNamesCompareByteForByte) {
    struct Case {
        const char* name;
        int type;
    };
    std::vector<Case> cases;
    for (int i = 0; i < 13; ++i) cases.push_back({kTypeNames[i], i + 1});
    for (const Case& c : {Case{"ccbutton", 0}, Case{"CCNode", 0}, Case{"", 0}, Case{"CCSlider ", 0},
                          Case{"CCEditBox", 0}, Case{"CCScrollViewFactroy", 0}, Case{nullptr, 0}})
        cases.push_back(c);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name ? c.name : "(null)");
        EXPECT_EQ(Factories()->getTypeByName(c.name), c.type);
        if (c.type) {
            EXPECT_STREQ(Factories()->getFactory(static_cast<GUIType>(c.type))->GetTypeName(), c.name);
        }
    }
}

// A factory that says when it goes.
class TracedFactory : public CCControlFactory {
public:
    TracedFactory(const char* name, bool* gone) : CCControlFactory(name), m_gone(gone) {}
    ~TracedFactory() override { *m_gone = true; }
    CCNode* CreateControl() override { return nullptr; }

private:
    bool* m_gone;
};

TEST(ControlFactories, TheRegistryKeepsTheFirstFactoryOfANumber) {
    CCControlFactoryManager* manager = Factories();
    std::vector<GUIType> expected;
    for (int i = 1; i <= 13; ++i) expected.push_back(static_cast<GUIType>(i));
    EXPECT_EQ(manager->getRegisterTypeArray(), expected);

    bool refusedGone = false;
    CCControlFactory* first = manager->getFactory(extension::kGUITypeButton);
    manager->AddFactory(extension::kGUITypeButton, new TracedFactory("Second", &refusedGone));
    EXPECT_EQ(manager->getFactory(extension::kGUITypeButton), first);
    EXPECT_TRUE(refusedGone) << "a refused factory is nobody's";
    EXPECT_EQ(manager->getTypeByName("Second"), 0);

    // A free number takes it; removing it destroys it.
    bool addedGone = false;
    manager->AddFactory(static_cast<GUIType>(14), new TracedFactory("Extra", &addedGone));
    EXPECT_EQ(manager->getTypeByName("Extra"), 14);
    manager->RemoveFactory(static_cast<GUIType>(14));
    EXPECT_TRUE(addedGone);
    manager->RemoveFactory(static_cast<GUIType>(14));  // nothing there: nothing happens
    manager->AddFactory(static_cast<GUIType>(15), nullptr);
    EXPECT_EQ(manager->getRegisterTypeArray(), expected);
}

// Removing 5 leaves no button factory; a released manager is made again,
// complete.
TEST(ControlFactories, ARemovedFactoryIsGoneUntilTheManagerIsMadeAgain) {
    Factories()->RemoveFactory(extension::kGUITypeButton);
    EXPECT_EQ(Factories()->getFactory(extension::kGUITypeButton), nullptr);
    EXPECT_EQ(Factories()->getTypeByName("CCButton"), 0);
    EXPECT_EQ(Factories()->getTypeByName("CCSpriteButton"), 6);
    EXPECT_EQ(Factories()->getRegisterTypeArray().size(), 12u);

    Factories()->release();
    EXPECT_EQ(CCControlFactoryManager::s_SharedFactoryMgr, nullptr);
    EXPECT_EQ(Factories()->getTypeByName("CCButton"), 5);
    EXPECT_EQ(Factories()->getRegisterTypeArray().size(), 13u);
}

// ---- factories on a running director -----------------------------------------

class ControlFactories : public PropControlsTest {
protected:
    CCNode* Create(int type) {
        CCControlFactory* factory = Factories()->getFactory(static_cast<GUIType>(type));
        return factory ? factory->CreateControl() : nullptr;
    }
};

using ControlFactoriesOnScene = ControlFactories;

template <class Class>
bool Is(CCNode* node) {
    return dynamic_cast<Class*>(node) != nullptr;
}
// A Class that is no Sub.
template <class Class, class Sub>
bool IsOnly(CCNode* node) {
    return Is<Class>(node) && !Is<Sub>(node);
}

// Each type's control: its class and how it starts.
TEST_F(ControlFactoriesOnScene, EachFactoryMakesItsControlAsItStarts) {
    struct Case {
        int type;
        std::function<bool(CCNode*)> isClass;
        std::function<void(CCNode*)> check;
    };
    const std::vector<Case> cases = {
        {1, IsOnly<extension::CCControl, extension::CCControlButton>,
         [](CCNode* n) { EXPECT_EQ(n->getChildrenCount(), 0u); }},
        {2, Is<CCSpriteUI>,
         [](CCNode* n) { EXPECT_EQ(dynamic_cast<CCSpriteUI*>(n)->getResName(), ""); }},
        {3, Is<CCLabelTTF>,
         [](CCNode* n) { EXPECT_STREQ(dynamic_cast<CCLabelTTF*>(n)->getString(), ""); }},
        {4, Is<extension::CCScale9SpriteUI>, nullptr},
        {5, IsOnly<extension::CCControlButton, extension::CCEditBox>, nullptr},
        {6, Is<extension::CCControlSpriteButton>, nullptr},
        {7, IsOnly<extension::CCControlCheckButton, extension::CCControlRadioButton>, nullptr},
        {8, Is<extension::CCControlRadioButton>,
         [](CCNode* n) {
             EXPECT_EQ(dynamic_cast<extension::CCControlRadioButton*>(n)->getGroupID(), 1);
             EXPECT_FALSE(dynamic_cast<extension::CCControl*>(n)->isSelected());
         }},
        {9, Is<extension::CCEditBox>,
         [](CCNode* n) {
             auto* box = dynamic_cast<extension::CCEditBox*>(n);
             EXPECT_EQ(CCSizeToString(box->getPreferredSize()), "{50.000000, 30.000000}");
             EXPECT_NE(box->getBackgroundSpriteForState(extension::CCControlStateNormal), nullptr);
             // No pressed or disabled background: those states show the normal one.
             EXPECT_EQ(box->getBackgroundSpriteForState(extension::CCControlStateHighlighted),
                       box->getBackgroundSpriteForState(extension::CCControlStateNormal));
             EXPECT_EQ(box->getBackgroundSpriteForState(extension::CCControlStateDisabled),
                       box->getBackgroundSpriteForState(extension::CCControlStateNormal));
         }},
        {10, Is<CCControlSwitch>,
         [](CCNode* n) {
             auto* control = dynamic_cast<CCControlSwitch*>(n);
             EXPECT_TRUE(control->isOn());
             EXPECT_EQ(CCSizeToString(control->getContentSize()), "{40.000000, 20.000000}");
             ASSERT_NE(control->getSwitchSprite(), nullptr);
             EXPECT_NE(control->getSwitchSprite()->getTexture(), nullptr) << "the switch has nothing to draw";
         }},
        {11, Is<CCControlSlider>,
         [](CCNode* n) {
             auto* slider = dynamic_cast<CCControlSlider*>(n);
             EXPECT_EQ(slider->getMinimumValue(), 0.0f);
             EXPECT_EQ(slider->getMaximumValue(), 1.0f);
             EXPECT_EQ(dynamic_cast<CCSpriteUI*>(slider->getThumbSprite()), nullptr);
             EXPECT_EQ(dynamic_cast<extension::CCScale9SpriteUI*>(slider->getBackgroundSprite()), nullptr);
         }},
        {12, Is<CCControlScrollView>,
         [](CCNode* n) {
             auto* view = dynamic_cast<CCControlScrollView*>(n);
             EXPECT_EQ(CCSizeToString(view->getViewSize()), "{100.000000, 100.000000}");
             EXPECT_EQ(CCSizeToString(view->getCellSize()), "{100.000000, 100.000000}");
             EXPECT_EQ(view->getCellNum(), 0u);
         }},
        {13, Is<extension::CCControlRichLabel>,
         [](CCNode* n) {
             auto* label = dynamic_cast<extension::CCControlRichLabel*>(n);
             EXPECT_EQ(std::string(label->getString()), "<b>Test</b>");
             EXPECT_FALSE(label->getIsClipToBound());
             EXPECT_EQ(CCSizeToString(label->getContentSize()), "{100.000000, 100.000000}");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(kTypeNames[c.type - 1]);
        CCNode* node = Create(c.type);
        ASSERT_NE(node, nullptr);
        EXPECT_TRUE(c.isClass(node)) << "made a " << typeid(*node).name();
        EXPECT_EQ(node->retainCount(), 1u) << "not autoreleased alone";
        EXPECT_EQ(node->getParent(), nullptr);
        if (c.check) c.check(node);
    }
    for (int type : {0, 14, -1, INT_MAX}) EXPECT_EQ(Create(type), nullptr) << type;
}

TEST_F(ControlFactoriesOnScene, DestroyControlTakesTheNodeOutOfItsParent) {
    for (int type = 1; type <= 13; ++type) {
        SCOPED_TRACE(kTypeNames[type - 1]);
        CCControlFactory* factory = Factories()->getFactory(static_cast<GUIType>(type));
        CCNode* node = factory->CreateControl();
        ASSERT_NE(node, nullptr);
        scene->addChild(node);
        factory->DestroyControl(node);
        EXPECT_EQ(node->getParent(), nullptr);
        EXPECT_FALSE(IsChild(scene, node));
        // Without a parent: nothing happens.
        CCNode* loose = factory->CreateControl();
        const unsigned int references = loose->retainCount();
        factory->DestroyControl(loose);
        EXPECT_EQ(loose->retainCount(), references);
        EXPECT_EQ(loose->getParent(), nullptr);
        factory->DestroyControl(nullptr);
    }
    Tick();
}

// A switch picture that gives no texture, missing or not decodable: one
// level-1 line naming it, and no switch.
TEST_F(ControlFactoriesOnScene, ASwitchPictureWithoutTextureMakesNoSwitch) {
    struct Case {
        const char* file;
        const char* content;  // null: the file is missing
    };
    for (const Case& c : {Case{"extensions/switch-on.png", nullptr}, Case{"extensions/switch-thumb.png", "no png"}}) {
        SCOPED_TRACE(c.file);
        ScratchDir other;
        WriteSwitchPictures(other);
        std::remove((other.path() + "/" + c.file).c_str());
        if (c.content) other.Write(c.file, c.content);
        PlatformPaths::SetBundlePath(other.path());
        LogCapture log;
        EXPECT_EQ(Factories()->getFactory(extension::kGUITypeSwitch)->CreateControl(), nullptr);
        size_t named = 0;
        for (const LogCapture::Line& line : log.Lines())
            if (line.level == kLogError && line.text.find(std::string("CCSwitchFactory: no texture of ") + c.file) == 0)
                ++named;
        EXPECT_EQ(named, 1u);
    }
}

// ---- the property manager ----------------------------------------------------

// The number of every type whose set the manifest names.
TEST(PropertyManager, EachNumberHoldsItsTypesSet) {
    PropertyManifest manifest;
    std::string error;
    ASSERT_TRUE(manifest.Load(KITE_PROPERTY_MANIFEST, &error)) << error;
    ControlPropertyManager* manager = ControlPropertyManager::sharePropManger();
    for (int type = 1; type <= 13; ++type) {
        SCOPED_TRACE(kTypeNames[type - 1]);
        const PropertySet* set = manager->getPropertySet(static_cast<GUIType>(type));
        ASSERT_NE(set, nullptr);
        const PropertyKind* kind = FindPropertyKind(kTypeNames[type - 1]);
        ASSERT_NE(kind, nullptr);
        ExpectSetMatchesManifest(*set, kind->setName, manifest);
    }
    for (int type : {0, 14, -1, INT_MIN, INT_MAX})
        EXPECT_EQ(manager->getPropertySet(static_cast<GUIType>(type)), nullptr) << type;

    EXPECT_TRUE(manager->getPropertySet(extension::kGUITypeSlider)->isPropertyPresent("ThumbSprite"));
    EXPECT_TRUE(manager->getPropertySet(extension::kGUITypeSwitch)->isPropertyPresent("On"));
    EXPECT_FALSE(manager->getPropertySet(extension::kGUITypeSlider)->isPropertyPresent("On"));
    // The radio set holds the check button's, the control's and the node's.
    const PropertySet* radio = manager->getPropertySet(extension::kGUITypeRadioButton);
    EXPECT_TRUE(radio->isPropertyPresent("GroupIDProperty"));
    for (GUIType below : {extension::kGUITypeCheckButton, extension::kGUITypeControl})
        for (const std::string& name : manager->getPropertySet(below)->getPropertyNameArray())
            EXPECT_TRUE(radio->isPropertyPresent(name)) << name;
}

// Init again on a filled manager: the same sets, nothing added twice.
TEST(PropertyManager, ASecondInitKeepsTheSets) {
    ControlPropertyManager* manager = ControlPropertyManager::sharePropManger();
    const PropertySet* slider = manager->getPropertySet(extension::kGUITypeSlider);
    LogCapture log;
    manager->Init();
    EXPECT_EQ(manager->getPropertySet(extension::kGUITypeSlider), slider);
    EXPECT_EQ(slider->getPropertyNameArray().size(), 31u);
    EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
}

TEST(PropertyManager, ClearKiteExtThenAFreshCompleteManager) {
    ControlPropertyManager* before = ControlPropertyManager::sharePropManger();
    ASSERT_NE(before, nullptr);
    extension::ClearKiteExt();
    EXPECT_EQ(ControlPropertyManager::s_manager, nullptr);
    EXPECT_EQ(CCControlFactoryManager::s_SharedFactoryMgr, nullptr);
    ControlPropertyManager* after = ControlPropertyManager::sharePropManger();
    const std::map<int, size_t> counts = {{1, 23}, {2, 18}, {3, 27},  {4, 17},  {5, 57},  {6, 57}, {7, 45},
                                          {8, 46}, {9, 29}, {10, 24}, {11, 31}, {12, 30}, {13, 15}};
    for (const auto& count : counts) {
        const PropertySet* set = after->getPropertySet(static_cast<GUIType>(count.first));
        ASSERT_NE(set, nullptr) << count.first;
        EXPECT_EQ(set->getPropertyNameArray().size(), count.second) << count.first;
    }
    extension::ClearKiteExt();
}

// A pooled class's pool by the class's name, through the library's symbol
// table (every pool is kite::extension::g_<Class>_mem_pool).
MemPoolEx* PoolOf(const std::string& className) {
    const std::string pool = "g_" + className + "_mem_pool";
    const std::string mangled = "_ZN4kite9extension" + std::to_string(pool.size()) + pool + "E";
    return static_cast<MemPoolEx*>(dlsym(RTLD_DEFAULT, mangled.c_str()));
}

// After the shutdown step no set and no property is left: every pool of
// the manifest's classes and sets is empty.
TEST(PropertyManager, AfterClearKiteExtNoSetOrPropertyIsLeft) {
    std::ifstream in(KITE_PROPERTY_MANIFEST);
    ASSERT_TRUE(in) << KITE_PROPERTY_MANIFEST;
    std::set<std::string> classes;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::vector<std::string> cells;
        size_t start = 0;
        for (size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            cells.push_back(line.substr(start, tab - start));
        cells.push_back(line.substr(start));
        if (cells.size() < 3 || cells[0] == "set") continue;
        classes.insert(cells[0]);
        if (cells[1] != "(parent)") classes.insert(cells[2]);
    }
    ASSERT_EQ(classes.size(), 165u + 14u) << "the manifest's classes and sets";

    ControlPropertyManager::sharePropManger();
    size_t held = 0;
    for (const std::string& name : classes) {
        MemPoolEx* pool = PoolOf(name);
        ASSERT_NE(pool, nullptr) << "no pool of " << name;
        if (pool->GetChunkCount() > 0) ++held;
    }
    EXPECT_EQ(held, classes.size() - 1) << "the bare node set is a base only";
    extension::ClearKiteExt();
    for (const std::string& name : classes) EXPECT_EQ(PoolOf(name)->GetChunkCount(), 0u) << name;
}

// The shutdown step alone, in a process that never made the managers: 0
// when it made and freed each, 3 when one was there before, 2 when one
// was left.
int ClearKiteExtAlone() {
    const bool none = !ControlPropertyManager::s_manager && !CCControlFactoryManager::s_SharedFactoryMgr;
    MemPoolEx* pools[] = {PoolOf("ControlPropertyManager"), PoolOf("CCControlFactoryManager"),
                          PoolOf("CCControlRadioButtonManager"), PoolOf("CCSliderPropertySet")};
    bool empty = none;
    for (MemPoolEx* pool : pools) empty = empty && pool && pool->GetChunkCount() == 0;
    if (!empty) return 3;
    extension::ClearKiteExt();
    bool emptyAfter = !ControlPropertyManager::s_manager && !CCControlFactoryManager::s_SharedFactoryMgr;
    for (MemPoolEx* pool : pools) emptyAfter = emptyAfter && pool->GetChunkCount() == 0;
    return emptyAfter ? 0 : 2;
}

// The child process runs this test alone from the start (threadsafe death
// tests start the program again), so nothing made the managers before.
TEST(PropertyManagerDeathTest, ClearKiteExtAloneMakesAndFreesEachManager) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(std::exit(ClearKiteExtAlone()), ::testing::ExitedWithCode(0), "");
}

// ---- the table of cases and the cases beside it -------------------------------

class PropertyCases : public PropControlsTest {};

TEST_F(PropertyCases, ControlTable) { RunCaseTable("control_property_cases.tsv"); }

// Every set of a range end or the value sends value-changed, also without
// a change; the allowed bounds send nothing.
TEST_F(PropertyCases, SliderValuesSendValueChangedEveryTime) {
    struct Case {
        const char* name;
        const char* text;
        int events;
    };
    const Case cases[] = {{"Value", "0", 1},           {"Value", "0.5", 1},         {"Value", "7", 1},
                          {"MinimumValue", "0", 1},    {"MinimumValue", "3", 1},    {"MaximumValue", "1", 1},
                          {"MaximumValue", "-3", 1},   {"MinimumAllowedValue", "0.2", 0},
                          {"MaximumAllowedValue", "0.4", 0}, {"ThumbSprite", "x:knob", 0}};
    const PropertySet& set = SetOf("CCSlider");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.name) + "=" + c.text);
        CCControlSlider* slider = static_cast<CCControlSlider*>(Make("CCSlider"));
        Watch(slider);
        Events(kValueChanged);
        set.setProperty(slider, c.name, c.text);
        EXPECT_EQ(Events(kValueChanged), c.events);
        slider->removeFromParent();
    }
}

// A factory slider holds plain sprites: the three read "" and are default;
// once set, each is a resource-bound sprite and the slider's latest child,
// so a background set after the thumb draws above it. When the background
// arrives the slider takes its size and sends value-changed again.
TEST_F(PropertyCases, SliderPicturesReplaceThePlainSprites) {
    const PropertySet& set = SetOf("CCSlider");
    CCControlSlider* slider = static_cast<CCControlSlider*>(Make("CCSlider"));
    for (const char* name : {"ThumbSprite", "ProgressSprite", "BackgroundSprite"}) {
        EXPECT_EQ(set.getProperty(slider, name), "") << name;
        EXPECT_TRUE(set.isPropertyDefault(slider, name)) << name;
    }
    CCNode* oldThumb = slider->getThumbSprite();
    CCNode* oldBackground = slider->getBackgroundSprite();
    set.setProperty(slider, "ThumbSprite", "ui/knob.png:main");
    set.setProperty(slider, "BackgroundSprite", "ui/track.png:main");
    EXPECT_FALSE(IsChild(slider, oldThumb));
    EXPECT_FALSE(IsChild(slider, oldBackground));
    CCArray* children = slider->getChildren();
    ASSERT_NE(children, nullptr);
    EXPECT_EQ(children->lastObject(), slider->getBackgroundSprite());
    EXPECT_GT(children->indexOfObject(slider->getBackgroundSprite()),
              children->indexOfObject(slider->getThumbSprite()));
    EXPECT_EQ(children->count(), 3u) << "one sprite of each kind";
    EXPECT_NE(dynamic_cast<extension::CCScale9SpriteUI*>(slider->getBackgroundSprite()), nullptr);
    EXPECT_NE(dynamic_cast<CCSpriteUI*>(slider->getThumbSprite()), nullptr);

    Watch(slider);
    Events(kValueChanged);
    ASSERT_TRUE(TickUntil([&] {
        return dynamic_cast<CCUIResUser*>(slider->getBackgroundSprite())->IsResOk() &&
               dynamic_cast<CCUIResUser*>(slider->getThumbSprite())->IsResOk();
    })) << "the pictures did not arrive";
    Tick();
    EXPECT_EQ(CCSizeToString(slider->getContentSize()), "{30.000000, 12.000000}");
    EXPECT_GE(Events(kValueChanged), 1) << "the new size re-applies the value";
    EXPECT_EQ(CCPointToString(slider->getThumbSprite()->getAnchorPoint()), "{0.500000, 0.500000}");
    EXPECT_EQ(CCPointToString(slider->getBackgroundSprite()->getAnchorPoint()), "{0.000000, 0.000000}");
}

// "On" reads the flag at once; the thumb reaches its end over the slide
// time, 12 frames of 1/60 s after the frame that starts the slide (an
// action's first step only starts it); value-changed goes out on every set.
TEST_F(PropertyCases, TheSwitchSlidesAndReportsEverySet) {
    const PropertySet& set = SetOf("CCSwitch");
    CCControlSwitch* control = static_cast<CCControlSwitch*>(Make("CCSwitch"));
    ASSERT_NE(control, nullptr);
    extension::CCControlSwitchSprite* strip = control->getSwitchSprite();
    Watch(control);
    Events(kValueChanged);
    set.setProperty(control, "On", "true");
    EXPECT_EQ(Events(kValueChanged), 1) << "on, and set on again";
    EXPECT_EQ(strip->getSliderXPosition(), strip->getOnPosition());

    set.setProperty(control, "On", "false");
    EXPECT_EQ(set.getProperty(control, "On"), "false");
    EXPECT_EQ(Events(kValueChanged), 1);
    for (int i = 0; i < 7; ++i) Tick();
    const float halfway = strip->getSliderXPosition();
    EXPECT_LT(halfway, strip->getOnPosition());
    EXPECT_GT(halfway, strip->getOffPosition()) << "the thumb jumped";
    for (int i = 0; i < 5; ++i) Tick();
    EXPECT_GT(strip->getSliderXPosition(), strip->getOffPosition()) << "one step early";
    Tick();
    EXPECT_EQ(strip->getSliderXPosition(), strip->getOffPosition());
}

// The zoom reads the container's scale with its ancestors'.
TEST_F(PropertyCases, ZoomScaleReadsTheScaleOfTheAncestorsToo) {
    const PropertySet& set = SetOf("CCScrollView");
    CCNode* parent = CCNode::create();
    parent->setScale(0.5f);
    scene->addChild(parent);
    CCNode* view = Make("CCScrollView");
    view->retain();
    view->removeFromParent();
    parent->addChild(view);
    view->release();
    EXPECT_EQ(set.getProperty(view, "ZoomScale"), "0.500000");
    set.setProperty(view, "ZoomScale", "2");
    EXPECT_EQ(set.getProperty(view, "ZoomScale"), "0.500000");
    parent->removeFromParent();
}

// Past the range the offset is clamped when the view does not bounce, and
// kept as set when it does.
TEST_F(PropertyCases, AnOffsetPastTheRangeIsClampedUnlessTheViewBounces) {
    const PropertySet& set = SetOf("CCScrollView");
    struct Case {
        bool bounces;
        const char* reads;
    };
    for (const Case& c : {Case{false, "{0.000000, 0.000000}"}, Case{true, "{0.000000, 50.000000}"}}) {
        SCOPED_TRACE(c.bounces);
        CCControlScrollView* view = static_cast<CCControlScrollView*>(Make("CCScrollView"));
        view->setBounceable(c.bounces);
        set.setProperty(view, "Direction", "kCCScrollViewDirectionVertical");
        set.setProperty(view, "ContentSize", "{100, 300}");
        set.setProperty(view, "ContentOffset", "{0, 50}");
        EXPECT_EQ(set.getProperty(view, "ContentOffset"), c.reads);
        set.setProperty(view, "ContentOffset", "{0, -120}");
        EXPECT_EQ(set.getProperty(view, "ContentOffset"), "{0.000000, -120.000000}") << "within the range";
        view->removeFromParent();
    }
}

// ---- round trips -------------------------------------------------------------

class PropertyRoundTrip : public PropControlsTest {
protected:
    void Run(const std::string& kind, uint32_t seed, std::set<std::string> asymmetric, int runs = 20) {
        RoundTripPlan plan;
        plan.seed = seed;
        plan.runs = runs;
        plan.asymmetric = std::move(asymmetric);
        ExpectRoundTrip(SetOf(kind), [this, kind] {
            CCNode* node = Make(kind);
            if (node) node->retain();
            return node;
        }, plan);
        scene->removeAllChildren();
    }
};

// The edit box's enumerations round-trip too: they read names (or the
// number of a value without one) and take both. The box is a push button:
// its "ContentSize" is the button's (test_propbuttons.cpp).
const std::set<std::string> kEditBoxAsymmetric = {"TouchPriority", "ContentSize"};

TEST_F(PropertyRoundTrip, CCEditbox) { Run("CCEditbox", 125, kEditBoxAsymmetric); }
TEST_F(PropertyRoundTrip, CCSlider) { Run("CCSlider", 126, {"TouchPriority"}); }
TEST_F(PropertyRoundTrip, CCSwitch) { Run("CCSwitch", 120, {"TouchPriority"}); }
TEST_F(PropertyRoundTrip, CCScrollView) { Run("CCScrollView", 113, {"TouchPriority"}); }

// All thirteen types as their factories make them, each with the
// exclusions its own round trip has.
TEST_F(PropertyRoundTrip, AllFactories) {
    const std::map<std::string, std::set<std::string>> asymmetric = {
        {"CCButton", {"TouchPriority", "ContentSize"}},
        {"CCSpriteButton", {"TouchPriority", "ContentSize", "PreferredSize"}},
        {"CCEditbox", kEditBoxAsymmetric},
    };
    for (int type = 1; type <= 13; ++type) {
        const std::string name = kTypeNames[type - 1];
        SCOPED_TRACE(name);
        auto found = asymmetric.find(name);
        std::set<std::string> left = found != asymmetric.end() ? found->second : std::set<std::string>{};
        if (found == asymmetric.end() && SetOf(name).isPropertyPresent("TouchPriority")) left.insert("TouchPriority");
        Run(name, 1000 + type, left, 4);
    }
}

// ---- bad input ---------------------------------------------------------------

class PropControlsBadInput : public PropControlsTest {};

// What the controls report of their own about values the properties hand
// them (no property logs): the slider's refused NaN, nine-slice sizes, and
// image paths too long for the resource service or the csprite manager.
const char* const kNodeReports[] = {
    "CCControlSlider::", "CCScale9Sprite: the size", "PathTool::NormalizePath: path cut",
    "CCResCspriteManager::Create", "AddAnimatinPresentRequest", "res_load_info->request_type",
    "CCLabelTTF: cannot render", "CCControlScrollView::", "CCTableView", "CCScrollView",
    "CustomUITextField: text that is not UTF-8",
};

TEST_F(PropControlsBadInput, EdgeTextsOnEveryProperty) {
    std::vector<std::string> texts = EdgeTexts();
    texts.push_back(std::to_string(INT_MIN));
    texts.push_back(std::to_string(INT_MAX));
    texts.push_back("4294967296");
    for (const char* kind : kControlKinds) {
        SCOPED_TRACE(kind);
        const PropertySet& set = SetOf(kind);
        CCNode* node = Make(kind);
        ASSERT_NE(node, nullptr);
        LogCapture log;
        for (const std::string& name : set.getPropertyNameArray()) {
            for (const std::string& text : texts) {
                set.setProperty(node, name, text);
                set.getProperty(node, name);
                set.isPropertyDefault(node, name);
            }
        }
        for (int i = 0; i < 3; ++i) Tick();
        for (const LogCapture::Line& line : log.Lines()) {
            bool known = false;
            for (const char* prefix : kNodeReports) known = known || line.text.rfind(prefix, 0) == 0;
            if (!known) ADD_FAILURE() << "said: " << line.text;
        }
        node->removeFromParent();
    }
}

// The int range's ends on the enumerations and counts: handed on as they
// are, read back as their names or numbers.
TEST_F(PropControlsBadInput, TheIntRangesEnds) {
    struct Case {
        const char* kind;
        const char* name;
        int value;
        const char* reads;
    };
    const Case cases[] = {
        {"CCEditbox", "InputMode", INT_MIN, "-2147483648"},  {"CCEditbox", "InputMode", INT_MAX, "2147483647"},
        {"CCEditbox", "InputFlag", INT_MIN, "-2147483648"},  {"CCEditbox", "InputFlag", INT_MAX, "2147483647"},
        {"CCEditbox", "ReturnType", INT_MIN, "-2147483648"}, {"CCEditbox", "ReturnType", INT_MAX, "2147483647"},
        {"CCEditbox", "MaxLength", INT_MIN, "-2147483648"},  {"CCEditbox", "MaxLength", INT_MAX, "2147483647"},
        {"CCScrollView", "CellNum", INT_MIN, "2147483648"},  {"CCScrollView", "CellNum", INT_MAX, "2147483647"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kind) + " " + c.name + "=" + std::to_string(c.value));
        const PropertySet& set = SetOf(c.kind);
        CCNode* node = Make(c.kind);
        set.setProperty(node, c.name, std::to_string(c.value));
        EXPECT_EQ(set.getProperty(node, c.name), c.reads);
        if (std::string(c.kind) == "CCEditbox") {
            set.setProperty(node, "Text", "typed");
            EXPECT_EQ(set.getProperty(node, "Text"), "typed");
        } else {
            static_cast<CCControlScrollView*>(node)->reloadData();
        }
        Tick();
        node->removeFromParent();
    }
}

// Each set given the other controls: each of its own properties reads ""
// and changes nothing.
TEST_F(PropControlsBadInput, AControlOfAnotherClassIsLeftAlone) {
    for (const char* setKind : kControlKinds) {
        for (const char* nodeKind : {"CCControl", "CCButton", "CCEditbox", "CCSlider", "CCSwitch", "CCScrollView"}) {
            if (std::string(setKind) == nodeKind) continue;
            SCOPED_TRACE(std::string(setKind) + " set on " + nodeKind);
            const PropertySet& set = SetOf(setKind);
            const PropertySet& control = SetOf("CCControl");
            CCNode* node = Make(nodeKind);
            LogCapture log;
            for (const std::string& name : set.getPropertyNameArray()) {
                if (control.isPropertyPresent(name)) continue;
                for (const char* text : {"1", "true", "{5, 5}", "x:knob", "kCCScrollViewDirectionBoth"})
                    set.setProperty(node, name, text);
                EXPECT_EQ(set.getProperty(node, name), "") << name;
            }
            EXPECT_TRUE(log.Lines().empty()) << log.Lines().front().text;
            node->removeFromParent();
        }
    }
}

// ---- kite_props --------------------------------------------------------------

TEST(KitePropsControls, TypesByName) {
    ToolRun types = RunProps({"types", "CCSlider", "CCSwitch", "ccbutton", "CCEditbox", "CCNode"});
    SCOPED_TRACE(Shown(types));
    ASSERT_EQ(types.status, 0);
    EXPECT_EQ(types.lines,
              (std::vector<std::string>{"CCSlider=11", "CCSwitch=10", "ccbutton=0", "CCEditbox=9", "CCNode=0"}));
    EXPECT_EQ(RunProps({"types"}).status, 2);
}

// The sizes of the sets by number, from a process of their own.
TEST(PropertyManager, KitePropsCountsEachSet) {
    ToolRun counts = RunProps({"counts"});
    SCOPED_TRACE(Shown(counts));
    ASSERT_EQ(counts.status, 0);
    EXPECT_EQ(counts.lines, (std::vector<std::string>{"0:null 1:23 2:18 3:27 4:17 5:57 6:57 7:45 8:46 9:29 10:24 "
                                                      "11:31 12:30 13:15 14:null"}));
}

// name|get|default|isDefault of a fresh control of each type, one frame
// on; the switch needs its pictures, served with --data.
TEST(KitePropsControls, FactoryControlsReadAsTheyStart) {
    ScratchDir data;
    WriteSwitchPictures(data);
    struct Case {
        std::vector<std::string> args;
        size_t properties;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {{"get", "CCEditbox", "--set", "Text=abc"},
         29,
         {"Text|abc||no", "MaxLength|0|4294967295|no",
          "InputMode|kEditBoxInputModeSingleLine|kEditBoxInputModeSingleLine|yes"}},
        {{"get", "CCSlider"}, 31, {"ThumbSprite|||yes", "Value|0.000000|0.000000|yes"}},
        {{"get", "CCSwitch", "--data", data.path(), "--set", "On=false"},
         24,
         {"On|false|true|no", "ContentSize|{40.000000, 20.000000}||no"}},
        {{"get", "CCScrollView"}, 30, {"CellNum|0|1|no", "ZoomScale|1.000000|1.000000|yes"}},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunProps(c.args);
        SCOPED_TRACE(Shown(run));
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.lines.size(), c.properties);
        for (const std::string& line : c.lines)
            EXPECT_NE(std::find(run.lines.begin(), run.lines.end(), line), run.lines.end()) << line;
    }
    // Without its pictures no switch can be made.
    EXPECT_EQ(RunProps({"get", "CCSwitch"}).status, 1);
}

}  // namespace
}  // namespace test
}  // namespace kite
