// A csprite manager over the real resource service (loose files below a
// scratch game root, served as "/res"), the real texture decoder (counting
// the pictures it decodes) and a stepped engine clock, on the suite's GL
// context. Frame() runs one frame of the three; listeners write into one
// journal.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kite/decoda/TexDecoder.h"
#include "kite/resource/CCResObjManager.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "tests/support/gl_scene_test.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {

// Reads the whole file as binary. A path that can't be opened records a non-fatal failure and
// yields an empty string.
inline std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Both data locations come from build-time macros.
inline std::string HeroBytes() { return FileBytes(KITE_HERO_CSPRITE); }
inline std::string PackageBytes(const std::string& name) {
    return FileBytes(std::string(KITE_SPRITE_DATA) + "/" + name + ".csprite");
}

// Notes "done <id> <load state> ok|failed" and "free <id>".
class Recorder final : public ResObj::Listner {
public:
    Recorder(std::vector<std::string>* journal, int id, std::function<void(ResObj*)> then = {})
        : m_journal(journal), m_id(id), m_then(std::move(then)) {}
    // Records the object's load state, and "ok" only for a csprite whose IsOk() is true. The
    // optional follow-up runs after the line is written, so anything it journals comes later.
    void OnPreparedCompleted(ResObj* object) override {
        CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(object);
        m_journal->push_back("done " + std::to_string(m_id) + " " + std::to_string(object->GetCurrentState()) +
                             (csprite && csprite->IsOk() ? " ok" : " failed"));
        if (m_then) m_then(object);
    }
    // The recorder deletes itself on Free, so it must not be touched after this call.
    void Free() override {
        m_journal->push_back("free " + std::to_string(m_id));
        delete this;
    }

private:
    std::vector<std::string>* m_journal;
    int m_id;
    std::function<void(ResObj*)> m_then;
};

class CspriteTest : public GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // Clears the gate left by earlier cases, so each case starts without carry-over memory
        // pressure.
        ResObjManager::ResetMemoryGate();
        // Engine time reads the fixture's `now`, so a test steps the clock by changing that field.
        // The lambda captures this, which is why TearDown clears it.
        ResObjManager::SetEngineTimeSource([this] { return now; });
        service = new ResService(1);
        service->SetGameRootPath(dir / "game");
        service->SetGameTempRootPath(dir / "cache");
        // hero.csprite, written under game/res, is then served as /res/hero.csprite.
        service->AddDevelopFilePack("/res", "loose");
        ASSERT_TRUE(service->Start());
        decoder = new TexDecoder();
        // The picture's name is logged before the hold is checked, so Decoded() shows a request
        // even while it waits. The real decode runs after the lock is dropped.
        decoder->SetDecodeFunction([this](TexDecoder& d, const TexDecoder::SrcImageInfo& s,
                                          TexDecoder::TextureDecoderResult& r) {
            {
                std::unique_lock<std::mutex> lock(decodedLock);
                decoded.push_back(s.name);
                decodeGate.wait(lock, [this] { return !holdDecodes; });
            }
            return d.DecodeImageImpl(s, r);
        });
        ASSERT_TRUE(decoder->Start());
        manager = new CCResCspriteManager();
        dir.Write("game/res/hero.csprite", HeroBytes());
    }
    void TearDown() override {
        // Releases the gate first, so no worker is left waiting on it when the decoder stops.
        ReleaseDecodes();
        if (manager) manager->release();
        if (decoder) {
            decoder->Stop();
            decoder->release();
        }
        if (service) {
            service->Stop();
            service->release();
        }
        ResObjManager::SetEngineTimeSource(nullptr);
        GLSceneTest::TearDown();
    }

    // Runs service, then decoder, then manager, so finished reads can reach the decoder and
    // decoded pictures the manager in one frame. The pool pop then frees objects autoreleased
    // during the frame.
    void Frame() {
        service->update(0.016f);
        decoder->update(0.016f);
        if (manager) manager->update(0.016f);
        CCPoolManager::sharedPoolManager()->pop();
    }
    // At least one frame always runs. Polling stops after 10 s of wall time with a 1 ms sleep
    // between frames, and returns false on timeout.
    bool Pump(const std::function<bool()>& done) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (std::chrono::steady_clock::now() < deadline) {
            Frame();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }
    // Runs frames until the journal has `lines` lines.
    bool PumpTo(size_t lines) {
        return Pump([&] { return journal.size() >= lines; });
    }
    Recorder* Listener(int id, std::function<void(ResObj*)> then = {}) {
        return new Recorder(&journal, id, std::move(then));
    }
    // While held, the decoder's worker waits before each picture, so a
    // request stays in flight for as long as a test needs it to.
    void HoldDecodes() {
        std::lock_guard<std::mutex> lock(decodedLock);
        holdDecodes = true;
    }
    void ReleaseDecodes() {
        {
            std::lock_guard<std::mutex> lock(decodedLock);
            holdDecodes = false;
        }
        decodeGate.notify_all();
    }
    std::vector<std::string> Decoded() {
        std::lock_guard<std::mutex> lock(decodedLock);
        return decoded;
    }

    ScratchDir dir;
    ResService* service = nullptr;
    TexDecoder* decoder = nullptr;
    CCResCspriteManager* manager = nullptr;
    // The engine clock starts at 1000, not 0.
    uint32_t now = 1000;
    std::vector<std::string> journal;
    std::mutex decodedLock;
    std::vector<std::string> decoded;
    std::condition_variable decodeGate;
    // Guarded by decodedLock and waited on through decodeGate.
    bool holdDecodes = false;
};

using Lines = std::vector<std::string>;

// The frames of an animation, each as "w x h reversed?".
inline Lines FrameList(CCAnimation* animation) {
    Lines out;
    // A null animation yields an empty list.
    for (unsigned i = 0; animation && i < animation->getFrames()->count(); ++i) {
        CCSpriteFrame* f = animation->getAnimFrameByIndex(i)->getSpriteFrame();
        out.push_back(std::to_string(int(f->getRectInPixels().size.width)) + "x" +
                      std::to_string(int(f->getRectInPixels().size.height)) + (f->isReversed() ? " rev" : ""));
    }
    return out;
}

}  // namespace test
}  // namespace kite
