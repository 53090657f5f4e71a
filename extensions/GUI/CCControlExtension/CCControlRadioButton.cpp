/*
 * Radio buttons built on the check button, kept in numbered groups by one shared manager that maps
 * each group id to the buttons in it without retaining them. A button registers once its
 * check-button initialisation succeeds, re-registers when its group changes and unregisters in its
 * destructor. Selecting a button, by touch or by code, first sets its own state and then asks the
 * manager to deselect the selected members of its group that share its parent. The manager walks a
 * copy of the group. A flag it shares with each running walk tells that walk when a handler
 * destroys the manager mid-walk.
 */
#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"

#include <algorithm>

#include "kite/platform/CCCommon.h"

namespace kite {
namespace extension {

namespace {

CCControlRadioButtonManager* s_sharedRadioManager = nullptr;

}  // namespace

// ------------------------------------------------------------ button

const char* const CCControlRadioButton::TypeName = "CCControlRadioButton";

CCControlRadioButton::CCControlRadioButton() { m_pszTypeName = TypeName; }

CCControlRadioButton::~CCControlRadioButton() {
    // This goes through sharedRadioManager, so after the shared manager has been released it makes
    // a new, empty one, and the removal then finds no group.
    CCControlRadioButtonManager::sharedRadioManager()->removeRadioButton(m_groupID, this);
}

CCControlRadioButton* CCControlRadioButton::create() {
    CCControlRadioButton* button = new CCControlRadioButton();
    if (!button->init()) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

CCControlRadioButton* CCControlRadioButton::create(CCNode* label, CCSprite* backgroundSprite,
                                                   CCSprite* selectedSprite) {
    CCControlRadioButton* button = new CCControlRadioButton();
    button->initWithLabelAndBackgroundSprite(label, backgroundSprite, selectedSprite);
    button->autorelease();
    return button;
}

bool CCControlRadioButton::initWithLabelAndBackgroundSprite(CCNode* node, CCSprite* backgroundSprite,
                                                            CCSprite* selectedSprite) {
    if (!CCControlCheckButton::initWithLabelAndBackgroundSprite(node, backgroundSprite, selectedSprite)) return false;
    // Registration comes only after the base succeeds, so a failed initialisation leaves nothing
    // listed for the destructor to remove.
    CCControlRadioButtonManager::sharedRadioManager()->registerRadioButton(m_groupID, this);
    return true;
}

CCObject* CCControlRadioButton::clone(CCObject* into) {
    // With no target a new button comes from create(); if that fails the result is null and an
    // error is logged.
    CCObject* copy = into ? into : create();
    if (!copy) {
        CCLog(kLogError, "CCControlRadioButton::clone: cannot make a button");
        return nullptr;
    }
    return CCControlCheckButton::clone(copy);
}

bool CCControlRadioButton::ccTouchBegan(CCTouch* touch, CCEvent*) {
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    // A button that is already selected stays selected: a touch only ever selects, and the touch
    // is claimed either way.
    if (getState() != CCControlStateSelected) setSelected(true);
    return true;
}

void CCControlRadioButton::ccTouchCancelled(CCTouch* touch, CCEvent*) {
    // The touch down selected the button and deselected its partner: taking
    // that back would leave the group with no selected member.
    sendActionsForControlEvents(CCControlEventTouchCancel, touch);
}

void CCControlRadioButton::setSelected(bool selected) {
    // Returning here also means no value-changed event is sent when nothing changes.
    if (isSelected() == selected) return;
    // A handler may let the button go.
    retain();
    m_eState = selected ? CCControlStateSelected : CCControlStateNormal;
    CCControlCheckButton::setSelected(selected);
    // The other members are reset inside this call, so their value-changed events go out before
    // this button's event on the next line; moving the event above this call would reverse that
    // order.
    if (selected) CCControlRadioButtonManager::sharedRadioManager()->selectRadioButton(m_groupID, this);
    sendActionsForControlEvents(CCControlEventValueChanged);
    release();
}

void CCControlRadioButton::setGroupID(int groupId) {
    if (groupId == m_groupID) return;
    CCControlRadioButtonManager* manager = CCControlRadioButtonManager::sharedRadioManager();
    // The removal must come first, or the button would stay listed in both groups. No exclusion
    // runs in the new group.
    manager->removeRadioButton(m_groupID, this);
    m_groupID = groupId;
    manager->registerRadioButton(m_groupID, this);
}

void CCControlRadioButton::resetRadioButton() { setSelected(false); }

// ------------------------------------------------------------ manager

CCControlRadioButtonManager::~CCControlRadioButtonManager() {
    // Each selection that is walking a group right now learns, through its own local flag, that
    // the manager is gone and must not be touched again.
    for (bool* ended : m_walkEnded) *ended = true;
    m_groups.clear();
    // Only the shared instance clears the pointer, so the next sharedRadioManager call builds a
    // fresh manager.
    if (s_sharedRadioManager == this) s_sharedRadioManager = nullptr;
}

CCControlRadioButtonManager* CCControlRadioButtonManager::sharedRadioManager() {
    if (!s_sharedRadioManager) {
        s_sharedRadioManager = new CCControlRadioButtonManager();
        s_sharedRadioManager->init();
    }
    return s_sharedRadioManager;
}

void CCControlRadioButtonManager::registerRadioButton(int groupId, CCControl* control) {
    // There is no duplicate check, so registering twice lists the control twice.
    m_groups[groupId].push_back(control);
}

void CCControlRadioButtonManager::removeRadioButton(int groupId, CCControl* control) {
    auto group = m_groups.find(groupId);
    if (group == m_groups.end()) return;
    auto member = std::find(group->second.begin(), group->second.end(), control);
    // Only the first match goes, so a control listed twice needs two removals.
    if (member != group->second.end()) group->second.erase(member);
}

bool CCControlRadioButtonManager::IsListed(int groupId, CCControl* control) const {
    auto group = m_groups.find(groupId);
    return group != m_groups.end() &&
           std::find(group->second.begin(), group->second.end(), control) != group->second.end();
}

const std::vector<CCControl*>* CCControlRadioButtonManager::membersOf(int groupId) const {
    auto group = m_groups.find(groupId);
    // The result is null only for an id that was never registered; a group emptied by removals
    // still returns its empty list.
    return group == m_groups.end() ? nullptr : &group->second;
}

void CCControlRadioButtonManager::selectRadioButton(int groupId, CCControl* control) {
    auto group = m_groups.find(groupId);
    if (group == m_groups.end() || !control) return;
    CCNode* parent = control->getParent();
    // A control without a parent excludes nobody.
    if (!parent) return;
    // The handlers of the members reset here run during the walk and may
    // change the group: walk a copy, reset only who is still listed, and
    // keep the parent alive so that its address means the same node.
    const std::vector<CCControl*> members = group->second;
    bool ended = false;
    m_walkEnded.push_back(&ended);
    parent->retain();
    for (CCControl* member : members) {
        // Skips the selected control itself and any member that a handler earlier in this walk
        // removed from the group.
        if (member == control || !IsListed(groupId, member)) continue;
        if (member->getParent() != parent || !member->isSelected()) continue;
        if (CCControlRadioProtocal* radio = dynamic_cast<CCControlRadioProtocal*>(member)) {
            radio->resetRadioButton();
            // The handler destroyed the manager, so its members, IsListed included, must not be
            // used again.
            if (ended) break;
        }
    }
    parent->release();
    // When the walk ended, the manager that held the flag is gone and its list is left alone;
    // otherwise the flag's entry is removed before the local dies.
    if (!ended) m_walkEnded.erase(std::find(m_walkEnded.begin(), m_walkEnded.end(), &ended));
}

}  // namespace extension
}  // namespace kite
