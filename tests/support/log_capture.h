// LogCapture: records every CCLog message while it lives (but the worker
// threads' start-up notes), so a test can check that bad input was reported
// (and with which text).
#pragma once

#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "kite/platform/CCCommon.h"

namespace kite {
namespace test {

class LogCapture {
public:
    struct Line {
        int level;
        std::string text;
    };

    LogCapture() { CCSetLogObserver(&LogCapture::Observe, this); }
    ~LogCapture() { CCSetLogObserver(nullptr, nullptr); }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    std::vector<Line> Lines() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines;
    }
    // True when some message contains `needle`.
    bool Contains(const std::string& needle) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (const Line& l : m_lines)
            if (l.text.find(needle) != std::string::npos) return true;
        return false;
    }
    size_t Count() const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_lines.size();
    }
    void Clear() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_lines.clear();
    }

private:
    static void Observe(int level, const char* message, void* user) {
        // Worker threads note their start whenever they get to run (the
        // director starts several); no test asks for those notes, and
        // counting them would make counts depend on thread timing.
        if (std::strncmp(message, "[threadid]", 10) == 0) return;
        auto* self = static_cast<LogCapture*>(user);
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_lines.push_back({level, message});
    }
    mutable std::mutex m_mutex;
    std::vector<Line> m_lines;
};

}  // namespace test
}  // namespace kite
