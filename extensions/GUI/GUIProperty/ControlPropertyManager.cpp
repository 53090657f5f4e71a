/*
 * Keeps one lazily made manager that maps each control GUIType to its property set and owns those
 * sets. sharePropManger builds and fills the manager on its first call. getPropertySet looks a set
 * up by number. The destructor deletes the sets and clears the static pointer, so a later call
 * starts over. ClearKiteExt ends the radio, factory and property singletons by releasing each of
 * them.
 */
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"

#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"
#include "extensions/GUI/GUIProperty/CCButtonPropertySet.h"
#include "extensions/GUI/GUIProperty/CCCheckButtonPropertySet.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"
#include "extensions/GUI/GUIProperty/CCControlRichLabelPropertySet.h"
#include "extensions/GUI/GUIProperty/CCEditboxPropertySet.h"
#include "extensions/GUI/GUIProperty/CCLabelTTFPropertySet.h"
#include "extensions/GUI/GUIProperty/CCScale9SpritePropertySet.h"
#include "extensions/GUI/GUIProperty/CCScrollViewPropertySet.h"
#include "extensions/GUI/GUIProperty/CCSliderPropertySet.h"
#include "extensions/GUI/GUIProperty/CCSpriteButtonPropertySet.h"
#include "extensions/GUI/GUIProperty/CCSpritePropertySet.h"
#include "extensions/GUI/GUIProperty/CCSwitchPropertySet.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"

namespace kite {
namespace extension {

ControlPropertyManager* ControlPropertyManager::s_manager = nullptr;

// Init runs before the pointer is returned, so a caller never receives an empty manager; a manager
// made directly with new needs its own Init call.
ControlPropertyManager* ControlPropertyManager::sharePropManger() {
    if (!s_manager) {
        s_manager = new ControlPropertyManager();
        s_manager->Init();
    }
    return s_manager;
}

ControlPropertyManager::ControlPropertyManager() = default;

ControlPropertyManager::~ControlPropertyManager() {
    // The sets are owned here, and deleting each one destroys its properties through PropertySet's
    // destructor.
    for (auto& entry : m_sets) delete entry.second;
    m_sets.clear();
    if (s_manager == this) s_manager = nullptr;
}

void ControlPropertyManager::Init() {
    // Filled once: a second run would make thirteen sets the map refuses
    // and add every property again to the sets it holds.
    if (!m_sets.empty()) return;
    m_sets.emplace(kGUITypeControl, new CCControlPropertySet());
    m_sets.emplace(kGUITypeSprite, new CCSpritePropertySet());
    m_sets.emplace(kGUITypeLabelTTF, new CCLabelTTFPropertySet());
    m_sets.emplace(kGUITypeScale9Sprite, new CCScale9SpritePropertySet());
    m_sets.emplace(kGUITypeButton, new CCButtonPropertySet());
    m_sets.emplace(kGUITypeSpriteButton, new CCSpriteButtonPropertySet());
    m_sets.emplace(kGUITypeCheckButton, new CCCheckButtonPropertySet());
    m_sets.emplace(kGUITypeRadioButton, new CCRadioButtonPropertySet());
    m_sets.emplace(kGUITypeSlider, new CCSliderPropertySet());
    m_sets.emplace(kGUITypeSwitch, new CCSwitchPropertySet());
    m_sets.emplace(kGUITypeEditbox, new CCEditboxPropertySet());
    m_sets.emplace(kGUITypeScrollView, new CCScrollViewPropertySet());
    m_sets.emplace(kGUITypeRichLabel, new CCControlRichLabelPropertySet());
    // The map is ordered by GUIType, so the sets are filled in ascending number, whatever order
    // they were inserted in.
    for (auto& entry : m_sets)
        if (entry.second) entry.second->Init();
}

PropertySet* ControlPropertyManager::getPropertySet(GUIType type) const {
    auto found = m_sets.find(type);
    // A number with no entry, such as 0 for a bare node, gives null.
    return found == m_sets.end() ? nullptr : found->second;
}

void ClearKiteExt() {
    // Each accessor makes its instance when none exists, so this order ends the radio manager
    // first and the property manager last.
    CCControlRadioButtonManager::sharedRadioManager()->release();
    CCControlFactoryManager::shareCCControlFactoryMgr()->release();
    ControlPropertyManager::sharePropManger()->release();
}

}  // namespace extension
}  // namespace kite
