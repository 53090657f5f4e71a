// What the tile-map suites share: the maps kite_tmxgen wrote from the specs
// in tests/data/tilemaps, and a director on the 64 x 64 test view for the
// suites that make textures and nodes.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureBase.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/support/gl_scene_test.h"

namespace kite {
namespace test {

// data/NAME/NAME.tmx, or another file of that folder.
inline std::string TmxFixture(const std::string& name, const std::string& file = "") {
    return std::string(KITE_TMX_DATA) + "/" + name + "/" + (file.empty() ? name + ".tmx" : file);
}

class TilemapTest : public GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        director->setContentScaleFactor(1.0f);
        // What the sprite layer gives the core's atlas at launch: image files
        // through the texture cache (the tile-map atlas loads its sheet so).
        CCTextureBase::setCachedMaker(
            [](const char* path) -> CCTextureBase* { return CCTextureCache::sharedTextureCache()->addImage(path); });
    }
    void TearDown() override {
        GLSceneTest::TearDown();
        CCTextureBase::setCachedMaker(nullptr);
        CCTextureCache::purgeSharedTextureCache();
    }
};

}  // namespace test
}  // namespace kite
