// The SQLite pack's index file, opened as a pack opens it and read as the
// packs read it: the schema version, the list of rows, each row's version
// and body. A player can change this file, so a damaged one must be set
// aside or read without harm. Seeds: indexes the engine writes itself.
// Property: everything the index makes (journal files, the set-aside copy)
// stays beside it, in the scratch folder.
#include <sqlite3.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "fuzz/fuzz_target.h"
#include "kite/resource/memtool.h"
#include "kite/resource/sqlite3tool.h"

namespace {

namespace fs = std::filesystem;

// The scratch folder's own subfolder, emptied before each input.
std::string IndexDir() {
    const std::string dir = kite::fuzz::ScratchRoot() + "/index";
    std::error_code ignored;
    fs::remove_all(dir, ignored);
    fs::create_directories(dir);
    return dir;
}

kite::PathHashInfo Hash(uint32_t a, uint32_t b, uint32_t c) {
    kite::PathHashInfo h;
    h.hash0 = a;
    h.hash1 = b;
    h.hash2 = c;
    return h;
}

// An index as a SQLite pack writes it: rows and bodies.
std::string WrittenIndex(int rows) {
    const std::string path = IndexDir() + "/seed.pzdb";
    sqlite3* db = kite::Sqlite3Tool::OpenOrCreateDb(path);
    if (db == nullptr || !kite::Sqlite3Tool::EnsureDbStatus(db, path)) std::abort();
    for (int i = 0; i < rows; ++i) {
        kite::DbFileInfo row;
        row.hash_info = Hash(0xace711edu + i, 7u * i, 0xFFFFFFFFu - i);
        row.version = i + 1;
        row.file_name = "/res/file" + std::to_string(i) + ".png";
        row.data_type = 1;
        const std::string body(static_cast<size_t>(i) * 3, static_cast<char>('a' + i));
        kite::Sqlite3Tool::UpdateFileVersionInfo(db, row);
        kite::Sqlite3Tool::UpdateFileDataInfo(db, row.hash_info,
                                              reinterpret_cast<const unsigned char*>(body.data()),
                                              static_cast<int>(body.size()));
    }
    kite::Sqlite3Tool::CloseDb(db);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("empty-index.pzdb", WrittenIndex(0));
    seeds.Add("three-rows.pzdb", WrittenIndex(3));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = IndexDir();
    const std::string path = dir + "/media.pzdb";
    std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));

    sqlite3* db = kite::Sqlite3Tool::OpenOrCreateDb(path);
    if (db != nullptr && !kite::Sqlite3Tool::EnsureDbStatus(db, path)) db = kite::Sqlite3Tool::OpenOrCreateDb(path);
    if (db != nullptr) {
        int version = 0;
        kite::Sqlite3Tool::QueryDbVersionInfo(db, version);
        for (const kite::DbFileInfo& row : kite::Sqlite3Tool::CacheFileList(db)) {
            std::string md5;
            kite::Sqlite3Tool::QueryFileVersionByHashInfo(db, row.hash_info, version, md5);
            kite::ResLoadInfo info;
            if (kite::Sqlite3Tool::QueryFileResFromDb(db, row.hash_info, info)) {
                KITE_FUZZ_CHECK(info.data_len >= 0 && (info.data_len == 0 || info.data != nullptr));
                kite::MemTool::FreeResLoadInfo(info);
            }
        }
        kite::Sqlite3Tool::CloseDb(db);
    }
    for (const auto& entry : fs::recursive_directory_iterator(kite::fuzz::ScratchRoot()))
        KITE_FUZZ_CHECK(entry.path().string().rfind(dir, 0) == 0 || entry.path().string() == dir);
    return 0;
}
