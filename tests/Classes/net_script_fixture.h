// NetScriptTest: a real Lua engine installed as the default engine (where the
// message layer finds it), a data folder whose "Caches" is the cache folder,
// the test-only table TestNet over CCNetManager, the log captured, and the
// helpers the script-facing tests share:
//
//   TestNet.Start(), TestNet.Update(), TestNet.Stop(), TestNet.Disconnect(id),
//   TestNet.DeleteMe(),
//   TestNet.Connect(host or address, port[, timeout]) -> net id or -1,
//   TestNet.ConnectAsyn(host or address, port, timeout) -> handle or -1
//
// Show(...) in Lua renders its arguments as "count:v1,v2,...", so one string
// compares both how many values a function returned and what they were.
//
// TearDown destroys the net manager (and with it the network manager) before
// the engine. Bytes in messages are written and compared as hex text.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "lua.hpp"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {

// "0A FF" -> the two bytes; blanks are ignored.
std::string Bytes(const std::string& hex);
// The bytes as upper-case hex pairs joined by blanks.
std::string Hex(const std::string& bytes);
// Little-endian encodings for building messages.
std::string I32(int32_t value);
std::string I16(int16_t value);
// An n-byte field holding text, zero-filled.
std::string Field(const std::string& text, size_t n);

void RegisterTestNet(lua_State* L);

class NetScriptTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Runs a chunk and expects it to succeed.
    void Run(const std::string& chunk);
    // tostring of the expression's first value, or "<error>..." with the error.
    std::string Eval(const std::string& expression);
    // Calls TestNet.Update until the Lua condition holds; false after timeoutMs.
    bool PumpUntil(const std::string& condition, int timeoutMs = 5000);
    // Log lines of level 1 containing the text.
    size_t ErrorLines(const std::string& needle) const;
    // The write buffer's fields so far, as hex.
    static std::string WrittenHex();

    ScratchDir data;
    std::string cache;  // data/Caches, made by SetUp
    CCLuaEngine* engine = nullptr;
    lua_State* L = nullptr;
    LogCapture log;
};

}  // namespace test
}  // namespace kite
