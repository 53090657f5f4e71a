// The batch loader over csprite loaders: one report in list order whatever
// order the items end in, failed items included, nothing for an empty list,
// starting over, and the loader's own end.
#include <gtest/gtest.h>

#include "kite/batchloader/batchloader.h"
#include "kite/resource/CCResCspriteLoader.h"
#include "tests/kite/resource/resobj_test_util.h"
#include "tests/support/fake_clock.h"

namespace kite {
namespace {

using test::TestManager;
using test::TestObj;

class BatchRecorder final : public IBatchLoadListner {
public:
    void batchLoadFinish(ResObj** objects, int count) override {
        reports.emplace_back(objects, objects + count);
        if (then) then();
    }

    std::vector<std::vector<ResObj*>> reports;
    std::function<void()> then;
};

// Tells when it is destroyed.
class TrackedBatch : public BatchLoader {
public:
    TrackedBatch(const std::vector<std::string>& names, bool* alive, bool autoDelete = true)
        : BatchLoader(names, autoDelete), m_alive(alive) {
        *m_alive = true;
    }
    ~TrackedBatch() override { *m_alive = false; }

private:
    bool* m_alive;
};

// Csprite-like objects whose presentation the test ends by hand.
class BatchTest : public test::ResObjTest {
protected:
    void SetUp() override {
        ResObjTest::SetUp();
        test::ObjKind kind;
        kind.presentAsync = true;
        manager = NewManager(kind);
        for (int i = 0; i < 3; ++i) {
            objects.push_back(manager->Make(names[i]));
            objects.back()->SetAsEmbeded("x", 1);
        }
        test::DrainPool();
        CCResCspriteLoader::SetManager(manager);
    }
    void TearDown() override {
        CCResCspriteLoader::SetManager(nullptr);
        ResObjTest::TearDown();
    }

    const std::vector<std::string> names = {"/res/0", "/res/1", "/res/2"};
    TestManager* manager = nullptr;
    std::vector<TestObj*> objects;
    BatchRecorder recorder;
};

// Started once or twice (the second start cancels the first one's items),
// the items end in the order 2, 0, 1: one report, after the last.
TEST_F(BatchTest, OneReportInListOrderAfterTheLastItem) {
    for (int starts : {1, 2}) {
        SCOPED_TRACE(starts);
        recorder.reports.clear();
        for (TestObj* obj : objects) obj->SetAsEmbeded("x", 1);
        auto* batch = new BatchLoader(names, false);
        for (int i = 0; i < starts; ++i) batch->startBatchLoad(&recorder);

        objects[2]->Finish(true);
        objects[0]->Finish(true);
        EXPECT_TRUE(recorder.reports.empty());
        objects[1]->Finish(false);
        ASSERT_EQ(recorder.reports.size(), 1u);
        EXPECT_EQ(recorder.reports[0], (std::vector<ResObj*>{objects[0], objects[1], objects[2]}));
        EXPECT_TRUE(objects[1]->IsError());
        batch->release();
    }
}

TEST_F(BatchTest, AnEmptyListNeverReports) {
    auto* batch = new BatchLoader({}, true);
    batch->startBatchLoad(&recorder);
    manager->update(0);
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_EQ(batch->retainCount(), 1u);
    for (TestObj* obj : objects) EXPECT_EQ(obj->retainCount(), 1u);
    batch->release();
}

TEST_F(BatchTest, AnAutoDeleteLoaderEndsAfterItsReportAndLetsGoOfTheObjects) {
    test::FakeClock clock(100, 0);
    bool alive = false;
    auto* batch = new TrackedBatch(names, &alive);
    bool aliveDuringReport = false;
    recorder.then = [&] { aliveDuringReport = alive; };
    batch->startBatchLoad(&recorder);
    for (TestObj* obj : objects) EXPECT_EQ(obj->retainCount(), 2u);

    for (TestObj* obj : objects) obj->Finish(true);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_TRUE(aliveDuringReport);
    EXPECT_FALSE(alive);
    for (TestObj* obj : objects) EXPECT_EQ(obj->retainCount(), 1u);

    clock.AdvanceMillis(7000);
    manager->update(0);
    EXPECT_EQ(manager->ObjectCountForTest(), 0u);
}

// Without auto delete the listener owns the loader's end, and may release
// it from inside its report; the loader must not be touched afterwards.
TEST_F(BatchTest, ALoaderReleasedByItsListenerDuringTheReportIsNotTouchedAgain) {
    bool alive = false;
    auto* batch = new TrackedBatch(names, &alive, false);
    recorder.then = [&] { batch->release(); };
    batch->startBatchLoad(&recorder);
    for (TestObj* obj : objects) obj->Finish(true);
    ASSERT_EQ(recorder.reports.size(), 1u);
    EXPECT_FALSE(alive);
    for (TestObj* obj : objects) EXPECT_EQ(obj->retainCount(), 1u);
}

// Loose files through the real service; the missing one still ends.
class BatchServiceTest : public test::ServiceFixture {
protected:
    void TearDown() override {
        CCResCspriteLoader::SetManager(nullptr);
        ServiceFixture::TearDown();
    }
};

TEST_F(BatchServiceTest, AFailingItemStillGivesTheReport) {
    dir.Write("game/res/a.bin", "A");
    dir.Write("game/res/b.bin", "B");
    TestManager* manager = NewManager();
    CCResCspriteLoader::SetManager(manager);
    BatchRecorder recorder;
    auto* batch = new BatchLoader({"res/a.bin", "res/missing.bin", "res/b.bin"}, false);
    batch->startBatchLoad(&recorder);

    ASSERT_TRUE(Pump([&] { return !recorder.reports.empty(); }));
    RunFrames(20);  // nothing more arrives
    ASSERT_EQ(recorder.reports.size(), 1u);
    const std::vector<ResObj*>& got = recorder.reports[0];
    ASSERT_EQ(got.size(), 3u);
    const struct {
        const char* name;
        int32_t state;
    } expected[] = {{"/res/a.bin", kResStateOk}, {"/res/missing.bin", kResStateFailed}, {"/res/b.bin", kResStateOk}};
    for (size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(got[i]->GetResName(), expected[i].name);
        EXPECT_EQ(got[i]->GetCurrentState(), expected[i].state);
        EXPECT_EQ(got[i]->GetPriority(), BatchLoader::kItemPriority);
    }
    batch->release();
}

}  // namespace
}  // namespace kite
