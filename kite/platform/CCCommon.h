// The engine's log calls, its assertion and the message box.
//
// CCLog formats into a 16 KB buffer of the caller's own and hands the text to
// the "engine" category of the log module once CCOpenLog has bound it (before
// that, messages are dropped). CCLuaLog does the same for the "lua" category.
// An engine assertion never stops the program: it logs at level 1 and the
// operation goes on. On Linux the message box writes to stderr and to a list
// that tests can read; it never blocks. An alert raised on another thread is
// kept for the main thread, which shows it at its next CCMessageBox or
// CCShowPendingMessageBoxes call.
#pragma once

#include <string>
#include <vector>

class LogModule;

namespace kite {

// Log levels: lower is more severe.
enum {
    kLogCritical = 0,
    kLogError = 1,
    kLogMaintance = 2,
    kLogWarning = 3,
    kLogInfo = 4,
    kLogDebug = 5,
};

void CCLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void CCLuaLog(int level, const char* text);
void CCOpenLog(LogModule* module, const char* folder);
void CCMessageBox(const char* message, const char* title);

// Unbinds the "engine" and "lua" agents from the log module, so that the
// module can be deleted after its Release; later messages are dropped.
void CCCloseLog();

// Shows the alerts other threads raised since the last call. Main thread
// only (elsewhere it does nothing); the frame loop calls it once a tick.
void CCShowPendingMessageBoxes();

// Process-wide log settings, written on the main thread, read without a lock.
struct LogConfig {
    static int g_error_msg_box;
    static int g_log_mode;
    static int g_http_log;
    static std::string g_error_http_url;

    static void SetErrorMsgBoxEnable(int enable);
    static void SetLogMode(int mode);
    static void SetHttpLogEnable(int enable);
    static void SetRemoteErrorUrl(const std::string& url);
};

// Every formatted CCLog message is also offered to one observer, whatever the
// binding of the log module; tests use it to see that an error was reported.
// The observer may be called from any thread that logs; setting another (or
// none) waits until calls to the old one have returned.
using LogObserver = void (*)(int level, const char* message, void* user);
void CCSetLogObserver(LogObserver observer, void* user);

// The alerts shown so far (title, message), oldest first; on Linux an alert
// is only recorded and printed, so tests read them here. Alerts still waiting
// for the main thread are not in it yet.
struct MessageBoxRecord {
    std::string title;
    std::string message;
};
std::vector<MessageBoxRecord> CCMessageBoxHistory();
void CCClearMessageBoxHistory();

}  // namespace kite

// The engine assertion: logs "assertion failed:(cond) msg" at level 1 when the
// condition is false, and goes on. Evaluates to the condition's truth so that
// callers can bail out: `if (!KITE_ASSERT(p, "null")) return;`.
#define KITE_ASSERT(cond, msg)                                                    \
    ((cond) ? true                                                               \
            : (::kite::CCLog(::kite::kLogError, "assertion failed:(%s) %s", #cond, \
                             static_cast<const char*>(msg)),                     \
               false))
