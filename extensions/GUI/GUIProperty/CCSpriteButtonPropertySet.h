// CCSpriteButtonPropertySet: the sprite button's properties, the button
// set's thirty-four names over the twin push button whose backgrounds are
// plain sprites (CCSpriteButtonPropertySet and CCButtonPropertySet share
// their families, ButtonPropertyForms.h). Beside the control class and the
// class names, two things differ:
//
//   - "PreferredSize" is the laid-out size (the node's content size), and
//     its set goes through the button's setContentSize, which makes the size
//     the preferred size and lays out at once;
//   - the backgrounds are resource-bound plain sprites (CCSpriteUI).
//
// A fresh sprite button reads "Helvetica", "12.000000" and "0" for its
// title font, size and weight in every state (through the Normal label);
// none of them is default.
//
// The properties reach the node as a CCControlSpriteButton; any other node
// reads "" and is left alone.
#pragma once

#include "extensions/GUI/GUIProperty/ButtonPropertyForms.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"

namespace kite {
namespace extension {

// clang-format off
class SpriteButtonAdjustBackgroundImageProperty : public AdjustBackgroundImageForm<CCControlSpriteButton> { public: SpriteButtonAdjustBackgroundImageProperty(); KITE_MEM_POOL_DECLARE(); };
// Each class here only pairs a form family with CCControlSpriteButton and, for the per-state ones,
// a state constant. Its constructor comes from the row of the same class name in the .cpp, so
// renaming a class here means renaming its row and its addProperty call too.
class SpriteButtonPreferredSizeProperty : public LaidOutSizeForm<CCControlSpriteButton> { public: SpriteButtonPreferredSizeProperty(); KITE_MEM_POOL_DECLARE(); };
// The zoom flag takes no state: there is one value for the whole button.
class SpriteButtonZoomOnTouchDownProperty : public ZoomOnTouchDownForm<CCControlSpriteButton> { public: SpriteButtonZoomOnTouchDownProperty(); KITE_MEM_POOL_DECLARE(); };
// The label anchor is a single point for every state.
class SpriteButtonLabelAnchorPointProperty : public LabelAnchorPointForm<CCControlSpriteButton> { public: SpriteButtonLabelAnchorPointProperty(); KITE_MEM_POOL_DECLARE(); };
// The horizontal and vertical margins are separate classes, each over its own form.
class SpriteButtonHorizontalMarginProperty : public HorizontalMarginForm<CCControlSpriteButton> { public: SpriteButtonHorizontalMarginProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonVerticalMarginProperty : public VerticalMarginForm<CCControlSpriteButton> { public: SpriteButtonVerticalMarginProperty(); KITE_MEM_POOL_DECLARE(); };
// The four state blocks differ only in the state constant passed as the second template argument.
// Supporting another state would need six more classes here, plus six rows and six addProperty
// calls in the .cpp.
class SpriteButtonStateNormalTitleProperty : public StateTitleForm<CCControlSpriteButton, CCControlStateNormal> { public: SpriteButtonStateNormalTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateNormalTitleFontProperty : public StateTitleFontForm<CCControlSpriteButton, CCControlStateNormal> { public: SpriteButtonStateNormalTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateNormalTitleColorProperty : public StateTitleColorForm<CCControlSpriteButton, CCControlStateNormal> { public: SpriteButtonStateNormalTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateNormalTitleSizeProperty : public StateTitleSizeForm<CCControlSpriteButton, CCControlStateNormal> { public: SpriteButtonStateNormalTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
// This is the same background family the button set uses. Only the control class argument ties it
// to the sprite button's plain sprites.
class SpriteButtonStateNormalBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlSpriteButton, CCControlStateNormal> { public: SpriteButtonStateNormalBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateNormalTitleFontWeightProperty : public StateTitleFontWeightForm<CCControlSpriteButton, CCControlStateNormal> { public: SpriteButtonStateNormalTitleFontWeightProperty(); KITE_MEM_POOL_DECLARE(); };
// The Highlighted block uses the same six families as Normal, in the same order as its rows and
// addProperty calls.
class SpriteButtonStateHighlightedTitleProperty : public StateTitleForm<CCControlSpriteButton, CCControlStateHighlighted> { public: SpriteButtonStateHighlightedTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateHighlightedTitleFontProperty : public StateTitleFontForm<CCControlSpriteButton, CCControlStateHighlighted> { public: SpriteButtonStateHighlightedTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateHighlightedTitleColorProperty : public StateTitleColorForm<CCControlSpriteButton, CCControlStateHighlighted> { public: SpriteButtonStateHighlightedTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateHighlightedTitleSizeProperty : public StateTitleSizeForm<CCControlSpriteButton, CCControlStateHighlighted> { public: SpriteButtonStateHighlightedTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateHighlightedBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlSpriteButton, CCControlStateHighlighted> { public: SpriteButtonStateHighlightedBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateHighlightedTitleFontWeightProperty : public StateTitleFontWeightForm<CCControlSpriteButton, CCControlStateHighlighted> { public: SpriteButtonStateHighlightedTitleFontWeightProperty(); KITE_MEM_POOL_DECLARE(); };
// The Disabled block uses the same six families as Normal, in the same order.
class SpriteButtonStateDisabledTitleProperty : public StateTitleForm<CCControlSpriteButton, CCControlStateDisabled> { public: SpriteButtonStateDisabledTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateDisabledTitleFontProperty : public StateTitleFontForm<CCControlSpriteButton, CCControlStateDisabled> { public: SpriteButtonStateDisabledTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateDisabledTitleColorProperty : public StateTitleColorForm<CCControlSpriteButton, CCControlStateDisabled> { public: SpriteButtonStateDisabledTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateDisabledTitleSizeProperty : public StateTitleSizeForm<CCControlSpriteButton, CCControlStateDisabled> { public: SpriteButtonStateDisabledTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateDisabledBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlSpriteButton, CCControlStateDisabled> { public: SpriteButtonStateDisabledBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateDisabledTitleFontWeightProperty : public StateTitleFontWeightForm<CCControlSpriteButton, CCControlStateDisabled> { public: SpriteButtonStateDisabledTitleFontWeightProperty(); KITE_MEM_POOL_DECLARE(); };
// The Selected block uses the same six families as Normal, in the same order.
class SpriteButtonStateSelectedTitleProperty : public StateTitleForm<CCControlSpriteButton, CCControlStateSelected> { public: SpriteButtonStateSelectedTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateSelectedTitleFontProperty : public StateTitleFontForm<CCControlSpriteButton, CCControlStateSelected> { public: SpriteButtonStateSelectedTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateSelectedTitleColorProperty : public StateTitleColorForm<CCControlSpriteButton, CCControlStateSelected> { public: SpriteButtonStateSelectedTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateSelectedTitleSizeProperty : public StateTitleSizeForm<CCControlSpriteButton, CCControlStateSelected> { public: SpriteButtonStateSelectedTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateSelectedBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlSpriteButton, CCControlStateSelected> { public: SpriteButtonStateSelectedBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonStateSelectedTitleFontWeightProperty : public StateTitleFontWeightForm<CCControlSpriteButton, CCControlStateSelected> { public: SpriteButtonStateSelectedTitleFontWeightProperty(); KITE_MEM_POOL_DECLARE(); };
// The three stroke classes and the size-sync switch take no state argument, so each holds one
// value per button.
class SpriteButtonTitleStrokeColorProperty : public TitleStrokeColorForm<CCControlSpriteButton> { public: SpriteButtonTitleStrokeColorProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonTitleStrokeSizeProperty : public TitleStrokeSizeForm<CCControlSpriteButton> { public: SpriteButtonTitleStrokeSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class SpriteButtonEnableTitleStrokeProperty : public TitleStrokeForm<CCControlSpriteButton> { public: SpriteButtonEnableTitleStrokeProperty(); KITE_MEM_POOL_DECLARE(); };
// Three names meet here: the class name PreferSizeWithSprite, the form SyncSizeWithSpriteForm, and
// the row's layout name "AdjustSizeWithSprite".
class SpriteButtonPreferSizeWithSpriteProperty : public SyncSizeWithSpriteForm<CCControlSpriteButton> { public: SpriteButtonPreferSizeWithSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCSpriteButtonPropertySet : public CCControlPropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCSpriteButtonPropertySet();
    // The node and control properties, then the thirty-four button ones.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
