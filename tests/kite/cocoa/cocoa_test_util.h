// Small fixtures shared by the object-model tests.
#pragma once

#include <gtest/gtest.h>

#include <deque>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCObject.h"

namespace kite {
namespace test {

// An object that reports its own destruction, so that a test can see when a
// drain or a release ends it.
class Tracked : public CCObject {
public:
    explicit Tracked(bool* destroyed) : m_pDestroyed(destroyed) { *destroyed = false; }
    ~Tracked() override { *m_pDestroyed = true; }

    unsigned int poolEntries() const { return m_uPoolEntries; }

private:
    bool* m_pDestroyed;
};

// Every test starts without a pool manager and leaves none behind, so that
// nothing autoreleased by one test is drained by the next.
class PoolTest : public ::testing::Test {
protected:
    void TearDown() override { CCPoolManager::purgePoolManager(); }

    // A destruction flag that outlives the test body: objects still pooled
    // when the body ends die in TearDown.
    bool* NewFlag() {
        m_flags.push_back(false);
        return &m_flags.back();
    }

    static CCPoolManager* manager() { return CCPoolManager::sharedPoolManager(); }
    static unsigned int currentPoolSize() {
        return manager()->poolCount() ? manager()->getCurReleasePool()->count() : 0;
    }

private:
    std::deque<bool> m_flags;
};

}  // namespace test
}  // namespace kite
