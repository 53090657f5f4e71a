// Objects counted on two threads, as the HTTP request and response are: the
// counts must add up, and the last release on a worker must leave the
// destruction to the main thread. Also run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace {

class SharedCount : public CCObject {
public:
    SharedCount(std::atomic<bool>* destroyed, std::thread::id* destroyedOn)
        : m_pDestroyed(destroyed), m_pDestroyedOn(destroyedOn) {}
    ~SharedCount() override {
        *m_pDestroyedOn = std::this_thread::get_id();
        m_pDestroyed->store(true);
    }
    void retain() override { retainAtomic(); }
    void release() override { releaseAtomic(); }

private:
    std::atomic<bool>* m_pDestroyed;
    std::thread::id* m_pDestroyedOn;
};

class SharedCountTest : public ::testing::Test {
protected:
    void SetUp() override { CCPoolManager::sharedPoolManager()->push(); }
    void TearDown() override { CCPoolManager::purgePoolManager(); }

    std::atomic<bool> destroyed{false};
    std::thread::id destroyedOn;
};

TEST_F(SharedCountTest, PairsOnTwoThreadsLeaveTheCountAsItWas) {
    auto* object = new SharedCount(&destroyed, &destroyedOn);
    std::vector<std::thread> workers;
    for (int t = 0; t < 2; ++t) {
        workers.emplace_back([object] {
            for (int i = 0; i < 1000000; ++i) {
                object->retain();
                object->release();
            }
        });
    }
    for (std::thread& w : workers) w.join();

    EXPECT_EQ(object->retainCount(), 1u);
    EXPECT_FALSE(destroyed);
    object->release();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}

TEST_F(SharedCountTest, LastReleaseOnAWorkerIsDeletedAtTheNextPop) {
    auto* object = new SharedCount(&destroyed, &destroyedOn);
    std::thread([object] { object->release(); }).join();

    EXPECT_FALSE(destroyed);
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(destroyedOn, std::this_thread::get_id());
}

TEST_F(SharedCountTest, QueuedObjectsAreDeletedWhenTheManagerIsPurged) {
    auto* object = new SharedCount(&destroyed, &destroyedOn);
    std::thread([object] { object->release(); }).join();
    CCPoolManager::purgePoolManager();
    EXPECT_TRUE(destroyed);

    // Without a manager there is no main thread to wait for.
    std::atomic<bool> lateDestroyed{false};
    std::thread::id lateOn;
    auto* late = new SharedCount(&lateDestroyed, &lateOn);
    std::thread worker([late] { late->release(); });
    const std::thread::id workerId = worker.get_id();
    worker.join();
    EXPECT_TRUE(lateDestroyed);
    EXPECT_EQ(lateOn, workerId);
}

}  // namespace
}  // namespace kite
