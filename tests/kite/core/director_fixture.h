// A director on a stepped clock, with scenes, nodes and a view that write
// their calls into the stand-in doubles' record, so a test reads one list of
// everything the director did, in order.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/CCScheduler.h"
#include "kite/actions/CCActionManager.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/decoda/TexDecoder.h"
#include "kite/doubles/Record.h"
#include "kite/doubles/StandIns.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/layers_scenes_transitions_nodes/CCTransition.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/platform/linux/CCApplication.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/mesh/MeshLayer.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSpriteBase.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTextureBase.h"
#include "kite/textures/TextureServices.h"
#include "tests/support/fake_clock.h"

namespace kite {
namespace test {

// A scene (or transition) noting "<name>.<call>" for its lifecycle and visit.
template <class Base>
class Noting : public Base {
public:
    static Noting* make(const std::string& name) {
        Noting* node = new Noting(name);
        node->init();
        node->autorelease();
        return node;
    }
    ~Noting() override { doubles::Note(m_name + ".~"); }

    void onEnter() override {
        doubles::Note(m_name + ".onEnter");
        Base::onEnter();
    }
    void onEnterTransitionDidFinish() override { doubles::Note(m_name + ".onEnterTransitionDidFinish"); }
    void onExitTransitionDidStart() override { doubles::Note(m_name + ".onExitTransitionDidStart"); }
    void onExit() override {
        doubles::Note(m_name + ".onExit");
        Base::onExit();
    }
    void cleanup() override { doubles::Note(m_name + ".cleanup"); }
    void visit() override {
        doubles::Note(m_name + ".visit");
        if (onVisit) onVisit();
    }

    std::function<void()> onVisit;

protected:
    explicit Noting(std::string name) : m_name(std::move(name)) {}
    std::string m_name;
};

template <class Base>
class NotingScene : public Noting<Base> {
public:
    static NotingScene* make(const std::string& name) {
        NotingScene* scene = new NotingScene(name);
        scene->init();
        scene->autorelease();
        return scene;
    }
    void resetSap() override { doubles::Note(this->m_name + ".resetSap"); }

private:
    explicit NotingScene(std::string name) : Noting<Base>(std::move(name)) {}
};

using Scene = NotingScene<CCScene>;
using Transition = NotingScene<CCTransitionScene>;
using Node = Noting<CCNode>;

// A view without GL (its calls go nowhere) of a given frame, counting its
// swaps. The director's purge ends it, and since the test made it on the
// heap it frees itself then, noting that.
class NotingView : public CCEGLView {
public:
    explicit NotingView(float width = 960, float height = 640) { setFrameSize(width, height); }
    ~NotingView() override { doubles::Note("view.~"); }
    void swapBuffers() override { ++m_swaps; }
    void end() override {
        CCEGLView::end();
        delete this;
    }
    unsigned int getSwapCount() const { return m_swaps; }

private:
    unsigned int m_swaps = 0;
};

// A statistics label of the director's, made by the maker the fixture
// registers: it notes "label#<n>('text', font, size)", "label#<n>::setString
// 'text'", "label#<n>::setPosition x,y", "label#<n>::visit" and "~label#<n>"
// (numbered in making order) and is half a font size wide per character,
// one font size high. The real label's own tests are the offscreen suite's.
class NotingLabel : public CCNode, public CCLabelProtocol {
public:
    static CCNode* Make(const char* text, const char* fontName, float fontSize) {
        NotingLabel* label = new NotingLabel(Serial()++);
        label->m_text = text ? text : "";
        label->setContentSize(CCSize(fontSize / 2 * label->m_text.size(), fontSize));
        doubles::Note(label->Tag() + "('" + label->m_text + "', " + (fontName ? fontName : "") + ", " +
                      std::to_string(static_cast<int>(fontSize)) + ")");
        label->autorelease();
        return label;
    }
    static int& Serial() {
        static int next = 1;
        return next;
    }
    ~NotingLabel() override { doubles::Note("~" + Tag()); }
    void setString(const char* text) override {
        m_text = text ? text : "";
        doubles::Note(Tag() + "::setString '" + m_text + "'");
    }
    const char* getString() override { return m_text.c_str(); }
    void setPosition(const CCPoint& position) override {
        CCNode::setPosition(position);
        char text[64];
        std::snprintf(text, sizeof text, "::setPosition %g,%g", position.x, position.y);
        doubles::Note(Tag() + text);
    }
    using CCNode::setPosition;
    void visit() override { doubles::Note(Tag() + "::visit"); }

private:
    explicit NotingLabel(int serial) : m_serial(serial) {}
    std::string Tag() const { return "label#" + std::to_string(m_serial); }
    int m_serial;
    std::string m_text;
};

// The application object the director reaches for its animation interval,
// its folders and its release.
class FixtureApplication : public CCApplication {
public:
    bool applicationDidFinishLaunching() override { return true; }
    void applicationDidEnterBackground() override {}
    void applicationWillEnterForeground() override {}
};

// Notes when a drain releases it.
class Sentinel : public CCObject {
public:
    explicit Sentinel(std::string name) : m_name(std::move(name)) {}
    ~Sentinel() override { doubles::Note(m_name + ".drained"); }
    static void Autorelease(const std::string& name) { (new Sentinel(name))->autorelease(); }

private:
    std::string m_name;
};

// The real texture decoder, noting what the director does to it in the
// stand-ins' record: "TexDecoder()", "TexDecoder::Start", "TexDecoder::update",
// "TexDecoder::RequestStop", "TexDecoder::Stop", "~TexDecoder".
class NotedTexDecoder : public TexDecoder {
public:
    NotedTexDecoder() { doubles::Note("TexDecoder()"); }
    ~NotedTexDecoder() override { doubles::Note("~TexDecoder"); }
    void update(float dt) override {
        doubles::Note("TexDecoder::update");
        TexDecoder::update(dt);
    }

    // Takes the decoder slot RegisterTextureServices filled.
    static void Register() {
        CCEngineService service;
        service.start = [](CCDirector*) -> CCObject* {
            NotedTexDecoder* decoder = new NotedTexDecoder();
            doubles::Note("TexDecoder::Start");
            decoder->Start();
            return decoder;
        };
        service.stop = [](CCObject* object) {
            doubles::Note("TexDecoder::RequestStop");
            static_cast<TexDecoder*>(object)->RequestStop();
        };
        service.end = [](CCObject* object) {
            if (!object) return;
            doubles::Note("TexDecoder::Stop");
            static_cast<TexDecoder*>(object)->Stop();
            object->release();
        };
        CCRegisterEngineService(kCCServiceTextureDecoder, service);
    }
};

// The real resource service, noting the stop and end the director gives it:
// "ResService::RequestStop", "ResService::Stop".
struct NotedResService {
    // Wraps the hooks ResService::RegisterWithDirector filled.
    static void Register() {
        CCEngineService service = CCGetEngineService(kCCServiceResources);
        s_stop = service.stop;
        s_end = service.end;
        service.stop = [](CCObject* object) {
            doubles::Note("ResService::RequestStop");
            s_stop(object);
        };
        service.end = [](CCObject* object) {
            doubles::Note("ResService::Stop");
            s_end(object);
        };
        CCRegisterEngineService(kCCServiceResources, service);
    }

    static inline void (*s_stop)(CCObject*) = nullptr;
    static inline void (*s_end)(CCObject*) = nullptr;
};

// The real csprite manager and caches, noting what the director does to
// them: "CCResCspriteManager()", "~CCResCspriteManager", the texture cache's
// "CCTextureCache::removeUnusedTextures" and
// "CCTextureCache::purgeSharedTextureCache", and the purges of the animation
// and sprite-frame caches (the manager's update is noted by the fixture's
// observer).
class NotedCspriteManager : public CCResCspriteManager {
public:
    NotedCspriteManager() { doubles::Note("CCResCspriteManager()"); }
    ~NotedCspriteManager() override { doubles::Note("~CCResCspriteManager"); }

    // Takes the slots RegisterSpriteServices filled, keeping their hooks.
    static void Register() {
        CCEngineService csprites = CCGetEngineService(kCCServiceCsprites);
        csprites.start = [](CCDirector*) -> CCObject* { return new NotedCspriteManager(); };
        CCRegisterEngineService(kCCServiceCsprites, csprites);
        CCEngineService textures = CCGetEngineService(kCCServiceTextures);
        s_purge = textures.purge;
        s_trim = textures.trim;
        textures.purge = [] {
            doubles::Note("CCTextureCache::purgeSharedTextureCache");
            s_purge();
        };
        textures.trim = [] {
            doubles::Note("CCTextureCache::removeUnusedTextures");
            s_trim();
        };
        CCRegisterEngineService(kCCServiceTextures, textures);

        CCEngineService animations = CCGetEngineService(kCCServiceAnimations);
        s_purgeAnimations = animations.purge;
        animations.purge = [] {
            doubles::Note("CCAnimationCache::purgeSharedAnimationCache");
            s_purgeAnimations();
        };
        CCRegisterEngineService(kCCServiceAnimations, animations);
        CCEngineService frames = CCGetEngineService(kCCServiceSpriteFrames);
        s_purgeFrames = frames.purge;
        frames.purge = [] {
            doubles::Note("CCSpriteFrameCache::purgeSharedSpriteFrameCache");
            s_purgeFrames();
        };
        CCRegisterEngineService(kCCServiceSpriteFrames, frames);
    }

private:
    static inline void (*s_purge)() = nullptr;
    static inline void (*s_trim)() = nullptr;
    static inline void (*s_purgeAnimations)() = nullptr;
    static inline void (*s_purgeFrames)() = nullptr;
};

class DirectorTest : public ::testing::Test {
protected:
    void SetUp() override {
        doubles::SetRecording(true);
        doubles::ClearRecord();
        // The services the client's launch registers: the real resource
        // service, texture and mesh layers, and the stand-ins of the rest.
        ResService::RegisterWithDirector();
        NotedResService::Register();
        RegisterTextureServices();
        NotedTexDecoder::Register();
        CCParticleDataManager::RegisterWithDirector();
        mesh::RegisterWithDirector();
        RegisterSpriteServices();
        NotedCspriteManager::Register();
        doubles::RegisterStandIns();
        NotingLabel::Serial() = 1;
        CCDirector::setStatsLabelMaker(&NotingLabel::Make);
        // The bitmap-font cache lives above the sprites: its place is noted.
        CCEngineService fonts;
        fonts.purge = [] { doubles::Note("CCLabelBMFont::purgeCachedData"); };
        fonts.trim = [] { doubles::Note("CCLabelBMFont::purgeCachedData"); };
        CCRegisterEngineService(kCCServiceBitmapFonts, fonts);
        // So does the water manager (its own suite checks that its purge
        // fills this place).
        CCEngineService water;
        water.end = [](CCObject*) { doubles::Note("CCWaterEffectManager::PurgeWaterEffectMgr"); };
        CCRegisterEngineService(kCCServiceWaterEffect, water);
    }
    void TearDown() override {
        if (director) Purge();
        CCPoolManager::purgePoolManager();
        CCClearEngineServices();
        CCTextureBase::setMakers(CCTextureBase::Makers());
        CCTextureBase::setCachedMaker(nullptr);
        CCSpriteBase::setMaker(nullptr);
        CCDirector::setStatsLabelMaker(nullptr);
        doubles::SetRecording(false);
    }

    CCDirector* Start() {
        director = CCDirector::sharedDirector();
        // The resource service and the action manager are the real ones and
        // keep no record: their places among the ticking services are noted
        // as they are called.
        director->getScheduler()->setUpdateObserver(
            [](CCObject* target, int, void*) {
                if (dynamic_cast<ResService*>(target)) doubles::Note("ResService::update");
                if (dynamic_cast<CCActionManager*>(target)) doubles::Note("CCActionManager::update");
                if (dynamic_cast<CCParticleDataManager*>(target)) doubles::Note("CCParticleDataManager::update");
                if (dynamic_cast<CCResCspriteManager*>(target)) doubles::Note("CCResCspriteManager::update");
            },
            nullptr);
        return director;
    }
    NotingView* AttachView() {
        NotingView* view = new NotingView();
        director->setOpenGLView(view);
        return view;
    }
    // One display tick, `seconds` after the previous one.
    void Tick(double seconds = 0.016) {
        clock.AdvanceSeconds(seconds);
        director->mainLoop();
    }
    // Ends the director; the next tick purges and destroys it.
    void Purge() {
        director->end();
        director->mainLoop();
        director = nullptr;
    }
    // The record from `mark` on, optionally only the entries containing one
    // of `keep`.
    static std::vector<std::string> Since(size_t mark, std::vector<std::string> keep = {}) {
        std::vector<std::string> out;
        const std::vector<std::string>& record = doubles::Record();
        for (size_t i = mark; i < record.size(); ++i) {
            bool kept = keep.empty();
            for (const std::string& k : keep) kept = kept || record[i].find(k) != std::string::npos;
            if (kept) out.push_back(record[i]);
        }
        return out;
    }
    static size_t Mark() { return doubles::Record().size(); }

    FixtureApplication application;
    FakeClock clock{1000, 0};
    CCDirector* director = nullptr;
};

}  // namespace test
}  // namespace kite
