// Cookies on a real Lua state: which assignments the "Cookies" tables keep,
// values that come back exactly through the file (quotes, backslashes, line
// breaks, NUL, UTF-8, long random bytes, whole and fractional numbers, the
// infinities and NaN, number keys, nested tables), files in the older text,
// a crafted file that tries to leave its sandbox, damaged files refused
// before any large allocation, and saves that never leave a cut file: a save
// that cannot be written completely (RLIMIT_FSIZE in a child) keeps the old
// file byte for byte, and a writer killed at random moments always leaves the
// old or the new cookie behind.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>

#include "kite/CCDirector.h"
#include "scripting/lua/lua_helper/CCookieManager.h"
#include "scripting/lua/lua_helper/CookieHandler.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/heap_counter.h"
#include "tests/support/scratch_dir.h"
#include "tools/pakfile/pakfile.h"

namespace kite {
namespace test {
namespace {

// Compares two values, tables deeply, NaN equal to NaN.
const char kSame[] = R"(
function same(a, b)
    if a ~= a and b ~= b then return true end
    if type(a) ~= type(b) then return false end
    if type(a) ~= 'table' then return a == b end
    for k, v in pairs(a) do if not same(v, b[k]) then return false end end
    for k in pairs(b) do if a[k] == nil then return false end end
    return true
end
function blob(seed, n)
    math.randomseed(seed)
    local t = {}
    for i = 1, n do t[i] = string.char(math.random(0, 255)) end
    return table.concat(t)
end
)";

// Fixture that binds a cookie handler to the engine's Lua state, points it at a fresh scratch
// folder, and defines the Lua helpers same and blob as globals for the checks.
class CookieTest : public LuaEngineTest {
protected:
    // The base SetUp must run first: it creates the engine and sets L, which handler.Init needs.
    // kSame runs last so that same and blob exist in the state the cookies live in.
    void SetUp() override {
        LuaEngineTest::SetUp();
        handler.Init(L);
        handler.SetCookiePath(dir.path().c_str());
        Run(kSame);
    }
    // The folder is given as the cookie path in SetUp, and each cookie's file is expected at
    // cookies/<name>.cfg beneath it.
    std::string File(const std::string& name) const { return dir / ("cookies/" + name + ".cfg"); }
    // Lists the .tmp files in the cookies folder. The error_code overload makes a missing folder
    // give an empty list instead of throwing.
    std::vector<std::string> Temporaries() const {
        std::vector<std::string> found;
        std::error_code ec;
        for (const auto& entry : std::filesystem::directory_iterator(dir / "cookies", ec))
            if (entry.path().extension() == ".tmp") found.push_back(entry.path().filename().string());
        return found;
    }

    ScratchDir dir;
    CookieHandler handler;
};

// The handler is initialised again before each case, so each check sees only its own chunk's
// assignments. The NaN-key case relies on this, since it expects Cookies to be empty. The cases
// also mark the limits: 50 tables in a list or 50 levels of chain are kept, while 51 are refused.
TEST_F(CookieTest, AssignmentsKeepOnlyPlainData) {
    // chunk is run through Run, which must succeed, and then check must evaluate to the string
    // "true".
    const struct {
        const char* chunk;
        const char* check;
    } cases[] = {
        {"Cookies.f = function() end", "Cookies.f == nil"},
        {"Cookies.t = {a = 1, f = print}", "Cookies.t == nil"},
        {"Cookies.t = {deep = {deeper = {co = coroutine.create(print)}}}", "Cookies.t == nil"},
        {"Cookies.u = {io.stdout}", "Cookies.u == nil"},
        {"Cookies[true] = {}", "Cookies[true] == nil"},
        {"Cookies[0/0] = 1", "next(Cookies) == nil"},
        {"Cookies.s, Cookies[2], Cookies.b = 'x', 3, false", "Cookies.s == 'x' and Cookies[2] == 3 and Cookies.b == false"},
        {"local t = {} for i = 1, 50 do t[i] = {} end Cookies.fifty = t", "#Cookies.fifty == 50"},
        {"local t = {} for i = 1, 51 do t[i] = {} end Cookies.more = t", "Cookies.more == nil"},
        {"local t, c = {}, nil c = t for i = 1, 50 do c.n = {} c = c.n end Cookies.chain = t", "Cookies.chain ~= nil"},
        {"local t, c = {}, nil c = t for i = 1, 51 do c.n = {} c = c.n end Cookies.chain = t", "Cookies.chain == nil"},
        {"local t = {} t.self = t Cookies.cycle = t", "Cookies.cycle == nil"},
        // A stored table, and every stored table holding a table, is checked.
        {"Cookies.c = {} Cookies.c.f = print Cookies.c.ok = 1", "Cookies.c.f == nil and Cookies.c.ok == 1"},
        {"Cookies.c = {inner = {x = {}}} Cookies.c.inner.f = print Cookies.c.g = print",
         "Cookies.c.inner.f == nil and Cookies.c.g == nil"},
        // A refused table is left as it was: unmarked.
        {"refused = {x = {}, f = print} Cookies.r = refused refused.g = print",
         "Cookies.r == nil and getmetatable(refused) == nil and refused.g == print"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chunk);
        handler.Init(L);
        log.Clear();
        Run(c.chunk);
        EXPECT_EQ(Eval(c.check), "true");
        // An accepted or refused assignment must leave the captured log empty.
        EXPECT_EQ(log.Count(), 0u) << "refusals are silent";
    }
}

// For each case the value is stored, written to rt.cfg, removed from memory, read back with
// CreateCookie, and compared deeply with same, which treats NaN as equal to NaN.
TEST_F(CookieTest, ValuesComeBackExactlyThroughTheFile) {
    const struct {
        const char* name;
        const char* value;
    } cases[] = {
        {"double quote", "{v = 'a\"b'}"},
        {"backslashes", "{v = 'c:\\\\d\\\\'}"},
        {"line break", "{v = 'two\\nlines'}"},
        {"carriage return", "{v = 'cr\\rlf'}"},
        {"NUL", "{v = 'nul\\0byte', w = '\\0001'}"},
        {"UTF-8", "{v = '\xE6\xB5\x8B\xE8\xAF\x95'}"},
        {"300 random bytes", "{v = blob(7, 300)}"},
        {"seven digits", "{v = 1234567}"},
        {"one tenth", "{v = 0.1}"},
        {"two to the 53", "{v = 2^53, w = 2^53 + 2, big = 1e300}"},
        {"tiny negative", "{v = -3.25e-300}"},
        {"infinities", "{v = 1/0, w = -1/0}"},
        {"NaN", "{v = 0/0}"},
        {"number keys", "{[1234567] = 'seven digits', [0.5] = 'half', [-2] = 'minus', [1/0] = 'inf'}"},
        {"quoted keys", "{['k\"ey\\n'] = 1, [']] = 1 --'] = 2}"},
        {"booleans", "{yes = true, no = false}"},
        {"nested", "{a = {b = {c = 'deep'}}, list = {1, 2, {3}}}"},
        {"empty", "{}"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Run(std::string("value = ") + c.value + " Cookies.rt = value");
        ASSERT_EQ(Eval("Cookies.rt == value"), "true");
        // Writes the cookie named rt from the key path rt. A null folder uses the cookie path set
        // in SetUp.
        ASSERT_TRUE(handler.WriteCookie("rt", "rt", nullptr));
        // Each written file must begin with the four-byte magic "KOOC".
        EXPECT_EQ(ScratchDir::ReadAll(File("rt")).substr(0, 4), "KOOC");
        // rawset removes the entry directly, bypassing any metamethod on Cookies, so the reload
        // starts from no rt at all.
        Run("rawset(Cookies, 'rt', nil)");
        ASSERT_TRUE(handler.CreateCookie("rt", nullptr));
        EXPECT_EQ(Eval("same(Cookies.rt, value)"), "true");
    }
    // None of the eighteen round trips may log an error.
    EXPECT_TRUE(Errors().empty());
}

// One byte and 1500 random bytes are both saved and must decode to exactly the same text through
// CookieSource.
TEST_F(CookieTest, ASourceThatDoesNotShrinkIsStillSaved) {
    std::string random(1500, '\0');
    std::mt19937 bits(3);
    // Each char keeps the low byte of a 32-bit draw. The fixed seed 3 makes the bytes the same on
    // every run.
    for (char& c : random) c = static_cast<char>(bits());
    for (const std::string& text : {std::string("x"), random}) {
        ASSERT_TRUE(handler.SaveToFile("raw", text, nullptr));
        std::string back, error;
        ASSERT_TRUE(pakfile::CookieSource(ScratchDir::ReadAll(File("raw")), back, error)) << error;
        EXPECT_EQ(back, text);
    }
}

TEST_F(CookieTest, FilesInTheOlderTextReadBack) {
    // The older-format file comes from the fixtures folder and is copied to where ReadCookie
    // looks.
    dir.Write("cookies/legacy.cfg", ScratchDir::ReadAll(KITE_SCRIPTS_FIXTURES "/legacy.cfg"));
    ASSERT_TRUE(handler.ReadCookie("legacy", nullptr));
    EXPECT_EQ(Eval("Cookies.legacy.user"), "player one");
    EXPECT_EQ(Eval("Cookies.legacy.big == 1.23457e+06 and Cookies.legacy[1234570] == 7"), "true");
    // Lua's "and" returns its second operand when the first is truthy, so the result "12" shows
    // both that remember is truthy and that server.id is 12.
    EXPECT_EQ(Eval("Cookies.legacy.remember and Cookies.legacy.server.id"), "12");
    // Read through the checks, the restored tables are checked in turn.
    Run("Cookies.legacy.f = print");
    // Assigning a function to a restored table is dropped, just as it is for a table assigned by a
    // script.
    EXPECT_EQ(Eval("Cookies.legacy.f"), "nil");
}

TEST_F(CookieTest, ACraftedFileReachesNothingButCookies) {
    dir.Write("cookies/crafted.cfg", ScratchDir::ReadAll(KITE_SCRIPTS_FIXTURES "/crafted.cfg"));
    // It would call os.exit(3), which would end this test process.
    EXPECT_FALSE(handler.ReadCookie("crafted", nullptr));
    EXPECT_EQ(Lines(kLogWarning, "attempt to index global 'os'").size(), 1u);
    // After the failed read, CreateCookie still succeeds and leaves an empty cookie.
    EXPECT_TRUE(handler.CreateCookie("crafted", nullptr));
    EXPECT_EQ(Eval("next(Cookies.crafted)"), "nil") << "a file that fails gives an empty cookie";
    // The engine's own os.exit is still present after the crafted file ran.
    EXPECT_EQ(Eval("type(os.exit)"), "function");
}

// Every case starts from one good file with a single edit. The cases treat bytes 0 to 3 as the
// magic, byte 4 as the version, and bytes 8 to 11 as the source size. An implausible size must be
// rejected as out of bounds, while a size off by one shows up as a damaged body.
TEST_F(CookieTest, DamagedFilesAreRefusedBeforeAnyLargeAllocation) {
    const std::string source = "Cookies.bad = Cookies.bad or {}\nCookies.bad.x = 1\n";
    const std::string good = pakfile::CookieFile(source);
    // Copies the good bytes and applies one edit, so each case damages exactly one thing.
    const auto with = [&](std::function<void(std::string&)> edit) {
        std::string bytes = good;
        edit(bytes);
        return bytes;
    };
    // Writes a 32-bit value in native byte order over bytes 8 to 11.
    const auto size = [](uint32_t value) {
        return [value](std::string& b) { std::memcpy(&b[8], &value, 4); };
    };
    const struct {
        const char* name;
        std::string bytes;
        const char* reason;
    } cases[] = {
        {"wrong magic", with([](std::string& b) { b[0] = 'C'; }), "not a cookie file"},
        {"version 2", with([](std::string& b) { b[4] = 2; }), "unknown version"},
        {"damaged body", with([](std::string& b) { b[14] ^= 0x40; }), "damaged body"},
        {"source size 0xFFFFFFFF", with(size(0xFFFFFFFFu)), "out of bounds"},
        {"source size 10 MiB", with(size(10u << 20)), "out of bounds"},
        {"source size one more", with(size(static_cast<uint32_t>(source.size()) + 1)), "damaged body"},
        {"source size one less", with(size(static_cast<uint32_t>(source.size()) - 1)), "damaged body"},
        {"cut header", good.substr(0, 8), "shorter than its header"},
        {"empty", "", "shorter than its header"},
        {"not Lua", pakfile::CookieFile("Cookies[ = 1"), "unexpected symbol"},
        {"fails while running", pakfile::CookieFile("Cookies.bad = {} Cookies.bad.x.y = 1"), "attempt to index"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        dir.Write("cookies/bad.cfg", c.bytes);
        log.Clear();
        // The counter is started just before the read, so largest() covers only what ReadCookie
        // allocates. It must stay under 1 MiB even when the header claims 4 GiB.
        HeapCounter watch;
        EXPECT_FALSE(handler.ReadCookie("bad", nullptr));
        if (HeapCounter::supported()) {
            EXPECT_LT(watch.largest(), 1u << 20);
        }
        // The log was cleared for this case, so the reason must appear in exactly one warning.
        EXPECT_EQ(Lines(kLogWarning, c.reason).size(), 1u);
    }
}

// The new value, 8000 random bytes, gives a file well over the old one, so a size limit can stop
// the write partway through.
TEST_F(CookieTest, AWriteThatFallsShortKeepsTheOldFile) {
    Run("Cookies.keep = {v = 'old'}");
    ASSERT_TRUE(handler.WriteCookie("keep", "keep", nullptr));
    const std::string old = ScratchDir::ReadAll(File("keep"));
    Run("Cookies.keep.v = blob(11, 8000)");

    // The limit is set only in a forked child, so the test process keeps its normal file size
    // limit.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Below the new file's size, above the old one's.
        FileSizeLimit limit(old.size() + 100);
        // _exit skips atexit handlers and the destructors of the child's copied objects. The exit
        // code is 2 if the limit could not be set, 1 if the write claimed success, and 0 if it
        // failed.
        _exit(!limit.ok() ? 2 : handler.WriteCookie("keep", "keep", nullptr) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WIFEXITED requires the child to end through _exit and not through a signal, such as the one
    // an exceeded size limit raises by default.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the write answers false";
    // The file must be the old one byte for byte, and no temporary may remain.
    EXPECT_EQ(ScratchDir::ReadAll(File("keep")), old);
    EXPECT_TRUE(Temporaries().empty());
}

TEST_F(CookieTest, AKilledWriterLeavesTheOldOrTheNewCookie) {
    // A and B have different lengths, 20000 and 30000 bytes, so a file mixing the two could not
    // pass for either.
    Run("A, B = blob(1, 20000), blob(2, 30000) Cookies.k = {v = A}");
    ASSERT_TRUE(handler.WriteCookie("k", "k", nullptr));
    // A fixed seed makes the kill moments the same on every run.
    std::mt19937 random(2024);
    // Up to a few saves long, so kills land before, inside and between saves.
    std::uniform_int_distribution<useconds_t> pause(0, 30000);
    int sawB = 0;
    for (int run = 0; run < 50; ++run) {
        SCOPED_TRACE(run);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            for (int i = 0;; ++i) {
                // Runs on the child's copy of the state. The first round sets B, and after that
                // the value alternates, so any completed save gives a readable cookie.
                luaL_dostring(L, i % 2 ? "Cookies.k.v = A" : "Cookies.k.v = B");
                handler.WriteCookie("k", "k", nullptr);
            }
        }
        usleep(pause(random));
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        // At most the one temporary file of this cookie, never a pile.
        EXPECT_LE(Temporaries().size(), 1u);
        // The entry is removed first, so the value checked next can only come from the file on
        // disk.
        Run("rawset(Cookies, 'k', nil)");
        ASSERT_TRUE(handler.ReadCookie("k", nullptr));
        EXPECT_EQ(Eval("Cookies.k.v == A or Cookies.k.v == B"), "true");
        // Each comparison adds 0 or 1, counting the runs in which a save of B survived.
        sawB += Eval("Cookies.k.v == B") == "true";
        EXPECT_TRUE(Temporaries().empty()) << "reading removes what a killed save left";
    }
    // The count is recorded and not asserted, since timing decides how many kills land after a
    // completed save.
    RecordProperty("runs_ending_with_the_new_cookie", sawB);
}

TEST_F(CookieTest, WhatIsWrittenAndWhere) {
    // Cookies.user.skip is dropped on assignment, so the user cookie holds only name and server.
    Run("Cookies.user = {name = 'n', server = {id = 4}} Cookies[77] = {x = 1} Cookies['a.b'] = {x = 2} "
        "Cookies.common = {c = 1} Cookies.user.skip = print");
    // ok is both the expected return value and whether the file should then exist.
    const struct {
        const char* name;
        std::function<bool()> write;
        bool ok;
        const char* file;
    } cases[] = {
        {"key path of missing tables", [&] { return handler.WriteCookie("m", "user.nothing.here", nullptr); }, false,
         "m"},
        {"key path ending at a value", [&] { return handler.WriteCookie("v", "user.name", nullptr); }, false, "v"},
        {"empty parts skipped", [&] { return handler.WriteCookie("srv", ".user..server.", nullptr); }, true, "srv"},
        {"no key path is common", [&] { return handler.WriteCookie("common", nullptr, nullptr); }, true, "common"},
        {"a name with a folder in it", [&] { return handler.WriteCookie("../up", "user", nullptr); }, false,
         "../up"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.write(), c.ok);
        EXPECT_EQ(std::filesystem::exists(File(c.file)), c.ok);
    }
    // The key path ".user..server." wrote only the server table. Each level is rebuilt with "or
    // {}", so reading the file merges into tables that are already there.
    std::string source, error;
    ASSERT_TRUE(pakfile::CookieSource(ScratchDir::ReadAll(File("srv")), source, error));
    EXPECT_EQ(source,
              "Cookies = Cookies or {}\n"
              "Cookies[\"user\"] = Cookies[\"user\"] or {}\n"
              "Cookies[\"user\"][\"server\"] = Cookies[\"user\"][\"server\"] or {}\n"
              "Cookies[\"user\"][\"server\"][\"id\"] = 4\n");

    // Everything under a string name without ".": not 77, not "a.b".
    std::filesystem::remove_all(dir / "cookies");
    // The folder is removed first so the listing holds only what WriteCookieAll creates. It
    // recreates the folder, since the iterator below would otherwise throw.
    handler.WriteCookieAll(nullptr);
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(dir / "cookies"))
        files.push_back(entry.path().filename().string());
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, (std::vector<std::string>{"common.cfg", "user.cfg"}));

    // Another folder, written with backslashes.
    ASSERT_TRUE(handler.WriteCookie("user", "user", (dir.path() + "\\other").c_str()));
    EXPECT_TRUE(std::filesystem::exists(dir / "other/user.cfg"));
    handler.SetCookiePath((dir.path() + "\\set").c_str());
    // GetCookiePath returns the path as it was given, backslash included, followed by "/cookies/".
    EXPECT_EQ(handler.GetCookiePath(), dir.path() + "\\set/cookies/");
    ASSERT_TRUE(handler.WriteCookie("user", "user", nullptr));
    EXPECT_TRUE(std::filesystem::exists(dir / "set/cookies/user.cfg"));
}

TEST_F(CookieTest, ASelfHoldingCookieFailsToSaveInsteadOfRecursingForever) {
    // Tables holding no table are not checked, so a script can close a loop.
    Run("Cookies.loop = {leaf = {}} Cookies.loop.leaf.back = Cookies.loop");
    // Fails because the table holds itself, not because the recursion never ends.
    EXPECT_FALSE(handler.WriteCookie("loop", "loop", nullptr));
    // The chain grows below c after the assignment, 300 levels deep, and writing it fails with the
    // too-deep warning.
    Run("local c = {} Cookies.deep = {c = c} for i = 1, 300 do c.n = {} c = c.n end");
    EXPECT_FALSE(handler.WriteCookie("deep", "deep", nullptr));
    // A refused save must not create the file.
    EXPECT_FALSE(std::filesystem::exists(File("loop")));
    EXPECT_EQ(Lines(kLogWarning, "holds itself").size(), 1u);
    EXPECT_EQ(Lines(kLogWarning, "nests too deep").size(), 1u);
}

TEST_F(CookieTest, CreateAndReadKeepOrReplaceWhatIsThere) {
    // No file: the cookie becomes a new, checked, empty table.
    Run("Cookies.fresh = {old = 1}");
    // There is no file, so the existing {old = 1} is replaced rather than kept.
    ASSERT_TRUE(handler.CreateCookie("fresh", nullptr));
    Run("Cookies.fresh.f = print");
    // next returning nil shows that old is gone and that the assigned print was dropped.
    EXPECT_EQ(Eval("next(Cookies.fresh)"), "nil");

    // A file: its entries merge into the tables already there.
    Run("Cookies.m = {sub = {new = 2}}");
    ASSERT_TRUE(handler.WriteCookie("m", "m", nullptr));
    Run("rawset(Cookies, 'm', nil) Cookies.m = {keep = 1, sub = {old = 1}}");
    ASSERT_TRUE(handler.CreateCookie("m", nullptr));
    // The sum 1 + 1 + 2 = 4 holds only if keep and sub.old stayed and sub.new came in from the
    // file.
    EXPECT_EQ(Eval("Cookies.m.keep + Cookies.m.sub.old + Cookies.m.sub.new"), "4");

    // A replaced "Cookies" that is no table is reported, not used.
    Run("Cookies = 5");
    // Once Cookies is a number, neither creating nor writing a cookie can succeed.
    EXPECT_FALSE(handler.CreateCookie("none", nullptr));
    EXPECT_FALSE(handler.WriteCookie("m", "m", nullptr));
}

// The manager reaches the default engine's handler.
TEST(CookieManager, ForwardsToTheDefaultEngine) {
    ScratchDir dir;
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    engine->SetCookiePath(dir.path().c_str());
    CCookieManager* manager = CCookieManager::sharedCookieManager();
    // The manager is a single shared instance.
    EXPECT_EQ(manager, CCookieManager::sharedCookieManager());
    EXPECT_EQ(std::string(manager->GetCookiePath()), dir.path() + "/cookies/");
    // Creating login first makes Cookies.login a table, so the chunk below can set its user field.
    EXPECT_TRUE(manager->CreateCookie("login", nullptr));
    ASSERT_EQ(engine->executeString("Cookies.login.user = 'me' Cookies.other = {x = 1}"), 0);
    // Writes the login key path into a file named single. WriteAllCookie then adds login.cfg and
    // other.cfg.
    EXPECT_TRUE(manager->WriteSingleCookie("single", "login", nullptr));
    manager->WriteAllCookie(nullptr);
    for (const char* name : {"single", "login", "other"})
        EXPECT_TRUE(std::filesystem::exists(dir / (std::string("cookies/") + name + ".cfg"))) << name;
    // With no fixture to clean up, the test closes and deletes the default engine itself and
    // clears the director's scripts loader.
    engine->Close();
    delete engine;
    CCDirector::sharedDirector()->RegistScriptsLoader(nullptr);
}

}  // namespace
}  // namespace test
}  // namespace kite
