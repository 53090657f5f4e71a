// The tables of value cases (tests/extensions/GUI/data/*_cases.tsv; the
// format is told at the top of property_cases.tsv): one case a row, texts
// set in order on a fresh node of the kind, frames stepped, readings
// compared. Read here; PropSetsTest::RunCaseTable runs them.
#pragma once

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace kite {
namespace test {

// One row of a case table: `line` is its number in the file for failure messages, and `frames`
// stays 0 when `untilLoaded` is set by the word "load".
struct TableCase {
    int line = 0;
    std::string name;
    std::string kind;
    int frames = 0;
    bool untilLoaded = false;
    std::vector<std::pair<std::string, std::string>> sets;
    // (name, text) readings; isDefault readings have the text "?yes" or "?no".
    std::vector<std::pair<std::string, std::string>> readings;
};

// Splitting on tabs drops a trailing empty field, so it is added back: "a\tb\t" gives "a", "b",
// "". An empty line gives no cells.
inline std::vector<std::string> Cells(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    for (std::string cell; std::getline(in, cell, '\t');) cells.push_back(cell);
    if (!line.empty() && line.back() == '\t') cells.push_back("");
    return cells;
}

// Reads every row or stops at the first bad one, returning false with a "path:line: " message;
// rows read before the error stay in `cases`.
inline bool LoadCases(const std::string& path, std::vector<TableCase>* cases, std::string* error) {
    std::ifstream in(path);
    if (!in) {
        *error = "cannot read " + path;
        return false;
    }
    int number = 0;
    bool header = false;
    for (std::string line; std::getline(in, line);) {
        ++number;
        // Blank lines and lines starting with '#' are skipped anywhere; the first other line is
        // the header and is skipped too.
        if (line.empty() || line[0] == '#') continue;
        if (!header) {
            header = true;
            continue;
        }
        const std::vector<std::string> cells = Cells(line);
        const std::string where = path + ":" + std::to_string(number) + ": ";
        if (cells.size() < 4) {
            *error = where + "a case needs its name, kind, frames and \"=>\"";
            return false;
        }
        TableCase c;
        c.line = number;
        c.name = cells[0];
        c.kind = cells[1];
        if (cells[2] == "load") {
            c.untilLoaded = true;
        } else {
            // Frames must be a whole decimal number from 0 to 600: `end` pointing past the text
            // rejects "12x", and the empty check rejects "".
            char* end = nullptr;
            c.frames = static_cast<int>(std::strtol(cells[2].c_str(), &end, 10));
            if (cells[2].empty() || *end || c.frames < 0 || c.frames > 600) {
                *error = where + "frames \"" + cells[2] + "\" is no count";
                return false;
            }
        }
        bool after = false;
        for (size_t i = 3; i < cells.size(); ++i) {
            const std::string& cell = cells[i];
            if (cell == "=>") {
                after = true;
                continue;
            }
            if (!after) {
                // A set must have a name before '=' but may have an empty value: "text=" sets text
                // to "".
                const size_t equals = cell.find('=');
                if (equals == std::string::npos || equals == 0) {
                    *error = where + "\"" + cell + "\" is no NAME=VALUE";
                    return false;
                }
                c.sets.emplace_back(cell.substr(0, equals), cell.substr(equals + 1));
                continue;
            }
            const size_t equals = cell.find('=');
            const size_t ask = cell.find('?');
            // A default check needs '?' before any '=' and exactly "?yes" or "?no" after it, so
            // "scale?yes" checks scale, while "text=a?yes" expects the text "a?yes".
            if (ask != std::string::npos && (equals == std::string::npos || ask < equals) &&
                (cell.substr(ask) == "?yes" || cell.substr(ask) == "?no")) {
                c.readings.emplace_back(cell.substr(0, ask), cell.substr(ask));
            } else if (equals != std::string::npos && equals > 0) {
                c.readings.emplace_back(cell.substr(0, equals), cell.substr(equals + 1));
            } else {
                *error = where + "\"" + cell + "\" is no reading";
                return false;
            }
        }
        // A row without "=>", or with nothing after it, is rejected.
        if (!after || c.readings.empty()) {
            *error = where + "no readings after \"=>\"";
            return false;
        }
        cases->push_back(c);
    }
    return true;
}

}  // namespace test
}  // namespace kite
