// Resource objects: listener order, unloading in each state, failed loads,
// the held and embedded modes, and the release decision.
#include <gtest/gtest.h>

#include <cstring>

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

TEST_F(ResObjTest, ListenersRunInIdOrderAndOnesAddedMeanwhileWaitForTheNextNotice) {
    TestObj* obj = NewManager()->Make("/res/a.bin");
    obj->SetAsEmbeded("abc", 3);
    obj->AddLoadedListner(7, new Rec(7));
    obj->AddLoadedListner(3, new Rec(3, [obj](ResObj*) { obj->AddLoadedListner(5, new Rec(5)); }));

    obj->SyncLoad();
    EXPECT_EQ(Journal(), (Lines{"present /res/a.bin abc", "done 3 4", "free 3", "done 7 4", "free 7"}));

    Journal().clear();
    obj->Depresent(false);
    obj->Present();
    EXPECT_EQ(Journal(), (Lines{"depresent /res/a.bin", "present /res/a.bin abc", "done 5 4", "free 5"}));
}

// A listener may drop the last reference of an object that has no manager:
// the object goes at once, and the listeners still waiting in that
// notification are freed uncalled instead of meeting a destroyed object.
TEST_F(ResObjTest, AnObjectThatGoesDuringItsNotificationFreesTheRestUncalled) {
    auto* obj = new TestObj("/res/a.bin", nullptr, test::ObjKind());
    obj->SetAsEmbeded("abc", 3);
    obj->AddLoadedListner(1, new Rec(1, [](ResObj* o) { o->release(true); }));
    obj->AddLoadedListner(2, new Rec(2));
    obj->SyncLoad();
    EXPECT_EQ(Journal(), (Lines{"present /res/a.bin abc", "done 1 4", "destroyed /res/a.bin", "free 2", "free 1"}));
}

TEST_F(ServiceFixture, UnloadWhilePreparingFreesTheListenersAndIgnoresTheLateCompletion) {
    dir.Write("game/res/a.bin", "AAA");
    TestObj* obj = NewManager()->Make("res/a.bin");
    obj->AddLoadedListner(1, new Rec(1));
    obj->PrepareResAsync();
    ASSERT_EQ(obj->GetCurrentState(), kResStatePreparing);

    obj->Unload();
    EXPECT_EQ(obj->GetCurrentState(), kResStateUnloaded);
    EXPECT_EQ(Journal(), Lines{"free 1"});

    // The service has delivered everything for the path: the aborted request
    // did not reach the object.
    Settle("/res/a.bin");
    EXPECT_EQ(obj->GetCurrentState(), kResStateUnloaded);
    EXPECT_EQ(obj->GetOrgResStream(), nullptr);

    // Nor does a completion that arrives anyway.
    ResLoadInfo late;
    unsigned char bytes[] = "LATE";
    late.data = bytes;
    late.data_len = 4;
    obj->_OnAsyncPrepareFinish(1, late);
    EXPECT_EQ(obj->GetCurrentState(), kResStateUnloaded);
    EXPECT_EQ(Journal(), Lines{"free 1"});
}

TEST_F(ServiceFixture, AFailedLoadCallsEveryListenerAndStaysFailed) {
    TestObj* obj = NewManager()->Make("/res/missing.bin");
    obj->AddLoadedListner(2, new Rec(2));
    obj->AddLoadedListner(1, new Rec(1));
    obj->PrepareResAsync();
    ASSERT_TRUE(Pump([&] { return obj->IsInAir(); }));
    EXPECT_TRUE(obj->IsError());
    EXPECT_EQ(Journal(), (Lines{"done 1 5", "free 1", "done 2 5", "free 2"}));

    // Reload neither leaves the failed state nor asks the service again: the
    // next request of anybody gets the service's second handle.
    EXPECT_TRUE(obj->Reload());
    EXPECT_EQ(obj->GetCurrentState(), kResStateFailed);
    EXPECT_EQ(Settle("/res/other.bin"), 2u);
    EXPECT_EQ(obj->GetCurrentState(), kResStateFailed);
}

TEST_F(ResObjTest, AHeldObjectIsOnlyDepresentedByForce) {
    TestObj* obj = NewManager()->Make("/res/a.bin");
    obj->SetAsEmbeded("abc", 3);
    obj->SyncLoad();
    ASSERT_TRUE(obj->IsOk());
    obj->SetResState(kResModeHeld);
    Journal().clear();

    obj->Depresent(false);
    EXPECT_EQ(obj->GetCurrentState(), kResStateOk);
    obj->Depresent(true);
    EXPECT_EQ(obj->GetCurrentState(), kResStatePrepared);
    obj->Present();
    EXPECT_EQ(obj->GetCurrentState(), kResStatePrepared);
    EXPECT_EQ(Journal(), Lines{"depresent /res/a.bin"});
}

TEST_F(ResObjTest, EmbeddedBytesArePresentedSynchronouslyBySyncLoad) {
    test::ObjKind async;
    async.presentAsync = true;
    TestObj* obj = NewManager(async)->Make("/res/a.bin");
    const char bytes[10] = {'0', '1', '2', '3', '\0', '5', '6', '7', '8', '9'};
    obj->SetAsEmbeded(bytes, sizeof bytes);
    EXPECT_EQ(obj->GetCurrentState(), kResStatePrepared);
    EXPECT_EQ(obj->GetResStateMode(), kResModeEmbedded);
    ASSERT_NE(obj->GetOrgResStream(), nullptr);
    EXPECT_EQ(obj->GetOrgResStream()->size(), 10u);

    obj->SyncLoad();
    EXPECT_EQ(obj->GetCurrentState(), kResStateOk);
    EXPECT_EQ(Journal(), Lines{"present /res/a.bin " + std::string(bytes, 10)});
}

// A user's release down to the owner's reference, by release mode: fast goes
// at the next update, timed once its delay is over, never not at all.
TEST_F(ResObjTest, TheLastUsersReleaseQueuesByReleaseMode) {
    const struct {
        int32_t mode;
        bool afterNextUpdate;
        bool afterDelay;
    } cases[] = {
        {kResReleaseFast, false, false},
        {kResReleaseTimed, true, false},
        {kResReleaseNever, true, true},
    };
    test::FakeClock clock(20, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mode);
        test::ObjKind kind;
        kind.releaseMode = c.mode;
        TestManager* manager = NewManager(kind);
        TestObj* obj = manager->Make("/res/a.bin");
        const uint32_t handle = obj->GetHandle();
        test::DrainPool();
        obj->retain();
        obj->release();
        EXPECT_EQ(obj->retainCount(), 1u);

        manager->update(0);
        EXPECT_EQ(manager->GetByHandle(handle) != nullptr, c.afterNextUpdate);
        clock.AdvanceMillis(6000);
        manager->update(0);
        EXPECT_EQ(manager->GetByHandle(handle) != nullptr, c.afterDelay);
        clock.AdvanceMillis(-6000);
    }
}

TEST_F(ResObjTest, ATimedReleaseIsDueAfterTheDelayPlusLessThanASecond) {
    test::FakeClock clock(20, 0);  // engine time 20,000 ms
    TestManager* manager = NewManager();
    TestObj* obj = manager->Make("/res/a.bin");
    ASSERT_EQ(obj->GetDelayReleaseTime(), 5000u);
    test::DrainPool();
    const size_t queued = manager->TimedQueueSizeForTest();
    obj->retain();
    obj->release();
    EXPECT_GE(obj->GetExpectReleaseTime(), 25000u);
    EXPECT_LE(obj->GetExpectReleaseTime(), 25999u);
    EXPECT_EQ(manager->TimedQueueSizeForTest(), queued + 1);

    // Due means strictly before now.
    clock.Set(obj->GetExpectReleaseTime() / 1000, obj->GetExpectReleaseTime() % 1000 * 1000);
    manager->update(0);
    EXPECT_NE(manager->GetByName("/res/a.bin"), nullptr);
    clock.AdvanceMillis(1);
    manager->update(0);
    EXPECT_EQ(manager->GetByName("/res/a.bin"), nullptr);
    EXPECT_EQ(test::JournalOf("destroyed"), Lines{"destroyed /res/a.bin"});
}

TEST_F(ResObjTest, ReleasingTheOwnersLastReferenceIsRefusedAndTurnedIntoARequest) {
    test::FakeClock clock;
    test::LogCapture log;
    TestManager* manager = NewManager();
    TestObj* obj = manager->Make("/res/a.bin");
    test::DrainPool();  // the pool's release already asks for a timed release
    const size_t queued = manager->TimedQueueSizeForTest();

    obj->release();
    EXPECT_TRUE(log.Contains("ResObj::release error /res/a.bin"));
    EXPECT_EQ(obj->retainCount(), 1u);
    EXPECT_EQ(manager->TimedQueueSizeForTest(), queued + 1);
}

}  // namespace
}  // namespace kite
