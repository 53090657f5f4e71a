/*
 * Implements the codec. SetRecvMsg copies one message into the receive buffer and takes its type
 * from the first word. After that, reads consume payload fields in order through ReadValue and
 * ReadString, moving m_readPos and clearing m_result on a shortfall. RegisterProtocalMsg turns
 * layout strings into FIELD_INFO entries, and ReadProtocalMsg calls their fill members in order;
 * each fill reads its values through ReadPackageCommon. On the send side, WriteHeader stores the
 * type word, WriteBegin resets the position, and writes append through WriteValue or WriteBytes
 * within kFieldCapacity. The read and write positions are separate; only CopyRestMsgToSend moves
 * both.
 */
#include "Classes/Net/MsgHandler.h"

#include <cfloat>
#include <cmath>
#include <cstring>

#include "kite/platform/CCCommon.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaConvert.h"

// Fields are copied in host byte order, so the wire order is little-endian only because the build
// is.
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__,
              "message fields are copied byte for byte between the buffers and values");

namespace {

using kite::LuaNumberTo;

// A spec starting with these two characters names a Lua class whose decoder reads the value; the
// rest of the spec is the class name.
constexpr const char* kCustomPrefix = "D|";

// Every separator splits, and empty parts are kept: Split("a##", "##") gives {"a", ""}. A text
// without the separator gives itself alone, so the result is never empty.
std::vector<std::string> Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t at = text.find(separator, start);
        if (at == std::string::npos) break;
        parts.push_back(text.substr(start, at - start));
        start = at + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

// The width of "sN", or -1 when the spec is not s and decimal digits.
int StringWidth(const std::string& spec) {
    // A bare "s" has no width and is not a string spec. "s0" gives width 0, which ReadString and
    // WriteBytes then refuse.
    if (spec.size() < 2 || spec[0] != 's') return -1;
    int width = 0;
    for (size_t i = 1; i < spec.size(); ++i) {
        if (spec[i] < '0' || spec[i] > '9') return -1;
        // Once width passes kBufferSize, further digits stop adding, so a long digit run cannot
        // overflow int. Such a width then fails the room check of ReadString or WriteBytes.
        if (width <= MsgHandler::kBufferSize) width = width * 10 + (spec[i] - '0');
    }
    return width;
}

// Doubles beyond the float range become infinities of their own sign. NaN fails both tests and
// converts as NaN.
float ToFloat(double value) {
    if (value > FLT_MAX) return HUGE_VALF;
    if (value < -FLT_MAX) return -HUGE_VALF;
    return static_cast<float>(value);
}

}  // namespace

// Both start pointers sit 4 bytes in, past the type word, so the read and write positions count
// payload bytes only.
MsgHandler::MsgHandler()
    : m_recvType(0),
      m_readStart(m_recvBuf + 4),
      m_readLength(0),
      m_readPos(0),
      m_result(false),
      m_sendType(0),
      m_writeStart(m_sendBuf + 4),
      m_writePos(0) {
    std::memset(m_recvBuf, 0, sizeof m_recvBuf);
    std::memset(m_sendBuf, 0, sizeof m_sendBuf);
}

// ---------------------------------------------------------------- reading

bool MsgHandler::SetRecvMsg(const char* data, int len) {
    // The position resets even when the message is refused, so nothing of the previous message
    // stays readable.
    m_readPos = 0;
    if (data == nullptr || len < 4 || len > kBufferSize) {
        m_recvType = 0;
        m_readLength = 0;
        m_result = false;
        return false;
    }
    std::memcpy(m_recvBuf, data, static_cast<size_t>(len));
    uint32_t word;
    // The type is the low 16 bits of the first word read little-endian; bytes 01 02 00 00 give
    // 0x0201. A 10-byte message leaves 6 payload bytes to read.
    std::memcpy(&word, m_recvBuf, sizeof word);
    m_recvType = static_cast<uint16_t>(word);
    m_readLength = len - 4;
    // m_result is set only here and reads only clear it, so ReadResult tells whether every read
    // since this message succeeded.
    m_result = true;
    return true;
}

template <typename T>
bool MsgHandler::ReadValue(T* value) {
    // On a shortfall the value is zeroed and the position kept, so the Read wrappers return 0 and
    // the next read starts at the failed field again.
    if (m_readLength - m_readPos < static_cast<int>(sizeof(T))) {
        *value = T();
        m_result = false;
        return false;
    }
    std::memcpy(value, m_readStart + m_readPos, sizeof(T));
    m_readPos += static_cast<int>(sizeof(T));
    return true;
}

int8_t MsgHandler::ReadChar() {
    int8_t v;
    ReadValue(&v);
    return v;
}
uint8_t MsgHandler::ReadUChar() {
    uint8_t v;
    ReadValue(&v);
    return v;
}
int16_t MsgHandler::ReadShort() {
    int16_t v;
    ReadValue(&v);
    return v;
}
uint16_t MsgHandler::ReadUShort() {
    uint16_t v;
    ReadValue(&v);
    return v;
}
int32_t MsgHandler::ReadInt() {
    int32_t v;
    ReadValue(&v);
    return v;
}
uint32_t MsgHandler::ReadUInt() {
    uint32_t v;
    ReadValue(&v);
    return v;
}
float MsgHandler::ReadFloat() {
    float v;
    ReadValue(&v);
    return v;
}

// The whole n-byte field is consumed even when its text ends early: n = 8 over "abc" and five zero
// bytes returns "abc" and moves 8. A field with no zero byte yields all n bytes.
bool MsgHandler::ReadString(int n, std::string* text) {
    text->clear();
    if (n < 1 || m_readLength - m_readPos < n) {
        m_result = false;
        return false;
    }
    const char* field = m_readStart + m_readPos;
    m_readPos += n;
    text->assign(field, strnlen(field, static_cast<size_t>(n)));
    return true;
}

std::string MsgHandler::ReadStrN(int n) {
    std::string text;
    ReadString(n, &text);
    return text;
}

// Pushes the type that SetRecvMsg took; it reads nothing from the payload.
int MsgHandler::ReadHeader(lua_State* L) {
    lua_pushnumber(L, m_recvType);
    return 1;
}

// Reads a signed 32-bit payload field; on a shortfall it pushes 0 and clears the result.
int MsgHandler::ReadGGHeader(lua_State* L) {
    lua_pushnumber(L, ReadInt());
    return 1;
}

// Single-letter specs read a fixed-size value and push it as a Lua number. Other specs are tried
// as sN, then as D|Class. An unknown spec fails without moving the position.
bool MsgHandler::ReadPackageCommon(lua_State* L, const std::string& spec) {
    if (spec.size() == 1) {
        switch (spec[0]) {
        case 'c': {
            int8_t v;
            if (!ReadValue(&v)) return false;
            lua_pushnumber(L, v);
            return true;
        }
        case 'C': {
            uint8_t v;
            if (!ReadValue(&v)) return false;
            lua_pushnumber(L, v);
            return true;
        }
        case 'h': {
            int16_t v;
            if (!ReadValue(&v)) return false;
            lua_pushnumber(L, v);
            return true;
        }
        case 'H': {
            uint16_t v;
            if (!ReadValue(&v)) return false;
            lua_pushnumber(L, v);
            return true;
        }
        case 'i': {
            int32_t v;
            if (!ReadValue(&v)) return false;
            lua_pushnumber(L, v);
            return true;
        }
        case 'I': {
            uint32_t v;
            if (!ReadValue(&v)) return false;
            lua_pushnumber(L, v);
            return true;
        }
        case 'f': {
            float v;
            if (!ReadValue(&v)) return false;
            lua_pushnumber(L, v);
            return true;
        }
        }
    }
    const int width = StringWidth(spec);
    if (width >= 0) {
        std::string text;
        if (!ReadString(width, &text)) return false;
        lua_pushlstring(L, text.data(), text.size());
        return true;
    }
    if (spec.compare(0, 2, kCustomPrefix) == 0) return ReadCustom(L, spec.substr(2));
    m_result = false;
    return false;
}

// Calls Class.New(), then obj:Decode with the global named by m_scriptName, and leaves only the
// object on the stack as the value read.
bool MsgHandler::ReadCustom(lua_State* L, const std::string& className) {
    kite::CCLuaEngine* engine = kite::CCLuaEngine::defaultEngine();
    // The decoder runs through the engine's protected call, which works on
    // the engine's own state.
    if (engine->getLuaState() != L) {
        m_result = false;
        return false;
    }
    const int top = lua_gettop(L);
    bool ok = false;
    lua_getglobal(L, className.c_str());
    if (lua_istable(L, -1)) {
        lua_getfield(L, -1, "New");
        if (lua_isfunction(L, -1) && engine->PCallFunction(0, 1) == 0 && lua_istable(L, -1)) {
            lua_getfield(L, -1, "Decode");
            if (lua_isfunction(L, -1)) {
                lua_pushvalue(L, -2);
                lua_getglobal(L, m_scriptName.c_str());
                ok = engine->PCallFunction(2, 0) == 0;
            }
        }
    }
    // A missing table or function, or a failed call, restores the stack to its entry height, so
    // nothing stays pushed on failure.
    if (!ok) {
        lua_settop(L, top);
        m_result = false;
        return false;
    }
    // Stack: class table, object. Keep the object alone.
    lua_replace(L, top + 1);
    lua_settop(L, top + 1);
    return true;
}

// Each letter is one spec, except 's', which takes the digits after it. "is16C" reads an int, a
// 16-byte string and an unsigned byte, pushing three values. Reading stops at the first failure
// and returns the count pushed so far.
int MsgHandler::ReadFMT(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) {
        m_result = false;
        return 0;
    }
    const std::string format = lua_tostring(L, 1);
    int values = 0;
    for (size_t i = 0; i < format.size();) {
        std::string spec(1, format[i++]);
        if (spec[0] == 's')
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') spec += format[i++];
        if (!lua_checkstack(L, 1) || !ReadPackageCommon(L, spec)) {
            m_result = false;
            break;
        }
        ++values;
    }
    return values;
}

// Items split on "##", and each item on "@" into name and spec: "id@I##name@s16" gives {id, I} and
// {name, s16}. An empty text yields one empty item and fails. Specs are not checked here; an
// unknown one fails only when a message is read.
bool MsgHandler::ParseParams(const std::string& text, std::vector<FIELD_DETAIL>* details) {
    details->clear();
    for (const std::string& item : Split(text, "##")) {
        const std::vector<std::string> pair = Split(item, "@");
        if (pair.size() != 2 || pair[0].empty() || pair[1].empty()) return false;
        details->push_back(FIELD_DETAIL{pair[0], pair[1]});
    }
    return true;
}

// Two parts make a single field whose name is also its detail name, so "hp__i" becomes the detail
// {hp, i}. Three parts, with a middle part starting with 'T', make a list field whose records the
// third part describes.
bool MsgHandler::ProcessParamSection(const std::string& layout, FIELD_INFO* info) {
    const std::vector<std::string> parts = Split(layout, "__");
    if (parts[0].empty()) return false;
    info->name = parts[0];
    if (parts.size() == 2) {
        info->fill = &MsgHandler::FillPackageDefault;
        return ParseParams(parts[0] + "@" + parts[1], &info->details) && info->details.size() == 1;
    }
    if (parts.size() == 3 && !parts[1].empty() && parts[1][0] == 'T') {
        info->fill = &MsgHandler::FillPackageTable;
        return ParseParams(parts[2], &info->details);
    }
    return false;
}

// The whole list is built before it is stored, so a failing string leaves the type's earlier
// layout untouched. A valid list replaces that layout, and an empty table registers a layout with
// no fields.
int MsgHandler::RegisterProtocalMsg(lua_State* L) {
    if (lua_type(L, 1) != LUA_TNUMBER || !lua_istable(L, 2)) {
        kite::CCLog(kite::kLogError, "MsgHandler::RegisterProtocalMsg: needs a type and a list of layout strings");
        return PushResult(L, false);
    }
    const uint32_t type = LuaNumberTo<uint32_t>(lua_tonumber(L, 1));
    std::vector<FIELD_INFO> fields;
    const int count = static_cast<int>(lua_objlen(L, 2));
    for (int k = 1; k <= count; ++k) {
        lua_rawgeti(L, 2, k);
        FIELD_INFO info;
        const bool ok = lua_type(L, -1) == LUA_TSTRING && ProcessParamSection(lua_tostring(L, -1), &info);
        if (!ok) {
            kite::CCLog(kite::kLogError, "MsgHandler::RegisterProtocalMsg: layout %d of type %u does not parse: %s", k,
                        type, lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "(no string)");
            lua_pop(L, 1);
            return PushResult(L, false);
        }
        lua_pop(L, 1);
        fields.push_back(info);
    }
    m_layouts[type] = fields;
    return PushResult(L, true);
}

bool MsgHandler::FillPackageDefault(lua_State* L, int tableIndex, const FIELD_INFO& info) {
    if (!ReadPackageCommon(L, info.details[0].type)) return false;
    lua_setfield(L, tableIndex, info.name.c_str());
    return true;
}

bool MsgHandler::FillPackageTable(lua_State* L, int tableIndex, const FIELD_INFO& info) {
    const int top = lua_gettop(L);
    uint32_t count;
    if (!ReadValue(&count)) return false;
    // Every record takes at least one byte, short of a custom decoder that
    // reads nothing: a count beyond the bytes left is a corrupt message, and
    // trusting it would spin through billions of empty records.
    if (count > static_cast<uint32_t>(m_readLength - m_readPos)) {
        m_result = false;
        return false;
    }
    // The records go into a sequence stored under the field's name. A count of 2 with
    // id@I##name@s16 reads 2 × 20 bytes into {{id=…, name=…}, {…}}.
    lua_createtable(L, static_cast<int>(count), 0);
    for (uint32_t k = 1; k <= count; ++k) {
        lua_createtable(L, 0, static_cast<int>(info.details.size()));
        for (const FIELD_DETAIL& detail : info.details) {
            if (!ReadPackageCommon(L, detail.type)) {
                // On a failed field, the partly built list is dropped, so the field is absent from
                // the message table.
                lua_settop(L, top);
                return false;
            }
            lua_setfield(L, -2, detail.name.c_str());
        }
        lua_rawseti(L, -2, static_cast<int>(k));
    }
    lua_setfield(L, tableIndex, info.name.c_str());
    return true;
}

// Always returns two values. The flag is m_result, which any earlier failed read since SetRecvMsg
// also clears, so it can be false even when every field here was read. Fields filled before a
// failure stay in the table; settop drops whatever a failed fill left above it.
int MsgHandler::ReadProtocalMsg(lua_State* L) {
    const bool typed = lua_type(L, 1) == LUA_TNUMBER;
    const uint32_t type = typed ? LuaNumberTo<uint32_t>(lua_tonumber(L, 1)) : 0;
    lua_newtable(L);
    const int table = lua_gettop(L);
    const auto layout = typed ? m_layouts.find(type) : m_layouts.end();
    if (layout == m_layouts.end()) {
        lua_pushboolean(L, 0);
        return 2;
    }
    for (const FIELD_INFO& info : layout->second) {
        if (!lua_checkstack(L, 8) || !(this->*info.fill)(L, table, info)) break;
    }
    lua_settop(L, table);
    lua_pushboolean(L, m_result);
    return 2;
}

// ---------------------------------------------------------------- writing

int MsgHandler::PushResult(lua_State* L, bool ok) {
    lua_pushboolean(L, ok);
    return 1;
}

template <typename T>
bool MsgHandler::WriteValue(T value) {
    // A value that does not fit leaves the buffer and the position as they were.
    if (kFieldCapacity - m_writePos < static_cast<int>(sizeof(T))) return false;
    std::memcpy(m_writeStart + m_writePos, &value, sizeof value);
    m_writePos += static_cast<int>(sizeof value);
    return true;
}

bool MsgHandler::WriteLetter(char letter, lua_State* L, int index) {
    if (lua_type(L, index) != LUA_TNUMBER) return false;
    const double value = lua_tonumber(L, index);
    // Every letter except 'I', 'f', 'l' and 'L' writes the low bits of this int32 conversion, so
    // the signed and unsigned letters of one size store the same bits.
    const uint32_t low = static_cast<uint32_t>(LuaNumberTo<int32_t>(value));
    switch (letter) {
    case 'c':
    case 'C': return WriteValue(static_cast<uint8_t>(low));
    case 'h':
    case 'H': return WriteValue(static_cast<uint16_t>(low));
    case 'i': return WriteValue(low);
    case 'I': return WriteValue(LuaNumberTo<uint32_t>(value));
    case 'f': return WriteValue(ToFloat(value));
    // Both 64-bit kinds go out as unsigned values.
    case 'l':
    case 'L': return WriteValue(LuaNumberTo<uint64_t>(value));
    default: return false;
    }
}

// Keeps only the low 16 bits of the type and writes them as a full word whose upper half is zero,
// as SetRecvMsg reads it. The write position is untouched; WriteBegin starts a new payload.
int MsgHandler::WriteHeader(lua_State* L) {
    if (lua_type(L, 1) != LUA_TNUMBER) return PushResult(L, false);
    m_sendType = static_cast<uint16_t>(static_cast<uint32_t>(LuaNumberTo<int32_t>(lua_tonumber(L, 1))));
    const uint32_t word = m_sendType;
    std::memcpy(m_sendBuf, &word, sizeof word);
    return PushResult(L, true);
}

// Only the position resets. Old bytes stay in the buffer, but the length from GetToSend leaves
// them out.
int MsgHandler::WriteBegin(lua_State*) {
    m_writePos = 0;
    return 0;
}

int MsgHandler::WriteChar(lua_State* L) { return PushResult(L, WriteLetter('c', L, 1)); }
int MsgHandler::WriteUChar(lua_State* L) { return PushResult(L, WriteLetter('C', L, 1)); }
int MsgHandler::WriteShort(lua_State* L) { return PushResult(L, WriteLetter('h', L, 1)); }
int MsgHandler::WriteUShort(lua_State* L) { return PushResult(L, WriteLetter('H', L, 1)); }
int MsgHandler::WriteInt(lua_State* L) { return PushResult(L, WriteLetter('i', L, 1)); }
int MsgHandler::WriteUInt(lua_State* L) { return PushResult(L, WriteLetter('I', L, 1)); }
int MsgHandler::WriteFloat(lua_State* L) { return PushResult(L, WriteLetter('f', L, 1)); }
int MsgHandler::WriteLong(lua_State* L) { return PushResult(L, WriteLetter('l', L, 1)); }
int MsgHandler::WriteULong(lua_State* L) { return PushResult(L, WriteLetter('L', L, 1)); }

bool MsgHandler::WriteBytes(const char* bytes, size_t length, int width) {
    // The field and the zero byte after it stay inside the buffer.
    if (width < 1 || kFieldCapacity - m_writePos < width + 1) return false;
    char* field = m_writeStart + m_writePos;
    std::memset(field, 0, static_cast<size_t>(width) + 1);
    // Longer text is cut to width bytes, and shorter text is followed by zeros. Width 4 with
    // "hello" stores "hell". The extra zero lands at position + 4, where the next field writes
    // over it, because the position moves by width only.
    std::memcpy(field, bytes, length < static_cast<size_t>(width) ? length : static_cast<size_t>(width));
    m_writePos += width;
    return true;
}

bool MsgHandler::WriteStrN(const char* s, int n) {
    // The length runs to the first zero byte, while WriteStr uses the Lua string's full length.
    if (s == nullptr) return false;
    return WriteBytes(s, std::strlen(s), n);
}

int MsgHandler::WriteStr(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING || lua_type(L, 2) != LUA_TNUMBER) return PushResult(L, false);
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    return PushResult(L, WriteBytes(text, length, LuaNumberTo<int>(lua_tonumber(L, 2))));
}

// Each format item takes one argument, from index 2 on: "is8" writes argument 2 as an int and
// argument 3 into an 8-byte field. On a failure the call returns false, but the items already
// written stay written and the position stays past them.
int MsgHandler::WriteFMT(lua_State* L) {
    if (lua_type(L, 1) != LUA_TSTRING) return PushResult(L, false);
    const std::string format = lua_tostring(L, 1);
    int arg = 2;
    for (size_t i = 0; i < format.size(); ++arg) {
        const char letter = format[i++];
        bool ok;
        if (letter == 's') {
            std::string spec(1, letter);
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') spec += format[i++];
            const int width = StringWidth(spec);
            size_t length = 0;
            const char* text = lua_type(L, arg) == LUA_TSTRING ? lua_tolstring(L, arg, &length) : nullptr;
            ok = text != nullptr && WriteBytes(text, length, width);
        } else {
            ok = WriteLetter(letter, L, arg);
        }
        if (!ok) return PushResult(L, false);
    }
    return PushResult(L, true);
}

// Moves the unread payload into the send fields and marks it read, so a second call copies
// nothing. When the payload does not fit, nothing is copied or consumed.
int MsgHandler::CopyRestMsgToSend(lua_State* L) {
    const int rest = m_readLength - m_readPos;
    if (rest < 0 || kFieldCapacity - m_writePos < rest) return PushResult(L, false);
    std::memcpy(m_writeStart + m_writePos, m_readStart + m_readPos, static_cast<size_t>(rest));
    m_writePos += rest;
    m_readPos += rest;
    return PushResult(L, true);
}

// A header and one int give a length of 8. The zero byte after a final string field lies past this
// length.
void MsgHandler::GetToSend(const char** data, int* len) const {
    if (data != nullptr) *data = m_sendBuf;
    if (len != nullptr) *len = 4 + m_writePos;
}
