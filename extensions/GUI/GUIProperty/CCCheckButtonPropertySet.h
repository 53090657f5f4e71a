// CCCheckButtonPropertySet: the check button's properties (per state:
// title, title font, colour and size, background box; the selected mark
// and the gap between box and title), over the control set, and
// CCRadioButtonPropertySet, which adds the radio group over it. The
// families are the push buttons' (ButtonPropertyForms.h), without the font
// weight; the check button's colour and size setters take no layout flag,
// and its colour setter lays the button out at once when the state is the
// current one.
//
// "SelectedSprite" gives the button a new mark the way the button's own
// initialisation sets one up: centred, at (0, 0), hidden, a child over the
// box and the title, and lays the button out so that it shows while the
// button is selected. The mark it replaces leaves the children. (The
// button's setSelectedSprite only holds the sprite, which would leave the
// new mark undrawn and the old one a hidden child for ever.)
//
// A fresh button reads "" for its backgrounds and its mark: they are plain
// sprites, without resource names, until a property replaces them.
//
// "GroupIDProperty" moves a radio button to another group ("abc" is group
// 0, the same group does nothing); "Selected" true on a radio button clears
// the selected members of its group that share its parent.
//
// The properties reach the node as a CCControlCheckButton (a radio button
// is one) or a CCControlRadioButton; any other node reads "" and is left
// alone.
#pragma once

#include "extensions/GUI/CCControlExtension/CCControlRadioButton.h"
#include "extensions/GUI/GUIProperty/ButtonPropertyForms.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"

namespace kite {
namespace extension {

// The selected mark, installed as the button's initialisation installs it.
struct CheckButtonMark {
    static CCNode* Get(CCControlCheckButton* button) { return button->getSelectedSprite(); }
    static void Put(CCControlCheckButton* button, CCSpriteUI* mark);
};
using SelectedSpriteForm = HeldImageForm<CCControlCheckButton, CCSpriteUI, &CheckButtonMark::Get, &CheckButtonMark::Put>;

// clang-format off
class CheckButtonSelectedSpriteProperty : public SelectedSpriteForm { public: CheckButtonSelectedSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class TextIntervalProperty : public IntForm<CCControlCheckButton, &CCControlCheckButton::getTextInterval, &CCControlCheckButton::setTextInterval> { public: TextIntervalProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateNormalTitleProperty : public StateTitleForm<CCControlCheckButton, CCControlStateNormal> { public: CheckButtonStateNormalTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateNormalTitleFontProperty : public StateTitleFontForm<CCControlCheckButton, CCControlStateNormal> { public: CheckButtonStateNormalTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateNormalTitleColorProperty : public StateTitleColorForm<CCControlCheckButton, CCControlStateNormal> { public: CheckButtonStateNormalTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateNormalTitleSizeProperty : public StateTitleSizeForm<CCControlCheckButton, CCControlStateNormal> { public: CheckButtonStateNormalTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateNormalBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlCheckButton, CCControlStateNormal> { public: CheckButtonStateNormalBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateHighlightedTitleProperty : public StateTitleForm<CCControlCheckButton, CCControlStateHighlighted> { public: CheckButtonStateHighlightedTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateHighlightedTitleFontProperty : public StateTitleFontForm<CCControlCheckButton, CCControlStateHighlighted> { public: CheckButtonStateHighlightedTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateHighlightedTitleColorProperty : public StateTitleColorForm<CCControlCheckButton, CCControlStateHighlighted> { public: CheckButtonStateHighlightedTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateHighlightedTitleSizeProperty : public StateTitleSizeForm<CCControlCheckButton, CCControlStateHighlighted> { public: CheckButtonStateHighlightedTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateHighlightedBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlCheckButton, CCControlStateHighlighted> { public: CheckButtonStateHighlightedBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateDisabledTitleProperty : public StateTitleForm<CCControlCheckButton, CCControlStateDisabled> { public: CheckButtonStateDisabledTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateDisabledTitleFontProperty : public StateTitleFontForm<CCControlCheckButton, CCControlStateDisabled> { public: CheckButtonStateDisabledTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateDisabledTitleColorProperty : public StateTitleColorForm<CCControlCheckButton, CCControlStateDisabled> { public: CheckButtonStateDisabledTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateDisabledTitleSizeProperty : public StateTitleSizeForm<CCControlCheckButton, CCControlStateDisabled> { public: CheckButtonStateDisabledTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateDisabledBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlCheckButton, CCControlStateDisabled> { public: CheckButtonStateDisabledBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateSelectedTitleProperty : public StateTitleForm<CCControlCheckButton, CCControlStateSelected> { public: CheckButtonStateSelectedTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateSelectedTitleFontProperty : public StateTitleFontForm<CCControlCheckButton, CCControlStateSelected> { public: CheckButtonStateSelectedTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateSelectedTitleColorProperty : public StateTitleColorForm<CCControlCheckButton, CCControlStateSelected> { public: CheckButtonStateSelectedTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateSelectedTitleSizeProperty : public StateTitleSizeForm<CCControlCheckButton, CCControlStateSelected> { public: CheckButtonStateSelectedTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class CheckButtonStateSelectedBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlCheckButton, CCControlStateSelected> { public: CheckButtonStateSelectedBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class RadioGroupIDProperty : public IntForm<CCControlRadioButton, &CCControlRadioButton::getGroupID, &CCControlRadioButton::setGroupID> { public: RadioGroupIDProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCCheckButtonPropertySet : public CCControlPropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCCheckButtonPropertySet();
    // The node and control properties, then the twenty-two check button ones.
    void Init() override;
};

class CCRadioButtonPropertySet : public CCCheckButtonPropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCRadioButtonPropertySet();
    // The check button set, then "GroupIDProperty".
    void Init() override;
};

}  // namespace extension
}  // namespace kite
