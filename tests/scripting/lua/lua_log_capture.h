// LuaLogCapture: binds the engine's log agents to a module that keeps every
// line (level, category, text) instead of writing a file, so a test can read
// what went to the "lua" category, which the log observer does not see.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "enginesrc/log/_logmodule.h"
#include "kite/platform/CCCommon.h"

namespace kite {
namespace test {

class LuaLogCapture : public LogModule {
public:
    struct Line {
        int level;
        std::string category;
        std::string text;
    };

    LuaLogCapture() { CCOpenLog(this, "/kite-test-no-such-folder"); }
    ~LuaLogCapture() override { CCCloseLog(); }

    int RegisterCatagory(const char* name, const char* target, bool synchronous,
                         bool keepOld) override {
        (void)target;
        const int index = LogModule::RegisterCatagory(name, "0", synchronous, keepOld);
        if (index >= 0) m_names[index] = name ? name : "";
        return index;
    }
    void vprintf(int level, int catagory, const char* format, va_list args) override {
        char text[8192];
        std::vsnprintf(text, sizeof text, format, args);
        print(level, catagory, text);
    }
    void print(int level, int catagory, const char* text) override {
        lines.push_back({level, m_names[catagory], text ? text : ""});
    }

    std::vector<Line> In(const std::string& category) const {
        std::vector<Line> out;
        for (const Line& line : lines)
            if (line.category == category) out.push_back(line);
        return out;
    }

    std::vector<Line> lines;

private:
    std::map<int, std::string> m_names;
};

}  // namespace test
}  // namespace kite
