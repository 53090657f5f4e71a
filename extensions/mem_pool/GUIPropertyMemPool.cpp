// Pools of the interface property system's classes (kite_guiprop). The
// language table and its delegates live in the global namespace.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"

KITE_MEM_POOL_DEFINE(LanguageManagerDelegate, 8);
KITE_MEM_POOL_DEFINE(CCLanguageManager, 8);
