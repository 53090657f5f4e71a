// The log module, its file target and its agents, checked through the files
// they write.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "enginesrc/log/_logmodule.h"
#include "enginesrc/log/filelog.h"
#include "enginesrc/log/logagent.h"
#include "tests/support/scratch_dir.h"

using kite::test::ScratchDir;
#include "tests/enginesrc/log/log_files.h"

namespace fs = std::filesystem;
using logtest::ParseLine;
using logtest::ReadFile;
using logtest::ReadLines;

namespace {

// Returns -1 for a missing file, so a missing file differs from an empty one.
long FileSize(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
}

// Names are sorted so that comparisons do not depend on directory order.
std::vector<std::string> FilesIn(const std::string& dir) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

}  // namespace

TEST(LogModuleLines, FilterAndLevelNamesFollowTheModuleLevel) {
    struct Case {
        int moduleLevel;
        int level;
        const char* name;  // null: the message is filtered out
    };
    // Level 5 is dropped at module level 4 but written as "Debug" at module level 5. Level 1 is
    // dropped at module level 0. Levels 7 and -1 are written as "Unknown", and -1 is still written
    // at module level -3.
    const Case cases[] = {
        {4, 0, "Critical"}, {4, 1, "Error"},    {4, 2, "Maintance"}, {4, 3, "Warning"},
        {4, 4, "Info"},     {4, 5, nullptr},    {5, 5, "Debug"},     {7, 7, "Unknown"},
        {0, 1, nullptr},    {0, -1, "Unknown"}, {-3, -1, "Unknown"},
    };
    ScratchDir scratch;
    const std::string path = scratch / "client.log";
    // The line time must fall between the clock before the first message and after Release, with
    // one second of slack on each side.
    const std::time_t before = std::time(nullptr);
    LogModule module;
    module.Init();
    // The first category registered gets index 0.
    const int engine = module.RegisterCatagory("engine", path.c_str(), false, false);
    ASSERT_EQ(engine, 0);
    for (size_t i = 0; i < std::size(cases); ++i) {
        module.SetLogLevel(cases[i].moduleLevel);
        module.printf(cases[i].level, engine, "case %zu", i);
    }
    module.Release();
    const std::time_t after = std::time(nullptr);

    std::vector<std::string> lines = ReadLines(path);
    // next advances only for cases that are written. Reaching the end of the file exactly shows
    // that no filtered case left a line.
    size_t next = 0;
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE("case " + std::to_string(i));
        if (!cases[i].name) continue;
        ASSERT_LT(next, lines.size());
        const logtest::Line line = ParseLine(lines[next++]);
        ASSERT_TRUE(line.ok) << lines[next - 1];
        EXPECT_EQ(line.catagory, "engine");
        EXPECT_EQ(line.level, cases[i].name);
        EXPECT_EQ(line.message, "case " + std::to_string(i));
        EXPECT_GE(line.time, before - 1);
        EXPECT_LE(line.time, after + 1);
    }
    EXPECT_EQ(next, lines.size()) << "a filtered message was written";
}

// A 5000-character message is sent through printf and through print. A category name of 5000
// characters follows, and the lines around it must still come out whole.
TEST(LogModuleLines, LongMessagesAreCutInsideTheLine) {
    ScratchDir scratch;
    const std::string path = scratch / "client.log";
    const std::string longText(5000, 'x');
    LogModule module;
    const int c = module.RegisterCatagory("engine", path.c_str(), false, false);
    module.printf(4, c, "%s", longText.c_str());
    module.print(4, c, longText.c_str());
    module.printf(4, c, "after");
    // A category name long enough to fill the whole line on its own.
    const std::string hugeName(5000, 'n');
    const int huge = module.RegisterCatagory(hugeName.c_str(), path.c_str(), false, false);
    module.print(4, huge, "lost");
    module.print(4, c, "last");
    module.Release();

    const std::string text = ReadFile(path);
    const std::vector<std::string> lines = ReadLines(path);
    // Five lines: the two cut messages, "after", the huge-name line and "last". The huge-name line
    // is checked only for its length.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(text.back(), '\n');
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i == 0 ? "printf" : "print");
        const logtest::Line line = ParseLine(lines[i]);
        ASSERT_TRUE(line.ok);
        // Line feed and zero byte included, the line keeps within 4096 bytes.
        EXPECT_LE(lines[i].size() + 2, 4096u);
        // The cut message must be a prefix of the original and longer than 4000 characters, so it
        // is cut close to the 4096-byte limit.
        EXPECT_GT(line.message.size(), 4000u) << "cut far too short";
        EXPECT_EQ(line.message, longText.substr(0, line.message.size()));
    }
    EXPECT_EQ(ParseLine(lines[2]).message, "after");
    EXPECT_LE(lines[3].size() + 2, 4096u);
    EXPECT_EQ(ParseLine(lines[4]).message, "last");
}

TEST(LogModuleLines, PrintDoesNotInterpretPercentSigns) {
    ScratchDir scratch;
    const std::string path = scratch / "client.log";
    LogModule module;
    const int c = module.RegisterCatagory("engine", path.c_str(), false, false);
    // print takes its text as is, so "%d" and "%s" reach the file literally.
    module.print(4, c, "100%d %s");
    module.Release();
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(ParseLine(lines[0]).message, "100%d %s");
}

TEST(LogModuleRegister, NamesAndTargetsAreShared) {
    ScratchDir scratch;
    const std::string dir = scratch.path();
    const std::string path = dir + "/shared.log";
    LogModule module;
    const int a = module.RegisterCatagory("a", path.c_str(), false, false);
    const int b = module.RegisterCatagory("b", path.c_str(), false, false);
    // A second registration of a name keeps its first index and target.
    EXPECT_EQ(module.RegisterCatagory("a", (dir + "/other.log").c_str(), true, false), a);
    EXPECT_NE(a, b);
    module.printf(4, a, "one");
    module.printf(4, b, "two");
    module.printf(4, a, "three");
    module.Release();

    EXPECT_EQ(FilesIn(dir), std::vector<std::string>{"shared.log"});
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 3u);
    const std::pair<const char*, const char*> expected[] = {
        {"a", "one"}, {"b", "two"}, {"a", "three"}};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(ParseLine(lines[i]).catagory, expected[i].first);
        EXPECT_EQ(ParseLine(lines[i]).message, expected[i].second);
    }
}

TEST(LogModuleRegister, MissingTargetNameMeansStandardOutput) {
    LogModule module;
    testing::internal::CaptureStdout();
    // The first creates the (synchronous) standard-output target, the other
    // two share it.
    const int a = module.RegisterCatagory("a", nullptr, true, false);
    const int b = module.RegisterCatagory("b", "", false, false);
    const int c = module.RegisterCatagory("c", "1", false, false);
    module.print(4, a, "from a");
    module.print(4, b, "from b");
    module.print(4, c, "from c");
    // Capture ends before Release. The shared target is synchronous, so every line is already on
    // standard output.
    const std::string out = testing::internal::GetCapturedStdout();
    module.Release();
    EXPECT_NE(out.find("] a (Info): from a\n"), std::string::npos) << out;
    EXPECT_NE(out.find("] b (Info): from b\n"), std::string::npos) << out;
    EXPECT_NE(out.find("] c (Info): from c\n"), std::string::npos) << out;
}

TEST(LogModuleRegister, TheThirtyThirdCategoryIsRefusedAndItsAgentIsSilent) {
    ScratchDir scratch;
    const std::string dir = scratch.path();
    LogModule module;
    for (int i = 0; i < 32; ++i)
        ASSERT_EQ(module.RegisterCatagory(("c" + std::to_string(i)).c_str(), "0", false, false), i);
    LogAgent agent;
    agent.SetLogModule(&module);
    // The agent's registration is refused, so its lines go nowhere and late.log is never created.
    agent.SetCatagory("late", (dir + "/late.log").c_str(), false, false);
    agent.printf(0, "dropped");
    agent.print(0, "dropped");
    // Index 32 and index -1 lie outside the registered categories, and these lines are dropped.
    module.printf(0, 32, "out of range");
    module.printf(0, -1, "out of range");
    module.Release();
    EXPECT_TRUE(FilesIn(dir).empty());
}

TEST(LogModuleFlush, TheWriterThreadWritesWithinAboutASecond) {
    ScratchDir scratch;
    const std::string path = scratch / "client.log";
    LogModule module;
    module.Init();
    const int c = module.RegisterCatagory("engine", path.c_str(), false, false);
    const auto start = std::chrono::steady_clock::now();
    module.printf(4, c, "soon");
    // One line waits for the one-second write interval, plus one 100 ms pass.
    // The wait's bound is a hang guard, far past what a loaded machine adds
    // to a woken thread: it tells a writer that writes on its own from one
    // that only writes at Release.
    bool written = false;
    // Polls the file every 20 ms until "soon" appears or 10 seconds pass.
    while (!written && std::chrono::steady_clock::now() - start < std::chrono::seconds(10)) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        written = ReadFile(path).find("soon\n") != std::string::npos;
    }
    EXPECT_TRUE(written);
    module.Release();
}

TEST(LogModuleFlush, ReleaseWritesEverythingAndLaterCallsAreDropped) {
    ScratchDir scratch;
    const std::string path = scratch / "client.log";
    LogModule module;
    module.Init();
    const int c = module.RegisterCatagory("engine", path.c_str(), false, false);
    // The 100 lines are logged faster than the writer's one-second interval, so most are still
    // buffered when Release must write them.
    for (int i = 0; i < 100; ++i) module.printf(4, c, "line %d", i);
    module.Release();
    const std::vector<std::string> lines = ReadLines(path);
    ASSERT_EQ(lines.size(), 100u);
    EXPECT_EQ(ParseLine(lines.back()).message, "line 99");

    // After Release the module drops calls instead of writing, so the file keeps its 100 lines.
    module.printf(4, c, "after release");
    module.print(4, c, "after release");
    EXPECT_EQ(ReadLines(path).size(), 100u);
}

// Four threads log into one file right up to the module's end: they stop,
// and Release follows at once, as a process's exit follows its last frame.
// Every line each thread logged is in the file, whole and in its order.
TEST(LogModuleFlush, LinesLoggedUpToTheEndAreAllWritten) {
    const int kThreads = 4;
    ScratchDir scratch;
    const std::string path = scratch / "client.log";
    LogModule module;
    module.Init();
    const int c = module.RegisterCatagory("engine", path.c_str(), false, false);
    std::atomic<bool> stop{false};
    // counts[t] is stored after each printf returns, so it is the number of lines the thread has
    // logged. The same number must be found in the file.
    std::atomic<int> counts[kThreads];
    for (std::atomic<int>& n : counts) n = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // At most 2000 lines of about 60 bytes each: the file does not
            // rotate.
            for (int i = 0; i < 2000 && !stop.load(); ++i) {
                module.printf(4, c, "t%d %d", t, i);
                counts[t].store(i + 1);
            }
        });
    }
    // Each thread is well under way (and has lines both written and still
    // buffered) when the end comes.
    for (std::atomic<int>& n : counts)
        while (n.load() < 200) std::this_thread::yield();
    stop.store(true);
    for (std::thread& th : threads) th.join();
    module.Release();

    std::vector<int> next(kThreads, 0);
    for (const std::string& text : ReadLines(path)) {
        const logtest::Line line = ParseLine(text);
        int t = -1, i = -1;
        // Any line that does not parse as "t<thread> <number>" ends the test at once.
        ASSERT_TRUE(line.ok && std::sscanf(line.message.c_str(), "t%d %d", &t, &i) == 2) << text;
        ASSERT_TRUE(t >= 0 && t < kThreads) << text;
        // Each thread's numbers must follow one another from 0 with no gap or repeat.
        EXPECT_EQ(i, next[t]) << "thread " << t;
        next[t] = i + 1;
    }
    for (int t = 0; t < kThreads; ++t) EXPECT_EQ(next[t], counts[t].load()) << "thread " << t;
}

TEST(LogModuleFlush, ASynchronousTargetWritesOnTheCallingThread) {
    ScratchDir scratch;
    const std::string path = scratch / "client.log";
    LogModule module;  // no writer thread at all
    const int c = module.RegisterCatagory("engine", path.c_str(), true, false);
    module.printf(4, c, "now");
    EXPECT_NE(ReadFile(path).find("now\n"), std::string::npos);
    module.Release();
}

// Four threads log at once; every line must come out whole, and each
// thread's lines in the order it logged them. On standard output (captured)
// every line is checked; a file rotates several times at this volume, so only
// the lines in the rotation file and the live file can be checked there, but
// those must follow on one another without a gap.
struct ThreadCase {
    const char* name;
    bool toFile;
    bool synchronous;
};

// gtest uses this to name the parameter in failure messages.
void PrintTo(const ThreadCase& c, std::ostream* os) { *os << c.name; }

class LogModuleThreads : public testing::TestWithParam<ThreadCase> {};

TEST_P(LogModuleThreads, LinesStayWholeAndInOrderPerThread) {
    const ThreadCase param = GetParam();
    const int kThreads = 4;
    // 4 threads × 40000 lines gives 160000 lines, enough for the file target to rotate several
    // times.
    const int kLines = 40000;
    ScratchDir scratch;
    const std::string dir = scratch.path();
    // "1" as the target name means standard output, as the registration test shows.
    const std::string target = param.toFile ? dir + "/client.log" : "1";
    if (!param.toFile) testing::internal::CaptureStdout();
    LogModule module;
    module.Init();
    const int c = module.RegisterCatagory("engine", target.c_str(), param.synchronous, false);
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&module, c, t] {
            for (int i = 0; i < kLines; ++i)
                module.printf(4, c, "t%d %d padding-to-make-lines-longer", t, i);
        });
    for (std::thread& th : threads) th.join();
    module.Release();

    std::vector<std::string> lines;
    if (param.toFile) {
        // After several rotations only client_1.log and client.log remain, because each rotation
        // replaces the older rotation file.
        EXPECT_EQ(FilesIn(dir), (std::vector<std::string>{"client.log", "client_1.log"}));
        // The rotation file's lines come first, since they are older than the live file's.
        lines = ReadLines(dir + "/client_1.log");
        const std::vector<std::string> live = ReadLines(dir + "/client.log");
        lines.insert(lines.end(), live.begin(), live.end());
    } else {
        std::istringstream out(testing::internal::GetCapturedStdout());
        for (std::string line; std::getline(out, line);) lines.push_back(line);
    }
    ASSERT_FALSE(lines.empty());

    std::map<int, int> lastSeen;  // thread -> last line number
    int bad = 0;
    for (const std::string& text : lines) {
        const logtest::Line line = ParseLine(text);
        int t = -1, i = -1;
        char tail[64] = {};
        if (!line.ok || std::sscanf(line.message.c_str(), "t%d %d %63s", &t, &i, tail) != 3 ||
            std::string(tail) != "padding-to-make-lines-longer") {
            // Only the first four problems are reported in detail. bad still counts them all.
            if (++bad < 5) ADD_FAILURE() << "torn line: " << text;
            continue;
        }
        auto seen = lastSeen.find(t);
        // A file lost its earliest lines to rotation, so a thread's first line there may carry any
        // number. On standard output it must be 0.
        const int expected = seen == lastSeen.end() ? (param.toFile ? i : 0) : seen->second + 1;
        if (i != expected && ++bad < 5)
            ADD_FAILURE() << "thread " << t << ": line " << i << " where " << expected
                          << " was due";
        lastSeen[t] = i;
    }
    EXPECT_EQ(bad, 0);
    if (!param.toFile) {
        // Standard output is never rotated, so all 160000 lines must be there, ending at 39999 for
        // each thread.
        EXPECT_EQ(lines.size(), static_cast<size_t>(kThreads * kLines));
        for (int t = 0; t < kThreads; ++t) EXPECT_EQ(lastSeen[t], kLines - 1) << "thread " << t;
    }
}

// The lambda names each instantiation after ThreadCase::name.
INSTANTIATE_TEST_SUITE_P(Targets, LogModuleThreads,
                         testing::Values(ThreadCase{"StdoutWriterThread", false, false},
                                         ThreadCase{"StdoutSynchronous", false, true},
                                         ThreadCase{"FileWriterThread", true, false},
                                         ThreadCase{"FileSynchronous", true, true}),
                         [](const testing::TestParamInfo<ThreadCase>& info) {
                             return info.param.name;
                         });

TEST(FileLogRotation, RotatesWhenAWriteReachesOneMebibyte) {
    ScratchDir scratch;
    const std::string dir = scratch.path();
    const std::string path = dir + "/client.log";
    FileLog log(path.c_str(), false);
    const std::string chunk(1048575, 'a');
    // 1048575 is one byte below 1 MiB (1048576), so no rotation happens yet.
    log.Write(chunk.data(), static_cast<int>(chunk.size()));
    EXPECT_EQ(FileSize(path), 1048575);
    EXPECT_FALSE(fs::exists(dir + "/client_1.log"));

    // This byte brings the file to 1048576. The whole MiB, this byte included, moves to
    // client_1.log and the live file starts empty.
    log.Write("b", 1);
    EXPECT_EQ(FileSize(dir + "/client_1.log"), 1048576);
    EXPECT_EQ(FileSize(path), 0);
    log.Write("c", 1);
    EXPECT_EQ(ReadFile(path), "c");
}

// The rotation name is the file name up to its last dot, plus "_1.log". "trace.txt" becomes
// "trace_1.log" and "notes" becomes "notes_1.log".
TEST(FileLogRotation, TheRotationFileEndsInDotLogAndReplacesAnOlderOne) {
    const struct {
        const char* live;
        const char* rotated;
    } cases[] = {
        {"client.log", "client_1.log"},
        {"trace.txt", "trace_1.log"},
        {"notes", "notes_1.log"},
        // A dot in a folder name is not an extension.
        {"logs.d/notes", "logs.d/notes_1.log"},
    };
    const std::string data(1048576, 'x');
    for (const auto& c : cases) {
        SCOPED_TRACE(c.live);
        ScratchDir scratch;
        const std::string dir = scratch.path();
        const std::string live = dir + "/" + c.live;
        const std::string rotated = dir + "/" + c.rotated;
        // Makes the logs.d folder for the case that needs it.
        fs::create_directories(fs::path(rotated).parent_path());
        std::FILE* older = std::fopen(rotated.c_str(), "w");
        ASSERT_TRUE(older);
        std::fputs("older", older);
        std::fclose(older);

        FileLog log(live.c_str(), false);
        log.Write(data.data(), static_cast<int>(data.size()));
        // A size of 1048576 shows that the rotated data replaced the 5-byte "older" file.
        EXPECT_EQ(FileSize(rotated), 1048576);
        EXPECT_EQ(FileSize(live), 0);
    }
}

// Without keepOld, an earlier file is deleted. With keepOld, it is renamed to prefix + seconds +
// suffix: "client_<seconds>.log", or "notes_<seconds>" with no suffix.
TEST(FileLogOpen, AnEarlierFileIsDeletedOrMovedAside) {
    const struct {
        const char* name;
        bool keepOld;
        const char* asidePrefix;  // null: the old file is gone
        const char* asideSuffix;
    } cases[] = {
        {"client.log", false, nullptr, nullptr},
        {"client.log", true, "client_", ".log"},
        {"notes", true, "notes_", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.keepOld ? " keep-old" : ""));
        ScratchDir scratch;
        const std::string dir = scratch.path();
        const std::string path = dir + "/" + c.name;
        std::FILE* old = std::fopen(path.c_str(), "w");
        ASSERT_TRUE(old);
        std::fputs("old run\n", old);
        std::fclose(old);
        const std::time_t before = std::time(nullptr);

        FileLog log(path.c_str(), c.keepOld);
        EXPECT_EQ(FileSize(path), 0);
        std::vector<std::string> names = FilesIn(dir);
        if (!c.asidePrefix) {
            EXPECT_EQ(names, std::vector<std::string>{c.name});
            continue;
        }
        ASSERT_EQ(names.size(), 2u);
        // Of the two names in the folder, the aside file is the one that is not the live name.
        const std::string aside = names[0] == c.name ? names[1] : names[0];
        const std::string prefix = c.asidePrefix, suffix = c.asideSuffix;
        ASSERT_EQ(aside.compare(0, prefix.size(), prefix), 0) << aside;
        ASSERT_GT(aside.size(), prefix.size() + suffix.size());
        EXPECT_EQ(aside.substr(aside.size() - suffix.size()), suffix);
        const long seconds =
            std::stol(aside.substr(prefix.size(), aside.size() - prefix.size() - suffix.size()));
        // The seconds in the name must fall between the time before the log was opened and now,
        // with one second of slack.
        EXPECT_GE(seconds, before - 1);
        EXPECT_LE(seconds, std::time(nullptr) + 1);
        EXPECT_EQ(ReadFile(dir + "/" + aside), "old run\n");
    }
}

TEST(FileLogOpen, MissingFoldersAreMadeAndABlockedPathDropsLines) {
    ScratchDir scratch;
    const std::string dir = scratch.path();
    // The doubled '/' is tolerated, and folders a, b and c are made on the way.
    const std::string nested = dir + "/a//b/c/client.log";
    FileLog made(nested.c_str(), false);
    made.Write("x\n", 2);
    EXPECT_EQ(ReadFile(dir + "/a/b/c/client.log"), "x\n");

    // A plain file where a folder should be: no log file, nothing breaks.
    std::FILE* blocker = std::fopen((dir + "/file").c_str(), "w");
    ASSERT_TRUE(blocker);
    std::fclose(blocker);
    FileLog blocked((dir + "/file/sub/client.log").c_str(), false);
    blocked.Write("x\n", 2);
    // ShiftFiles gives -1 for this blocked path, and Write drops its line. The blocker file stays
    // empty.
    EXPECT_EQ(blocked.ShiftFiles(1, 2), -1);
    EXPECT_EQ(FileSize(dir + "/file"), 0);
}

TEST(LogAgent, RegistersOnceBothNameAndModuleAreThere) {
    for (bool nameFirst : {true, false}) {
        SCOPED_TRACE(nameFirst ? "named first" : "bound first");
        ScratchDir scratch;
        const std::string path = scratch / "agent.log";
        LogModule module;
        LogAgent agent;
        // Lines logged before the agent has both a name and a module are dropped, so only two
        // lines reach the file.
        agent.printf(0, "before anything");
        if (nameFirst) {
            agent.SetCatagory("net", path.c_str(), false, false);
            agent.printf(0, "named, unbound");
            agent.SetLogModule(&module);
        } else {
            agent.SetLogModule(&module);
            agent.printf(0, "bound, unnamed");
            agent.SetCatagory("net", path.c_str(), false, false);
        }
        EXPECT_STREQ(agent.get_catagory(), "net");
        // Level 2 is written as "Maintance". print at level 3 follows.
        agent.printf(2, "n=%d", 7);
        agent.print(3, "text");
        module.Release();

        const std::vector<std::string> lines = ReadLines(path);
        ASSERT_EQ(lines.size(), 2u);
        EXPECT_EQ(ParseLine(lines[0]).message, "n=7");
        EXPECT_EQ(ParseLine(lines[0]).level, "Maintance");
        EXPECT_EQ(ParseLine(lines[1]).message, "text");
        EXPECT_EQ(ParseLine(lines[1]).catagory, "net");
    }
}

TEST(LogAgent, CommitLogsTheBufferOrAnErrorForATooLongOne) {
    // At 3840 bytes the buffer is logged at the given level, 3 ("Warning"). At 3841 an Error line
    // naming the length is logged instead. The buffer is emptied either way.
    const struct {
        int length;
        const char* level;
        std::string message;
    } cases[] = {
        {3840, "Warning", std::string(3840, 'm')},
        {3841, "Error", "LogAgent::commit_buff ERROR cur_buff_length:3841 too large."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        ScratchDir scratch;
        const std::string path = scratch / "agent.log";
        LogModule module;
        LogAgent agent;
        agent.SetCatagory("ui", path.c_str(), false, false);
        agent.SetLogModule(&module);
        // With an empty buffer, commit logs nothing, so only one line is expected.
        agent.commit_buff(3);  // nothing appended yet: nothing logged
        agent.buff_printf("%s", std::string(c.length - 1, 'm').c_str());
        // buff_print returns the buffer's total length after the append.
        EXPECT_EQ(agent.buff_print("m"), c.length);
        agent.commit_buff(3);
        int length = -1;
        agent.get_log_buff(&length);
        EXPECT_EQ(length, 0);
        module.Release();

        const std::vector<std::string> lines = ReadLines(path);
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(ParseLine(lines[0]).level, c.level);
        EXPECT_EQ(ParseLine(lines[0]).message, c.message);
    }
}

TEST(LogAgent, AppendsGrowTheBufferAndCutOneOverLongAppend) {
    LogAgent agent;
    int length = -1;
    // Before any append there is no buffer: nullptr and a length of 0.
    EXPECT_EQ(agent.get_log_buff(&length), nullptr);
    EXPECT_EQ(length, 0);
    EXPECT_EQ(agent.buff_printf("a%d", 1), 2);
    EXPECT_EQ(agent.buff_print("bc"), 4);
    EXPECT_STREQ(agent.get_log_buff(&length), "a1bc");

    // The buffer grows by 4096 bytes whenever less than that is free (here it
    // has 8192 after "bc"); one append fills at most the free room less the
    // zero byte, and is cut there.
    const std::string huge(10000, 'h');
    // After "a1bc" the free room is 8192 - 4 = 8188, less the zero byte 8187, so the total is 4 +
    // 8187 = 8191.
    EXPECT_EQ(agent.buff_print(huge.c_str()), 8191);
    // With 1 byte free the buffer grows to 12288, leaving 4097. Less the zero byte, 4096 more fit,
    // so the total is 8191 + 4096.
    EXPECT_EQ(agent.buff_printf("%s", huge.c_str()), 8191 + 4096);
    const std::string text = agent.get_log_buff(&length);
    EXPECT_EQ(length, 8191 + 4096);
    EXPECT_EQ(text.size(), static_cast<size_t>(length));
    EXPECT_EQ(text.substr(0, 4), "a1bc");
    // Once a buffer exists, clear_buff leaves an empty string rather than null.
    agent.clear_buff();
    EXPECT_STREQ(agent.get_log_buff(&length), "");
    EXPECT_EQ(length, 0);
}
