// kite-lua: runs Lua chunks in the engine's own script host.
//
//   kite-lua [--echo-log] [--profile] [--http-log URL] [--data DIR] [--script-dir DIR]
//            [-e CODE | FILE | --create-cookie NAME | --write-cookies]...
//
// The engine is the process's default engine, installed in the script engine
// manager as the client installs it. --http-log switches the error reports'
// HTTP sending on with that address; --data DIR is the resource root, as for
// the client (script packages in DIR/scriptspak, cookies in DIR/cookies/);
// --script-dir prepares the scripts (FirstLoader: the packages, and DIR as a
// plain folder on the search path). The steps run in the order given: -e CODE
// as a string, anything else as a file, --create-cookie NAME restores (or
// makes) a cookie, --write-cookies saves every cookie into the cookie folder;
// the two cookie steps need --data. --echo-log copies every log line but
// the worker threads' start-up notes to standard output in the client log's
// format,
//     [2014-03-01 09:15:02] lua (Info): text
// --profile runs the engine's profiler from before the first step to after the
// last and logs its results ("[profile] ..." lines).
// Exit status 0 only when the scripts were prepared and every chunk answered
// 0; 1 (said on stderr) too for a --data DIR that is no folder, before any
// step, or a FILE that cannot be read; 2 for a bad command line.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "enginesrc/log/_logmodule.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/script_support/CCScriptSupport.h"
#include "scripting/lua/kite_support/CCLuaEngine.h"
#include "scripting/lua/kite_support/LuaBindingPackages.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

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

// The application object, for the resource root the engine reads through
// the director.
class ToolApplication : public kite::CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

struct Step {
    enum Kind { kCode, kFile, kCreateCookie, kWriteCookies } kind;
    std::string text;
};

const char kUsage[] =
    "usage: kite-lua [--echo-log] [--profile] [--http-log URL] [--data DIR] [--script-dir DIR] "
    "[-e CODE | FILE | --create-cookie NAME | --write-cookies]...\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite-lua", why, kUsage); }

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv, {"-e"});
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    bool echo = false;
    bool profile = false;
    std::string httpUrl;
    std::string scriptDir;
    std::string dataDir;
    bool cookieSteps = false;
    std::vector<Step> steps;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) {
            steps.push_back({Step::kFile, arg});
        } else if (arg == "--echo-log") {
            echo = true;
        } else if (arg == "--profile") {
            profile = true;
        } else if (arg == "-e") {
            // Any text is code, "--" comments included.
            const char* code = kite_tools::OptionText(argc, argv, &i);
            if (!code) return Usage("-e needs CODE");
            steps.push_back({Step::kCode, code});
        } else if (arg == "--http-log" || arg == "--data" || arg == "--script-dir" || arg == "--create-cookie") {
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!value) return Usage(arg + " needs a value");
            if (arg == "--http-log") httpUrl = value;
            if (arg == "--data") dataDir = value;
            if (arg == "--script-dir") scriptDir = value;
            if (arg == "--create-cookie") steps.push_back({Step::kCreateCookie, value});
        } else if (arg == "--write-cookies") {
            steps.push_back({Step::kWriteCookies, ""});
        } else {
            return Usage(kite_tools::Unexpected(argv[i]));
        }
    }
    for (const Step& step : steps)
        cookieSteps = cookieSteps || step.kind == Step::kCreateCookie || step.kind == Step::kWriteCookies;
    // Cookies go below the resource root; without one they would land in
    // whatever folder the tool was started from.
    if (cookieSteps && dataDir.empty()) return Usage("the cookie steps need --data");
    // The resource root is read from (and cookies written to) as the run
    // goes: one that is not there would only show as packages and cookies
    // not found. The script folder need not be there: the packages below the
    // root may hold its scripts.
    std::string why;
    if (!dataDir.empty() && !kite_tools::IsFolder(dataDir, &why)) return kite_tools::Failed("kite-lua", why);

    using namespace kite;
    EchoLog logModule(echo);
    // Without --data there is no application object, so no resource root:
    // nothing is read from or written to a folder the run did not name.
    std::unique_ptr<ToolApplication> application;
    if (!dataDir.empty()) {
        application.reset(new ToolApplication());
        application->setResourceRootPath(dataDir);
        application->setCachePath(dataDir + "/Caches");
    }
    RegisterBindingPackages();
    CCLuaEngine* engine = CCLuaEngine::defaultEngine();
    if (!dataDir.empty()) engine->SetCookiePath(dataDir.c_str());
    // Bound after the engine, whose director logs its start-up banner.
    CCOpenLog(&logModule, "/kite-lua");
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);
    if (!httpUrl.empty()) {
        LogConfig::SetHttpLogEnable(1);
        LogConfig::SetRemoteErrorUrl(httpUrl);
    }

    bool ok = engine->getLuaState() != nullptr;
    if (ok && !scriptDir.empty()) ok = engine->FirstLoader(scriptDir.c_str()) == 0;
    if (ok && profile) engine->GetProfile().StartProfile();
    for (const Step& step : steps) {
        switch (step.kind) {
            case Step::kCode: ok = engine->executeString(step.text.c_str()) == 0 && ok; break;
            case Step::kFile:
                // Looked at when it runs, as an earlier step may have made
                // it; the log (--echo-log) has a script's own error.
                if (engine->executeScriptFile(step.text.c_str()) != 0) {
                    if (!kite_tools::IsFile(step.text, &why)) kite_tools::Failed("kite-lua", why);
                    ok = false;
                }
                break;
            case Step::kCreateCookie: ok = engine->CreateCookie(step.text.c_str(), nullptr) && ok; break;
            case Step::kWriteCookies: engine->WriteAllCookie(nullptr); break;
        }
    }
    if (profile) engine->GetProfile().EndProfile();
    engine->Close();

    CCScriptEngineManager::purgeSharedManager();
    CCDirector* director = CCDirector::sharedDirector();
    director->RegistScriptsLoader(nullptr);
    // The director's end stops the HTTP client's thread (the error reports
    // of --http-log) while the log still takes its last lines.
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    CCCloseLog();
    return ok ? 0 : 1;
}
