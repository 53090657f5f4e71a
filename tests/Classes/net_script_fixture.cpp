/*
 * Gives the net-script tests their own Lua engine, installed as the process's default engine, plus
 * a TestNet table over the shared net manager and byte helpers for building and reading messages.
 * SetUp points the data folder at a scratch directory, creates the cache folder, starts the
 * engine, registers TestNet and defines Show. Run and Eval restore the Lua stack top after every
 * chunk, so repeated calls never grow the stack. PumpUntil drives the manager from Lua, calling
 * TestNet.Update in a loop until a Lua condition evaluates to "true".
 */
#include "tests/Classes/net_script_fixture.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "Classes/Net/NetWorkScriptExporter.h"
#include "Classes/Network/CCNetManager.h"
#include "kite/CCDirector.h"
#include "kite/platform/linux/CCApplication.h"
#include "tests/support/test_application.h"

namespace kite {
namespace test {

namespace {

// Opens the engine's slot for the process's default engine.
class DefaultEngineSlot : public CCLuaEngine {
public:
    // Assigning through a derived class reaches the engine's default-engine slot from outside
    // CCLuaEngine.
    static void Set(CCLuaEngine* engine) { m_defaultEngine = engine; }
};

CCNetManager* Manager() { return CCNetManager::sharedNetManager(); }

// The port is argument 2 in both Connect forms; the cast wraps values above 65535.
unsigned short PortArg(lua_State* L) { return static_cast<unsigned short>(luaL_checkinteger(L, 2)); }

int TestNetStart(lua_State*) {
    Manager()->Start();
    return 0;
}
int TestNetUpdate(lua_State*) {
    Manager()->Update();
    return 0;
}
int TestNetStop(lua_State*) {
    Manager()->Stop();
    return 0;
}
int TestNetDeleteMe(lua_State*) {
    CCNetManager::DeleteMe();
    return 0;
}
int TestNetDisconnect(lua_State* L) {
    Manager()->Disconnect(static_cast<unsigned int>(luaL_checknumber(L, 1)));
    return 0;
}
int TestNetConnect(lua_State* L) {
    // The timeout defaults to 3000 when argument 3 is absent or nil, whereas ConnectAsyn requires
    // one.
    const unsigned int timeout = static_cast<unsigned int>(luaL_optinteger(L, 3, 3000));
    const int id = lua_type(L, 1) == LUA_TNUMBER
                       ? Manager()->Connect(static_cast<unsigned int>(lua_tonumber(L, 1)), PortArg(L), timeout)
                       : Manager()->Connect(luaL_checkstring(L, 1), PortArg(L), timeout);
    lua_pushinteger(L, id);
    return 1;
}
int TestNetConnectAsyn(lua_State* L) {
    const unsigned int timeout = static_cast<unsigned int>(luaL_checkinteger(L, 3));
    const int handle = lua_type(L, 1) == LUA_TNUMBER
                           ? Manager()->ConnectAsyn(static_cast<unsigned int>(lua_tonumber(L, 1)), PortArg(L), timeout)
                           : Manager()->ConnectAsyn(luaL_checkstring(L, 1), PortArg(L), timeout);
    lua_pushinteger(L, handle);
    return 1;
}

// The null entry ends the list for luaL_register.
const luaL_Reg kTestNet[] = {
    {"Start", TestNetStart},           {"Connect", TestNetConnect}, {"ConnectAsyn", TestNetConnectAsyn},
    {"Update", TestNetUpdate},         {"Disconnect", TestNetDisconnect}, {"Stop", TestNetStop},
    {"DeleteMe", TestNetDeleteMe},
    {nullptr, nullptr},
};

}  // namespace

// Two hex digits make one byte, high digit first: "A0 ff" gives 0xA0 then 0xFF. Blanks are skipped
// anywhere, even inside a pair, and a trailing odd digit is dropped. The |0x20 folds letters to
// lower case, so case does not matter.
std::string Bytes(const std::string& hex) {
    std::string out;
    unsigned int byte = 0;
    int digits = 0;
    for (char c : hex) {
        if (c == ' ') continue;
        byte = byte * 16 + static_cast<unsigned int>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0'
                                                                                                 : (c | 0x20) - 'a' + 10);
        if (++digits == 2) {
            out += static_cast<char>(byte);
            byte = 0;
            digits = 0;
        }
    }
    return out;
}

std::string Hex(const std::string& bytes) {
    std::string out;
    // Two digits plus the terminator fit in four bytes.
    char pair[4];
    for (unsigned char b : bytes) {
        std::snprintf(pair, sizeof pair, "%02X", b);
        // The blank goes before each pair after the first, so 0x0A, 0xFF gives "0A FF" with no
        // trailing blank.
        if (!out.empty()) out += ' ';
        out += pair;
    }
    return out;
}

// The bytes are copied in the host's byte order; I32(1) gives "01 00 00 00" on a little-endian
// host.
std::string I32(int32_t value) { return std::string(reinterpret_cast<const char*>(&value), 4); }
std::string I16(int16_t value) { return std::string(reinterpret_cast<const char*>(&value), 2); }
// The text is cut to n bytes, then padded with zero bytes: Field("abc", 5) is "abc\0\0" and
// Field("abcdef", 3) is "abc".
std::string Field(const std::string& text, size_t n) {
    std::string field = text.substr(0, n);
    field.resize(n, '\0');
    return field;
}

void RegisterTestNet(lua_State* L) {
    // luaL_register leaves the TestNet table on the stack, and the pop keeps the stack balanced.
    luaL_register(L, "TestNet", kTestNet);
    lua_pop(L, 1);
}

void NetScriptTest::SetUp() {
    // An ASSERT failure returns from SetUp at once, leaving `engine` null for TearDown's check.
    ASSERT_FALSE(data.path().empty());
    test::UseDataFolder(data.path());
    cache = CCApplication::sharedApplication()->getCachePath();
    std::filesystem::create_directories(cache);

    engine = new CCLuaEngine();
    ASSERT_TRUE(engine->init());
    DefaultEngineSlot::Set(engine);
    L = engine->getLuaState();
    RegisterTestNet(L);
    Run(R"(
        function Show(...)
            local t = {}
            for i = 1, select('#', ...) do t[i] = tostring((select(i, ...))) end
            return select('#', ...) .. ":" .. table.concat(t, ",")
        end)");
}

void NetScriptTest::TearDown() {
    CCNetManager::DeleteMe();
    // The null check covers a SetUp that stopped before creating the engine.
    if (engine) {
        engine->Close();
        delete engine;
    }
}

void NetScriptTest::Run(const std::string& chunk) {
    const int top = lua_gettop(L);
    // On failure the error message is on top of the stack; settop then removes it along with any
    // returned values.
    if (luaL_dostring(L, chunk.c_str()) != 0) ADD_FAILURE() << lua_tostring(L, -1) << "\nin: " << chunk;
    lua_settop(L, top);
}

std::string NetScriptTest::Eval(const std::string& expression) {
    const int top = lua_gettop(L);
    // Wrapping the expression in tostring makes nil read "nil"; a syntax error in it fails at load
    // time and takes the error branch.
    const std::string chunk = "return tostring(" + expression + ")";
    std::string text = "<error>";
    if (luaL_loadstring(L, chunk.c_str()) == 0 && lua_pcall(L, 0, 1, 0) == 0) text = lua_tostring(L, -1);
    else text += lua_tostring(L, -1);
    lua_settop(L, top);
    return text;
}

bool NetScriptTest::PumpUntil(const std::string& condition, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        Run("TestNet.Update()");
        // The condition is checked after every Update, including the first, so even a zero timeout
        // gives one full pass.
        if (Eval(condition) == "true") return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

size_t NetScriptTest::ErrorLines(const std::string& needle) const {
    size_t n = 0;
    for (const LogCapture::Line& line : log.Lines())
        n += line.level == kLogError && line.text.find(needle) != std::string::npos;
    return n;
}

std::string NetScriptTest::WrittenHex() {
    // The first g_cur_write_length bytes of g_write_msg are read; the length is cast to size_t and
    // must not be negative.
    return Hex(std::string(g_write_msg, static_cast<size_t>(g_cur_write_length)));
}

}  // namespace test
}  // namespace kite
