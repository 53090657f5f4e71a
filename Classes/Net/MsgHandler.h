// MsgHandler: a message codec for scripts beside Protocal. It reads and
// writes fields one by one, reporting success, and keeps a registry of
// message layouts so that a whole received message of a registered type can
// be read into a Lua table keyed by field name.
//
// Layout strings, one per field, parts separated by "__":
//
//   "hp__i"                              hp = one value of spec i
//   "items__T__id@I##name@s16"           items = a u32 count, then that many
//                                        records {id = I, name = s16}
//
// Specs: c C h H i I (8/16/32-bit, lower case signed), f (float), sN (string
// in an N-byte field), D|Class (a custom decoder: Class.New() makes an
// object, and obj:Decode(<global of the script name>) reads it).
//
// Messages: a 4-byte type word, then the payload. The receive buffer keeps
// one message of at most 131,072 bytes; the send buffer holds the type word
// and at most 131,068 bytes of fields, a string field's trailing zero
// included. A failed read clears the result flag (ReadResult) and leaves the
// position where it was; writes answer false. Nothing is logged for either.
//
// The functions taking a lua_State read their arguments from index 1 and
// push their results like lua_CFunctions; nothing registers them with the
// script engine. Main thread only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "lua.hpp"

class MsgHandler {
public:
    static constexpr int kBufferSize = 131072;
    // The send buffer's room for fields after the type word.
    static constexpr int kFieldCapacity = kBufferSize - 4;

    struct FIELD_DETAIL {
        std::string name;
        std::string type;
    };
    struct FIELD_INFO;
    // Adds one field's entry to the table at tableIndex; false on a failed read.
    typedef bool (MsgHandler::*FillFunc)(lua_State* L, int tableIndex, const FIELD_INFO& info);
    struct FIELD_INFO {
        std::string name;
        FillFunc fill = nullptr;
        std::vector<FIELD_DETAIL> details;
    };

    MsgHandler();

    void SetRegisterLuaName(const std::string& name) { m_scriptName = name; }
    const std::string& GetRegisterLuaName() const { return m_scriptName; }

    // ---- reading ----
    // Takes a message of 4 to 131,072 bytes; anything else is refused: the
    // result is false and nothing is left to read.
    bool SetRecvMsg(const char* data, int len);
    int8_t ReadChar();
    uint8_t ReadUChar();
    int16_t ReadShort();
    uint16_t ReadUShort();
    int32_t ReadInt();
    uint32_t ReadUInt();
    float ReadFloat();
    // The string of an n-byte field, up to its first zero byte.
    std::string ReadStrN(int n);
    int ReadHeader(lua_State* L);
    int ReadGGHeader(lua_State* L);
    bool ReadResult() const { return m_result; }
    // (format) -> one value per format item until the format ends or a read fails.
    int ReadFMT(lua_State* L);
    // (type, {layout strings}) -> true, or false when a string does not
    // parse (the type's layout then stays as it was).
    int RegisterProtocalMsg(lua_State* L);
    // (type) -> table of the fields read in layout order, result flag;
    // {} and false for a type without a layout.
    int ReadProtocalMsg(lua_State* L);

    // ---- writing ----
    int WriteHeader(lua_State* L);
    int WriteBegin(lua_State* L);
    int WriteChar(lua_State* L);
    int WriteUChar(lua_State* L);
    int WriteShort(lua_State* L);
    int WriteUShort(lua_State* L);
    int WriteInt(lua_State* L);
    int WriteUInt(lua_State* L);
    int WriteFloat(lua_State* L);
    int WriteLong(lua_State* L);
    int WriteULong(lua_State* L);
    // An n-byte field, zero-filled, the string copied in up to n bytes, and a
    // zero byte after it.
    bool WriteStrN(const char* s, int n);
    int WriteStr(lua_State* L);
    // (format, values...) -> true when the whole format was written.
    int WriteFMT(lua_State* L);
    // Appends the unread rest of the received payload.
    int CopyRestMsgToSend(lua_State* L);
    // The send buffer and its length: 4 + the bytes of fields written.
    void GetToSend(const char** data, int* len) const;

    uint16_t GetRecvType() const { return m_recvType; }
    int GetReadPos() const { return m_readPos; }

private:
    template <typename T>
    bool ReadValue(T* value);
    bool ReadString(int n, std::string* text);
    template <typename T>
    bool WriteValue(T value);
    bool WriteBytes(const char* bytes, size_t length, int width);
    bool WriteLetter(char letter, lua_State* L, int index);
    int PushResult(lua_State* L, bool ok);

    // Pushes the value of one spec; on failure pushes nothing.
    bool ReadPackageCommon(lua_State* L, const std::string& spec);
    bool ReadCustom(lua_State* L, const std::string& className);
    bool ProcessParamSection(const std::string& layout, FIELD_INFO* info);
    bool ParseParams(const std::string& text, std::vector<FIELD_DETAIL>* details);
    bool FillPackageDefault(lua_State* L, int tableIndex, const FIELD_INFO& info);
    bool FillPackageTable(lua_State* L, int tableIndex, const FIELD_INFO& info);

    std::map<uint32_t, std::vector<FIELD_INFO>> m_layouts;
    uint16_t m_recvType;
    char m_recvBuf[kBufferSize];
    const char* m_readStart;
    int m_readLength;
    int m_readPos;
    bool m_result;
    char m_sendBuf[kBufferSize];
    uint16_t m_sendType;
    char* m_writeStart;
    int m_writePos;
    std::string m_scriptName;
};
