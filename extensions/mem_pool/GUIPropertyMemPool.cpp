// Pools of the interface property system: the properties and their sets,
// the language table and its delegates (those two in the global namespace).
// Made and destroyed on the main thread only, so no pool is locked.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "extensions/GUI/GUIProperty/CCNodePropertySet.h"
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

}  // namespace extension
}  // namespace kite

KITE_MEM_POOL_DEFINE(LanguageManagerDelegate, 8);
KITE_MEM_POOL_DEFINE(CCLanguageManager, 8);
