// Command-line parser: quoted "--key value" parts, and the lua path handed
// to the script engine.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "kite/platform/commandlineparser.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace {

// Each case feeds one line to a fresh parser and checks the result and every listed key; unlisted
// keys are not checked, so an empty map asserts only the return value. The cases show that only
// quoted parts are read and an unmatched quote is skipped, a key runs from after "--" to the first
// space and keeps its case, a repeated key keeps its first value, and a part not starting with
// "--" (or an empty one) fails the parse while pairs read before it stay.
TEST(CommandLineParserTest, Examples) {
    using Map = std::map<std::string, std::string>;
    struct Case {
        const char* line;
        bool ok;
        Map values;
    } cases[] = {
        {"kite \"--luapath /data/scripts\" \"--devicetype pad\"", true,
         {{"luapath", "/data/scripts"}, {"devicetype", "pad"}}},
        {"\"--luapath /a b\"", true, {{"luapath", "/a b"}}},
        {"\"--luapath\"", false, {}},
        {"\"--a 1\" \"-b 2\" \"--c 3\"", false, {{"a", "1"}}},  // earlier pairs stay
        {"\"--k first\" \"--k second\"", true, {{"k", "first"}}},
        {"\"-- v\"", true, {{"", "v"}}},
        {"\"--k \"", true, {{"k", ""}}},
        {"no quotes --k v", true, {}},
        {"\"--k v\" \"--dangling x", true, {{"k", "v"}}},  // unmatched quote ignored
        {"\"\"", false, {}},
        {"\"--K v\"", true, {{"K", "v"}}},
        {"", true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        CommandLineParser parser;
        EXPECT_EQ(c.ok, parser.ParseCommandLine(c.line));
        for (const auto& kv : c.values) {
            const char* v = parser.GetValue(kv.first.c_str());
            ASSERT_NE(nullptr, v) << kv.first;
            EXPECT_EQ(kv.second, v);
        }
    }
}

// GetValue gives null before any parse, for a key never given, and for a null key.
TEST(CommandLineParserTest, AbsentKeysGiveNull) {
    CommandLineParser parser;
    EXPECT_EQ(nullptr, parser.GetValue("luapath"));
    ASSERT_TRUE(parser.ParseCommandLine("\"--account bob\""));
    EXPECT_EQ(nullptr, parser.GetValue("devicetype"));
    EXPECT_EQ(nullptr, parser.GetValue(nullptr));
}

// DispatchCommandLine does nothing until Init has supplied an engine; after that the luapath value
// is passed whole, spaces included, as the one text argument of AddLuaPath.
TEST(CommandLineParserTest, DispatchHandsTheLuaPathToTheEngine) {
    test::ScopedRecordingEngine engine(1);
    CommandLineParser parser;
    parser.ParseCommandLine("\"--luapath /x/y z\"");
    parser.DispatchCommandLine();  // no engine given yet: nothing
    EXPECT_TRUE(engine->CallsTo("AddLuaPath").empty());

    parser.Init(engine.get());
    parser.DispatchCommandLine();
    auto calls = engine->CallsTo("AddLuaPath");
    ASSERT_EQ(1u, calls.size());
    EXPECT_EQ(test::ScriptArg::Text("/x/y z"), calls[0].args.at(0));

    // A parser whose line has no luapath dispatches no AddLuaPath call, so the engine's count
    // stays at one.
    CommandLineParser without;
    without.Init(engine.get());
    without.ParseCommandLine("\"--account bob\"");
    without.DispatchCommandLine();
    EXPECT_EQ(1u, engine->CallsTo("AddLuaPath").size());
}

}  // namespace
}  // namespace kite
