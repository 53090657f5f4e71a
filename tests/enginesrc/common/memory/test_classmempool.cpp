// Per-class allocation: which objects land in a class's pool, what an
// exhausted pool does, and a pool used before main.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <new>

#include "tests/enginesrc/common/memory/heap_failure.h"
#include "tests/enginesrc/common/memory/pooled_doubles.h"

namespace kite {
namespace test {
namespace {

// Only objects that fit the slots go to the pool; the sized delete, fed the
// dynamic size by the virtual destructor, returns each to where it came from.
TEST(ClassMemPool, OnlyObjectsThatFitUseThePool) {
    struct Case {
        const char* what;
        std::function<PooledBase*()> make;
        unsigned int chunks_while_alive;
    };
    const Case cases[] = {
        {"base", [] { return new PooledBase; }, 1},
        {"same-size subclass", [] { return new SameSizeChild; }, 1},
        {"larger subclass", [] {
             auto* child = new LargerChild;
             std::memset(child->extra, 0xEE, sizeof(child->extra));
             return child;
         }, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PooledBase* object = c.make();
        EXPECT_EQ(g_PooledBase_mem_pool.GetChunkCount(), c.chunks_while_alive);
        delete object;
        EXPECT_EQ(g_PooledBase_mem_pool.GetChunkCount(), 0u);
    }
}

TEST(ClassMemPool, ExhaustedPoolThrowsWithoutConstructing) {
    const int constructed = PooledBase::s_constructed;
    {
        HeapFailure failure(1);
        EXPECT_THROW(new PooledBase, std::bad_alloc);
    }
    EXPECT_EQ(PooledBase::s_constructed, constructed);
    EXPECT_EQ(g_PooledBase_mem_pool.GetChunkCount(), 0u);

    PooledBase* object = new PooledBase;
    EXPECT_EQ(g_PooledBase_mem_pool.GetChunkCount(), 1u);
    delete object;
}

TEST(ClassMemPool, PoolServesStaticInitialisersOfOtherFiles) {
    ASSERT_NE(g_early_value, nullptr);
    EXPECT_EQ(g_PooledValue_mem_pool.GetChunkCount(), 1u);
    EXPECT_EQ(g_early_value->x, 1.5f);
    EXPECT_EQ(g_early_value->y, -2.5f);

    PooledValue* second = new PooledValue{3.0f, 4.0f};
    EXPECT_EQ(g_PooledValue_mem_pool.GetChunkCount(), 1u);
    delete g_early_value;
    g_early_value = nullptr;
    delete second;
    EXPECT_EQ(g_PooledValue_mem_pool.GetChunkCount(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace kite
