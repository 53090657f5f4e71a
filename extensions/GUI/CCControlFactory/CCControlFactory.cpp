/*
 * Builds each kind of GUI control through one factory object per GUIType number, and keeps those
 * factories in a single manager that is made on first use. shareCCControlFactoryMgr creates the
 * manager on its first call and fills it through LoadAllFacotry, which hands thirteen new
 * factories to AddFactory. The manager owns the factories and deletes them on removal, on refusal
 * or when it is itself destroyed. A caller finds a factory by number with getFactory, or by name
 * through getTypeByName. It then asks that factory for a fresh control with CreateControl and
 * later hands the control back to DestroyControl. Most factories call their control's plain
 * create; the edit box, switch, slider, scroll view and rich label get fixed sizes, sprites or
 * text here.
 */
#include "extensions/GUI/CCControlFactory/CCControlFactory.h"

#include <cstring>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"
#include "extensions/GUI/CCControlExtension/CCControlRichLabel.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "extensions/GUI/CCControlExtension/CCControlSpriteButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSwitch.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "extensions/GUI/CCScrollView/CCControlScrollView.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {
namespace extension {

namespace {

// The switch's pictures, in the order the switch takes them.
const char* const kSwitchImages[] = {
    "extensions/switch-mask.png",
    "extensions/switch-on.png",
    "extensions/switch-off.png",
    "extensions/switch-thumb.png",
};

// Fixed sizes passed to the create calls: 50 by 30 for the edit box, and 100 by 100 for the scroll
// view, its cells and the rich label.
const CCSize kEditBoxSize(50, 30);
const CCSize kScrollViewSize(100, 100);
const CCSize kScrollCellSize(100, 100);
const CCSize kRichLabelSize(100, 100);
// The rich label's starting text, so CreateControl always has some text to pass.
const char kRichLabelText[] = "<b>Test</b>";

}  // namespace

// Null until the first shareCCControlFactoryMgr call, and set back to null by the destructor of
// the instance it points at.
CCControlFactoryManager* CCControlFactoryManager::s_SharedFactoryMgr = nullptr;

// ------------------------------------------------------------ factories

CCControlFactory::CCControlFactory(const char* typeName) : m_typeName(typeName ? typeName : "") {}

CCControlFactory::~CCControlFactory() = default;

void CCControlFactory::DestroyControl(CCNode* node) {
    if (node && node->getParent()) node->removeFromParent();
}

// Each of these factories returns its control class's create result unchanged, null included.
CCNode* CCNodeFactory::CreateControl() { return CCControl::create(); }
CCNode* CCSpriteFactory::CreateControl() { return CCSpriteUI::create(); }
CCNode* CCLabelTTFFactory::CreateControl() { return CCLabelTTF::create(); }
CCNode* CCScale9SpriteFactory::CreateControl() { return CCScale9SpriteUI::create(); }
CCNode* CCButtonFactory::CreateControl() { return CCControlButton::create(); }
CCNode* CCSpriteButtonFactory::CreateControl() { return CCControlSpriteButton::create(); }
CCNode* CCCheckButtonFactory::CreateControl() { return CCControlCheckButton::create(); }
CCNode* CCRadioButtonFactory::CreateControl() { return CCControlRadioButton::create(); }

// The edit box gets a blank nine-slice sprite as its required normal background, and no pressed or
// disabled one.
CCNode* CCEditboxFactory::CreateControl() {
    return CCEditBox::create(kEditBoxSize, CCScale9Sprite::create(), nullptr, nullptr);
}

// Each image is loaded and made into a sprite before the next one; the first failure logs that
// image's path and returns null, so a switch is never built with a part missing.
CCNode* CCSwitchFactory::CreateControl() {
    // Loaded at once from the texture cache: the switch takes the mask's
    // texture and size while it is made. The cache says nothing of some
    // failures (a picture that does not decode), so each is named here.
    CCSprite* sprites[4] = {};
    for (int i = 0; i < 4; ++i) {
        CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(kSwitchImages[i]);
        if (!texture) {
            CCLog(kLogError, "CCSwitchFactory: no texture of %s; no switch made", kSwitchImages[i]);
            return nullptr;
        }
        sprites[i] = CCSprite::createWithTexture(texture);
        if (!sprites[i]) {
            CCLog(kLogError, "CCSwitchFactory: no sprite of %s; no switch made", kSwitchImages[i]);
            return nullptr;
        }
    }
    // The argument order follows kSwitchImages: mask, on, off, thumb.
    return CCControlSwitch::create(sprites[0], sprites[1], sprites[2], sprites[3]);
}

// All three of the slider's sprites are created blank here.
CCNode* CCSliderFactory::CreateControl() {
    return CCControlSlider::create(CCScale9Sprite::create(), CCScale9Sprite::create(), CCSprite::create());
}

// The view and its cells are both 100 by 100, and the third argument is passed as 0.
CCNode* CCScrollViewFactroy::CreateControl() {
    return CCControlScrollView::create(kScrollViewSize, kScrollCellSize, 0);
}

CCNode* CCControlRichLabelFactory::CreateControl() {
    CCControlRichLabel* label = CCControlRichLabel::create(kRichLabelSize, kRichLabelText);
    // Clipping is turned off on every label made here; a failed create returns null without
    // touching it.
    if (label) label->setIsClipToBound(false);
    return label;
}

// ------------------------------------------------------------ manager

CCControlFactoryManager* CCControlFactoryManager::shareCCControlFactoryMgr() {
    // LoadAllFacotry runs only when the instance is new, so the thirteen types are registered once
    // per instance.
    if (!s_SharedFactoryMgr) {
        s_SharedFactoryMgr = new CCControlFactoryManager();
        s_SharedFactoryMgr->LoadAllFacotry();
    }
    return s_SharedFactoryMgr;
}

CCControlFactoryManager::CCControlFactoryManager() = default;

CCControlFactoryManager::~CCControlFactoryManager() {
    // Every owned factory is deleted before the map is cleared, so no factory outlives the
    // manager.
    for (auto& entry : m_factories) delete entry.second;
    m_factories.clear();
    // The shared pointer is cleared only when this object is that instance, so destroying a
    // separately constructed manager leaves the shared one in place.
    if (s_SharedFactoryMgr == this) s_SharedFactoryMgr = nullptr;
}

// The names given here are what getTypeByName matches, so a layout's type text must equal one
// exactly; for example, "CCButton" gives 5.
void CCControlFactoryManager::LoadAllFacotry() {
    AddFactory(kGUITypeControl, new CCNodeFactory("CCControl"));
    AddFactory(kGUITypeSprite, new CCSpriteFactory("CCSprite"));
    AddFactory(kGUITypeLabelTTF, new CCLabelTTFFactory("CCLabelTTF"));
    AddFactory(kGUITypeScale9Sprite, new CCScale9SpriteFactory("CCScale9Sprite"));
    AddFactory(kGUITypeButton, new CCButtonFactory("CCButton"));
    AddFactory(kGUITypeSpriteButton, new CCSpriteButtonFactory("CCSpriteButton"));
    AddFactory(kGUITypeCheckButton, new CCCheckButtonFactory("CCCheckButton"));
    AddFactory(kGUITypeRadioButton, new CCRadioButtonFactory("CCRadioButton"));
    AddFactory(kGUITypeEditbox, new CCEditboxFactory("CCEditbox"));
    AddFactory(kGUITypeSlider, new CCSliderFactory("CCSlider"));
    AddFactory(kGUITypeSwitch, new CCSwitchFactory("CCSwitch"));
    AddFactory(kGUITypeScrollView, new CCScrollViewFactroy("CCScrollView"));
    AddFactory(kGUITypeRichLabel, new CCControlRichLabelFactory("CCControlRichLabel"));
}

void CCControlFactoryManager::AddFactory(GUIType type, CCControlFactory* factory) {
    if (!factory) return;
    // Null is ignored. emplace leaves an existing entry alone and reports false, so the first
    // factory for a number wins: a second AddFactory(kGUITypeButton, f) deletes f and keeps the
    // old factory.
    if (!m_factories.emplace(type, factory).second) delete factory;
}

// An unknown number does nothing. Otherwise the factory is deleted before its entry is erased, so
// any pointer got earlier from getFactory no longer points at a live factory.
void CCControlFactoryManager::RemoveFactory(GUIType type) {
    auto found = m_factories.find(type);
    if (found == m_factories.end()) return;
    delete found->second;
    m_factories.erase(found);
}

// Returns null for a number with no factory; the manager keeps ownership of whatever it returns.
CCControlFactory* CCControlFactoryManager::getFactory(GUIType type) const {
    auto found = m_factories.find(type);
    return found == m_factories.end() ? nullptr : found->second;
}

// Walks the map in ascending key order and returns the first name that matches. The names
// LoadAllFacotry gives are all distinct, so the order only matters for factories added later under
// a repeated name.
GUIType CCControlFactoryManager::getTypeByName(const char* name) const {
    if (!name) return kGUITypeNone;
    for (const auto& entry : m_factories)
        if (entry.second && std::strcmp(entry.second->GetTypeName(), name) == 0) return entry.first;
    return kGUITypeNone;
}

// Reserves the map's size and copies the keys; the vector is empty when no factory is registered.
std::vector<GUIType> CCControlFactoryManager::getRegisterTypeArray() const {
    std::vector<GUIType> types;
    types.reserve(m_factories.size());
    for (const auto& entry : m_factories) types.push_back(entry.first);
    return types;
}

}  // namespace extension
}  // namespace kite
