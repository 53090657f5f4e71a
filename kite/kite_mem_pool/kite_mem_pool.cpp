// Pools of the foundation's classes (value types 64 per chunk, classes 8).
// A class declares KITE_MEM_POOL_DECLARE() in its body and gets one line
// here, in namespace kite, with the count of its row in
// tools/mempool_roster.tsv:
//
//   KITE_MEM_POOL_DEFINE(CCPoint, 64);
#include "kite/kite_mem_pool/kite_mem_pool.h"

#include "enginesrc/common/memory/classmempool.h"

namespace kite {

void PrintMempoolInfo() {}

}  // namespace kite
