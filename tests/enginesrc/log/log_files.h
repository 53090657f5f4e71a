// Helpers for tests that read what the log module wrote: the lines of a log
// file, parsed by the line format.
#pragma once

#include <ctime>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace logtest {

inline std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// The lines of a file without their line feeds; a last line without a line
// feed is kept too, so a torn ending shows as a bad line.
inline std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// One parsed log line.
struct Line {
    bool ok = false;
    std::time_t time = 0;
    std::string catagory, level, message;
};

// Parses "[%Y-%m-%d %H:%M:%S] category (Level): message". Hand-written
// rather than a regex: the thread test parses hundreds of thousands of lines.
inline Line ParseLine(const std::string& text) {
    Line line;
    static const char kShape[] = "[dddd-dd-dd dd:dd:dd] ";
    const size_t shape = sizeof kShape - 1;
    if (text.size() < shape) return line;
    for (size_t i = 0; i < shape; ++i) {
        const bool digit = text[i] >= '0' && text[i] <= '9';
        if (kShape[i] == 'd' ? !digit : text[i] != kShape[i]) return line;
    }
    std::tm tm{};
    if (!strptime(text.c_str() + 1, "%Y-%m-%d %H:%M:%S", &tm)) return line;
    tm.tm_isdst = -1;
    line.time = std::mktime(&tm);
    const size_t open = text.find(" (", shape);
    const size_t close = open == std::string::npos ? open : text.find("): ", open + 2);
    if (close == std::string::npos || open == shape) return line;
    line.catagory = text.substr(shape, open - shape);
    line.level = text.substr(open + 2, close - open - 2);
    line.message = text.substr(close + 3);
    line.ok = line.catagory.find(' ') == std::string::npos;
    return line;
}

}  // namespace logtest
