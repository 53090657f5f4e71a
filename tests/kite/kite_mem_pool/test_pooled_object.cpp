// Pooled engine objects die through CCObject: release() and the autorelease
// drain delete them from the base class, and the size that reaches the pool's
// delete must still be the object's own, so that a larger subclass goes back
// to the heap it came from.
#include <gtest/gtest.h>

#include <functional>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/ccTypes.h"

namespace kite {

extern MemPoolEx g_ccColor3B_mem_pool;

namespace {

// Stand-ins for a pooled engine class and a subclass that adds fields.
class PooledObject : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();
    float payload[4] = {};
};

class LargerObject : public PooledObject {
public:
    double extra[4] = {};
};

KITE_MEM_POOL_DEFINE(PooledObject, 8);

TEST(PooledObject, LastReleaseReturnsTheObjectToWhereItCameFrom) {
    struct Case {
        const char* what;
        std::function<CCObject*()> make;
        bool autoreleased;
        unsigned int chunks_while_alive;
    };
    const Case cases[] = {
        {"released", [] { return new PooledObject; }, false, 1},
        {"autoreleased, drained", [] { return new PooledObject; }, true, 1},
        {"larger subclass released", [] { return new LargerObject; }, false, 0},
        {"larger subclass drained", [] { return new LargerObject; }, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCObject* object = c.make();
        EXPECT_EQ(g_PooledObject_mem_pool.GetChunkCount(), c.chunks_while_alive);
        if (c.autoreleased) {
            object->autorelease();
            CCPoolManager::sharedPoolManager()->pop();
        } else {
            object->release();
        }
        EXPECT_EQ(g_PooledObject_mem_pool.GetChunkCount(), 0u);
    }
    CCPoolManager::purgePoolManager();
}

// A 3-byte colour still takes a 16-byte slot (back pointer included), so
// that every pooled object is 16-byte aligned.
TEST(KiteMemPool, ColourSlotsAreSixteenBytesApart) {
    auto* first = new ccColor3B{1, 2, 3};
    auto* second = new ccColor3B{4, 5, 6};
    EXPECT_EQ(reinterpret_cast<char*>(first) - reinterpret_cast<char*>(second), 16);
    EXPECT_EQ(g_ccColor3B_mem_pool.GetChunkCount(), 1u);
    EXPECT_EQ(first->b, 3);
    delete first;
    delete second;
    EXPECT_EQ(g_ccColor3B_mem_pool.GetChunkCount(), 0u);
}

}  // namespace
}  // namespace kite
