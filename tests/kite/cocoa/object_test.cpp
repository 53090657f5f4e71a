#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <set>
#include <thread>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"
#include "kite/cocoa/CCObjectCount.h"
#include "kite/cocoa/CCString.h"
#include "tests/kite/cocoa/cocoa_test_util.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::LogCapture;

// Reaches the count directly, to put an object into the dead state (count 0)
// that retain and release must refuse.
class Probe : public CCObject {
public:
    void setCount(unsigned int count) { m_uReference = count; }
    void retainAtomicly() { retainAtomic(); }
    void releaseAtomicly() { releaseAtomic(); }
};

TEST(ObjectIdTest, CounterSkipsZeroWhenItWraps) {
    CCObject::setObjectIdCounterForTest(0xfffffffeu);
    CCObject a, b, c;
    EXPECT_EQ(a.m_uObjectId, 0xffffffffu);
    EXPECT_EQ(b.m_uObjectId, 1u);
    EXPECT_EQ(c.m_uObjectId, 2u);
}

TEST(ObjectIdTest, EveryConstructedObjectTakesTheNextId) {
    CCObject first;
    CCString text("x");
    CCArray array;
    CCObject copied(first);
    EXPECT_EQ(text.m_uObjectId, first.m_uObjectId + 1);
    EXPECT_EQ(array.m_uObjectId, first.m_uObjectId + 2);
    EXPECT_EQ(copied.m_uObjectId, first.m_uObjectId + 3);
    EXPECT_EQ(copied.retainCount(), 1u);
    EXPECT_EQ(copied.m_nScriptId, 0);
}

// Ids come in per-thread blocks: four threads building objects at once,
// across several blocks each, never hand out one id twice.
TEST(ObjectIdTest, IdsStayUniqueAcrossThreads) {
    const int kThreads = 4;
    const int kPerThread = 20000;  // about five blocks each
    std::vector<std::vector<unsigned int>> ids(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&ids, t] {
            for (int i = 0; i < kPerThread; ++i) {
                CCObject object;
                ids[t].push_back(object.m_uObjectId);
            }
        });
    }
    for (std::thread& thread : threads) thread.join();
    std::set<unsigned int> all;
    for (const auto& some : ids) all.insert(some.begin(), some.end());
    EXPECT_EQ(all.size(), static_cast<size_t>(kThreads * kPerThread));
    EXPECT_EQ(all.count(0u), 0u);
}

// Each thread keeps its own live count: objects that die on another thread
// than the one that made them, and threads that end holding objects or
// having destroyed others' objects, must still add up to the objects alive.
TEST(ObjectLiveCountTest, CountsObjectsMadeAndDestroyedOnDifferentThreads) {
    const unsigned int before = CCLiveObjectCount();
    const int kThreads = 4;
    const int kPerThread = 1000;
    std::vector<std::vector<CCObject*>> made(kThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&made, t] {
            for (int i = 0; i < kPerThread; ++i) made[t].push_back(new CCObject());
            CCObject temporary;  // made and gone on this thread
        });
    }
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(CCLiveObjectCount(), before + kThreads * kPerThread) << "objects of ended threads still count";

    // Thread 0's objects die on the main thread, thread 1's on a new thread
    // that then ends.
    for (CCObject* object : made[0]) delete object;
    std::thread([&made] {
        for (CCObject* object : made[1]) delete object;
    }).join();
    EXPECT_EQ(CCLiveObjectCount(), before + 2 * kPerThread);
    for (int t = 2; t < kThreads; ++t)
        for (CCObject* object : made[t]) delete object;
    EXPECT_EQ(CCLiveObjectCount(), before);
}

TEST(ObjectCountTest, RetainAndReleaseOfADeadObjectReportAndChangeNothing) {
    struct Case {
        const char* name;
        std::function<void(Probe&)> call;
    };
    const Case cases[] = {
        {"retain", [](Probe& p) { p.retain(); }},
        {"release", [](Probe& p) { p.release(); }},
        {"retainAtomic", [](Probe& p) { p.retainAtomicly(); }},
        {"releaseAtomic", [](Probe& p) { p.releaseAtomicly(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Probe probe;
        probe.setCount(0);
        LogCapture cap;
        c.call(probe);
        EXPECT_EQ(probe.retainCount(), 0u);
        EXPECT_TRUE(
            cap.Contains("assertion failed:(m_uReference > 0) reference count should greater than 0"));
        probe.setCount(1);  // a stack object: leave it to its scope
    }
}

TEST(ObjectCountTest, LastReleaseDestroys) {
    bool destroyed = false;
    auto* object = new test::Tracked(&destroyed);
    object->retain();
    EXPECT_FALSE(object->isSingleReference());
    object->release();
    EXPECT_TRUE(object->isSingleReference());
    EXPECT_FALSE(destroyed);
    object->release();
    EXPECT_TRUE(destroyed);
}

// The references a script holds belong to one object: a copy, by the copy
// protocol, the copy constructor or assignment, starts with none of them, so
// a script can give up on a copy only what was handed to it for the copy.
TEST(ObjectScriptReferenceTest, CopiesStartWithoutTheScriptReferencesOfTheirSource) {
    CCPoint point(1, 2);
    CCString text("x");
    CCArray array;
    for (CCObject* source : std::initializer_list<CCObject*>{&point, &text, &array}) {
        source->addScriptReference();
        source->addScriptReference();
        CCObject* copied = source->copy();
        ASSERT_NE(copied, nullptr);
        EXPECT_EQ(copied->scriptReferenceCount(), 0u);
        copied->release();
    }
    CCPoint constructed(point);
    CCString constructedText(text);
    CCPoint assigned;
    assigned = point;
    CCString assignedText("y");
    assignedText = text;
    for (const CCObject* copy : std::initializer_list<const CCObject*>{&constructed, &constructedText, &assigned,
                                                                       &assignedText})
        EXPECT_EQ(copy->scriptReferenceCount(), 0u);
    EXPECT_EQ(point.scriptReferenceCount(), 2u);
    EXPECT_TRUE(point.takeScriptReference());
    EXPECT_TRUE(point.takeScriptReference());
    EXPECT_FALSE(point.takeScriptReference()) << "none left to give up";
    EXPECT_EQ(point.scriptReferenceCount(), 0u);
}

TEST(ObjectProtocolTest, BaseCopyAndCloneReportAndAnswerNull) {
    CCObject object;
    CCObject target;
    LogCapture cap;

    EXPECT_EQ(object.copy(), nullptr);
    EXPECT_TRUE(cap.Contains("assertion failed:(0) not implement"));

    EXPECT_EQ(object.clone(nullptr), nullptr);
    EXPECT_TRUE(cap.Contains("assertion failed:(false) clone is not implemented in CCObject"));

    cap.Clear();
    EXPECT_EQ(object.clone(&target), &target);
    EXPECT_EQ(cap.Count(), 0u);
}

TEST(ObjectProtocolTest, BaseEqualityIsIdentity) {
    CCObject a, b;
    EXPECT_TRUE(a.isEqual(&a));
    EXPECT_FALSE(a.isEqual(&b));
    EXPECT_FALSE(a.isEqual(nullptr));
}

}  // namespace
}  // namespace kite
