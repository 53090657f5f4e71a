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
        std::string& entry = (*self->m_table)[self->m_key];
        if (self->m_stored) {
            entry.append(text, static_cast<size_t>(length));
        } else {
            entry.assign(text, static_cast<size_t>(length));
            self->m_stored = true;
        }
    }

private:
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
    std::ostringstream out;
    kite::extension::XMLSerializer writer(out, 4);
    writer.openTag("root");
    for (const auto& entry : m_table) writer.openTag("words").attribute("key", entry.first).text(entry.second).closeTag();
    writer.closeTag();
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
    kite::extension::GUISaxParse(data, size, handlers, &context);
}
