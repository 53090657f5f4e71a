// The loaders' and timelines' suites: the reader's bundle in a scratch
// folder on a director with the suite's GL context (sprites, labels and
// particle systems need one), documents written from specs by the tree's own
// writer, a small sprite sheet ("ui.plist": frames "a.png" and "b.png",
// 4 x 4 each, on "ui.png"), and a clock that moves only when a test steps
// the director's scheduler.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCNodeLoader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "kite/CCScheduler.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/sprite_nodes/CCAnimationCache.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/kite/sprite_nodes/frame_cache_fixture.h"
#include "tests/support/gl_scene_test.h"
#include "tests/support/scratch_dir.h"
#include "tools/ccbi/ccbi_writer.h"

namespace kite {
namespace test {

using namespace kite::extension;

class CcbiSceneTest : public GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PlatformPaths::SetBundlePath(dir.path());
        library = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
        library->retain();
        dir.Write("ui.plist", Sheet(2, Entry2("a.png", "{{0,0},{4,4}}") + Entry2("b.png", "{{4,0},{4,4}}"), "ui.png"));
        dir.Write("ui.png", Png(8, 4));
        log.Clear();
    }
    void TearDown() override {
        if (scene) {
            scene->onExit();
            scene->cleanup();
            scene->release();
            scene = nullptr;
        }
        if (library) library->release();
        CCPoolManager::sharedPoolManager()->pop();
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        PlatformPaths::SetBundlePath("");
        GLSceneTest::TearDown();
    }

    static std::string Doc(const std::string& spec) {
        std::string out, error;
        EXPECT_TRUE(ccbi::WriteDocument(spec, &out, &error)) << error;
        return out;
    }
    void WriteDoc(const std::string& name, const std::string& spec) { dir.Write(name, Doc(spec)); }

    // Reads the spec's document in a container of `size`; the reader is
    // autoreleased.
    CCNode* Read(const std::string& spec, CCSize size = CCSize(480, 320), CCObject* owner = nullptr) {
        const std::string bytes = Doc(spec);
        auto* data = new CCData(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
        data->autorelease();
        reader = new CCBReader(library, nullptr, resolver);
        reader->autorelease();
        return reader->readNodeGraphFromData(data, owner, size);
    }
    // Reads the document into a running scene, so that its actions run when
    // the clock is stepped.
    CCNode* ReadRunning(const std::string& spec, CCSize size = CCSize(480, 320)) {
        CCNode* node = Read(spec, size);
        if (!node) return nullptr;
        if (!scene) {
            scene = CCScene::create();
            scene->retain();
            scene->onEnter();
            scene->onEnterTransitionDidFinish();
        }
        scene->addChild(node);
        return node;
    }
    // Moves the engine clock by `seconds` in frames of at most 1/60 s.
    void Step(float seconds, float frame = 1.0f / 60) {
        while (seconds > 1e-6f) {
            const float dt = seconds < frame ? seconds : frame;
            director->getScheduler()->update(dt);
            seconds -= dt;
        }
    }
    static CCBAnimationManager* ManagerOf(CCNode* root) {
        return dynamic_cast<CCBAnimationManager*>(root->getUserObject());
    }

    ScratchDir dir;
    CCNodeLoaderLibrary* library = nullptr;
    CCBSelectorResolver* resolver = nullptr;
    CCBReader* reader = nullptr;
    CCScene* scene = nullptr;
};

inline CCNode* ChildOf(CCNode* node, unsigned int i) {
    return static_cast<CCNode*>(node->getChildren()->objectAtIndex(i));
}

}  // namespace test
}  // namespace kite
