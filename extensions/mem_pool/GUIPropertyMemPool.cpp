// Pools of the interface property system: the properties and their sets
// (node, control, sprite, nine-slice sprite, label, rich label),
// the language table and its delegates (those two in the global namespace).
// Made and destroyed on the main thread only, so no pool is locked.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "extensions/GUI/GUIProperty/CCControlPropertySet.h"
#include "extensions/GUI/GUIProperty/CCControlRichLabelPropertySet.h"
#include "extensions/GUI/GUIProperty/CCLabelTTFPropertySet.h"
#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
#include "extensions/GUI/GUIProperty/CCScale9SpritePropertySet.h"
#include "extensions/GUI/GUIProperty/CCSpritePropertySet.h"
#include "extensions/GUI/GUIProperty/Property.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(Property, 8);
KITE_MEM_POOL_DEFINE(PropertySet, 8);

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

KITE_MEM_POOL_DEFINE(CCSpritePropertySet, 8);
KITE_MEM_POOL_DEFINE(FlipXProperty, 8);
KITE_MEM_POOL_DEFINE(FlipYProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteOpacityModifyRGBProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteColorProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteOpacityProperty, 8);
KITE_MEM_POOL_DEFINE(SpriteImageProperty, 8);

KITE_MEM_POOL_DEFINE(CCScale9SpritePropertySet, 8);
KITE_MEM_POOL_DEFINE(Scale9SpritePreferredSizeProperty, 8);
KITE_MEM_POOL_DEFINE(Scale9SpriteOpacityModifyRGBProperty, 8);
KITE_MEM_POOL_DEFINE(Scale9SpriteOpacityProperty, 8);
KITE_MEM_POOL_DEFINE(Scale9SpriteColorProperty, 8);
KITE_MEM_POOL_DEFINE(ImageProperty, 8);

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

KITE_MEM_POOL_DEFINE(CCControlRichLabelPropertySet, 8);
KITE_MEM_POOL_DEFINE(RichLabelStringProperty, 8);
KITE_MEM_POOL_DEFINE(RichLabelDefaultFontProperty, 8);
KITE_MEM_POOL_DEFINE(RichLabelDefaultFontSizeProperty, 8);

}  // namespace extension
}  // namespace kite

KITE_MEM_POOL_DEFINE(LanguageManagerDelegate, 8);
KITE_MEM_POOL_DEFINE(CCLanguageManager, 8);
