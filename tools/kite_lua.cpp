// kite-lua: runs Lua chunks in the engine's own script host.
//
//   kite-lua [--echo-log] [--http-log URL] [--script-dir DIR] [-e CODE | FILE]...
//
// The engine is the process's default engine, installed in the script engine
// manager as the client installs it. --http-log switches the error reports'
// HTTP sending on with that address; --script-dir prepares the scripts of a
// plain directory (FirstLoader). The chunks run in the order given: -e CODE
// as a string, anything else as a file. --echo-log copies every log line but
// the worker threads' start-up notes to standard output in the client log's
// format,
//     [2014-03-01 09:15:02] lua (Info): text
// Exit status 0 only when every chunk answered 0; 2 for a bad command line.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "enginesrc/log/_logmodule.h"
#include "extensions/network/HttpClient.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"

namespace {

// The engine's log agents bound here write nothing to files; with echo on,
// each line goes to standard output as the client log would show it.
class EchoLog : public LogModule {
public:
    explicit EchoLog(bool echo) : m_echo(echo) {}

    int RegisterCatagory(const char* name, const char* target, bool synchronous,
                         bool keepOld) override {
        (void)target;
        const int index = LogModule::RegisterCatagory(name, "0", synchronous, keepOld);
        if (index >= 0) m_names[index] = name ? name : "";
        return index;
    }
    void vprintf(int level, int catagory, const char* format, va_list args) override {
        char text[16384];
        std::vsnprintf(text, sizeof text, format, args);
        print(level, catagory, text);
    }
    void print(int level, int catagory, const char* text) override {
        if (!m_echo || (level >= 0 && level > GetLogLevel())) return;
        // Worker threads announce themselves whenever they get to run, which
        // would make the echo differ from run to run.
        if (text && std::strncmp(text, "[threadid]", 10) == 0) return;
        std::printf("[%s] %s (%s): %s\n", GetAckTime().c_str(), m_names[catagory].c_str(),
                    GetLevelStr(level), text ? text : "");
        std::fflush(stdout);
    }

private:
    bool m_echo;
    std::map<int, std::string> m_names;
};

struct Chunk {
    bool code;
    std::string text;
};

int Usage() {
    std::fprintf(stderr,
                 "usage: kite-lua [--echo-log] [--http-log URL] [--script-dir DIR] "
                 "[-e CODE | FILE]...\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    bool echo = false;
    std::string httpUrl;
    std::string scriptDir;
    std::vector<Chunk> chunks;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--echo-log") echo = true;
        else if (arg == "--http-log" && hasValue) httpUrl = argv[++i];
        else if (arg == "--script-dir" && hasValue) scriptDir = argv[++i];
        else if (arg == "-e" && hasValue) chunks.push_back({true, argv[++i]});
        else if (!arg.empty() && arg[0] == '-') return Usage();
        else chunks.push_back({false, arg});
    }

    using namespace kite;
    EchoLog logModule(echo);
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    // Bound after the engine, whose director logs its start-up banner.
    CCOpenLog(&logModule, "/kite-lua");
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    if (!httpUrl.empty()) {
        LogConfig::SetHttpLogEnable(1);
        LogConfig::SetRemoteErrorUrl(httpUrl);
    }

    bool ok = engine->getLuaState() != nullptr;
    if (ok && !scriptDir.empty()) ok = engine->FirstLoader(scriptDir.c_str()) == 0;
    for (const Chunk& chunk : chunks) {
        const int answer = chunk.code ? engine->executeString(chunk.text.c_str())
                                      : engine->executeScriptFile(chunk.text.c_str());
        ok = ok && answer == 0;
    }
    engine->Close();

    CCCloseLog();
    CCScriptEngineManager::purgeSharedManager();
    CCDirector* director = CCDirector::sharedDirector();
    director->RegistScriptsLoader(nullptr);
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    extension::CCHttpClient::destroyInstance();
    return ok ? 0 : 1;
}
