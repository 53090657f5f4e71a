// The field-registry codec over a received message: the message (a type word
// and its payload) is read by the layout registered for its type into a
// table, as the scripts' handlers get it, and field by field with a format a
// script would use. Seeds: messages written by the codec's own writer.
// Property: the values read by a format, written again with it and read
// back, come out equal.
#include <cmath>

#include "Classes/Net/MsgHandler.h"
#include "fuzz/fuzz_target.h"

namespace {

// Layouts a game registers: plain fields, strings in fixed fields, a counted
// list of records, one per type.
const char* const kLayouts[][4] = {
    {"hp__i", "mp__H", "name__s16", nullptr},
    {"items__T__id@I##name@s8##n@c", "gold__I", nullptr, nullptr},
    {"x__f", "y__f", "flags__C", "level__h"},
};
const char* const kFormats[] = {"iHs16", "IcCs8", "ffCh", "s1s2s3", "iiiiiiii", "hHcCfIis32"};
constexpr int kFormatCount = sizeof kFormats / sizeof kFormats[0];

lua_State* State() {
    static lua_State* L = [] {
        lua_State* s = luaL_newstate();
        luaL_openlibs(s);
        return s;
    }();
    return L;
}

MsgHandler& Codec() {
    static MsgHandler* codec = [] {
        auto* c = new MsgHandler();
        lua_State* L = State();
        for (uint32_t type = 0; type < 3; ++type) {
            lua_settop(L, 0);
            lua_pushnumber(L, type + 1);
            lua_newtable(L);
            for (int k = 0; k < 4 && kLayouts[type][k] != nullptr; ++k) {
                lua_pushstring(L, kLayouts[type][k]);
                lua_rawseti(L, 2, k + 1);
            }
            c->RegisterProtocalMsg(L);
        }
        lua_settop(L, 0);
        return c;
    }();
    return *codec;
}

std::string Sent(MsgHandler& codec) {
    const char* data = nullptr;
    int len = 0;
    codec.GetToSend(&data, &len);
    return std::string(data, static_cast<size_t>(len));
}

// A message of `type` written with the format from the values of a Lua list.
std::string Written(uint32_t type, const char* format, const char* values) {
    MsgHandler& codec = Codec();
    lua_State* L = State();
    lua_settop(L, 0);
    codec.WriteBegin(L);
    lua_pushnumber(L, type);
    codec.WriteHeader(L);
    lua_settop(L, 0);
    lua_pushstring(L, format);
    luaL_loadstring(L, (std::string("return ") + values).c_str());
    lua_call(L, 0, LUA_MULTRET);
    codec.WriteFMT(L);
    lua_settop(L, 0);
    return Sent(codec);
}

bool SameValue(lua_State* L, int a, int b) {
    if (lua_type(L, a) == LUA_TNUMBER && lua_type(L, b) == LUA_TNUMBER &&
        std::isnan(lua_tonumber(L, a)) && std::isnan(lua_tonumber(L, b)))
        return true;
    return lua_rawequal(L, a, b) != 0;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    // Choice byte, then the message.
    seeds.Add("hero", std::string(1, '\0') + Written(1, "iHs16", "-7, 300, 'hero'"));
    seeds.Add("items", std::string(1, '\0') + Written(2, "IIcs8cI", "2, 11, 'sword', 1, 'shield', 2, 900"));
    seeds.Add("floats", std::string(1, '\2') + Written(3, "ffCh", "1.5, -0.25, 255, -2"));
    seeds.Add("strings", std::string(1, '\3') + Written(9, "s1s2s3", "'a', 'bc', 'def'"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    MsgHandler& codec = Codec();
    lua_State* L = State();
    kite::fuzz::FuzzInput in(data, size);
    const char* format = kFormats[in.Byte() % kFormatCount];
    const std::string message = in.Rest();

    // As the protocol analyser hands a message to the scripts.
    codec.SetRecvMsg(message.data(), static_cast<int>(message.size()));
    lua_settop(L, 0);
    lua_pushnumber(L, codec.GetRecvType());
    codec.ReadProtocalMsg(L);
    lua_settop(L, 0);

    // Field by field.
    codec.SetRecvMsg(message.data(), static_cast<int>(message.size()));
    lua_settop(L, 0);
    lua_pushstring(L, format);
    const int read = codec.ReadFMT(L);
    if (codec.ReadResult()) {
        // The values, kept in a list while the stack is reused.
        lua_createtable(L, read, 0);
        for (int k = 0; k < read; ++k) {
            lua_pushvalue(L, 2 + k);
            lua_rawseti(L, -2, k + 1);
        }
        const int kept = luaL_ref(L, LUA_REGISTRYINDEX);

        lua_settop(L, 0);
        codec.WriteBegin(L);
        lua_pushstring(L, format);
        lua_rawgeti(L, LUA_REGISTRYINDEX, kept);
        for (int k = 0; k < read; ++k) lua_rawgeti(L, 2, k + 1);
        lua_remove(L, 2);
        codec.WriteFMT(L);
        KITE_FUZZ_CHECK(lua_toboolean(L, -1));

        // The received type word, then what was written.
        const std::string again = message.substr(0, 4) + Sent(codec).substr(4);
        codec.SetRecvMsg(again.data(), static_cast<int>(again.size()));
        lua_settop(L, 0);
        lua_pushstring(L, format);
        KITE_FUZZ_CHECK(codec.ReadFMT(L) == read && codec.ReadResult());
        lua_rawgeti(L, LUA_REGISTRYINDEX, kept);
        for (int k = 0; k < read; ++k) {
            lua_rawgeti(L, read + 2, k + 1);
            KITE_FUZZ_CHECK(SameValue(L, -1, 2 + k));
            lua_pop(L, 1);
        }
        luaL_unref(L, LUA_REGISTRYINDEX, kept);
    }
    lua_settop(L, 0);
    return 0;
}
