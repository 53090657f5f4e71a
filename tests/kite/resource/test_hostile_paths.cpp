// Names from the update server and from files stay inside their root: the
// raw pack, the SQLite pack, the version-list reader and the HTTP workers'
// CGI save each refuse a name that would leave it, with a level-1 log line,
// and nothing appears outside a temporary game root (the folder around it is
// listed afterwards). A whole-file save that fails half-way in a child
// process with a file-size limit leaves the old file whole.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kite/resource/CCResService.h"
#include "kite/resource/pathtool.h"
#include "kite/resource/rawfilepack.h"
#include "kite/resource/remoteversionreader.h"
#include "kite/resource/sqlitefilepack.h"
#include "tests/support/file_size_limit.h"
#include "tests/support/http_test_server.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

using namespace std::chrono_literals;
using test::LogCapture;
using test::ScratchDir;

// Everything a test makes lives in outer/root; outer must hold "root" alone
// afterwards.
class HostilePaths : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(outer.path().empty());
        root = outer / "root";
        std::filesystem::create_directories(root);
    }
    std::set<std::string> OuterListing() const {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(outer.path()))
            names.insert(entry.path().filename().string());
        return names;
    }
    // The traversal names, each with a readable label for traces.
    std::vector<std::pair<std::string, std::string>> Names() const {
        return {
            {"parent", "../x"},
            {"climbs out of /res", "/res/../../x"},
            {"climbs out of a", "a/../../b"},
            {"absolute", "//" + outer.path() + "/abs.txt"},
            {"NUL inside", std::string("a\0b", 3)},
        };
    }
    static RealPathInfo Record(const std::string& name) {
        RealPathInfo info{};
        std::memcpy(info.path, name.data(), std::min(name.size(), sizeof info.path - 1));
        info.hash = PathTool::GetPathHashInfo(info.path);
        info.parent_hash = PathTool::GetPathHashInfo(PathTool::GetParentPath(info.path));
        return info;
    }
    static size_t ErrorLines(const LogCapture& log, const std::string& text) {
        size_t n = 0;
        for (const auto& line : log.Lines())
            if (line.level == kLogError && line.text.find(text) != std::string::npos) ++n;
        return n;
    }

    ScratchDir outer;
    std::string root;
};

// Where the line runs between a name below the root and one that leaves it.
TEST_F(HostilePaths, NamesBelowTheRoot) {
    struct Case {
        std::string name;
        const char* below;  // the joined path's part below the root; null: refused
    } cases[] = {
        {"/res/a.png", "res/a.png"},
        {"res/a.png", "res/a.png"},
        {"/res/a/../b.png", "res/b.png"},
        {"/a:b.png", "a:b.png"},
        {"/res/..", nullptr},  // the root itself is no file
        {"C:/x", nullptr},
        {"/C:", nullptr},
        {"\\\\server\\x", nullptr},
        {"/./../x", nullptr},
        {std::string("/res/a\0.png", 11), nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(PathTool::PrintableName(c.name));
        std::string out;
        LogCapture log;
        EXPECT_EQ(PathTool::ResolveBelowRoot(root, c.name, out, "test"), c.below != nullptr);
        EXPECT_EQ(out, c.below ? root + "/" + c.below : "");
        EXPECT_EQ(ErrorLines(log, "refused the name"), c.below ? 0u : 1u);
    }
}

TEST_F(HostilePaths, PacksRefuseNamesThatLeaveTheRoot) {
    RawFilePack raw("media", root, root + "/version/remote/media.wvf", root + "/pack/rawpack/media.pzdb",
                    root + "/tmp");
    SqliteFilePack blobs("shop", root + "/pack/dbpack/shop.pzdb", root + "/version/remote/shop.wvf");
    VersionFilePack* packs[] = {&raw, &blobs};
    for (VersionFilePack* pack : packs) {
        for (const auto& name : Names()) {
            SCOPED_TRACE(pack->GetName() + ": " + name.first);
            LogCapture log;
            EXPECT_FALSE(pack->WriteFile(Record(name.second), reinterpret_cast<const unsigned char*>("evil"), 4,
                                         1, ""));
            pack->UpdateFileVersionInfo(Record(name.second), 1, "");
            EXPECT_EQ(ErrorLines(log, "refused the name"), 2u);
        }
        std::map<PathHashInfo, DbFileInfo> rows;
        pack->QueryLocalFileInfo(rows);
        EXPECT_TRUE(rows.empty()) << pack->GetName();
    }
    // A name that stays inside is still written.
    EXPECT_TRUE(raw.WriteFile(Record("/res/a/../ok.txt"), reinterpret_cast<const unsigned char*>("ok"), 2, 1, ""));
    EXPECT_EQ(ScratchDir::ReadAll(root + "/res/ok.txt"), "ok");
    EXPECT_EQ(OuterListing(), std::set<std::string>{"root"});
}

// The list keeps its good entries; each bad one is dropped with one line.
TEST_F(HostilePaths, VersionListDropsEntriesWithBadNames) {
    std::vector<std::string> names;
    for (const auto& name : Names()) names.push_back(name.second);
    names.push_back("/res/ok.png");
    // Header, then an entry (the name's hashes and version 3) per name, then
    // 256-byte name slots.
    std::string file("WVF\0", 4);
    file.resize(RemoteVersionReader::kHeaderSize, '\0');
    auto put32 = [&file](size_t at, uint32_t v) {
        for (int i = 0; i < 4; ++i) file[at + i] = static_cast<char>(v >> (8 * i));
    };
    put32(72, static_cast<uint32_t>(names.size()));
    put32(76, 1);
    for (const std::string& name : names) {
        const PathHashInfo hash = PathTool::GetPathHashInfo(name);
        file.resize(file.size() + RemoteVersionReader::kEntrySize);
        const size_t at = file.size() - RemoteVersionReader::kEntrySize;
        put32(at, hash.hash0);
        put32(at + 4, hash.hash1);
        put32(at + 8, hash.hash2);
        put32(at + 12, 3);
    }
    for (const std::string& name : names) {
        std::string slot = name;
        slot.resize(RemoteVersionReader::kNameSize, '\0');
        file += slot;
    }
    const std::string list = root + "/list.wvf";
    {
        std::ofstream out(list, std::ios::binary);
        out << file;
    }

    LogCapture log;
    RemoteVersionReader reader(list);
    ASSERT_TRUE(reader.IsDataValid());
    std::vector<RealPathInfo> entries;
    reader.GetAllFileInfo(entries);
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_STREQ(entries[0].path, "/res/ok.png");
    EXPECT_EQ(ErrorLines(log, "dropped"), Names().size());
}

// Kind 3: the body of a CGI reply, fetched from the remote root like a file,
// saved under the game root at the request's URL text. A URL whose text climbs out of the root is fetched but not
// saved (8); a plain one lands below the root, whatever the working folder.
TEST_F(HostilePaths, CgiSaveStaysBelowTheGameRoot) {
    test::HttpTestServer server([](const test::HttpExchange&) {
        return test::HttpReply::Of(test::HttpResponse(200, "cgi body"));
    });
    ASSERT_TRUE(server.ok());
    auto* service = new ResService(1);
    service->SetGameRootPath(root);
    service->SetRemoteUrlPath(server.Url());
    ASSERT_TRUE(service->Start());
    service->StartHttpThread(1);

    auto save = [&](const std::string& url) {
        HttpRequestInfo description;
        std::snprintf(description.url, sizeof description.url, "%s", url.c_str());
        std::snprintf(description.cgi_name, sizeof description.cgi_name, "get.php");
        std::atomic<int> result{-1};
        struct Listener final : IResourceLoadListner {
            std::atomic<int>* out;
            void ParserResource(ResLoadInfo&) override {}
            void OperationCompleted(uint64_t, ResLoadInfo& info) override { *out = info.load_result; }
            void Free() override { delete this; }
        };
        auto* listener = new Listener;
        listener->out = &result;
        service->AsyncHttpRequest(description, listener, true, "unused", false, 0, "");
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (result < 0 && std::chrono::steady_clock::now() < deadline) {
            service->update(0.016f);
            std::this_thread::sleep_for(1ms);
        }
        return result.load();
    };
    // "http:" and the host are the two first segments of the URL text.
    for (const char* suffix : {"/../../../x/", "/a/../../../../b/"}) {
        SCOPED_TRACE(suffix);
        LogCapture log;
        EXPECT_EQ(save(server.Url(suffix)), kResLoadWriteFailed);
        EXPECT_EQ(ErrorLines(log, "refused the name"), 1u);
    }
    const std::string good = server.Url("/dir/saved.txt");
    EXPECT_EQ(save(good), kResLoadOk);
    EXPECT_EQ(ScratchDir::ReadAll(PathTool::CombinePath(root, good)), "cgi body");

    service->Stop();
    service->release();
    EXPECT_EQ(OuterListing(), std::set<std::string>{"root"});
}

// The save runs in a child whose file-size limit cuts the write short; the
// parent finds the old content and no temporary file beside it.
TEST_F(HostilePaths, FailedSaveLeavesTheOldFile) {
    const std::string path = root + "/save.bin";
    ASSERT_TRUE(PathTool::SaveDataToFile(path, "old content", 11));
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        test::FileSizeLimit limit(1024);
        const std::string data(64 * 1024, 'n');
        const bool saved = limit.ok() && PathTool::SaveDataToFile(path, data.data(), data.size());
        _exit(saved ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 1);
    EXPECT_EQ(ScratchDir::ReadAll(path), "old content");
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(root)) left.push_back(entry.path().filename());
    EXPECT_EQ(left, std::vector<std::string>{"save.bin"});
}

}  // namespace
}  // namespace kite
