// The cache of large blocks in front of a Lua state's allocator: what it
// keeps, what it gives back, that resized blocks keep their bytes, and that
// a state with it closes through its own allocator.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "scripting/lua/kite_support/LuaBlockCache.h"
#include "tests/scripting/lua/lua_engine_fixture.h"

namespace kite {
namespace {

using test::LuaEngineTest;

class LuaBlockCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        L = luaL_newstate();
        ASSERT_NE(L, nullptr);
        luaL_openlibs(L);
        base = lua_getallocf(L, &baseData);
        ASSERT_TRUE(InstallLuaBlockCache(L));
        alloc = lua_getallocf(L, &allocData);
    }
    void TearDown() override {
        RemoveLuaBlockCache(L);
        lua_close(L);
    }
    void* Allocate(size_t size) { return alloc(allocData, nullptr, 0, size); }
    void* Resize(void* block, size_t from, size_t to) { return alloc(allocData, block, from, to); }
    void Free(void* block, size_t size) { alloc(allocData, block, size, 0); }

    lua_State* L = nullptr;
    lua_Alloc base = nullptr;
    void* baseData = nullptr;
    lua_Alloc alloc = nullptr;
    void* allocData = nullptr;
};

void Fill(void* block, size_t size, uint8_t seed) {
    auto* bytes = static_cast<uint8_t*>(block);
    for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7);
}

bool Holds(const void* block, size_t size, uint8_t seed) {
    const auto* bytes = static_cast<const uint8_t*>(block);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != static_cast<uint8_t>(seed + i * 7)) return false;
    return true;
}

TEST_F(LuaBlockCacheTest, InstallsOnceAndRemovesBackToTheStatesAllocator) {
    EXPECT_NE(alloc, base);
    EXPECT_FALSE(InstallLuaBlockCache(L)) << "a second cache would wrap the first";
    EXPECT_TRUE(GetLuaBlockCacheStats(L).installed);
    RemoveLuaBlockCache(L);
    void* data = nullptr;
    EXPECT_EQ(lua_getallocf(L, &data), base);
    EXPECT_EQ(data, baseData);
    EXPECT_FALSE(GetLuaBlockCacheStats(L).installed);
    RemoveLuaBlockCache(L);  // nothing installed: nothing happens
    ASSERT_TRUE(InstallLuaBlockCache(L));
    alloc = lua_getallocf(L, &allocData);
}

TEST_F(LuaBlockCacheTest, AFreedLargeBlockServesTheNextRequestOfItsSize) {
    const size_t size = 3 * kLuaBlockCacheMinBlock;
    void* first = Allocate(size);
    ASSERT_NE(first, nullptr);
    Free(first, size);
    EXPECT_EQ(GetLuaBlockCacheStats(L).keptBlocks, 1);
    void* other = Allocate(size + 8);  // another size: not that block
    EXPECT_EQ(GetLuaBlockCacheStats(L).reused, 0);
    void* again = Allocate(size);
    EXPECT_EQ(again, first);
    EXPECT_EQ(GetLuaBlockCacheStats(L).reused, 1);
    EXPECT_EQ(GetLuaBlockCacheStats(L).keptBlocks, 0);
    Free(again, size);
    Free(other, size + 8);
    // Small blocks never enter it.
    Free(Allocate(64), 64);
    EXPECT_EQ(GetLuaBlockCacheStats(L).keptBlocks, 2);
}

TEST_F(LuaBlockCacheTest, KeepsWithinItsBudgetAndDropsTheOldestFirst) {
    // More blocks, and more bytes, than it may keep: 100 of 320 KiB.
    const size_t size = 10 * kLuaBlockCacheMinBlock;
    std::vector<void*> blocks;
    for (int i = 0; i < 100; ++i) blocks.push_back(Allocate(size + 16 * i));
    for (int i = 0; i < 100; ++i) {
        Free(blocks[i], size + 16 * i);
        const LuaBlockCacheStats stats = GetLuaBlockCacheStats(L);
        ASSERT_LE(stats.keptBytes, kLuaBlockCacheBytes);
        ASSERT_LE(stats.keptBlocks, kLuaBlockCacheSlots);
    }
    // The last one freed is kept, the first one was given back.
    EXPECT_EQ(Allocate(size + 16 * 99), blocks[99]);
    const long reused = GetLuaBlockCacheStats(L).reused;
    void* fresh = Allocate(size);
    EXPECT_EQ(GetLuaBlockCacheStats(L).reused, reused);
    Free(fresh, size);
    Free(blocks[99], size + 16 * 99);
    // A block of more than a quarter of the budget is not kept at all.
    const size_t huge = kLuaBlockCacheBytes / 4 + 1;
    const int before = GetLuaBlockCacheStats(L).keptBlocks;
    Free(Allocate(huge), huge);
    EXPECT_EQ(GetLuaBlockCacheStats(L).keptBlocks, before);
}

TEST_F(LuaBlockCacheTest, ResizesKeepTheLeadingBytes) {
    struct Case {
        size_t from, to;
    };
    const size_t big = kLuaBlockCacheMinBlock;
    const Case cases[] = {
        {100, 2 * big},          // small to large
        {2 * big, 100},          // large to small
        {2 * big, 5 * big},      // large to larger
        {5 * big, 2 * big + 8},  // large to smaller large
        {3 * big, 3 * big},      // same size
    };
    for (const Case& c : cases) {
        void* block = Allocate(c.from);
        ASSERT_NE(block, nullptr);
        Fill(block, c.from, 11);
        void* resized = Resize(block, c.from, c.to);
        ASSERT_NE(resized, nullptr);
        EXPECT_TRUE(Holds(resized, c.from < c.to ? c.from : c.to, 11)) << c.from << " -> " << c.to;
        Free(resized, c.to);
    }
}

TEST_F(LuaBlockCacheTest, TablesThatChurnKeepTheirContents) {
    // Tables that grow, empty and grow again through large node arrays, and
    // a long string built through the buffer: every value read back.
    const char* chunk =
        "local ok = true\n"
        "for round = 1, 4 do\n"
        "  local t = {}\n"
        "  for i = 1, 50000 do t[i * 17 + round] = tostring(i) end\n"
        "  for i = 1, 50000 do ok = ok and t[i * 17 + round] == tostring(i) end\n"
        "  for i = 1, 50000, 2 do t[i * 17 + round] = nil end\n"
        "  for i = 2, 50000, 2 do ok = ok and t[i * 17 + round] == tostring(i) end\n"
        "  local parts = {}\n"
        "  for i = 1, 20000 do parts[i] = 'x' .. i end\n"
        "  local s = table.concat(parts)\n"
        "  ok = ok and #s > 100000 and s:sub(1, 4) == 'x1x2'\n"
        "  t = nil\n"
        "  collectgarbage()\n"
        "end\n"
        "return ok\n";
    ASSERT_EQ(luaL_loadstring(L, chunk), 0) << lua_tostring(L, -1);
    ASSERT_EQ(lua_pcall(L, 0, 1, 0), 0) << lua_tostring(L, -1);
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 1);
    EXPECT_GT(GetLuaBlockCacheStats(L).reused, 0) << "the later rounds grow through kept blocks";
}

TEST_F(LuaEngineTest, TheEnginesStateHasTheBlockCache) {
    EXPECT_TRUE(GetLuaBlockCacheStats(L).installed);
}

}  // namespace
}  // namespace kite
