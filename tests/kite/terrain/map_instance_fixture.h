// The map instance's test stage: a director without a view (the game scene
// needs one for its camera), a game scene whose visible rectangle a test
// sets through the maths kit's matrix stacks (no GL), a scheduler of the
// test's own that moves only when a test runs a frame, the recording script
// engine, and a resource ensure whose requests the test finishes with
// chosen results in chosen frames.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kite/CCScheduler.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/mat4.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/terrain/CCMapInstance.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace test {

// Requests kept until the test finishes them; an aborted request hears only
// Free, as the resource service does it.
class FakeEnsure final : public MapEnsureService {
public:
    struct Request {
        uint64_t handle;
        std::string path;
        IResourceLoadListner* listener;
        uint16_t priority;
        int type;
        int retry;
        std::string md5;
        bool aborted = false;
        bool done = false;
    };

    ~FakeEnsure() override {
        for (Request& r : requests)
            if (!r.done) r.listener->Free();
    }

    uint64_t RequestAsyncLoad(const char* path, IResourceLoadListner* listener, uint16_t priority,
                              ResRequestType type, ResHttpRetryType retry, const std::string& md5) override {
        requests.push_back(Request{++m_next, path, listener, priority, type, retry, md5});
        if (Outstanding() > maxOutstanding) maxOutstanding = Outstanding();
        return m_next;
    }
    void AbortAsyncLoad(uint64_t handle) override {
        for (Request& r : requests)
            if (r.handle == handle) r.aborted = true;
        ++aborts;
    }
    void BathEnsureFileList2(const std::vector<std::string>& paths, std::vector<std::string>& out) override {
        asked.push_back(paths);
        for (const std::string& p : paths)
            if (!local.count(p)) out.push_back(p);
    }
    const std::map<std::string, LoadingFileInfo>& GetDiffSouceInfo() override { return diff; }
    double GetGloablSpeed() override { return global; }
    double GetCurrentSpeed() override { return current; }
    void ResetCalculateData() override { ++resets; }

    // A file the update server lists as changed.
    void List(const std::string& path, uint32_t size, const std::string& md5 = "") {
        LoadingFileInfo info;
        info.name = path;
        info.size = size;
        info.md5 = md5;
        diff[path] = info;
    }
    // Finishes request i: OperationCompleted (unless aborted), then Free.
    void Finish(size_t i, int result, int32_t bytes = 0) {
        Request& r = requests.at(i);
        ASSERT_FALSE(r.done) << "request " << i << " finished twice";
        r.done = true;
        std::unique_ptr<ResLoadInfo> info(new ResLoadInfo());
        info->load_result = result;
        info->data_len = bytes;
        if (!r.aborted) r.listener->OperationCompleted(r.handle, *info);
        r.listener->Free();
    }
    size_t Outstanding() const {
        size_t n = 0;
        for (const Request& r : requests) n += r.done ? 0 : 1;
        return n;
    }
    // The first request not yet finished, or -1.
    long FirstOpen() const {
        for (size_t i = 0; i < requests.size(); ++i)
            if (!requests[i].done) return static_cast<long>(i);
        return -1;
    }

    std::vector<Request> requests;
    std::map<std::string, LoadingFileInfo> diff;
    std::set<std::string> local;
    std::vector<std::vector<std::string>> asked;
    size_t maxOutstanding = 0;
    int aborts = 0;
    int resets = 0;
    double global = 0.0;
    double current = 0.0;

private:
    uint64_t m_next = 0;
};

// An AOI callback that writes its reports into a journal ("A enter 1,2"),
// runs an optional action on each, and notes its Free.
class JournalCallback final : public ITerrianObjectAOICallBack {
public:
    using Action = std::function<void(const std::string& what, int first, int second)>;
    JournalCallback(std::string tag, std::vector<std::string>& journal, Action action = nullptr)
        : m_tag(std::move(tag)), m_journal(journal), m_action(std::move(action)) {}
    void ObjectEnterAOI(int a, int b) override { Note("enter", a, b); }
    void ObjectLeaveAOI(int a, int b) override { Note("leave", a, b); }
    void MainRoleEnterZone(int a, int b) override { Note("zone-enter", a, b); }
    void MainRoleLeaveZone(int a, int b) override { Note("zone-leave", a, b); }
    void Free() override {
        m_journal.push_back(m_tag + " free");
        delete this;
    }

private:
    void Note(const char* what, int a, int b) {
        m_journal.push_back(m_tag + " " + what + " " + std::to_string(a) + "," + std::to_string(b));
        if (m_action) m_action(what, a, b);
    }
    std::string m_tag;
    std::vector<std::string>& m_journal;
    Action m_action;
};

class MapInstanceTest : public DirectorTest {
protected:
    void SetUp() override {
        DirectorTest::SetUp();
        Start();
        scene = CCGameScene::create();
        scene->retain();
        scheduler = new CCScheduler();
        map = CCMapInstance::create(scene, scheduler);
        map->retain();
        map->SetEnsureService(&ensure);
        map->SetTraceHook([this](const MapInstanceEvent& e) { trace.push_back(e); });
        // Drained now, so that the fixture's references are the only ones a
        // test has to count.
        CCPoolManager::sharedPoolManager()->pop();
    }
    void TearDown() override {
        if (map) {
            map->unscheduleAllSelectors();
            map->release();
        }
        if (scheduler) scheduler->release();
        if (scene) scene->release();
        DirectorTest::TearDown();
    }

    // One frame of the map's scheduler.
    void Frame() { scheduler->update(0.016f); }
    // Makes the scene's visible rectangle (x, y, w, h) as its next visit
    // would: an orthographic projection of that size and a translation.
    void Show(float x, float y, float w, float h) {
        kmMat4 m;
        kmGLMatrixMode(KM_GL_PROJECTION);
        kmMat4Identity(&m);
        m.mat[0] = 2.0f / w;
        m.mat[5] = 2.0f / h;
        kmGLLoadMatrix(&m);
        kmGLMatrixMode(KM_GL_MODELVIEW);
        kmMat4Identity(&m);
        m.mat[12] = -(x + w / 2);
        m.mat[13] = -(y + h / 2);
        kmGLLoadMatrix(&m);
        scene->updateCameraSAP();
    }
    // The Lua calls so far as "name args", e.g. "SceneObjectEnterAOI 7,8".
    static std::vector<std::string> LuaCalls(const RecordingScriptEngine& engine) {
        std::vector<std::string> out;
        for (const ScriptCall& call : engine.CallsTo("CallFunctionInStackTop")) {
            std::string line = call.name;
            for (size_t i = 0; i < call.args.size(); ++i) {
                const ScriptArg& a = call.args[i];
                line += i == 0 ? " " : ",";
                if (a.kind == ScriptArg::Kind::Double) {
                    char text[32];
                    std::snprintf(text, sizeof text, "%g", a.d);
                    line += text;
                } else {
                    line += std::to_string(a.i);
                }
            }
            out.push_back(line);
        }
        return out;
    }
    // The tiles drawn and cleared so far ("draw t", "clear t").
    std::vector<std::string> Drawings() const {
        std::vector<std::string> out;
        for (const MapInstanceEvent& e : trace) {
            if (e.kind == MapInstanceEvent::kTileDrawn) out.push_back("draw " + e.tile);
            if (e.kind == MapInstanceEvent::kTileCleared) out.push_back("clear " + e.tile);
        }
        return out;
    }
    // The handlers pushed, in order.
    static std::vector<int> Pushed(const RecordingScriptEngine& engine) {
        std::vector<int> out;
        for (const ScriptCall& call : engine.CallsTo("pushFunction")) out.push_back(static_cast<int>(call.args[0].i));
        return out;
    }

    CCGameScene* scene = nullptr;
    CCScheduler* scheduler = nullptr;
    CCMapInstance* map = nullptr;
    FakeEnsure ensure;
    std::vector<MapInstanceEvent> trace;
    // The journal of the JournalCallbacks; a member, since the map ends its
    // callbacks (a last line each) only when the fixture lets it go.
    std::vector<std::string> journal;
};

inline kmVec2 V(float x, float y) { return kmVec2{x, y}; }

inline kmAABB Box(float x0, float y0, float x1, float y1) {
    kmAABB box;
    box.min = {x0, y0, 0};
    box.max = {x1, y1, 0};
    return box;
}

}  // namespace test
}  // namespace kite
