// Pools of the interface property system: the properties and their sets
// (node, control, sprite, nine-slice sprite, label, rich label, button,
// sprite button, check button, radio button, edit box, slider, switch,
// scroll view), the property manager, the control factories and their
// manager, the layout holder and its file callback, the language table and
// its delegates (those two in the global namespace).
// Made and destroyed on the main thread only, so no pool is locked.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlAuxiliary/CCControlLayoutAuxiliary.h"
#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "extensions/GUI/CCControlFactory/CCControlFactory.h"
#include "extensions/GUI/GUIProperty/CCButtonPropertySet.h"
#include "extensions/GUI/GUIProperty/CCCheckButtonPropertySet.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"
#include "extensions/GUI/GUIProperty/CCControlRichLabelPropertySet.h"
#include "extensions/GUI/GUIProperty/CCEditboxPropertySet.h"
#include "extensions/GUI/GUIProperty/CCLabelTTFPropertySet.h"
#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "extensions/GUI/GUIProperty/CCScale9SpritePropertySet.h"
#include "extensions/GUI/GUIProperty/CCScrollViewPropertySet.h"
#include "extensions/GUI/GUIProperty/CCSliderPropertySet.h"
#include "extensions/GUI/GUIProperty/CCSpriteButtonPropertySet.h"
#include "extensions/GUI/GUIProperty/CCSpritePropertySet.h"
#include "extensions/GUI/GUIProperty/CCSwitchPropertySet.h"
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"
#include "extensions/GUI/GUIProperty/Property.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"

namespace kite {
namespace extension {

// PropertySet's header declares its pool with KITE_MEM_POOL_DECLARE(); this is the matching
// definition. Its Init is pure virtual, so no PropertySet is made on its own, and each concrete
// set below has a definition of its own.
KITE_MEM_POOL_DEFINE(Property, 8);
KITE_MEM_POOL_DEFINE(PropertySet, 8);

// Groups run as a set's definition followed by the property classes listed with it: twelve for the
// node set, from Zorder to RotationY.
KITE_MEM_POOL_DEFINE(CCNodePropertySet, 8);
KITE_MEM_POOL_DEFINE(ZorderProperty, 8);
KITE_MEM_POOL_DEFINE(ScaleXProperty, 8);
KITE_MEM_POOL_DEFINE(ScaleYProperty, 8);
KITE_MEM_POOL_DEFINE(PositionProperty, 8);
KITE_MEM_POOL_DEFINE(SkewXProperty, 8);
KITE_MEM_POOL_DEFINE(SkewYProperty, 8);
KITE_MEM_POOL_DEFINE(IgnoreAnchorPointProperty, 8);
KITE_MEM_POOL_DEFINE(AnchorPointProperty, 8);
KITE_MEM_POOL_DEFINE(ContentSizeProperty, 8);
KITE_MEM_POOL_DEFINE(VisibleProperty, 8);
KITE_MEM_POOL_DEFINE(RotationXProperty, 8);
KITE_MEM_POOL_DEFINE(RotationYProperty, 8);

// Eleven control properties; Opacity, Color and OpacityModifyRGB appear here with a Control prefix
// and again below with Sprite and Scale9Sprite prefixes, as separate classes with separate
// definitions.
KITE_MEM_POOL_DEFINE(CCControlPropertySet, 8);
KITE_MEM_POOL_DEFINE(TouchEnabledProperty, 8);
KITE_MEM_POOL_DEFINE(TouchModeProperty, 8);
KITE_MEM_POOL_DEFINE(TouchPriorityProperty, 8);
KITE_MEM_POOL_DEFINE(AccelerometerEnabledProperty, 8);
KITE_MEM_POOL_DEFINE(KeypadEnabledProperty, 8);
KITE_MEM_POOL_DEFINE(HighlightedProperty, 8);
KITE_MEM_POOL_DEFINE(SelectedProperty, 8);
KITE_MEM_POOL_DEFINE(EnabledProperty, 8);
KITE_MEM_POOL_DEFINE(ControlOpacityModifyRGBProperty, 8);
KITE_MEM_POOL_DEFINE(ControlColorProperty, 8);
KITE_MEM_POOL_DEFINE(ControlOpacityProperty, 8);

// Six sprite properties, three of them the Sprite-prefixed counterparts of the control ones above.
KITE_MEM_POOL_DEFINE(CCSpritePropertySet, 8);
KITE_MEM_POOL_DEFINE(FlipXProperty, 8);
KITE_MEM_POOL_DEFINE(FlipYProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteOpacityModifyRGBProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteColorProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteOpacityProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteImageProperty, 8);

// The nine-slice group's image class is the plain ImageProperty, distinct from SpriteImageProperty
// above.
KITE_MEM_POOL_DEFINE(CCScale9SpritePropertySet, 8);
KITE_MEM_POOL_DEFINE(Scale9SpritePreferredSizeProperty, 8);
KITE_MEM_POOL_DEFINE(Scale9SpriteOpacityModifyRGBProperty, 8);
KITE_MEM_POOL_DEFINE(Scale9SpriteOpacityProperty, 8);
KITE_MEM_POOL_DEFINE(Scale9SpriteColorProperty, 8);
KITE_MEM_POOL_DEFINE(ImageProperty, 8);

// Fifteen label properties: the string, both alignments and dimensions, font name, size, color and
// weight, then shadow and stroke, each an enable flag with a color and size, shadow adding
// opacity.
KITE_MEM_POOL_DEFINE(CCLabelTTFPropertySet, 8);
KITE_MEM_POOL_DEFINE(StringProperty, 8);
KITE_MEM_POOL_DEFINE(HorizontalAlignmentProperty, 8);
KITE_MEM_POOL_DEFINE(VerticalAlignmentProperty, 8);
KITE_MEM_POOL_DEFINE(DimensionsProperty, 8);
KITE_MEM_POOL_DEFINE(FontNameProperty, 8);
KITE_MEM_POOL_DEFINE(FontSizeProperty, 8);
KITE_MEM_POOL_DEFINE(FontColorProperty, 8);
KITE_MEM_POOL_DEFINE(FontWeightProperty, 8);
KITE_MEM_POOL_DEFINE(ShadowEnableProperty, 8);
KITE_MEM_POOL_DEFINE(ShadowColorProperty, 8);
KITE_MEM_POOL_DEFINE(ShadowSizeProperty, 8);
KITE_MEM_POOL_DEFINE(ShadowOpacityProperty, 8);
KITE_MEM_POOL_DEFINE(StrokeEnableProperty, 8);
KITE_MEM_POOL_DEFINE(StrokeColorProperty, 8);
KITE_MEM_POOL_DEFINE(StrokeSizeProperty, 8);

// The rich label adds three property classes of its own: its string and its default font and font
// size.
KITE_MEM_POOL_DEFINE(CCControlRichLabelPropertySet, 8);
KITE_MEM_POOL_DEFINE(RichLabelStringProperty, 8);
KITE_MEM_POOL_DEFINE(RichLabelDefaultFontProperty, 8);
KITE_MEM_POOL_DEFINE(RichLabelDefaultFontSizeProperty, 8);

// Thirty-four button properties: six for layout, then twenty-four for the four states, then the
// title stroke's color, size and enable flag and PreferSizeWithSprite.
KITE_MEM_POOL_DEFINE(CCButtonPropertySet, 8);
KITE_MEM_POOL_DEFINE(AdjustBackgroundImageProperty, 8);
KITE_MEM_POOL_DEFINE(ButtonPreferredSizeProperty, 8);
KITE_MEM_POOL_DEFINE(ZoomOnTouchDownProperty, 8);
KITE_MEM_POOL_DEFINE(LabelAnchorPointProperty, 8);
KITE_MEM_POOL_DEFINE(HorizontalMarginProperty, 8);
KITE_MEM_POOL_DEFINE(VerticalMarginProperty, 8);
// The states run Normal, Highlighted, Disabled, Selected, each with the title, its font, color and
// size, the background sprite and the font weight in that same order; a new per-state property
// means one line in each of the four runs.
KITE_MEM_POOL_DEFINE(StateNormalTitleProperty, 8);
KITE_MEM_POOL_DEFINE(StateNormalTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(StateNormalTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(StateNormalTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(StateNormalBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(StateNormalTitleFontWeightProperty, 8);
KITE_MEM_POOL_DEFINE(StateHighlightedTitleProperty, 8);
KITE_MEM_POOL_DEFINE(StateHighlightedTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(StateHighlightedTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(StateHighlightedTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(StateHighlightedBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(StateHighlightedTitleFontWeightProperty, 8);
KITE_MEM_POOL_DEFINE(StateDisabledTitleProperty, 8);
KITE_MEM_POOL_DEFINE(StateDisabledTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(StateDisabledTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(StateDisabledTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(StateDisabledBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(StateDisabledTitleFontWeightProperty, 8);
KITE_MEM_POOL_DEFINE(StateSelectedTitleProperty, 8);
KITE_MEM_POOL_DEFINE(StateSelectedTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(StateSelectedTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(StateSelectedTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(StateSelectedBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(StateSelectedTitleFontWeightProperty, 8);
KITE_MEM_POOL_DEFINE(ButtonTitleStrokeColorProperty, 8);
KITE_MEM_POOL_DEFINE(ButtonTitleStrokeSizeProperty, 8);
KITE_MEM_POOL_DEFINE(EnableTitleStrokeProperty, 8);
KITE_MEM_POOL_DEFINE(PreferSizeWithSpriteProperty, 8);

// The sprite button group mirrors the button group one for one in the same order, each class name
// prefixed with SpriteButton, thirty-four in all.
KITE_MEM_POOL_DEFINE(CCSpriteButtonPropertySet, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonAdjustBackgroundImageProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonPreferredSizeProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonZoomOnTouchDownProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonLabelAnchorPointProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonHorizontalMarginProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonVerticalMarginProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateNormalTitleProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateNormalTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateNormalTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateNormalTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateNormalBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateNormalTitleFontWeightProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateHighlightedTitleProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateHighlightedTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateHighlightedTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateHighlightedTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateHighlightedBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateHighlightedTitleFontWeightProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateDisabledTitleProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateDisabledTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateDisabledTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateDisabledTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateDisabledBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateDisabledTitleFontWeightProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateSelectedTitleProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateSelectedTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateSelectedTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateSelectedTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateSelectedBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonStateSelectedTitleFontWeightProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonTitleStrokeColorProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonTitleStrokeSizeProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonEnableTitleStrokeProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteButtonPreferSizeWithSpriteProperty, 8);

// Twenty-two check button properties: the selected sprite and TextInterval, then per state the
// button's run without the font weight, five each.
KITE_MEM_POOL_DEFINE(CCCheckButtonPropertySet, 8);
KITE_MEM_POOL_DEFINE(CheckButtonSelectedSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(TextIntervalProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateNormalTitleProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateNormalTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateNormalTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateNormalTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateNormalBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateHighlightedTitleProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateHighlightedTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateHighlightedTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateHighlightedTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateHighlightedBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateDisabledTitleProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateDisabledTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateDisabledTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateDisabledTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateDisabledBackgroundSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateSelectedTitleProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateSelectedTitleFontProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateSelectedTitleColorProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateSelectedTitleSizeProperty, 8);
KITE_MEM_POOL_DEFINE(CheckButtonStateSelectedBackgroundSpriteProperty, 8);

// The radio button set is defined with a single property class, RadioGroupID.
KITE_MEM_POOL_DEFINE(CCRadioButtonPropertySet, 8);
KITE_MEM_POOL_DEFINE(RadioGroupIDProperty, 8);

// Six edit box properties: text, placeholder, input flag and mode, return type and maximum length.
KITE_MEM_POOL_DEFINE(CCEditboxPropertySet, 8);
KITE_MEM_POOL_DEFINE(EditBoxTextProperty, 8);
KITE_MEM_POOL_DEFINE(PlaceHolderProperty, 8);
KITE_MEM_POOL_DEFINE(InputFlagProperty, 8);
KITE_MEM_POOL_DEFINE(InputModeProperty, 8);
KITE_MEM_POOL_DEFINE(ReturnTypeProperty, 8);
KITE_MEM_POOL_DEFINE(MaxLengthProperty, 8);

// Eight slider properties: the value, its maximum and minimum, the allowed maximum and minimum,
// and the thumb, progress and background sprites.
KITE_MEM_POOL_DEFINE(CCSliderPropertySet, 8);
KITE_MEM_POOL_DEFINE(ValueProperty, 8);
KITE_MEM_POOL_DEFINE(MaximumValueProperty, 8);
KITE_MEM_POOL_DEFINE(MinimumValueProperty, 8);
KITE_MEM_POOL_DEFINE(MaximumAllowedValueProperty, 8);
KITE_MEM_POOL_DEFINE(MinimumAllowedValueProperty, 8);
KITE_MEM_POOL_DEFINE(ThumbSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(ProgressSpriteProperty, 8);
KITE_MEM_POOL_DEFINE(BackgroundSpriteProperty, 8);

// The switch set has the single OnProperty.
KITE_MEM_POOL_DEFINE(CCSwitchPropertySet, 8);
KITE_MEM_POOL_DEFINE(OnProperty, 8);

// Seven scroll view properties: content offset, zoom scale, view size, direction, vertical fill
// order, cell size and CellNum.
KITE_MEM_POOL_DEFINE(CCScrollViewPropertySet, 8);
KITE_MEM_POOL_DEFINE(ContentOffsetProperty, 8);
KITE_MEM_POOL_DEFINE(ZoomScaleProperty, 8);
KITE_MEM_POOL_DEFINE(ViewSizeProperty, 8);
KITE_MEM_POOL_DEFINE(DirectionProperty, 8);
KITE_MEM_POOL_DEFINE(VerticalFillOrderProperty, 8);
KITE_MEM_POOL_DEFINE(CellSizeProperty, 8);
KITE_MEM_POOL_DEFINE(CellNumProperty, 8);

KITE_MEM_POOL_DEFINE(ControlPropertyManager, 8);

// Thirteen factories follow the base CCControlFactory, whose names match every set above but the
// control set, the scroll view's and rich label's included; their manager comes last.
KITE_MEM_POOL_DEFINE(CCControlFactory, 8);
KITE_MEM_POOL_DEFINE(CCNodeFactory, 8);
KITE_MEM_POOL_DEFINE(CCSpriteFactory, 8);
KITE_MEM_POOL_DEFINE(CCLabelTTFFactory, 8);
KITE_MEM_POOL_DEFINE(CCScale9SpriteFactory, 8);
KITE_MEM_POOL_DEFINE(CCButtonFactory, 8);
KITE_MEM_POOL_DEFINE(CCSpriteButtonFactory, 8);
KITE_MEM_POOL_DEFINE(CCCheckButtonFactory, 8);
KITE_MEM_POOL_DEFINE(CCRadioButtonFactory, 8);
KITE_MEM_POOL_DEFINE(CCEditboxFactory, 8);
KITE_MEM_POOL_DEFINE(CCSliderFactory, 8);
KITE_MEM_POOL_DEFINE(CCSwitchFactory, 8);
KITE_MEM_POOL_DEFINE(CCScrollViewFactroy, 8);
KITE_MEM_POOL_DEFINE(CCControlRichLabelFactory, 8);
KITE_MEM_POOL_DEFINE(CCControlFactoryManager, 8);

// Last in kite::extension: the layout holder and its file-load callback.
KITE_MEM_POOL_DEFINE(CCControlLayoutAuxiliary, 8);
KITE_MEM_POOL_DEFINE(LayoutFileLoadCallback, 8);

}  // namespace extension
}  // namespace kite

// Outside kite::extension, matching the global namespace the file's opening comment gives for
// these two classes.
KITE_MEM_POOL_DEFINE(LanguageManagerDelegate, 8);
KITE_MEM_POOL_DEFINE(CCLanguageManager, 8);
