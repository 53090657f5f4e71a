// The update server's version list: what a list, good or broken, yields.
#include <gtest/gtest.h>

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

}  // namespace
}  // namespace kite
