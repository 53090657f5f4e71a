// The resource ensure end to end: the map's downloads go through the real
// resource service and its HTTP workers to the loopback test server, and
// land in the game folder's raw pack. The fixture's pack lists four scene
// files and holds one; the other three are fetched with their listed
// version, reported with 3 files in all, and the finish handler hears true.
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "kite/resource/CCResService.h"
#include "tests/kite/terrain/map_instance_fixture.h"
#include "tests/support/http_test_server.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {
namespace {

using namespace std::chrono_literals;

const std::string kEnsureFixtures = KITE_ENSURE_FIXTURE_DIR;

class MapEnsureDownloads : public MapInstanceTest {
protected:
    void SetUp() override {
        MapInstanceTest::SetUp();
        ASSERT_FALSE(scratch.path().empty());
        std::filesystem::copy(kEnsureFixtures + "/client", scratch.path(),
                              std::filesystem::copy_options::recursive);
        server = std::make_unique<HttpTestServer>(tree.Handler());
        ASSERT_TRUE(server->ok());
        service = ResService::sharedResService();
        service->SetGameRootPath(scratch.path());
        service->SetRemoteUrlPath(server->Url());
        service->AddRawFilePack("/res", "media");
        service->Start();
        service->StartHttpThread(2);
        map->SetEnsureService(nullptr);  // the shared service
    }
    void TearDown() override {
        if (service) service->StopHttpThread();
        MapInstanceTest::TearDown();
    }
    void List(const std::string& path) {
        LoadingFileInfo info;
        info.name = path;
        info.size = static_cast<uint32_t>(tree.File(path).size());
        service->AddDiffSouceInfo(info);
    }
    int LocalVersion(const std::string& path) {
        int remote = -1, local = -1;
        service->QueryVersionInfo("media", path.c_str(), remote, local);
        return local;
    }

    ScratchDir scratch;
    HttpFileTree tree{kEnsureFixtures + "/server"};
    std::unique_ptr<HttpTestServer> server;
    ResService* service = nullptr;
};

TEST_F(MapEnsureDownloads, MissingSceneFilesAreDownloadedIntoThePack) {
    ScopedRecordingEngine engine;
    map->AsyncLoadTerrianFile("/res/map/scene.map", 1, 2, 3, 4);
    // There is no such map file: the test hands in its resources itself, so
    // the file's (failed) delivery must not end the load first.
    map->CancelAsyncLoad();
    for (const char* path : {"/res/scene/a.png", "/res/scene/b.png", "/res/scene/c.png", "/res/scene/here.png"}) {
        map->AddSceneResInfo(path);
        List(path);
    }
    EXPECT_EQ(LocalVersion("/res/scene/a.png"), 0);
    map->SetTerrianLoadFinish();

    auto finishes = [&] {
        size_t n = 0;
        for (const ScriptCall& call : engine->CallsTo("CallFunctionInStackTop"))
            n += call.name == "SceneInfoLoadCallBack";
        return n;
    };
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (finishes() == 0 && std::chrono::steady_clock::now() < deadline) {
        Frame();
        service->update(0.016f);
        std::this_thread::sleep_for(1ms);
    }
    ASSERT_EQ(finishes(), 1u);
    const std::vector<std::string> calls = LuaCalls(*engine);
    EXPECT_EQ(calls.back(), "SceneInfoLoadCallBack 1");
    size_t progress = 0;
    for (const ScriptCall& call : engine->CallsTo("CallFunctionInStackTop")) {
        if (call.name != "SceneInfoLoadProcessCallBack") continue;
        ++progress;
        ASSERT_EQ(call.args.size(), 5u);
        EXPECT_EQ(call.args[4].i, 3) << "three files to fetch; here.png is current";
    }
    EXPECT_GE(progress, 1u);
    for (const char* path : {"/res/scene/a.png", "/res/scene/b.png", "/res/scene/c.png"})
        EXPECT_EQ(LocalVersion(path), 2) << path;
    size_t fetched = 0;
    for (const std::string& line : server->RequestLines()) fetched += line.find("/res/scene/") != std::string::npos;
    EXPECT_EQ(fetched, 3u);
    EXPECT_EQ(map->GetEnsureRequestCount(), 0u);
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

}  // namespace
}  // namespace test
}  // namespace kite
