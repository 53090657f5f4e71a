// The update server's version list: what a list, good or broken, yields.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/resource/pathtool.h"
#include "kite/resource/remoteversionreader.h"
#include "tests/kite/resource/pack_test_util.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

struct Entry {
    const char* path;
    int version;  // in lookups: -1 for "not in the list"
};

struct WvfCase {
    const char* fixture;
    bool valid;
    bool names;
    std::vector<Entry> entries;  // GetAllFileInfo, in file order
    std::vector<Entry> lookups;  // QueryVersion
    const char* log;             // a text the read logs, or null for silence
};

TEST(RemoteVersionReaderTest, ReadsGoodListsAndRejectsBrokenOnes) {
    const WvfCase cases[] = {
        {"good", true, true, {{"/res/ui/a.png", 5}, {"/res/ui", 3}},
         // A directory entry does not answer for the files in it here.
         {{"/res/ui/a.png", 5}, {"/res/ui", 3}, {"/res/ui/b.png", -1}}, nullptr},
        {"missing", false, false, {}, {{"/res/ui/a.png", -1}}, nullptr},
        {"bad_magic", false, false, {}, {{"/res/ui/a.png", -1}}, "error wvf file"},
        {"empty", true, true, {}, {{"/res/ui/a.png", -1}}, nullptr},
        // Without names the entries keep their hashes and lose their texts.
        {"no_names", true, false, {{"/res/ui/a.png", 5}, {"/res/ui", 3}}, {{"/res/ui/a.png", 5}}, nullptr},
        {"duplicates", true, true, {{"/res/a.png", 1}, {"/res/b.png", 7}, {"/res/a.png", 2}},
         {{"/res/a.png", 1}, {"/res/b.png", 7}}, nullptr},
        // A count of 2^31 or more reads as negative: no entries.
        {"count_top_bit", true, true, {}, {{"/res/ui/a.png", -1}}, nullptr},
        {"count_too_big", false, false, {}, {{"/res/ui/a.png", -1}}, "1000 entries"},
        {"short_header", false, false, {}, {}, "header"},
        {"short_entries", false, false, {}, {{"/res/ui/a.png", -1}}, "104 bytes, 624 expected"},
        {"short_names", false, false, {}, {{"/res/ui/a.png", -1}}, "400 bytes, 624 expected"},
    };
    for (const WvfCase& c : cases) {
        SCOPED_TRACE(c.fixture);
        test::LogCapture log;
        const std::string path = test::Fixture(c.fixture);
        RemoteVersionReader reader(path);
        EXPECT_EQ(reader.IsDataValid(), c.valid);
        EXPECT_EQ(reader.IsContainFileName(), c.names);

        std::vector<RealPathInfo> all;
        EXPECT_EQ(reader.GetAllFileInfo(all), c.valid);
        ASSERT_EQ(all.size(), c.entries.size());
        for (size_t i = 0; i < all.size(); ++i) {
            SCOPED_TRACE(c.entries[i].path);
            EXPECT_EQ(all[i].hash, test::PathInfo(c.entries[i].path).hash);
            EXPECT_EQ(all[i].version, c.entries[i].version);
            EXPECT_STREQ(all[i].path, c.names ? c.entries[i].path : "");
        }
        for (const Entry& lookup : c.lookups) {
            SCOPED_TRACE(lookup.path);
            int version = 12345;
            EXPECT_EQ(reader.QueryVersion(test::PathInfo(lookup.path), version), lookup.version >= 0);
            EXPECT_EQ(version, lookup.version >= 0 ? lookup.version : 12345);
        }
        if (c.log) {
            EXPECT_TRUE(log.Contains(c.log));
            EXPECT_TRUE(log.Contains(path));
        } else {
            EXPECT_EQ(log.Count(), 0u);
        }
    }
}


// A list with names, one entry per slot text (its hashes those of the whole
// text, version 3), each slot the text zero-padded to 256 bytes. Built here
// because the list writer refuses a name that fills its slot.
std::string ListOfSlots(const std::vector<std::string>& slots) {
    std::string file("WVF\0", 4);
    file.resize(RemoteVersionReader::kHeaderSize, '\0');
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(72, static_cast<uint32_t>(slots.size()));
    put32(76, 1);
    for (const std::string& text : slots) {
        const PathHashInfo hash = PathTool::GetPathHashInfo(text);
        const size_t at = file.size();
        file.resize(at + RemoteVersionReader::kEntrySize);
        put32(at, hash.hash0);
        put32(at + 4, hash.hash1);
        put32(at + 8, hash.hash2);
        put32(at + 12, 3);
    }
    for (const std::string& text : slots) {
        std::string slot = text.substr(0, RemoteVersionReader::kNameSize);
        slot.resize(RemoteVersionReader::kNameSize, '\0');
        file += slot;
    }
    return file;
}

// A record keeps 255 bytes of a name; a slot holds 256 with no terminator
// when full. The name judged is the one kept: a name that stays inside
// whole but climbs out once cut is dropped like any other that leaves.
TEST(RemoteVersionReaderTest, NamesAreJudgedAsTheRecordKeepsThem) {
    const std::string a248(248, 'a');
    const struct {
        const char* label;
        std::string slot;
        const char* kept;     // the record's path text; null: dropped
        const char* logged;   // a text of the drop line
    } cases[] = {
        {"fills its slot, climbs out once cut", "/" + a248 + "/../..x", nullptr, "once cut"},
        {"fills its slot, climbs out whole", "/" + a248 + "a/../..", nullptr, "leaves the root"},
        {"255 bytes that climb out", "/" + std::string(246, 'a') + "/../../x", nullptr, "leaves the root"},
        {"255 bytes, the most a record keeps", "/" + std::string(254, 'a'), "whole", nullptr},
        {"fills its slot, inside whole and cut", "/" + std::string(255, 'a'), "cut", nullptr},
        {"255 bytes that climb and come back", "/" + a248 + "a/../x", "whole", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_LE(c.slot.size(), RemoteVersionReader::kNameSize);
        const std::string bytes = ListOfSlots({c.slot, "/res/ok.png"});
        test::LogCapture log;
        const RemoteVersionReader reader(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), "list",
                                         RemoteVersionReader::kExact);
        ASSERT_TRUE(reader.IsDataValid());
        std::vector<RealPathInfo> all;
        ASSERT_TRUE(reader.GetAllFileInfo(all));
        ASSERT_EQ(all.size(), c.kept ? 2u : 1u);
        EXPECT_STREQ(all.back().path, "/res/ok.png");
        for (const RealPathInfo& record : all) EXPECT_FALSE(PathTool::NameLeavesRoot(record.path)) << record.path;
        if (c.kept) {
            const std::string expected = c.slot.substr(0, sizeof(RealPathInfo::path) - 1);
            EXPECT_EQ(std::string(all[0].path), expected);
            EXPECT_EQ(expected.size() == c.slot.size(), std::string(c.kept) == "whole");
            EXPECT_EQ(all[0].hash, PathTool::GetPathHashInfo(c.slot));
            EXPECT_EQ(log.Count(), 0u);
        } else {
            EXPECT_EQ(log.Count(), 1u);
            EXPECT_TRUE(log.Contains("entry 0 dropped"));
            EXPECT_TRUE(log.Contains(c.logged));
        }
    }
}

}  // namespace
}  // namespace kite
