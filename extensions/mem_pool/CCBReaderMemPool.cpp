// Pools of the ".ccbi" reader's classes: all made and freed on the main
// thread, while a document is read or dropped.
#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBFileLoader.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCBValue.h"
#include "extensions/CCBReader/CCControlButtonLoader.h"
#include "extensions/CCBReader/CCLabelBMFontLoader.h"
#include "extensions/CCBReader/CCLabelTTFLoader.h"
#include "extensions/CCBReader/CCLayerColorLoader.h"
#include "extensions/CCBReader/CCLayerGradientLoader.h"
#include "extensions/CCBReader/CCMenuItemImageLoader.h"
#include "extensions/CCBReader/CCMenuLoader.h"
#include "extensions/CCBReader/CCNodeLoader.h"
#include "extensions/CCBReader/CCParticleSystemQuadLoader.h"
#include "extensions/CCBReader/CCScale9SpriteLoader.h"
#include "extensions/CCBReader/CCScrollViewLoader.h"
#include "extensions/CCBReader/CCSpriteLoader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"

namespace kite {
namespace extension {

// One definition per class, all inside kite::extension and all with the argument 8; the delegate
// gets a definition of its own apart from the manager.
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
// The loaders get pools one by one, along with the library and its listener; CCLayerLoader,
// CCMenuItemLoader and CCControlLoader are defined here too although no header named for them is
// among the includes above.
KITE_MEM_POOL_DEFINE(CCNodeLoader, 8);
KITE_MEM_POOL_DEFINE(CCNodeLoaderLibrary, 8);
KITE_MEM_POOL_DEFINE(CCNodeLoaderListener, 8);
// CCBRotateTo and CCBSetSpriteFrame sit among the reader's pools with no header of their own in
// the list above.
KITE_MEM_POOL_DEFINE(CCBRotateTo, 8);
KITE_MEM_POOL_DEFINE(CCBSetSpriteFrame, 8);
KITE_MEM_POOL_DEFINE(CCLayerLoader, 8);
KITE_MEM_POOL_DEFINE(CCLayerColorLoader, 8);
KITE_MEM_POOL_DEFINE(CCLayerGradientLoader, 8);
KITE_MEM_POOL_DEFINE(CCMenuLoader, 8);
KITE_MEM_POOL_DEFINE(CCSpriteLoader, 8);
KITE_MEM_POOL_DEFINE(CCLabelBMFontLoader, 8);
KITE_MEM_POOL_DEFINE(CCLabelTTFLoader, 8);
KITE_MEM_POOL_DEFINE(CCScale9SpriteLoader, 8);
KITE_MEM_POOL_DEFINE(CCScrollViewLoader, 8);
KITE_MEM_POOL_DEFINE(CCMenuItemLoader, 8);
KITE_MEM_POOL_DEFINE(CCMenuItemImageLoader, 8);
KITE_MEM_POOL_DEFINE(CCControlLoader, 8);
KITE_MEM_POOL_DEFINE(CCControlButtonLoader, 8);
// A class added to these pools needs a line here, in this namespace, with a header that declares
// it reachable from the includes.
KITE_MEM_POOL_DEFINE(CCParticleSystemQuadLoader, 8);

}  // namespace extension
}  // namespace kite
