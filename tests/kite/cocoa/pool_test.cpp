/*
 * Checks the autorelease pool stack through the shared PoolTest fixture. Autorelease puts an
 * object into the current pool, making a bottom pool if there is none; push adds a pool, and pop
 * drains the top one with one release per entry. Tracked objects set a flag when destroyed, so
 * each test sees exactly which drain, purge or delete frees them. Popping the bottom pool drains
 * it but keeps it as the current pool, and an object deleted directly must leave every pool that
 * holds it.
 */
#include <gtest/gtest.h>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "tests/kite/cocoa/cocoa_test_util.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::PoolTest;
using test::Tracked;

TEST_F(PoolTest, AutoreleaseBeforeAnyPushMakesTheBottomPool) {
    (new Tracked(NewFlag()))->autorelease();
    EXPECT_EQ(manager()->poolCount(), 1u);
    EXPECT_EQ(currentPoolSize(), 1u);
}

TEST_F(PoolTest, PopWithOnlyTheBottomPoolDrainsItAndKeepsIt) {
    bool destroyed;
    (new Tracked(&destroyed))->autorelease();
    CCAutoreleasePool* bottom = manager()->getCurReleasePool();

    manager()->pop();

    EXPECT_TRUE(destroyed);
    EXPECT_EQ(manager()->poolCount(), 1u);
    EXPECT_EQ(manager()->getCurReleasePool(), bottom);
    EXPECT_EQ(bottom->count(), 0u);
}

// The fixture starts with no pool at all, so pop here must neither create a pool nor log an
// assertion.
TEST_F(PoolTest, PopWithoutAnyPoolDoesNothing) {
    test::LogCapture cap;
    manager()->pop();
    EXPECT_EQ(manager()->poolCount(), 0u);
    EXPECT_EQ(cap.Count(), 0u);
}

// Each entry costs one release at the drain. Worked case "autoreleased twice, retained once": the
// count is 1+1 = 2, the two entries release it to 0, and the object is destroyed. With two retains
// the count is 3, so it ends at 1 and survives.
TEST_F(PoolTest, DrainReleasesOncePerEntry) {
    struct Case {
        const char* name;
        int autoreleases;  // after creation (count 1)
        int retains;       // before the autoreleases
        bool survives;
        unsigned int countAfter;
    };
    const Case cases[] = {
        {"autoreleased once", 1, 0, false, 0},
        {"autoreleased once, retained once", 1, 1, true, 1},
        {"autoreleased twice, retained once", 2, 1, false, 0},
        {"autoreleased twice, retained twice", 2, 2, true, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool destroyed;
        auto* object = new Tracked(&destroyed);
        for (int i = 0; i < c.retains; ++i) object->retain();
        for (int i = 0; i < c.autoreleases; ++i) object->autorelease();
        EXPECT_EQ(object->poolEntries(), static_cast<unsigned int>(c.autoreleases));

        // Only the bottom pool exists, so this pop drains it and keeps it for the next case.
        manager()->pop();

        EXPECT_EQ(destroyed, !c.survives);
        if (c.survives) {
            EXPECT_EQ(object->retainCount(), c.countAfter);
            EXPECT_EQ(object->poolEntries(), 0u);
            // A survivor is left at count 1 with no pool entries, so a direct delete is the only
            // thing left to free it.
            delete object;
        }
    }
}

// The object has count 3 and three entries across two pools; deleting it directly must remove all
// three entries, or the later drains would release freed memory.
TEST_F(PoolTest, DirectlyDeletedObjectLeavesEveryPoolOnTheStack) {
    bool destroyed, keptDestroyed;
    auto* object = new Tracked(&destroyed);
    auto* kept = new Tracked(&keptDestroyed);
    object->retain();
    object->retain();
    object->autorelease();  // bottom pool
    kept->autorelease();
    manager()->push();
    object->autorelease();  // top pool, twice
    object->autorelease();
    EXPECT_EQ(object->poolEntries(), 3u);

    delete object;

    EXPECT_EQ(manager()->getCurReleasePool()->count(), 0u);
    // Under the address sanitizer a stale entry would be a use after free
    // in these drains.
    manager()->pop();
    // The second pop drains the bottom pool, which now holds only kept.
    manager()->pop();
    EXPECT_TRUE(keptDestroyed);
    EXPECT_EQ(currentPoolSize(), 0u);
}

TEST_F(PoolTest, NestedPoolDrainsOnlyWhatWasAutoreleasedSinceItsPush) {
    bool outerDestroyed, innerDestroyed;
    (new Tracked(&outerDestroyed))->autorelease();
    manager()->push();
    (new Tracked(&innerDestroyed))->autorelease();
    EXPECT_EQ(manager()->poolCount(), 2u);

    manager()->pop();
    EXPECT_TRUE(innerDestroyed);
    EXPECT_FALSE(outerDestroyed);
    EXPECT_EQ(manager()->poolCount(), 1u);

    manager()->pop();
    EXPECT_TRUE(outerDestroyed);
}

// An object whose destructor autoreleases another one, as destructors that
// build temporary containers do.
class AutoreleasesWhenDestroyed : public CCObject {
public:
    explicit AutoreleasesWhenDestroyed(CCObject* next) : m_pNext(next) {}
    ~AutoreleasesWhenDestroyed() override { m_pNext->autorelease(); }

private:
    CCObject* m_pNext;
};

// The destructor runs inside the drain and autoreleases next into the pool being drained; that
// entry must survive this drain and be released only by the following pop.
TEST_F(PoolTest, ObjectAutoreleasedDuringADrainWaitsForTheNextDrain) {
    bool destroyed;
    auto* next = new Tracked(&destroyed);
    (new AutoreleasesWhenDestroyed(next))->autorelease();

    manager()->pop();
    EXPECT_FALSE(destroyed);
    EXPECT_EQ(next->poolEntries(), 1u);
    EXPECT_EQ(currentPoolSize(), 1u);

    manager()->pop();
    EXPECT_TRUE(destroyed);
}

// Purging the manager must release what both the top and the bottom pool still hold, without any
// pop.
TEST_F(PoolTest, PurgeReleasesWhatThePoolsStillHold) {
    bool bottomDestroyed, topDestroyed;
    (new Tracked(&bottomDestroyed))->autorelease();
    manager()->push();
    (new Tracked(&topDestroyed))->autorelease();

    CCPoolManager::purgePoolManager();

    EXPECT_TRUE(bottomDestroyed);
    EXPECT_TRUE(topDestroyed);
}

// No pool exists yet, so removeObject finds no current pool and must report it.
TEST_F(PoolTest, RemovingWithoutACurrentPoolIsReported) {
    CCObject object;
    test::LogCapture cap;
    manager()->removeObject(&object);
    EXPECT_TRUE(cap.Contains(
        "assertion failed:(m_pCurReleasePool) current auto release pool should not be null"));
}

}  // namespace
}  // namespace kite
