// The package loader in a real engine: FirstLoader reads the packages of
// "<resource root>/scriptspak" and appends loader_EncryptLua after Lua's
// own searchers, so `require` maps module names onto package entries through
// the templates of package.path, a plain file still wins, and a module found
// nowhere or not compiling fails with the loader's error text. Packages that
// cannot be read make FirstLoader answer -1 with "Parse Package Failed!".
// LoadEncryptScriptDir runs a package folder in name order and stops at the
// first failing script, also when a script has the packages read again under
// it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "scripting/lua/lua_helper/EncryptLuaLoader.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/scripting/lua/lua_helper/scripts_test_kit.h"
#include "tests/support/test_application.h"

namespace kite {
namespace test {
namespace {

// Each test uses its own scratch folder as the resource root. TearDown resets the root to "" once
// the engine is torn down.
class ScriptLoaderTest : public LuaEngineTest {
protected:
    void SetUp() override {
        LuaEngineTest::SetUp();
        UseDataFolder(data.path());
    }
    void TearDown() override {
        LuaEngineTest::TearDown();
        UseDataFolder("");
    }
    // Writes to "<root>/scriptspak/<name>", the folder FirstLoader and Init read packages from.
    void Package(const std::string& name, const pakfile::FileList& files) {
        WritePackage(data, "scriptspak/" + name, files);
    }
    // pcall(require, module): "ok <result>" or "error <text>".
    std::string Require(const std::string& module) {
        // pcall turns a raising require into text. A module that returns nothing is stored by
        // require as true, giving "ok true".
        return Eval("(function() local ok, r = pcall(require, '" + module +
                    "') return (ok and 'ok ' or 'error ') .. tostring(r) end)()");
    }

    ScratchDir data;
};

TEST_F(ScriptLoaderTest, RequireFindsPackageEntriesThroughTheSearchTemplates) {
    Package("game.pak", {
                            {"scripts/main.lua", "return 'main'"},
                            {"scripts/ui/login.lua", "return 'login ' .. ..."},
                            {"scripts/ui/outer.lua", "return require('ui.inner') .. '+outer'"},
                            {"scripts/ui/inner.lua", "return 'inner'"},
                            {"scripts/empty.lua", ""},
                            {"scripts/broken.lua", "return = 1"},
                            {"scripts/fails.lua", "error('failing on purpose')"},
                            {"abs/rooted.lua", "return 'rooted'"},
                        });
    // No "plain" folder exists in this test, so every module has to come from the package.
    ASSERT_EQ(engine->FirstLoader((data / "plain").c_str()), 0);
    // A template naming an absolute folder loses its leading "/" first.
    engine->addSearchPath("/abs");
    // "/elsewhere" matches no entry and must not stop the search. "rooted" is found through "/abs"
    // as abs/rooted.lua.
    engine->addSearchPath("/elsewhere");

    // Results are compared as prefixes, so error texts give only their start. "ui" is a folder of
    // the package and not a script, so it fails like a missing module.
    const struct {
        const char* module;
        const char* result;
    } cases[] = {
        {"main", "ok main"},
        {"ui.login", "ok login ui.login"},
        {"ui.outer", "ok inner+outer"},
        {"empty", "ok true"},
        {"rooted", "ok rooted"},
        {"nowhere", "error error loading module 'nowhere' from file 'nowhere':\n\tnowhere"},
        {"broken", "error error loading module 'broken' from file 'broken':\n\t[string \"broken\"]:1:"},
        {"fails", "error [string \"fails\"]:1: failing on purpose"},
        {"ui", "error error loading module 'ui' from file 'ui':"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.module);
        const std::string result = Require(c.module);
        // compare with the expected length checks that the result starts with the expected text.
        EXPECT_EQ(result.compare(0, std::strlen(c.result), c.result), 0) << result;
    }
    // Called from a coroutine, the loader reads that thread's state.
    EXPECT_EQ(Eval("select(2, coroutine.resume(coroutine.create(function() return require 'ui.inner' end)))"),
              "inner");
    // Neither the loader nor the evaluations may leave values on the stack.
    EXPECT_EQ(lua_gettop(L), 0);
}

// Lua's own file searcher runs before the appended package loader, so plain/both.lua is found
// first. only.lua exists nowhere else and so comes from the package.
TEST_F(ScriptLoaderTest, ThePackageLoaderComesLastSoAPlainFileWins) {
    Package("game.pak", {{"scripts/both.lua", "return 'package'"}, {"scripts/only.lua", "return 'package'"}});
    data.Write("plain/both.lua", "return 'plain file'");
    // Counting the searchers first lets the test see exactly how many FirstLoader appends.
    Run("before = #package.loaders");
    ASSERT_EQ(engine->FirstLoader((data / "plain").c_str()), 0);
    EXPECT_EQ(Eval("#package.loaders - before"), "1");
    EXPECT_EQ(Require("both"), "ok plain file");
    EXPECT_EQ(Require("only"), "ok package");
    // FirstLoader also leaves PutEncryptLuaLoader defined as a global function.
    EXPECT_EQ(Eval("type(PutEncryptLuaLoader)"), "function");
}

// b.pak is written after the first init. ReLoader appends one more searcher, and both the old and
// the new searcher then serve first.lua and second.lua.
TEST_F(ScriptLoaderTest, EveryInitAppendsALoaderAndAllServeTheCurrentPackages) {
    Package("a.pak", {{"scripts/first.lua", "return 'first'"}});
    ASSERT_EQ(engine->FirstLoader((data / "plain").c_str()), 0);
    Run("before = #package.loaders");
    Package("b.pak", {{"scripts/second.lua", "return 'second'"}});
    ASSERT_TRUE(engine->ReLoader((data / "plain").c_str()));
    EXPECT_EQ(Eval("#package.loaders - before"), "1");
    for (const char* index : {"#package.loaders", "#package.loaders - 1"}) {
        SCOPED_TRACE(index);
        // A searcher called with a module name returns a chunk, and calling that chunk returns the
        // module's value.
        EXPECT_EQ(Eval("package.loaders[" + std::string(index) + "]('second')()"), "second");
        EXPECT_EQ(Eval("package.loaders[" + std::string(index) + "]('first')()"), "first");
    }
}

// Each case writes a valid a.pak next to a b.pak that cannot be read. FirstLoader must answer -1,
// log one info line, and log one warning that names b.pak and gives the detail.
TEST_F(ScriptLoaderTest, UnreadablePackagesFailTheFirstLoader) {
    const struct {
        const char* name;
        pakfile::FileList second;
        std::string bytes;
        const char* detail;
    } cases[] = {
        {"duplicate path", {{"scripts/x.lua", "again"}}, "", "script path found twice: scripts/x.lua"},
        {"not a package", {}, "ADFT and then some bytes that are not one", "not a script package"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir root;
        UseDataFolder(root.path());
        WritePackage(root, "scriptspak/a.pak", {{"scripts/x.lua", "return 'x'"}});
        // An empty bytes field selects a real package with a clashing path. Otherwise the raw
        // bytes are written as b.pak.
        if (c.bytes.empty()) WritePackage(root, "scriptspak/b.pak", c.second);
        else root.Write("scriptspak/b.pak", c.bytes);
        // Clearing the log makes the line counts cover this case only.
        log.Clear();
        EXPECT_EQ(engine->FirstLoader((root / "plain").c_str()), -1);
        EXPECT_EQ(Lines(kLogInfo, "Parse Package Failed!").size(), 1u);
        const auto details = Lines(kLogWarning, c.detail);
        ASSERT_EQ(details.size(), 1u);
        EXPECT_NE(details[0].find("b.pak"), std::string::npos) << details[0];
    }
}

// When b does not compile it never runs, so only "a" is seen. When it fails at run time its
// assignment has already run, so "a b" is seen. Either way, c in the subfolder is not reached.
TEST_F(ScriptLoaderTest, FolderLoadRunsScriptsInNameOrderAndStopsAtTheFirstFailure) {
    const struct {
        const char* name;
        const char* b;
        bool ok;
        const char* ran;
    } cases[] = {
        {"all run", "order = order .. ' b'", true, "a b c"},
        {"b fails to run", "order = order .. ' b' error('b stops')", false, "a b"},
        {"b does not compile", "order = = ' b'", false, "a"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchDir root;
        UseDataFolder(root.path());
        // The entries are listed in reverse, so the run order comes from the loader's sorting.
        // notes.txt and z.lu are never run, since "not a script" never appears in the order.
        WritePackage(root, "scriptspak/game.pak",
                     {{"scripts/boot/sub/c.lua", "order = order .. ' c'"},
                      {"scripts/boot/b.lua", c.b},
                      {"scripts/boot/a.lua", "order = 'a'"},
                      {"scripts/boot/notes.txt", "order = 'not a script'"},
                      {"scripts/boot/z.lu", "order = 'not a script'"}});
        Run("order = nil");
        log.Clear();
        EncryptLuaLoader loader;
        ASSERT_TRUE(loader.Init(engine, L, "unused"));
        EXPECT_EQ(loader.LoadEncryptScriptDir("scripts/boot"), c.ok);
        EXPECT_EQ(Eval("order"), c.ran);
        // Exactly one error is logged for a failed folder, and none for a clean run.
        EXPECT_EQ(Errors().size(), c.ok ? 0u : 1u) << "the failure is logged";
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

// A script of the folder has the packages read again: the load stops
// instead of walking a tree that was replaced.
int ReadPackagesAgain(lua_State* L) {
    // Both pointers come in as light userdata upvalues. The loader is initialised again while one
    // of its own scripts is running.
    auto* loader = static_cast<EncryptLuaLoader*>(lua_touserdata(L, lua_upvalueindex(1)));
    auto* engine = static_cast<CCLuaEngine*>(lua_touserdata(L, lua_upvalueindex(2)));
    lua_pushboolean(L, loader->Init(engine, L, "unused"));
    return 1;
}

// a.lua calls reread partway through. The rest of a.lua still runs, which gives "aa", but b.lua is
// skipped and the load returns false.
TEST_F(ScriptLoaderTest, FolderLoadStopsWhenAScriptHasThePackagesReadAgain) {
    Package("game.pak", {{"boot/a.lua", "order = 'a' reread() order = order .. 'a'"},
                         {"boot/b.lua", "order = order .. 'b'"}});
    EncryptLuaLoader loader;
    ASSERT_TRUE(loader.Init(engine, L, "unused"));
    lua_pushlightuserdata(L, &loader);
    lua_pushlightuserdata(L, engine);
    lua_pushcclosure(L, ReadPackagesAgain, 2);
    lua_setglobal(L, "reread");
    EXPECT_FALSE(loader.LoadEncryptScriptDir("boot"));
    EXPECT_EQ(Eval("order"), "aa");
    // A folder with no entries fails.
    EXPECT_FALSE(loader.LoadEncryptScriptDir("nowhere"));
    Run("reread = function() end");
    // Loading the root "" runs a.lua and b.lua again. With reread now a no-op, a.lua sets "aa" and
    // b.lua adds "b".
    EXPECT_TRUE(loader.LoadEncryptScriptDir("")) << "the root: the same scripts, no re-read this time";
    EXPECT_EQ(Eval("order"), "aab");
}

// GetFileBuff takes a module name and tries each package.path template. "missing/?.lua" has no
// entry, while "scripts/?.lua" with the dot turned into "/" reaches scripts/ui/login.lua, whose 14
// bytes are reported.
TEST_F(ScriptLoaderTest, ModuleBytesBySearchTemplateWithTheSizeProtocol) {
    Package("game.pak", {{"scripts/ui/login.lua", "return 'login'"}});
    EncryptLuaLoader loader;
    ASSERT_TRUE(loader.Init(engine, L, "unused"));
    Run("package.path = 'missing/?.lua;scripts/?.lua'");
    uint32_t size = 0;
    EXPECT_FALSE(loader.GetFileBuff("ui.login", nullptr, size));
    EXPECT_EQ(size, 14u);
    // The buffer is exactly the queried size, which is enough for a successful read.
    std::string bytes(size, '\0');
    EXPECT_TRUE(loader.GetFileBuff("ui.login", &bytes[0], size));
    EXPECT_EQ(bytes, "return 'login'");
    // With package.path unset there is no template left to try, so even an existing entry is not
    // found.
    Run("package.path = nil");
    EXPECT_FALSE(loader.GetFileBuff("ui.login", &bytes[0], size)) << "no templates, no module";
}

// loader_Android must not be in the first five searchers after FirstLoader. Called directly with a
// path, it returns a chunk that gets that path as its argument.
TEST_F(ScriptLoaderTest, PlainFileLoaderIsOfferedButNotInstalled) {
    ScratchDir plain;
    plain.Write("mod.lua", "return 'plain ' .. ...");
    plain.Write("bad.lua", "return = ");
    ASSERT_EQ(engine->FirstLoader((data / "plain").c_str()), 0);
    for (int i = 1; i <= 5; ++i) {
        lua_getglobal(L, "package");
        lua_getfield(L, -1, "loaders");
        lua_rawgeti(L, -1, i);
        EXPECT_NE(lua_tocfunction(L, -1), &loader_Android) << i;
        lua_settop(L, 0);
    }
    lua_pushcfunction(L, loader_Android);
    lua_setglobal(L, "android");
    const std::string base = plain.path();
    EXPECT_EQ(Eval("android('" + base + "/mod')('" + base + "/mod')"), "plain " + base + "/mod");
    // A file that does not exist gives back its path as a string instead of a chunk.
    EXPECT_EQ(Eval("android('" + base + "/none')"), base + "/none");
    EXPECT_NE(Eval("select(2, pcall(android, '" + base + "/bad'))").find("error loading module " + base + "/bad from file"),
              std::string::npos);
}

}  // namespace
}  // namespace test
}  // namespace kite
