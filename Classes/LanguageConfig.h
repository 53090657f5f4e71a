// LanguageConfig: the few user-facing texts of the native login and update
// screens, compiled in (they must show before any language file of the
// interface could be read). Main thread only.
#pragma once

#include <map>
#include <string>

namespace kite {

class LanguageConfig {
public:
    // Built on the first call; lives until the process ends.
    static LanguageConfig* shareLanguageConfig();

    // A copy of the key's text; "" for an unknown key (the table is left as
    // it is).
    std::string GetString(const std::string& key) const;
    size_t GetCount() const { return m_texts.size(); }

private:
    LanguageConfig();

    std::map<std::string, std::string> m_texts;
};

}  // namespace kite
