// Markup parser: segments in text order with the tags open around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/support/CCMiniHtmlParser.h"
#include "tests/support/time_bounds.h"

namespace kite {
namespace {

// One segment written compactly: "text|tag(attr=value,..)/tag..", with
// "BR:" before a line break's text.
std::string Describe(const CCMiniHtmlParser::Data& d) {
    std::string out = (d.isBr ? "BR:" : "") + d.text + "|";
    for (size_t i = 0; i < d.atoms.size(); ++i) {
        if (i) out += "/";
        out += d.atoms[i].name;
        if (!d.atoms[i].attrs.empty()) {
            out += "(";
            for (size_t k = 0; k < d.atoms[i].attrs.size(); ++k)
                out += (k ? "," : "") + d.atoms[i].attrs[k].name + "=" + d.atoms[i].attrs[k].value;
            out += ")";
        }
    }
    return out;
}

std::vector<std::string> Segments(CCMiniHtmlParser& parser, const char* text) {
    std::vector<std::string> out;
    for (const auto& d : parser.Parse(text)) out.push_back(Describe(d));
    return out;
}

TEST(MiniHtmlParserTest, Examples) {
    struct Case {
        const char* text;
        std::vector<std::string> segments;
    } cases[] = {
        {"a<b x='1'>b<i>c</i></b><br>d", {"a|", "b|b(x=1)", "c|b(x=1)/i", "BR:<br>|", "d|"}},
        {"x < y", {"x < y|"}},
        {"<b></b>", {}},
        {"<img src='a.png'/>", {"|img(src=a.png)"}},
        {"<br />", {"|br"}},
        {"<font size=3>x</font>", {"<font size=3>x</font>|"}},
        {"<b>x</i>", {"x|b"}},
        {"<q v='it\\'s'/>", {"|q(v=it\\'s)"}},
        {"see <b>bold", {"see <b>bold|", "bold|b"}},
        // further forms of the same rules
        {"", {}},
        {"plain text", {"plain text|"}},
        {"a<br/>b<br>", {"a|", "BR:<br/>|", "b|", "BR:<br>|"}},
        {"<b>x<br>y</b>z", {"x|b", "BR:<br>|b", "y|b", "z|"}},
        {"<p a = \"1\"\tb='2' >t</p >", {"t|p(a=1,b=2)"}},
        {"<a v='x<br>y'/>", {"x|a", "BR:<br>|a", "|a(v=y)"}},
        {"<a v=''/>", {"|a(v=)"}},
        {"<a v='1' / >", {"<a v='1' / >|"}},  // nothing between '/' and '>'
        {"<a v>x</a>", {"<a v>x</a>|"}},
        {"<1>x</1>", {"<1>x</1>|"}},
        {"<b>a\\</b>c</b>", {"a\\</b>c|b"}},  // an escaped close does not count
        {"t<i/>u", {"t|", "|i", "u|"}},
        {"<B_x>k</>", {"k|B_x"}},
    };
    CCMiniHtmlParser parser;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(c.segments, Segments(parser, c.text));
    }
}

TEST(MiniHtmlParserTest, NestedUnclosedTagsStayCheap) {
    // Re-parsing each failed tag from every enclosing scan would double the
    // work per level: twelve levels would cost 64 times six, where a parser
    // that reads each tag once costs about twice. The depths are compared
    // before 60 levels are parsed, which only a parser of the first kind
    // could not finish.
    const auto nested = [](int levels) {
        std::string text;
        for (int i = 0; i < levels; ++i) text += "<a>";
        return text + "x";
    };
    CCMiniHtmlParser parser;
    const auto cost = [&](const std::string& text) {
        return test::LeastThreadCpuMs([&] {
            for (int i = 0; i < 500; ++i) parser.Parse(text.c_str());
        });
    };
    const double six = cost(nested(6));
    ASSERT_TRUE(test::CpuAtMostTimes(cost(nested(12)), 8, six)) << "twelve levels against six";

    const std::string text = nested(60);
    const auto& segs = parser.Parse(text.c_str());
    ASSERT_FALSE(segs.empty());
    EXPECT_EQ(text, segs.front().text);  // the whole text, as plain text, first
    EXPECT_TRUE(segs.front().atoms.empty());
}

TEST(MiniHtmlParserTest, DeepNestingIsReadAsTextBeyondTheBound) {
    std::string text;
    for (int i = 0; i < 100000; ++i) text += "<a>";
    for (int i = 0; i < 100000; ++i) text += "</a>";
    CCMiniHtmlParser parser;
    const auto& segs = parser.Parse(text.c_str());
    ASSERT_FALSE(segs.empty());
    size_t deepest = 0;
    for (const auto& d : segs) deepest = std::max(deepest, d.atoms.size());
    EXPECT_LE(deepest, 128u);
}

TEST(MiniHtmlParserTest, EachParseStartsAfresh) {
    CCMiniHtmlParser parser;
    parser.Parse("<b>x</b><i>never closed");
    EXPECT_EQ((std::vector<std::string>{"y|"}), Segments(parser, "y"));
}

}  // namespace
}  // namespace kite
