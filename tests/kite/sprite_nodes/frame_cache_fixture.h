// The caches' suites: a director on the suite's GL context, the bundle in a
// scratch folder (so "ui/icons.plist" is a file the test wrote there), and
// the sprite-frame, animation and texture caches let go after each case.
// Property lists are written as text by the helpers below.
#pragma once

#include <string>
#include <vector>

#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/sprite_nodes/CCAnimationCache.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/support/gl_scene_test.h"
#include "tests/support/scratch_dir.h"

namespace kite {
namespace test {

// A PNG of one grey.
inline std::string Png(uint32_t width, uint32_t height) {
    std::vector<uint8_t> rgba(size_t(width) * height * 4, 120);
    std::vector<uint8_t> png;
    EXPECT_TRUE(EncodePng(rgba.data(), width, height, true, &png));
    return std::string(png.begin(), png.end());
}

// A property list whose top dictionary holds `body` (keys and values as
// plist XML).
inline std::string Plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body + "</dict></plist>\n";
}
inline std::string Key(const std::string& key) { return "<key>" + key + "</key>"; }
inline std::string Str(const std::string& text) { return "<string>" + text + "</string>"; }
inline std::string Dict(const std::string& body) { return "<dict>" + body + "</dict>"; }
inline std::string Array(const std::vector<std::string>& texts) {
    std::string out = "<array>";
    for (const std::string& t : texts) out += Str(t);
    return out + "</array>";
}
// A sheet of the given layout; `frames` is the body of its "frames".
inline std::string Sheet(int format, const std::string& frames, const std::string& textureFileName = "") {
    std::string metadata = Key("format") + "<integer>" + std::to_string(format) + "</integer>";
    if (!textureFileName.empty()) metadata += Key("textureFileName") + Str(textureFileName);
    return Plist(Key("metadata") + Dict(metadata) + Key("frames") + Dict(frames));
}
// A format-2 entry of the given frame rect.
inline std::string Entry2(const std::string& name, const std::string& rect) {
    return Key(name) + Dict(Key("frame") + Str(rect) + Key("offset") + Str("{0,0}") + Key("sourceSize") + Str("{8,8}"));
}

inline void ExpectRect(const CCRect& r, float x, float y, float w, float h) {
    EXPECT_FLOAT_EQ(r.origin.x, x);
    EXPECT_FLOAT_EQ(r.origin.y, y);
    EXPECT_FLOAT_EQ(r.size.width, w);
    EXPECT_FLOAT_EQ(r.size.height, h);
}

class FrameCacheTest : public GLSceneTest {
protected:
    void SetUp() override {
        GLSceneTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        PlatformPaths::SetBundlePath(dir.path());
    }
    void TearDown() override {
        CCAnimationCache::purgeSharedAnimationCache();
        CCSpriteFrameCache::purgeSharedSpriteFrameCache();
        CCTextureCache::purgeSharedTextureCache();
        PlatformPaths::SetBundlePath("");
        GLSceneTest::TearDown();
    }
    static CCSpriteFrameCache* frames() { return CCSpriteFrameCache::sharedSpriteFrameCache(); }
    static CCAnimationCache* animations() { return CCAnimationCache::sharedAnimationCache(); }
    static CCTextureCache* textures() { return CCTextureCache::sharedTextureCache(); }

    ScratchDir dir;
};

}  // namespace test
}  // namespace kite
