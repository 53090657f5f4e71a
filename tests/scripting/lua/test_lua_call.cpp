// The call convention (formats, results, the callback sequence, the global
// and protected calls) and the variable paths, through the real state.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "kite/base_nodes/CCNode.h"
#include "tests/scripting/lua/lua_engine_fixture.h"
#include "tests/scripting/lua/test_binding_package.h"

namespace kite {
namespace {

using test::LuaEngineTest;

// `echo` returns its arguments and leaves in `seen` what it received: one
// "type:value" piece per argument (strings quoted with %q, userdata by type).
const char* const kEcho =
    "function echo(...)\n"
    "  local parts = {}\n"
    "  for i = 1, select('#', ...) do\n"
    "    local v = select(i, ...)\n"
    "    local t = type(v)\n"
    "    if t == 'string' then parts[i] = 's:' .. string.format('%q', v)\n"
    "    elseif t == 'userdata' then parts[i] = 'u:' .. tolua.type(v)\n"
    "    else parts[i] = t:sub(1, 1) .. ':' .. tostring(v) end\n"
    "  end\n"
    "  seen = table.concat(parts, ' ')\n"
    "  return ...\n"
    "end\n"
    "function boom() error('boom!') end\n"
    "function many() return 1, '2', 'three' end\n";

// Drives the engine's ways of calling into Lua against a real state and checks four things after
// each call: what the callee received, what the C++ targets hold, which error reports the
// fixture's log caught, and that the stack top is back where it was. SetUp gives every test the
// globals from kEcho on an empty stack. Because echo records its arguments in the global seen and
// returns them, one call shows both directions of a format. A format lists argument letters, then
// after '>' one letter per result target, each target passed as a pointer after the arguments.
// Later tests run the frame driver's save, push, call, restore sequence, the direct and protected
// calls, and the get and set paths into nested tables.
class LuaCallTest : public LuaEngineTest {
protected:
    // The base SetUp must run first because it makes the engine and L. The stack is cleared after
    // opening the package so that each test's final check of lua_gettop against zero measures only
    // the calls the test makes.
    void SetUp() override {
        LuaEngineTest::SetUp();
        test::OpenTestBindingPackage(L);
        lua_settop(L, 0);
        Run(kEcho);
    }
};

// Builds the string from pointer and length so that embedded zero bytes survive; a plain const
// char* would stop at the first one.
std::string Bytes(const char* data, size_t length) { return std::string(data, length); }

TEST_F(LuaCallTest, EveryLetterBothWays) {
    CCNode* node = CCNode::create();
    // autorelease hands the object to the release pool, so the test never releases it itself.
    CCObject* object = new CCObject();
    object->autorelease();
    int pointee = 0;
    // The typed object pairs a type name with a pointer to a plain int. The "u" row expects echo
    // to see userdata of type CCNode, so the name, not the pointee, sets the Lua type.
    CCScriptTypedObject typed{"CCNode", &pointee};

    // One row per format: the label names the trace, seen is what echo must record, and back is
    // the text the call lambda builds from its targets.
    struct Case {
        const char* label;
        // Makes the call; answers what came back through the targets.
        std::function<std::string(CCLuaEngine*)> call;
        const char* seen;
        std::string back;
    };
    // Rows with no '>' answer the call's return code instead, which is 0 on success; the "b" row
    // pushes 7 and 0 as true and false.
    const Case cases[] = {
        {"b", [](CCLuaEngine* e) { return std::to_string(e->CallGlobalFunctionAdv("echo", "bb", 7, 0)); },
         "b:true b:false", "0"},
        {"d", [](CCLuaEngine* e) {
             double out = 0;
             // d carries a double both ways; std::to_string prints six decimals, hence 2.500000.
             e->CallGlobalFunctionAdv("echo", "d>d", 2.5, &out);
             return std::to_string(out);
         },
         "n:2.5", "2.500000"},
        {"i", [](CCLuaEngine* e) {
             int out = 0;
             e->CallGlobalFunctionAdv("echo", "i>i", -7, &out);
             return std::to_string(out);
         },
         "n:-7", "-7"},
        {"I", [](CCLuaEngine* e) {
             unsigned out = 0;
             e->CallGlobalFunctionAdv("echo", "I>I", 4000000000u, &out);
             return std::to_string(out);
         },
         "n:4000000000", "4000000000"},
        {"l", [](CCLuaEngine* e) {
             int64_t out = 0;
             // -5000000000 needs more than 32 bits, so l must keep all 64.
             e->CallGlobalFunctionAdv("echo", "l>l", int64_t{-5000000000}, &out);
             return std::to_string(out);
         },
         "n:-5000000000", "-5000000000"},
        {"L", [](CCLuaEngine* e) {
             uint64_t out = 0;
             e->CallGlobalFunctionAdv("echo", "L>L", uint64_t{9000000000}, &out);
             return std::to_string(out);
         },
         "n:9000000000", "9000000000"},
        {"s", [](CCLuaEngine* e) {
             // Prefilled so that a target the call never writes would show as unchanged.
             char out[16] = "unchanged";
             e->CallGlobalFunctionAdv("echo", "s>s", "hi", out);
             return std::string(out);
         },
         "s:\"hi\"", "hi"},
        {"s# with zero bytes, cut to capacity - 1", [](CCLuaEngine* e) {
             char out[8];
             // Filled with x so that the zero in the third byte shows the call wrote a terminator.
             std::memset(out, 'x', sizeof out);
             unsigned capacity = 3;
             // Worked case: the result a\0bc is 4 bytes, and capacity 3 allows 3 - 1 = 2 of them.
             // So out becomes a, a zero byte, then the terminating zero, and capacity is set to
             // the 2 bytes copied.
             e->CallGlobalFunctionAdv("echo", "s#>s#", "a\0bc", 4, out, &capacity);
             return Bytes(out, 3) + "|" + std::to_string(capacity);
         },
         "s:\"a\\0bc\"", std::string("a\0\0|2", 5)},
        {"n", [node](CCLuaEngine* e) { return std::to_string(e->CallGlobalFunctionAdv("echo", "n", node)); },
         "u:CCNode", "0"},
        {"o", [object](CCLuaEngine* e) { return std::to_string(e->CallGlobalFunctionAdv("echo", "o", object)); },
         "u:CCObject", "0"},
        {"u", [&typed](CCLuaEngine* e) { return std::to_string(e->CallGlobalFunctionAdv("echo", "u", &typed)); },
         "u:CCNode", "0"},
        {"null n, o and u push one nil each", [](CCLuaEngine* e) {
             // A typed object with a null pointer counts as null. echo records each of the three
             // as n:nil because nil's type name starts with n, not because of the n letter.
             CCScriptTypedObject empty{"CCNode", nullptr};
             return std::to_string(e->CallGlobalFunctionAdv("echo", "nous", static_cast<CCNode*>(nullptr),
                                                               static_cast<CCObject*>(nullptr), &empty, "x"));
         },
         "n:nil n:nil n:nil s:\"x\"", "0"},
        {"empty format", [](CCLuaEngine* e) { return std::to_string(e->CallGlobalFunctionAdv("echo", "")); },
         "", "0"},
        {"null format", [](CCLuaEngine* e) { return std::to_string(e->CallGlobalFunctionAdv("echo", nullptr)); },
         "", "0"},
        {"numeric string into i, number into s", [](CCLuaEngine* e) {
             int number = 0;
             char text[8] = "";
             // Results convert by value: the string 12 reads into an int as 12, and the number 34
             // reads into text as 34.
             e->CallGlobalFunctionAdv("echo", "si>is", "12", 34, &number, text);
             return std::to_string(number) + "|" + text;
         },
         "s:\"12\" n:34", "12|34"},
        {"out of range saturates", [](CCLuaEngine* e) {
             int i = 0;
             unsigned u = 5;
             // 1e12 is above INT_MAX and lands on 2147483647. -3 is below zero and lands on 0 in
             // the unsigned target; the starting 5 shows that the write happened.
             e->CallGlobalFunctionAdv("echo", "dd>iI", 1e12, -3.0, &i, &u);
             return std::to_string(i) + "|" + std::to_string(u);
         },
         "n:1000000000000 n:-3", "2147483647|0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Cleared per row so that Errors() holds only this row's reports.
        log.Clear();
        // Reset so that the seen compared below comes from this row's call, not an earlier one.
        Run("seen = nil");
        EXPECT_EQ(c.call(engine), c.back);
        EXPECT_EQ(Eval("seen"), c.seen);
        // gtest builds the streamed message only on failure, which is exactly when Errors() has a
        // front to print.
        EXPECT_TRUE(Errors().empty()) << Errors().front();
        // Every call path must pop its function, arguments and results.
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

TEST_F(LuaCallTest, BadFormatsAreReportedAndLeaveTheOtherValuesInPlace) {
    // Besides the answer and echo's record, each row lists the exact reports expected, in order.
    struct Case {
        const char* label;
        std::function<int(CCLuaEngine*)> call;
        int answer;
        const char* seen;
        std::vector<std::string> reports;
    };
    // Targets shared by rows; their values after the loop show which rows wrote and which did not.
    int kept = 5;
    double keptNumber = 1.5;
    char buffer[4] = "abc";
    unsigned zero = 0;
    // Format faults are reported but answer 0, like a clean call; only a missing function answers
    // 1. An unknown argument letter consumes no argument: ixs with 1 and t still delivers n:1 and
    // the string. In the s#i row the length -1 pushes nil and 3 still follows, and in the last row
    // seen is nil when it is called.
    const Case cases[] = {
        {"unknown letter between i and s",
         [](CCLuaEngine* e) { return e->CallGlobalFunctionAdv("echo", "ixs", 1, "t"); }, 0,
         "n:1 s:\"t\"", {"CallFunction[echo] args_fmt error: ixs"}},
        {"missing results keep their targets",
         [&](CCLuaEngine* e) { return e->CallGlobalFunctionAdv("echo", ">id", &kept, &keptNumber); }, 0,
         "", {"CallFunction[echo] result fmt error: id.", "CallFunction[echo] result fmt error: id."}},
        {"a string that is no number",
         [&](CCLuaEngine* e) { return e->CallGlobalFunctionAdv("many", ">iii", &kept, &kept, &kept); }, 0,
         "nil", {"CallFunction[many] result fmt error: iii."}},
        {"unknown result letter",
         [](CCLuaEngine* e) { return e->CallGlobalFunctionAdv("echo", "i>b", 1); }, 0, "n:1",
         {"CallFunction[echo] result_fmt error: b"}},
        {"s# capacity 0 writes nothing",
         [&](CCLuaEngine* e) { return e->CallGlobalFunctionAdv("echo", "s>s#", "long", buffer, &zero); }, 0,
         "s:\"long\"", {"CallFunction[echo] result fmt error: s#."}},
        {"s# negative length pushes nil",
         [](CCLuaEngine* e) { return e->CallGlobalFunctionAdv("echo", "s#i", "x", -1, 3); }, 0, "n:nil n:3",
         {"CallFunction[echo] args_fmt error: s#i"}},
        {"not a function",
         [](CCLuaEngine* e) { return e->CallGlobalFunctionAdv("seen", ""); }, 1, "nil",
         {"VCallFunctionInStackTop Failed! Stack top is not function! name is seen"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.Clear();
        Run("seen = nil");
        EXPECT_EQ(c.call(engine), c.answer);
        EXPECT_EQ(Eval("seen"), c.seen);
        EXPECT_EQ(Errors(), c.reports);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // The missing-results row left kept at 5. Then the many row wrote 1 and then the string 2 as
    // 2, and the third result, three, left it unwritten with a report.
    EXPECT_EQ(kept, 2) << "many's second result; its third is no number";
    // The missing-results row reported the d target and left it alone.
    EXPECT_EQ(keptNumber, 1.5);
    // Capacity 0 leaves no room even for a terminator, so buffer keeps abc and zero stays 0.
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(zero, 0u);
}

TEST_F(LuaCallTest, ARaisingCalleeAnswersMinusOneAfterThreeReports) {
    // A callee that raises answers -1, unlike a format fault (0) or a missing function (1).
    EXPECT_EQ(engine->CallGlobalFunctionAdv("boom", "i", 1), -1);
    const auto reports = Errors();
    // Reports come in order: the error text, the traceback, then the engine's own line naming the
    // function.
    ASSERT_EQ(reports.size(), 3u);
    EXPECT_NE(reports[0].find("boom!"), std::string::npos);
    EXPECT_EQ(reports[1].rfind("    File: ", 0), 0u) << "the traceback";
    EXPECT_EQ(reports[2], "Call Function[Fuction_name:boom] Error info stack top");
    EXPECT_EQ(lua_gettop(L), 0);
}

// An error the handler cannot report (here one raised as the handler itself
// is called, by a call hook the callee set) still says why, through the
// message left on the stack, on every path that calls into Lua.
TEST_F(LuaCallTest, AnErrorTheHandlerCannotReportIsReportedByItsMessage) {
    // The hook clears itself before raising, so it fires on one call only. The nil arithmetic
    // supplies the error whose handling makes that call.
    Run("function deep() debug.sethook(function() debug.sethook() error('in the handler') end, 'c') "
        "local x = nil + 1 end");
    struct Case {
        const char* label;
        std::function<int(CCLuaEngine*)> call;
        int answer;
    } cases[] = {
        {"global call", [](CCLuaEngine* e) { return e->CallGlobalFunctionAdv("deep", ""); }, -1},
        {"direct call", [](CCLuaEngine* e) { return e->CallFunctionDirectly("deep", ""); }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.Clear();
        EXPECT_EQ(c.call(engine), c.answer);
        // Counts the reports that hold both Lua's own text and the engine's note; on each path
        // exactly one must.
        size_t told = 0;
        for (const std::string& report : Errors())
            told += report.find("error in error handling") != std::string::npos &&
                    report.find("the error handler could not run") != std::string::npos;
        // PrintToString shows every report when the count is wrong.
        EXPECT_EQ(told, 1u) << ::testing::PrintToString(Errors());
        EXPECT_EQ(lua_gettop(L), 0);
    }
}

// The frame driver's sequence: save, push the handler (or a table member),
// call, restore.
TEST_F(LuaCallTest, CallbackSequenceLeavesTheStackAsFound) {
    // The handler's two parameters receive the call's arguments. The label passed to
    // CallFunctionInStackTop is not among them, as the final calls value a0.5;member2; shows.
    const int handler = Handler("function(name, dt) calls = (calls or '') .. name .. dt .. ';' return 3 end");
    // A value below the saved top that the whole sequence must leave untouched at index 1.
    lua_pushstring(L, "caller's value");

    engine->SaveStackTop();
    engine->pushFunction(handler);
    int answer = 0;
    // sd>i pushes a and 0.5 after the handler and reads its return, 3, into answer.
    EXPECT_EQ(engine->CallFunctionInStackTop("Sys:Test", "sd>i", "a", 0.5, &answer), 0);
    EXPECT_EQ(lua_gettop(L), 2) << "the function stays for RestoreStackTop";
    // RestoreStackTop drops the function by going back to the saved top of 1.
    engine->RestoreStackTop();
    EXPECT_EQ(answer, 3);
    EXPECT_EQ(lua_gettop(L), 1);

    // A member of a table named by a handle.
    Run("State = {StateUpdate = function(dt) calls = calls .. 'member' .. dt .. ';' end}");
    lua_getglobal(L, "State");
    // Refs the table under a handle so it can be found without a global; the pop leaves only the
    // caller's value.
    const int table = toluafix_ref_table(L, -1, 0);
    lua_pop(L, 1);
    engine->SaveStackTop();
    // The answer is the new stack top: the one caller's value plus two pushed values.
    EXPECT_EQ(engine->PushMemberInTableHandle(table, "StateUpdate"), 3);
    // dt 2.0 is appended as 2, giving member2;.
    EXPECT_EQ(engine->CallFunctionInStackTop("Sys:GameStateExcute", "d", 2.0), 0);
    engine->RestoreStackTop();
    EXPECT_EQ(lua_gettop(L), 1);

    // A dead handler: nothing is pushed, and the call then finds no function.
    engine->removeScriptHandler(handler);
    engine->SaveStackTop();
    EXPECT_FALSE(engine->pushFunction(handler));
    // With nothing pushed, the stack top is the caller's string, so the call answers 1.
    EXPECT_EQ(engine->CallFunctionInStackTop("Sys:Dead", "d", 1.0), 1);
    engine->RestoreStackTop();
    // Exactly one report names the stale ref id.
    EXPECT_EQ(Errors("function refid '" + std::to_string(handler) + "' does not reference").size(), 1u);
    EXPECT_EQ(Eval("calls"), "a0.5;member2;");
    EXPECT_EQ(lua_gettop(L), 1);
    EXPECT_STREQ(lua_tostring(L, 1), "caller's value");

    engine->RemoveTableHandle(table);
    // A removed handle still pushes two values, both nil, and still answers a top of 3.
    EXPECT_EQ(engine->PushMemberInTableHandle(table, "StateUpdate"), 3);
    EXPECT_TRUE(lua_isnil(L, -1) && lua_isnil(L, -2));
    lua_settop(L, 0);
}

TEST_F(LuaCallTest, CallFunctionDirectlyKnowsThePlainLettersOnly) {
    int count = 0;
    char text[16] = "";
    // many returns 1, 2 and three. >is reads the first into an int and the string 2 into text; the
    // third result has no target.
    EXPECT_EQ(engine->CallFunctionDirectly("many", ">is", &count, text), 0);
    EXPECT_EQ(count, 1);
    EXPECT_STREQ(text, "2");

    // o is unknown to this path: it is reported and consumes no argument, so 4 goes to i and x to
    // s. CallGlobalFunctionAdv, by contrast, accepts o.
    EXPECT_EQ(engine->CallFunctionDirectly("echo", "ois", 4, "x"), 0);
    EXPECT_EQ(Eval("seen"), "n:4 s:\"x\"");
    EXPECT_EQ(Errors(), std::vector<std::string>{"CallFunction[echo] args_fmt error: ois"});

    log.Clear();
    // A missing global answers 1, as on the global call.
    EXPECT_EQ(engine->CallFunctionDirectly("missing", "i", 1), 1);
    EXPECT_EQ(Errors(), std::vector<std::string>{"CallFunctionDirectly Failed! FuncName:missing is not exist!"});

    log.Clear();
    // A raise answers -1 with three reports, but the last line words the function's name
    // differently from the global call.
    EXPECT_EQ(engine->CallFunctionDirectly("boom", ""), -1);
    ASSERT_EQ(Errors().size(), 3u);
    EXPECT_EQ(Errors()[2], "Call Function[boom] Error.");
    EXPECT_EQ(lua_gettop(L), 0);
}

TEST_F(LuaCallTest, PCallFunctionLeavesResultsOrTheError) {
    lua_getglobal(L, "echo");
    lua_pushinteger(L, 4);
    lua_pushinteger(L, 5);
    // Two arguments and two results: echo's 4 and 5 take the place of the function and its
    // arguments.
    EXPECT_EQ(engine->PCallFunction(2, 2), 0);
    ASSERT_EQ(lua_gettop(L), 2);
    EXPECT_EQ(lua_tointeger(L, 1) + lua_tointeger(L, 2), 9);
    lua_settop(L, 0);

    lua_getglobal(L, "boom");
    // A raise answers nonzero and leaves one value where the function was.
    EXPECT_NE(engine->PCallFunction(0, 1), 0);
    EXPECT_EQ(lua_gettop(L), 1) << "the error value (nil: the handler returns nothing)";
    EXPECT_EQ(Errors().size(), 2u) << "text and traceback";
    lua_settop(L, 0);

    lua_pushinteger(L, 1);
    // The integer is no function, so both calls answer 1 and leave the one value in place, even
    // when nargs 3 is more than the stack holds.
    EXPECT_EQ(engine->PCallFunction(0, 0), 1);
    EXPECT_EQ(engine->PCallFunction(3, 0), 1);
    EXPECT_EQ(Errors("CCLuaEngine::PCallFunction Failed! Stack top is not function!").size(), 2u);
    EXPECT_EQ(lua_gettop(L), 1);
    lua_settop(L, 0);
}

TEST_F(LuaCallTest, VariablePathsReadAndWrite) {
    // Path letters before '>' pick each step, s a string key and i an integer index, starting from
    // a global; the letter after '>' is the target's type.
    Run("ConfigText = {fps = '12', name = 'kite', list = {'a', 'b'}, deep = {x = {y = 2.5}}}");
    struct Case {
        const char* label;
        std::function<int(CCLuaEngine*)> call;
        int answer;
        const char* expression;  // checked afterwards when set
        const char* expected;
    };
    // Starts at -1 so that reading 12 shows a write.
    int fps = -1;
    unsigned deepI = 0;
    double deepD = 0;
    char text[32] = "";
    char bytes[4] = "";
    // Capacity starts at the buffer size, 4.
    unsigned capacity = sizeof bytes;
    // Reads answer 0 on success and 1 when a step fails, as in the three-level row: deep.x is a
    // table, so no d can be read from it.
    const Case cases[] = {
        {"numeric string", [&](CCLuaEngine* e) { return e->getLuaVariable("ss>i", "ConfigText", "fps", &fps); }, 0, nullptr, nullptr},
        {"integer key", [&](CCLuaEngine* e) { return e->getLuaVariable("ssi>s", "ConfigText", "list", 2, text); }, 0, nullptr, nullptr},
        {"three levels", [&](CCLuaEngine* e) { return e->getLuaVariable("sss>d", "ConfigText", "deep", "x", &deepD); }, 1, nullptr, nullptr},
        {"four levels", [&](CCLuaEngine* e) { return e->getLuaVariable("ssss>I", "ConfigText", "deep", "x", "y", &deepI); }, 0, nullptr, nullptr},
        {"bounded text", [&](CCLuaEngine* e) { return e->getLuaVariable("ss>s#", "ConfigText", "name", bytes, &capacity); }, 0, nullptr, nullptr},
        {"s> sets a global", [](CCLuaEngine* e) { return e->setLuaVariable("s>s", "Title", "hello"); }, 0, "Title", "hello"},
        {"a number becomes a table", [](CCLuaEngine* e) {
             // Status starts as a number; the set below replaces it with a table holding NowTime.
             e->executeString("Status = 5");
             return e->setLuaVariable("ss>d", "Status", "NowTime", 12.5);
         }, 0, "Status.NowTime", "12.5"},
        {"missing steps become tables", [](CCLuaEngine* e) { return e->setLuaVariable("ssi>i", "Fresh", "list", 3, 9); }, 0, "Fresh.list[3]", "9"},
        {"bytes", [](CCLuaEngine* e) { return e->setLuaVariable("ss>s#", "Fresh", "raw", "a\0b", 3); }, 0, "#Fresh.raw", "3"},
        {"64-bit", [](CCLuaEngine* e) { return e->setLuaVariable("ss>L", "Fresh", "big", uint64_t{1} << 40); }, 0, "Fresh.big", "1099511627776"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(c.call(engine), c.answer);
        if (c.expression) {
            EXPECT_EQ(Eval(c.expression), c.expected);
        }
        EXPECT_EQ(lua_gettop(L), 0);
    }
    EXPECT_EQ(fps, 12);
    EXPECT_STREQ(text, "b");
    EXPECT_EQ(deepD, 0) << "x is a table, not a number";
    EXPECT_EQ(deepI, 2u);
    // kite into 4 bytes keeps 4 - 1 = 3 letters plus a terminator, and capacity is set to the 3
    // copied.
    EXPECT_STREQ(bytes, "kit");
    EXPECT_EQ(capacity, 3u);
}

TEST_F(LuaCallTest, MalformedPathsAreReportedAndWriteNothing) {
    // Strict raises from both metamethods, so reading or writing any key it lacks fails inside
    // Lua.
    Run("Config = {name = 'kite', n = 3} "
        "Strict = setmetatable({}, {__index = function() error('no such key') end, "
        "                           __newindex = function() error('read only') end})");
    // 77 marks the target as never written by any row.
    int target = 77;
    struct Case {
        const char* label;
        std::function<int(CCLuaEngine*)> call;
        int level;
        const char* report;
    };
    // Every row answers 1 and logs exactly one line. Get faults log at info level; set faults, and
    // a metamethod raising on get, log at error level.
    const Case cases[] = {
        {"no ConfigTable", [&](CCLuaEngine* e) { return e->getLuaVariable("ss>i", "ConfigTable", "fps", &target); }, kLogInfo, "GetGlobal Format Error![ss>i]"},
        {"text for a number", [&](CCLuaEngine* e) { return e->getLuaVariable("ss>i", "Config", "name", &target); }, kLogInfo, "GetGlobal/GetGlobal Format Error![ss>i]"},
        {"number is a string", [&](CCLuaEngine* e) {
             char text[8];
             return e->getLuaVariable("s>s", "Config", text);
         }, kLogInfo, "GetGlobal Format Error![s>s]"},
        {"first letter", [&](CCLuaEngine* e) { return e->getLuaVariable("i>i", 1, &target); }, kLogInfo, "GetGlobal Format Error![i>i]"},
        {"no value letter", [&](CCLuaEngine* e) { return e->getLuaVariable("ss", "Config", "n"); }, kLogInfo, "GetGlobal Format Error![ss]"},
        {"boolean letter", [&](CCLuaEngine* e) { return e->getLuaVariable("ss>b", "Config", "n", &target); }, kLogInfo, "GetGlobal Format Error![ss>b]"},
        {"metamethod raises", [&](CCLuaEngine* e) { return e->getLuaVariable("ss>i", "Strict", "x", &target); }, kLogError, "no such key"},
        {"set: no boolean letter", [](CCLuaEngine* e) { return e->setLuaVariable("ss>b", "Made", "x", 1); }, kLogError, "SetGlobal Format Error![ss>b]"},
        {"set: no arrow", [](CCLuaEngine* e) { return e->setLuaVariable("ssi", "Made", "x", 1); }, kLogError, "SetGlobal Format Error![ssi]"},
        {"set: key letter", [](CCLuaEngine* e) { return e->setLuaVariable("sd>i", "Made", 1.0, 1); }, kLogError, "SetGlobal Format Error![sd>i]"},
        {"set: null text", [](CCLuaEngine* e) { return e->setLuaVariable("s>s", "Made", nullptr); }, kLogError, "SetGlobal Format Error![s>s]"},
        {"set: metamethod raises", [](CCLuaEngine* e) { return e->setLuaVariable("ss>i", "Strict", "x", 1); }, kLogError, "read only"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        log.Clear();
        // The first path step must be a string, and b is no target in either direction. A d key
        // letter and a null text are refused by set.
        EXPECT_EQ(c.call(engine), 1);
        // Lines filters the captured log by level and text.
        EXPECT_EQ(Lines(c.level, c.report).size(), 1u);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // No failing read wrote the target.
    EXPECT_EQ(target, 77);
    // Failed sets leave no partly built path: Made, the first step of five rows, was never
    // created.
    EXPECT_EQ(Eval("Made"), "nil");
    // A null format answers 1 for both directions.
    EXPECT_EQ(engine->getLuaVariable(nullptr), 1);
    EXPECT_EQ(engine->setLuaVariable(nullptr), 1);
}

}  // namespace
}  // namespace kite
