// The Protocal table on its own: reads from a payload put in the read buffer,
// writes compared byte for byte, the write limit and the hex dump.
#include <gtest/gtest.h>

#include <string>

#include "Classes/Net/NetWorkScriptExporter.h"
#include "Classes/Network/CCNetManager.h"
#include "tests/Classes/net_script_fixture.h"

namespace kite {
namespace test {
namespace {

class ProtocalTableTest : public NetScriptTest {
protected:
    void SetUp() override {
        NetScriptTest::SetUp();
        CCNetManager::sharedNetManager();  // registers Protocal
    }
    void Deliver(const std::string& payload, int32_t type = 1) {
        NetWorkScriptExporter::SetReadMessage(type, payload.data(), static_cast<int32_t>(payload.size()));
    }
};

TEST_F(ProtocalTableTest, ReadsYieldValuesZerosAndEmptyStrings) {
    struct Case {
        const char* payload;  // hex
        const char* reads;    // Lua expression list
        const char* shown;    // Show(reads)
    };
    const Case cases[] = {
        // The second int does not fit, and the position then lies past the
        // end, so the short after it fails too.
        {"01 02 03 04 05 06", "Protocal.ReadInt(), Protocal.ReadInt(), Protocal.ReadShort()", "3:67305985,0,0"},
        {"FF 80 00 01 02 03", "Protocal.ReadChar(), Protocal.ReadUchar(), Protocal.ReadUshort(), Protocal.ReadShort()",
         "4:-1,128,256,770"},
        {"FE FF FF FF FE FF FF FF", "Protocal.ReadInt(), Protocal.ReadUint()", "2:-2,4294967294"},
        {"FE FF FF FF FF FF FF FF 02 00 00 00 00 00 00 80", "Protocal.ReadLL(), Protocal.ReadULL()",
         "2:-2,9.2233720368548e+18"},
        {"00 00 C0 3F 00 00 00 00 00 00 F8 BF", "Protocal.ReadFloat(), Protocal.ReadDouble()", "2:1.5,-1.5"},
        // The field ends at its first zero byte and the position moves by 4.
        {"61 62 00 00 07", "Protocal.ReadString(4), Protocal.ReadChar()", "2:ab,7"},
        // A string that does not fit pushes "" and does not move.
        {"61 62 63", "Protocal.ReadString(4), Protocal.ReadString(3)", "2:,abc"},
        {"61 62 63", "Protocal.ReadString(0), Protocal.ReadString('x'), Protocal.ReadString(-1)", "3:,,"},
        // ReadFmt: one value per letter until an unknown letter or the end;
        // an "s" without digits gives nothing at all.
        {"05 00 00 00 09", "Protocal.ReadFmt('ic')", "2:5,9"},
        {"05 00 00 00 09", "Protocal.ReadFmt('ix')", "1:5"},
        {"05 00 00 00 09", "Protocal.ReadFmt('is')", "0:"},
        {"05 00 00 00 09", "Protocal.ReadFmt(7)", "0:"},
        {"05 00 00 00 68 69 00", "Protocal.ReadFmt('is0s3c')", "4:5,,hi,0"},
        {"01 FF 02 00 FE FF 03 00 00 00 FC FF FF FF", "Protocal.ReadFmt('cChHiI')",
         "6:1,255,2,65534,3,4294967292"},
        {"0A FF", "Protocal.MsgToHexString()", "1:0A FF "},
        {"", "Protocal.MsgToHexString(), Protocal.ReadChar()", "2:,0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reads);
        Deliver(Bytes(c.payload));
        EXPECT_EQ(Eval(std::string("Show(") + c.reads + ")"), c.shown) << "payload " << c.payload;
    }
}

TEST_F(ProtocalTableTest, WritesConvertTruncateAndSaturate) {
    struct Case {
        const char* writes;  // Lua statements after WriteBegin(1)
        const char* fields;  // hex of the fields written
    };
    const Case cases[] = {
        {"Protocal.WriteInt(-1)", "FF FF FF FF"},
        {"Protocal.WriteUint(-1)", "00 00 00 00"},
        {"Protocal.WriteUint(5e9)", "FF FF FF FF"},
        {"Protocal.WriteInt(5e9)", "FF FF FF 7F"},
        {"Protocal.WriteUchar(300)", "2C"},
        {"Protocal.WriteChar(-1.9)", "FF"},
        {"Protocal.WriteShort(70000)", "70 11"},
        {"Protocal.WriteUshort(-2)", "FE FF"},
        {"Protocal.WriteLL(-2)", "FE FF FF FF FF FF FF FF"},
        {"Protocal.WriteULL(-2)", "00 00 00 00 00 00 00 00"},
        {"Protocal.WriteULL(1e30)", "FF FF FF FF FF FF FF FF"},
        {"Protocal.WriteFloat(1.5)", "00 00 C0 3F"},
        {"Protocal.WriteDouble(-1.5)", "00 00 00 00 00 00 F8 BF"},
        {"Protocal.WriteInt('x')", "00 00 00 00"},
        {"Protocal.WriteString('abcdef', 4)", "61 62 63 64"},
        {"Protocal.WriteString('ab', 4)", "61 62 00 00"},
        {"Protocal.WriteString('ab', 0) Protocal.WriteString(5, 2) Protocal.WriteString('ab')", ""},
        {"Protocal.WriteFmt('ihs4', -1, 2, 'xy')", "FF FF FF FF 02 00 78 79 00 00"},
        {"Protocal.WriteFmt('cis4', 1, 'z', 'pq')", "01 00 00 00 00 70 71 00 00"},
        // WriteFmt stops at an unknown letter, an s without digits or a
        // width of 0, a non-string for s, and when the values run out.
        {"Protocal.WriteFmt('cxc', 1, 2, 3)", "01"},
        {"Protocal.WriteFmt('csc', 1, 'ab', 3)", "01"},
        {"Protocal.WriteFmt('cs0c', 1, 'ab', 3)", "01"},
        {"Protocal.WriteFmt('cs2c', 1, 2, 3)", "01"},
        {"Protocal.WriteFmt('ccc', 1, 2)", "01 02"},
        // WriteBegin starts the fields again; a non-number changes nothing.
        {"Protocal.WriteInt(9) Protocal.WriteBegin(2) Protocal.WriteChar(3) Protocal.WriteBegin('x')", "03"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes);
        Run(std::string("Protocal.WriteBegin(1) ") + c.writes);
        EXPECT_EQ(WrittenHex(), c.fields);
    }
    EXPECT_EQ(g_write_msg_type, 2);
}

TEST_F(ProtocalTableTest, TheWriteLimitSkipsAFieldThatWouldPassIt) {
    Run("Protocal.WriteBegin(1) Protocal.WriteString('a', 131070)");
    ASSERT_EQ(g_cur_write_length, 131070);

    // WriteFmt stops at the int that does not fit: the short after it,
    // which would fit, is not written either.
    Run("Protocal.WriteInt(7) Protocal.WriteFmt('ih', 1, 2) Protocal.WriteString('ab', 4)");
    EXPECT_EQ(g_cur_write_length, 131070);
    Run("Protocal.WriteShort(-1) Protocal.WriteChar(1)");
    EXPECT_EQ(g_cur_write_length, MAX_MSG_LENGTH);
    EXPECT_EQ(Hex(std::string(g_write_msg + 131068, 4)), "00 00 FF FF");
}

TEST_F(ProtocalTableTest, SendWithoutAManagerPrintsAndANewManagerTakesOver) {
    CCNetManager::DeleteMe();
    EXPECT_EQ(g_network_module, nullptr);
    ::testing::internal::CaptureStdout();
    Run("Protocal.WriteBegin(1) Protocal.Send(0)");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "not init yet\n");

    // A new manager's analyser hands the table the new network manager.
    CCNetManager::sharedNetManager();
    EXPECT_NE(g_network_module, nullptr);
    ::testing::internal::CaptureStdout();
    Run("Protocal.Send(0)");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
}

TEST_F(ProtocalTableTest, SetNextFileNameTakesStringsOnly) {
    EXPECT_EQ(Eval("Show(Protocal.SetNextFileName('clip1'))"), "1:clip1");
    EXPECT_EQ(Eval("Show(Protocal.SetNextFileName(3))"), "0:");
    EXPECT_STREQ(g_next_file_name, "clip1");
    Run("Protocal.SetNextFileName(string.rep('n', 300))");
    EXPECT_EQ(std::string(g_next_file_name), std::string(255, 'n'));
}

}  // namespace
}  // namespace test
}  // namespace kite
