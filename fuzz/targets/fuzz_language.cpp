// The language table over a language file a player may have changed. The
// input's first byte chooses how the rest is stored: plain, as a gzip or a
// zlib stream, or as a gzip stream cut where the second byte says. The file
// is loaded with SyncLoadLanguageFile, as the engine loads it.
// Property: every table a file gives is written by getFileContentString
// and loaded back equal.
// Seeds: the parse tests' documents (hostile ones among them), the table's
// own writing (with the bytes XML cannot carry), and the findings.
#include <libxml/parser.h>
#include <zlib.h>

#include <map>
#include <string>

#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "fuzz/fuzz_target.h"

namespace {

using Table = std::map<std::string, std::string>;

enum Storage { kPlain = 0, kGzip = 1, kZlib = 2, kCutGzip = 3 };

void Quiet(void*, const char*, ...) {}

std::string Deflated(const std::string& text, bool gzip) {
    z_stream stream{};
    if (deflateInit2(&stream, Z_DEFAULT_COMPRESSION, Z_DEFLATED, gzip ? 15 + 16 : 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        return std::string();
    std::string out(deflateBound(&stream, static_cast<uLong>(text.size())), '\0');
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef*>(&out[0]);
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    return out;
}

Table Load(const std::string& bytes) {
    static const bool quiet = [] {
        xmlSetGenericErrorFunc(nullptr, &Quiet);
        return true;
    }();
    (void)quiet;
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    table->SyncLoadLanguageFile(kite::fuzz::WriteScratchFile("lang.xml", bytes).c_str());
    return table->getTable();
}

std::string Stored(char storage, const std::string& document) { return std::string(1, storage) + document; }

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    const std::string secret = kite::fuzz::WriteScratchFile("secret.txt", "SECRET");
    const std::string dtd = kite::fuzz::WriteScratchFile("ext.dtd", "<!ENTITY s \"S\"><!ATTLIST words key CDATA \"d\">");
    const std::string documents[] = {
        "<root><words key=\"greeting\">Hello</words><words key=\"farewell\">Bye</words></root>",
        "<root><words key=\"k\">a &amp; b &lt; c</words><words key=\"n\">&#x4E2D;&#65;</words></root>",
        "<root><words key=\"k\">ab<i>cd</i>ef</words><words key=\"e\"></words><words key=\"f\"/></root>",
        "<root><words>t</words><words key=\"d\">first</words><words key=\"d\">a &amp; b</words></root>",
        "<root><words key='k'>v</words><words key=\"a&quot;b\">w</words><words key=\"a&amp;b\">x</words></root>",
        "<l:root xmlns:l=\"urn:lang\">stray<l:words l:key=\"k\">v</l:words><Words key=\"u\">no</Words></l:root>",
        "<root><words key=\"a\">A</words><words key=\"b\">B</words><words ke",
        "<root><words key=\"c\"><![CDATA[<b>bold</b> & more]]></words><words key=\"l\">one\ntwo</words></root>",
        "<!DOCTYPE root [<!ENTITY x SYSTEM \"file://" + secret +
            "\">]><root><words key=\"a\">A</words><words key=\"b\">&x;</words></root>",
        "<!DOCTYPE root [<!ENTITY l0 \"lol\"><!ENTITY l1 \"&l0;&l0;&l0;&l0;\"><!ENTITY l2 \"&l1;&l1;&l1;&l1;\">]>"
        "<root><words key=\"a\">A</words><words key=\"b\">&l2;</words></root>",
        "<!DOCTYPE root SYSTEM \"file://" + dtd + "\"><root><words>B</words><words key=\"c\">&s;C</words></root>",
    };
    int n = 0;
    for (const std::string& document : documents) {
        const std::string name = "doc" + std::to_string(n++);
        seeds.Add(name, Stored(kPlain, document));
        seeds.Add(name + "-gzip", Stored(kGzip, document));
    }
    seeds.Add("doc0-zlib", Stored(kZlib, documents[0]));
    seeds.Add("doc1-gzip-cut", Stored(kCutGzip, std::string(1, '\x80') + documents[1]));

    // The table's own writing, with every character it escapes.
    CCLanguageManager::Free();
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    table->updateStringForKey("greeting", "Welcome & <farewell>");
    table->updateStringForKey("quote 'q'", "She said \"hi\"\nand left \xE6\xAC\xA2");
    table->updateStringForKey("", "the empty key");
    seeds.Add("written", Stored(kPlain, table->getFileContentString()));
    seeds.Add("written-zlib", Stored(kZlib, table->getFileContentString()));
    // And what XML cannot carry as it is: control characters, NUL, invalid
    // UTF-8, an empty text, and keys with a double quote or such bytes.
    table->updateStringForKey("bytes", std::string("a\0b\x01\x1F\xC1\x9D\xFF\xED\xA0\x80\xEF\xBF\xBEz\r", 16));
    table->updateStringForKey("empty", "");
    table->updateStringForKey("say \"hi\"", "quoted key");
    table->updateStringForKey(std::string("k\0\x02\t\n\xC3", 6), "control key");
    seeds.Add("written-bytes", Stored(kPlain, table->getFileContentString()));
    CCLanguageManager::Free();

    // Found within seconds: CDATA may carry invalid UTF-8, which the table
    // took and then wrote as text, where it ended the reading and dropped
    // "d" and the rest of "c".
    seeds.Add("finding-cdata-invalid-utf8",
              Stored(kPlain,
                     "<root><words key=\"a\">A</words><words key=\"c\"><![CDATA[x\xC1\x9Dy]]></words>"
                     "<words key=\"d\">after</words></root>"));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    kite::fuzz::FuzzInput in(data, size);
    const int storage = in.Byte() & 3;
    std::string file;
    if (storage == kCutGzip) {
        const size_t cut = in.Byte();
        file = Deflated(in.Rest(), true);
        file.resize(file.size() * cut / 256);
    } else if (storage == kPlain) {
        file = in.Rest();
    } else {
        file = Deflated(in.Rest(), storage == kGzip);
    }

    const Table table = Load(file);
    const std::string written = CCLanguageManager::sharedInstance()->getFileContentString();
    KITE_FUZZ_CHECK(Load(written) == table);
    CCLanguageManager::Free();
    return 0;
}
