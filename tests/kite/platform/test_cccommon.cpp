// The engine's log calls through a real log module into client.log, and the
// message box raised by serious messages.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/log/_logmodule.h"
#include "kite/platform/CCCommon.h"
#include "tests/support/scratch_dir.h"

using kite::test::ScratchDir;
#include "tests/enginesrc/log/log_files.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using logtest::ParseLine;

// A log module bound to the engine's agents, as the client sets it up; the
// test reads client.log after Finish.
class EngineLog : public testing::Test {
protected:
    void SetUp() override {
        m_dir = m_scratch.path();
        m_module = new LogModule();
        m_module->Init();
        m_module->SetLogLevel(5);
        CCOpenLog(m_module, m_dir.c_str());
        CCClearMessageBoxHistory();
    }
    void TearDown() override {
        Finish();
        LogConfig::SetErrorMsgBoxEnable(0);
        CCClearMessageBoxHistory();
    }
    // Writes everything out and unbinds the agents.
    void Finish() {
        if (!m_module) return;
        m_module->Release();
        CCCloseLog();
        delete m_module;
        m_module = nullptr;
    }
    std::vector<logtest::Line> Lines() {
        Finish();
        std::vector<logtest::Line> lines;
        for (const std::string& text : logtest::ReadLines(m_dir + "/client.log")) {
            lines.push_back(ParseLine(text));
            EXPECT_TRUE(lines.back().ok) << text;
        }
        return lines;
    }

    ScratchDir m_scratch;
    std::string m_dir;
    LogModule* m_module = nullptr;
};

TEST_F(EngineLog, EngineAndScriptLinesInterleaveInOneFile) {
    CCLog(kLogInfo, "engine %d", 1);
    CCLuaLog(kLogInfo, "script 1");
    CCLuaLog(kLogDebug, "script debug is dropped");
    CCLuaLog(7, "so is anything above debug");
    CCLog(kLogDebug, "engine debug passes");
    CCLuaLog(kLogError, "script 2");
    CCLuaLog(kLogInfo, nullptr);

    const struct {
        const char* catagory;
        const char* level;
        const char* message;
    } expected[] = {
        {"engine", "Info", "engine 1"},
        {"lua", "Info", "script 1"},
        {"engine", "Debug", "engine debug passes"},
        {"lua", "Error", "script 2"},
        {"lua", "Info", ""},
    };
    const std::vector<logtest::Line> lines = Lines();
    ASSERT_EQ(lines.size(), std::size(expected));
    for (size_t i = 0; i < lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(lines[i].catagory, expected[i].catagory);
        EXPECT_EQ(lines[i].level, expected[i].level);
        EXPECT_EQ(lines[i].message, expected[i].message);
    }
}

TEST_F(EngineLog, PercentSignsInTheMessageAreNotFormattedAgain) {
    CCLog(kLogInfo, "%s", "100%d of %s");
    CCLuaLog(kLogInfo, "lua %d %n %s");
    const std::vector<logtest::Line> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].message, "100%d of %s");
    EXPECT_EQ(lines[1].message, "lua %d %n %s");
}

TEST_F(EngineLog, AnOverLongMessageIsCutForTheAlertAndForTheLine) {
    LogConfig::SetErrorMsgBoxEnable(1);
    const std::string huge(20000, 'z');
    CCLog(kLogError, "%s", huge.c_str());
    CCLog(kLogInfo, "next");

    const std::vector<MessageBoxRecord> alerts = CCMessageBoxHistory();
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_EQ(alerts[0].message, huge.substr(0, 16383));
    const std::vector<logtest::Line> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_GT(lines[0].message.size(), 4000u);
    EXPECT_EQ(lines[0].message, huge.substr(0, lines[0].message.size()));
    EXPECT_EQ(lines[1].message, "next");
    EXPECT_LE(logtest::ReadLines(m_dir + "/client.log")[0].size() + 2, 4096u);
}

TEST_F(EngineLog, SeriousMessagesRaiseAnAlertWhenTheSettingIsOn) {
    const struct {
        int setting;
        int level;
        bool alert;
    } cases[] = {
        {0, 0, false}, {0, 1, false}, {1, 0, true}, {1, 1, true},
        {1, 2, false}, {1, -1, true}, {2, 1, true}, {-1, 0, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("setting " + std::to_string(c.setting) + " level " + std::to_string(c.level));
        CCClearMessageBoxHistory();
        LogConfig::SetErrorMsgBoxEnable(c.setting);
        CCLog(c.level, "trouble %d", c.level);
        const std::vector<MessageBoxRecord> alerts = CCMessageBoxHistory();
        ASSERT_EQ(alerts.size(), c.alert ? 1u : 0u);
        if (c.alert) {
            EXPECT_EQ(alerts[0].title, "CRITICAL ERROR");
            EXPECT_EQ(alerts[0].message, "trouble " + std::to_string(c.level));
        }
    }
    // Script errors never raise one.
    CCClearMessageBoxHistory();
    CCLuaLog(kLogCritical, "script trouble");
    EXPECT_TRUE(CCMessageBoxHistory().empty());
}

TEST_F(EngineLog, AFailedAssertionLogsGoesOnAndAlertsWithTheSameText) {
    LogConfig::SetErrorMsgBoxEnable(1);
    test::LogCapture capture;
    int value = 3;
    EXPECT_TRUE(KITE_ASSERT(value == 3, "never shown"));
    EXPECT_FALSE(KITE_ASSERT(value == 2, "value is off"));
    EXPECT_FALSE(KITE_ASSERT(value < 0, ""));

    const char* first = "assertion failed:(value == 2) value is off";
    const char* second = "assertion failed:(value < 0) ";
    EXPECT_EQ(capture.Count(), 2u);
    EXPECT_TRUE(capture.Contains(first));
    const std::vector<MessageBoxRecord> alerts = CCMessageBoxHistory();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].title, "CRITICAL ERROR");
    EXPECT_EQ(alerts[0].message, first);
    EXPECT_EQ(alerts[1].message, second);
    const std::vector<logtest::Line> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].level, "Error");
    EXPECT_EQ(lines[0].message, first);
    EXPECT_EQ(lines[1].message, second);
}

TEST_F(EngineLog, AnAlertFromAnotherThreadWaitsForTheMainThread) {
    LogConfig::SetErrorMsgBoxEnable(1);
    std::thread worker([] {
        CCLog(kLogError, "worker failed");
        // Off the main thread this must not show anything either.
        CCShowPendingMessageBoxes();
    });
    worker.join();
    EXPECT_TRUE(CCMessageBoxHistory().empty());

    // The main thread's next alert shows the waiting one first.
    CCMessageBox("main thread", "title");
    const std::vector<MessageBoxRecord> alerts = CCMessageBoxHistory();
    ASSERT_EQ(alerts.size(), 2u);
    EXPECT_EQ(alerts[0].message, "worker failed");
    EXPECT_EQ(alerts[1].message, "main thread");

    std::thread([] { CCMessageBox("second worker", nullptr); }).join();
    EXPECT_EQ(CCMessageBoxHistory().size(), 2u);
    CCShowPendingMessageBoxes();
    ASSERT_EQ(CCMessageBoxHistory().size(), 3u);
    EXPECT_EQ(CCMessageBoxHistory()[2].message, "second worker");
    EXPECT_EQ(CCMessageBoxHistory()[2].title, "");

    // The log line itself was written at once, from the worker.
    const std::vector<logtest::Line> lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].message, "worker failed");
}

TEST_F(EngineLog, OpeningReplacesAnEarlierClientLog) {
    CCLog(kLogInfo, "first run");
    Finish();
    LogModule second;
    second.Init();
    CCOpenLog(&second, m_dir.c_str());
    CCLog(kLogInfo, "second run");
    second.Release();
    CCCloseLog();
    CCLog(kLogInfo, "after close");  // dropped, and no dangling module

    const std::vector<std::string> lines = logtest::ReadLines(m_dir + "/client.log");
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ParseLine(lines[0]).message, "second run");
}

// The client's end with workers still logging: threads log through CCLog and
// CCLuaLog in a loop while the main thread releases the module, closes the
// log and deletes the module, as the director's teardown does. Each call is
// written whole or dropped, so a thread's lines in the file run from its
// first without a gap, and hold at least every line it had finished before
// the release began. Many short rounds make the race likely; a call reaching
// a freed target or module is a sanitizer report.
TEST(EngineLogEnd, ThreadsLoggingThroughTheEndAreWrittenOrDroppedNeverTorn) {
    const int kRounds = 40;
    const int kThreads = 4;
    // Lines a thread writes at most in a round (some 45 bytes each, so the
    // file never reaches its rotation at 1 MiB); after them it goes on
    // calling below the module's level, which still reaches the module.
    const int kLines = 4000;
    // Lines each thread has logged before the end comes.
    const int kUnderWay = 100;
    for (int round = 0; round < kRounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        ScratchDir scratch;
        auto* module = new LogModule();
        module->Init();
        CCOpenLog(module, scratch.path().c_str());
        std::atomic<bool> stop{false};
        std::atomic<int> logged[kThreads];
        for (std::atomic<int>& n : logged) n = 0;
        std::vector<std::thread> threads;
        for (int t = 0; t < kThreads; ++t)
            threads.emplace_back([&, t] {
                for (int i = 0; !stop.load(); ++i) {
                    if (i >= kLines) CCLog(kLogDebug + 1, "t%d over", t);
                    else if (i % 2) CCLuaLog(kLogInfo, ("t" + std::to_string(t) + " " + std::to_string(i)).c_str());
                    else CCLog(kLogInfo, "t%d %d", t, i);
                    if (i < kLines) logged[t].store(i + 1);
                }
            });
        for (std::atomic<int>& n : logged)
            while (n.load() < kUnderWay) std::this_thread::yield();
        int finished[kThreads];
        for (int t = 0; t < kThreads; ++t) finished[t] = logged[t].load();
        module->Release();
        CCCloseLog();
        delete module;
        stop.store(true);
        for (std::thread& th : threads) th.join();

        std::vector<int> next(kThreads, 0);
        for (const std::string& text : logtest::ReadLines(scratch / "client.log")) {
            const logtest::Line line = ParseLine(text);
            int t = -1, i = -1;
            ASSERT_TRUE(line.ok && std::sscanf(line.message.c_str(), "t%d %d", &t, &i) == 2) << text;
            ASSERT_TRUE(t >= 0 && t < kThreads) << text;
            ASSERT_EQ(i, next[t]) << "thread " << t;
            next[t] = i + 1;
        }
        for (int t = 0; t < kThreads; ++t) EXPECT_GE(next[t], finished[t]) << "thread " << t;
    }
}

TEST(EngineLogUnbound, MessagesBeforeOpeningAreDroppedButStillObserved) {
    test::LogCapture capture;
    CCLog(kLogInfo, "nowhere %d", 5);
    CCLuaLog(kLogInfo, "nowhere");
    EXPECT_TRUE(capture.Contains("nowhere 5"));

    CCOpenLog(nullptr, nullptr);
    EXPECT_TRUE(capture.Contains("CCOpenLog: no folder given"));
}

}  // namespace
}  // namespace kite
