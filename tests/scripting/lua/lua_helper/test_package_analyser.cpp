// PackageAnalyser: which files of a folder tree are read as script packages,
// the one tree of script paths they make, path normalisation and lookups,
// the size protocol of a script read, and the refusal of packages whose
// numbers do not fit their bytes. Packages are written by the tools' writer
// library into scratch folders; damaged ones are the same packages with one
// field edited. Every refusal must come without a crash or a read out of
// bounds (the suite runs under AddressSanitizer).
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "scripting/lua/lua_helper/PackageAnalyser.h"
#include "tests/scripting/lua/lua_helper/scripts_test_kit.h"

namespace kite {
namespace test {
namespace {

// Asks for the size first with a null buffer, then reads into a buffer one byte larger so even an
// empty script gets a valid non-null pointer. The capacity passed is the exact size, and a
// successful read leaves it unchanged, so resize(size) drops the spare byte. For "main", size is
// 4, the buffer holds 5 bytes, capacity is 4, and the result is trimmed back to 4. An unknown path
// leaves size at 0 and the second call fails, giving "<unreadable>".
std::string Read(const PackageAnalyser& analyser, const std::string& path) {
    uint32_t size = 0;
    analyser.GetFileBuff(path.c_str(), nullptr, size);
    std::string bytes(size + 1, '\0');
    uint32_t capacity = size;
    if (!analyser.GetFileBuff(path.c_str(), &bytes[0], capacity)) return "<unreadable>";
    bytes.resize(size);
    return bytes;
}

// Looks the path up through GetFileNode alone, without reading any bytes, so it can check that
// paths are absent.
bool Has(const PackageAnalyser& analyser, const std::string& path) {
    FileNode node;
    return analyser.GetFileNode(path, node);
}

// Only game.pak, more/deeper/sub.pak and the bare ".pak" are read, so the count is 3. UPPER.PAK,
// mixed.Pak and readme.txt are skipped, and the entries of the two capitalised packages never
// reach the tree.
TEST(PackageAnalyser, ReadsEveryLowerCasePakBelowTheFolderIntoOneTree) {
    ScratchDir dir;
    WritePackage(dir, "scriptspak/game.pak", {{"scripts/main.lua", "main"}, {"scripts/ui/login.lua", "login"}});
    WritePackage(dir, "scriptspak/more/deeper/sub.pak", {{"scripts/ui/extra.lua", "extra"}});
    // A file named exactly ".pak" is a package; capitals are not.
    WritePackage(dir, "scriptspak/.pak", {{"other/bare.lua", "bare"}});
    WritePackage(dir, "scriptspak/UPPER.PAK", {{"scripts/upper.lua", "upper"}});
    WritePackage(dir, "scriptspak/mixed.Pak", {{"scripts/mixed.lua", "mixed"}});
    dir.Write("scriptspak/readme.txt", "not a package");

    PackageAnalyser analyser;
    // On failure the analyser's own error text is shown next to the assertion.
    ASSERT_TRUE(analyser.Init((dir / "scriptspak").c_str())) << analyser.GetLastError();
    EXPECT_EQ(analyser.GetPackageCount(), 3u);
    EXPECT_EQ(Read(analyser, "scripts/main.lua"), "main");
    EXPECT_EQ(Read(analyser, "scripts/ui/login.lua"), "login");
    EXPECT_EQ(Read(analyser, "scripts/ui/extra.lua"), "extra") << "packages of subfolders share the tree";
    EXPECT_EQ(Read(analyser, "other/bare.lua"), "bare");
    EXPECT_FALSE(Has(analyser, "scripts/upper.lua"));
    EXPECT_FALSE(Has(analyser, "scripts/mixed.lua"));

    // scripts/ui holds login.lua from game.pak and extra.lua from sub.pak, so its two files come
    // from two different packages.
    DirNode ui;
    ASSERT_TRUE(analyser.GetDirNode("scripts/ui", ui));
    EXPECT_EQ(ui.name, "ui");
    EXPECT_EQ(ui.files.size(), 2u);
    DirNode root;
    ASSERT_TRUE(analyser.GetDirNode("", root));
    // The root's two subfolders are "scripts" and "other", the second coming only from the bare
    // ".pak".
    EXPECT_EQ(root.subDirs.size(), 2u);
    EXPECT_FALSE(Has(analyser, "scripts/Main.lua")) << "names compare byte by byte";

    // A second Init replaces everything.
    ASSERT_TRUE(analyser.Init((dir / "scriptspak/more").c_str()));
    // After the re-init over "more", only sub.pak is read, so game.pak's main.lua is gone while
    // extra.lua stays.
    EXPECT_FALSE(Has(analyser, "scripts/main.lua"));
    EXPECT_EQ(Read(analyser, "scripts/ui/extra.lua"), "extra");
}

// Covers both a folder that does not exist and one holding only a non-package file. Each must give
// success with no packages and an empty root.
TEST(PackageAnalyser, AFolderWithoutPackagesIsAnEmptySuccess) {
    ScratchDir dir;
    dir.Write("empty/scriptspak/notes.txt", "x");
    for (const std::string& folder : {dir / "missing/scriptspak", dir / "empty/scriptspak"}) {
        SCOPED_TRACE(folder);
        PackageAnalyser analyser;
        EXPECT_TRUE(analyser.Init(folder.c_str()));
        EXPECT_EQ(analyser.GetPackageCount(), 0u);
        // The analyser's own files and subDirs are the root of the tree, and both must stay empty.
        EXPECT_TRUE(analyser.files.empty() && analyser.subDirs.empty());
    }
}

// The cases show that at most one leading "../" is dropped, then at most one leading "/", then a
// trailing "/". So "..//a.lua" loses "../" and then "/", giving "a.lua". Inner "./", "/../" and
// "//" stay as written.
TEST(PackageAnalyser, NormalisesOnlyTheEdgesOfAPath) {
    const struct {
        const char* path;
        const char* normalised;
    } cases[] = {
        {"../scripts/a.lua", "scripts/a.lua"}, {"/scripts/a.lua", "scripts/a.lua"},
        {"scripts/dir/", "scripts/dir"},       {"../../a.lua", "../a.lua"},
        {"..//a.lua", "a.lua"},                {"//a.lua", "/a.lua"},
        {"./a.lua", "./a.lua"},                {"a/../b.lua", "a/../b.lua"},
        {"../", ""},                           {"", ""},
    };
    // NormalisePath is static, so the cases need no package.
    for (const auto& c : cases) EXPECT_EQ(PackageAnalyser::NormalisePath(c.path), c.normalised) << c.path;

    PackageAnalyser analyser;
    // The bytes are parsed from memory with ParsePackageFile, without Init and without a folder.
    const std::string bytes = PackageBytes({{"scripts/a.lua", "A"}});
    ASSERT_TRUE(analyser.ParsePackageFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // Lookups normalise the query the same way as stored paths, so all four spellings reach the
    // single entry.
    for (const char* path : {"scripts/a.lua", "../scripts/a.lua", "/scripts/a.lua", "..//scripts/a.lua"})
        EXPECT_EQ(Read(analyser, path), "A") << path;
    // An interior "..", "./" or "//" is not resolved, a path that goes on past a file is not
    // found, and a folder name is not a file.
    for (const char* path :
         {"./scripts/a.lua", "scripts/../scripts/a.lua", "scripts//a.lua", "scripts/a.lua/x", "scripts"})
        EXPECT_FALSE(Has(analyser, path)) << path;
    DirNode scripts;
    // Folder lookups also drop the leading and the trailing "/".
    EXPECT_TRUE(analyser.GetDirNode("/scripts/", scripts));
}

// Three outcomes are checked. A null or too-small buffer returns false and sets size to the
// script's length. A buffer with room returns true and leaves size alone. An unknown path returns
// false and leaves size untouched.
TEST(PackageAnalyser, SizeQueryThenReadWithEnoughRoom) {
    const std::string body = "return 'sized'";
    std::string bytes = PackageBytes({{"s.lua", body}, {"empty.lua", ""}});
    PackageAnalyser analyser;
    ASSERT_TRUE(analyser.ParsePackageFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
    // The data area is the analyser's own copy.
    std::memset(&bytes[0], 0, bytes.size());

    // The starting value of 7 is neither 0 nor the body's length, so the overwrite to 14 can be
    // seen.
    uint32_t size = 7;
    EXPECT_FALSE(analyser.GetFileBuff("s.lua", nullptr, size));
    EXPECT_EQ(size, body.size());
    std::string small(4, '\0');
    size = 4;
    // Four bytes are fewer than the 14 of the body, so nothing is copied and only the size comes
    // back.
    EXPECT_FALSE(analyser.GetFileBuff("s.lua", &small[0], size));
    EXPECT_EQ(size, body.size()) << "a buffer too small is a size query";

    std::string room(64, '#');
    size = 64;
    // 64 bytes are enough for the 14-byte body. Only the first 14 bytes are compared, so the bytes
    // past them are left unchecked.
    ASSERT_TRUE(analyser.GetFileBuff("s.lua", &room[0], size));
    EXPECT_EQ(size, 64u) << "the size is left as the caller gave it";
    EXPECT_EQ(room.substr(0, body.size()), body);

    size = 5;
    // A missing script keeps the caller's 5, so the size means nothing when the path is unknown.
    EXPECT_FALSE(analyser.GetFileBuff("nowhere.lua", nullptr, size));
    EXPECT_EQ(size, 5u);

    // An empty script: size 0, and a one-byte buffer takes it.
    size = 9;
    // The query sets size to 0. The next call then passes a capacity of 0 with a non-null buffer
    // and succeeds.
    EXPECT_FALSE(analyser.GetFileBuff("empty.lua", nullptr, size));
    EXPECT_EQ(size, 0u);
    char one = 'x';
    EXPECT_TRUE(analyser.GetFileBuff("empty.lua", &one, size));
}

// a.pak keeps scripts/x.lua. b.pak lists "/scripts/x.lua", which normalises to the same path, so
// Init fails. The error names b.pak and the path as it was written.
TEST(PackageAnalyser, APathFoundTwiceFailsAndThePackagesBeforeItStay) {
    ScratchDir dir;
    WritePackage(dir, "twice/a.pak", {{"scripts/x.lua", "from a"}});
    WritePackage(dir, "twice/b.pak", {{"scripts/only_b.lua", "b"}, {"/scripts/x.lua", "from b"}});
    PackageAnalyser analyser;
    EXPECT_FALSE(analyser.Init((dir / "twice").c_str()));
    EXPECT_NE(analyser.GetLastError().find("b.pak: script path found twice: /scripts/x.lua"), std::string::npos)
        << analyser.GetLastError();
    // The entry that was read first keeps its bytes, and b.pak is not counted, leaving one
    // package.
    EXPECT_EQ(Read(analyser, "scripts/x.lua"), "from a");
    EXPECT_FALSE(Has(analyser, "scripts/only_b.lua")) << "nothing of the refused package stays";
    EXPECT_EQ(analyser.GetPackageCount(), 1u);

    // Twice inside one package.
    const std::string one = PackageBytes({{"y.lua", "1"}, {"../y.lua", "2"}});
    // "y.lua" and "../y.lua" normalise to the same path, so the package is refused and not even
    // its first entry stays.
    PackageAnalyser single;
    EXPECT_FALSE(single.ParsePackageFile(one.data(), static_cast<uint32_t>(one.size())));
    EXPECT_FALSE(Has(single, "y.lua"));
}

// Each case builds a fresh valid package, applies one edit and writes it as the only x.pak of its
// own folder. Init must then fail with the given reason, count no packages and leave the tree
// empty.
TEST(PackageAnalyser, RefusesPackagesWhoseNumbersDoNotFitTheirBytes) {
    const pakfile::FileList files = {{"scripts/a.lua", "return 'a'"}, {"scripts/b.lua", std::string(300, 'b')}};
    using Edit = std::function<void(pakfile::Package&, std::string& bytes)>;
    // Edits only the header and serialises again, leaving the index and the data as they were
    // built.
    const auto header = [](std::function<void(DataFileHeader&)> change) -> Edit {
        return [change](pakfile::Package& p, std::string& bytes) {
            change(p.header);
            bytes = pakfile::Serialise(p);
        };
    };
    // Changes the record list and calls Reseal before serialising. The index lambda instead edits
    // the raw index text and seals it as it stands with SealIndexAsIs.
    const auto records = [](std::function<void(std::vector<pakfile::Record>&)> change) -> Edit {
        return [change](pakfile::Package& p, std::string& bytes) {
            change(p.records);
            pakfile::Reseal(p);
            bytes = pakfile::Serialise(p);
        };
    };
    const auto index = [](std::function<void(std::string&)> change) -> Edit {
        return [change](pakfile::Package& p, std::string& bytes) {
            change(p.index);
            SealIndexAsIs(p);
            bytes = pakfile::Serialise(p);
        };
    };
    // Truncates the serialised bytes directly, without building them again.
    const auto cut = [](size_t length) -> Edit {
        return [length](pakfile::Package&, std::string& bytes) { bytes.resize(length); };
    };
    // Values near 0xFFFFFFFF would wrap in 32-bit sums. For example, an offset of 0xFFFFFFF0 plus
    // a packed size of 0x20 comes to 0x10 once wrapped, which would land back inside the data
    // area, yet it must be refused.
    const struct {
        const char* name;
        Edit edit;
        const char* reason;
    } cases[] = {
        {"fourcc", header([](DataFileHeader& h) { h.fourcc = 0x53464442; }), "not a script package"},
        {"version 2", header([](DataFileHeader& h) { h.version = 2; }), "unknown version"},
        {"index beyond the file", header([](DataFileHeader& h) { h.packedIndexSize = 0xFFFFFFF0u; }),
         "index runs past the file"},
        {"index size one more", header([](DataFileHeader& h) { h.indexSize += 1; }), "does not inflate"},
        {"index size one less", header([](DataFileHeader& h) { h.indexSize -= 1; }), "does not inflate"},
        {"index size 4 GiB", header([](DataFileHeader& h) { h.indexSize = 0xFFFFFFFFu; }), "out of bounds"},
        {"count beyond the records", header([](DataFileHeader& h) { h.fileCount += 1; }), "past the index"},
        {"count of billions", header([](DataFileHeader& h) { h.fileCount = 0xFFFFFFFFu; }), "more records"},
        {"offset beyond the data",
         records([](std::vector<pakfile::Record>& r) { r[1].offset += 1; }), "outside the data area"},
        {"offset plus size wraps",
         records([](std::vector<pakfile::Record>& r) { r[0].offset = 0xFFFFFFF0u; r[0].packedSize = 0x20; }),
         "outside the data area"},
        {"packed size beyond the data",
         records([](std::vector<pakfile::Record>& r) { r[0].packedSize = 0x7FFFFFFF; }), "outside the data area"},
        {"plain size of 4 GiB", records([](std::vector<pakfile::Record>& r) { r[0].size = 0xFFFFFFFFu; }),
         "script size out of bounds"},
        {"name length past the index",
         index([](std::string& i) { i[0] = '\xF0'; i[1] = i[2] = i[3] = '\xFF'; }), "past the index"},
        {"record cut inside its numbers", index([](std::string& i) { i.resize(i.size() - 2); }),
         "past the index"},
        {"name beyond any script path",
         records([](std::vector<pakfile::Record>& r) { r[0].name = "scripts/" + std::string(2000, 'n'); }),
         "script name too long"},
        {"index not deciphered", index([](std::string& i) { i = std::string(40, '\x5A'); }), "past the index"},
        {"sealed index damaged",
         [](pakfile::Package& p, std::string& bytes) {
             // Flips a bit pattern in the fourth byte after the header, inside the packed index,
             // which must then fail to inflate.
             bytes = pakfile::Serialise(p);
             bytes[DataFileHeader::GetLength() + 3] ^= 0x55;
         },
         "does not inflate"},
        {"cut inside the header", cut(11), "shorter than its header"},
        {"cut inside the index", cut(DataFileHeader::GetLength() + 5), "index runs past the file"},
        {"cut inside the data area", [](pakfile::Package& p, std::string& bytes) {
             // Dropping the last three bytes shortens the data area, so the last record's packed
             // bytes reach past its end.
             bytes = pakfile::Serialise(p);
             bytes.resize(bytes.size() - 3);
         },
         "outside the data area"},
        {"empty file", cut(0), "shorter than its header"},
    };
    ScratchDir dir;
    // SCOPED_TRACE prints the case name with any failure inside the loop.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pakfile::Package package = pakfile::Build(files);
        std::string bytes = pakfile::Serialise(package);
        c.edit(package, bytes);
        // Each case gets its own folder under "bad", so Init sees exactly one package.
        dir.Write(std::string("bad/") + c.name + "/x.pak", bytes);
        PackageAnalyser analyser;
        EXPECT_FALSE(analyser.Init((dir / "bad/" + c.name).c_str()));
        EXPECT_NE(analyser.GetLastError().find(c.reason), std::string::npos) << analyser.GetLastError();
        EXPECT_EQ(analyser.GetPackageCount(), 0u);
        EXPECT_TRUE(analyser.files.empty() && analyser.subDirs.empty()) << "nothing of it is in the tree";
    }
}

// Each edited package still parses, because the stored sizes are only checked when a body is read.
// The read must fail whenever inflating does not yield exactly the stored size.
TEST(PackageAnalyser, ABodyMustInflateToExactlyItsStoredSize) {
    const std::string body = "return 'exact'";
    using Edit = std::function<void(pakfile::Package&)>;
    const struct {
        const char* name;
        Edit edit;
    } cases[] = {
        {"stored size one more", [](pakfile::Package& p) { p.records[0].size += 1; pakfile::Reseal(p); }},
        {"stored size one less", [](pakfile::Package& p) { p.records[0].size -= 1; pakfile::Reseal(p); }},
        {"body damaged", [](pakfile::Package& p) { p.data[5] ^= 0x21; }},
        {"body not sealed", [](pakfile::Package& p) {
             // Same length, so the record still fits the data area, but the bytes no longer
             // inflate.
             p.data = std::string(p.data.size(), 'z');
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        pakfile::Package package = pakfile::Build({{"x.lua", body}});
        c.edit(package);
        const std::string bytes = pakfile::Serialise(package);
        PackageAnalyser analyser;
        ASSERT_TRUE(analyser.ParsePackageFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
        FileNode node;
        ASSERT_TRUE(analyser.GetFileNode("x.lua", node));
        // Room to spare: a stream that stops short of the stored size still
        // fails, whatever the buffer.
        std::string room(node.size + 32, '\0');
        // The capacity is 32 bytes above the stored size, so a body that inflates short cannot
        // pass as fitting the buffer.
        uint32_t size = static_cast<uint32_t>(room.size());
        EXPECT_FALSE(analyser.GetFileBuffByNode(node, &room[0], size));
    }
}

// A node passed in from outside is checked before any read. Package index 3 does not exist with
// one package parsed, and an offset of 0xFFFFFFF0 lies past the data area.
TEST(PackageAnalyser, NodesFromElsewhereAreCheckedAgainstTheDataArea) {
    const std::string bytes = PackageBytes({{"x.lua", "return 1"}});
    PackageAnalyser analyser;
    ASSERT_TRUE(analyser.ParsePackageFile(bytes.data(), static_cast<uint32_t>(bytes.size())));
    FileNode node;
    ASSERT_TRUE(analyser.GetFileNode("x.lua", node));
    FileNode otherPackage = node;
    otherPackage.packageIndex = 3;
    FileNode pastTheEnd = node;
    pastTheEnd.offset = 0xFFFFFFF0u;
    char buffer[64];
    for (const FileNode& bad : {otherPackage, pastTheEnd}) {
        uint32_t size = sizeof buffer;
        EXPECT_FALSE(analyser.GetFileBuffByNode(bad, buffer, size));
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
