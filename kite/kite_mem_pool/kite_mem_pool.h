// The per-class pools of the engine's classes live in this folder, one file
// per library layer (kite_mem_pool.cpp for the foundation; a later layer adds
// its own file to its own library's SOURCES), so that a layer links only the
// pools of its own classes. How to pool a class: enginesrc/common/memory/
// classmempool.h; the list of pooled classes: tools/mempool_roster.tsv.
#pragma once

namespace kite {

// The engine's pool report; it has nothing to say and does nothing.
void PrintMempoolInfo();

}  // namespace kite
