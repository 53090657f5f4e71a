// File fields of the Protocal table: voice clips received into and sent from
// the cache folder, and the file fields that must be refused before any file
// is made.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Classes/Net/NetWorkScriptExporter.h"
#include "Classes/Network/CCNetManager.h"
#include "kite/CCDirector.h"
#include "kite/platform/linux/CCApplication.h"
#include "tests/support/test_application.h"
#include "tests/Classes/net_script_fixture.h"

namespace kite {
namespace test {
namespace {

namespace fs = std::filesystem;

// Fixture whose SetUp creates the shared net manager, which registers the Protocal table; files
// are received into and sent from the cache folder.
class ProtocalFileTest : public NetScriptTest {
protected:
    void SetUp() override {
        NetScriptTest::SetUp();
        CCNetManager::sharedNetManager();
    }
    void TearDown() override {
        // The cache folder comes from the director.
        CCDirector* director = CCDirector::sharedDirector();
        // end() alone does not tear the director down; the mainLoop call that follows does so
        // before the base fixture's teardown.
        director->end();
        director->mainLoop();
        NetScriptTest::TearDown();
    }
    void Deliver(const std::string& payload) {
        // Puts the payload into the read buffer as a message of type 1, which the Protocal reads
        // then consume.
        NetWorkScriptExporter::SetReadMessage(1, payload.data(), static_cast<int32_t>(payload.size()));
    }
    std::string CacheFile(const std::string& name) { return cache + "/" + name; }
};

TEST_F(ProtocalFileTest, ReadFileWritesTheClipUnderTheNextFileName) {
    Run("Protocal.SetNextFileName('clip1')");
    Deliver(I32(3) + "abc" + I32(9));
    // The field is a 4-byte length (3) followed by that many bytes; the name gets ".amr", and the
    // int after the clip reads 9.
    EXPECT_EQ(Eval("Show(Protocal.ReadFile(), Protocal.ReadInt())"), "2:clip1.amr,9");
    EXPECT_EQ(ScratchDir::ReadAll(CacheFile("clip1.amr")), "abc");

    // Inside ReadFmt, between other fields; an empty clip is still a file.
    Deliver(I32(1) + I32(0) + I32(2));
    // The zero-length field still rewrites clip1.amr, now empty, and the int after it is read.
    EXPECT_EQ(Eval("Show(Protocal.ReadFmt('iFi'))"), "3:1,clip1.amr,2");
    EXPECT_TRUE(fs::exists(CacheFile("clip1.amr")));
    EXPECT_EQ(fs::file_size(CacheFile("clip1.amr")), 0u);
}

TEST_F(ProtocalFileTest, BadFileFieldsAreRefusedBeforeAnyFileIsMade) {
    struct Case {
        const char* what;
        std::string payload;
        std::string fileName;  // for SetNextFileName
        const char* readFmt;   // Show(ReadFmt('Fc'))
        const char* logged;
    };
    // 123 letters plus ".amr" make 127 characters, the longest name accepted.
    const std::string n123(123, 'n');
    const Case cases[] = {
        {"negative length", I32(-1) + "abc", "clip", "2:nil,97", "does not fit"},
        {"length past the payload", I32(4) + "abc", "clip", "2:nil,97", "does not fit"},
        {"length of a whole buffer", I32(131072) + "abc", "clip", "2:nil,97",
         "assertion failed:(iLenFile < MAX_MSG_LENGTH) Read FileLen From Msg Error, File Len Too Big"},
        {"length word cut short", std::string("\x01\x00", 2), "clip", "2:nil,0", "has no length"},
        // 124 letters and ".amr" make 128 characters, one too many; the
        // field is then not read at all.
        {"name too long", I32(1) + "a", n123 + "n", "2:nil,1", "longer than 127 characters"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Run("Protocal.SetNextFileName('" + c.fileName + "')");
        log.Clear();
        Deliver(c.payload);
        // In the first three cases the 'c' reads 'a' (97), the byte after the length word, so the
        // bad length's word is consumed; with a too-long name the 'c' reads the length word's
        // first byte, 1.
        EXPECT_EQ(Eval("Show(Protocal.ReadFmt('Fc'))"), c.readFmt);
        // Each refusal logs exactly one error line, and it is the expected one.
        EXPECT_EQ(ErrorLines(""), 1u);
        EXPECT_EQ(ErrorLines(c.logged), 1u);
        Deliver(c.payload);
        // ReadFile alone returns nothing for the same refused payload.
        EXPECT_EQ(Eval("Show(Protocal.ReadFile())"), "0:");
        EXPECT_TRUE(fs::is_empty(cache)) << "no file is made for a refused field";
    }

    // The longest name that fits.
    Run("Protocal.SetNextFileName('" + n123 + "')");
    Deliver(I32(1) + "a");
    EXPECT_EQ(Eval("Show(Protocal.ReadFile())"), "1:" + n123 + ".amr");
    EXPECT_EQ(ScratchDir::ReadAll(CacheFile(n123 + ".amr")), "a");
}

TEST_F(ProtocalFileTest, ACachePathTooLongForThePathFieldIsRefused) {
    // A data folder name of 1020 letters pushes the cache path past 1023 characters, so both
    // reading and writing a file field are refused.
    test::UseDataFolder(data.path() + "/" + std::string(1020, 'd'));
    Run("Protocal.SetNextFileName('clip')");
    Deliver(I32(1) + "a");
    EXPECT_EQ(Eval("Show(Protocal.ReadFmt('F'))"), "1:nil");
    EXPECT_TRUE(log.Contains("longer than 1023 characters"));
    Run("Protocal.WriteBegin(1)");
    EXPECT_EQ(Eval("Show(Protocal.WriteFile('clip.amr'))"), "0:");
    // WriteFile on that path writes nothing, not even a length field.
    EXPECT_EQ(g_cur_write_length, 0);
}

TEST_F(ProtocalFileTest, AFileThatCannotBeOpenedLeavesInvalidAndTheFieldUnread) {
    // Without the cache folder the file cannot be opened: ReadFile returns nothing, and ReadFmt
    // gives "Invalid" and leaves the field unread, so the 'i' then reads the length 3.
    fs::remove(cache);
    Run("Protocal.SetNextFileName('clip')");
    Deliver(I32(3) + "abc");
    EXPECT_EQ(Eval("Show(Protocal.ReadFile())"), "0:");
    EXPECT_EQ(Eval("Show(Protocal.ReadFmt('Fi'))"), "2:Invalid,3");
}

TEST_F(ProtocalFileTest, WriteFileAppendsLengthAndBytesOfANonEmptyFile) {
    ScratchDir::ReadAll(data.Write("Caches/clip.amr", "xyz"));
    data.Write("Caches/empty.amr", "");
    // 131072 bytes do not fit the write buffer; of all the cases, only this file logs the
    // assertion checked after the loop.
    data.Write("Caches/big.amr", std::string(131072, 'b'));
    struct Case {
        const char* writes;  // after WriteBegin(1)
        const char* shown;   // Show of the last call's results
        const char* fields;
    };
    const Case cases[] = {
        {"return Protocal.WriteFile('clip.amr')", "1:clip.amr", "03 00 00 00 78 79 7A"},
        {"return Protocal.WriteFile('empty.amr')", "0:", "00 00 00 00"},
        {"return Protocal.WriteFile('missing.amr')", "0:", ""},
        {"return Protocal.WriteFile('big.amr')", "0:", ""},
        {"return Protocal.WriteFmt('Fc', 'clip.amr', 1)", "0:", "03 00 00 00 78 79 7A 01"},
        // An empty file ends WriteFmt after its length field.
        {"return Protocal.WriteFmt('Fc', 'empty.amr', 1)", "0:", "00 00 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.writes);
        Run("Protocal.WriteBegin(1)");
        EXPECT_EQ(Eval(std::string("Show((function() ") + c.writes + " end)())"), c.shown);
        EXPECT_EQ(WrittenHex(), c.fields);
    }
    // A missing file is skipped without an error line; only big.amr logs one.
    EXPECT_EQ(ErrorLines("assertion failed:(iLen < sizeof(szBuf)) Write File To Msg Error, File Len Too Big"), 1u);

    // The length field fits and the bytes do not: the length stays alone.
    Run("Protocal.WriteBegin(1) Protocal.WriteString('a', 131066)");
    EXPECT_EQ(Eval("Show(Protocal.WriteFile('clip.amr'))"), "0:");
    EXPECT_EQ(g_cur_write_length, 131070);
}

TEST_F(ProtocalFileTest, AWrittenClipReadsBackAsTheSameFile) {
    std::string clip;
    // Multiplying by 7 runs through all 256 byte values, zero included, so a clip cut short at a
    // zero byte would not read back equal.
    for (int i = 0; i < 1000; ++i) clip += static_cast<char>(i * 7);
    data.Write("Caches/out.amr", clip);
    Run("Protocal.WriteBegin(1) Protocal.WriteFmt('iFi', 5, 'out.amr', 6) Protocal.SetNextFileName('back')");
    // The buffer just written is delivered back as the read message.
    Deliver(std::string(g_write_msg, static_cast<size_t>(g_cur_write_length)));
    EXPECT_EQ(Eval("Show(Protocal.ReadFmt('iFi'))"), "3:5,back.amr,6");
    EXPECT_EQ(ScratchDir::ReadAll(CacheFile("back.amr")), clip);
}

}  // namespace
}  // namespace test
}  // namespace kite
