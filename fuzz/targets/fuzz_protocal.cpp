// The scripts' message reader `Protocal`: a received payload in the read
// buffer, read from Lua with a format a game handler would use, as the
// protocol analyser hands it to OnNetRecv. Seeds: payloads written by
// Protocal's own writer. Property: the values read, written again with the
// same format and read back, come out equal (NaN stays NaN).
#include "Classes/Net/NetWorkScriptExporter.h"
#include "fuzz/fuzz_target.h"

namespace {

const char* const kFormats[] = {"iIhHcC", "lLfd", "s16is8", "s1s2s3", "dddd", "Cs32Hs4l"};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

const char kChunks[] = R"(
function ReadAndWrite(fmt)
    local a = {Protocal.ReadFmt(fmt)}
    Protocal.WriteBegin(7)
    Protocal.WriteFmt(fmt, unpack(a, 1, #a))
    return a
end
function ReadAgain(fmt, a)
    local b = {Protocal.ReadFmt(fmt)}
    if #a ~= #b then return false end
    for i = 1, #a do
        if a[i] ~= b[i] and (a[i] == a[i] or b[i] == b[i]) then return false end
    end
    return true
end
function WriteSeed(fmt, ...)
    Protocal.WriteBegin(1)
    Protocal.WriteFmt(fmt, ...)
end
)";

lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        NetWorkScriptExporter::Init(s);
        if (luaL_dostring(s, kChunks) != 0) {
            std::fprintf(stderr, "fuzz_protocal: %s\n", lua_tostring(s, -1));
            std::abort();
        }
        return s;
    }();
    return L;
}

std::string Seed(int format, const char* values) {
    lua_State* L = State();
    const std::string chunk = std::string("WriteSeed('") + kFormats[format] + "', " + values + ")";
    if (luaL_dostring(L, chunk.c_str()) != 0) std::abort();
    lua_settop(L, 0);
    return std::string(1, static_cast<char>(format)) + std::string(g_write_msg, static_cast<size_t>(g_cur_write_length));
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("ints", Seed(0, "-1, 4000000000, -300, 65535, -128, 255"));
    seeds.Add("wide", Seed(1, "-2^40, 2^52, 1.5, -0.1"));
    seeds.Add("strings", Seed(2, "'hero of the north', 42, 'short'"));
    seeds.Add("tiny-strings", Seed(3, "'a', 'bc', 'def'"));
    seeds.Add("mixed", Seed(5, "9, 'name', 2, 'ab', -5"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    lua_State* L = State();
    kite::fuzz::FuzzInput in(data, size);
    const char* format = kFormats[in.Byte() % kFormatCount];
    const std::string payload = in.Rest();
    if (payload.size() > static_cast<size_t>(MAX_MSG_LENGTH)) return 0;
    NetWorkScriptExporter::SetReadMessage(3, payload.data(), static_cast<int32_t>(payload.size()));

    lua_settop(L, 0);
    lua_getglobal(L, "ReadAndWrite");
    lua_pushstring(L, format);
    KITE_FUZZ_CHECK(lua_pcall(L, 1, 1, 0) == 0);
    const std::string written(g_write_msg, static_cast<size_t>(g_cur_write_length));
    NetWorkScriptExporter::SetReadMessage(3, written.data(), static_cast<int32_t>(written.size()));
    lua_getglobal(L, "ReadAgain");
    lua_pushstring(L, format);
    lua_pushvalue(L, 1);
    KITE_FUZZ_CHECK(lua_pcall(L, 2, 1, 0) == 0);
    KITE_FUZZ_CHECK(lua_toboolean(L, -1));
    lua_settop(L, 0);
    return 0;
}
