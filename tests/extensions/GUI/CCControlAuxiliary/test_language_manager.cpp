// The language table.
//
// LanguageParse: a table of documents, each loaded from a scratch file, and
// the table each gives; the hostile ones (entities naming files, entity
// chains, an external DTD, a cut document) among them.
// LanguageLoad: synchronous loads of plain and compressed copies of the
// reviewed fixture, and what a missing or broken file leaves.
// LanguageAsync: loads through the real resource service over a scratch
// loose pack. The test waits until the service's worker has filed the
// result, then steps a frame of the service to deliver it. The scripts are
// the recording script engine, so every handler call and removal shows in
// its journal; a native delegate keeps a journal of its own.
// LanguageWrite: the table written back as a language file.
// LanguageRoundTrip: seeded random tables written and read back, and
// hostile bytes that must give no crash (the sanitizers watch).
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/resource/CCResService.h"
#include "tests/extensions/GUI/language_files.h"
#include "tests/support/log_capture.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using Table = std::map<std::string, std::string>;
using test::Compressed;

std::string Show(const Table& table) {
    std::ostringstream out;
    for (const auto& entry : table) out << "[" << entry.first << "]=[" << entry.second << "] ";
    return out.str();
}

// The fixture's table, as the game would show it.
const Table& FixtureTable() {
    static const Table table = {
        {"cdata", "<b>bold</b> & more"},
        {"chinese", "\xE6\xAC\xA2\xE8\xBF\x8E\xE5\x9B\x9E\xE6\x9D\xA5"},
        {"farewell", "Fair winds."},
        {"greeting", "Welcome, traveller!"},
        {"nested", "before inner"},
        {"quote", "She said \"hi\" <loudly> & left"},
        {"shop.title", "Trader & Smith"},
        {"spaced", "  padded  "},
        {"two_lines", "First line\nsecond line"},
    };
    return table;
}

class LanguageTest : public ::testing::Test {
protected:
    void TearDown() override { CCLanguageManager::Free(); }

    // The table SyncLoadLanguageFile makes of these bytes.
    Table SyncLoad(const std::string& bytes, const std::string& name = "lang.xml") {
        CCLanguageManager* table = CCLanguageManager::sharedInstance();
        EXPECT_FALSE(table->SyncLoadLanguageFile(dir.Write(name, bytes).c_str()));
        return table->getTable();
    }

    test::ScratchDir dir;
};

// ---------------------------------------------------------------- parsing

struct ParseCase {
    const char* name;
    std::string document;  // "@DIR@" stands for the scratch folder
    Table table;
    std::vector<std::string> absent;
};

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
    return text;
}

using LanguageParse = LanguageTest;

TEST_F(LanguageParse, Documents) {
    // Files a hostile document would like to reach; nothing of them may arrive.
    dir.Write("secret.txt", "SECRET-FILE");
    dir.Write("ext.dtd", "<!ENTITY secret \"SECRET-DTD\">\n<!ATTLIST words key CDATA \"from-dtd\">\n");

    std::string longText;
    while (longText.size() < 100 * 1024) longText += "The quick brown fox jumps. ";
    const std::string laughs =
        "<!DOCTYPE root [<!ENTITY l0 \"lol\">"
        "<!ENTITY l1 \"&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;&l0;\"><!ENTITY l2 \"&l1;&l1;&l1;&l1;&l1;&l1;&l1;&l1;\">"
        "<!ENTITY l3 \"&l2;&l2;&l2;&l2;&l2;&l2;&l2;&l2;\"><!ENTITY l4 \"&l3;&l3;&l3;&l3;&l3;&l3;&l3;&l3;\">"
        "<!ENTITY l5 \"&l4;&l4;&l4;&l4;&l4;&l4;&l4;&l4;\"><!ENTITY l6 \"&l5;&l5;&l5;&l5;&l5;&l5;&l5;&l5;\">"
        "<!ENTITY l7 \"&l6;&l6;&l6;&l6;&l6;&l6;&l6;&l6;\"><!ENTITY l8 \"&l7;&l7;&l7;&l7;&l7;&l7;&l7;&l7;\">"
        "<!ENTITY l9 \"&l8;&l8;&l8;&l8;&l8;&l8;&l8;&l8;\">]>";

    const std::vector<ParseCase> cases = {
        {"two keys",
         "<root><words key=\"greeting\">Hello</words><words key=\"farewell\">Bye</words></root>",
         {{"greeting", "Hello"}, {"farewell", "Bye"}},
         {"third", "Greeting"}},
        {"100 KB in one element",
         "<root><words key=\"long\">" + longText + "</words></root>",
         {{"long", longText}},
         {}},
        {"entities decoded", "<root><words key=\"k\">a &amp; b &lt; c</words></root>", {{"k", "a & b < c"}}, {}},
        {"character references",
         "<root><words key=\"k\">&#x4E2D;&#65;</words></root>",
         {{"k",
           "\xE4\xB8\xAD"
           "A"}},
         {}},
        {"nested element ends the text",
         "<root><words key=\"k\">ab<i>cd</i>ef</words><words key=\"n\">x</words></root>",
         {{"k", "abcd"}, {"n", "x"}},
         {}},
        {"empty words adds nothing", "<root><words key=\"e\"></words><words key=\"f\"/></root>", {}, {"e", "f"}},
        {"missing key is the empty key", "<root><words>t</words></root>", {{"", "t"}}, {}},
        {"duplicate key: the second text",
         "<root><words key=\"d\">first</words><words key=\"d\">second</words></root>",
         {{"d", "second"}},
         {}},
        // The second element's text comes in three pieces: the first replaces,
        // the others append.
        {"duplicate key in pieces",
         "<root><words key=\"d\">first</words><words key=\"d\">a &amp; b</words></root>",
         {{"d", "a & b"}},
         {}},
        {"later empty words keeps the text",
         "<root><words key=\"d\">first</words><words key=\"d\"></words><words key=\"d\"/></root>",
         {{"d", "first"}},
         {}},
        {"single-quoted key",
         "<root><words key='k'>v</words><words key=\"n\">w</words></root>",
         {{"k", "v"}, {"n", "w"}},
         {}},
        {"key cut at a double quote", "<root><words key=\"a&quot;b\">v</words></root>", {{"a", "v"}}, {}},
        {"key entities decoded", "<root><words key=\"a&amp;b&lt;\">v</words></root>", {{"a&b<", "v"}}, {}},
        {"text outside words ignored", "<root>stray<words key=\"k\">v</words>tail<x>more</x></root>", {{"k", "v"}}, {}},
        {"local names, case matters",
         "<l:root xmlns:l=\"urn:lang\"><l:words l:key=\"k\">v</l:words><Words key=\"u\">no</Words></l:root>",
         {{"k", "v"}},
         {"u"}},
        {"document cut in a tag",
         "<root><words key=\"a\">A</words><words key=\"b\">B</words><words ke",
         {{"a", "A"}, {"b", "B"}},
         {}},
        {"not XML at all", "words key=\"a\">A", {}, {"a"}},
        {"SYSTEM entity in a text",
         "<!DOCTYPE root [<!ENTITY x SYSTEM \"file://@DIR@/secret.txt\">]>"
         "<root><words key=\"a\">A</words><words key=\"b\">&x;</words><words key=\"c\">C</words></root>",
         {{"a", "A"}},
         {"b", "c"}},
        {"SYSTEM entity in a key",
         "<!DOCTYPE root [<!ENTITY x SYSTEM \"file://@DIR@/secret.txt\">]>"
         "<root><words key=\"a\">A</words><words key=\"&x;\">B</words><words key=\"c\">C</words></root>",
         {{"a", "A"}},
         {"c"}},
        {"entity chain not expanded",
         laughs + "<root><words key=\"a\">A</words><words key=\"b\">&l9;</words><words key=\"c\">C</words></root>",
         {{"a", "A"}},
         {"b", "c"}},
        {"external DTD not read",
         "<!DOCTYPE root SYSTEM \"file://@DIR@/ext.dtd\">"
         "<root><words key=\"a\">A</words><words>B</words><words key=\"c\">&secret;C</words></root>",
         {{"a", "A"}, {"", "B"}, {"c", "C"}},
         {"from-dtd"}},
        // What XML cannot carry, as the table writes it: hex digits.
        {"bytes instructions in a text",
         "<root><words key=\"k\">x<?bytes 00C1?>y<?bytes?>z<?bytes 7f?></words></root>",
         {{"k", std::string("x\0\xC1yz\x7F", 6)}},
         {}},
        {"an empty instruction makes an empty text",
         "<root><words key=\"e\"><?bytes?></words></root>",
         {{"e", ""}},
         {}},
        {"instructions elsewhere add nothing",
         "<?bytes 41?><root><?bytes 42?><words key=\"k\">v<?other 43?></words><words key=\"n\"/><?bytes 44?></root>",
         {{"k", "v"}},
         {"n"}},
        {"bad hex in an instruction is skipped",
         "<root><words key=\"k\">a<?bytes 4?>b<?bytes 4G?>c<?bytes 41 42?>d</words></root>",
         {{"k", "abcd"}},
         {}},
        {"keybytes win over key",
         "<root><words key=\"a?b\" keybytes=\"61226200\">v</words><words key=\"w\" keybytes=\"\">x</words></root>",
         {{std::string("a\"b\0", 4), "v"}, {"w", "x"}},
         {"a?b"}},
        {"bad keybytes keep the key", "<root><words key=\"k\" keybytes=\"6\">v</words></root>", {{"k", "v"}}, {}},
        {"line feed and tab references in a key",
         "<root><words key=\"a&#10;b&#9;c&#13;\">v</words></root>",
         {{"a\nb\tc\r", "v"}},
         {}},
        // The reference to a parameter entity libxml2 has no look-up for ends
        // the parse inside the document type.
        {"external parameter entity not read",
         "<!DOCTYPE root [<!ENTITY % ext SYSTEM \"file://@DIR@/ext.dtd\"> %ext;]>"
         "<root><words key=\"a\">A</words><words>B</words><words key=\"c\">&secret;C</words></root>",
         {},
         {"from-dtd"}},
    };
    for (const ParseCase& c : cases) {
        SCOPED_TRACE(c.name);
        const Table table = SyncLoad(Replace(c.document, "@DIR@", dir.path()));
        EXPECT_EQ(table, c.table) << Show(table);
        for (const std::string& key : c.absent)
            EXPECT_EQ(CCLanguageManager::sharedInstance()->getStringByKey(key), nullptr) << key;
        for (const auto& entry : table) EXPECT_EQ(entry.second.find("SECRET"), std::string::npos);
    }
}

// ---------------------------------------------------------- sync loads

using LanguageLoad = LanguageTest;

TEST_F(LanguageLoad, PlainZlibAndGzipCopiesGiveOneTable) {
    const std::string text = test::ReadFileBytes(test::LanguageFixturePath());
    ASSERT_FALSE(text.empty());
    const std::vector<std::pair<const char*, std::string>> copies = {
        {"plain", text}, {"zlib", Compressed(text, false)}, {"gzip", Compressed(text, true)}};
    for (const auto& copy : copies) {
        SCOPED_TRACE(copy.first);
        ASSERT_FALSE(copy.second.empty());
        EXPECT_EQ(SyncLoad(copy.second), FixtureTable()) << Show(SyncLoad(copy.second));
        EXPECT_FALSE(CCLanguageManager::sharedInstance()->isLoaded()) << "a sync load registers nothing";
    }
}

TEST_F(LanguageLoad, MissingOrBrokenFilesLeaveAnEmptyTable) {
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    const std::string text = test::ReadFileBytes(test::LanguageFixturePath());
    const std::string gzip = Compressed(text, true);
    const std::vector<std::pair<const char*, std::string>> files = {
        {"empty file", ""},
        {"cut gzip stream", gzip.substr(0, gzip.size() / 2)},
        {"gzip header only", gzip.substr(0, 10)},
    };
    for (const auto& file : files) {
        SCOPED_TRACE(file.first);
        table->updateStringForKey("stale", "x");
        EXPECT_EQ(SyncLoad(file.second), Table());
    }
    table->updateStringForKey("stale", "x");
    EXPECT_FALSE(table->SyncLoadLanguageFile((dir / "missing.xml").c_str()));
    EXPECT_EQ(table->getTable(), Table());
    table->updateStringForKey("stale", "x");
    EXPECT_FALSE(table->SyncLoadLanguageFile(nullptr));
    EXPECT_EQ(table->getTable(), Table());
    EXPECT_FALSE(table->isLoaded());
}

// A gzip file of some 40 KB that would inflate to 40 MB, far past any
// language file, is refused without taking the memory, and says so.
TEST_F(LanguageLoad, InflationBombIsRefused) {
    const std::string bomb = Compressed("<root><words key=\"k\">" + std::string(40u << 20, 'a'), true);
    ASSERT_FALSE(bomb.empty());
    test::LogCapture log;
    EXPECT_EQ(SyncLoad(bomb), Table());
    EXPECT_TRUE(log.Contains("cannot be inflated"));
}

// ---------------------------------------------------------- async loads

// Journals what the table tells it; may act inside the call.
class RecordingDelegate : public LanguageManagerDelegate {
public:
    void languageFileLoaded(bool success) override {
        told.push_back(success);
        if (then) then();
    }
    std::vector<bool> told;
    std::function<void()> then;
};

std::vector<std::string> Journal(const test::RecordingScriptEngine& engine) {
    std::vector<std::string> lines;
    for (const test::ScriptCall& call : engine.Calls()) {
        std::ostringstream line;
        line << call;
        lines.push_back(line.str());
    }
    return lines;
}

std::vector<std::string> HandlerCall(int handler, bool success) {
    return {"SaveStackTop()", "pushFunction(int " + std::to_string(handler) + ")",
            std::string("CallFunctionInStackTop(\"LanguageManager::_finishedLoading\", \"b\", ") +
                (success ? "true" : "false") + ")",
            "RestoreStackTop()"};
}

class LanguageAsync : public LanguageTest {
protected:
    void SetUp() override {
        service = new ResService(1);
        service->SetGameRootPath(dir / "game");
        service->SetGameTempRootPath(dir / "cache");
        service->AddDevelopFilePack("/lang", "loose");
        ASSERT_TRUE(service->Start());
        // The service inflates every ".xml" it delivers, so the game stores
        // its language files compressed; a plain one arrives as a failure.
        const std::string text = test::ReadFileBytes(test::LanguageFixturePath());
        dir.Write("game/lang/cn.xml", Compressed(text, false));
        dir.Write("game/lang/plain.xml", text);
    }
    void TearDown() override {
        CCLanguageManager::Free();
        if (service) {
            service->Stop();
            service->release();
        }
        CCPoolManager::sharedPoolManager()->pop();
    }

    void Frame() {
        service->update(0.016f);
        CCPoolManager::sharedPoolManager()->pop();
    }
    // Waits for the worker to file the next result (a generous bound guards
    // against a hang), then delivers it with a frame.
    bool DeliverNext() {
        const auto guard = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (service->CompletedCountForTest() == 0) {
            if (std::chrono::steady_clock::now() > guard) return false;
            std::this_thread::yield();
        }
        Frame();
        return service->CompletedCountForTest() == 0;
    }

    test::ScopedRecordingEngine engine;
    ResService* service = nullptr;
};

TEST_F(LanguageAsync, DelegateAndHandlerAreToldOnce) {
    struct Case {
        const char* path;
        bool success;
        Table table;
    };
    const std::vector<Case> cases = {
        {"/lang/cn.xml", true, FixtureTable()},
        {"/lang/missing.xml", false, {}},
        {"/lang/plain.xml", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        CCLanguageManager::Free();
        engine->ClearCalls();
        CCLanguageManager* table = CCLanguageManager::sharedInstance();
        EXPECT_FALSE(table->isLoaded());
        table->updateStringForKey("greeting", "stale");

        // Both registered, one request: the delegate first with no path.
        RecordingDelegate delegate;
        EXPECT_FALSE(table->loadLanguageFile(nullptr, &delegate));
        EXPECT_TRUE(table->loadLanguageFile(c.path, 7));
        EXPECT_TRUE(table->isLoaded());
        EXPECT_EQ(table->getStringByKey("greeting"), nullptr) << "emptied at the request";

        ASSERT_TRUE(DeliverNext());
        EXPECT_EQ(delegate.told, std::vector<bool>{c.success});
        EXPECT_EQ(Journal(*engine), HandlerCall(7, c.success));
        EXPECT_TRUE(engine->Balanced()) << engine->Problems();
        EXPECT_EQ(table->getTable(), c.table) << Show(table->getTable());
        EXPECT_TRUE(table->isLoaded()) << "both stay registered";
        CCLanguageManager::Free();
        EXPECT_EQ(Journal(*engine).back(), "removeScriptHandler(int 7)");
    }
}

TEST_F(LanguageAsync, SecondDelegateRequestAssertsAndKeepsTheFirst) {
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    RecordingDelegate first, second;
    test::LogCapture log;
    EXPECT_TRUE(table->loadLanguageFile("/lang/cn.xml", &first));
    EXPECT_EQ(log.Count(), 0u);
    ASSERT_TRUE(DeliverNext());

    EXPECT_TRUE(table->loadLanguageFile("/lang/cn.xml", &second));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].level, 1);
    EXPECT_EQ(log.Lines()[0].text,
              "assertion failed:(m_delegate == NULL && m_nScriptCallback == 0) CANNOT load language file twice!");
    EXPECT_EQ(table->getTable(), Table()) << "the table is emptied all the same";
    ASSERT_TRUE(DeliverNext());
    EXPECT_EQ(first.told, (std::vector<bool>{true, true}));
    EXPECT_TRUE(second.told.empty());
    EXPECT_EQ(table->getTable(), FixtureTable());
}

TEST_F(LanguageAsync, SecondHandlerReplacesTheFirstWithoutAsserting) {
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    RecordingDelegate delegate;
    test::LogCapture log;
    EXPECT_FALSE(table->loadLanguageFile(nullptr, &delegate));
    EXPECT_TRUE(table->loadLanguageFile("/lang/cn.xml", 5));
    EXPECT_TRUE(table->loadLanguageFile("/lang/cn.xml", 6));
    EXPECT_EQ(Journal(*engine), std::vector<std::string>{"removeScriptHandler(int 5)"});
    EXPECT_FALSE(log.Contains("assertion failed"));

    // Both requests were merged into one read, answered to both callbacks;
    // each answer goes to the handler now registered and to the delegate.
    engine->ClearCalls();
    ASSERT_TRUE(DeliverNext());
    std::vector<std::string> twice = HandlerCall(6, true);
    const std::vector<std::string> once = twice;
    twice.insert(twice.end(), once.begin(), once.end());
    EXPECT_EQ(Journal(*engine), twice);
    EXPECT_EQ(delegate.told, (std::vector<bool>{true, true}));
    EXPECT_EQ(table->getTable(), FixtureTable());
}

TEST_F(LanguageAsync, NullPathRegistersAndRequestsNothing) {
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    RecordingDelegate delegate;
    EXPECT_FALSE(table->loadLanguageFile(nullptr, &delegate));
    EXPECT_TRUE(table->isLoaded());
    EXPECT_FALSE(table->loadLanguageFile(nullptr, 9));
    EXPECT_TRUE(table->isLoaded());

    // A request of our own shows when everything asked before has been
    // delivered: nothing was, since nothing was asked.
    struct Marker final : IResourceLoadListner {
        void ParserResource(ResLoadInfo&) override {}
        void OperationCompleted(uint64_t, ResLoadInfo&) override {}
        void Free() override { delete this; }
    };
    service->RequestAsyncLoad("/lang/cn.xml", new Marker(), 65505, RES_REQUEST_LOCAL, 0, "");
    ASSERT_TRUE(DeliverNext());
    EXPECT_TRUE(delegate.told.empty());
    EXPECT_EQ(Journal(*engine), std::vector<std::string>{});

    CCLanguageManager::Free();
    EXPECT_EQ(Journal(*engine), std::vector<std::string>{"removeScriptHandler(int 9)"});
    EXPECT_TRUE(delegate.told.empty());
}

// A load still pending when the table is freed answers nobody: neither the
// freed table (ASan would see it) nor the new one, which pooled memory puts
// at the same address.
TEST_F(LanguageAsync, FreeWithALoadPendingReachesNobody) {
    CCLanguageManager* old = CCLanguageManager::sharedInstance();
    RecordingDelegate delegate;
    EXPECT_FALSE(old->loadLanguageFile(nullptr, &delegate));
    EXPECT_TRUE(old->loadLanguageFile("/lang/cn.xml", 4));
    CCLanguageManager::Free();
    EXPECT_EQ(Journal(*engine), std::vector<std::string>{"removeScriptHandler(int 4)"});

    CCLanguageManager* fresh = CCLanguageManager::sharedInstance();
    fresh->updateStringForKey("mine", "kept");
    ASSERT_TRUE(DeliverNext());
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_TRUE(delegate.told.empty());
    EXPECT_EQ(Journal(*engine), std::vector<std::string>{"removeScriptHandler(int 4)"});
    EXPECT_EQ(fresh->getTable(), (Table{{"mine", "kept"}}));
    EXPECT_FALSE(fresh->isLoaded());
}

// The delegate frees the table inside its call: the handler is then gone
// with it and is not called; nothing touches the freed table.
TEST_F(LanguageAsync, DelegateFreesTheTableInsideItsCall) {
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    RecordingDelegate delegate;
    delegate.then = [] { CCLanguageManager::Free(); };
    EXPECT_FALSE(table->loadLanguageFile(nullptr, &delegate));
    EXPECT_TRUE(table->loadLanguageFile("/lang/cn.xml", 3));
    ASSERT_TRUE(DeliverNext());
    EXPECT_EQ(delegate.told, std::vector<bool>{true});
    EXPECT_EQ(Journal(*engine), std::vector<std::string>{"removeScriptHandler(int 3)"});
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

// ------------------------------------------------------------- writing

using LanguageWrite = LanguageTest;

TEST_F(LanguageWrite, FileContentString) {
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    EXPECT_EQ(table->getFileContentString(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root />");
    EXPECT_TRUE(table->updateStringForKey("k", "a & <b"));
    EXPECT_EQ(table->getFileContentString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root >\n    <words key=\"k\" >a &amp; &lt;b</words>\n"
              "</root>");
    EXPECT_STREQ(table->getStringByKey("k"), "a & <b");
    EXPECT_TRUE(table->updateStringForKey("k", "changed"));
    EXPECT_STREQ(table->getStringByKey("k"), "changed");
}

// What XML cannot carry goes as hex digits, which readers that know nothing
// of them skip: the rest of the file still reads.
TEST_F(LanguageWrite, BytesXmlCannotCarry) {
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    table->updateStringForKey("bytes", std::string("x\0\xC1\x9Dy\x01", 6));
    table->updateStringForKey("empty", "");
    table->updateStringForKey("q\"k", "quoted");
    table->updateStringForKey("tab\tkey", "a\rb");
    EXPECT_EQ(table->getFileContentString(),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<root >\n"
              "    <words key=\"bytes\" >x<?bytes 00C19D?>y<?bytes 01?></words>\n"
              "    <words key=\"empty\" ><?bytes?></words>\n"
              "    <words key=\"q\xEF\xBF\xBDk\" keybytes=\"71226B\" >quoted</words>\n"
              "    <words key=\"tab&#9;key\" >a&#13;b</words>\n"
              "</root>");
}

// ---------------------------------------------------------- round trips

using LanguageRoundTrip = LanguageTest;

// Texts of none to 10 KB and keys of one character on, mixing the five
// special characters, spaces, tabs, line feeds, carriage returns,
// multibyte UTF-8 and what XML cannot carry: NUL, control characters,
// invalid UTF-8 (overlong, cut, lone continuations, surrogates), U+FFFE.
TEST_F(LanguageRoundTrip, Random) {
    const std::vector<std::string> pieces = {"a",
                                             "Z",
                                             "0",
                                             "\"",
                                             "&",
                                             "'",
                                             "<",
                                             ">",
                                             " ",
                                             "\n",
                                             "\t",
                                             "\r",
                                             "\r\n",
                                             "\xC3\xA9",
                                             "\xE4\xB8\xAD",
                                             "\xF0\x9F\x98\x80",
                                             "word",
                                             "]]>",
                                             "&amp;",
                                             "?>",
                                             std::string(1, '\0'),
                                             "\x01",
                                             "\x1F",
                                             "\x7F",
                                             "\xC1\x9D",
                                             "\xE4\xB8",
                                             "\x80",
                                             "\xFF",
                                             "\xED\xA0\x80",
                                             "\xEF\xBF\xBE",
                                             "\xF4\x90\x80\x80",
                                             "<?bytes 41?>"};
    std::mt19937 random(20240611);
    auto Text = [&](size_t most, bool key) {
        std::string out;
        const size_t length = (key ? 1 : 0) + random() % most;
        while (out.size() < length) out += pieces[random() % pieces.size()];
        return out;
    };
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        Table expected;
        const size_t entries = random() % 24;
        for (size_t i = 0; i < entries; ++i) {
            const size_t most = random() % 4 == 0 ? 10 * 1024 : 40;
            expected[Text(48, true)] = Text(most, false);
        }
        table->SyncLoadLanguageFile(nullptr);
        for (const auto& entry : expected) table->updateStringForKey(entry.first, entry.second);
        const std::string written = table->getFileContentString();
        ASSERT_EQ(SyncLoad(written), expected) << written;
    }
}

// Past what libxml2 takes of one instruction or attribute: a run of bytes
// XML cannot carry goes in instructions of at most a mebibyte each, and
// reads back whole with the entry after it; a key too long for its
// attribute makes no text at all (with a line saying so), not half a file.
TEST_F(LanguageRoundTrip, RunsAndKeysPastTheReadersLimits) {
    CCLanguageManager* table = CCLanguageManager::sharedInstance();
    Table expected;
    expected["a"] = std::string(6u << 20, '\x01') + "end";
    expected["b"] = "after";
    for (const auto& entry : expected) table->updateStringForKey(entry.first, entry.second);
    const std::string written = table->getFileContentString();
    size_t instructions = 0;
    for (size_t at = written.find("<?bytes "); at != std::string::npos; at = written.find("<?bytes ", at + 1))
        ++instructions;
    EXPECT_EQ(instructions, 6u);
    EXPECT_TRUE(SyncLoad(written) == expected) << "the table did not read back";

    table->SyncLoadLanguageFile(nullptr);
    table->updateStringForKey(std::string(10000001, 'k'), "long");
    table->updateStringForKey("z", "after");
    test::LogCapture log;
    const std::string refused = table->getFileContentString();
    EXPECT_TRUE(refused.empty()) << refused.size() << " bytes written";
    EXPECT_TRUE(log.Contains("XMLSerializer: attribute of <words> \"key\" refused"));
    EXPECT_TRUE(log.Contains("CCLanguageManager: the table of 2 entries was not written"));
}

TEST_F(LanguageRoundTrip, HostileBytesGiveNoCrash) {
    const std::string text = test::ReadFileBytes(test::LanguageFixturePath());
    std::mt19937 random(77);
    // Cut compressed streams, at every length up to the whole.
    for (const bool gzip : {false, true}) {
        const std::string packed = Compressed(text, gzip);
        for (size_t cut = 0; cut < packed.size(); cut += 7) SyncLoad(packed.substr(0, cut));
    }
    // Random bytes, and the fixture with random bytes overwritten.
    for (int round = 0; round < 200; ++round) {
        std::string bytes(random() % 512, '\0');
        for (char& b : bytes) b = static_cast<char>(random());
        SyncLoad(bytes);
        std::string damaged = text;
        for (int i = 0; i < 8; ++i) damaged[random() % damaged.size()] = static_cast<char>(random());
        SyncLoad(damaged);
    }
}

}  // namespace
}  // namespace kite
