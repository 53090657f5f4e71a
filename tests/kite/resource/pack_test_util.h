// Helpers of the versioned-pack tests: the writer-made version lists, game
// folders with a pack's list in place, and a look into an index through a
// connection of the test's own.
#pragma once

#include <sqlite3.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kite/resource/CCResService.h"

namespace kite {
namespace test {

// A version list written by kite_packtool for the tests (see CMakeLists.txt).
inline std::string Fixture(const std::string& name) {
    return std::string(KITE_PACK_FIXTURE_DIR) + "/" + name + ".wvf";
}

inline RealPathInfo PathInfo(const std::string& path) { return ResService::GetRealPathInfo(path); }

// Copies a fixture list to `to`, making its folders.
inline void PlaceList(const std::string& fixture, const std::string& to) {
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(Fixture(fixture), to, std::filesystem::copy_options::overwrite_existing);
}

// A private connection (no shared cache) to look at an index beside the
// pack's own; every row of a query as text, columns separated by "|".
class IndexPeek {
public:
    explicit IndexPeek(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &m_db, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
    }
    ~IndexPeek() { sqlite3_close(m_db); }
    IndexPeek(const IndexPeek&) = delete;
    IndexPeek& operator=(const IndexPeek&) = delete;

    bool ok() const { return m_db != nullptr; }
    sqlite3* db() const { return m_db; }

    std::vector<std::string> Rows(const std::string& sql) const {
        std::vector<std::string> rows;
        sqlite3_stmt* stmt = nullptr;
        if (!m_db || sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
            rows.push_back(std::string("error: ") + (m_db ? sqlite3_errmsg(m_db) : "no database"));
            return rows;
        }
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::string row;
            for (int c = 0; c < sqlite3_column_count(stmt); ++c) {
                if (c) row += "|";
                const unsigned char* text = sqlite3_column_text(stmt, c);
                row += text ? std::string(reinterpret_cast<const char*>(text),
                                          static_cast<size_t>(sqlite3_column_bytes(stmt, c)))
                            : "NULL";
            }
            rows.push_back(row);
        }
        sqlite3_finalize(stmt);
        return rows;
    }
    bool Exec(const std::string& sql) const {
        return m_db && sqlite3_exec(m_db, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }

private:
    sqlite3* m_db = nullptr;
};

}  // namespace test
}  // namespace kite
