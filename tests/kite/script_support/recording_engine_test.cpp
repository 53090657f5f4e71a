// The recording engine stands in for the Lua engine in the tests of every
// subsystem that calls scripts; its format decoding must read the variable
// arguments exactly as the letters say, or those tests read garbage.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "kite/cocoa/CCObject.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace {

using test::RecordingScriptEngine;
using test::ScriptArg;

TEST(RecordingEngineTest, DecodesEveryArgumentLetter) {
    RecordingScriptEngine engine;
    CCObject object;
    int nodeStandIn = 0;
    CCScriptTypedObject typed{"CCPoint", &object};
    // No terminator and a zero in the middle, so only the length 3 given after s# can bound it;
    // the expected text keeps all three bytes.
    const char bytes[] = {'a', 0, 'b'};

    // Save, push, call, restore is the bracket that Balanced checks; the breach cases below show
    // that leaving out any part counts against it.
    engine.SaveStackTop();
    engine.pushFunction(9);
    // The varargs carry each letter's C type in turn, and the expected list shows how each is
    // stored: b turns the int 5 into true, l and L keep values past 32 bits, n and o both become
    // plain pointers, and there are twelve values for eleven letters because s# takes a pointer
    // and a length.
    engine.CallFunctionInStackTop("all", "bdiIlLss#nou", 5, 2.5, -3, 4000000000u,
                                  int64_t{-5000000000}, uint64_t{6000000000}, "text", bytes, 3,
                                  static_cast<void*>(&nodeStandIn), &object, &typed);
    engine.RestoreStackTop();

    const auto calls = engine.CallsTo("CallFunctionInStackTop");
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "all");
    // u yields the type name together with the object the typed wrapper points to, not the
    // wrapper's own address.
    EXPECT_EQ(calls[0].args, (std::vector<ScriptArg>{
                                 ScriptArg::Bool(true),
                                 ScriptArg::Double(2.5),
                                 ScriptArg::Int(-3),
                                 ScriptArg::UInt(4000000000u),
                                 ScriptArg::Int(-5000000000),
                                 ScriptArg::UInt(6000000000u),
                                 ScriptArg::Text("text"),
                                 ScriptArg::Text(std::string("a\0b", 3)),
                                 ScriptArg::Pointer(&nodeStandIn),
                                 ScriptArg::Pointer(&object),
                                 ScriptArg::Typed("CCPoint", &object),
                             }));
    EXPECT_TRUE(engine.Balanced()) << engine.Problems();
}

TEST(RecordingEngineTest, AcceleratorFormatKeepsItsDoublesApart) {
    RecordingScriptEngine engine;
    engine.SaveStackTop();
    engine.pushFunction(1);
    // Four doubles in a row after a null pointer; each d must come back as its own value, in
    // order.
    engine.CallFunctionInStackTop("CCLuaEngine::executeAccelerometerEvent", "ndddd", nullptr, 0.5,
                                  -1.0, 9.75, 123.0);
    engine.RestoreStackTop();
    EXPECT_EQ(engine.CallsTo("CallFunctionInStackTop")[0].args,
              (std::vector<ScriptArg>{ScriptArg::Pointer(nullptr), ScriptArg::Double(0.5),
                                      ScriptArg::Double(-1.0), ScriptArg::Double(9.75),
                                      ScriptArg::Double(123.0)}));
}

TEST(RecordingEngineTest, WritesConfiguredResultsThroughTheTargets) {
    RecordingScriptEngine engine;
    // These are the values the call hands back, matched in order to the targets after the '>'.
    engine.SetResults({ScriptArg::Int(7), ScriptArg::Double(1.5), ScriptArg::Text("long text")});
    int i = 0;
    double d = 0;
    char buffer[5];
    unsigned int capacity = sizeof buffer;
    // Letters before '>' are arguments and those after are targets: i and d write through their
    // pointers, and s# copies "long text" into the 5-byte buffer as 4 characters plus the
    // terminator, then sets capacity to the 4 written.
    EXPECT_EQ(engine.CallGlobalFunctionAdv("Update", "s>ids#", "arg", &i, &d, buffer, &capacity), 0);
    EXPECT_EQ(i, 7);
    EXPECT_EQ(d, 1.5);
    EXPECT_STREQ(buffer, "long");
    EXPECT_EQ(capacity, 4u);
    // Only the argument before the '>' is recorded.
    EXPECT_EQ(engine.CallsTo("CallGlobalFunctionAdv")[0].args,
              (std::vector<ScriptArg>{ScriptArg::Text("arg")}));
}

TEST(RecordingEngineTest, ReportsBreachesOfTheCallbackConvention) {
    struct Case {
        const char* name;
        void (*run)(RecordingScriptEngine&);
        bool balanced;
    };
    const Case cases[] = {
        {"the whole sequence",
         [](RecordingScriptEngine& e) {
             e.SaveStackTop();
             e.pushFunction(1);
             e.CallFunctionInStackTop("f", "i", 1);
             e.RestoreStackTop();
         },
         true},
        {"save never restored", [](RecordingScriptEngine& e) { e.SaveStackTop(); }, false},
        {"restore without save", [](RecordingScriptEngine& e) { e.RestoreStackTop(); }, false},
        {"nested save",
         [](RecordingScriptEngine& e) {
             // Two saves with one restore leave a save open.
             e.SaveStackTop();
             e.SaveStackTop();
             e.RestoreStackTop();
         },
         false},
        {"call outside the bracket",
         [](RecordingScriptEngine& e) { e.CallFunctionInStackTop("f", ""); }, false},
        {"unknown letter",
         [](RecordingScriptEngine& e) {
             e.SaveStackTop();
             e.pushFunction(1);
             // An unknown letter makes the call a breach even inside a complete bracket.
             e.CallFunctionInStackTop("f", "ixs", 1, "still second");
             e.RestoreStackTop();
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh engine for each case, so a problem from one case cannot carry into the next.
        RecordingScriptEngine engine;
        c.run(engine);
        EXPECT_EQ(engine.Balanced(), c.balanced) << engine.Problems();
    }
}

TEST(RecordingEngineTest, CallAfterAFailedPushAnswersOne) {
    RecordingScriptEngine engine;
    // SetAnswer fixes what a named call returns; the push fails, and the call, though set to
    // answer 0, must answer 1 because nothing was pushed.
    engine.SetAnswer("pushFunction", 0);
    engine.SetAnswer("CallFunctionInStackTop", 0);
    engine.SaveStackTop();
    EXPECT_FALSE(engine.pushFunction(3));
    EXPECT_EQ(engine.CallFunctionInStackTop("f", ""), 1);
    engine.RestoreStackTop();
}

}  // namespace
}  // namespace kite
