// The map file helper against the real resource service reading loose files
// (maps written by kite_map) from a scratch folder, stepped by hand frame by
// frame, with a fake clock for the 30-second cache and the recording script
// engine for the Lua answer. Callbacks write every answer and every Free into
// a journal, so an answer given twice, a callback freed twice or never, and
// an answer after the helper is gone show as wrong lines (and under ASan as
// faults).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/resource/CCResService.h"
#include "kite/terrain/CCTerrianHelper.h"
#include "tests/kite/terrain/map_fixtures.h"
#include "tests/support/fake_clock.h"
#include "tests/support/heap_counter.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using namespace std::chrono_literals;

// "2 blocked", "2 free", "2 freed" in the order they happened.
using Journal = std::vector<std::string>;

class Recorder final : public IMapFileLoadCallBack {
public:
    Recorder(Journal& journal, int id) : m_journal(journal), m_id(id) {}

    std::function<void(bool)> onAnswer;

    void LoadFileFinish(bool blocked) override {
        m_journal.push_back(std::to_string(m_id) + (blocked ? " blocked" : " free"));
        if (onAnswer) onAnswer(blocked);
    }
    void Free() override {
        m_journal.push_back(std::to_string(m_id) + " freed");
        delete this;
    }

private:
    Journal& m_journal;
    int m_id;
};

const char kCity[] = "/res/map/every_record.map";

class TerrianHelperTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"every_record", "version10", "small"})
            dir.Write(std::string("res/map/") + name + ".map", test::MapFixture(name));
        service = new ResService(1);
        service->SetGameRootPath(dir.path());
        service->SetGameTempRootPath(dir.path());
        service->AddDevelopFilePack("/", "loose");
        ASSERT_TRUE(service->Start());
        helper = CCTerrianHelper::create();
        helper->retain();
    }
    void TearDown() override {
        if (helper) helper->release();
        CCPoolManager::purgePoolManager();
        service->Stop();
        service->release();
    }

    Recorder* Make(int id) { return new Recorder(journal, id); }
    // Delivers frame after frame until the helper's load has been handled.
    bool PumpUntilIdle() {
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (std::chrono::steady_clock::now() < deadline) {
            service->update(0.016f);
            if (!helper || !helper->IsBusy()) return true;
            std::this_thread::sleep_for(1ms);
        }
        return false;
    }
    // Asks and, when the map is not cached yet, waits for its delivery.
    void AskLoaded(const char* path, kmVec2 position, int id) {
        helper->CheckBlockZone(path, position, Make(id));
        ASSERT_TRUE(PumpUntilIdle());
    }

    test::FakeClock clock;
    test::ScratchDir dir;
    ResService* service = nullptr;
    CCTerrianHelper* helper = nullptr;
    Journal journal;
};

// While one map loads, every other question is answered "blocked" at once;
// the first is answered when its file arrives.
TEST_F(TerrianHelperTest, SecondQuestionWhileLoadingIsBlockedAtOnce) {
    helper->CheckBlockZone(kCity, {4, 2}, Make(1));
    EXPECT_TRUE(helper->IsBusy());
    helper->CheckBlockZone(kCity, {4, 2}, Make(2));
    helper->CheckBlockZone("/res/map/small.map", {0, 0}, Make(3));
    EXPECT_EQ(journal, (Journal{"2 blocked", "2 freed", "3 blocked", "3 freed"}));
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(journal, (Journal{"2 blocked", "2 freed", "3 blocked", "3 freed", "1 free", "1 freed"}));
    EXPECT_EQ(helper->GetCachedCount(), 1u);
}

// A cached map answers at once, from the cell at the truncated position of a
// grid of 32-pixel cells read from the end of the 1000 x 600 map's body.
TEST_F(TerrianHelperTest, CachedMapAnswersAtOnceFromTheTruncatedCell) {
    AskLoaded(kCity, {0, 0}, 0);
    const MapData* entry = helper->FindEntry(kCity);
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->zone, nullptr);
    EXPECT_EQ(entry->zone->GetWidth(), 32);
    EXPECT_EQ(entry->zone->GetHeight(), 19);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const struct {
        kmVec2 position;
        bool blocked;
    } cases[] = {
        {{3.9f, 2.2f}, true},    // cell (3, 2)
        {{4.0f, 2.0f}, false},   // its neighbour
        {{-0.5f, 0.0f}, false},  // truncates to (0, 0)
        {{0.5f, 18.5f}, true},   // the picture's top-left cell
        {{31.0f, 0.0f}, true},   // 15: bit 0 set
        {{1.0f, 17.0f}, false},  // 2: bit 0 clear
        {{32.0f, 0.0f}, true},   // outside the grid
        {{-1.0f, 0.0f}, true},
        {{nan, 0.0f}, true},
        {{3e9f, 0.0f}, true},  // outside the int range
    };
    int id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(id);
        journal.clear();
        helper->CheckBlockZone(kCity, c.position, Make(id));
        EXPECT_EQ(journal, (Journal{std::to_string(id) + (c.blocked ? " blocked" : " free"), std::to_string(id) + " freed"}));
        ++id;
    }
    EXPECT_FALSE(helper->IsBusy());
}

TEST_F(TerrianHelperTest, AnEntryLivesThirtySecondsAfterItsLastQuestion) {
    AskLoaded(kCity, {0, 0}, 1);
    clock.AdvanceSeconds(20);
    helper->CheckBlockZone(kCity, {0, 0}, Make(2));  // refreshes the entry
    clock.AdvanceSeconds(29);
    helper->Update();
    EXPECT_NE(helper->FindEntry(kCity), nullptr);
    clock.AdvanceSeconds(2);  // 31 s after the last question
    helper->Update();
    EXPECT_EQ(helper->FindEntry(kCity), nullptr);
    EXPECT_EQ(helper->GetCachedCount(), 0u);
}

// The clock is 32-bit: an entry asked just before it wraps is still 1 s old
// after the wrap, not 71 minutes.
TEST_F(TerrianHelperTest, EvictionUsesUnsignedClockDifferences) {
    clock.AdvanceMicros(4294967296ll - 500000);  // 0.5 s before the wrap
    AskLoaded(kCity, {0, 0}, 1);
    clock.AdvanceSeconds(1);
    helper->Update();
    EXPECT_NE(helper->FindEntry(kCity), nullptr);
    clock.AdvanceSeconds(30);
    helper->Update();
    EXPECT_EQ(helper->FindEntry(kCity), nullptr);
}

// A file that cannot be read (missing, or a version other than 11) ends the
// load without an answer; the callback waits until Update drops the entry or
// the next question for the map replaces it, which is answered "blocked".
struct UnreadableCase {
    const char* name;
    const char* path;
    const char* logged;
};
// Names the case in test listings rather than dumping its bytes.
void PrintTo(const UnreadableCase& c, std::ostream* os) { *os << c.name; }


class UnreadableMap : public TerrianHelperTest, public ::testing::WithParamInterface<UnreadableCase> {};

TEST_P(UnreadableMap, LeavesTheQuestionUnansweredUntilUpdateOrTheNextQuestion) {
    test::LogCapture log;
    AskLoaded(GetParam().path, {0, 0}, 1);
    EXPECT_TRUE(journal.empty());
    EXPECT_TRUE(log.Contains(GetParam().logged));
    ASSERT_NE(helper->FindEntry(GetParam().path), nullptr);
    EXPECT_EQ(helper->FindEntry(GetParam().path)->zone, nullptr);

    helper->CheckBlockZone(GetParam().path, {0, 0}, Make(2));
    EXPECT_EQ(journal, (Journal{"1 freed", "2 blocked", "2 freed"}));

    // Asked and left: the unanswered callback is freed untold 30 s on.
    journal.clear();
    helper->CheckBlockZone("/res/map/small.map", {0, 0}, Make(3));
    ASSERT_TRUE(PumpUntilIdle());
    clock.AdvanceSeconds(30);
    helper->Update();
    EXPECT_NE(helper->FindEntry(GetParam().path), nullptr);
    clock.AdvanceMicros(1);
    helper->Update();
    EXPECT_EQ(helper->FindEntry(GetParam().path), nullptr);
    EXPECT_EQ(journal, (Journal{"3 free", "3 freed"}));
}

const UnreadableCase kUnreadable[] = {
    {"Missing", "/res/map/none.map", "did not load"},
    {"WrongVersion", "/res/map/version10.map", "version 10 at file offset 4"},
};
INSTANTIATE_TEST_SUITE_P(Maps, UnreadableMap, ::testing::ValuesIn(kUnreadable),
                         [](const ::testing::TestParamInfo<UnreadableCase>& info) { return info.param.name; });

// The service records the normalised path; the entry is keyed by it, so a
// question spelled otherwise is answered, once.
TEST_F(TerrianHelperTest, UnnormalisedPathIsAnsweredOnce) {
    AskLoaded("  res\\map//every_record.map", {4, 2}, 1);
    EXPECT_EQ(journal, (Journal{"1 free", "1 freed"}));
    EXPECT_NE(helper->FindEntry(kCity), nullptr);
    helper->CheckBlockZone("res/map/every_record.map", {3, 2}, Make(2));
    EXPECT_EQ(helper->GetCachedCount(), 1u);
    EXPECT_EQ(journal, (Journal{"1 free", "1 freed", "2 blocked", "2 freed"}));
}

TEST_F(TerrianHelperTest, EmptyPathIsBlockedAtOnce) {
    helper->CheckBlockZone("", {0, 0}, Make(1));
    helper->CheckBlockZone(nullptr, {0, 0}, Make(2));
    EXPECT_EQ(journal, (Journal{"1 blocked", "1 freed", "2 blocked", "2 freed"}));
    EXPECT_FALSE(helper->IsBusy());
    EXPECT_EQ(helper->GetCachedCount(), 0u);
}

// The Lua answer: "ScriptMapFileLoadCallBack" with "b", inside a balanced
// callback sequence; the handler stays registered. Handler 0 calls nothing.
TEST_F(TerrianHelperTest, ScriptHandlerGetsTheAnswer) {
    test::ScopedRecordingEngine engine(1);
    AskLoaded(kCity, {0, 0}, 0);
    engine->ClearCalls();
    helper->CheckBlockZone(kCity, {3.9f, 2.2f}, 7);
    helper->CheckBlockZone(kCity, {4, 2}, 7);
    helper->CheckBlockZone(kCity, {4, 2}, 0);
    const std::vector<test::ScriptCall> calls = engine->CallsTo("CallFunctionInStackTop");
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[0].name, "ScriptMapFileLoadCallBack");
    EXPECT_EQ(calls[0].format, "b");
    EXPECT_EQ(calls[0].args, (std::vector<test::ScriptArg>{test::ScriptArg::Bool(true)}));
    EXPECT_EQ(calls[1].args, (std::vector<test::ScriptArg>{test::ScriptArg::Bool(false)}));
    EXPECT_EQ(engine->CallsTo("pushFunction").size(), 2u);
    EXPECT_TRUE(engine->CallsTo("removeScriptHandler").empty());
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

TEST_F(TerrianHelperTest, ScriptHandlerWithoutAnEngineIsSkippedQuietly) {
    AskLoaded(kCity, {0, 0}, 0);
    test::LogCapture log;
    helper->CheckBlockZone(kCity, {3.9f, 2.2f}, 7);
    EXPECT_EQ(log.Count(), 0u);
}

// Released while its map loads: the request is dropped undelivered, the
// question's callback freed untold, nothing touches the gone helper.
TEST_F(TerrianHelperTest, ReleasedWhileLoading) {
    helper->CheckBlockZone(kCity, {0, 0}, Make(1));
    helper->release();
    helper = nullptr;
    CCPoolManager::purgePoolManager();
    EXPECT_EQ(journal, (Journal{"1 freed"}));
    for (int frame = 0; frame < 50; ++frame) {
        service->update(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    EXPECT_EQ(journal, (Journal{"1 freed"}));
}

// The answer's receiver may release the helper, or ask again, from inside
// the answer.
TEST_F(TerrianHelperTest, ReleasedFromInsideTheAnswer) {
    Recorder* first = Make(1);
    first->onAnswer = [this](bool) {
        helper->release();
        helper = nullptr;
    };
    helper->CheckBlockZone(kCity, {4, 2}, first);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (helper && std::chrono::steady_clock::now() < deadline) {
        service->update(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    CCPoolManager::purgePoolManager();
    EXPECT_EQ(journal, (Journal{"1 free", "1 freed"}));
}

TEST_F(TerrianHelperTest, AskedAgainFromInsideTheAnswer) {
    // Still loading while the first answer runs: the nested question is
    // "blocked" at once.
    Recorder* first = Make(1);
    first->onAnswer = [this](bool) { helper->CheckBlockZone(kCity, {4, 2}, Make(2)); };
    helper->CheckBlockZone(kCity, {4, 2}, first);
    ASSERT_TRUE(PumpUntilIdle());
    EXPECT_EQ(journal, (Journal{"1 free", "2 blocked", "2 freed", "1 freed"}));
    journal.clear();
    // Cached: the nested question is answered from the grid.
    Recorder* third = Make(3);
    third->onAnswer = [this](bool) { helper->CheckBlockZone(kCity, {3, 2}, Make(4)); };
    helper->CheckBlockZone(kCity, {4, 2}, third);
    EXPECT_EQ(journal, (Journal{"3 free", "4 blocked", "4 freed", "3 freed"}));
}

// A service stopped with the load pending frees the request undelivered:
// the helper goes idle as for an unreadable file.
TEST_F(TerrianHelperTest, ServiceStoppedWhileLoading) {
    helper->CheckBlockZone(kCity, {4, 2}, Make(1));
    service->Stop();
    EXPECT_FALSE(helper->IsBusy());
    EXPECT_TRUE(journal.empty());
    helper->CheckBlockZone(kCity, {4, 2}, Make(2));
    EXPECT_EQ(journal, (Journal{"1 freed", "2 blocked", "2 freed"}));
}

// A map file of a few dozen bytes whose scene (18 x 520,093,696 pixels)
// states a zone grid of 1 x 16,252,928 cells of 32 pixels and holds no zone
// byte: the grid costs what the file holds, every cell reads blocked (one
// line says so), and a search on it answers at once without its node block
// (8 bytes a cell, 124 MiB here).
TEST_F(TerrianHelperTest, AZoneGridStatedPastItsBytesCostsOnlyTheBytes) {
    if (!test::HeapCounter::supported()) GTEST_SKIP() << "no allocation hooks in this build";
    const std::string file = test::MapFixture("zone_stated_past_bytes");
    EXPECT_LT(file.size(), 128u);
    dir.Write("res/map/tall.map", file);
    test::LogCapture log;
    test::HeapCounter heap;
    AskLoaded("/res/map/tall.map", {0, 9000000}, 1);
    EXPECT_EQ(journal, (Journal{"1 blocked", "1 freed"}));
    const MapData* entry = helper->FindEntry("/res/map/tall.map");
    ASSERT_NE(entry, nullptr);
    ASSERT_NE(entry->zone, nullptr);
    EXPECT_EQ(entry->zone->GetWidth(), 1);
    EXPECT_EQ(entry->zone->GetHeight(), 16252928);
    EXPECT_FALSE(entry->zone->FindWay(AStar::Point(0, 0), AStar::Point(0, 2)));
    EXPECT_LT(heap.peak(), size_t(4) << 20);
    EXPECT_TRUE(log.Contains("zone grid of 1 x 16252928 cells has 0 bytes"));
}

}  // namespace
}  // namespace kite
