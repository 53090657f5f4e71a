// CCControlRadioButton: a check button that belongs to a numbered group.
// Touching it selects it and never deselects it; selecting it, by touch or
// by code, deselects the other selected members of its group that sit
// under the same parent node. A group id is shared by every screen: the
// parent keeps screens apart, and buttons without a parent exclude nobody.
//
// Events: a selection or deselection sends the value-changed event without
// a touch, after the members it deselected have sent theirs; the touch
// itself sends nothing. A cancelled touch sends only the cancel event and
// changes no selection (a group never loses its selected member to it).
//
// CCControlRadioButtonManager holds the groups: id -> the members in
// registration order, not retained. A button joins group 1 (or the group it
// was given) at the end of a successful initialisation, moves with
// setGroupID and leaves in its destructor, so a list never holds a
// destroyed button. A member may be listed twice; a removal takes the first
// entry. Releasing the shared manager empties every group, and the next use
// makes a new one.
//
// A value-changed handler run during a selection may select, create,
// regroup or destroy members, or release the manager: the selection walks a
// copy of the group and resets only members still listed.
//
// Main thread only.
#pragma once

#include <map>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"

namespace kite {
namespace extension {

// How the manager talks to the members of a group.
class CCControlRadioProtocal {
public:
    KITE_MEM_POOL_DECLARE();
    virtual ~CCControlRadioProtocal() = default;
    virtual void setGroupID(int groupId) = 0;
    virtual int getGroupID() const = 0;
    // Deselects the member.
    virtual void resetRadioButton() = 0;
};

class CCControlRadioButton : public CCControlCheckButton, public CCControlRadioProtocal {
public:
    static const char* const TypeName;
    // The group a new button joins.
    static constexpr int kDefaultGroupID = 1;

    KITE_MEM_POOL_DECLARE();

    CCControlRadioButton();
    // Leaves its group.
    ~CCControlRadioButton() override;

    // Null when the initialisation fails.
    static CCControlRadioButton* create();
    // The button, whatever its initialisation gave.
    static CCControlRadioButton* create(CCNode* label, CCSprite* backgroundSprite, CCSprite* selectedSprite);

    // The check button's, then it joins its group.
    bool initWithLabelAndBackgroundSprite(CCNode* node, CCSprite* backgroundSprite,
                                          CCSprite* selectedSprite) override;
    // The check button's copy, in group 1.
    CCObject* clone(CCObject* into) override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    // Nothing when the flag agrees. Otherwise the state and the check
    // button's selection, the group's exclusion when selecting, then the
    // value-changed event without a touch.
    void setSelected(bool selected) override;

    int getGroupID() const override { return m_groupID; }
    // Moves the button to another group; its selection stays.
    void setGroupID(int groupId) override;
    void resetRadioButton() override;

private:
    int m_groupID = kDefaultGroupID;
};

class CCControlRadioButtonManager : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    // Empties every group and forgets the shared manager.
    ~CCControlRadioButtonManager() override;

    // Made at the first use; the caller does not own it. Release it (once)
    // to start again with no groups.
    static CCControlRadioButtonManager* sharedRadioManager();
    bool init() { return true; }

    // Appends, also a control already listed.
    void registerRadioButton(int groupId, CCControl* control);
    // The first entry equal to `control` goes; an empty group stays.
    void removeRadioButton(int groupId, CCControl* control);
    // Deselects the selected radio members of the group, other than
    // `control`, that share its (non-null) parent.
    void selectRadioButton(int groupId, CCControl* control);

    // The group's members in order; null when the group was never made.
    const std::vector<CCControl*>* membersOf(int groupId) const;

private:
    CCControlRadioButtonManager() = default;
    bool IsListed(int groupId, CCControl* control) const;

    std::map<int, std::vector<CCControl*>> m_groups;
    // Set by the destructor for the selections walking a group, so a walk
    // whose handler released the manager stops.
    std::vector<bool*> m_walkEnded;
};

}  // namespace extension
}  // namespace kite
