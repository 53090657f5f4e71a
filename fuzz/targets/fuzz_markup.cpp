// The rich-text markup parser over a chat line or a server string. Seeds:
// the kinds of text the rich text label is given, and the never-closed and
// deeply nested tags of the hostile-input tests. Property: every segment's
// text is a piece of the input, with a named tag for each level around it.
// (A never-closed tag's content comes twice by design: once in the text that
// holds the tag, once in the segments made before it failed.)
#include "fuzz/fuzz_target.h"
#include "kite/support/CCMiniHtmlParser.h"

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("plain", "just text");
    seeds.Add("tags", "a<b x='1'>b</b><br>c<font color=\"#ff0000\" size='12'>red</font>");
    seeds.Add("self-closing", "<img src='a.png'/><br/>after");
    seeds.Add("escaped-quote", "<a v='it\\'s'>x</a>");
    seeds.Add("br-in-value", "<a v='1<br>2'>y</a>");
    seeds.Add("unclosed", "<a><b><c>text");
    std::string deep;
    for (int i = 0; i < 100; ++i) deep += "<i>";
    seeds.Add("deep", deep + "deep");
    seeds.Add("bad-names", "<1a>x</1a><_ok>y</_ok><a b=c>z</a>");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The parser takes a zero-terminated text: it ends at the first zero.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string line = text.substr(0, text.find('\0'));
    kite::CCMiniHtmlParser parser;
    for (const kite::CCMiniHtmlParser::Data& d : parser.Parse(line.c_str())) {
        KITE_FUZZ_CHECK(line.find(d.text) != std::string::npos);
        for (size_t i = 0; i < d.atoms.size(); ++i) KITE_FUZZ_CHECK(!d.atoms[i].name.empty());
    }
    return 0;
}
