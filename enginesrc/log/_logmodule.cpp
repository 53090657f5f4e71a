// The log hub, its line format and its writer thread; also the standard-output
// and discarding targets.
#include "enginesrc/log/_logmodule.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <thread>

#include "enginesrc/common/platform/system.h"
#include "enginesrc/log/filelog.h"

namespace {

const char* const kTimeFormat = "%Y-%m-%d %H:%M:%S";

// The time text of a line. localtime_r takes the C library's time-zone lock on
// every call and a busy thread logs many lines a second, so each thread keeps
// the text of the second it formatted last.
const char* LineTime() {
    thread_local time_t s_second = -1;
    thread_local char s_text[32];
    const time_t now = std::time(nullptr);
    if (now != s_second) {
        struct tm local;
        localtime_r(&now, &local);
        std::strftime(s_text, sizeof s_text, kTimeFormat, &local);
        s_second = now;
    }
    return s_text;
}

// While lines wait (a file target writes them at most once a second unless
// 2048 bytes gather), the writer offers a write-out every 100 ms; file
// targets decide for themselves whether to write yet.
const auto kWriterPeriod = std::chrono::milliseconds(100);
const unsigned int kWriterStack = 102400;

}  // namespace

void StdoutLog::Write(const char* data, int length) {
    std::fwrite(data, 1, static_cast<size_t>(length), stdout);
    std::fflush(stdout);
}

LogModule::LogModule() = default;

LogModule::~LogModule() { Release(); }

bool LogModule::Init() {
    if (m_running.load()) return true;
    SetLogLevel(4);
    m_defaultTarget = "1";
    m_running.store(true);
    if (!m_writer.Run(&LogModule::WriteThread, this, kWriterStack)) m_running.store(false);
    return true;
}

bool LogModule::Release() {
    // No call looks for a target from here on, in any category at once (so
    // a thread's lines end at one point instead of skipping one category's
    // line and keeping the next's); those that found one finish their line
    // (into the buffer the last write-out below takes) before any target
    // goes. They are few and short, so the wait is a yield loop.
    m_taking.store(false);
    while (m_writing.load() != 0) std::this_thread::yield();
    for (Catagory& c : m_catagories) c.target.store(nullptr);
    // Calls find no target now; a category registered again gets a new one.
    m_taking.store(true);
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_running.store(false);
        m_wake = true;
    }
    m_wakeSignal.notify_one();
    m_writer.Join();
    // Targets registered without a running writer (no Init, or after an
    // earlier Release) still get their lines written before they go.
    const int targets = m_targetCount.load(std::memory_order_acquire);
    for (int i = 0; i < targets; ++i)
        if (!m_targets[i]->IsSyn()) m_targets[i]->WriteBuff(true, 0);
    m_targetCount.store(0, std::memory_order_release);
    for (int i = 0; i < targets; ++i) {
        delete m_targets[i];
        m_targets[i] = nullptr;
    }
    return true;
}

void LogModule::SetLogLevel(int level) { m_level.store(level, std::memory_order_relaxed); }

int LogModule::GetLogLevel() { return m_level.load(std::memory_order_relaxed); }

int LogModule::RegisterCatagory(const char* name, const char* target, bool synchronous,
                                bool keepOld) {
    if (!name) return -1;
    const int count = m_catagoryCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i)
        if (m_catagories[i].name == name) return i;
    if (count >= kMaxCatagories) return -1;

    const std::string targetName = (target && *target) ? std::string(target) : m_defaultTarget;
    ILogImpl* impl = TargetNamed(targetName, synchronous, keepOld);
    if (!impl) return -1;
    Catagory& entry = m_catagories[count];
    entry.name = name;
    entry.target.store(impl, std::memory_order_release);
    m_catagoryCount.store(count + 1, std::memory_order_release);
    return count;
}

ILogImpl* LogModule::TargetNamed(const std::string& targetName, bool synchronous, bool keepOld) {
    const int targets = m_targetCount.load(std::memory_order_acquire);
    for (int i = 0; i < targets; ++i)
        if (m_targets[i]->GetTarget() == targetName) return m_targets[i];
    if (targets >= kMaxTargets) return nullptr;
    ILogImpl* impl;
    if (targetName == "1") impl = new StdoutLog();
    else if (targetName == "0") impl = new NulLog();
    else impl = new FileLog(targetName.c_str(), keepOld);
    if (synchronous) impl->SetSyn();
    // Published before the count grows: the writer thread reads the list
    // without a lock.
    m_targets[targets] = impl;
    m_targetCount.store(targets + 1, std::memory_order_release);
    return impl;
}

bool LogModule::RetargetCatagory(const char* name, const char* target, bool synchronous, bool keepOld) {
    if (!name) return false;
    const int count = m_catagoryCount.load(std::memory_order_acquire);
    for (int i = 0; i < count; ++i) {
        if (m_catagories[i].name != name) continue;
        const std::string targetName = (target && *target) ? std::string(target) : m_defaultTarget;
        ILogImpl* impl = TargetNamed(targetName, synchronous, keepOld);
        if (!impl) return false;
        // A line in flight may still reach the old target, which lives on.
        m_catagories[i].target.store(impl, std::memory_order_release);
        return true;
    }
    return false;
}

ILogImpl* LogModule::TargetFor(int level, int catagory) {
    if (catagory < 0 || catagory >= kMaxCatagories) return nullptr;
    if (level >= 0 && level > m_level.load(std::memory_order_relaxed)) return nullptr;
    return m_catagories[catagory].target.load(std::memory_order_acquire);
}

int LogModule::WritePrefix(char* out, int level, int catagory) {
    int n = std::snprintf(out, ILogImpl::kMaxLine, "[%s] %s (%s): ", LineTime(),
                          m_catagories[catagory].name.c_str(), GetLevelStr(level));
    if (n < 0) n = 0;
    // A line feed and a zero byte must still fit.
    if (n > ILogImpl::kMaxLine - 2) n = ILogImpl::kMaxLine - 2;
    return n;
}

void LogModule::printf(int level, int catagory, const char* format, ...) {
    va_list args;
    va_start(args, format);
    vprintf(level, catagory, format, args);
    va_end(args);
}

void LogModule::vprintf(int level, int catagory, const char* format, va_list args) {
    // Called once, so the arguments are read once.
    WriteLine(level, catagory, [&](char* out, int room) {
        const int n = std::vsnprintf(out, static_cast<size_t>(room) + 1, format, args);
        return n < 0 ? 0 : n > room ? room : n;
    });
}

void LogModule::print(int level, int catagory, const char* text) {
    if (!text) text = "";
    WriteLine(level, catagory, [text](char* out, int room) {
        const int n = static_cast<int>(strnlen(text, static_cast<size_t>(room)));
        std::memcpy(out, text, static_cast<size_t>(n));
        return n;
    });
}

template <class Fill>
void LogModule::WriteLine(int level, int catagory, Fill fill) {
    const Writing writing(this);
    if (!m_taking.load()) return;
    ILogImpl* target = TargetFor(level, catagory);
    if (!target) return;
    char* line = target->PrintBegin();
    const int prefix = WritePrefix(line, level, catagory);
    const int message = fill(line + prefix, ILogImpl::kMaxLine - prefix - 2);
    line[prefix + message] = '\n';
    line[prefix + message + 1] = '\0';
    const int used = target->PrintEnd(prefix + message + 1);
    if (target->IsSyn()) target->WriteBuff(true, 0);
    else LineBuffered(prefix + message + 1, used);
}

void LogModule::LineBuffered(int length, int used) {
    const bool first = used == length;
    const bool filled = used >= kWakeBytes && used - length < kWakeBytes;
    if (!first && !filled) return;
    {
        std::lock_guard<std::mutex> lock(m_wakeLock);
        m_wake = true;
    }
    m_wakeSignal.notify_one();
}

std::string LogModule::GetAckTime() {
    const time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[32];
    std::strftime(text, sizeof text, kTimeFormat, &local);
    return text;
}

int LogModule::GetAckTime(char* out) {
    const time_t now = std::time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return std::snprintf(out, 32, "%d:%d:%d-%d/%d ", local.tm_hour, local.tm_min, local.tm_sec,
                         local.tm_mon + 1, local.tm_mday);
}

const char* LogModule::GetLevelStr(int level) {
    switch (level) {
        case 0: return "Critical";
        case 1: return "Error";
        case 2: return "Maintance";
        case 3: return "Warning";
        case 4: return "Info";
        case 5: return "Debug";
        default: return "Unknown";
    }
}

void* LogModule::WriteThread(void* module) {
    static_cast<LogModule*>(module)->WriteThreadHelper();
    return nullptr;
}

void LogModule::WriteThreadHelper() {
    while (m_running.load()) {
        const unsigned long now = PITime();
        const int targets = m_targetCount.load(std::memory_order_acquire);
        bool waiting = false;
        for (int i = 0; i < targets; ++i) {
            if (m_targets[i]->IsSyn()) continue;
            m_targets[i]->WriteBuff(false, now);
            if (m_targets[i]->HasLines()) waiting = true;
        }
        std::unique_lock<std::mutex> lock(m_wakeLock);
        // A line that came during the pass set m_wake: no sleep then.
        if (!m_wake) {
            if (waiting) m_wakeSignal.wait_for(lock, kWriterPeriod, [this] { return m_wake; });
            else m_wakeSignal.wait(lock, [this] { return m_wake; });
        }
        m_wake = false;
    }
    const int targets = m_targetCount.load(std::memory_order_acquire);
    for (int i = 0; i < targets; ++i)
        if (!m_targets[i]->IsSyn()) m_targets[i]->WriteBuff(true, 0);
}
