// The bitmap-font file reader over a font file from a downloaded pack.
// Seeds: a font as kite_mkfnt writes one (info, common, page, chars, char
// and kerning lines), its CRLF form, and the malformed and hostile lines of
// the reader's tests. Properties: every glyph the character set names has
// its definition, and the page image, when one was taken, lies in the
// font's folder.
#include <string>

#include "fuzz/fuzz_target.h"
#include "kite/label_nodes/CCBMFontConfiguration.h"

namespace {

const char kFont[] =
    "info face=\"t\" size=12 bold=0 italic=0 charset=\"\" unicode=1 padding=1,2,3,4 spacing=1,1\n"
    "common lineHeight=12 base=12 scaleW=64 scaleH=32 pages=1 packed=0\n"
    "page id=0 file=\"t.png\"\n"
    "chars count=3\n"
    "char id=65 x=1 y=1 width=6 height=10 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n"
    "char id=66 x=8 y=1 width=6 height=10 xoffset=-1 yoffset=2 xadvance=7 page=0 chnl=15\n"
    "char id=32 x=15 y=1 width=6 height=10 xoffset=0 yoffset=0 xadvance=6 page=0 chnl=15\n"
    "kernings count=1\n"
    "kerning first=65 second=66 amount=-2\n";

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    const std::string font = kFont;
    seeds.Add("font", font);
    std::string crlf;
    for (char c : font) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
    seeds.Add("crlf", crlf);
    seeds.Add("missing-keys", "info face=\"t\" padding=1,2\ncommon lineHeight= scaleW=64 pages=2\n"
                              "char id=65 x=1 y=abc width=3 height=4 xoffset=99999 yoffset=6\n");
    seeds.Add("ids", "char x=1 y=2\nchar id=-1 x=1\nchar id=4294967296 x=1\nchar id=4294967295 x=1e40\n");
    seeds.Add("pages", "page id=0 file=\"ok.png\"\npage id=0 file=\"../up.png\"\npage id=0 file=\"/abs.png\"\n"
                       "page id=0 file=no-quotes\npage id=3 file=\"sub/three.png\"\npage id\npage id=\"\n");
    seeds.Add("kerning", "kerning first=1 amount=3\nkerning first=-70000 second=-2 amount=2147483648\n");
    seeds.Add("cut", font.substr(0, font.size() / 2));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kite::CCBMFontConfiguration* conf = new kite::CCBMFontConfiguration();
    if (conf->initWithText(reinterpret_cast<const char*>(data), size, "/fonts/fuzz.fnt")) {
        KITE_FUZZ_CHECK(conf->getCharacterSet() != nullptr);
        for (unsigned int code : *conf->getCharacterSet()) KITE_FUZZ_CHECK(conf->fontDefForChar(code) != nullptr);
        KITE_FUZZ_CHECK(conf->getCharacterSet()->size() == conf->glyphCount());
        // "/fonts/" and a relative name with no ".." segment.
        const std::string atlas = conf->getAtlasName();
        if (!atlas.empty()) {
            KITE_FUZZ_CHECK(atlas.rfind("/fonts/", 0) == 0);
            const std::string name = atlas.substr(7);
            KITE_FUZZ_CHECK(!name.empty() && name[0] != '/');
            KITE_FUZZ_CHECK(("/" + name + "/").find("/../") == std::string::npos);
        }
        conf->description();
    }
    conf->release();
    return 0;
}
