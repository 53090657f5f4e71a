/*
 * Splits the host's command line into its quoted parts, turns each "--key value" part into an
 * entry of one map, and hands the "luapath" value to the script engine. ParseCommandLine fills the
 * map that GetValue and DispatchCommandLine read. Init only stores the engine pointer, so it just
 * has to come before DispatchCommandLine.
 */
#include "kite/platform/commandlineparser.h"

#include <vector>

#include "kite/script_support/CCScriptSupport.h"
#include "kite/support/StrUtil.h"

namespace kite {

CommandLineParser::CommandLineParser() : m_pScriptEngine(nullptr) {}

CommandLineParser::~CommandLineParser() {}

void CommandLineParser::Init(CCScriptEngineProtocol* engine) { m_pScriptEngine = engine; }

bool CommandLineParser::ParseCommandLine(const char* commandLine) {
    // A null line counts as a valid empty one and leaves the map as it was.
    if (!commandLine) return true;

    // The quoted parts, in order; an unmatched last quote and what follows
    // it are ignored.
    const std::string line = commandLine;
    std::vector<std::string> parts;
    size_t pos = 0;
    for (;;) {
        const size_t open = line.find('"', pos);
        if (open == std::string::npos) break;
        const size_t close = line.find('"', open + 1);
        if (close == std::string::npos) break;
        parts.push_back(line.substr(open + 1, close - open - 1));
        // Scanning resumes after the closing quote, so text between pairs, such as the y in "--a
        // 1" y "--b 2", is skipped.
        pos = close + 1;
    }

    for (const std::string& part : parts) {
        if (!StrUtil::startsWith(part, "--", true)) return false;
        const std::string argument = part.substr(2);
        // The key ends at the first blank: "--luapath a b" gives key "luapath" and value "a b",
        // while "--verbose" has no blank and ends parsing with false.
        const size_t blank = argument.find(' ');
        if (blank == std::string::npos) return false;
        // Pairs build up across calls to ParseCommandLine, because nothing clears the map.
        m_arguments.insert(std::make_pair(argument.substr(0, blank), argument.substr(blank + 1)));
    }
    return true;
}

// Keys match exactly, so "LuaPath" does not find "luapath".
const char* CommandLineParser::GetValue(const char* key) const {
    if (!key) return nullptr;
    auto it = m_arguments.find(key);
    return it == m_arguments.end() ? nullptr : it->second.c_str();
}

void CommandLineParser::DispatchCommandLine() {
    const char* luaPath = GetValue("luapath");
    if (luaPath && m_pScriptEngine) m_pScriptEngine->AddLuaPath(luaPath);
}

}  // namespace kite
