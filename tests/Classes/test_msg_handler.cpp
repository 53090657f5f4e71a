// The field-registry codec: layouts registered from strings and read into
// tables, custom decoders, the result flag, the write limit of the send
// buffer, and the adapter that sends its message through CCNetManager.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "Classes/Net/MsgHandler.h"
#include "Classes/Net/UserMsgAdapter.h"
#include "Classes/Network/CCNetManager.h"
#include "tests/Classes/net_script_fixture.h"
#include "tests/support/game_peer.h"

namespace kite {
namespace test {
namespace {

using LuaMember = int (MsgHandler::*)(lua_State*);

// Every test works on this one static handler, so its header and buffers carry over from earlier
// tests unless a test writes them again.
MsgHandler& Adapter() { return UserMsgAdapter::m_message_adapter; }

// The decoders' view of the adapter: what a binding would offer them.
int AdapterReadInt(lua_State* L) {
    // Decoders call adapter.ReadInt() with a dot, so no self argument is read. The function pushes
    // one number and returns 1 for it.
    lua_pushnumber(L, Adapter().ReadInt());
    return 1;
}

class MsgHandlerTest : public NetScriptTest {
protected:
    void SetUp() override {
        NetScriptTest::SetUp();
        // Init runs first, so the table built below is what stands under REGISTER_TO_LUA_NAME
        // during the tests, with ReadInt as its only entry.
        UserMsgAdapter::Init();
        lua_newtable(L);
        lua_pushcfunction(L, AdapterReadInt);
        // setfield at -2 stores the function in the new table and pops it, which leaves only the
        // table for setglobal.
        lua_setfield(L, -2, "ReadInt");
        lua_setglobal(L, UserMsgAdapter::REGISTER_TO_LUA_NAME);
        // Dump renders tables with sorted keys, so results compare as text.
        Run(R"(
            function Dump(v)
                if type(v) ~= "table" then return tostring(v) end
                local keys, parts = {}, {}
                for k in pairs(v) do keys[#keys + 1] = k end
                table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
                for _, k in ipairs(keys) do
                    parts[#parts + 1] = (type(k) == "number" and "" or k .. "=") .. Dump(v[k])
                end
                return "{" .. table.concat(parts, ",") .. "}"
            end
            function ShowDeep(...)
                local t = {}
                for i = 1, select('#', ...) do t[i] = Dump((select(i, ...))) end
                return table.concat(t, " ")
            end)");
        // WriteBegin empties the field area of the send buffer. As the write test shows, it keeps
        // the type word that WriteHeader last wrote.
        Adapter().WriteBegin(L);
    }
    // Calls a Lua-facing member of the adapter's handler with the arguments
    // (a Lua expression list) and renders what it pushed.
    std::string Call(LuaMember member, const std::string& args = "") {
        // The member pointer is wrapped in a lambda so that handler members and plain functions
        // such as UserMsgAdapter::Send share one calling path.
        return CallFunction([member](lua_State* S) { return (Adapter().*member)(S); }, args);
    }
    std::string CallFunction(const std::function<int(lua_State*)>& function, const std::string& args) {
        // With the stack emptied, the values of args become the stack from index 1 up. An empty
        // args gives "return ", which pushes nothing.
        lua_settop(L, 0);
        if (luaL_loadstring(L, ("return " + args).c_str()) != 0 || lua_pcall(L, 0, LUA_MULTRET, 0) != 0) {
            ADD_FAILURE() << lua_tostring(L, -1);
            return "";
        }
        // The function returns how many values it pushed. Those values sit on top of the
        // arguments.
        const int results = function(L);
        lua_getglobal(L, "ShowDeep");
        // This moves ShowDeep below the results only. With two results the stack goes from [args,
        // r1, r2, ShowDeep] to [args, ShowDeep, r1, r2].
        lua_insert(L, -results - 1);
        std::string shown = lua_pcall(L, results, 1, 0) == 0 ? lua_tostring(L, -1) : "<error>";
        // The stack is emptied so nothing leaks into the next call. The decoder test checks this
        // with lua_gettop.
        lua_settop(L, 0);
        return shown;
    }
    void Receive(const std::string& message) {
        // The whole message is handed over, type word included.
        Adapter().SetRecvMsg(message.data(), static_cast<int>(message.size()));
    }
    std::string SendHex() {
        const char* data = nullptr;
        int len = 0;
        // The length covers the whole send buffer up to the write position, type word first.
        Adapter().GetToSend(&data, &len);
        return Hex(std::string(data, static_cast<size_t>(len)));
    }
};

TEST_F(MsgHandlerTest, RegisteredLayoutsReadIntoTables) {
    EXPECT_EQ(Call(&MsgHandler::RegisterProtocalMsg, "5, {'hp__i', 'items__T__id@I##name@s16'}"), "true");
    const std::string record1 = I32(1) + Field("ab", 16), record2 = I32(2) + Field("cd", 16);
    struct Case {
        const char* what;
        std::string payload;
        const char* read;  // ShowDeep(ReadProtocalMsg(5))
    };
    const Case cases[] = {
        {"two records", I32(-3) + I32(2) + record1 + record2, "{hp=-3,items={{id=1,name=ab},{id=2,name=cd}}} true"},
        {"no records", I32(-3) + I32(0), "{hp=-3,items={}} true"},
        // A list cut short is dropped whole.
        {"second record missing", I32(-3) + I32(2) + record1, "{hp=-3} false"},
        {"count beyond the bytes left", I32(-3) + I32(0x7FFFFFFF) + record1, "{hp=-3} false"},
        {"no count", I32(-3), "{hp=-3} false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The received type is the low half of the first word.
        Receive(I32(0x10005) + c.payload);
        // ReadHeader answers 5 for the word 0x10005.
        EXPECT_EQ(Call(&MsgHandler::ReadHeader), "5");
        EXPECT_EQ(Call(&MsgHandler::ReadProtocalMsg, "5"), c.read);
    }
    // No layout is registered for type 6.
    Receive(I32(6) + I32(1));
    EXPECT_EQ(Call(&MsgHandler::ReadProtocalMsg, "6"), "{} false") << "a type without a layout";
    // A type that is not a number also yields an empty table and false.
    EXPECT_EQ(Call(&MsgHandler::ReadProtocalMsg, "'x'"), "{} false");
}

TEST_F(MsgHandlerTest, LayoutStringsThatDoNotParseAreRefused) {
    // A good layout goes in first so that the end of the test can show that the refused ones did
    // not replace it.
    ASSERT_EQ(Call(&MsgHandler::RegisterProtocalMsg, "5, {'hp__i'}"), "true");
    const char* bad[] = {
        "{'hp'}", "{'__i'}", "{'a__b__c'}", "{'x__T__id'}", "{'x__T__id@I##'}", "{'x__T__@I'}",
        "{'a__i@c'}", "{'a__i__T__b'}", "{'hp__i', 5}",
    };
    for (const char* layouts : bad) {
        SCOPED_TRACE(layouts);
        // The log is cleared on each pass, so every refusal must report exactly one "does not
        // parse" line.
        log.Clear();
        EXPECT_EQ(Call(&MsgHandler::RegisterProtocalMsg, std::string("5, ") + layouts), "false");
        EXPECT_EQ(ErrorLines("does not parse"), 1u);
    }
    // A type given as text, or a call without its table of layouts, is refused as well.
    EXPECT_EQ(Call(&MsgHandler::RegisterProtocalMsg, "'5', {'hp__i'}"), "false");
    EXPECT_EQ(Call(&MsgHandler::RegisterProtocalMsg, "5"), "false");

    // The layout registered first is still there.
    Receive(I32(5) + I32(12));
    EXPECT_EQ(Call(&MsgHandler::ReadProtocalMsg, "5"), "{hp=12} true");
}

TEST_F(MsgHandlerTest, CustomDecodersMakeTheirObjectThroughNewAndDecode) {
    Run(R"(
        Point = {}
        Point.__index = Point
        function Point.New() return setmetatable({}, Point) end
        function Point:Decode(adapter) self.x = adapter.ReadInt() self.y = adapter.ReadInt() end
        NoNew = {}
        NotTable = {New = function() return 5 end}
        NoDecode = {New = function() return {} end}
        Raises = {New = function() return {Decode = function() error("bad point") end} end}
    )");
    // The payload is two ints, read by Point:Decode as x and y.
    const std::string point = I32(3) + I32(4);
    struct Case {
        const char* layout;
        std::string payload;
        const char* read;
    };
    const Case cases[] = {
        {"'p__D|Point', 'after__C'", point + "\x07", "{after=7,p={x=3,y=4}} true"},
        {"'pts__T__at@D|Point##tag@C'", I32(1) + point + "\x07", "{pts={{at={x=3,y=4},tag=7}}} true"},
        // The decoder's own reads fail: so does the field.
        {"'p__D|Point', 'after__C'", I32(3), "{p={x=3,y=0}} false"},
        {"'p__D|NoNew'", point, "{} false"},
        {"'p__D|NotTable'", point, "{} false"},
        {"'p__D|NoDecode'", point, "{} false"},
        {"'p__D|Raises'", point, "{} false"},
        {"'p__D|Missing'", point, "{} false"},
        {"'p__x'", point, "{} false"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // Each case registers type 10 again, which replaces the previous case's layout.
        ASSERT_EQ(Call(&MsgHandler::RegisterProtocalMsg, std::string("10, {") + c.layout + "}"), "true");
        Receive(I32(10) + c.payload);
        EXPECT_EQ(Call(&MsgHandler::ReadProtocalMsg, "10"), c.read);
        EXPECT_EQ(lua_gettop(L), 0);
    }
    // The decoder's error went to the script error report.
    EXPECT_EQ(ErrorLines("bad point"), 1u);
}

TEST_F(MsgHandlerTest, AFailedReadClearsTheResultAndKeepsThePosition) {
    Receive(I32(1) + "\x01\x02");
    // Receiving a message sets the result flag again.
    EXPECT_TRUE(Adapter().ReadResult());
    // Only two bytes follow the type word, so the four-byte read fails. It answers 0, clears the
    // flag and leaves the position as it was.
    EXPECT_EQ(Adapter().ReadInt(), 0);
    EXPECT_FALSE(Adapter().ReadResult());
    // The same two bytes, 01 02, read as a little-endian short give 0x0201.
    EXPECT_EQ(Adapter().ReadShort(), 0x0201) << "read from where the failed read started";
    EXPECT_FALSE(Adapter().ReadResult()) << "a later good read does not set it again";

    Receive(I32(1) + Bytes("61 62 00 00 7A"));
    // Four bytes, 61 62 00 00, are read, and the text stops at the first zero. Only 7A remains
    // after them, so the two-byte read fails and moves nothing.
    EXPECT_EQ(Adapter().ReadStrN(4), "ab");
    EXPECT_EQ(Adapter().ReadStrN(2), "");
    EXPECT_EQ(Adapter().ReadStrN(0), "");
    // Read positions count from the end of the type word.
    EXPECT_EQ(Adapter().GetReadPos(), 4);

    Receive(I32(1) + "\x07\x01\x00");
    // 'C' reads 7. 'i' then finds only two bytes, so only one value comes back.
    EXPECT_EQ(Call(&MsgHandler::ReadFMT, "'Ci'"), "7");
    EXPECT_FALSE(Adapter().ReadResult());
    Receive(I32(1) + Bytes("FF 05 00 68 69 00 FE FF FF FF"));
    // FF gives c = -1, 05 00 gives h = 5, 68 69 00 gives s3 = "hi", and FE FF FF FF gives i = -2.
    EXPECT_EQ(Call(&MsgHandler::ReadFMT, "'chs3i'"), "-1 5 hi -2");
    EXPECT_TRUE(Adapter().ReadResult());
    // A format that is not a string returns nothing and clears the flag.
    EXPECT_EQ(Call(&MsgHandler::ReadFMT, "5"), "");
    EXPECT_FALSE(Adapter().ReadResult());
}

TEST_F(MsgHandlerTest, MessagesOutsideTheReceiveBufferAreRefused) {
    struct Case {
        size_t length;
        bool taken;
    };
    // Lengths 3 and 131073 are refused. Length 4, a type word alone, and length 131072 are taken.
    for (const Case& c : {Case{3, false}, Case{4, true}, Case{131072, true}, Case{131073, false}}) {
        SCOPED_TRACE(c.length);
        Receive(std::string(c.length, '\x01'));
        EXPECT_EQ(Adapter().ReadResult(), c.taken);
        Adapter().ReadChar();
        // A refused message leaves nothing to read. A taken one of exactly four bytes has no body,
        // so the ReadChar fails and the position stays at 0.
        EXPECT_EQ(Adapter().GetReadPos(), c.length > 4 && c.taken ? 1 : 0);
    }
}

TEST_F(MsgHandlerTest, WritesFillTheSendBufferAfterItsTypeWord) {
    // Only the low 16 bits of the type are kept: 0x12345 is written as 45 23 00 00.
    EXPECT_EQ(Call(&MsgHandler::WriteHeader, "0x12345"), "true");
    EXPECT_EQ(Call(&MsgHandler::WriteHeader, "'x'"), "false");
    struct Case {
        LuaMember member;
        const char* args;
        const char* result;
        const char* sent;  // after the type word 45 23 00 00
    };
    // 300 is written as 300 - 256 = 0x2C. A negative unsigned int comes out as zeros, 1.5 is the
    // float 0x3FC00000 stored little-endian, and the string with length 4 is cut to four bytes
    // with no zero after it. In the format case, s2 pads 'z' to 7A 00.
    const Case cases[] = {
        {&MsgHandler::WriteUChar, "300", "true", "2C"},
        {&MsgHandler::WriteShort, "-2", "true", "FE FF"},
        {&MsgHandler::WriteUInt, "-1", "true", "00 00 00 00"},
        {&MsgHandler::WriteFloat, "1.5", "true", "00 00 C0 3F"},
        {&MsgHandler::WriteULong, "2^40", "true", "00 00 00 00 00 01 00 00"},
        {&MsgHandler::WriteInt, "'x'", "false", ""},
        {&MsgHandler::WriteStr, "'abcdef', 4", "true", "61 62 63 64"},
        {&MsgHandler::WriteStr, "'ab', 0", "false", ""},
        {&MsgHandler::WriteFMT, "'cHis2', 1, 2, -1, 'z'", "true", "01 02 00 FF FF FF FF 7A 00"},
        // Stops at an unknown letter, a missing or wrong value, an s
        // without digits; what came before stays written.
        {&MsgHandler::WriteFMT, "'cxc', 1, 2, 3", "false", "01"},
        {&MsgHandler::WriteFMT, "'cc', 1", "false", "01"},
        {&MsgHandler::WriteFMT, "'cs', 1, 'ab'", "false", "01"},
        {&MsgHandler::WriteFMT, "'cs2', 1, 2", "false", "01"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        Adapter().WriteBegin(L);
        EXPECT_EQ(Call(c.member, c.args), c.result);
        // A space is added only when the case wrote something after the type word.
        EXPECT_EQ(SendHex(), "45 23 00 00" + std::string(*c.sent ? " " : "") + c.sent);
    }
}

TEST_F(MsgHandlerTest, FieldsAndTheirTrailingZeroStayInsideTheSendBuffer) {
    const int room = MsgHandler::kFieldCapacity;
    // This leaves 5 bytes of room: "abcd" takes 4 and its zero takes the fifth.
    ASSERT_TRUE(Adapter().WriteStrN("a", room - 5));
    EXPECT_TRUE(Adapter().WriteStrN("abcd", 4)) << "field and zero end exactly at the buffer's end";
    EXPECT_FALSE(Adapter().WriteStrN("a", 1)) << "its zero would pass the end";
    // The trailing zero is not counted in the write position, so one more byte still fits, landing
    // on that zero. A second byte does not.
    EXPECT_EQ(Call(&MsgHandler::WriteUChar, "1"), "true");
    EXPECT_EQ(Call(&MsgHandler::WriteUChar, "1"), "false");
    const char* data = nullptr;
    int len = 0;
    Adapter().GetToSend(&data, &len);
    EXPECT_EQ(len, MsgHandler::kBufferSize);

    Adapter().WriteBegin(L);
    // A field of the whole capacity leaves no byte for its zero, while one byte shorter does fit.
    EXPECT_FALSE(Adapter().WriteStrN("a", room)) << "no room for the zero";
    EXPECT_TRUE(Adapter().WriteStrN("a", room - 1));
}

TEST_F(MsgHandlerTest, TheUnreadRestCopiesToTheSendBuffer) {
    // The adapter is the process's one: its header is whatever an earlier
    // message wrote until this one writes its own.
    EXPECT_EQ(Call(&MsgHandler::WriteHeader, "0"), "true");
    Receive(I32(1) + I32(5) + "xyz");
    // This consumes the 5, so only "xyz" is left unread.
    Adapter().ReadInt();
    EXPECT_EQ(Call(&MsgHandler::CopyRestMsgToSend), "true");
    EXPECT_EQ(SendHex(), "00 00 00 00 78 79 7A");
    // Copying consumes the rest, so the next read fails.
    EXPECT_EQ(Adapter().ReadChar(), 0);
    EXPECT_FALSE(Adapter().ReadResult());

    Receive(I32(1) + std::string(100, 'r'));
    // Only 60 bytes of room are left for a 100-byte rest. The copy is refused and the read
    // position stays at 0.
    ASSERT_TRUE(Adapter().WriteStrN("a", MsgHandler::kFieldCapacity - 60));
    EXPECT_EQ(Call(&MsgHandler::CopyRestMsgToSend), "false");
    EXPECT_EQ(Adapter().GetReadPos(), 0);
}

TEST_F(MsgHandlerTest, TheAdapterSendsItsMessageAsOneFrame) {
    GamePeer peer;
    ASSERT_TRUE(peer.ok());
    CCNetManager* manager = CCNetManager::sharedNetManager();
    // The manager is started before the blocking connect, whose time-out is 2000.
    manager->Start();
    const int netid = manager->Connect("127.0.0.1", peer.Port(), 2000);
    ASSERT_GE(netid, 0);
    std::unique_ptr<PeerConnection> conn = peer.Accept();
    ASSERT_TRUE(conn);

    // The results are ignored here; the frame read below checks what these two calls wrote.
    Call(&MsgHandler::WriteHeader, "3");
    Call(&MsgHandler::WriteFMT, "'i', 9");
    EXPECT_EQ(CallFunction(UserMsgAdapter::Send, std::to_string(netid)), "true");
    EXPECT_EQ(CallFunction(UserMsgAdapter::Send, "'x'"), "false");
    // A bad id or an id that names no connection makes Send answer false.
    EXPECT_EQ(CallFunction(UserMsgAdapter::Send, "-1"), "false") << "no connection";
    std::string body;
    ASSERT_TRUE(conn->ReadFrame(&body));
    // The frame body is the type word 3 followed by the int 9, each four bytes little-endian.
    EXPECT_EQ(Hex(body), "03 00 00 00 09 00 00 00");
}

}  // namespace
}  // namespace test
}  // namespace kite
