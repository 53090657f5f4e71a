// Linux side of the engine log calls and the message box.
//
// CCLog and CCLuaLog feed two agents of the log module, "engine" and "lua",
// which CCOpenLog binds to one shared file target "<folder>/client.log".
// An alert on Linux is a line on stderr plus an entry in a list that tests
// read; it never blocks. Alerts belong to the main thread: one raised on any
// other thread waits in a queue until the main thread shows it.
#include "kite/platform/CCCommon.h"

#include <pthread.h>

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>

#include "enginesrc/log/_logmodule.h"
#include "enginesrc/log/logagent.h"

namespace kite {

int LogConfig::g_error_msg_box = 0;
int LogConfig::g_log_mode = 0;
int LogConfig::g_http_log = 0;
std::string LogConfig::g_error_http_url;

void LogConfig::SetErrorMsgBoxEnable(int enable) { g_error_msg_box = enable; }
void LogConfig::SetLogMode(int mode) { g_log_mode = mode; }
void LogConfig::SetHttpLogEnable(int enable) { g_http_log = enable; }
void LogConfig::SetRemoteErrorUrl(const std::string& url) { g_error_http_url = url; }

namespace {

LogAgent g_log;
LogAgent g_lua_log;

// Static initialisation runs on the thread that enters main.
const pthread_t g_mainThread = pthread_self();

bool OnMainThread() { return pthread_equal(pthread_self(), g_mainThread) != 0; }

// The observer is read without a lock while none is set (the usual case);
// calls to a set observer hold `calling`, so clearing it waits for calls still
// running on other threads and its owner can then go away safely. Recursive,
// because an observer may itself log.
struct ObserverSlot {
    std::atomic<LogObserver> fn{nullptr};
    void* user = nullptr;
    std::recursive_mutex calling;
};
ObserverSlot g_observer;

// Shown alerts and those waiting for the main thread, under one lock.
struct Alerts {
    std::mutex mutex;
    std::vector<MessageBoxRecord> shown;
    std::vector<MessageBoxRecord> pending;
};
Alerts& TheAlerts() {
    // Never destroyed: a worker may still raise an alert during exit.
    static Alerts* alerts = new Alerts();
    return *alerts;
}

void ShowLocked(Alerts& alerts, MessageBoxRecord record) {
    std::fprintf(stderr, "[%s] %s\n", record.title.c_str(), record.message.c_str());
    alerts.shown.push_back(std::move(record));
}

void ShowPendingLocked(Alerts& alerts) {
    std::vector<MessageBoxRecord> pending;
    pending.swap(alerts.pending);
    for (MessageBoxRecord& record : pending) ShowLocked(alerts, std::move(record));
}

// The client log's file name inside the folder given to CCOpenLog.
const char* const kClientLog = "/client.log";

}  // namespace

void CCSetLogObserver(LogObserver observer, void* user) {
    std::lock_guard<std::recursive_mutex> lock(g_observer.calling);
    g_observer.user = user;
    g_observer.fn.store(observer);
}

void CCLog(int level, const char* format, ...) {
    char buffer[16384];
    va_list args;
    va_start(args, format);
    // vsnprintf cuts a longer message to 16383 bytes and a zero byte.
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    g_log.printf(level, "%s", buffer);
    if (g_observer.fn.load()) {
        std::lock_guard<std::recursive_mutex> lock(g_observer.calling);
        if (LogObserver fn = g_observer.fn.load()) fn(level, buffer, g_observer.user);
    }
    if (level <= kLogError && LogConfig::g_error_msg_box > 0)
        CCMessageBox(buffer, "CRITICAL ERROR");
}

void CCLuaLog(int level, const char* text) {
    // Script debug output is too chatty for the client log.
    if (level >= kLogDebug) return;
    g_lua_log.printf(level, "%s", text ? text : "");
}

void CCOpenLog(LogModule* module, const char* folder) {
    if (!folder || !*folder) {
        CCLog(kLogError, "CCOpenLog: no folder given, client log not opened");
        return;
    }
    const std::string path = std::string(folder) + kClientLog;
    // A module that already has the categories (opened before in another
    // folder) would keep writing to the old file: they move to this one.
    if (module) {
        for (const char* name : {"engine", "lua"}) {
            const int index = module->RegisterCatagory(name, path.c_str(), false, false);
            if (index < 0 || !module->RetargetCatagory(name, path.c_str(), false, false)) {
                CCLog(kLogError, "CCOpenLog: the %s log cannot move to %s; it stays where it was", name,
                      path.c_str());
            }
        }
    }
    // Forget an earlier binding's category first: binding a named agent
    // registers it at once, with the old path and keep-old set.
    g_log.SetCatagory(nullptr, nullptr, false, false);
    g_lua_log.SetCatagory(nullptr, nullptr, false, false);
    g_log.SetLogModule(module);
    g_lua_log.SetLogModule(module);
    g_log.SetCatagory("engine", path.c_str(), false, false);
    g_lua_log.SetCatagory("lua", path.c_str(), false, false);
}

void CCCloseLog() {
    // Each returns once no other thread's call still writes through the
    // module, which may then be deleted.
    g_log.SetLogModule(nullptr);
    g_lua_log.SetLogModule(nullptr);
}

void CCMessageBox(const char* message, const char* title) {
    MessageBoxRecord record{title ? title : "", message ? message : ""};
    Alerts& alerts = TheAlerts();
    std::lock_guard<std::mutex> lock(alerts.mutex);
    if (!OnMainThread()) {
        alerts.pending.push_back(std::move(record));
        return;
    }
    ShowPendingLocked(alerts);
    ShowLocked(alerts, std::move(record));
}

void CCShowPendingMessageBoxes() {
    if (!OnMainThread()) return;
    Alerts& alerts = TheAlerts();
    std::lock_guard<std::mutex> lock(alerts.mutex);
    ShowPendingLocked(alerts);
}

std::vector<MessageBoxRecord> CCMessageBoxHistory() {
    Alerts& alerts = TheAlerts();
    std::lock_guard<std::mutex> lock(alerts.mutex);
    return alerts.shown;
}

void CCClearMessageBoxHistory() {
    Alerts& alerts = TheAlerts();
    std::lock_guard<std::mutex> lock(alerts.mutex);
    alerts.shown.clear();
    alerts.pending.clear();
}

}  // namespace kite
