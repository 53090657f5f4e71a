// Pools of the ".ccbi" reader's classes: all made and freed on the main
// thread, while a document is read or dropped.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBFileLoader.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCBValue.h"
#include "extensions/CCBReader/CCNodeLoader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"

namespace kite {
namespace extension {

KITE_MEM_POOL_DEFINE(CCBAnimationManagerDelegate, 8);
KITE_MEM_POOL_DEFINE(CCBAnimationManager, 8);
KITE_MEM_POOL_DEFINE(CCBFileLoader, 8);
KITE_MEM_POOL_DEFINE(CCBKeyframe, 8);
KITE_MEM_POOL_DEFINE(CCBMemberVariableAssigner, 8);
KITE_MEM_POOL_DEFINE(CCBFile, 8);
KITE_MEM_POOL_DEFINE(CCBReader, 8);
KITE_MEM_POOL_DEFINE(CCBSelectorResolver, 8);
KITE_MEM_POOL_DEFINE(CCBSequence, 8);
KITE_MEM_POOL_DEFINE(CCBSequenceProperty, 8);
KITE_MEM_POOL_DEFINE(ccColor3BWapper, 8);
KITE_MEM_POOL_DEFINE(CCBValue, 8);
KITE_MEM_POOL_DEFINE(CCData, 8);
KITE_MEM_POOL_DEFINE(CCNodeLoader, 8);
KITE_MEM_POOL_DEFINE(CCNodeLoaderLibrary, 8);
KITE_MEM_POOL_DEFINE(CCNodeLoaderListener, 8);

}  // namespace extension
}  // namespace kite
