// The event-driven XML reader: event order, attribute lists, failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/platform/CCSAXParser.h"

namespace kite {
namespace {

// Records events as text: "start a [x=1]", "end a", "text hi". Adjacent text
// runs are joined, since one text node may arrive in several runs.
class Recorder : public CCSAXDelegator {
public:
    // The parser is kept only to check that each callback receives it as the context.
    explicit Recorder(CCSAXParser* parser) : m_parser(parser) {}

    void startElement(void* ctx, const char* name, const char** atts) override {
        EXPECT_EQ(m_parser, ctx);
        std::string e = std::string("start ") + name;
        if (atts) {
            e += " [";
            // The attribute list alternates name and value and ends with null, so i steps by two;
            // "<a x=\"1\">" gives "start a [x=1]", and a null list ("<b/>") adds no brackets.
            for (int i = 0; atts[i]; i += 2) e += std::string(i ? "," : "") + atts[i] + "=" + atts[i + 1];
            e += "]";
        }
        events.push_back(e);
    }
    void endElement(void* ctx, const char* name) override {
        EXPECT_EQ(m_parser, ctx);
        events.push_back(std::string("end ") + name);
    }
    void textHandler(void* ctx, const char* s, int len) override {
        EXPECT_EQ(m_parser, ctx);
        // The first five characters mark a text event; a later run is appended to it, so text
        // split across callbacks becomes one event.
        if (!events.empty() && events.back().compare(0, 5, "text ") == 0)
            events.back().append(s, len);
        else
            events.push_back("text " + std::string(s, len));
    }

    std::vector<std::string> events;

private:
    CCSAXParser* m_parser;
};

bool Parse(CCSAXParser& parser, const std::string& xml) {
    // The buffer is passed with its length, so it needs no terminating zero.
    return parser.parse(xml.data(), static_cast<unsigned int>(xml.size()));
}

TEST(SAXParserTest, EventOrder) {
    CCSAXParser parser;
    // init with "UTF-8" succeeds, though the other tests parse without calling it.
    EXPECT_TRUE(parser.init("UTF-8"));
    Recorder rec(&parser);
    parser.setDelegator(&rec);
    ASSERT_TRUE(Parse(parser, "<a x=\"1\"><b/>hi</a>"));
    EXPECT_EQ((std::vector<std::string>{"start a [x=1]", "start b", "end b", "text hi", "end a"}), rec.events);
}

TEST(SAXParserTest, AttributesAndTextAsDelivered) {
    CCSAXParser parser;
    Recorder rec(&parser);
    parser.setDelegator(&rec);
    ASSERT_TRUE(Parse(parser, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                              "<r k=\"a&amp;b\" m='2'>x &lt; y \xE4\xB8\xAD</r>"));
    // libxml2 hands an attribute's '&' over as the character reference
    // "&#38;" when entities are not substituted; readers see it so.
    EXPECT_EQ((std::vector<std::string>{"start r [k=a&#38;b,m=2]", "text x < y \xE4\xB8\xAD", "end r"}),
              rec.events);
}

TEST(SAXParserTest, MalformedInputStopsAfterTheEventsBeforeIt) {
    CCSAXParser parser;
    Recorder rec(&parser);
    parser.setDelegator(&rec);
    // The mismatched close fails the parse, yet the two start events delivered before it remain;
    // only a lower bound is asserted since later events may vary.
    EXPECT_FALSE(Parse(parser, "<a><b></a>"));
    ASSERT_GE(rec.events.size(), 2u);
    EXPECT_EQ("start a", rec.events[0]);
    EXPECT_EQ("start b", rec.events[1]);

    // An empty buffer and a null pointer with a nonzero length both fail.
    EXPECT_FALSE(Parse(parser, ""));
    EXPECT_FALSE(parser.parse(nullptr, 3));
}

TEST(SAXParserTest, Files) {
    const std::string dir = std::string(KITE_TEST_SOURCE_DIR) + "/kite/platform/data/";
    CCSAXParser parser;
    Recorder rec(&parser);
    parser.setDelegator(&rec);
    // The file overload fails on a missing or empty file and delivers no events.
    EXPECT_FALSE(parser.parse((dir + "no_such_file.xml").c_str()));
    EXPECT_FALSE(parser.parse((dir + "empty.plist").c_str()));
    EXPECT_TRUE(rec.events.empty());

    ASSERT_TRUE(parser.parse((dir + "list.plist").c_str()));
    ASSERT_GE(rec.events.size(), 3u);
    // The XML declaration raises no event, so the plist root with its version attribute comes
    // first.
    EXPECT_EQ("start plist [version=1.0]", rec.events[0]);
    EXPECT_EQ("end plist", rec.events.back());
}

// With no delegator set, events are dropped and the parse still succeeds.
TEST(SAXParserTest, EventsWithoutDelegateAreDropped) {
    CCSAXParser parser;
    EXPECT_TRUE(Parse(parser, "<a x=\"1\">t</a>"));
}

}  // namespace
}  // namespace kite
