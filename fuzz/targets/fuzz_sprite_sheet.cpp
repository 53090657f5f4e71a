// Sprite-sheet property lists from a pack: the sprite-frame cache's reader
// of the four sheet layouts (0: numbers, 1 and 2: rectangle texts, 3:
// texture rectangles with aliases), over a texture of its own.
// Seeds: a sheet of each layout, as the engine's tests write them, and
// hostile ones (huge rectangles, negative sizes, aliases naming aliases,
// an unknown format). The frames the cache then holds are shown by
// sprites for one frame of the stage.
#include <string>

#include "fuzz/fuzz_stage.h"
#include "fuzz/fuzz_target.h"
#include "kite/CCDirector.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCTexture2D.h"

namespace {

// Log observer that drops every message; it is installed once per process when the first input
// arrives.
void Quiet(int, const char*, void*) {}

// Property-list prologue up to the open root dict; kTail closes that dict and the plist.
const char kHead[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" \"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
    "<plist version=\"1.0\"><dict>";
const char kTail[] = "</dict></plist>\n";

// Builds a whole sheet: `frames` goes verbatim inside the frames dict, and the metadata gives the
// layout number and the texture file name, so Sheet(7, "<key>a.png</key><dict/>") is a sheet whose
// format key holds 7.
std::string Sheet(int format, const std::string& frames) {
    return std::string(kHead) + "<key>frames</key><dict>" + frames +
           "</dict><key>metadata</key><dict><key>format</key><integer>" + std::to_string(format) +
           "</integer><key>textureFileName</key><string>sheet.png</string></dict>" + kTail;
}

// One 4x4 RGBA texture, made on the first call and kept for the process; every input's sheet is
// added over this same texture.
kite::CCTexture2D* Texture() {
    static kite::CCTexture2D* texture = [] {
        // Static so the pixels outlive the initialiser; only the first byte is 255, and the other
        // 63 are zero.
        static const unsigned char pixels[4 * 4 * 4] = {255};
        auto* t = new kite::CCTexture2D();
        // Content size 4x4, so the seeds' ordinary rectangles, the largest being {{1,1},{3,2}} in
        // format 2, lie inside it.
        t->initWithData(pixels, kite::kCCTexture2DPixelFormat_RGBA8888, 4, 4, kite::CCSize(4, 4));
        return t;
    }();
    return texture;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    seeds.Add("format0", Sheet(0, "<key>a.png</key><dict><key>x</key><real>0</real><key>y</key><real>0</real>"
                                  "<key>width</key><real>2</real><key>height</key><real>2</real>"
                                  "<key>offsetX</key><real>0</real><key>offsetY</key><real>0</real>"
                                  "<key>originalWidth</key><integer>2</integer><key>originalHeight</key>"
                                  "<integer>2</integer></dict>"));
    seeds.Add("format1", Sheet(1, "<key>a.png</key><dict><key>frame</key><string>{{0,0},{2,2}}</string>"
                                  "<key>offset</key><string>{0,0}</string><key>sourceSize</key>"
                                  "<string>{2,2}</string></dict>"));
    seeds.Add("format2", Sheet(2, "<key>a.png</key><dict><key>frame</key><string>{{1,1},{3,2}}</string>"
                                  "<key>offset</key><string>{1,-1}</string><key>rotated</key><true/>"
                                  "<key>sourceSize</key><string>{4,4}</string></dict>"));
    // The aliases give a.png a second name, b.png, and also list a.png itself, its own name.
    seeds.Add("format3", Sheet(3, "<key>a.png</key><dict><key>textureRect</key><string>{{0,0},{2,2}}</string>"
                                  "<key>spriteSize</key><string>{2,2}</string><key>spriteOffset</key>"
                                  "<string>{0,0}</string><key>spriteSourceSize</key><string>{2,2}</string>"
                                  "<key>textureRotated</key><false/><key>aliases</key><array>"
                                  "<string>b.png</string><string>a.png</string></array></dict>"));
    // Rectangle and size texts out of range: infinities-scale numbers, a NaN, a negative size, an
    // unclosed brace and integers beyond 32 bits.
    seeds.Add("hostile", Sheet(2, "<key>h.png</key><dict><key>frame</key><string>{{-1e308,1e308},{-5,nan}}"
                                  "</string><key>offset</key><string>{</string><key>sourceSize</key>"
                                  "<string>{4294967296,-2147483649}</string></dict>"));
    seeds.Add("unknown-format", Sheet(7, "<key>a.png</key><dict/>"));
}

// Writes the input as the scratch plist, loads it into the shared cache, shows what it holds, then
// empties everything again.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        kite::CCSetLogObserver(&Quiet, nullptr);
        return true;
    }();
    (void)quiet;
    // With no headless stage there is no running scene to add sprites to, so the input is skipped.
    if (!kite::fuzz::HeadlessStage()) return 0;
    const std::string path =
        kite::fuzz::WriteScratchFile("sheet.plist", std::string(reinterpret_cast<const char*>(data), size));
    kite::CCSpriteFrameCache* cache = kite::CCSpriteFrameCache::sharedSpriteFrameCache();
    cache->addSpriteFramesWithFile(path.c_str(), Texture());
    kite::CCScene* scene = kite::CCDirector::sharedDirector()->getRunningScene();
    // The names the seeds use, b.png being the alias; any other name the input defines is loaded
    // but not shown.
    for (const char* name : {"a.png", "b.png", "h.png"}) {
        if (kite::CCSpriteFrame* frame = cache->spriteFrameByName(name)) {
            if (kite::CCSprite* sprite = kite::CCSprite::createWithSpriteFrame(frame)) scene->addChild(sprite);
        }
    }
    // One frame of the stage, so the sprites built from the parsed rectangles are drawn.
    kite::fuzz::StepFrame();
    // Sprites go before the frames and the drain comes last, so the next input starts with an
    // empty cache and an empty scene.
    scene->removeAllChildrenWithCleanup(true);
    cache->removeSpriteFrames();
    kite::fuzz::DrainAutorelease();
    return 0;
}
