/*
 * Walks every table, userdata, function and thread that can be reached from the registry of a
 * script state, and returns a text for each one naming what it is and every object that refers to
 * it. A private state B holds six bookkeeping tables in its stack slots 1 to 6. Four of them, one
 * per kind, map an object's address to a parents table of referrer address → how it refers. The
 * other two are a source table for functions and threads and a set of addresses already met.
 * mark_object records one reference and queues each new object on a work list in slot 1 of the
 * script state. snapshot takes objects off that list until it is empty and hands each to the mark_
 * function of its kind, which marks what that object refers to. gen_result then copies B's records
 * into the result in the script state, and B is closed after that.
 */
#include "scripting/lua/lua_helper/LuaSnapshot.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace kite {

namespace {

// Stack slots of the bookkeeping state.
enum : int { kTables = 1, kFunctions = 2, kSources = 3, kThreads = 4, kUserdata = 5, kMarked = 6 };

// A local's text is cut to this, so a long name or source stays one short line.
constexpr size_t kLocalTextSize = 128;

// lua_pushthread answers true only for the main thread, so calling this from a coroutine raises
// the error and nothing is stored under "mainthread".
void luaL_checkversion(lua_State* L) {
    if (!lua_pushthread(L)) luaL_error(L, "Must require in main thread");
    lua_setfield(L, LUA_REGISTRYINDEX, "mainthread");
}

void lua_rawgetp(lua_State* L, int index, const void* p) {
    // A relative index is made absolute before the push shifts the stack: with top 5, index -2
    // becomes 4. Pseudo-indices such as the registry are left as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    lua_pushlightuserdata(L, const_cast<void*>(p));
    lua_rawget(L, index);
}

// Pops the value on top and stores it in the table under the light userdata key p. The key is slid
// below the value because lua_rawset wants the key first and the value last.
void lua_rawsetp(lua_State* L, int index, const void* p) {
    if (index < 0 && index > LUA_REGISTRYINDEX) index = lua_gettop(L) + index + 1;
    lua_pushlightuserdata(L, const_cast<void*>(p));
    lua_insert(L, -2);
    lua_rawset(L, index);
}

void lua_getuservalue(lua_State* L, int index) { lua_getfenv(L, index); }

// The work list is used as a stack, so pending is both its length and the slot of the next object
// to walk, which makes the walk depth-first.
struct Walk {
    lua_State* L;  // the script state
    lua_State* B;  // bookkeeping
    int worklist;  // absolute index in L of the objects met but not yet walked
    int pending;
};

// Answers whether p was met before and marks it if it was not, so each address is queued once. One
// set serves all four kinds.
bool ismarked(Walk& w, const void* p) {
    lua_rawgetp(w.B, kMarked, p);
    const bool marked = !lua_isnil(w.B, -1);
    lua_pop(w.B, 1);
    if (!marked) {
        lua_pushboolean(w.B, 1);
        lua_rawsetp(w.B, kMarked, p);
    }
    return marked;
}

// Notes that `parent` refers to the object on top of L as `text`, and queues
// the object for walking when it is met for the first time. Pops the object.
void mark_object(Walk& w, const void* parent, const std::string& text) {
    lua_State* L = w.L;
    int kind;
    // Only these four kinds are tracked; strings, numbers and every other value are popped here
    // with no record.
    switch (lua_type(L, -1)) {
        case LUA_TTABLE: kind = kTables; break;
        case LUA_TFUNCTION: kind = kFunctions; break;
        case LUA_TUSERDATA: kind = kUserdata; break;
        case LUA_TTHREAD: kind = kThreads; break;
        default: lua_pop(L, 1); return;
    }
    const void* p = lua_topointer(L, -1);
    // When the object was already met, only the new referrer is added. A parents table keeps one
    // text per parent, so a table holding the same object under two keys keeps the text written
    // last.
    if (ismarked(w, p)) {
        // A native function left out after its walk has no entry to add to.
        lua_rawgetp(w.B, kind, p);
        if (lua_istable(w.B, -1)) {
            lua_pushlstring(w.B, text.data(), text.size());
            lua_rawsetp(w.B, -2, parent);
        }
        lua_pop(w.B, 1);
        lua_pop(L, 1);
        return;
    }
    // On the first meeting, a parents table with this one referrer is filed under the object's
    // kind, and the object moves from the top of L into the next work-list slot.
    lua_createtable(w.B, 0, 1);
    lua_pushlstring(w.B, text.data(), text.size());
    lua_rawsetp(w.B, -2, parent);
    lua_rawsetp(w.B, kind, p);
    lua_rawseti(L, w.worklist, ++w.pending);
}

// Gives the text for a table key: a string as it is, a number as "[3]", a boolean or nil in
// brackets, and anything else as "[type:address]".
std::string keystring(lua_State* L, int index) {
    char text[64];
    switch (lua_type(L, index)) {
        case LUA_TSTRING: {
            size_t size = 0;
            const char* s = lua_tolstring(L, index, &size);
            return std::string(s, size);
        }
        case LUA_TNUMBER: std::snprintf(text, sizeof text, "[%lg]", static_cast<double>(lua_tonumber(L, index))); break;
        case LUA_TBOOLEAN: std::snprintf(text, sizeof text, "[%s]", lua_toboolean(L, index) ? "true" : "false"); break;
        case LUA_TNIL: return "[nil]";
        default:
            std::snprintf(text, sizeof text, "[%s:%p]", lua_typename(L, lua_type(L, index)), lua_topointer(L, index));
            break;
    }
    return text;
}

// Walks the table on top of L and pops it. __mode is read raw: a "k" stops keys from being
// followed and a "v" stops values, so weak entries never appear as referrers.
void mark_table(Walk& w) {
    lua_State* L = w.L;
    const void* self = lua_topointer(L, -1);
    bool weakKeys = false;
    bool weakValues = false;
    if (lua_getmetatable(L, -1)) {
        lua_pushliteral(L, "__mode");
        lua_rawget(L, -2);
        if (lua_type(L, -1) == LUA_TSTRING) {
            const char* mode = lua_tostring(L, -1);
            weakKeys = std::strchr(mode, 'k') != nullptr;
            weakValues = std::strchr(mode, 'v') != nullptr;
        }
        lua_pop(L, 1);
        mark_object(w, self, "[metatable]");
    }
    lua_pushnil(L);
    // lua_next leaves the key at -2 and the value at -1. Each copy pushed for mark_object is
    // popped by it, and only the value is popped afterwards, so the key stays for the next step.
    while (lua_next(L, -2) != 0) {
        if (!weakValues) {
            lua_pushvalue(L, -1);
            // With the value's copy on top, the key sits at -3, so a value is described by the key
            // it is stored under.
            mark_object(w, self, keystring(L, -3));
        }
        if (!weakKeys) {
            lua_pushvalue(L, -2);
            mark_object(w, self, "[key]");
        }
        lua_pop(L, 1);
    }
    lua_pop(L, 1);
}

// Follows the metatable and a non-nil uservalue, then pops the userdata.
void mark_userdata(Walk& w) {
    lua_State* L = w.L;
    const void* self = lua_topointer(L, -1);
    if (lua_getmetatable(L, -1)) mark_object(w, self, "[metatable]");
    lua_getuservalue(L, -1);
    if (lua_isnil(L, -1)) lua_pop(L, 1);
    else mark_object(w, self, "[uservalue]");
    lua_pop(L, 1);
}

void mark_function(Walk& w) {
    lua_State* L = w.L;
    const void* self = lua_topointer(L, -1);
    lua_getfenv(L, -1);
    if (lua_istable(L, -1)) mark_object(w, self, "[environment]");
    else lua_pop(L, 1);
    // The loop ends with i one past the last upvalue, so i == 1 means the function has none.
    int i = 1;
    for (;; ++i) {
        const char* name = lua_getupvalue(L, -1, i);
        if (!name) break;
        mark_object(w, self, *name ? name : "[upvalue]");
    }
    // A native function with no upvalues is erased from the function table. It stays in the seen
    // set, so later references to it are dropped.
    if (lua_iscfunction(L, -1)) {
        if (i == 1) {
            lua_pushnil(w.B);
            lua_rawsetp(w.B, kFunctions, self);
        }
        lua_pop(L, 1);
        return;
    }
    lua_Debug ar;
    // The ">" option makes lua_getinfo take the function from the top of L, which pops it. Its
    // "source:line" becomes its description.
    lua_getinfo(L, ">S", &ar);
    char text[LUA_IDSIZE + 32];
    std::snprintf(text, sizeof text, "%s:%d", ar.short_src, ar.linedefined);
    lua_pushstring(w.B, text);
    lua_rawsetp(w.B, kSources, self);
}

// Describes a thread by its call stack, one "source:line " per frame. Each local of each frame is
// followed as a referrer named after the local and its frame.
void mark_thread(Walk& w) {
    lua_State* L = w.L;
    lua_State* thread = lua_tothread(L, -1);
    const void* self = lua_topointer(L, -1);
    std::string description;
    // The walking thread's own level 0 is the snapshot call.
    int level = thread == L ? 1 : 0;
    lua_Debug ar;
    for (; lua_getstack(thread, level, &ar); ++level) {
        lua_getinfo(thread, "Sl", &ar);
        description += ar.short_src;
        if (ar.currentline >= 0) {
            char line[32];
            std::snprintf(line, sizeof line, ":%d ", ar.currentline);
            description += line;
        }
        for (int j = 1;; ++j) {
            // Both stacks are grown before each local; when either cannot grow, the rest of that
            // frame's locals are not followed.
            if (!lua_checkstack(thread, 1) || !lua_checkstack(L, 2)) break;
            const char* name = lua_getlocal(thread, &ar, j);
            if (!name) break;
            // lua_getlocal pushes onto the walked thread, so the value is moved to L, where
            // mark_object expects it. For the walking thread it is already there.
            if (thread != L) lua_xmove(thread, L, 1);
            char text[kLocalTextSize];
            std::snprintf(text, sizeof text, "%s : %s:%d", name, ar.short_src, ar.currentline);
            mark_object(w, self, text);
        }
    }
    lua_pushlstring(w.B, description.data(), description.size());
    lua_rawsetp(w.B, kSources, self);
    lua_pop(L, 1);
}

// Counts the entries with lua_next because these tables are keyed by address and have no array
// part; the counts size the result table.
int count_table(lua_State* B, int index) {
    int n = 0;
    lua_pushnil(B);
    while (lua_next(B, index) != 0) {
        ++n;
        lua_pop(B, 1);
    }
    return n;
}

// Appends one "address : how" line per referrer of the parents table on top of B and leaves that
// table there. The registry's referrer is the null address.
void gen_table_desc(lua_State* B, std::string& out) {
    // parents table on top of B
    lua_pushnil(B);
    while (lua_next(B, -2) != 0) {
        char address[32];
        std::snprintf(address, sizeof address, "%p : ", lua_touserdata(B, -2));
        size_t size = 0;
        const char* how = lua_tolstring(B, -1, &size);
        out += address;
        out.append(how, size);
        out += '\n';
        lua_pop(B, 1);
    }
}

// Copies one kind's records into the result table in L, keyed by the same address. The first line
// is the kind name, or a function's or thread's source, or "cfunction" for a native function with
// upvalues, which has no source.
void pdesc(Walk& w, int result, int kind, const char* typeName) {
    lua_State* B = w.B;
    lua_pushnil(B);
    while (lua_next(B, kind) != 0) {
        const void* p = lua_touserdata(B, -2);
        std::string text;
        if (kind == kFunctions || kind == kThreads) {
            lua_rawgetp(B, kSources, p);
            if (lua_isstring(B, -1)) {
                size_t size = 0;
                const char* s = lua_tolstring(B, -1, &size);
                text.assign(s, size);
            } else {
                text = kind == kFunctions ? "cfunction" : "";
            }
            lua_pop(B, 1);
        } else {
            text = typeName;
        }
        text += '\n';
        gen_table_desc(B, text);
        lua_pushlstring(w.L, text.data(), text.size());
        lua_rawsetp(w.L, result, p);
        lua_pop(B, 1);
    }
}

void gen_result(Walk& w) {
    const int n = count_table(w.B, kTables) + count_table(w.B, kFunctions) + count_table(w.B, kUserdata) +
                  count_table(w.B, kThreads);
    lua_createtable(w.L, 0, n);
    const int result = lua_gettop(w.L);
    pdesc(w, result, kTables, "table");
    pdesc(w, result, kUserdata, "userdata");
    pdesc(w, result, kFunctions, "function");
    pdesc(w, result, kThreads, "thread");
}

int snapshot(lua_State* L) {
    lua_State* B = luaL_newstate();
    if (!B) return luaL_error(L, "snapshot: no memory for the bookkeeping");
    // Dropping the arguments puts the work list in slot 1, as Walk's worklist expects. The six
    // tables made in B fill the slots named by the enum.
    lua_settop(L, 0);
    for (int i = 0; i < 6; ++i) lua_newtable(B);
    lua_newtable(L);
    Walk w{L, B, 1, 0};
    lua_pushvalue(L, LUA_REGISTRYINDEX);
    // The registry is the only root, so every reported object is reachable from it.
    mark_object(w, nullptr, "[registry]");
    while (w.pending > 0) {
        // The last queued object is taken and its slot cleared, so the list holds no reference to
        // objects already walked. Each mark_ function pops the object it is given.
        lua_rawgeti(L, w.worklist, w.pending);
        lua_pushnil(L);
        lua_rawseti(L, w.worklist, w.pending);
        --w.pending;
        switch (lua_type(L, -1)) {
            case LUA_TTABLE: mark_table(w); break;
            case LUA_TFUNCTION: mark_function(w); break;
            case LUA_TUSERDATA: mark_userdata(w); break;
            case LUA_TTHREAD: mark_thread(w); break;
            default: lua_pop(L, 1); break;
        }
    }
    // The result is built in L before B is closed, since its texts are copied out of B.
    gen_result(w);
    lua_close(B);
    return 1;
}

}  // namespace

// luaL_register makes or reuses the global table "memory", adds snapshot to it, and leaves the
// table as the module's one result.
int luaopen_snapshot(lua_State* L) {
    luaL_checkversion(L);
    static const luaL_Reg kFunctions[] = {{"snapshot", snapshot}, {nullptr, nullptr}};
    luaL_register(L, "memory", kFunctions);
    return 1;
}

}  // namespace kite
