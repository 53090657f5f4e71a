// The user defaults over their file: the input (after its choices, see
// SplitChoices) is "UserDefault.xml" as a player may have changed it, loaded
// as the engine loads it, every key it holds read through every getter.
// Seeds: files saved by the store itself, and the reproducers of faults
// found. Properties: the first key's text set again, saved and loaded reads
// back equal; a text and an integer the choices give, stored under keys of
// their own, read back equal after the save too (a text XML cannot hold is
// refused and leaves the key as it was).
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_target.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/support/CCUserDefault.h"

using kite::CCUserDefault;

namespace {

void Quiet(void*, const char*, ...) {}

// The store forms its path once per process: the scratch folder it is.
// libxml2's report of each damaged file would only slow the run.
CCUserDefault* Store() {
    static const bool pathSet = [] {
        kite::PlatformPaths::SetCachesPath(kite::fuzz::ScratchRoot());
        xmlSetGenericErrorFunc(nullptr, &Quiet);
        return true;
    }();
    (void)pathSet;
    return CCUserDefault::sharedUserDefault();
}

// Loads the store afresh from `bytes` (the purge saves the old document
// first, so the file is written after it).
CCUserDefault* LoadFrom(const std::string& bytes) {
    CCUserDefault::purgeSharedUserDefault();
    kite::fuzz::WriteScratchFile("UserDefault.xml", bytes);
    return Store();
}

// Saved and loaded again, as the next run of the game sees it.
CCUserDefault* Reloaded() {
    CCUserDefault::purgeSharedUserDefault();
    return Store();
}

std::string SavedFile() {
    std::ifstream in(CCUserDefault::getXMLFilePath(), std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The names of the root's element children, as a script that knows its keys
// would ask for them (the store itself cannot list them).
std::vector<std::string> Keys(const std::string& bytes) {
    std::vector<std::string> keys;
    xmlDocPtr doc = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "UserDefault.xml", "utf-8",
                                  XML_PARSE_RECOVER | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr) return keys;
    if (xmlNodePtr root = xmlDocGetRootElement(doc)) {
        for (xmlNodePtr n = root->children; n != nullptr && keys.size() < 64; n = n->next)
            if (n->type == XML_ELEMENT_NODE) keys.emplace_back(reinterpret_cast<const char*>(n->name));
    }
    xmlFreeDoc(doc);
    return keys;
}

// A file saved by the store after these calls.
std::string Saved(const std::vector<std::pair<const char*, std::string>>& texts, int number, bool flag) {
    CCUserDefault* store = LoadFrom("<?xml version=\"1.0\"?>\n<userDefaultRoot/>\n");
    for (const auto& [key, text] : texts) store->setStringForKey(key, text);
    store->setIntegerForKey("level", number);
    store->setBoolForKey("sound", flag);
    store->setDoubleForKey("volume", 0.25);
    store->flush();
    return SavedFile();
}

// The choices: a number (four bytes, big-endian), then a text.
std::string Choices(const std::string& text, int32_t number) {
    std::string out;
    for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>(static_cast<uint32_t>(number) >> shift);
    return out + text;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    using kite::fuzz::WithChoices;
    seeds.Add("typed", WithChoices(Choices("hero", 7), Saved({{"name", "hero"}}, 12, true)));
    seeds.Add("escaped", WithChoices(Choices("a&b<c>", -2000000000),
                                     Saved({{"name", "a&b <x/> \"q\""}, {"city", "\xE4\xB8\xAD"}}, -3, false)));
    seeds.Add("empty-root", WithChoices(Choices("", 0), "<?xml version=\"1.0\"?>\n<userDefaultRoot/>\n"));
    seeds.Add("no-root", WithChoices(Choices("x", 1), "<?xml version=\"1.0\"?>\n"));
    // Reproducers: libxml2's recovery kept the fault, the save wrote it back,
    // and every later load dropped the entity references past it.
    const std::string saved = Saved({{"name", "a&b"}, {"city", "\xE4\xB8\xAD"}}, -3, false);
    std::string badByte = saved;
    badByte.insert(badByte.find("</name>") + 6, "\xB0\xB0");
    seeds.Add("finding-byte-no-utf8", WithChoices(Choices("a&b<c>", 1), badByte));
    // A short file written over a longer one without cutting it.
    const std::string fresh = "<?xml version=\"1.0\"?>\n<userDefaultRoot/>\n";
    seeds.Add("finding-stray-declaration",
              WithChoices(Choices("a&b<c>", 2), saved.substr(0, saved.find("<level>")) + fresh));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string choices, file;
    kite::fuzz::SplitChoices(data, size, &choices, &file);
    CCUserDefault* store = LoadFrom(file);
    if (store == nullptr) return 0;

    // Every key through every getter, as scripts read them.
    const std::vector<std::string> keys = Keys(file);
    std::vector<std::pair<std::string, std::string>> texts;
    for (const std::string& key : keys) {
        const char* k = key.c_str();
        store->getBoolForKey(k, true);
        store->getIntegerForKey(k, 1);
        store->getFloatForKey(k, 1.0f);
        store->getDoubleForKey(k, 1.0);
        texts.emplace_back(key, store->getStringForKey(k, "missing"));
    }

    // The first key's text set again, and the choices' text and number under
    // new keys: what the store holds then reads back after a save and a load.
    // (A text XML cannot hold is refused: the key keeps what it held.)
    kite::fuzz::FuzzInput in(reinterpret_cast<const uint8_t*>(choices.data()), choices.size());
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits = bits << 8 | in.Byte();
    const int number = static_cast<int32_t>(bits);
    // The store takes C strings: a text ends at its first NUL.
    const std::string text = in.Rest().c_str();
    const std::string before = store->getStringForKey("fuzzText", "missing");
    store->setStringForKey("fuzzText", text);
    store->setIntegerForKey("fuzzNumber", number);
    const bool again = !texts.empty() && texts.front().first != "fuzzText" && texts.front().first != "fuzzNumber";
    if (again) store->setStringForKey(texts.front().first.c_str(), texts.front().second);
    // A file the store could not read keeps nothing: the setters had no
    // document to change.
    if (store->getIntegerForKey("fuzzNumber", number ^ 1) != number) return 0;
    const std::string held = store->getStringForKey("fuzzText", "missing");
    KITE_FUZZ_CHECK(held == text || held == before);
    const std::string first = again ? store->getStringForKey(texts.front().first.c_str(), "missing") : "";
    store = Reloaded();
    KITE_FUZZ_CHECK(store != nullptr);
    KITE_FUZZ_CHECK(store->getStringForKey("fuzzText", "missing") == held);
    KITE_FUZZ_CHECK(store->getIntegerForKey("fuzzNumber", number ^ 1) == number);
    if (again) KITE_FUZZ_CHECK(store->getStringForKey(texts.front().first.c_str(), "missing") == first);
    return 0;
}
