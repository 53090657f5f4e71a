// The XML writer: a table of call sequences with the exact text each one
// writes after the declaration, the tag count, and what the destructor adds.
// Misuse (an attribute with no start tag open) and a stream whose buffer
// fails both stop the writer for good: nothing more is written, whatever is
// called and however the stream recovers. XmlWriter.Refusals: names and
// values the interface's reader would not give back as written are refused
// with a log line, nothing of the refused call written, and the writer
// stays failed.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "extensions/GUI/GUIProperty/XMLSerializer.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace extension {
namespace {

const std::string kDeclaration = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";

// One call sequence for the writer. `indent` is the number of spaces per nesting depth given to
// the constructor. `calls` drives the writer. `tags` is what getTagCount must report once the
// calls are done.
struct Case {
    const char* name;
    unsigned long indent;
    std::function<void(XMLSerializer&)> calls;
    std::string written;  // after the declaration, before the destructor
    // Tags asked for after the writer has failed are not counted: "attribute after text fails"
    // calls openTag twice but expects 1.
    unsigned long tags;
};

// Each case is checked twice: while the writer lives, for the exact text and tag count, and after
// its destructor, which must add only a line feed.
TEST(XmlWriter, CallSequences) {
    const std::vector<Case> cases = {
        {"new writer", 4, [](XMLSerializer&) {}, "", 0},
        {"empty tag", 4, [](XMLSerializer& w) { w.openTag("a").closeTag(); }, "\n<a />", 1},
        {"one-line element", 4, [](XMLSerializer& w) { w.openTag("a").attribute("k", "x").text("y").closeTag(); },
         "\n<a k=\"x\" >y</a>", 1},
        {"three-line nesting", 4, [](XMLSerializer& w) { w.openTag("a").openTag("b").closeTag().closeTag(); },
         "\n<a >\n    <b />\n</a>", 2},
        // The depth is back at 0: the next top tag starts its line unindented.
        {"second top tag", 4,
         [](XMLSerializer& w) { w.openTag("a").openTag("b").closeTag().closeTag().openTag("c").closeTag(); },
         "\n<a >\n    <b />\n</a>\n<c />", 3},
        {"indent width 2, three deep", 2,
         [](XMLSerializer& w) {
             // With width 2, <b> at depth 1 starts with two spaces and <c> at depth 2 with four.
             // <c> holds text, so its end tag stays on its line, while </b> and </a> get lines of
             // their own.
             w.openTag("a").openTag("b").attribute("n", "1").openTag("c").text("t").closeTag().closeTag().closeTag();
         },
         "\n<a >\n  <b n=\"1\" >\n    <c >t</c>\n  </b>\n</a>", 3},
        // A reader makes spaces of them in an attribute, and a line feed of
        // a carriage return anywhere: references come back as they were.
        {"line feed, tab and carriage return in attribute and text", 4,
         [](XMLSerializer& w) { w.openTag("a").attribute("k", "1\n2\t3\r4").text("5\n6\t7\r8").closeTag(); },
         "\n<a k=\"1&#10;2&#9;3&#13;4\" >5\n6\t7&#13;8</a>", 1},
        {"instructions are content", 4,
         [](XMLSerializer& w) {
             // An instruction ends the open start tag with " >" just as text does. An empty data
             // field writes "<?e?>" with no space before the "?>".
             w.openTag("a").attribute("k", "v").instruction("p", "00FF").text("t").instruction("e", "").closeTag();
         },
         "\n<a k=\"v\" ><?p 00FF?>t<?e?></a>", 1},
        {"each escape", 4, [](XMLSerializer& w) { w.openTag("a").attribute("v", "&'<>").text("\"&'<>").closeTag(); },
         "\n<a v=\"&amp;&apos;&lt;&gt;\" >&quot;&amp;&apos;&lt;&gt;</a>", 1},
        {"names beyond ASCII", 4,
         [](XMLSerializer& w) { w.openTag("\xC3\x80" "a-b.c_d\xCC\x80").attribute("_\xE4\xB8\xAD" "1", "v").closeTag(); },
         "\n<\xC3\x80" "a-b.c_d\xCC\x80 _\xE4\xB8\xAD" "1=\"v\" />", 1},
        {"multibyte text unchanged", 4, [](XMLSerializer& w) { w.openTag("a").text("\xE4\xB8\xAD").closeTag(); },
         "\n<a >\xE4\xB8\xAD</a>", 1},
        {"tag after text stays on its line", 4,
         [](XMLSerializer& w) { w.openTag("a").text("t").openTag("b").closeTag().closeTag(); }, "\n<a >t<b />\n</a>",
         2},
        {"empty text keeps the end tag on the line", 4, [](XMLSerializer& w) { w.openTag("a").text("").closeTag(); },
         "\n<a ></a>", 1},
        {"close with nothing open", 4, [](XMLSerializer& w) { w.closeTag().openTag("a").closeTag().closeTag(); },
         "\n<a />", 1},
        {"attribute after text fails", 4,
         [](XMLSerializer& w) {
             // Text has closed the start tag of <a>, so the attribute is misuse and the writer
             // keeps only "\n<a >x".
             w.openTag("a").text("x").attribute("k", "v");
             // None of these calls writes anything, closeTag included: the failed output never
             // gets its </a>, and the tag count stays at 1.
             w.text("more").openTag("b").attribute("c", "d").closeTag().closeTag();
         },
         "\n<a >x", 1},
        {"attribute after a closed tag fails", 4,
         [](XMLSerializer& w) {
             // After closeTag no start tag is open, so this attribute fails the writer.
             w.openTag("a").closeTag().attribute("k", "v");
             // The <b> is never written and never counted.
             w.openTag("b").text("t").closeTag();
         },
         "\n<a />", 1},
        {"attribute before any tag fails", 4, [](XMLSerializer& w) { w.attribute("k", "v").openTag("a").closeTag(); },
         "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh stream, so `out.str()` holds only that case's writer.
        std::ostringstream out;
        {
            // The constructor writes the declaration at once. The "new writer" case, which makes
            // no calls, expects exactly kDeclaration.
            XMLSerializer writer(out, c.indent);
            c.calls(writer);
            // This is compared inside the scope, before the destructor runs, so the destructor's
            // line feed is checked apart on the line after the block.
            EXPECT_EQ(out.str(), kDeclaration + c.written);
            EXPECT_EQ(writer.getTagCount(), c.tags);
        }
        // Every case gets the closing line feed, including an empty writer and one that failed on
        // misuse.
        EXPECT_EQ(out.str(), kDeclaration + c.written + "\n") << "the destructor ends the line";
    }
}

// Each refusal: what was written before it stays, nothing of the refused
// call is written, a line says why, and later calls write nothing.
TEST(XmlWriter, Refusals) {
    // Each string is one byte past the writer's limit. The value case's message expects 10000001
    // bytes, so kMaxValueBytes is 10000000.
    const std::string longName(XMLSerializer::kMaxNameBytes + 1, 'n');
    const std::string longValue(XMLSerializer::kMaxValueBytes + 1, 'v');
    const struct {
        const char* name;
        std::function<void(XMLSerializer&)> call;
        // `said` is only a fragment, searched for anywhere in the single log line, so a case does
        // not fix the whole wording.
        const char* said;
    } cases[] = {
        {"empty element name", [](XMLSerializer& w) { w.openTag(""); }, "element \"\" refused"},
        {"element name starting with a digit", [](XMLSerializer& w) { w.openTag("1a"); }, "element \"1a\""},
        {"element name with a space", [](XMLSerializer& w) { w.openTag("a b"); }, "element \"a b\""},
        {"element name with markup", [](XMLSerializer& w) { w.openTag("a><b"); }, "element \"a><b\""},
        {"prefixed element name", [](XMLSerializer& w) { w.openTag("p:a"); }, "element \"p:a\""},
        {"element name with a control byte", [](XMLSerializer& w) { w.openTag("a\x01"); }, "element \"a\\x01\""},
        {"element name of invalid UTF-8", [](XMLSerializer& w) { w.openTag("a\xC1\x9D"); }, "element \"a\\xC1\\x9D\""},
        {"element name past the reader's length", [&](XMLSerializer& w) { w.openTag(longName); }, "element \"nnn"},
        {"attribute name with a quote", [](XMLSerializer& w) { w.attribute("k\"", "v"); },
         "attribute of <t> \"k\\x22\" refused: not an XML name"},
        {"attribute name xmlns", [](XMLSerializer& w) { w.attribute("xmlns", "v"); }, "\"xmlns\" refused: a namespace"},
        {"attribute written twice", [](XMLSerializer& w) { w.attribute("k", "1").attribute("k", "2"); },
         "\"k\" refused: already written"},
        {"double quote in a value", [](XMLSerializer& w) { w.attribute("k", "Say \"hi\""); },
         "\"k\" refused: its value holds a double quote (byte 4)"},
        {"control byte in a value", [](XMLSerializer& w) { w.attribute("k", "ab\x1B"); },
         "\"k\" refused: its value's byte 2 (0x1B)"},
        {"NUL in a value", [](XMLSerializer& w) { w.attribute("k", std::string("a\0", 2)); }, "byte 1 (0x00)"},
        {"surrogate in a value", [](XMLSerializer& w) { w.attribute("k", "\xED\xA0\x80"); }, "byte 0 (0xED)"},
        {"value past the reader's length", [&](XMLSerializer& w) { w.attribute("k", longValue); },
         "10000001 bytes are more than the reader takes"},
        {"control byte in text", [](XMLSerializer& w) { w.text("a\x02"); }, "text \"a\\x02\" refused: byte 1"},
        {"overlong form in text", [](XMLSerializer& w) { w.text("\xE0\x80\xAF"); }, "byte 0 (0xE0)"},
        {"instruction target xml", [](XMLSerializer& w) { w.instruction("XmL", "d"); }, "the target is reserved"},
        {"instruction target with a colon", [](XMLSerializer& w) { w.instruction("p:i", "d"); }, "instruction \"p:i\""},
        {"instruction data ending it", [](XMLSerializer& w) { w.instruction("i", "a?>b"); }, "which ends it"},
        {"instruction data with a carriage return", [](XMLSerializer& w) { w.instruction("i", "a\rb"); },
         "carriage return"},
        {"instruction data after white space", [](XMLSerializer& w) { w.instruction("i", " a"); }, "white space"},
        {"instruction data of invalid UTF-8", [](XMLSerializer& w) { w.instruction("i", "\xFF"); }, "byte 0 (0xFF)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The capture starts before the writer exists, so it sees every line the writer logs and
        // must count exactly one.
        test::LogCapture log;
        std::ostringstream out;
        XMLSerializer writer(out, 4);
        // A start tag is open, so attribute refusals come from the name or value and not from
        // misuse. Their messages name <t>.
        writer.openTag("t");
        EXPECT_FALSE(writer.isFailed());
        // The snapshot is taken after openTag("t"), so it holds the declaration and the open start
        // tag.
        const std::string before = out.str();
        c.call(writer);
        EXPECT_TRUE(writer.isFailed());
        // "attribute written twice" writes its first attribute.
        const std::string written = out.str();
        // Only the duplicate case may add text: its first attribute, k="1", is written before the
        // second is refused.
        EXPECT_TRUE(written == before || written == before + "k=\"1\" ") << written.substr(0, 80);
        ASSERT_EQ(log.Count(), 1u);
        EXPECT_NE(log.Lines()[0].text.find(c.said), std::string::npos) << log.Lines()[0].text;
        // Calls that would each write on a working writer must now change nothing and log nothing
        // more, as the two checks after this show.
        writer.text("x").closeTag().openTag("u").closeTag();
        EXPECT_EQ(out.str(), written) << "a refused writer writes nothing more";
        EXPECT_EQ(log.Count(), 1u);
    }
}

// What XML can carry as it is: whole UTF-8 characters of XML's range.
TEST(XmlWriter, CarriableRuns) {
    // `at` is the offset to start from. `run` is how many bytes from there form whole characters
    // XML can carry. The run stops before the first byte that does not, so "a\x80" gives 1.
    const struct {
        const char* name;
        std::string text;
        size_t at;
        size_t run;
    } cases[] = {
        {"plain text to its end", "abc", 0, 3},
        {"from the middle", "abc", 1, 2},
        {"at the end", "abc", 3, 0},
        {"tab, line feed, carriage return", "\t\n\r", 0, 3},
        {"stops at NUL", std::string("a\0b", 3), 0, 1},
        {"control character", "\x01", 0, 0},
        {"unit separator", "a\x1F", 0, 1},
        {"delete is a character", "\x7F", 0, 1},
        {"two, three and four bytes", "\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80", 0, 9},
        {"overlong", "\xC1\x9D", 0, 0},
        {"overlong three bytes", "\xE0\x80\xAF", 0, 0},
        {"lone continuation", "a\x80", 0, 1},
        {"cut character", "a\xE4\xB8", 0, 1},
        {"surrogate", "\xED\xA0\x80", 0, 0},
        {"U+FFFE", "\xEF\xBF\xBE", 0, 0},
        {"U+FFFD", "\xEF\xBF\xBD", 0, 3},
        {"past U+10FFFF", "\xF4\x90\x80\x80", 0, 0},
        {"U+10FFFF", "\xF4\x8F\xBF\xBF", 0, 4},
        {"byte FF", "\xFF", 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // For example "\xF4\x8F\xBF\xBF" is U+10FFFF and gives a run of 4, while
        // "\xF4\x90\x80\x80" lies past it and gives 0.
        EXPECT_EQ(XMLSerializer::carriableRun(c.text, c.at), c.run);
    }
}

// Takes `room` bytes, then refuses every write until healed.
class FailingBuffer : public std::streambuf {
public:
    // No put area is ever set, so the stream hands every byte to overflow one at a time, and
    // `m_room` caps how many are kept.
    explicit FailingBuffer(size_t room) : m_room(room) {}
    // The largest size_t makes the cap unreachable, so every later byte would be taken.
    void Heal() { m_room = static_cast<size_t>(-1); }
    const std::string& taken() const { return m_taken; }

protected:
    int_type overflow(int_type c) override {
        // An eof argument asks for no byte to be stored, so success is reported without taking
        // anything.
        if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
        // Returning eof tells the ostream the write failed, and the stream sets its error state.
        if (m_taken.size() >= m_room) return traits_type::eof();
        m_taken.push_back(traits_type::to_char_type(c));
        return c;
    }

private:
    size_t m_room;
    std::string m_taken;
};

// Two things are checked: a stream error fails the writer mid-tag, and neither healing the buffer
// nor clearing the stream brings it back.
TEST(XmlWriter, FailedStreamStopsTheWriterForGood) {
    // The buffer fails inside the first start tag.
    FailingBuffer buffer(kDeclaration.size() + 3);
    std::ostream stream(&buffer);
    XMLSerializer writer(stream, 4);
    writer.openTag("root").attribute("k", "v");
    // The attribute call after the failure must not clear the stream's error state.
    EXPECT_TRUE(stream.fail());
    const std::string before = buffer.taken();
    // The bytes taken before the failure stay as they are, a start tag cut short.
    EXPECT_EQ(before, kDeclaration + "\n<r");

    // The stream recovers; the writer does not.
    buffer.Heal();
    // The buffer now takes any byte and the stream's flags are reset, so anything still written
    // would show in `taken()`.
    stream.clear();
    writer.closeTag().openTag("next").text("t").closeTag();
    EXPECT_EQ(buffer.taken(), before);
    // The cut-short <root> still counts as one tag, and the tags asked for after the failure do
    // not.
    EXPECT_EQ(writer.getTagCount(), 1u);
}

}  // namespace
}  // namespace extension
}  // namespace kite
