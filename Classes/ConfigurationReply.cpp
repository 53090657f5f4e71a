// The configuration reply run apart from the game (see the header).
#include "Classes/ConfigurationReply.h"

#include <cstdlib>
#include <cstring>

namespace kite {

namespace {

// Bounds of a reply's run: far above what a table of addresses needs.
constexpr int kReplyInstructionLimit = 1000000;
// 8u << 20 is 8,388,608 bytes, the cap that ReplyAlloc holds the reply's whole state to.
constexpr size_t kReplyMemoryLimit = 8u << 20;
constexpr int kReplyDepthLimit = 8;
constexpr int kReplyEntryLimit = 4096;

struct ReplyMemory {
    size_t used = 0;
};

// Lua allocator: used sums the sizes of the live blocks of the reply's state.
void* ReplyAlloc(void* ud, void* block, size_t oldSize, size_t newSize) {
    auto* memory = static_cast<ReplyMemory*>(ud);
    if (newSize == 0) {
        memory->used -= oldSize;
        std::free(block);
        return nullptr;
    }
    // Refusing returns null, which Lua turns into a memory error in the chunk; for example, with
    // 8,388,000 used, growing a 100-byte block to 1,000 would reach 8,388,900 and is refused.
    if (memory->used - oldSize + newSize > kReplyMemoryLimit) return nullptr;
    void* grown = std::realloc(block, newSize);
    // A failed realloc keeps the old block, so the total stays as it was.
    if (grown) memory->used = memory->used - oldSize + newSize;
    return grown;
}

// Count hook: raising an error here ends the pcall in RunConfigurationReply with this message.
void ReplyTooLong(lua_State* L, lua_Debug*) { luaL_error(L, "runs past %d instructions", kReplyInstructionLimit); }

// Copies the table at `from`'s top into a new table on `to`'s top: string and
// number keys, string, number, boolean and table values. False with *why
// set for anything else (a function, deeper nesting, too many entries).
bool CopyPlainTable(lua_State* from, lua_State* to, int depth, int& entries, std::string* why) {
    // The top table is depth 0, so tables down to depth 8 are copied and one at depth 9 fails.
    if (depth > kReplyDepthLimit) {
        *why = "MobileTable nests deeper than " + std::to_string(kReplyDepthLimit);
        return false;
    }
    if (!lua_checkstack(to, 4) || !lua_checkstack(from, 4)) {
        *why = "no stack";
        return false;
    }
    lua_newtable(to);
    lua_pushnil(from);
    while (lua_next(from, -2)) {
        // entries is shared through the recursion, so the limit counts the whole tree, not one
        // table.
        if (++entries > kReplyEntryLimit) {
            *why = "MobileTable holds more than " + std::to_string(kReplyEntryLimit) + " entries";
            // Pops key and value; the partial copy left on to is dropped by
            // RunConfigurationReply's lua_settop on the game's stack.
            lua_pop(from, 2);
            return false;
        }
        const int keyType = lua_type(from, -2);
        if (keyType == LUA_TSTRING) {
            size_t length = 0;
            // Read only after the type check: lua_tolstring on a number key would convert it in
            // place and upset lua_next.
            const char* key = lua_tolstring(from, -2, &length);
            lua_pushlstring(to, key, length);
        } else if (keyType == LUA_TNUMBER) {
            lua_pushnumber(to, lua_tonumber(from, -2));
        } else {
            *why = std::string("MobileTable has a key of type ") + lua_typename(from, keyType);
            lua_pop(from, 2);
            return false;
        }
        switch (lua_type(from, -1)) {
            case LUA_TSTRING: {
                size_t length = 0;
                const char* text = lua_tolstring(from, -1, &length);
                lua_pushlstring(to, text, length);
                break;
            }
            case LUA_TNUMBER: lua_pushnumber(to, lua_tonumber(from, -1)); break;
            case LUA_TBOOLEAN: lua_pushboolean(to, lua_toboolean(from, -1)); break;
            case LUA_TTABLE:
                if (!CopyPlainTable(from, to, depth + 1, entries, why)) {
                    lua_pop(to, 1);
                    lua_pop(from, 2);
                    return false;
                }
                break;
            default:
                *why = std::string("MobileTable holds a ") + lua_typename(from, lua_type(from, -1));
                lua_pop(to, 1);
                lua_pop(from, 2);
                return false;
        }
        lua_rawset(to, -3);
        // Pops only the value; the key stays for the next lua_next.
        lua_pop(from, 1);
    }
    return true;
}

}  // namespace

bool RunConfigurationReply(lua_State* game, const unsigned char* data, size_t length, std::string* why) {
    // A precompiled chunk can do what no source can: only text is run.
    if (length > 0 && data[0] == '\x1b') {
        *why = "the reply is a precompiled chunk";
        return false;
    }
    ReplyMemory memory;
    // No library is opened, so the globals table starts empty and any global found later was set
    // by the chunk.
    lua_State* L = lua_newstate(ReplyAlloc, &memory);
    if (!L) {
        *why = "no state to run it in";
        return false;
    }
    lua_sethook(L, ReplyTooLong, LUA_MASKCOUNT, kReplyInstructionLimit);
    // An empty reply gets a pointer to an empty literal instead of data; load and run errors both
    // leave their message on top.
    bool ok = luaL_loadbuffer(L, reinterpret_cast<const char*>(length ? data : reinterpret_cast<const unsigned char*>("")),
                              length, "MobileTable ") == 0 &&
              lua_pcall(L, 0, 0, 0) == 0;
    if (!ok) *why = lua_isstring(L, -1) ? lua_tostring(L, -1) : "it raised a value that is not text";
    lua_sethook(L, nullptr, 0, 0);
    lua_settop(L, 0);
    bool found = false;
    if (ok) {
        lua_pushnil(L);
        // The walk stops at the first global other than a table named MobileTable.
        while (ok && lua_next(L, LUA_GLOBALSINDEX)) {
            const bool mobile = lua_type(L, -2) == LUA_TSTRING && std::strcmp(lua_tostring(L, -2), "MobileTable") == 0;
            if (!mobile) {
                *why = std::string("it sets the global ") +
                       (lua_type(L, -2) == LUA_TSTRING ? lua_tostring(L, -2) : lua_typename(L, lua_type(L, -2)));
                ok = false;
            } else if (!lua_istable(L, -1)) {
                *why = "its MobileTable is not a table";
                ok = false;
            } else {
                found = true;
            }
            // On success only the value is popped so lua_next can go on; on failure the walk ends,
            // so the key goes too.
            lua_pop(L, ok ? 1 : 2);
        }
        if (ok && !found) {
            *why = "it defines no MobileTable";
            ok = false;
        }
    }
    if (ok) {
        const int top = lua_gettop(game);
        lua_getglobal(L, "MobileTable");
        int entries = 0;
        ok = CopyPlainTable(L, game, 0, entries, why);
        if (ok) lua_setglobal(game, "MobileTable");
        // Restores the game's stack on both paths, so a failed copy leaves nothing behind there.
        lua_settop(game, top);
    }
    lua_close(L);
    return ok;
}

}  // namespace kite
