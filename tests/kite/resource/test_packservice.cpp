// The resource service over real versioned packs: registration below the
// game root, and the update flow's version queries.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "kite/resource/basefilepack.h"
#include "kite/resource/memtool.h"
#include "tests/kite/resource/pack_test_util.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace {

namespace fs = std::filesystem;

class PackServiceTest : public testing::Test {
protected:
    void SetUp() override {
        service = new ResService(1);
        service->SetGameRootPath(game);
        service->SetGameTempRootPath(dir / "cache");
    }
    void TearDown() override { service->release(); }

    // Puts the fixture list where the pack `name` looks for it.
    void List(const std::string& name, const char* fixture, bool sqlite) {
        test::PlaceList(fixture, ResService::GetVersionPackFiles(game, name, sqlite).list);
    }
    BaseFilePack* Pack(const std::string& path) { return service->FindExpectFilePack(test::PathInfo(path)); }
    bool Write(const std::string& path, const std::string& body, int version) {
        BaseFilePack* pack = Pack(path);
        return pack && pack->WriteFile(test::PathInfo(path), reinterpret_cast<const unsigned char*>(body.data()),
                                       static_cast<int>(body.size()), version, "");
    }
    void Store(const std::string& name, const std::string& path, int version) {
        int unused = 0;
        service->UpdateVersionInfo(name, path.c_str(), version, unused);
    }
    std::pair<int, int> Versions(const std::string& name, const std::string& path) {
        int remote = -7, local = -7;
        service->QueryVersionInfo(name, path.c_str(), remote, local);
        return {remote, local};
    }

    test::ScratchDir dir;
    const std::string game = dir / "game";
    ResService* service = nullptr;
};

TEST_F(PackServiceTest, PacksKeepTheirFilesBelowTheGameRoot) {
    // Another working directory than the game root: nothing may land there.
    test::ScratchDir elsewhere;
    const fs::path previous = fs::current_path();
    fs::current_path(elsewhere.path());

    List("media", "good", false);
    List("shop", "good", true);
    service->AddRawFilePack("/res/ui|/%tmp%", "media");
    service->AddSqliteFilePack("/res/shop|", "shop");
    EXPECT_TRUE(Write("/res/ui/a.png", "raw body", 5));
    EXPECT_TRUE(Write("/res/shop/b.png", "blob body", 2));

    // Both packs found their lists below the root.
    EXPECT_EQ(Versions("media", "/res/ui/a.png"), std::make_pair(5, 5));
    EXPECT_EQ(Versions("shop", "/res/shop/b.png"), std::make_pair(0, 2));
    EXPECT_EQ(test::ScratchDir::ReadAll(game + "/res/ui/a.png"), "raw body");
    EXPECT_TRUE(fs::is_regular_file(game + "/pack/rawpack/media.pzdb"));
    EXPECT_TRUE(fs::is_regular_file(game + "/pack/dbpack/shop.pzdb"));
    EXPECT_TRUE(fs::is_empty(elsewhere.path()));
    fs::current_path(previous);
}

TEST_F(PackServiceTest, VersionQueriesByPackName) {
    List("media", "good", false);
    service->AddRawFilePack("/res", "media");
    Store("media", "res//ui/a.png", 4);  // resolved like any request path
    EXPECT_EQ(Versions("media", "/res/ui/a.png"), std::make_pair(5, 4));
    EXPECT_EQ(Versions("media", "/res/ui/new.png"), std::make_pair(3, 0));

    // An unknown pack changes nothing and answers nothing.
    Store("nosuch", "/res/ui/a.png", 9);
    EXPECT_EQ(Versions("nosuch", "/res/ui/a.png"), std::make_pair(-7, -7));
    std::vector<RealPathInfo> out(1);
    service->CheckNeedUpdateFiles("nosuch", out);
    EXPECT_EQ(out.size(), 1u);
    service->CheckNeedUpdateFiles("media", out);
    EXPECT_EQ(out.size(), 3u);  // /res/ui/a.png (4 against 5) and /res/ui (no row)

    // Registering the name again refreshes the first pack's list, roots kept.
    List("media", "refresh4", false);
    service->AddRawFilePack("/other", "media");
    EXPECT_EQ(Pack("/res/a.png"), Pack("/res/ui/a.png"));
    EXPECT_EQ(Pack("/other/a.png"), nullptr);
    EXPECT_EQ(Versions("media", "/res/a.png"), std::make_pair(4, 0));
}

TEST_F(PackServiceTest, StopDropsEveryListAndTheDifferenceRecords) {
    List("media", "good", false);
    List("shop", "check6", true);
    service->AddRawFilePack("/res/ui", "media");
    service->AddSqliteFilePack("/res", "shop");
    service->AddDiffSouceInfo({0, 10, "/res/a.png", "first"});
    service->AddDiffSouceInfo({1, 20, "/res/a.png", "second"});
    service->AddDiffSouceInfo({1, 30, "/res/b.png", ""});
    ASSERT_EQ(service->GetDiffSouceInfo().size(), 2u);
    EXPECT_EQ(service->GetDiffSouceInfo().at("/res/a.png").md5, "first");

    EXPECT_TRUE(service->StopResourceLoad());
    EXPECT_TRUE(service->GetDiffSouceInfo().empty());
    EXPECT_EQ(Versions("media", "/res/ui/a.png").first, 0);
    EXPECT_EQ(Versions("shop", "/res/a.png").first, 0);
}

TEST_F(PackServiceTest, EnsureListsWhatNoListNamesOrWhatDiffers) {
    // Pack a (first in name order): list /a.png 3, /zero.png 0, /d.png 2.
    // Pack b: list /a.png 9 (hidden behind a's), /c.png 5.
    List("a", "ensure_a", false);
    List("b", "ensure_b", true);
    service->AddRawFilePack("/a.png|/zero.png|/d.png|/b.png", "a");
    service->AddSqliteFilePack("/", "b");
    Store("a", "/a.png", 3);
    Store("a", "/d.png", 1);  // a's row wins over b's below
    Store("b", "/d.png", 2);
    Store("b", "/c.png", 5);

    std::vector<std::string> out;
    service->BathEnsureFileList({"/zero.png", "/d.png", "/c.png", "/b.png", "/a.png"}, out);
    EXPECT_EQ(out, (std::vector<std::string>{"/b.png", "/d.png", "/zero.png"}));  // set order

    out.assign(1, "kept");
    service->BathEnsureFileList2({"/zero.png", "/d.png", "/c.png", "/b.png", "/a.png"}, out);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "/zero.png", "/d.png", "/b.png"}));  // input order

    std::vector<std::string> paths = {"/a.png", "/d.png", "/c.png", "/b.png", "/nowhere/x.png"};
    service->LocalFileFiller(paths);
    // Each path asks only the pack that claims it: /a.png (a) and /c.png (b)
    // are current; /d.png (a: row 1, list 2) is not; /b.png and
    // /nowhere/x.png have no row.
    EXPECT_EQ(paths, (std::vector<std::string>{"/d.png", "/b.png", "/nowhere/x.png"}));
}

TEST_F(PackServiceTest, UnusablePackFolderIsReportedAndStoresNothing) {
    // Files where the pack folders should be.
    test::ScratchDir other;
    other.Write("pack", "in the way");
    service->SetGameRootPath(other.path());
    test::LogCapture log;
    service->AddRawFilePack("/res", "media");
    service->AddSqliteFilePack("/db", "shop");
    EXPECT_TRUE(log.Contains("RawFilePack media: no index"));
    EXPECT_TRUE(log.Contains("SqliteFilePack shop: no index"));

    // The raw pack still serves and stores bodies; the SQLite pack has none.
    EXPECT_TRUE(Write("/res/a.png", "body", 1));
    EXPECT_EQ(Versions("media", "/res/a.png"), std::make_pair(0, 0));
    EXPECT_FALSE(Write("/db/a.png", "body", 1));
    EXPECT_TRUE(log.Contains("/db/a.png not stored"));
    ResLoadInfo info = Pack("/db/a.png")->ReadFile(test::PathInfo("/db/a.png"));
    EXPECT_EQ(info.load_result, kResLoadQueued);
    EXPECT_EQ(test::ScratchDir::ReadAll(other / "pack"), "in the way");
}

}  // namespace
}  // namespace kite
