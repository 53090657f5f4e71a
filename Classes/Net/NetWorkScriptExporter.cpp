#include "Classes/Net/NetWorkScriptExporter.h"

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "enginesrc/networkmanager.h"
#include "kite/CCDirector.h"
#include "kite/common/OrvikXFile.h"
#include "kite/platform/CCCommon.h"
#include "scripting/lua/kite_support/LuaConvert.h"

static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "message fields are copied byte for byte between the buffers and values");

char g_read_msg[MAX_MSG_LENGTH];
int32_t g_read_msg_type = 0;
int32_t g_read_msg_length = 0;
int32_t g_cur_read_length = 0;
char g_write_msg_buff[4 + MAX_MSG_LENGTH];
char* const g_write_msg = g_write_msg_buff + 4;
int32_t g_write_msg_type = 0;
int32_t g_cur_write_length = 0;
int32_t g_gs_id = 0;
char g_next_file_name[256] = "temp";
NetworkManager* g_network_module = nullptr;

namespace {

using kite::LuaNumberTo;

// Names of received files: "%s.amr" of g_next_file_name, in the cache folder.
constexpr size_t kFileNameSize = 128;
constexpr size_t kFilePathSize = 1024;

// Width of a number letter, 0 for any other letter.
int NumberWidth(char letter) {
    switch (letter) {
    case 'c':
    case 'C':
        return 1;
    case 'h':
    case 'H':
        return 2;
    case 'i':
    case 'I':
    case 'f':
        return 4;
    case 'l':
    case 'L':
    case 'd':
        return 8;
    default:
        return 0;
    }
}

// ---------------------------------------------------------------- reading

// The read position keeps moving past the payload after a failed number
// read (so every later read fails too); it stops short of overflowing.
void AdvanceRead(int64_t count) {
    const int64_t next = static_cast<int64_t>(g_cur_read_length) + count;
    g_cur_read_length = next > INT32_MAX ? INT32_MAX : static_cast<int32_t>(next);
}

bool ReadFits(int64_t count) {
    return g_cur_read_length >= 0 && count >= 0 &&
           static_cast<int64_t>(g_cur_read_length) + count <= g_read_msg_length;
}

template <typename T>
double LoadAt(int32_t position) {
    T value;
    std::memcpy(&value, g_read_msg + position, sizeof value);
    return static_cast<double>(value);
}

// Pushes the number of one letter (0 past the end) and moves on by its width.
void PushNumber(lua_State* L, char letter) {
    const int width = NumberWidth(letter);
    double value = 0;
    if (ReadFits(width)) {
        const int32_t at = g_cur_read_length;
        switch (letter) {
        case 'c': value = LoadAt<int8_t>(at); break;
        case 'C': value = LoadAt<uint8_t>(at); break;
        case 'h': value = LoadAt<int16_t>(at); break;
        case 'H': value = LoadAt<uint16_t>(at); break;
        case 'i': value = LoadAt<int32_t>(at); break;
        case 'I': value = LoadAt<uint32_t>(at); break;
        case 'l': value = LoadAt<int64_t>(at); break;
        case 'L': value = LoadAt<uint64_t>(at); break;
        case 'f': value = LoadAt<float>(at); break;
        case 'd': value = LoadAt<double>(at); break;
        }
    }
    lua_pushnumber(L, value);
    AdvanceRead(width);
}

// Pushes the string of an n-byte field (it ends at its first zero byte) and
// moves on by n; "" without moving when the field is not all there.
void PushStringField(lua_State* L, int64_t width) {
    if (width <= 0 || !ReadFits(width)) {
        lua_pushstring(L, "");
        return;
    }
    const char* field = g_read_msg + g_cur_read_length;
    lua_pushlstring(L, field, strnlen(field, static_cast<size_t>(width)));
    AdvanceRead(width);
}

// The field's width from the argument at index; -1 for no number.
int64_t WidthArgument(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TNUMBER ? LuaNumberTo<int32_t>(lua_tonumber(L, index)) : -1;
}

// The decimal digits after an "s", advancing p past them; -1 when there are
// none. Widths beyond any message are kept at a bound that still fails.
int64_t ParseWidth(const char*& p) {
    if (*p < '0' || *p > '9') return -1;
    int64_t width = 0;
    while (*p >= '0' && *p <= '9') {
        if (width <= MAX_MSG_LENGTH) width = width * 10 + (*p - '0');
        ++p;
    }
    return width;
}

enum class FileField {
    kDone,       // the file was written; its name is on the stack
    kNotOpened,  // the file could not be opened; "Invalid" is on the stack
    kRefused,    // bad name or length field: nothing pushed, no file made
};

// Formats the cache folder joined with "/" and name into path; false, with a
// log line, when it does not fit.
bool CachePath(const char* name, char (&path)[kFilePathSize]) {
    const std::string cache = kite::CCDirector::sharedDirector()->getCachePath();
    const int n = std::snprintf(path, sizeof path, "%s/%s", cache.c_str(), name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof path) {
        kite::CCLog(kite::kLogError, "Protocal: path of \"%s\" in the cache folder is longer than %zu characters",
                    name, sizeof path - 1);
        return false;
    }
    return true;
}

// The file field at the read position: a 32-bit length n and n bytes, stored
// as g_next_file_name + ".amr" in the cache folder. The field must lie in the
// payload, which is checked before any file is made; a refused length still
// uses up its 4 bytes.
FileField readFileHelp(lua_State* L) {
    char name[kFileNameSize];
    const int n = std::snprintf(name, sizeof name, "%s.amr", g_next_file_name);
    if (n < 0 || static_cast<size_t>(n) >= sizeof name) {
        kite::CCLog(kite::kLogError, "Protocal: file name \"%s.amr\" is longer than %zu characters",
                    g_next_file_name, sizeof name - 1);
        return FileField::kRefused;
    }
    char path[kFilePathSize];
    if (!CachePath(name, path)) return FileField::kRefused;

    if (!ReadFits(4)) {
        kite::CCLog(kite::kLogError, "Protocal: file field at %d has no length in a payload of %d bytes",
                    g_cur_read_length, g_read_msg_length);
        AdvanceRead(4);
        return FileField::kRefused;
    }
    int32_t iLenFile;
    std::memcpy(&iLenFile, g_read_msg + g_cur_read_length, sizeof iLenFile);
    if (!KITE_ASSERT(iLenFile < MAX_MSG_LENGTH, "Read FileLen From Msg Error, File Len Too Big")) {
        AdvanceRead(4);
        return FileField::kRefused;
    }
    const int64_t left = static_cast<int64_t>(g_read_msg_length) - g_cur_read_length - 4;
    if (iLenFile < 0 || iLenFile > left) {
        kite::CCLog(kite::kLogError, "Protocal: file field length %d does not fit the %lld bytes left",
                    iLenFile, static_cast<long long>(left));
        AdvanceRead(4);
        return FileField::kRefused;
    }

    kite::XFile file;
    if (!file.Open(path, "w+")) {
        lua_pushstring(L, "Invalid");
        return FileField::kNotOpened;
    }
    AdvanceRead(4);
    const uint32_t length = static_cast<uint32_t>(iLenFile);
    if (length > 0 && file.Write(g_read_msg + g_cur_read_length, length) != length) {
        kite::CCLog(kite::kLogError, "Protocal: writing %u bytes to %s failed", length, path);
    }
    AdvanceRead(length);
    file.Close();
    lua_pushstring(L, name);
    return FileField::kDone;
}

// ---------------------------------------------------------------- writing

bool WriteFits(int64_t count) {
    return count >= 0 && static_cast<int64_t>(g_cur_write_length) + count <= MAX_MSG_LENGTH;
}

template <typename T>
void StoreField(T value) {
    std::memcpy(g_write_msg + g_cur_write_length, &value, sizeof value);
    g_cur_write_length += static_cast<int32_t>(sizeof value);
}

float ToFloat(double value) {
    // A double beyond the float range has no float value to convert to.
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(value);
}

// Writes the number of one letter when it fits; the small integer kinds keep
// the low bytes of the value truncated to 32 bits.
bool WriteNumberField(char letter, double value) {
    if (!WriteFits(NumberWidth(letter))) return false;
    switch (letter) {
    case 'c':
    case 'C':
        StoreField(static_cast<uint8_t>(static_cast<uint32_t>(LuaNumberTo<int32_t>(value))));
        break;
    case 'h':
    case 'H':
        StoreField(static_cast<uint16_t>(static_cast<uint32_t>(LuaNumberTo<int32_t>(value))));
        break;
    case 'i': StoreField(LuaNumberTo<int32_t>(value)); break;
    case 'I': StoreField(LuaNumberTo<uint32_t>(value)); break;
    case 'l': StoreField(LuaNumberTo<int64_t>(value)); break;
    case 'L': StoreField(LuaNumberTo<uint64_t>(value)); break;
    case 'f': StoreField(ToFloat(value)); break;
    case 'd': StoreField(value); break;
    default: return false;
    }
    return true;
}

double NumberArgument(lua_State* L, int index) {
    return lua_type(L, index) == LUA_TNUMBER ? lua_tonumber(L, index) : 0;
}

// An N-byte field, zero-filled, with the string's bytes copied in up to N.
bool WriteLuaStringToMsgBuffer(lua_State* L, int stringIndex, int64_t width) {
    if (lua_type(L, stringIndex) != LUA_TSTRING || width < 1 || !WriteFits(width)) return false;
    size_t length = 0;
    const char* text = lua_tolstring(L, stringIndex, &length);
    char* field = g_write_msg + g_cur_write_length;
    std::memset(field, 0, static_cast<size_t>(width));
    std::memcpy(field, text, length < static_cast<size_t>(width) ? length : static_cast<size_t>(width));
    g_cur_write_length += static_cast<int32_t>(width);
    return true;
}

bool WriteBufferToMsgBuffer(const char* bytes, int32_t length) {
    if (!WriteFits(length)) return false;
    std::memcpy(g_write_msg + g_cur_write_length, bytes, static_cast<size_t>(length));
    g_cur_write_length += length;
    return true;
}

// Appends the named file of the cache folder as a file field. True when the
// file was non-empty and its bytes went in; the length field alone may have
// been written when the bytes did not fit.
bool writeFileHelp(lua_State* L, int nameIndex) {
    if (lua_type(L, nameIndex) != LUA_TSTRING) return false;
    char path[kFilePathSize];
    if (!CachePath(lua_tostring(L, nameIndex), path)) return false;
    kite::XFile file;
    if (!file.Open(path, "rb")) return false;
    const int32_t size = file.GetFileSize();
    if (size < 0) return false;
    static char szBuf[MAX_MSG_LENGTH];
    const size_t iLen = static_cast<size_t>(size);
    if (!KITE_ASSERT(iLen < sizeof(szBuf), "Write File To Msg Error, File Len Too Big")) return false;
    const int32_t got = static_cast<int32_t>(file.ReadAll(szBuf));
    file.Close();
    if (!WriteNumberField('i', got)) return false;
    return got > 0 && WriteBufferToMsgBuffer(szBuf, got);
}

// ---------------------------------------------------------------- the table

int pread_fmt(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return 0;
    const char* p = lua_tostring(L, 1);
    int values = 0;
    while (*p) {
        if (!lua_checkstack(L, 2)) {
            kite::CCLog(kite::kLogError, "Protocal.ReadFmt: too many values, stopped after %d", values);
            break;
        }
        const char letter = *p++;
        if (NumberWidth(letter) > 0) {
            PushNumber(L, letter);
        } else if (letter == 's') {
            const int64_t width = ParseWidth(p);
            if (width < 0) return 0;
            PushStringField(L, width);
        } else if (letter == 'F') {
            // One value per letter: a refused field is nil.
            if (readFileHelp(L) == FileField::kRefused) lua_pushnil(L);
        } else {
            break;
        }
        ++values;
    }
    return values;
}

template <char kLetter>
int pread_number(lua_State* L) {
    PushNumber(L, kLetter);
    return 1;
}

int pread_string(lua_State* L) {
    PushStringField(L, WidthArgument(L, 1));
    return 1;
}

int pread_file(lua_State* L) { return readFileHelp(L) == FileField::kDone ? 1 : 0; }

int pwrite_begin(lua_State* L) {
    if (lua_type(L, 1) != LUA_TNUMBER) return 0;
    g_write_msg_type = LuaNumberTo<int32_t>(lua_tonumber(L, 1));
    g_cur_write_length = 0;
    return 0;
}

int pwrite_fmt(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return 0;
    const char* p = lua_tostring(L, 1);
    const int top = lua_gettop(L);
    for (int arg = 2; *p && arg <= top; ++arg) {
        const char letter = *p++;
        if (NumberWidth(letter) > 0) {
            if (!WriteNumberField(letter, NumberArgument(L, arg))) break;
        } else if (letter == 's') {
            const int64_t width = ParseWidth(p);
            if (!WriteLuaStringToMsgBuffer(L, arg, width)) break;
        } else if (letter == 'F') {
            if (!writeFileHelp(L, arg)) break;
        } else {
            break;
        }
    }
    return 0;
}

template <char kLetter>
int pwrite_number(lua_State* L) {
    WriteNumberField(kLetter, NumberArgument(L, 1));
    return 0;
}

int pwrite_string(lua_State* L) {
    if (lua_type(L, 2) != LUA_TNUMBER) return 0;
    WriteLuaStringToMsgBuffer(L, 1, WidthArgument(L, 2));
    return 0;
}

int pwrite_file(lua_State* L) {
    if (!writeFileHelp(L, 1)) return 0;
    lua_pushvalue(L, 1);
    return 1;
}

int psend(lua_State* L) {
    if (lua_type(L, 1) != LUA_TNUMBER) return 0;
    // Wrapped to 32 bits, so that -1 names no connection rather than the first.
    const unsigned int netid = static_cast<uint32_t>(LuaNumberTo<int64_t>(lua_tonumber(L, 1)));
    if (g_network_module == nullptr) {
        std::printf("not init yet\n");
        std::fflush(stdout);
        return 0;
    }
    std::memcpy(g_write_msg_buff, &g_write_msg_type, 4);
    g_network_module->Send(netid, g_write_msg_buff, 4u + static_cast<unsigned int>(g_cur_write_length));
    return 0;
}

int pset_gs_id(lua_State* L) {
    if (lua_type(L, 1) == LUA_TNUMBER) g_gs_id = LuaNumberTo<int32_t>(lua_tonumber(L, 1));
    return 0;
}

int pcur_msg_to_hex_string(lua_State* L) {
    luaL_Buffer b;
    luaL_buffinit(L, &b);
    for (int32_t i = 0; i < g_read_msg_length; ++i) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02X ", static_cast<unsigned char>(g_read_msg[i]));
        luaL_addlstring(&b, hex, 3);
    }
    luaL_pushresult(&b);
    return 1;
}

int set_next_file_name(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return 0;
    std::memset(g_next_file_name, 0, sizeof g_next_file_name);
    std::strncpy(g_next_file_name, lua_tostring(L, 1), sizeof g_next_file_name - 1);
    lua_pushvalue(L, 1);
    return 1;
}

const luaL_Reg g_protocal_funcs[] = {
    {"ReadFmt", pread_fmt},
    {"ReadChar", pread_number<'c'>},
    {"ReadUchar", pread_number<'C'>},
    {"ReadShort", pread_number<'h'>},
    {"ReadUshort", pread_number<'H'>},
    {"ReadInt", pread_number<'i'>},
    {"ReadUint", pread_number<'I'>},
    {"ReadLL", pread_number<'l'>},
    {"ReadULL", pread_number<'L'>},
    {"ReadFloat", pread_number<'f'>},
    {"ReadDouble", pread_number<'d'>},
    {"ReadString", pread_string},
    {"ReadFile", pread_file},
    {"WriteBegin", pwrite_begin},
    {"WriteFmt", pwrite_fmt},
    {"WriteChar", pwrite_number<'c'>},
    {"WriteUchar", pwrite_number<'C'>},
    {"WriteShort", pwrite_number<'h'>},
    {"WriteUshort", pwrite_number<'H'>},
    {"WriteInt", pwrite_number<'i'>},
    {"WriteUint", pwrite_number<'I'>},
    {"WriteLL", pwrite_number<'l'>},
    {"WriteULL", pwrite_number<'L'>},
    {"WriteFloat", pwrite_number<'f'>},
    {"WriteDouble", pwrite_number<'d'>},
    {"WriteString", pwrite_string},
    {"WriteFile", pwrite_file},
    {"Send", psend},
    {"SetGSID", pset_gs_id},
    {"MsgToHexString", pcur_msg_to_hex_string},
    {"SetNextFileName", set_next_file_name},
    {nullptr, nullptr},
};

}  // namespace

void NetWorkScriptExporter::Init(lua_State* L) {
    if (g_network_module != nullptr) return;
    if (L == nullptr) {
        kite::CCLog(kite::kLogError, "NetWorkScriptExporter::Init: no Lua state, Protocal not registered");
        return;
    }
    g_network_module = NetworkManager::GetSingleton();
    luaL_register(L, "Protocal", g_protocal_funcs);
    lua_pop(L, 1);
}

void NetWorkScriptExporter::Reset() { g_network_module = nullptr; }

void NetWorkScriptExporter::SetReadMessage(int32_t type, const char* payload, int32_t length) {
    if (length < 0 || length > MAX_MSG_LENGTH) length = 0;
    g_read_msg_type = type;
    g_read_msg_length = length;
    if (length > 0) std::memcpy(g_read_msg, payload, static_cast<size_t>(length));
    g_cur_read_length = 0;
}
