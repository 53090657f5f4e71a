// The host's command line as a map of keys to values. Only the parts between
// pairs of double quotes count, each reading "--key value" (the value runs
// to the closing quote and may hold blanks); there is no escaping. The phone
// shell passes no command line, so there the map stays empty.
#pragma once

#include <map>
#include <string>

namespace kite {

class CCScriptEngineProtocol;

class CommandLineParser {
public:
    CommandLineParser();
    ~CommandLineParser();

    // The engine that DispatchCommandLine hands "luapath" to; not owned.
    void Init(CCScriptEngineProtocol* engine);

    // True when every quoted part was "--key value". Parsing stops at the
    // first bad part; the pairs before it stay. The first value of a key
    // wins.
    bool ParseCommandLine(const char* commandLine);

    // Null when the key was not given. The text belongs to the parser and
    // stays valid until the parser changes.
    const char* GetValue(const char* key) const;

    // Adds the "luapath" value to the script search path, when both the key
    // and an engine are there.
    void DispatchCommandLine();

private:
    std::map<std::string, std::string> m_arguments;
    CCScriptEngineProtocol* m_pScriptEngine;
};

}  // namespace kite
