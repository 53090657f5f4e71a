// kite_props run as its own process: the listing of the node set, the
// readings of a node after texts applied the layout loader's way and a
// frame of the director, and the refusals of what it does not know.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/extensions/GUI/GUIProperty/kite_props_run.h"

namespace kite {
namespace {

using test::RunProps;
using test::Shown;
using test::ToolRun;

// The listing is one line per property, sorted by name: name, property class, default text and
// three further fields, then the description. ContentSize's default is empty.
TEST(KiteProps, ListsTheNodeSetInByteOrder) {
    const ToolRun run = RunProps({"list", "node"});
    ASSERT_EQ(run.status, 0) << Shown(run);
    const std::vector<std::string> expected = {
        "AnchorPoint|AnchorPointProperty|{0.500000, 0.500000}|0|0|yes||Property to get/set control AnchorPoint",
        "ContentSize|ContentSizeProperty||0|0|yes||Property to get/set control ContentSize",
        "IgnoreAnchorPoint|IgnoreAnchorPointProperty|false|1|0|yes||Property to get/set control IgnoreAnchorPoint",
        "Position|PositionProperty|{0.000000, 0.000000}|0|0|yes||Property to get/set control Position",
        "RotationX|RotationXProperty|0.000000|0|0|yes||Property to get/set control RotationX",
        "RotationY|RotationYProperty|0.000000|0|0|yes||Property to get/set control RotationY",
        "ScaleX|ScaleXProperty|1.000000|0|0|yes||Property to get/set control ScaleX",
        "ScaleY|ScaleYProperty|1.000000|0|0|yes||Property to get/set control ScaleY",
        "SkewX|SkewXProperty|0.000000|0|0|yes||Property to get/set control SkewX",
        "SkewY|SkewYProperty|0.000000|0|0|yes||Property to get/set control SkewY",
        "Visible|VisibleProperty|true|1|0|yes||Property to get/set control Visible",
        "Zorder|ZorderProperty|0|0|0|yes||Property to get/set control Zorder",
    };
    EXPECT_EQ(run.lines, expected);
}

// The --set texts are applied in order, so Zorder=3.7 overrides Zorder=5 and reads 3, its leading
// number. Visible=abc reads false. Each line is name|reading|default|isDefault, taken after three
// frames. AnchorPoint and ContentSize read "no" without being set, because a bare node's {0, 0}
// matches neither the centre default nor the empty one.
TEST(KiteProps, GetAppliesTheTextsInOrderAndReadsEveryProperty) {
    const ToolRun run = RunProps({"get", "node", "--set", "ScaleX=2", "--set", "Visible=abc", "--set", "Zorder=5",
                              "--set", "Zorder=3.7", "--set", "Position={10, 20}", "--frames", "3"});
    ASSERT_EQ(run.status, 0) << Shown(run);
    const std::vector<std::string> expected = {
        "AnchorPoint|{0.000000, 0.000000}|{0.500000, 0.500000}|no",
        "ContentSize|{0.000000, 0.000000}||no",
        "IgnoreAnchorPoint|false|false|yes",
        "Position|{10.000000, 20.000000}|{0.000000, 0.000000}|no",
        "RotationX|0.000000|0.000000|yes",
        "RotationY|0.000000|0.000000|yes",
        "ScaleX|2.000000|1.000000|no",
        "ScaleY|1.000000|1.000000|yes",
        "SkewX|0.000000|0.000000|yes",
        "SkewY|0.000000|0.000000|yes",
        "Visible|false|true|no",
        "Zorder|3|0|no",
    };
    EXPECT_EQ(run.lines, expected);
}

// An unknown name is only noted. The run still exits 0, and the texts after it are still applied.
TEST(KiteProps, SkipsANameTheSetDoesNotHold) {
    const ToolRun run = RunProps({"get", "node", "--set", "Scale=2", "--set", "ScaleY=3"});
    ASSERT_EQ(run.status, 0) << Shown(run);
    bool noted = false, applied = false;
    // Every line is searched because the test fixes no position for the note among the readings.
    for (const std::string& line : run.lines) {
        noted = noted || line.find("no property 'Scale'") != std::string::npos;
        applied = applied || line == "ScaleY|3.000000|1.000000|no";
    }
    EXPECT_TRUE(noted) << Shown(run);
    EXPECT_TRUE(applied) << Shown(run);
}

// Exit status 1 means the type has no property set; status 2 means the command line itself is
// malformed. Each case names a text that some output line must contain.
TEST(KiteProps, RefusesWhatItDoesNotKnow) {
    struct Case {
        std::vector<std::string> args;
        int status;
        const char* says;
    };
    const std::vector<Case> cases = {
        {{"list", "CCWidget"}, 1, "no property set for 'CCWidget'"},
        {{"get", "CCWidget", "--set", "ScaleX=2"}, 1, "no property set for 'CCWidget'"},
        {{"get", "node", "--set", "ScaleX"}, 2, "--set wants NAME=VALUE"},
        {{"get", "node", "--frames", "-1"}, 2, "--frames wants a count"},
        {{"get", "node", "--set"}, 2, "--set needs a value"},
        {{"show", "node"}, 2, "unknown command 'show'"},
        {{"list"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        const ToolRun run = RunProps(c.args);
        // Attaches the whole run output to every failure in this case.
        SCOPED_TRACE(Shown(run));
        EXPECT_EQ(run.status, c.status);
        bool said = false;
        // This is a substring match, so a message may carry more text around the expected phrase,
        // as the bare "usage" case relies on.
        for (const std::string& line : run.lines) said = said || line.find(c.says) != std::string::npos;
        EXPECT_TRUE(said) << c.says;
    }
}

}  // namespace
}  // namespace kite
