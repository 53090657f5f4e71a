// The language table: its loads, its parse and its writing back.
//
// Parsing goes through the interface's libxml2 reader (GUISaxParser.h),
// which keeps a hostile file from reaching other files or the network.
// Loads through the resource service are answered by a callback that may
// outlive the table (CCLanguageManager::Free with a load pending): it
// remembers the instance and its generation and calls back only while that
// instance is the live one. Pooled memory hands a new instance the freed
// one's address, so the address alone would not do.
#include "extensions/GUI/CCControlAuxiliary/CCLanguageManager.h"

#include <zlib.h>

#include <algorithm>
#include <climits>
#include <memory>
#include <sstream>
#include <string>
#include <utility>

#include "extensions/GUI/CCControlAuxiliary/GUISaxParser.h"
#include "extensions/GUI/GUIProperty/XMLSerializer.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/CCFileUtils.h"
#include "kite/resource/CCResService.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/support/zip_support/ZipUtils.h"

using kite::CCLog;
using kite::kLogWarning;

namespace {

// The language table's place in the resource service's queue.
const uint16_t kLanguageLoadPriority = 65505;
// A compressed language file is guessed to inflate to 30 times its size.
const unsigned long long kInflateRatio = 30;
// A game's language file is well under a megabyte of text. A file, or a
// compressed file's text, larger than this is refused: a few kilobytes that
// inflate to gigabytes must not take the memory.
const unsigned int kMaxInflatedText = 32u << 20;

// What XML cannot carry in a language file: bytes it does not allow (control
// characters, invalid UTF-8) anywhere, and a double quote in a key, where
// the reader ends the key. The writer carries them as hex digits, which the
// reader decodes:
//
//   <words key="a\uFFFDb!" keybytes="61226221" >x<?bytes 00C1?>y</words>
//
// is the key a"b! (the "key" attribute keeps a readable stand-in, the
// character U+FFFD for each run it cannot hold) and the text "x", NUL, 0xC1,
// "y". An empty text is an empty instruction. A reader that knows neither
// form reads the key's stand-in and the text without those bytes.
const char kKeyBytesAttribute[] = "keybytes";
const char kBytesInstruction[] = "bytes";
const char kReplacement[] = "\xEF\xBF\xBD";
// The bytes one instruction carries: their hex digits stay well within the
// data libxml2 takes of one instruction (a longer one ends its document),
// and a longer run takes several.
const size_t kMaxInstructionBytes = 1u << 20;

std::string ToHex(const std::string& bytes, size_t begin, size_t end) {
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve((end - begin) * 2);
    for (size_t i = begin; i < end; ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// False, `out` untouched, unless `hex` is an even run of hex digits.
bool FromHex(const std::string& hex, std::string* out) {
    if (hex.size() % 2 != 0) return false;
    std::string bytes;
    bytes.reserve(hex.size() / 2);
    for (size_t i = 0; i < hex.size(); i += 2) {
        const int high = HexDigit(hex[i]), low = HexDigit(hex[i + 1]);
        if (high < 0 || low < 0) return false;
        bytes += static_cast<char>(high << 4 | low);
    }
    *out = std::move(bytes);
    return true;
}

// The key with each run XML cannot carry, and each double quote, as U+FFFD.
std::string Readable(const std::string& key) {
    std::string out;
    for (size_t at = 0; at < key.size();) {
        const size_t run = kite::extension::XMLSerializer::carriableRun(key, at);
        const std::string piece = key.substr(at, run);
        for (const char c : piece) {
            if (c == '"')
                out += kReplacement;
            else
                out += c;
        }
        at += run;
        if (at < key.size() && kite::extension::XMLSerializer::carriableRun(key, at) == 0) {
            out += kReplacement;
            while (at < key.size() && kite::extension::XMLSerializer::carriableRun(key, at) == 0) ++at;
        }
    }
    return out;
}

CCLanguageManager* s_instance = nullptr;
unsigned int s_generations = 0;

kite::CCScriptEngineProtocol* ScriptEngine() {
    return kite::CCScriptEngineManager::sharedManager()->getScriptEngine();
}

// A zlib or gzip header: what ZipUtils would inflate, as opposed to text.
bool LooksCompressed(const unsigned char* data, unsigned long size) {
    if (size < 2) return false;
    if (data[0] == 0x1f && data[1] == 0x8b) return true;
    return (data[0] & 0x0f) == Z_DEFLATED && (data[0] * 256u + data[1]) % 31 == 0;
}

}  // namespace

// The state of one parse: the table it fills and the "words" element open.
class LanguageParseContext {
public:
    explicit LanguageParseContext(std::map<std::string, std::string>* table) : m_table(table) {}

    static void StartElement(void* context, const char* localName, const kite::extension::GUISaxAttributes& attributes) {
        auto* self = static_cast<LanguageParseContext*>(context);
        if (std::string(localName) != "words") return;
        self->m_key = attributes.Value("key");
        const std::string keyBytes = attributes.Value(kKeyBytesAttribute);
        if (!keyBytes.empty() && !FromHex(keyBytes, &self->m_key))
            CCLog(kLogWarning, "CCLanguageManager: %s=\"%.64s\" is no even run of hex digits; key \"%.64s\" kept",
                  kKeyBytesAttribute, keyBytes.c_str(), self->m_key.c_str());
        self->m_open = true;
        self->m_stored = false;
    }
    // Any end tag closes the open entry, so a nested element ends its text.
    static void EndElement(void* context, const char*) { static_cast<LanguageParseContext*>(context)->m_open = false; }
    // The first piece of an entry replaces what an earlier entry of the key
    // left; the later pieces of the same entry (each entity, every long run)
    // are appended to it.
    static void Characters(void* context, const char* text, int length) {
        auto* self = static_cast<LanguageParseContext*>(context);
        if (!self->m_open || !text || length <= 0) return;
        self->store(text, static_cast<size_t>(length));
    }
    // A bytes instruction inside an entry is a piece of its text, possibly
    // empty (which still makes the entry). One of any other target, or
    // outside an entry, is nothing.
    static void Instruction(void* context, const char* target, const char* data) {
        auto* self = static_cast<LanguageParseContext*>(context);
        if (!self->m_open || std::string(target) != kBytesInstruction) return;
        std::string bytes;
        if (!FromHex(data, &bytes)) {
            CCLog(kLogWarning, "CCLanguageManager: <?%s %.64s?> in \"%.64s\" is no even run of hex digits; skipped",
                  kBytesInstruction, data, self->m_key.c_str());
            return;
        }
        self->store(bytes.data(), bytes.size());
    }

private:
    void store(const char* text, size_t length) {
        std::string& entry = (*m_table)[m_key];
        if (m_stored) {
            entry.append(text, length);
        } else {
            entry.assign(text, length);
            m_stored = true;
        }
    }

    std::map<std::string, std::string>* m_table;
    std::string m_key;
    bool m_open = false;
    bool m_stored = false;
};

// The resource service's listener of one asynchronous load; it frees itself.
class LanguageManagerCallback final : public kite::IResourceLoadListner {
public:
    explicit LanguageManagerCallback(CCLanguageManager* manager)
        : m_manager(manager), m_generation(manager ? manager->getGeneration() : 0) {}

    // On the worker: nothing, everything happens on the main thread.
    void ParserResource(kite::ResLoadInfo&) override {}
    void OperationCompleted(uint64_t, kite::ResLoadInfo& info) override {
        if (!m_manager || !CCLanguageManager::IsLive(m_manager, m_generation)) return;
        const unsigned int size = info.data && info.data_len > 0 ? static_cast<unsigned int>(info.data_len) : 0;
        m_manager->_finishedLoading(info.load_result == kite::kResLoadOk, info.data, size);
    }
    void Free() override { delete this; }

private:
    CCLanguageManager* m_manager;
    unsigned int m_generation;
};

CCLanguageManager* CCLanguageManager::sharedInstance() {
    if (!s_instance) s_instance = new CCLanguageManager();
    return s_instance;
}

void CCLanguageManager::Free() {
    CCLanguageManager* instance = s_instance;
    s_instance = nullptr;
    delete instance;
}

bool CCLanguageManager::IsLive(const CCLanguageManager* manager, unsigned int generation) {
    return manager && manager == s_instance && manager->m_generation == generation;
}

CCLanguageManager::CCLanguageManager() : m_delegate(nullptr), m_nScriptCallback(0), m_generation(++s_generations) {}

CCLanguageManager::~CCLanguageManager() {
    m_table.clear();
    if (m_nScriptCallback) {
        if (kite::CCScriptEngineProtocol* engine = ScriptEngine()) engine->removeScriptHandler(m_nScriptCallback);
        m_nScriptCallback = 0;
    }
}

bool CCLanguageManager::loadLanguageFile(const char* path, LanguageManagerDelegate* delegate) {
    // The condition is spelled as the engine has always logged it.
    KITE_ASSERT(m_delegate == NULL && m_nScriptCallback == 0, "CANNOT load language file twice!");
    m_table.clear();
    if (!m_delegate) m_delegate = delegate;
    if (!path) return false;
    requestFile(path);
    return true;
}

bool CCLanguageManager::loadLanguageFile(const char* path, int handler) {
    m_table.clear();
    if (m_nScriptCallback) {
        if (kite::CCScriptEngineProtocol* engine = ScriptEngine()) engine->removeScriptHandler(m_nScriptCallback);
        m_nScriptCallback = 0;
    }
    m_nScriptCallback = handler;
    if (!path) return false;
    requestFile(path);
    return true;
}

void CCLanguageManager::requestFile(const char* path) {
    kite::ResService::sharedResService()->RequestAsyncLoad(path, new LanguageManagerCallback(this),
                                                           kLanguageLoadPriority, kite::RES_REQUEST_LOCAL, 0, "");
}

bool CCLanguageManager::SyncLoadLanguageFile(const char* path) {
    m_table.clear();
    if (!path) return false;
    unsigned long size = 0;
    std::unique_ptr<unsigned char[]> data(kite::CCFileUtils::sharedFileUtils()->getFileData(path, "rb", &size));
    if (!data || size == 0) return false;
    if (size > kMaxInflatedText) {
        CCLog(kLogWarning, "CCLanguageManager: %s holds %lu bytes, more than a language file's %u", path, size,
              kMaxInflatedText);
        return false;
    }

    const unsigned int length = static_cast<unsigned int>(size);
    const unsigned int hint =
        static_cast<unsigned int>(std::min<unsigned long long>(length * kInflateRatio, kMaxInflatedText));
    unsigned char* inflated = nullptr;
    unsigned int inflatedLength = 0;
    const int err = kite::ZipUtils::ccInflateMemoryWithHint(data.get(), length, &inflated, &inflatedLength, hint,
                                                            kMaxInflatedText);
    std::unique_ptr<unsigned char[]> text(inflated);
    if (err == Z_OK && text) {
        parse(text.get(), inflatedLength);
    } else {
        // Not compressed: the file is the text. A file that only looks
        // compressed is parsed as it is too, and gives nothing.
        if (LooksCompressed(data.get(), size))
            CCLog(kLogWarning, "CCLanguageManager: %s cannot be inflated (zlib code %d, at most %u bytes)", path,
                  err, kMaxInflatedText);
        parse(data.get(), length);
    }
    return false;
}

bool CCLanguageManager::isLoaded() { return m_delegate != nullptr || m_nScriptCallback != 0; }

const char* CCLanguageManager::getStringByKey(const std::string& key) {
    const auto found = m_table.find(key);
    return found == m_table.end() ? nullptr : found->second.c_str();
}

bool CCLanguageManager::updateStringForKey(const std::string& key, const std::string& text) {
    m_table[key] = text;
    return true;
}

std::string CCLanguageManager::getFileContentString() {
    using kite::extension::XMLSerializer;
    std::ostringstream out;
    XMLSerializer writer(out, 4);
    writer.openTag("root");
    for (const auto& entry : m_table) {
        const std::string& key = entry.first;
        const std::string& text = entry.second;
        writer.openTag("words");
        // The reader ends a key at a double quote, like every attribute of
        // the interface's files.
        if (key.find('"') == std::string::npos && XMLSerializer::carriableRun(key, 0) == key.size()) {
            writer.attribute("key", key);
        } else {
            writer.attribute("key", Readable(key)).attribute(kKeyBytesAttribute, ToHex(key, 0, key.size()));
        }
        // The text in runs XML carries, the rest as bytes instructions. An
        // empty text is an empty instruction: a "words" without content
        // would be no entry at all.
        if (text.empty()) writer.instruction(kBytesInstruction, "");
        for (size_t at = 0; at < text.size();) {
            const size_t run = XMLSerializer::carriableRun(text, at);
            if (run > 0) {
                writer.text(text.substr(at, run));
                at += run;
                continue;
            }
            size_t end = at + 1;
            while (end < text.size() && end - at < kMaxInstructionBytes && XMLSerializer::carriableRun(text, end) == 0)
                ++end;
            writer.instruction(kBytesInstruction, ToHex(text, at, end));
            at = end;
        }
        writer.closeTag();
    }
    writer.closeTag();
    // A table the writer refused (a key past what the reader takes) gives no
    // text rather than half a file; the writer said why.
    if (writer.isFailed()) {
        CCLog(kLogWarning, "CCLanguageManager: the table of %zu entries was not written", m_table.size());
        return std::string();
    }
    // Taken before the writer ends its last line.
    return out.str();
}

void CCLanguageManager::_finishedLoading(bool success, const unsigned char* data, unsigned int size) {
    parse(data, size);
    const unsigned int generation = m_generation;
    if (m_delegate) m_delegate->languageFileLoaded(success);
    // The delegate may have freed the table.
    if (!IsLive(this, generation) || !m_nScriptCallback) return;
    kite::CCScriptEngineProtocol* engine = ScriptEngine();
    if (!engine) return;
    engine->SaveStackTop();
    if (engine->pushFunction(m_nScriptCallback))
        engine->CallFunctionInStackTop("LanguageManager::_finishedLoading", "b", success ? 1 : 0);
    engine->RestoreStackTop();
}

void CCLanguageManager::parse(const unsigned char* data, unsigned int size) {
    if (!data || size == 0) return;
    LanguageParseContext context(&m_table);
    kite::extension::GUISaxHandlers handlers;
    handlers.startElement = &LanguageParseContext::StartElement;
    handlers.endElement = &LanguageParseContext::EndElement;
    handlers.characters = &LanguageParseContext::Characters;
    handlers.instruction = &LanguageParseContext::Instruction;
    kite::extension::GUISaxParse(data, size, handlers, &context);
}
