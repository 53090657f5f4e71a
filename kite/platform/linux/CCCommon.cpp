// Linux side of the engine log calls. The log module binding comes with the
// log module itself; until then messages reach only the observer.
#include "kite/platform/CCCommon.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <mutex>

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
struct ObserverSlot {
    std::atomic<LogObserver> fn{nullptr};
    std::atomic<void*> user{nullptr};
};
ObserverSlot g_observer;

std::mutex g_boxMutex;
std::vector<MessageBoxRecord>& BoxHistory() {
    static auto* history = new std::vector<MessageBoxRecord>();
    return *history;
}
}  // namespace

void CCSetLogObserver(LogObserver observer, void* user) {
    g_observer.user.store(user);
    g_observer.fn.store(observer);
}

void CCLog(int level, const char* format, ...) {
    char buffer[16384];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    if (LogObserver fn = g_observer.fn.load()) fn(level, buffer, g_observer.user.load());
    if (level <= kLogError && LogConfig::g_error_msg_box > 0) CCMessageBox(buffer, "CRITICAL ERROR");
}

void CCLuaLog(int level, const char* text) {
    if (level >= kLogDebug) return;
    (void)text;
}

void CCOpenLog(LogModule*, const char*) {}

void CCMessageBox(const char* message, const char* title) {
    MessageBoxRecord rec{title ? title : "", message ? message : ""};
    std::fprintf(stderr, "[%s] %s\n", rec.title.c_str(), rec.message.c_str());
    std::lock_guard<std::mutex> lock(g_boxMutex);
    BoxHistory().push_back(std::move(rec));
}

std::vector<MessageBoxRecord> CCMessageBoxHistory() {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    return BoxHistory();
}

void CCClearMessageBoxHistory() {
    std::lock_guard<std::mutex> lock(g_boxMutex);
    BoxHistory().clear();
}

}  // namespace kite
