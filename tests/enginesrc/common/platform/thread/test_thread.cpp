/*
 * Tests the thread wrapper and the mutex by starting real threads that report back through atomics
 * passed as the void* argument. Run attaches a thread to the object, and only one at a time. Join
 * waits for that thread and empties the object, while Detach and destruction let go of it without
 * waiting. Workers poll flags with one-millisecond sleeps, so the test decides when they end. The
 * mutex tests count increments from four threads and probe TryLock from a bare pthread.
 */
#include "enginesrc/common/platform/thread/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "enginesrc/common/platform/system.h"
#include "enginesrc/common/platform/thread/mutex.h"

namespace {

// The fixed value 42 shows the function ran with exactly the argument given, since every caller
// starts its atomic at 0.
void* StoreArg(void* arg) {
    static_cast<std::atomic<int>*>(arg)->store(42);
    return nullptr;
}

struct StackCase {
    const char* name;
    unsigned int stackSize;
};

TEST(Thread, RunsFunctionWithItsArgumentOnAnyStackSize) {
    // 0 and 1 are below the platform minimum and must fall back to the
    // default stack; 102400 is what the engine's workers ask for.
    const StackCase cases[] = {{"zero", 0}, {"below minimum", 1}, {"worker", 102400}};
    for (const StackCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::atomic<int> seen{0};
        Thread t;
        ASSERT_TRUE(t.Run(&StoreArg, &seen, c.stackSize));
        EXPECT_TRUE(t.Join());
        EXPECT_EQ(42, seen.load());
    }
}

TEST(Thread, JoinEmptiesTheObjectSoASecondJoinFails) {
    Thread t;
    EXPECT_FALSE(t.Join()) << "nothing attached yet";
    std::atomic<int> seen{0};
    ASSERT_TRUE(t.Run(&StoreArg, &seen, 102400));
    EXPECT_TRUE(t.Join());
    EXPECT_FALSE(t.Join());
    // Emptied, the object can start a thread again.
    ASSERT_TRUE(t.Run(&StoreArg, &seen, 102400));
    EXPECT_TRUE(t.Join());
}

// Writing 2 only after the release means that reading 2 after Join proves Join waited for this
// thread to finish.
void* WaitForRelease(void* arg) {
    auto* flag = static_cast<std::atomic<int>*>(arg);
    while (flag->load() == 0) PISleep(1);
    flag->store(2);
    return nullptr;
}

TEST(Thread, RunWhileAttachedIsRefusedAndKeepsTheFirstThread) {
    std::atomic<int> flag{0};
    std::atomic<int> other{0};
    Thread t;
    ASSERT_TRUE(t.Run(&WaitForRelease, &flag, 102400));
    EXPECT_FALSE(t.Run(&StoreArg, &other, 102400));
    flag.store(1);
    EXPECT_TRUE(t.Join());
    EXPECT_EQ(2, flag.load()) << "Join must wait for the first thread";
    EXPECT_EQ(0, other.load()) << "the refused function must not run";
}

// A thread that waits for `released` and then says it has ended. It gives
// up after half a minute, so that a destruction or a detach that joined it
// ends, as a failure, instead of hanging.
struct Held {
    std::atomic<bool> released{false};
    std::atomic<bool> ended{false};
};

void* WaitHeld(void* arg) {
    auto* held = static_cast<Held*>(arg);
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!held->released.load() && std::chrono::steady_clock::now() < giveUp) PISleep(1);
    held->ended.store(true);
    return nullptr;
}

// The first Thread is destroyed before released is set, so ended must still be false then. The
// busy loop afterwards keeps `destroyed` alive until the thread, which still reads it, has stored
// ended.
TEST(Thread, DestructionAndDetachNeverWait) {
    Held destroyed;
    {
        Thread t;
        ASSERT_TRUE(t.Run(&WaitHeld, &destroyed, 102400));
    }
    EXPECT_FALSE(destroyed.ended.load()) << "the destruction waited for its thread";
    destroyed.released.store(true);
    while (!destroyed.ended.load()) PISleep(1);

    // As above, the closing loop keeps `detached` in scope until the detached thread has finished
    // with it.
    Held detached;
    Thread t;
    ASSERT_TRUE(t.Run(&WaitHeld, &detached, 102400));
    t.Detach();
    EXPECT_FALSE(t.Join()) << "a detached thread is no longer attached";
    EXPECT_FALSE(detached.ended.load()) << "the detach or the join waited for the thread";
    detached.released.store(true);
    while (!detached.ended.load()) PISleep(1);
}

void* CurrentId(void* out) {
    *static_cast<pthread_t*>(out) = Thread::GetCurrentThreadID();
    return nullptr;
}

// The handle is read while the thread is still attached, before Join empties the object. It is
// checked against the id the thread recorded itself and against the caller's own id.
TEST(Thread, GetThreadIdNamesTheStartedThread) {
    pthread_t inside{};
    Thread t;
    ASSERT_TRUE(t.Run(&CurrentId, &inside, 102400));
    pthread_t handle = t.GetThreadID();
    ASSERT_TRUE(t.Join());
    EXPECT_TRUE(pthread_equal(handle, inside));
    EXPECT_FALSE(pthread_equal(inside, Thread::GetCurrentThreadID()));
}

struct Counter {
    Mutex mutex;
    long value = 0;
};

void* AddUnderLock(void* arg) {
    auto* c = static_cast<Counter*>(arg);
    for (int i = 0; i < 20000; ++i) {
        c->mutex.Lock();
        // The load and the store are separate steps, so without exclusion two threads could each
        // write the same v + 1. The total would then fall short of 4 * 20000 = 80000.
        long v = c->value;
        c->value = v + 1;
        c->mutex.Unlock();
    }
    return nullptr;
}

TEST(Mutex, LockExcludesOtherThreads) {
    Counter counter;
    Thread threads[4];
    for (Thread& t : threads) ASSERT_TRUE(t.Run(&AddUnderLock, &counter, 102400));
    for (Thread& t : threads) ASSERT_TRUE(t.Join());
    EXPECT_EQ(4 * 20000, counter.value);
}

void* TryLockFromOtherThread(void* arg) {
    auto* m = static_cast<Mutex*>(arg);
    // Success returns the argument itself as a non-null marker. The lock is released again at
    // once, so the mutex is left as it was found.
    bool got = m->TryLock();
    if (got) m->Unlock();
    return got ? arg : nullptr;
}

bool TryLockElsewhere(Mutex& m) {
    // The exit value is discarded by Join, so the result travels through a
    // thread of our own.
    pthread_t id;
    void* result = nullptr;
    pthread_create(&id, nullptr, &TryLockFromOtherThread, &m);
    pthread_join(id, &result);
    return result != nullptr;
}

TEST(Mutex, TryLockNeverWaitsAndFailsWhileHeld) {
    Mutex m;
    ASSERT_TRUE(m.Lock());
    // While the main thread holds m, the other thread's TryLock must fail. After Unlock it must
    // succeed, and it leaves m free for the final TryLock here.
    EXPECT_FALSE(TryLockElsewhere(m));
    ASSERT_TRUE(m.Unlock());
    EXPECT_TRUE(TryLockElsewhere(m));
    EXPECT_TRUE(m.TryLock());
    EXPECT_TRUE(m.Unlock());
}

}  // namespace
