// Test resource objects and a manager for them, standing in for the csprite,
// mesh and skeleton resources: they present by copying the raw stream, and
// write every step into one journal.
//
// A loose-file resource service (ServiceFixture) serves "/res" from a scratch
// game root; Pump drives its delivery and the manager's update frame by frame.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/resource/ByteBuffer.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/CCResObject.h"
#include "kite/resource/CCResService.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {

// Every step of the test objects and listeners, in order.
inline std::vector<std::string>& Journal() {
    static std::vector<std::string> journal;
    return journal;
}

inline std::vector<std::string> JournalOf(const std::string& prefix) {
    std::vector<std::string> out;
    for (const std::string& line : Journal())
        if (line.compare(0, prefix.size(), prefix) == 0) out.push_back(line);
    return out;
}

// How the manager's objects behave.
struct ObjKind {
    // 1 like csprites (the manager's reference is the owner's), 0 like meshes.
    uint32_t owner = 1;
    bool presentAsync = false;
    int32_t releaseMode = kResReleaseTimed;
    // An asynchronous presentation fails inside the call.
    bool failInside = false;
};

class TestObj : public ResObj {
public:
    TestObj(const std::string& path, ResObjManager* manager, const ObjKind& kind)
        : ResObj(path.c_str(), manager), m_kind(kind) {
        SetOwnerRefCount(kind.owner);
        SetPresentAsync(kind.presentAsync);
        SetReleaseMode(kind.releaseMode);
    }
    ~TestObj() override { Journal().push_back("destroyed " + GetResName()); }

    using ResObj::release;

    // Like the csprite resource: a user's release goes through the release
    // decision when the owner holds a reference.
    void release() override {
        if (m_kind.owner == 1) {
            ResObj::release(false);
        } else {
            CCObject::release();
        }
    }

    void PresentImpl() override { Journal().push_back("present " + GetResName() + " " + Stream()); }
    void DepresentImpl() override { Journal().push_back("depresent " + GetResName()); }
    void PresentImplAsync() override {
        Journal().push_back("present-async " + GetResName());
        if (m_kind.failInside) Finish(false);
    }
    void AbortPresentImpl() override { Journal().push_back("abort-present " + GetResName()); }

    // Ends an asynchronous presentation.
    void Finish(bool ok) {
        SetCurrentState(ok ? kResStateOk : kResStateFailed);
        NotifyLoadFinish();
    }
    std::string Stream() const {
        const ByteBuffer* stream = GetOrgResStream();
        return stream ? std::string(reinterpret_cast<const char*>(stream->contents()), stream->size()) : "";
    }

private:
    ObjKind m_kind;
};

class TestManager : public ResObjManager {
public:
    explicit TestManager(ObjKind kind = ObjKind()) : m_kind(kind) {}

    ResObj* Create(const std::string& name) override {
        if (ResObj* existing = GetByName(name)) return existing;
        auto* object = new TestObj(name, this, m_kind);
        object->SetHandle(GetNextResourceHandle());
        object->retain();
        object->autorelease();
        AddResource(object);
        return object;
    }
    void UpdateImple() override { ++updateImpleCalls; }

    TestObj* Get(const std::string& name) { return static_cast<TestObj*>(GetByName(name)); }
    TestObj* Make(const std::string& name) { return static_cast<TestObj*>(Create(name)); }

    int updateImpleCalls = 0;

private:
    ObjKind m_kind;
};

// A listener that journals "done <id> <state>" and "free <id>".
class Rec final : public ResObj::Listner {
public:
    explicit Rec(int id, std::function<void(ResObj*)> then = {}) : m_id(id), m_then(std::move(then)) {}

    void OnPreparedCompleted(ResObj* object) override {
        Journal().push_back("done " + std::to_string(m_id) + " " + std::to_string(object->GetCurrentState()));
        if (m_then) m_then(object);
    }
    void Free() override {
        Journal().push_back("free " + std::to_string(m_id));
        delete this;
    }

private:
    int m_id;
    std::function<void(ResObj*)> m_then;
};

// A bare service listener, for requests of the test's own.
class Sentinel final : public IResourceLoadListner {
public:
    explicit Sentinel(bool* done) : m_done(done) {}
    void ParserResource(ResLoadInfo&) override {}
    void OperationCompleted(uint64_t, ResLoadInfo&) override { *m_done = true; }
    void Free() override { delete this; }

private:
    bool* m_done;
};

// Drains the autorelease pool, so that a manager's reference is its only one.
inline void DrainPool() { CCPoolManager::sharedPoolManager()->pop(); }

// Objects, manager and pool; the journal starts empty.
class ResObjTest : public testing::Test {
protected:
    void SetUp() override {
        Journal().clear();
        ResObjManager::ResetMemoryGate();
    }
    void TearDown() override {
        for (TestManager* manager : managers) manager->release();
        CCPoolManager::purgePoolManager();
        ResObjManager::SetMemoryUsageSource(nullptr);
    }
    TestManager* NewManager(ObjKind kind = ObjKind()) {
        managers.push_back(new TestManager(kind));
        return managers.back();
    }

    std::vector<TestManager*> managers;
};

// Adds a running resource service over loose files below "<scratch>/game".
class ServiceFixture : public ResObjTest {
protected:
    void SetUp() override {
        ResObjTest::SetUp();
        service = new ResService(1);
        service->SetGameRootPath(dir / "game");
        service->SetGameTempRootPath(dir / "cache");
        service->AddDevelopFilePack("/res", "loose");
        ASSERT_TRUE(service->Start());
    }
    void TearDown() override {
        // Objects first: one still preparing aborts its request at the service.
        ResObjTest::TearDown();
        service->Stop();
        service->release();
    }
    // Runs frames (service delivery, then every manager) until `done` holds.
    bool Pump(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            service->update(0.016f);
            for (TestManager* manager : managers) manager->update(0.016f);
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Runs a few frames, for checking that nothing more arrives.
    void RunFrames(int count) {
        for (int i = 0; i < count; ++i) {
            service->update(0.016f);
            for (TestManager* manager : managers) manager->update(0.016f);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    // Sends a request of its own for the path and pumps until it completes:
    // everything the service had for that path has been delivered by then.
    uint64_t Settle(const std::string& path) {
        bool done = false;
        const uint64_t handle =
            service->RequestAsyncLoad(path.c_str(), new Sentinel(&done), 0, RES_REQUEST_LOCAL, 0, "");
        EXPECT_TRUE(Pump([&] { return done; }));
        return handle;
    }

    ScratchDir dir;
    ResService* service = nullptr;
};

}  // namespace test
}  // namespace kite
