// kite_props on the control types: each type's node as its factory makes
// it, read through its set, and an image served from --data arriving while
// the frames are stepped.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/extensions/GUI/GUIProperty/propsets_fixture.h"
#include "tests/extensions/GUI/GUIProperty/kite_props_run.h"

namespace kite {
namespace test {
namespace {

bool Has(const ToolRun& run, const std::string& line) {
    for (const std::string& l : run.lines)
        if (l == line) return true;
    return false;
}

// name|get|default|isDefault of a fresh node of each type, one frame on.
TEST(KitePropsTypes, FactoryNodesReadAsTheirTypesStart) {
    struct Case {
        const char* type;
        size_t properties;
        std::vector<std::string> lines;
    };
    const std::vector<Case> cases = {
        {"CCControl", 23, {"Opacity|0|0|yes", "Color|FF000000|FF000000|yes"}},
        {"CCSprite", 18, {"Image|:||no", "Opacity|255|255|yes", "Color|FFFFFFFF|FFFFFFFF|yes"}},
        {"CCScale9Sprite", 17, {"Opacity|0|255|no", "Color|FFFFFFFF|FFFFFFFF|yes", "Image|:||no"}},
        {"CCLabelTTF", 27, {"FontColor|FFFFFFFF|#FFFFFF|no", "String|| |no"}},
        {"CCControlRichLabel",
         15,
         {"String|<b>Test</b>||no", "DefaultFontName|Helvetica|Helvetica|yes", "DefaultFontSize|12.000000|12|no"}},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunProps({"get", c.type});
        SCOPED_TRACE(Shown(run));
        ASSERT_EQ(run.status, 0);
        EXPECT_EQ(run.lines.size(), c.properties);
        for (const std::string& line : c.lines) EXPECT_TRUE(Has(run, line)) << line;
    }
}

TEST(KitePropsTypes, ServesImagesFromData) {
    ScratchDir data;
    WriteArrow(data);
    const ToolRun run = RunProps(
        {"get", "CCSprite", "--data", data.path(), "--set", "Image=/ui/arrow.png:main", "--frames", "120"});
    SCOPED_TRACE(Shown(run));
    ASSERT_EQ(run.status, 0);
    EXPECT_TRUE(Has(run, "Image|/ui/arrow.png:main||no"));
    EXPECT_TRUE(Has(run, "ContentSize|{24.000000, 16.000000}||no")) << "the arrow did not arrive";
}

TEST(KitePropsTypes, RefusesAnEmptyDataFolder) {
    const ToolRun run = RunProps({"get", "CCSprite", "--data", ""});
    SCOPED_TRACE(Shown(run));
    EXPECT_EQ(run.status, 2);
}

}  // namespace
}  // namespace test
}  // namespace kite
