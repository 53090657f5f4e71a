#include "scripting/lua/kite_support/LuaBlockCache.h"

#include <cstring>

namespace kite {

namespace {

struct BlockCache {
    lua_Alloc base;
    void* baseData;
    int count;
    size_t bytes;
    long reused;
    struct {
        void* block;
        size_t size;
    } kept[kLuaBlockCacheSlots];
};

void* CachedAlloc(void* ud, void* ptr, size_t osize, size_t nsize);

// A large block of exactly `size`: a kept one when there is one.
void* TakeBlock(BlockCache* cache, size_t size) {
    for (int i = cache->count - 1; i >= 0; --i) {
        if (cache->kept[i].size != size) continue;
        void* block = cache->kept[i].block;
        std::memmove(cache->kept + i, cache->kept + i + 1, (cache->count - i - 1) * sizeof cache->kept[0]);
        --cache->count;
        cache->bytes -= size;
        ++cache->reused;
        return block;
    }
    return cache->base(cache->baseData, nullptr, 0, size);
}

void GiveBlock(BlockCache* cache, void* block, size_t size) {
    if (size > kLuaBlockCacheBytes / 4) {
        cache->base(cache->baseData, block, size, 0);
        return;
    }
    // The oldest kept blocks make room: the sizes a state asks for again are
    // those it freed last.
    int drop = 0;
    size_t bytes = cache->bytes;
    while (drop < cache->count &&
           (cache->count - drop >= kLuaBlockCacheSlots || bytes + size > kLuaBlockCacheBytes)) {
        bytes -= cache->kept[drop].size;
        cache->base(cache->baseData, cache->kept[drop].block, cache->kept[drop].size, 0);
        ++drop;
    }
    if (drop) {
        std::memmove(cache->kept, cache->kept + drop, (cache->count - drop) * sizeof cache->kept[0]);
        cache->count -= drop;
        cache->bytes = bytes;
    }
    cache->kept[cache->count].block = block;
    cache->kept[cache->count].size = size;
    ++cache->count;
    cache->bytes += size;
}

void* CachedAlloc(void* ud, void* ptr, size_t osize, size_t nsize) {
    auto* cache = static_cast<BlockCache*>(ud);
    // Lua passes no meaningful old size with a null pointer.
    if (!ptr) osize = 0;
    const bool oldLarge = osize >= kLuaBlockCacheMinBlock;
    const bool newLarge = nsize >= kLuaBlockCacheMinBlock;
    if (!oldLarge && !newLarge) return cache->base(cache->baseData, ptr, osize, nsize);
    if (ptr && nsize == osize) return ptr;
    if (nsize == 0) {
        GiveBlock(cache, ptr, osize);
        return nullptr;
    }
    // A resize across or above the threshold: a new block and a copy, so
    // that a kept block of the new size can serve.
    void* block = newLarge ? TakeBlock(cache, nsize) : cache->base(cache->baseData, nullptr, 0, nsize);
    // Lua takes a failed shrink as fatal; the old block is still good, so it
    // is the answer there.
    if (!block) return nsize < osize ? ptr : nullptr;
    if (ptr) {
        std::memcpy(block, ptr, osize < nsize ? osize : nsize);
        if (oldLarge) GiveBlock(cache, ptr, osize);
        else cache->base(cache->baseData, ptr, osize, 0);
    }
    return block;
}

BlockCache* CacheOf(lua_State* L) {
    void* ud = nullptr;
    return lua_getallocf(L, &ud) == CachedAlloc ? static_cast<BlockCache*>(ud) : nullptr;
}

}  // namespace

bool InstallLuaBlockCache(lua_State* L) {
    if (!L || CacheOf(L)) return false;
    void* baseData = nullptr;
    lua_Alloc base = lua_getallocf(L, &baseData);
    // From the state's own allocator: a state that is never closed keeps it
    // where the rest of the state's memory is, not on the process's heap.
    auto* cache = static_cast<BlockCache*>(base(baseData, nullptr, 0, sizeof(BlockCache)));
    if (!cache) return false;
    std::memset(cache, 0, sizeof *cache);
    cache->base = base;
    cache->baseData = baseData;
    lua_setallocf(L, CachedAlloc, cache);
    return true;
}

void RemoveLuaBlockCache(lua_State* L) {
    BlockCache* cache = L ? CacheOf(L) : nullptr;
    if (!cache) return;
    const lua_Alloc base = cache->base;
    void* const baseData = cache->baseData;
    for (int i = 0; i < cache->count; ++i) base(baseData, cache->kept[i].block, cache->kept[i].size, 0);
    lua_setallocf(L, base, baseData);
    base(baseData, cache, sizeof *cache, 0);
}

LuaBlockCacheStats GetLuaBlockCacheStats(lua_State* L) {
    LuaBlockCacheStats stats;
    const BlockCache* cache = L ? CacheOf(L) : nullptr;
    if (!cache) return stats;
    stats.installed = true;
    stats.keptBlocks = cache->count;
    stats.keptBytes = cache->bytes;
    stats.reused = cache->reused;
    return stats;
}

}  // namespace kite
