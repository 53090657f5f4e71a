// Byte streams: bounds of the memory view, the string form on every stream,
// XFile's size-at-open rule, XMemFile growth and the path helpers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "kite/common/OrvikXFile.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using test::ScratchDir;

// Each int is cut to one char, so 0xFF becomes the byte 0xFF and zero values stay inside the
// string.
std::string Bytes(std::initializer_list<int> values) {
    std::string s;
    for (int v : values) s.push_back(static_cast<char>(v));
    return s;
}

TEST(XMemFileReadOnly, ReadsAndSeeksStayInsideTheView) {
    const char data[6] = {1, 2, 3, 4, 5, 6};
    XMemFileReadOnly view(data, sizeof data);
    char out[4];
    struct Step {
        uint32_t ask, expect, posAfter;
    };
    // From 6 bytes: the first read gets 4, the second gets only the 2 left and ends at 6, the
    // third gets 0. After this, out[0..1] hold 5 and 6 from the second read.
    for (const Step& s : {Step{4, 4, 4}, Step{4, 2, 6}, Step{4, 0, 6}}) {
        SCOPED_TRACE(s.ask);
        EXPECT_EQ(view.Read(out, s.ask), s.expect);
        EXPECT_EQ(view.GetCurrentPos(), s.posAfter);
    }
    EXPECT_EQ(out[0], 5);
    EXPECT_EQ(out[1], 6);

    // Seeking to exactly the size (6) succeeds and leaves 0 bytes of space; seeking to 7 fails and
    // keeps the position at 6.
    ASSERT_TRUE(view.Seek(2));
    EXPECT_TRUE(view.Seek(6));
    EXPECT_EQ(view.GetSpace(), 0u);
    EXPECT_FALSE(view.Seek(7));
    EXPECT_EQ(view.GetCurrentPos(), 6u);

    // A view built with no buffer reads nothing.
    XMemFileReadOnly empty;
    EXPECT_EQ(empty.Read(out, 4), 0u);
}

TEST(XReadStream, TypedReadsAreLittleEndian) {
    // Lowest byte first: 78 56 34 12 reads as 0x12345678, and FE FF FF FF reads as -2.
    const std::string bytes = Bytes({0x78, 0x56, 0x34, 0x12,  // u32
                                     0xFE, 0xFF, 0xFF, 0xFF,  // i32 -2
                                     0x34, 0x12,              // u16
                                     1, 0, 2, 0, 3, 0, 4, 0,  // u16[4]
                                     0x00, 0x00, 0xC0, 0x3F,  // 1.5f
                                     0xAA});                  // one byte of a u32
    XMemFileReadOnly view(bytes.data(), static_cast<uint32_t>(bytes.size()));
    uint32_t u32 = 0;
    int32_t i32 = 0;
    uint16_t u16 = 0;
    uint16_t quad[4] = {};
    float f = 0;
    view >> u32 >> i32 >> u16 >> quad >> f;
    EXPECT_EQ(u32, 0x12345678u);
    EXPECT_EQ(i32, -2);
    EXPECT_EQ(u16, 0x1234);
    EXPECT_EQ(std::vector<uint16_t>(quad, quad + 4), (std::vector<uint16_t>{1, 2, 3, 4}));
    EXPECT_EQ(f, 1.5f);

    // Only 0xAA is left, so just the low byte is replaced and the upper three bytes keep 0x11.
    uint32_t partial = 0x11111111;
    view >> partial;
    EXPECT_EQ(partial, 0x111111AAu) << "bytes not read stay as they were";
}

// The string form over both concrete readers: a file and a memory view.
enum class Over { Memory, File };

// Runs each string case against both a memory view and a file, so the two readers must agree on
// the string form.
class StringRead : public ::testing::TestWithParam<Over> {
protected:
    // A reader over `bytes`, kept alive by the fixture.
    XReadStream& Reader(const std::string& bytes) {
        // The copy in m_bytes keeps the view's buffer alive after the caller's string goes away.
        // SetBufferInfo points the view at that copy again on every call.
        m_bytes = bytes;
        if (GetParam() == Over::Memory) {
            m_view.SetBufferInfo(m_bytes.data(), static_cast<uint32_t>(m_bytes.size()));
            return m_view;
        }
        const std::string path = m_dir.Write("s.bin", m_bytes);
        EXPECT_TRUE(m_file.Open(path, "rb"));
        return m_file;
    }

private:
    ScratchDir m_dir;
    std::string m_bytes;
    XMemFileReadOnly m_view;
    XFile m_file;
};

TEST_P(StringRead, LengthFieldAndBody) {
    struct Case {
        const char* name;
        std::string bytes;
        std::string text;
        uint32_t result;
    };
    // The result counts the 4-byte length field plus the body bytes consumed. "whole" stops before
    // the trailing 'z' (4+3=7). A length of 10 with 6 bytes left reads the 6 (4+6=10). A cut-short
    // or missing length field still reports 4 and yields an empty text. A length of 0xFFFFFFFF
    // reads the 3 bytes that are there (7). Every case replaces "stale".
    const Case cases[] = {
        {"empty string", Bytes({0, 0, 0, 0}), "", 4},
        {"whole", Bytes({3, 0, 0, 0, 'a', 'b', 'c', 'z'}), "abc", 7},
        {"embedded zero", Bytes({3, 0, 0, 0, 'a', 0, 'c'}), std::string("a\0c", 3), 7},
        {"length 10, 6 bytes left", Bytes({10, 0, 0, 0, '1', '2', '3', '4', '5', '6'}), "123456", 10},
        {"length cut short", Bytes({5, 0}), "", 4},
        {"nothing at all", "", "", 4},
        {"length 0xFFFFFFFF", Bytes({0xFF, 0xFF, 0xFF, 0xFF, 'x', 'y', 'z'}), "xyz", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XReadStream& in = Reader(c.bytes);
        std::string text = "stale";
        EXPECT_EQ(in.Read(text), c.result);
        EXPECT_EQ(text, c.text);
    }
}

// Names the instances Memory and File, so a failure shows which reader broke.
INSTANTIATE_TEST_SUITE_P(Streams, StringRead, ::testing::Values(Over::Memory, Over::File),
                         [](const auto& info) {
                             return std::string(info.param == Over::Memory ? "Memory" : "File");
                         });

// A reader that records the largest single request, to see what a corrupt
// length costs.
class RecordingReader : public XMemFileReadOnly {
public:
    using XMemFileReadOnly::XMemFileReadOnly;
    using XReadStream::Read;
    // Records the largest single request, then reads as the view does. The `using
    // XReadStream::Read` above keeps the string overload visible, which this override would
    // otherwise hide.
    uint32_t Read(void* dst, uint32_t count) override {
        largest = std::max(largest, count);
        return XMemFileReadOnly::Read(dst, count);
    }
    uint32_t largest = 0;
};

// The length claims 0xFFFFFFFF bytes but 200000 follow, so the result is 4+200000. No single read
// may exceed 1 MiB, and the string must not reserve the claimed length.
TEST(XReadStream, CorruptStringLengthCostsNoMoreThanTheDataThere) {
    std::string bytes = Bytes({0xFF, 0xFF, 0xFF, 0xFF});
    bytes += std::string(200000, 'q');
    RecordingReader in(bytes.data(), static_cast<uint32_t>(bytes.size()));
    std::string text;
    EXPECT_EQ(in.Read(text), 200004u);
    EXPECT_EQ(text, std::string(200000, 'q'));
    EXPECT_LE(in.largest, 1u << 20) << "the scratch space must not follow the length field";
    EXPECT_LT(text.capacity(), 1u << 20);
}

TEST(XWriteStream, StringsRoundTripThroughMemory) {
    const std::string texts[] = {"", "x", std::string("a\0b", 3), std::string(70000, 'k')};
    XMemFile out;
    // Each string costs its size plus a 4-byte length prefix; 70000 bytes needs more than 16 bits
    // of length.
    for (const std::string& t : texts) EXPECT_EQ(out.Write(t), t.size() + 4);
    EXPECT_EQ(std::memcmp(out.GetData(), "\0\0\0\0", 4), 0) << "the empty string is 4 zero bytes";

    // Reads back the same bytes; zero space left afterwards means the writes added nothing beyond
    // prefixes and bodies.
    XMemFileReadOnly in(out.GetData(), out.GetFileSize());
    for (const std::string& t : texts) {
        std::string back;
        in >> back;
        EXPECT_EQ(back, t);
    }
    EXPECT_EQ(in.GetSpace(), 0u);
}

TEST(XFile, ReadAllReturnsTheWholeFile) {
    ScratchDir dir;
    std::string payload(300000, '\0');
    // i*7 cut to a char gives varied bytes, zeros included, so a short or shifted read would show.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<char>(i * 7);
    XFile file;
    ASSERT_TRUE(file.Open(dir.Write("big.bin", payload), "rb"));
    EXPECT_EQ(file.GetFileSize(), 300000);
    std::vector<char> out(payload.size());
    // The position is moved to 1000, yet ReadAll still returns all 300000 bytes from the start.
    file.Seek(1000);
    EXPECT_EQ(file.ReadAll(out.data()), 300000u);
    EXPECT_EQ(std::string(out.data(), out.size()), payload);
}

// Reads are bounded by the size measured at Open, whatever was written since.
TEST(XFile, SizeIsMeasuredAtOpen) {
    struct Case {
        const char* mode;
        std::string before;
        int32_t sizeAtOpen;
        uint32_t readAfterWrite;  // Read(16) after writing 10 bytes and rewinding
        int32_t sizeAfterReopen;
    };
    // "w+b" empties the file, so its size at open is 0 and the read after writing gets nothing.
    // "r+b" opens at 4 bytes, so the read stops at 4 though the file now holds 10. "a+b" appends
    // to 20 bytes, and 16 fits inside that. Reopening measures 10, 10 and 30.
    const Case cases[] = {
        {"w+b", "old contents", 0, 0, 10},
        {"r+b", "abcd", 4, 4, 10},
        {"a+b", "abcdefghijklmnopqrst", 20, 16, 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        ScratchDir dir;
        const std::string path = dir.Write("f.bin", c.before);
        XFile file;
        ASSERT_TRUE(file.Open(path, c.mode));
        EXPECT_EQ(file.GetFileSize(), c.sizeAtOpen);
        EXPECT_EQ(file.Write("0123456789", 10), 10u);
        ASSERT_TRUE(file.SeektoBegin());
        char out[16];
        EXPECT_EQ(file.Read(out, sizeof out), c.readAfterWrite);
        // Writing does not change the size measured at open.
        EXPECT_EQ(file.GetFileSize(), c.sizeAtOpen);

        // Opening again measures the size anew.
        ASSERT_TRUE(file.Open(path, "rb"));
        EXPECT_EQ(file.GetFileSize(), c.sizeAfterReopen);
    }
}

TEST(XFile, ClosedOrMissingFileAnswersSafely) {
    ScratchDir dir;
    XFile file;
    char out[4];
    // A never-opened file reports size -1, reads and writes 0 bytes and cannot seek. A failed Open
    // leaves it in that state, and Close returns it there.
    EXPECT_EQ(file.GetFileSize(), -1);
    EXPECT_EQ(file.Read(out, 4), 0u);
    EXPECT_EQ(file.Write("x", 1), 0u);
    EXPECT_FALSE(file.SeektoBegin());
    EXPECT_FALSE(file.Open(dir / "missing.bin", "rb"));
    EXPECT_EQ(file.GetFileSize(), -1);

    ASSERT_TRUE(file.Open(dir.Write("a.bin", "abc"), "rb"));
    file.Close();
    EXPECT_EQ(file.GetFileSize(), -1);
}

TEST(XMemFile, GrowsExactlyAndNeverShrinks) {
    struct Write {
        uint32_t seekTo;
        uint32_t count;
    };
    struct Case {
        const char* name;
        std::vector<Write> writes;
        uint32_t size, capacity;
    };
    // Capacity grows to exactly the bytes written, with no slack. Writing 4 at offset 1 after 3
    // bytes gives 1+4=5. An inside overwrite keeps 5. An empty write at the end keeps 3.
    const Case cases[] = {
        {"3 bytes, then 4 from offset 1", {{0, 3}, {1, 4}}, 5, 5},
        {"overwrite inside", {{0, 5}, {1, 2}}, 5, 5},
        {"append", {{0, 2}, {2, 2}, {4, 1}}, 5, 5},
        {"empty write", {{0, 3}, {3, 0}}, 3, 3},
    };
    const char src[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XMemFile mem;
        for (const Write& w : c.writes) {
            ASSERT_TRUE(mem.Seek(w.seekTo));
            EXPECT_EQ(mem.Write(src, w.count), w.count);
        }
        EXPECT_EQ(mem.GetFileSize(), c.size);
        EXPECT_EQ(mem.GetCapacity(), c.capacity);
    }

    XMemFile mem;
    mem.Write("abc", 3);
    mem.Seek(1);
    mem.Write("wxyz", 4);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mem.GetData()), mem.GetFileSize()), "awxyz");
    // Reset drops the size and position to 0 but keeps the 5 bytes of capacity.
    mem.Reset();
    EXPECT_EQ(mem.GetFileSize(), 0u);
    EXPECT_EQ(mem.GetCapacity(), 5u);
    EXPECT_EQ(mem.GetCurrentPos(), 0u);
    // Asking for less capacity succeeds but leaves 5; asking for more grows it to exactly 64.
    EXPECT_TRUE(mem.SetCapacity(2));
    EXPECT_EQ(mem.GetCapacity(), 5u);
    EXPECT_TRUE(mem.SetCapacity(64));
    EXPECT_EQ(mem.GetCapacity(), 64u);
}

TEST(XMemFile, LoadFromFile) {
    ScratchDir dir;
    XMemFile mem;
    EXPECT_FALSE(mem.LoadFromFile((dir / "missing").c_str()));
    // Loading sets the size to the file's 5 bytes and the position to 0, so the data can be read
    // straight away.
    ASSERT_TRUE(mem.LoadFromFile(dir.Write("d.bin", "hello").c_str()));
    EXPECT_EQ(mem.GetFileSize(), 5u);
    EXPECT_EQ(mem.GetCurrentPos(), 0u);
    std::string text(5, '\0');
    EXPECT_EQ(mem.Read(&text[0], 5), 5u);
    EXPECT_EQ(text, "hello");
}

TEST(XFileHelper, PathPieces) {
    struct Case {
        const char* path;
        const char* name;
        const char* folder;
        const char* type;
        const char* asPng;
    };
    // The name follows the last '/' or '\\', and the folder precedes it (empty for "/c.txt"). The
    // type is taken from the name only, so "dir.old/file" has none. ChangeExtension cuts at the
    // last dot in the whole path, giving "dir.png"; "noext" simply gains ".png"; "a.tar.gz" loses
    // only "gz".
    const Case cases[] = {
        {"a\\b/c.txt", "c.txt", "a\\b", "txt", "a\\b/c.png"},
        {"c.txt", "c.txt", "", "txt", "c.png"},
        {"/c.txt", "c.txt", "", "txt", "/c.png"},
        {"dir.old/file", "file", "dir.old", "", "dir.png"},
        {"noext", "noext", "", "", "noext.png"},
        {"a.tar.gz", "a.tar.gz", "", "gz", "a.tar.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(XFileHelper::GetFileName(c.path), c.name);
        EXPECT_EQ(XFileHelper::GetFilePath(c.path), c.folder);
        EXPECT_EQ(XFileHelper::GetFileType(c.path), c.type);
        EXPECT_EQ(XFileHelper::ChangeExtension(c.path, ".png"), c.asPng);
    }
    // "pe" is found inside the jpeg extension; "b", which occurs only before the last slash, is
    // not.
    EXPECT_TRUE(XFileHelper::MatchString("a/b.jpeg", "pe"));
    EXPECT_FALSE(XFileHelper::MatchString("a.b/c", "b"));
}

TEST(XFileHelper, CreateAndCopy) {
    ScratchDir dir;
    EXPECT_FALSE(XFileHelper::IsExist(dir.Write("there.txt", "x")));
    const std::string created = dir / "new.txt";
    // CreateFile makes an empty file at a new path.
    EXPECT_TRUE(XFileHelper::CreateFile(created));
    EXPECT_EQ(ScratchDir::ReadAll(created), "");

    const std::string src = dir.Write("src.bin", "copy me");
    EXPECT_TRUE(XFileHelper::CopyFile(src, dir / "dst.bin"));
    EXPECT_EQ(ScratchDir::ReadAll(dir / "dst.bin"), "copy me");
    // Copying from a missing source fails.
    EXPECT_FALSE(XFileHelper::CopyFile(dir / "missing", dir / "dst2.bin"));
}

}  // namespace
}  // namespace kite
