// The resource ensure end to end: the map's downloads go through the real
// resource service and its HTTP workers to the loopback test server, and
// land in the game folder's raw pack. The fixture's pack lists four scene
// files and holds one; the other three are fetched with their listed
// version, reported with 3 files in all, and the finish handler hears true.
// A body other than the list's entry describes is not stored: the finish
// handler hears false and the next ensure asks for the file again.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "enginesrc/common/md5/md5cpp.h"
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


std::string Md5Text(const std::string& bytes) {
    unsigned char digest[16];
    MD5_buffer(digest, bytes.data(), static_cast<unsigned int>(bytes.size()));
    std::string text;
    MD52String(digest, text);
    return text;
}

// The map asks for its files without sizes or (here) digests of its own;
// what the difference list says of a file holds for its download all the
// same. The engine clock steps a second a frame, so the map's six retries
// come at once. Each case lists one scene file (30 bytes on the server) and
// spoils every answer; the first ensure stores nothing and ends with false,
// the second, answered whole, fetches the file again and stores it.
TEST_F(MapEnsureDownloads, ABodyOtherThanItsEntryIsNotStoredAndAskedForAgain) {
    std::atomic<uint32_t> engineTime{100000};
    // A due retry waits for the next worker to come round from its idle
    // wait: more workers, shorter waits. The workers read the clock, so it
    // changes while none runs.
    service->StopHttpThread();
    service->SetEngineTimeSource([&engineTime] { return engineTime.load(); });
    service->StartHttpThread(6);
    const struct {
        const char* label;
        const char* path;
        bool listDigest;  // the entry gives the file's digest
        HttpFault fault;
    } cases[] = {
        {"half the listed size, no digest listed", "/res/scene/a.png", false,
         HttpFault::WrongBody(tree.File("/res/scene/a.png").substr(0, 15))},
        {"the listed size, another digest", "/res/scene/b.png", true,
         HttpFault::WrongBody(std::string(tree.File("/res/scene/b.png").size(), 'x'))},
        {"cut by a closed connection", "/res/scene/c.png", false, HttpFault::CutBody(15, -1)},
    };
    ScopedRecordingEngine engine;
    size_t ensures = 0;
    // One ensure of the path; the finish handler's argument.
    auto ensure = [&](const std::string& path, bool digest) {
        map->AsyncLoadTerrianFile("/res/map/scene.map", 1, 2, 3, 4);
        map->CancelAsyncLoad();
        map->AddSceneResInfo(path.c_str());
        service->DiffentSourceInfoClean();
        LoadingFileInfo info;
        info.name = path;
        info.size = static_cast<uint32_t>(tree.File(path).size());
        if (digest) info.md5 = Md5Text(tree.File(path));
        service->AddDiffSouceInfo(info);
        map->SetTerrianLoadFinish();
        ++ensures;
        std::vector<std::string> finishes;
        const auto deadline = std::chrono::steady_clock::now() + 30s;
        while (std::chrono::steady_clock::now() < deadline) {
            finishes.clear();
            for (const std::string& call : LuaCalls(*engine))
                if (call.rfind("SceneInfoLoadCallBack", 0) == 0) finishes.push_back(call);
            if (finishes.size() >= ensures) break;
            Frame();
            service->update(0.016f);
            engineTime += 1000;
            std::this_thread::sleep_for(1ms);
        }
        EXPECT_EQ(finishes.size(), ensures);
        return finishes.empty() ? std::string() : finishes.back();
    };
    auto fetches = [&](const std::string& path) {
        size_t n = 0;
        for (const std::string& line : server->RequestLines()) n += line.find(path + "?") != std::string::npos;
        return n;
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        tree.SetFault(c.path, c.fault);
        EXPECT_EQ(ensure(c.path, c.listDigest), "SceneInfoLoadCallBack 0");
        EXPECT_EQ(fetches(c.path), 1u + static_cast<size_t>(CCMapInstance::kEnsureRetry));
        EXPECT_EQ(LocalVersion(c.path), 0) << "nothing stored";
        EXPECT_FALSE(std::filesystem::exists(scratch.path() + c.path));

        tree.ClearFaults();
        EXPECT_EQ(ensure(c.path, c.listDigest), "SceneInfoLoadCallBack 1");
        EXPECT_EQ(fetches(c.path), 2u + static_cast<size_t>(CCMapInstance::kEnsureRetry));
        EXPECT_EQ(LocalVersion(c.path), 2);
        EXPECT_EQ(ScratchDir::ReadAll(scratch.path() + c.path), tree.File(c.path));
    }
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

}  // namespace
}  // namespace test
}  // namespace kite
