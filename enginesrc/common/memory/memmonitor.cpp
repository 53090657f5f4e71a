/*
 * The memory figures and PrintDyMemInfo return zero or an empty text. TakeReportTurn uses one
 * shared atomic timestamp to limit PrintMempoolInfoIn to one report per 5 seconds.
 * PrintMempoolInfo finds the executable's folder and passes it on.
 */
#include "enginesrc/common/memory/memmonitor.h"

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace memmonitor {

namespace {

constexpr int kReportBytes = 1 << 20;
constexpr int64_t kReportIntervalMs = 5000;

// INT64_MIN means no report yet, so the first call always passes.
std::atomic<int64_t> g_last_report_ms{INT64_MIN};

int64_t NowMs() {
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// True when this call may report: the first, or 5 s after the last one.
bool TakeReportTurn() {
    const int64_t now = NowMs();
    int64_t last = g_last_report_ms.load();
    do {
        if (last != INT64_MIN && now - last < kReportIntervalMs) return false;
    } while (!g_last_report_ms.compare_exchange_weak(last, now));
    return true;
}

}  // namespace

int64_t GetMemUse(int* value) {
    if (value != nullptr) *value = 0;
    return 0;
}

int64_t GetMemAlloc(int* value) {
    if (value != nullptr) *value = 0;
    return 0;
}

int PrintDyMemInfo(char* buffer, int size) {
    if (buffer != nullptr && size > 0) buffer[0] = '\0';
    return 0;
}

bool PrintMempoolInfoIn(const char* folder) {
    if (folder == nullptr || !TakeReportTurn()) return false;
    // The turn is already taken here, so a failed malloc still uses up the 5-second window.
    char* report = static_cast<char*>(std::malloc(kReportBytes));
    if (report == nullptr) return false;
    PrintDyMemInfo(report, kReportBytes);
    const std::string base(folder);
    mkdir((base + "/a").c_str(), 0755);
    bool wrote = false;
    if (FILE* file = std::fopen((base + "/a.txt").c_str(), "ab")) {
        wrote = std::fprintf(file, "%s\n", report) > 0;
        // The result counts as written only when both the write and the close succeed.
        wrote = std::fclose(file) == 0 && wrote;
    }
    std::free(report);
    return wrote;
}

}  // namespace memmonitor

void PrintMempoolInfo() {
    char path[4096];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof(path) - 1);
    if (n <= 0) return;
    std::string folder(path, static_cast<std::size_t>(n));
    // Cuts at the last slash, so "/x/bin" becomes "/x" and "/bin" becomes empty, which is then
    // sent as "/".
    folder.erase(folder.rfind('/') == std::string::npos ? 0 : folder.rfind('/'));
    memmonitor::PrintMempoolInfoIn(folder.empty() ? "/" : folder.c_str());
}
