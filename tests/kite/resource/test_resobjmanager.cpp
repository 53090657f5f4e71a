// The resource object manager: deferred listener calls, shared loads, the
// release queues with their memory gate, DestroyAll and unknown names; and
// loads of loose files through the real resource service.
#include <gtest/gtest.h>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include "kite/resource/CCResCspriteLoader.h"
#include "tests/kite/resource/resobj_test_util.h"
#include "tests/support/fake_clock.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using test::Journal;
using test::Rec;
using test::ResObjTest;
using test::ServiceFixture;
using test::TestManager;
using test::TestObj;
using Lines = std::vector<std::string>;

TEST_F(ResObjTest, AnEndedLoadCallsItsListenerAtTheNextUpdateUnlessCancelled) {
    TestManager* manager = NewManager();
    TestObj* obj = manager->Make("/res/a.bin");
    EXPECT_EQ(obj->GetHandle(), 1u);
    obj->SetAsEmbeded("abc", 3);

    // A prepared object presents at once, synchronously; its listener still
    // waits for the update.
    ResObj* out = nullptr;
    EXPECT_EQ(manager->AsyncLoad("res//a.bin", new Rec(1), &out, 7, 100, true), 1u);
    EXPECT_EQ(out, obj);
    EXPECT_TRUE(obj->IsOk());
    EXPECT_EQ(obj->GetPriority(), 7);
    EXPECT_EQ(obj->GetLoadTimeout(), 100u);
    EXPECT_TRUE(obj->GetNeedNotifyLoadProgress());
    // Two more for the object that is ok now; the first is cancelled.
    const uint32_t second = manager->AsyncLoad("/res/a.bin", new Rec(2), &out, 9, 200, false);
    EXPECT_EQ(second, 2u);
    EXPECT_EQ(obj->GetPriority(), 9);
    EXPECT_EQ(manager->AsyncLoad("/res/a.bin", new Rec(3), &out, 9, 200, false), 3u);
    EXPECT_EQ(Journal(), Lines{"present /res/a.bin abc"});

    manager->CancelAsyncLoad("/res/a.bin", second);
    EXPECT_EQ(Journal(), (Lines{"present /res/a.bin abc", "free 2"}));
    Journal().clear();
    manager->update(0);
    const Lines delivered = {"done 1 4", "free 1", "done 3 4", "free 3"};
    EXPECT_EQ(Journal(), delivered);
    manager->update(0);
    EXPECT_EQ(Journal(), delivered);
}

TEST_F(ServiceFixture, TwoLoadsOfOnePathShareOneRequest) {
    dir.Write("game/res/a.bin", std::string("A\0B", 3));
    TestManager* manager = NewManager();
    ResObj* first = nullptr;
    ResObj* second = nullptr;
    manager->AsyncLoad("res/a.bin", new Rec(1), &first, 0, ResObj::kNoLoadTimeout, false);
    manager->AsyncLoad("/res//a.bin", new Rec(2), &second, 0, ResObj::kNoLoadTimeout, false);
    ASSERT_EQ(first, second);
    EXPECT_EQ(first->GetCurrentState(), kResStatePreparing);

    ASSERT_TRUE(Pump([&] { return first->IsInAir(); }));
    EXPECT_EQ(Journal(), (Lines{"present /res/a.bin " + std::string("A\0B", 3), "done 1 4", "free 1", "done 2 4",
                                "free 2"}));
    // One request went out: the next one is the service's second.
    EXPECT_EQ(Settle("/res/other.bin"), 2u);
}

// Loose files through the real service, presented synchronously or not.
TEST_F(ServiceFixture, LooseFilesArePresentedWithTheirBytes) {
    const struct {
        const char* path;
        bool presentAsync;
        int32_t state;
        Lines journal;
    } cases[] = {
        {"/res/a.bin", false, kResStateOk, {"present /res/a.bin a-bytes", "done 1 4", "free 1"}},
        {"/res/b.bin", true, kResStatePresenting, {"present-async /res/b.bin"}},
        {"/res/missing.bin", false, kResStateFailed, {"done 1 5", "free 1"}},
    };
    dir.Write("game/res/a.bin", "a-bytes");
    dir.Write("game/res/b.bin", "b-bytes");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        Journal().clear();
        test::ObjKind kind;
        kind.presentAsync = c.presentAsync;
        TestManager* manager = NewManager(kind);
        ResObj* obj = nullptr;
        manager->AsyncLoad(c.path, new Rec(1), &obj, 0, ResObj::kNoLoadTimeout, false);
        ASSERT_TRUE(Pump([&] { return obj->GetCurrentState() >= kResStatePresenting; }));
        EXPECT_EQ(obj->GetCurrentState(), c.state);
        EXPECT_EQ(Journal(), c.journal);
    }
}

// A presentation that fails after the bytes arrived leaves a failed object
// holding them; the object's end must free them.
TEST_F(ServiceFixture, AFailedObjectsBytesAreFreedWithIt) {
    dir.Write("game/res/bad.bin", std::string(4096, 'x'));
    test::ObjKind kind;
    kind.presentAsync = true;
    kind.failInside = true;
    kind.releaseMode = kResReleaseFast;
    TestManager* manager = NewManager(kind);
    ResObj* obj = nullptr;
    manager->AsyncLoad("/res/bad.bin", new Rec(1), &obj, 0, ResObj::kNoLoadTimeout, false);
    ASSERT_TRUE(Pump([&] { return obj->IsInAir(); }));
    ASSERT_TRUE(obj->IsError());
    ASSERT_NE(obj->GetOrgResStream(), nullptr);
    EXPECT_EQ(obj->GetOrgResStream()->size(), 4096u);
    obj->Unload();
    EXPECT_NE(obj->GetOrgResStream(), nullptr);

    // The manager releases it through the fast queue and destroys it.
    test::DrainPool();
    obj->retain();
    obj->release();
    manager->update(0);
    EXPECT_EQ(test::JournalOf("destroyed"), Lines{"destroyed /res/bad.bin"});
#if defined(__SANITIZE_ADDRESS__)
    EXPECT_EQ(__lsan_do_recoverable_leak_check(), 0);
#endif
}

// Puts the engine clock at `ms`.
void SetEngineMillis(test::FakeClock& clock, uint32_t ms) {
    clock.Set(static_cast<int32_t>(ms / 1000), static_cast<int32_t>(ms % 1000 * 1000));
}

TEST_F(ResObjTest, AnObjectTakenAgainIsNotReleasedWhenItsOldEntryFallsDue) {
    test::FakeClock clock(100, 0);
    TestManager* manager = NewManager();
    TestObj* obj = manager->Make("/res/a.bin");
    obj->SetAsEmbeded("a", 1);
    obj->SyncLoad();
    test::DrainPool();
    CCResCspriteLoader::SetManager(manager);

    auto* user = new CCResCspriteLoader("/res/a.bin", new Rec(1), 1);
    ASSERT_EQ(user->GetCsprite(), obj);
    delete user;  // due within [105,000, 105,999]
    const uint32_t firstDue = obj->GetExpectReleaseTime();

    clock.AdvanceMillis(2000);
    user = new CCResCspriteLoader("/res/a.bin", new Rec(2), 1);
    clock.AdvanceMillis(5000);  // past the first entry
    manager->update(0);
    EXPECT_EQ(manager->GetByName("/res/a.bin"), obj);
    EXPECT_EQ(manager->TimedQueueSizeForTest(), 0u);

    // Released again (due within [112,000, 112,999]), then taken and
    // released once more a second later: the older entry is no longer the
    // object's due time.
    delete user;
    const uint32_t secondDue = obj->GetExpectReleaseTime();
    EXPECT_GT(secondDue, firstDue + 5000);
    clock.AdvanceMillis(1000);
    user = new CCResCspriteLoader("/res/a.bin", new Rec(3), 1);
    delete user;
    const uint32_t thirdDue = obj->GetExpectReleaseTime();
    ASSERT_GT(thirdDue, secondDue);
    ASSERT_EQ(manager->TimedQueueSizeForTest(), 2u);

    SetEngineMillis(clock, secondDue + 1);
    manager->update(0);
    EXPECT_EQ(manager->GetByName("/res/a.bin"), obj);
    SetEngineMillis(clock, thirdDue + 1);
    manager->update(0);
    EXPECT_EQ(manager->GetByName("/res/a.bin"), nullptr);
    CCResCspriteLoader::SetManager(nullptr);
}

// With a delay memory, at most 6 objects go per pass. A pass after a pause
// of more than a second is skipped while memory use is at most the delay
// memory; the next frame's pass runs again.
TEST_F(ResObjTest, ADelayMemoryLimitsAndGatesTimedReleases) {
    const struct {
        uint64_t memoryMb;
        std::vector<size_t> leftAfterFrames;
    } cases[] = {
        {500, {4, 0, 0}},
        {50, {10, 4, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.memoryMb);
        ResObjManager::ResetMemoryGate();
        test::FakeClock clock(100, 0);
        const uint64_t bytes = c.memoryMb << 20;
        ResObjManager::SetMemoryUsageSource([bytes] { return bytes; });
        TestManager* manager = NewManager();
        manager->SetDelayMem(100);
        std::vector<ResObj*> objects;
        for (int i = 0; i < 10; ++i) objects.push_back(manager->Make("/res/" + std::to_string(i)));
        test::DrainPool();
        manager->update(0);  // measures memory
        for (ResObj* obj : objects) {
            obj->retain();
            obj->release();
        }

        clock.AdvanceMillis(7000);
        std::vector<size_t> left;
        for (size_t frame = 0; frame < c.leftAfterFrames.size(); ++frame) {
            manager->update(0);
            left.push_back(manager->ObjectCountForTest());
            clock.AdvanceMillis(16);
        }
        EXPECT_EQ(left, c.leftAfterFrames);
    }
}

TEST_F(ResObjTest, DestroyAllEndsEveryObjectAndLaterUpdatesSkipTheirEntries) {
    test::FakeClock clock(100, 0);
    TestManager* manager = NewManager();
    TestObj* held = manager->Make("/res/held.bin");
    TestObj* queued = manager->Make("/res/queued.bin");
    TestObj* ok = manager->Make("/res/ok.bin");
    TestObj* waiting = manager->Make("/res/waiting.bin");
    test::DrainPool();
    held->retain();  // a user that keeps it
    queued->retain();
    queued->release();
    ok->SetAsEmbeded("x", 1);
    ResObj* out = nullptr;
    manager->AsyncLoad("/res/ok.bin", new Rec(1), &out, 0, 0, false);  // a deferred call
    waiting->SetAsEmbeded("w", 1);
    waiting->SetResState(kResModeHeld);
    manager->AsyncLoad("/res/waiting.bin", new Rec(2), &out, 0, 0, false);  // registered, waits
    Journal().clear();
    const size_t entries = manager->TimedQueueSizeForTest();

    manager->DestroyAll();
    EXPECT_EQ(manager->ObjectCountForTest(), 0u);
    EXPECT_EQ(manager->GetByName("/res/held.bin"), nullptr);
    EXPECT_EQ(Journal(), (Lines{"free 1", "destroyed /res/held.bin", "destroyed /res/queued.bin",
                                "depresent /res/ok.bin", "destroyed /res/ok.bin", "free 2",
                                "destroyed /res/waiting.bin"}));

    // The queued entries stay and no longer name objects.
    EXPECT_EQ(manager->TimedQueueSizeForTest(), entries);
    clock.AdvanceMillis(10000);
    manager->update(0);
    manager->update(0);
    EXPECT_EQ(Journal().size(), 7u);
    EXPECT_EQ(manager->TimedQueueSizeForTest(), 0u);
}

// A caller may give up its load from inside another caller's notification
// (one panel closing another that shows the same image): its listener is
// then freed uncalled, whether the notification comes from the object or
// from the manager's deferred calls. Called anyway, it would reach a caller
// that is gone.
TEST_F(ResObjTest, ALoadCancelledDuringAnotherCallersNotificationIsNotCalled) {
    for (bool deferred : {false, true}) {
        SCOPED_TRACE(deferred ? "deferred calls" : "object's notification");
        Journal().clear();
        test::ObjKind kind;
        kind.presentAsync = true;
        TestManager* manager = NewManager(kind);
        TestObj* obj = manager->Make("/res/a.bin");
        obj->SetAsEmbeded("a", 1);
        if (deferred) obj->Finish(true);
        test::DrainPool();
        CCResCspriteLoader::SetManager(manager);

        CCResCspriteLoader* second = nullptr;
        auto* first = new CCResCspriteLoader("/res/a.bin", new Rec(1, [&](ResObj*) {
                                                 delete second;
                                                 second = nullptr;
                                             }),
                                             1);
        second = new CCResCspriteLoader("/res/a.bin", new Rec(2), 1);
        Journal().clear();
        if (deferred) {
            manager->update(0);
        } else {
            obj->Finish(true);
        }
        EXPECT_EQ(Journal(), (Lines{"done 1 4", "free 2", "free 1"}));
        delete first;
        CCResCspriteLoader::SetManager(nullptr);
    }
}

TEST_F(ResObjTest, UnknownNamesAndHandlesGiveNothing) {
    TestManager* manager = NewManager();
    TestObj* obj = manager->Make("/res/a.bin");
    obj->AddLoadedListner(1, new Rec(1));

    EXPECT_EQ(manager->GetByName("/res/none"), nullptr);
    EXPECT_EQ(manager->GetByName("res/a.bin"), nullptr);  // names are taken as given
    EXPECT_EQ(manager->GetByHandle(0), nullptr);
    EXPECT_EQ(manager->GetByHandle(99), nullptr);
    EXPECT_EQ(manager->GetResourceHandleByName("none"), 0u);
    EXPECT_EQ(manager->GetResourceHandleByName("res/a.bin"), 1u);
    EXPECT_FALSE(manager->Reload("/res/none"));
    manager->Remove(99);
    manager->Remove("/res/none");
    manager->CancelAsyncLoad("/res/none", 1);
    manager->CancelAsyncLoad("/res/a.bin", 2);
    manager->update(0);

    EXPECT_EQ(manager->GetByHandle(1), obj);
    EXPECT_TRUE(Journal().empty());
    manager->CancelAsyncLoad("/res/a.bin", 1);
    EXPECT_EQ(Journal(), Lines{"free 1"});
}

}  // namespace
}  // namespace kite
