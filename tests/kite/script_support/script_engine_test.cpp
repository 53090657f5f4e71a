/*
 * Checks what the script engine manager and the objects it serves tell the installed engine: a
 * destroyed CCObject is reported through removeScriptObjectByCCObject, and a destroyed handler
 * entry gives its handler back through removeScriptHandler, both captured by the recording engine.
 * Engines are installed either through ScopedRecordingEngine or straight into the shared manager,
 * which deletes them when they are replaced, removed or purged. Autoreleased entries reach the
 * engine only when the pool manager pops, so the pools and the manager are shared state that each
 * test tears down.
 */
#include <gtest/gtest.h>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/script_support/CCScriptSupport.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace {

using test::RecordingScriptEngine;
using test::ScopedRecordingEngine;
using test::ScriptArg;

class ScriptEngineTest : public ::testing::Test {
protected:
    void TearDown() override {
        // Both singletons are purged so no pooled object and no installed engine carries over into
        // the next test.
        CCPoolManager::purgePoolManager();
        CCScriptEngineManager::purgeSharedManager();
    }
};

TEST_F(ScriptEngineTest, DestroyedObjectIsReportedWhenBoundOrToATypeTwoEngine) {
    struct Case {
        int engineType;
        int scriptId;
        bool reported;
    };
    const Case cases[] = {
        {1, 0, false}, {1, 7, true}, {2, 0, true}, {2, 7, true}, {0, 0, false}, {0, 3, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.engineType << ", script id " << c.scriptId);
        ScopedRecordingEngine engine(c.engineType);
        auto* object = new CCObject();
        object->m_nScriptId = c.scriptId;
        // Dropping the only reference runs the destructor here; afterwards the object's address is
        // only compared, never dereferenced.
        object->release();
        const auto calls = engine->CallsTo("removeScriptObjectByCCObject");
        ASSERT_EQ(calls.size(), c.reported ? 1u : 0u);
        if (c.reported) {
            EXPECT_EQ(calls[0].args[0], ScriptArg::Pointer(object));
        }
    }
}

TEST_F(ScriptEngineTest, TypeChangedWhileInstalledIsSeenByTheDestructor) {
    ScopedRecordingEngine engine(1);
    engine->SetScriptType(2);
    // The engine was installed as type 1 and the object is unbound, so only a destructor that
    // reads the current type 2 reports it.
    delete new CCObject();
    EXPECT_EQ(engine->CallsTo("removeScriptObjectByCCObject").size(), 1u);
}

TEST_F(ScriptEngineTest, WithoutAnEngineBoundObjectsAndEntriesDieQuietly) {
    auto* object = new CCObject();
    object->m_nScriptId = 4;
    object->release();
    // The entry waits in the autorelease pool until this pop releases it, with no engine to tell.
    CCScriptHandlerEntry::create(3);
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(CCScriptEngineManager::sharedManager()->getScriptEngine(), nullptr);
}

// Looks at the pool at the moment the engine hears of the object.
class PoolWatchingEngine : public RecordingScriptEngine {
public:
    void removeScriptObjectByCCObject(CCObject* pObject) override {
        // The pool is counted while the destructor is running, before delegating, so the call is
        // still recorded.
        poolSizeSeen = CCPoolManager::sharedPoolManager()->getCurReleasePool()->count();
        RecordingScriptEngine::removeScriptObjectByCCObject(pObject);
    }
    // 99 cannot pass the check for 0, so the test fails if the engine is never told.
    unsigned int poolSizeSeen = 99;
};

TEST_F(ScriptEngineTest, DestructionLeavesThePoolsBeforeTellingTheEngine) {
    auto* engine = new PoolWatchingEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    auto* object = new CCObject();
    object->m_nScriptId = 1;
    object->autorelease();
    // Deleted while still in the pool: the destructor must take it out before telling the engine,
    // or the count seen would be 1.
    delete object;
    EXPECT_EQ(engine->poolSizeSeen, 0u);
}

// Reports its own destruction.
class MortalEngine : public RecordingScriptEngine {
public:
    explicit MortalEngine(bool* destroyed) : m_pDestroyed(destroyed) { *destroyed = false; }
    ~MortalEngine() override { *m_pDestroyed = true; }

private:
    bool* m_pDestroyed;
};

TEST_F(ScriptEngineTest, ManagerOwnsTheInstalledEngine) {
    CCScriptEngineManager* manager = CCScriptEngineManager::sharedManager();
    bool firstDestroyed, secondDestroyed;
    auto* first = new MortalEngine(&firstDestroyed);
    manager->setScriptEngine(first);
    manager->setScriptEngine(first);  // again: must not destroy it
    EXPECT_FALSE(firstDestroyed);
    EXPECT_EQ(manager->getScriptEngine(), first);
    // The recording engine reports type 1 unless told otherwise.
    EXPECT_EQ(manager->getScriptType(), 1);

    auto* second = new MortalEngine(&secondDestroyed);
    second->SetScriptType(2);
    // Replacing the engine deletes the one installed before, and the manager's type follows the
    // new one.
    manager->setScriptEngine(second);
    EXPECT_TRUE(firstDestroyed);
    EXPECT_EQ(manager->getScriptType(), 2);

    manager->removeScriptEngine();
    EXPECT_TRUE(secondDestroyed);
    EXPECT_EQ(manager->getScriptEngine(), nullptr);
    EXPECT_EQ(manager->getScriptType(), 0);
    manager->removeScriptEngine();  // nothing installed: nothing happens

    bool thirdDestroyed;
    manager->setScriptEngine(new MortalEngine(&thirdDestroyed));
    // Purging the manager deletes the engine still installed.
    CCScriptEngineManager::purgeSharedManager();
    EXPECT_TRUE(thirdDestroyed);
}

TEST_F(ScriptEngineTest, EntryIdsComeFromOneCounter) {
    auto* a = CCScriptHandlerEntry::create(5);
    auto* b = CCTouchScriptHandlerEntry::create(6, true, -3, false);
    auto* c = CCScriptHandlerEntry::create(7);
    // Plain and touch entries draw on one counter, so each new id is one above the one before.
    EXPECT_EQ(b->getEntryId(), a->getEntryId() + 1);
    EXPECT_EQ(c->getEntryId(), b->getEntryId() + 1);
    EXPECT_EQ(b->getHandler(), 6);
    EXPECT_TRUE(b->isMultiTouches());
    EXPECT_EQ(b->getPriority(), -3);
    EXPECT_FALSE(b->getSwallowsTouches());
}

TEST_F(ScriptEngineTest, DestroyedEntryGivesItsHandlerBack) {
    ScopedRecordingEngine engine(1);
    CCScriptHandlerEntry::create(11);
    CCTouchScriptHandlerEntry::create(12, false, 0, true);
    EXPECT_TRUE(engine->CallsTo("removeScriptHandler").empty());  // the pool keeps them

    // The pop releases both entries the pool held, and each reports its handler.
    CCPoolManager::sharedPoolManager()->pop();

    const auto calls = engine->CallsTo("removeScriptHandler");
    ASSERT_EQ(calls.size(), 2u);
    // The pool releases its last entry first.
    EXPECT_EQ(calls[0].args[0], ScriptArg::Int(12));
    EXPECT_EQ(calls[1].args[0], ScriptArg::Int(11));
}

}  // namespace
}  // namespace kite
