#include "Classes/ConfigText.h"

#include <vector>

#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"

namespace kite {

namespace {

CCLuaEngine* InstalledEngine() {
    return dynamic_cast<CCLuaEngine*>(CCScriptEngineManager::sharedManager()->getScriptEngine());
}

// One byte more than the caller's buffer is read, so a text that fills the
// buffer exactly is told from one that was cut.
std::string Read(const char* table, const char* sub, const char* key, size_t capacity) {
    CCLuaEngine* engine = InstalledEngine();
    if (!engine || capacity < 2) return std::string();
    std::vector<char> buffer(capacity + 1, '\0');
    unsigned int got = static_cast<unsigned int>(buffer.size());
    const int failed = sub ? engine->getLuaVariable("sss>s#", table, sub, key, buffer.data(), &got)
                           : engine->getLuaVariable("ss>s#", table, key, buffer.data(), &got);
    if (failed != 0) return std::string();
    const size_t limit = capacity - 1;
    if (got <= limit) return std::string(buffer.data(), got);
    const size_t kept = Utf8Cut(buffer.data(), got, limit);
    CCLog(kLogError, "config: %s.%s%s%s is longer than %zu bytes; cut to %zu", table, sub ? sub : "",
          sub ? "." : "", key, limit, kept);
    return std::string(buffer.data(), kept);
}

}  // namespace

size_t Utf8Cut(const char* text, size_t length, size_t limit) {
    if (length <= limit) return length;
    size_t cut = limit;
    // text[cut] is the first byte left out: while it continues a character,
    // that character is left out whole.
    while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    return cut;
}

std::string ReadConfigText(const char* table, const char* key, size_t capacity) {
    return Read(table, nullptr, key, capacity);
}

std::string ReadConfigText(const char* table, const char* sub, const char* key, size_t capacity) {
    return Read(table, sub, key, capacity);
}

}  // namespace kite
