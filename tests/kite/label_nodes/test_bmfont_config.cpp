// The bitmap-font file reader and the configuration cache. The fonts
// kite_mkfnt wrote are read whole and compared by their glyph tables and
// their reports; hand-written texts in a scratch folder hold the malformed
// and hostile lines, each table case with the configuration it must give
// (dumped as text) and the reports it must log, in order. The cache is
// checked by object identity (a held configuration keeps its address, so a
// new parse shows as a new object).
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "tests/kite/label_nodes/label_fixture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {
namespace {

std::string BaseName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// Everything a configuration holds, as text:
// "h=12 pad=T,R,B,L atlas=NAME glyphs: CODE[x,y,w,h xo,yo,a] ... kernings:N".
std::string Dump(CCBMFontConfiguration* c, bool withAtlas = true) {
    // Padding is dumped in the order top, right, bottom, left, so "padding=1,2,3,4" in a file
    // shows as "pad=1,2,3,4".
    const _BMFontPadding& p = c->getPadding();
    std::string out = "h=" + std::to_string(c->getCommonHeight()) + " pad=" + std::to_string(p.top) + "," +
                      std::to_string(p.right) + "," + std::to_string(p.bottom) + "," + std::to_string(p.left);
    // Passing false leaves the page name out, so two files that differ only in their page image
    // can be compared by the rest of their content.
    if (withAtlas) out += " atlas=" + BaseName(c->getAtlasName());
    out += " glyphs:";
    // Each code in the character set is assumed to have a definition: the pointer from
    // fontDefForChar is used without a null check.
    for (unsigned int code : *c->getCharacterSet()) {
        const _BMFontDef* d = c->fontDefForChar(code);
        out += " " + std::to_string(code) + "[" + Num(d->rect.origin.x) + "," + Num(d->rect.origin.y) + "," +
               Num(d->rect.size.width) + "," + Num(d->rect.size.height) + " " + std::to_string(d->xOffset) + "," +
               std::to_string(d->yOffset) + "," + std::to_string(d->xAdvance) + "]";
    }
    // Kerning pairs appear only as a count, so two dumps can match while their individual amounts
    // differ.
    return out + " kernings:" + std::to_string(c->kerningCount());
}

// Fixture helpers such as log, Font, Fixture, Label, Reports and CheckTheSourceLines come from
// LabelTest.
class BMFontConfig : public LabelTest {};

// The written fonts: how many glyphs and kerning pairs each holds, which
// page it names, and what it reports beside one "check the source" line per
// "char" line.
TEST_F(BMFontConfig, WrittenFonts) {
    // big_scale expects the page-size assertion only when the device's maximum texture size is
    // below 20000. With a larger limit, it expects no report at all.
    const bool above = 20000 > CCConfiguration::sharedConfiguration()->getMaxTextureSize();
    struct Case {
        const char* font;
        size_t glyphs, kernings;
        const char* page;
        std::vector<std::string> reports;
    };
    const Case cases[] = {
        {"equal", 66, 0, "equal.png", {}},
        {"equal_crlf", 66, 0, "equal_crlf.png", {}},
        {"kerning", 66, 3, "kerning.png", {}},
        {"two_pages",
         66,
         0,
         "two_pages_b.png",
         {"assertion failed:(atoi(value.c_str()) == 1) CCBitfontAtlas: only supports 1 page",
          "assertion failed:(atoi(value.c_str()) == 0) LabelBMFont file could not be found"}},
        {"no_chars", 0, 0, "no_chars.png", {}},
        {"wide_code", 3, 0, "wide_code.png", {}},
        {"big_scale",
         66,
         0,
         "big_scale.png",
         above ? std::vector<std::string>{"assertion failed:(atoi(value.c_str()) <= "
                                          "CCConfiguration::sharedConfiguration()->getMaxTextureSize()) "
                                          "CCLabelBMFont: page can't be larger than supported"}
               : std::vector<std::string>{}},
        {"no_xadvance",
         66,
         0,
         "no_xadvance.png",
         {"CCBMFontConfiguration: " + Font("no_xadvance") + " line 6: no valid \"xadvance=\""}},
    };
    // Every font is loaded under its own name, so each case is a fresh parse. Clearing the log
    // first means the counted lines and reports belong to this load alone.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.font);
        log.Clear();
        CCBMFontConfiguration* conf = FNTConfigLoadFile(Font(c.font).c_str());
        ASSERT_NE(conf, nullptr);
        ASSERT_NE(conf->getCharacterSet(), nullptr);
        EXPECT_EQ(conf->getCharacterSet()->size(), c.glyphs);
        EXPECT_EQ(conf->glyphCount(), c.glyphs);
        EXPECT_EQ(conf->kerningCount(), c.kernings);
        EXPECT_EQ(conf->getAtlasName(), Fixture(c.page));
        // The parser logs one such line for each glyph it keeps. For example, a font with 66
        // glyphs gives 66 lines, and no_chars gives none.
        EXPECT_EQ(CheckTheSourceLines(), c.glyphs);
        EXPECT_EQ(Reports(kLogDebug), c.reports);
    }
    // This load reuses the cached configuration for the same name. The lookup of 0xF600 checks
    // that a code is not matched on its low 16 bits alone.
    CCBMFontConfiguration* wide = FNTConfigLoadFile(Font("wide_code").c_str());
    EXPECT_EQ(wide->getCharacterSet()->count(0x1F600u), 1u) << "codes keep all 32 bits";
    EXPECT_EQ(wide->fontDefForChar(0xF600u), nullptr);
    // A glyph whose "xadvance=" is missing keeps an advance of 0 rather than failing the whole
    // file.
    EXPECT_EQ(FNTConfigLoadFile(Font("no_xadvance").c_str())->fontDefForChar('B')->xAdvance, 0);
}

TEST_F(BMFontConfig, CrlfTwinReadsAsTheLfFile) {
    CCBMFontConfiguration* lf = FNTConfigLoadFile(Font("equal").c_str());
    CCBMFontConfiguration* crlf = FNTConfigLoadFile(Font("equal_crlf").c_str());
    ASSERT_TRUE(lf && crlf);
    EXPECT_EQ(Dump(crlf, false), Dump(lf, false));
    // The prefix check pins the height and padding values, so two equally wrong dumps cannot pass
    // the comparison above.
    EXPECT_EQ(Dump(lf, false).substr(0, 20), "h=12 pad=0,0,0,0 gly");
}

TEST_F(BMFontConfig, DescriptionCountsGlyphsAndKernings) {
    CCBMFontConfiguration* conf = FNTConfigLoadFile(Font("kerning").c_str());
    ASSERT_NE(conf, nullptr);
    // The object's address appears as eight hex digits, followed by the glyph count, the kerning
    // count and the path of the page image.
    const std::string text = conf->description();
    EXPECT_TRUE(std::regex_match(text, std::regex("<CCBMFontConfiguration = [0-9A-F]{8} \\| Glphys:66 Kernings:3 "
                                                  "\\| Image = .*/kerning\\.png>")))
        << text;
    EXPECT_EQ(conf->kerningAmount('A', 'B'), -3);
    EXPECT_EQ(conf->kerningAmount('a', 'b'), 4);
    // Kerning is ordered: the pair ('A','B') gives -3, while ('B','A') has no entry and gives 0.
    EXPECT_EQ(conf->kerningAmount('B', 'A'), 0);
}

// Hand-written files: what a line of each known kind keeps of malformed or
// hostile values, and the one report each such line makes.
TEST_F(BMFontConfig, MalformedLinesAreUsedAsFarAsTheyGo) {
    ScratchDir dir;
    struct Case {
        const char* name;
        std::string text;
        const char* dump;
        std::vector<std::string> reports;  // the parts after "CCBMFontConfiguration: <file> "
    };
    // Worked example for "missing keys": y=abc and xoffset=99999 fall back to 0, and so does the
    // absent xadvance, giving 65[1,0,3,4 0,6,0]. A padding line with only two values leaves all
    // four fields at 0. For ids, 4294967295 is the largest 32-bit value and is kept, while -1 and
    // 4294967296 are skipped.
    const Case cases[] = {
        {"clean",
         "info face=\"t\" padding=1,2,3,4 spacing=1,1\n"
         "common lineHeight=12 base=10 scaleW=64 scaleH=64 pages=1\n"
         "page id=0 file=\"t.png\"\n"
         "chars count=1\n"
         "char id=65 x=1 y=2 width=3 height=4 xoffset=-5 yoffset=6 xadvance=7 page=0 chnl=15\n"
         "kernings count=1\n"
         "kerning first=65 second=66 amount=-2\n",
         "h=12 pad=1,2,3,4 atlas=t.png glyphs: 65[1,2,3,4 -5,6,7] kernings:1",
         {}},
        {"missing keys keep their fields",
         "info face=\"t\" padding=1,2\n"
         "common lineHeight= scaleW=64 scaleH=64 pages=1\n"
         "char id=65 x=1 y=abc width=3 height=4 xoffset=99999 yoffset=6\n",
         "h=0 pad=0,0,0,0 atlas= glyphs: 65[1,0,3,4 0,6,0] kernings:0",
         {"line 1: no valid \"padding=\"", "line 2: no valid \"lineHeight=\"",
          "line 3: no valid \"y=\", \"xoffset=\", \"xadvance=\""}},
        {"no usable id",
         "char x=1 y=2\nchar id=-1 x=1\nchar id=4294967296 x=1\nchar id=4294967295 x=1\n",
         "h=0 pad=0,0,0,0 atlas= glyphs: 4294967295[1,0,0,0 0,0,0] kernings:0",
         {"line 1: no valid \"id=\"; the glyph is skipped", "line 2: no valid \"id=\"; the glyph is skipped",
          "line 3: no valid \"id=\"; the glyph is skipped",
          "line 4: no valid \"y=\", \"width=\", \"height=\", \"xoffset=\", \"yoffset=\", \"xadvance=\""}},
        {"the last definition wins",
         "char id=65 x=1 y=1 width=6 height=10 xoffset=0 yoffset=0 xadvance=6\n"
         "char id=65 x=9 y=1 width=6 height=10 xoffset=1 yoffset=0 xadvance=8\n",
         "h=0 pad=0,0,0,0 atlas= glyphs: 65[9,1,6,10 1,0,8] kernings:0",
         {}},
        {"values that are no coordinates",
         "char id=65 x=nan y=inf width=1e9 height=4 xoffset=1 yoffset=2 xadvance=3\n",
         "h=0 pad=0,0,0,0 atlas= glyphs: 65[0,0,0,4 1,2,3] kernings:0",
         {"line 1: no valid \"x=\", \"y=\", \"width=\""}},
        {"page images stay in the font's folder",
         "page id=0 file=\"ok.png\"\n"
         "page id=0 file=\"../up.png\"\n"
         "page id=0 file=\"/abs.png\"\n"
         "page id=0 file=no-quotes.png\n"
         "page id=3 file=\"sub/three.png\"\n",
         "h=0 pad=0,0,0,0 atlas=three.png glyphs: kernings:0",
         {"line 2: page image \"../up.png\" is not inside the font's folder",
          "line 3: page image \"/abs.png\" is not inside the font's folder",
          "line 4: no valid \"file=\"...\"\"; the page image stays as it was",
          "assertion failed:(atoi(value.c_str()) == 0) LabelBMFont file could not be found"}},
        {"kerning pairs need both codes",
         "kerning first=1 amount=3\nkerning first=1 second=2\n",
         "h=0 pad=0,0,0,0 atlas= glyphs: kernings:1",
         {"line 1: no valid \"second=\"; the pair is skipped", "line 2: no valid \"amount=\""}},
        {"cut in the middle of a line",
         "common lineHeight=12 scaleW=64 scaleH=64 pages=1\n"
         "char id=65 x=1 y=1 width=6 height=10 xoffset=0 yoffset=0 xadvance=6\n"
         "char id=66 x=8 y=",
         "h=12 pad=0,0,0,0 atlas= glyphs: 65[1,1,6,10 0,0,6] 66[8,0,0,0 0,0,0] kernings:0",
         {"line 3: no valid \"y=\", \"width=\", \"height=\", \"xoffset=\", \"yoffset=\", \"xadvance=\""}},
        {"a zero byte ends the text",
         std::string("char id=65 x=1 y=1 width=6 height=10 xoffset=0 yoffset=0 xadvance=6\n") + '\0' +
             "char id=66 x=8 y=1 width=6 height=10 xoffset=0 yoffset=0 xadvance=6\n",
         "h=0 pad=0,0,0,0 atlas= glyphs: 65[1,1,6,10 0,0,6] kernings:0",
         {}},
        {"other lines are ignored",
         " char id=65 x=1\nkernings count=4\ncommon base=3 lineHeight=5\n\n\r\n",
         "h=0 pad=0,0,0,0 atlas= glyphs: kernings:0",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case is written to its own file name, so the cache can never hand back the
        // configuration from an earlier case.
        const std::string file = dir.Write(std::string(c.name) + ".fnt", c.text);
        log.Clear();
        CCBMFontConfiguration* conf = FNTConfigLoadFile(file.c_str());
        ASSERT_NE(conf, nullptr);
        EXPECT_EQ(Dump(conf), c.dump);
        std::vector<std::string> expected;
        for (const std::string& r : c.reports)
            expected.push_back(r.rfind("assertion", 0) == 0 ? r : "CCBMFontConfiguration: " + file + " " + r);
        EXPECT_EQ(Reports(kLogDebug), expected);
    }
}

// Files that cannot be read fail whole: logged, null, and nothing cached,
// so a file that appears later is read then.
TEST_F(BMFontConfig, UnreadableFilesAreNotCached) {
    ScratchDir dir;
    const std::string missing = dir / "late.fnt";
    // A failed read caches nothing. Writing the file afterwards lets the same name load, and it
    // then gives a line height of 7.
    EXPECT_EQ(FNTConfigLoadFile(missing.c_str()), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(contents) CCBMFontConfiguration::parseConfigFile | Open file error."));
    dir.Write("late.fnt", "common lineHeight=7 scaleW=8 scaleH=8 pages=1\n");
    CCBMFontConfiguration* late = FNTConfigLoadFile(missing.c_str());
    ASSERT_NE(late, nullptr);
    EXPECT_EQ(late->getCommonHeight(), 7);

    log.Clear();
    // The file is one byte over kMaxFileBytes. It is rejected before any parsing, so its content
    // does not matter.
    const std::string huge = dir.Write("huge.fnt", std::string(CCBMFontConfiguration::kMaxFileBytes + 1, '\n'));
    EXPECT_EQ(FNTConfigLoadFile(huge.c_str()), nullptr);
    EXPECT_TRUE(log.Contains("above the 8388608 a font file may have"));

    EXPECT_EQ(FNTConfigLoadFile(nullptr), nullptr);
    // Reading a folder path fails like a missing file and returns null instead of an empty
    // configuration.
    EXPECT_EQ(FNTConfigLoadFile(dir.path().c_str()), nullptr) << "a folder is no font";
    EXPECT_EQ(CCBMFontConfiguration::create(nullptr), nullptr);
}

// The cache holds one configuration per name as given; removing it makes
// the next load parse again, while labels keep what they hold.
TEST_F(BMFontConfig, CacheByNameAndItsRemoval) {
    const std::string name = Font("equal");
    CCBMFontConfiguration* first = FNTConfigLoadFile(name.c_str());
    ASSERT_NE(first, nullptr);
    // A second load of the same name returns the same object. The count of 66 source lines shows
    // the file was parsed only once.
    EXPECT_EQ(FNTConfigLoadFile(name.c_str()), first);
    EXPECT_EQ(CheckTheSourceLines(), 66u) << "parsed once";
    // The "/./" spelling reaches the same file, but the cache compares names as given, so it
    // creates a second entry.
    const std::string other = std::string(KITE_BMFONT_DATA) + "/./equal.fnt";
    EXPECT_NE(FNTConfigLoadFile(other.c_str()), first) << "another name for the same file is another entry";

    CCLabelBMFont* label = Label("AB");
    ASSERT_EQ(label->getConfiguration(), first);
    // The extra retain keeps the first object alive, so its address cannot be reused by the new
    // parse. Without it, the EXPECT_NE below could compare against freed memory.
    first->retain();
    FNTConfigRemoveCache();
    // Clearing the log means the count below reflects only the re-parse that follows the cache
    // removal.
    log.Clear();
    CCBMFontConfiguration* again = FNTConfigLoadFile(name.c_str());
    EXPECT_NE(again, first);
    EXPECT_EQ(CheckTheSourceLines(), 66u) << "parsed again";
    EXPECT_EQ(label->getConfiguration(), first) << "the label keeps its own";
    first->release();

    // With the cache emptied again, setString lays the label out from the configuration it still
    // holds, without reading the file.
    FNTConfigRemoveCache();
    label->setString("BA");
    EXPECT_EQ(Glyphs(label), "0:3,7 1:9,7");
    // A newly created label gets its configuration from the cache, so it shares the object that a
    // later FNTConfigLoadFile call returns.
    EXPECT_EQ(CCLabelBMFont::create("A", name.c_str())->getConfiguration(), FNTConfigLoadFile(name.c_str()));
}

// The director purges the cache through the label's registration, on its
// memory trim as on its purge.
TEST_F(BMFontConfig, DirectorTrimRemovesTheCache) {
    CCBMFontConfiguration* held = FNTConfigLoadFile(Font("equal").c_str());
    ASSERT_NE(held, nullptr);
    // Retaining the configuration keeps its address alive across the purge, so a freshly parsed
    // configuration cannot land at the same address and hide that a new parse happened.
    held->retain();
    director->purgeCachedData();
    EXPECT_NE(FNTConfigLoadFile(Font("equal").c_str()), held);
    held->release();
}

}  // namespace
}  // namespace test
}  // namespace kite
