// MemPoolEx: the order in which slots and chunks serve, release of a chunk
// with its last object, alignment, bad configurations, failed heap blocks
// and the pool's life after its destructor.
#include "enginesrc/common/memory/mempoolex.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include "tests/enginesrc/common/memory/heap_failure.h"

namespace kite {
namespace {

// 40-byte objects, 8 to a chunk: slots are 48 bytes apart.
class MemPoolExTest : public ::testing::Test {
protected:
    static constexpr std::ptrdiff_t kStride = 48;

    ~MemPoolExTest() override {
        for (void* p : m_live) m_pool.Free(p);
    }

    char* Take() {
        void* p = m_pool.Alloc();
        EXPECT_NE(p, nullptr);
        m_live.push_back(p);
        return static_cast<char*>(p);
    }
    std::vector<char*> TakeN(int n) {
        std::vector<char*> taken;
        for (int i = 0; i < n; ++i) taken.push_back(Take());
        return taken;
    }
    void Give(void* p) {
        m_live.erase(std::find(m_live.begin(), m_live.end(), p));
        m_pool.Free(p);
    }

    MemPoolEx m_pool{40, 8, "test"};
    std::vector<void*> m_live;
};

TEST_F(MemPoolExTest, FreshChunkServesFromTheHighestSlotDown) {
    EXPECT_EQ(m_pool.GetChunkCount(), 0u);
    char* first = Take();
    EXPECT_EQ(m_pool.GetChunkCount(), 1u);
    char* previous = first;
    for (int i = 1; i < 8; ++i) {
        char* next = Take();
        EXPECT_EQ(previous - next, kStride) << "allocation " << i;
        previous = next;
    }
    EXPECT_EQ(m_pool.GetChunkCount(), 1u);
    EXPECT_EQ(m_pool.GetFreeChunkCount(), 0u);

    char* ninth = Take();
    EXPECT_EQ(m_pool.GetChunkCount(), 2u);
    EXPECT_TRUE(ninth < previous || ninth > first) << "ninth object inside the full chunk";
}

TEST_F(MemPoolExTest, LastFreedSlotIsReusedFirst) {
    std::vector<char*> a = TakeN(3);
    Give(a[1]);
    Give(a[0]);
    EXPECT_EQ(Take(), a[0]);
    EXPECT_EQ(Take(), a[1]);
    EXPECT_EQ(m_pool.GetChunkCount(), 1u);
}

TEST_F(MemPoolExTest, ChunkGoesBackWithItsLastObject) {
    std::vector<char*> first = TakeN(8);
    char* other = Take();
    for (char* p : first) Give(p);
    EXPECT_EQ(m_pool.GetChunkCount(), 1u);
    EXPECT_EQ(m_pool.GetFreeChunkCount(), 1u);

    // Nothing is held in reserve: one object coming and going costs a chunk
    // every time.
    Give(other);
    EXPECT_EQ(m_pool.GetChunkCount(), 0u);
    for (int cycle = 0; cycle < 3; ++cycle) {
        char* p = Take();
        EXPECT_EQ(m_pool.GetChunkCount(), 1u);
        Give(p);
        EXPECT_EQ(m_pool.GetChunkCount(), 0u);
        EXPECT_EQ(m_pool.GetFreeChunkCount(), 0u);
    }
}

TEST_F(MemPoolExTest, ChunkThatLastGainedAFreeSlotServesFirst) {
    std::vector<char*> a = TakeN(8);
    char* b_top = Take();  // second, fresh chunk: it serves while it has room
    EXPECT_EQ(Take(), b_top - kStride);

    Give(a[3]);  // the full first chunk re-enters the free list behind b
    EXPECT_EQ(Take(), a[3]);
    EXPECT_EQ(Take(), b_top - 2 * kStride);

    TakeN(5);  // b is full now
    Give(a[5]);
    Give(b_top);
    EXPECT_EQ(Take(), b_top);
    EXPECT_EQ(Take(), a[5]);
}

// Releasing a chunk from the front of the free list moves the last entry
// into its place; the moved chunk's recorded positions must follow, or a
// later release of that chunk is lost.
TEST_F(MemPoolExTest, ReleaseFromTheMiddleKeepsTheOtherChunksReleasable) {
    std::vector<char*> a = TakeN(8);
    std::vector<char*> b = TakeN(8);
    std::vector<char*> c = TakeN(8);
    Give(a[0]);
    Give(b[0]);
    Give(c[0]);  // free list: a, b, c
    for (int i = 1; i < 8; ++i) Give(a[i]);
    EXPECT_EQ(m_pool.GetChunkCount(), 2u);
    EXPECT_EQ(m_pool.GetFreeChunkCount(), 2u);

    // Free list is now c, b: b serves, then c.
    EXPECT_EQ(Take(), b[0]);
    EXPECT_EQ(Take(), c[0]);
    EXPECT_EQ(m_pool.GetFreeChunkCount(), 0u);

    for (char* p : c) Give(p);
    EXPECT_EQ(m_pool.GetChunkCount(), 1u);
    for (char* p : b) Give(p);
    EXPECT_EQ(m_pool.GetChunkCount(), 0u);
    EXPECT_EQ(m_pool.GetFreeChunkCount(), 0u);
}

TEST_F(MemPoolExTest, FreeOfNullChangesNothing) {
    char* first = Take();
    m_pool.Free(nullptr);
    EXPECT_EQ(m_pool.GetChunkCount(), 1u);
    EXPECT_EQ(m_pool.GetFreeChunkCount(), 1u);
    EXPECT_EQ(Take(), first - kStride);
}

// Every object sits on a 16-byte boundary; the stride is the object plus the
// back pointer, rounded up to 16. Each object is filled to its full size so
// that overlapping slots would show.
TEST(MemPoolExLayout, ObjectsAreAlignedAndDoNotOverlap) {
    struct Case {
        unsigned int size;
        std::ptrdiff_t stride;
    };
    const Case cases[] = {{1, 16}, {3, 16} /* ccColor3B */, {8, 16}, {9, 32},
                          {24, 32}, {40, 48}, {100, 112}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        MemPoolEx pool(c.size, 8, "layout");
        std::vector<unsigned char*> objects;
        for (int i = 0; i < 12; ++i) {
            auto* p = static_cast<unsigned char*>(pool.Alloc());
            ASSERT_NE(p, nullptr);
            EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u);
            std::memset(p, i + 1, c.size);
            objects.push_back(p);
        }
        EXPECT_EQ(objects[0] - objects[1], c.stride);
        EXPECT_EQ(pool.GetSlotStride(), static_cast<std::size_t>(c.stride));
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(std::count(objects[i], objects[i] + c.size, i + 1), std::ptrdiff_t(c.size)) << "object " << i;
        }
        for (unsigned char* p : objects) pool.Free(p);
        EXPECT_EQ(pool.GetChunkCount(), 0u);
    }
}

TEST(MemPoolExConfig, ChunkSizeLimits) {
    MemPoolEx none(16, 0, "none");
    EXPECT_EQ(none.Alloc(), nullptr);
    MemPoolEx too_many(16, 65537, "too many");
    EXPECT_EQ(too_many.Alloc(), nullptr);
    EXPECT_EQ(too_many.GetChunkCount(), 0u);

    // The largest chunk: slot index 65535 is the last one a 16-bit stack holds.
    MemPoolEx widest(1, 65536, "widest");
    std::vector<void*> objects(65536);
    for (void*& p : objects) p = widest.Alloc();
    EXPECT_EQ(widest.GetChunkCount(), 1u);
    EXPECT_EQ(static_cast<char*>(objects.front()) - static_cast<char*>(objects.back()),
              65535 * 16);
    void* extra = widest.Alloc();
    EXPECT_EQ(widest.GetChunkCount(), 2u);
    widest.Free(extra);
    for (void* p : objects) widest.Free(p);
    EXPECT_EQ(widest.GetChunkCount(), 0u);
}

// A chunk needs up to four heap blocks (chunk, stack, and both arrays when
// they grow). Whichever fails, Alloc gives null, the pool stays as it was
// and the next Alloc succeeds.
TEST(MemPoolExFailure, FailedHeapBlockLeavesThePoolAsItWas) {
    for (int live : {0, 32}) {  // 32: four full chunks, both arrays at capacity
        for (int fail_at = 1; fail_at <= 4; ++fail_at) {
            SCOPED_TRACE(testing::Message() << live << " live, heap block " << fail_at << " fails");
            MemPoolEx pool(40, 8, "failing");
            std::vector<void*> objects;
            for (int i = 0; i < live; ++i) objects.push_back(pool.Alloc());
            {
                test::HeapFailure failure(fail_at);
                EXPECT_EQ(pool.Alloc(), nullptr);
                EXPECT_EQ(test::HeapFailure::Calls(), fail_at);
            }
            EXPECT_EQ(pool.GetChunkCount(), live / 8u);
            EXPECT_EQ(pool.GetFreeChunkCount(), 0u);

            void* next = pool.Alloc();
            ASSERT_NE(next, nullptr);
            objects.push_back(next);
            for (void* p : objects) pool.Free(p);
            EXPECT_EQ(pool.GetChunkCount(), 0u);
        }
    }
}

// At exit a pool may be destroyed before a static object that still owns one
// of its objects; that object's late Free must not touch freed memory (the
// address sanitizer run reports it if it does).
TEST(MemPoolExLife, PoolWithALiveObjectSurvivesItsDestructor) {
    alignas(MemPoolEx) static unsigned char storage[sizeof(MemPoolEx)];
    auto* pool = new (storage) MemPoolEx(40, 8, "late");
    void* object = pool->Alloc();
    std::memset(object, 0x5A, 40);
    pool->~MemPoolEx();
    EXPECT_EQ(static_cast<unsigned char*>(object)[39], 0x5A);
    pool->Free(object);
}

}  // namespace
}  // namespace kite
