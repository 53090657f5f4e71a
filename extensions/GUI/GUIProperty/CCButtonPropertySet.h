// CCButtonPropertySet: the push button's properties (per state: title,
// title font, colour, size and weight, nine-slice background; margins,
// preferred size, label anchor, zoom, title stroke and the layout
// switches), over the control set. The families and what they share with
// the sprite and check buttons are in ButtonPropertyForms.h.
//
// Layout: "AdjustBackgroundImage", "PreferredSize", both margins and the
// four title colours are stored for the button's next layout (the layout
// loader lays every button out once its properties are applied); a title,
// font or background of the current state lays out at once.
//
// "PreferredSize" is the stored preferred size. A non-zero one turns
// "AdjustBackgroundImage" off and sizes every state's background; "{0, 0}"
// only stores. "AdjustSizeWithSprite" true takes the Normal background's
// size once, at that moment, as the preferred size, and lays out.
//
// A fresh button reads "true" and "FF001A5D" for its title stroke, whose
// defaults are "false" and "FFFFFFFF"; its title label has weight 0, so the
// weight family reads "0" against the default "400". "ButtonTitleStrokeSize"
// 0 or less is ignored by the button.
//
// The properties reach the node as a CCControlButton; any other node reads
// "" and is left alone.
#pragma once

#include "extensions/GUI/GUIProperty/ButtonPropertyForms.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"

namespace kite {
namespace extension {

// clang-format off
class AdjustBackgroundImageProperty : public AdjustBackgroundImageForm<CCControlButton> { public: AdjustBackgroundImageProperty(); KITE_MEM_POOL_DECLARE(); };
class ButtonPreferredSizeProperty : public PreferredSizeForm<CCControlButton> { public: ButtonPreferredSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class ZoomOnTouchDownProperty : public ZoomOnTouchDownForm<CCControlButton> { public: ZoomOnTouchDownProperty(); KITE_MEM_POOL_DECLARE(); };
class LabelAnchorPointProperty : public LabelAnchorPointForm<CCControlButton> { public: LabelAnchorPointProperty(); KITE_MEM_POOL_DECLARE(); };
class HorizontalMarginProperty : public HorizontalMarginForm<CCControlButton> { public: HorizontalMarginProperty(); KITE_MEM_POOL_DECLARE(); };
class VerticalMarginProperty : public VerticalMarginForm<CCControlButton> { public: VerticalMarginProperty(); KITE_MEM_POOL_DECLARE(); };
class StateNormalTitleProperty : public StateTitleForm<CCControlButton, CCControlStateNormal> { public: StateNormalTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class StateNormalTitleFontProperty : public StateTitleFontForm<CCControlButton, CCControlStateNormal> { public: StateNormalTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class StateNormalTitleColorProperty : public StateTitleColorForm<CCControlButton, CCControlStateNormal> { public: StateNormalTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class StateNormalTitleSizeProperty : public StateTitleSizeForm<CCControlButton, CCControlStateNormal> { public: StateNormalTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class StateNormalBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlButton, CCControlStateNormal> { public: StateNormalBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class StateNormalTitleFontWeightProperty : public StateTitleFontWeightForm<CCControlButton, CCControlStateNormal> { public: StateNormalTitleFontWeightProperty(); KITE_MEM_POOL_DECLARE(); };
class StateHighlightedTitleProperty : public StateTitleForm<CCControlButton, CCControlStateHighlighted> { public: StateHighlightedTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class StateHighlightedTitleFontProperty : public StateTitleFontForm<CCControlButton, CCControlStateHighlighted> { public: StateHighlightedTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class StateHighlightedTitleColorProperty : public StateTitleColorForm<CCControlButton, CCControlStateHighlighted> { public: StateHighlightedTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class StateHighlightedTitleSizeProperty : public StateTitleSizeForm<CCControlButton, CCControlStateHighlighted> { public: StateHighlightedTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class StateHighlightedBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlButton, CCControlStateHighlighted> { public: StateHighlightedBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class StateHighlightedTitleFontWeightProperty : public StateTitleFontWeightForm<CCControlButton, CCControlStateHighlighted> { public: StateHighlightedTitleFontWeightProperty(); KITE_MEM_POOL_DECLARE(); };
class StateDisabledTitleProperty : public StateTitleForm<CCControlButton, CCControlStateDisabled> { public: StateDisabledTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class StateDisabledTitleFontProperty : public StateTitleFontForm<CCControlButton, CCControlStateDisabled> { public: StateDisabledTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class StateDisabledTitleColorProperty : public StateTitleColorForm<CCControlButton, CCControlStateDisabled> { public: StateDisabledTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class StateDisabledTitleSizeProperty : public StateTitleSizeForm<CCControlButton, CCControlStateDisabled> { public: StateDisabledTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class StateDisabledBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlButton, CCControlStateDisabled> { public: StateDisabledBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class StateDisabledTitleFontWeightProperty : public StateTitleFontWeightForm<CCControlButton, CCControlStateDisabled> { public: StateDisabledTitleFontWeightProperty(); KITE_MEM_POOL_DECLARE(); };
class StateSelectedTitleProperty : public StateTitleForm<CCControlButton, CCControlStateSelected> { public: StateSelectedTitleProperty(); KITE_MEM_POOL_DECLARE(); };
class StateSelectedTitleFontProperty : public StateTitleFontForm<CCControlButton, CCControlStateSelected> { public: StateSelectedTitleFontProperty(); KITE_MEM_POOL_DECLARE(); };
class StateSelectedTitleColorProperty : public StateTitleColorForm<CCControlButton, CCControlStateSelected> { public: StateSelectedTitleColorProperty(); KITE_MEM_POOL_DECLARE(); };
class StateSelectedTitleSizeProperty : public StateTitleSizeForm<CCControlButton, CCControlStateSelected> { public: StateSelectedTitleSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class StateSelectedBackgroundSpriteProperty : public StateBackgroundSpriteForm<CCControlButton, CCControlStateSelected> { public: StateSelectedBackgroundSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
class StateSelectedTitleFontWeightProperty : public StateTitleFontWeightForm<CCControlButton, CCControlStateSelected> { public: StateSelectedTitleFontWeightProperty(); KITE_MEM_POOL_DECLARE(); };
class ButtonTitleStrokeColorProperty : public TitleStrokeColorForm<CCControlButton> { public: ButtonTitleStrokeColorProperty(); KITE_MEM_POOL_DECLARE(); };
class ButtonTitleStrokeSizeProperty : public TitleStrokeSizeForm<CCControlButton> { public: ButtonTitleStrokeSizeProperty(); KITE_MEM_POOL_DECLARE(); };
class EnableTitleStrokeProperty : public TitleStrokeForm<CCControlButton> { public: EnableTitleStrokeProperty(); KITE_MEM_POOL_DECLARE(); };
class PreferSizeWithSpriteProperty : public SyncSizeWithSpriteForm<CCControlButton> { public: PreferSizeWithSpriteProperty(); KITE_MEM_POOL_DECLARE(); };
// clang-format on

class CCButtonPropertySet : public CCControlPropertySet {
public:
    KITE_MEM_POOL_DECLARE();

    // An empty set: Init fills it.
    CCButtonPropertySet();
    // The node and control properties, then the thirty-four button ones.
    void Init() override;
};

}  // namespace extension
}  // namespace kite
