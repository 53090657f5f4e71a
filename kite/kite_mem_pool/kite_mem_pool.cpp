// Pools of the foundation's classes: the geometry values and the plain value
// records, 64 per chunk since they are made and dropped in large numbers.
// A class declares KITE_MEM_POOL_DECLARE() in its body and gets one line
// here, in namespace kite, with the count of its row in
// tools/mempool_roster.tsv. Pools of higher layers go into a file of their
// own in this folder, listed in that layer's library.
#include "kite/kite_mem_pool/kite_mem_pool.h"

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

KITE_MEM_POOL_DEFINE(CCPoint, 64);
KITE_MEM_POOL_DEFINE(CCSize, 64);
KITE_MEM_POOL_DEFINE(CCRect, 64);
KITE_MEM_POOL_DEFINE(ccColor3B, 64);
KITE_MEM_POOL_DEFINE(ccColor4B, 64);
KITE_MEM_POOL_DEFINE(ccColor4F, 64);
KITE_MEM_POOL_DEFINE(ccVertex2F, 64);
KITE_MEM_POOL_DEFINE(ccVertex3F, 64);
KITE_MEM_POOL_DEFINE(ccTex2F, 64);
KITE_MEM_POOL_DEFINE(ccPointSprite, 64);
KITE_MEM_POOL_DEFINE(ccQuad2, 64);
KITE_MEM_POOL_DEFINE(ccQuad3, 64);
KITE_MEM_POOL_DEFINE(ccGridSize, 64);
KITE_MEM_POOL_DEFINE(ccV2F_C4B_T2F, 64);
KITE_MEM_POOL_DEFINE(ccV2F_C4F_T2F, 64);
KITE_MEM_POOL_DEFINE(ccV3F_C4B_T2F, 64);
KITE_MEM_POOL_DEFINE(ccV2F_C4B_T2F_Quad, 64);
KITE_MEM_POOL_DEFINE(ccV3F_C4B_T2F_Quad, 64);
KITE_MEM_POOL_DEFINE(ccV2F_C4F_T2F_Quad, 64);
KITE_MEM_POOL_DEFINE(ccBlendFunc, 64);
KITE_MEM_POOL_DEFINE(ccT2F_Quad, 64);
KITE_MEM_POOL_DEFINE(ccAnimationFrameData, 64);
KITE_MEM_POOL_DEFINE(ccFontShadow, 64);
KITE_MEM_POOL_DEFINE(ccFontStroke, 64);
KITE_MEM_POOL_DEFINE(ccFontDefinition, 64);

void PrintMempoolInfo() {}

}  // namespace kite
