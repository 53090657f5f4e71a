// Keeps the large blocks a Lua state frees, to hand them back when it asks
// for the same size again.
//
// A table that churns (the object-id tables, tolua++'s box tables, a
// script's own caches) shrinks when its entries go and grows again through
// every power of two when new ones come. LuaJIT's allocator gives blocks of
// that size straight back to the system and maps fresh ones, so each regrowth
// pays a page fault for every page of the new node array: most of what
// pushing a few thousand new objects cost. The sizes repeat exactly (powers
// of two times a node or slot size), so a small cache of freed large blocks
// answers nearly every regrowth with memory already mapped.
//
// The cache wraps the allocator the state was made with and takes all its
// memory, its own record included, from that allocator, so everything stays
// in the state's own arena. At most kLuaBlockCacheBytes are kept. Main thread
// only, like the state.
#pragma once

#include <cstddef>

#include "lua.hpp"

namespace kite {

// Blocks smaller than this go straight to the state's allocator.
constexpr size_t kLuaBlockCacheMinBlock = 32 * 1024;
// The most that is kept, in bytes and in blocks.
constexpr size_t kLuaBlockCacheBytes = 16 * 1024 * 1024;
constexpr int kLuaBlockCacheSlots = 64;

// Puts the cache in front of the state's allocator. False (nothing changed)
// when it is already there or its record cannot be allocated.
bool InstallLuaBlockCache(lua_State* L);
// Gives the kept blocks back and puts the state's own allocator back; call
// it before lua_close, which must free the arena through that allocator.
// Nothing happens when the cache is not installed.
void RemoveLuaBlockCache(lua_State* L);

struct LuaBlockCacheStats {
    bool installed = false;
    int keptBlocks = 0;
    size_t keptBytes = 0;
    // Allocations answered from the cache since it was installed.
    long reused = 0;
};
LuaBlockCacheStats GetLuaBlockCacheStats(lua_State* L);

}  // namespace kite
