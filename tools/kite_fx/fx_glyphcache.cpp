// Case "glyph_cache": glyph-cache labels on stage.
//
//   kite_fx glyph_cache [--frames N] [--trace] [--out PNG] [--dump-cache PNG]
//
// Labels in two fonts (DejaVu Sans 24, DejaVu Serif 20) and three colours
// (white, yellow, cyan), one stroked in red and one shadowed in blue, and a
// CJK label whose font's cache is made 32 x 32 (the manager's test seam) so
// that it cannot take the text and shows it through the system-font
// fallback. --dump-cache writes the cache texture of the first font
// (glyphs in its four channels; channel 0 is the alpha). The trace prints,
// per frame, each label's glyph quads (or "fallback").
#include <cstdio>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/label_nodes/CCLabelFTC.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/misc_nodes/CCFontCache.h"
#include "kite/textures/CCTextureAtlas.h"
#include "tools/kite_fx/fx_case.h"
#include "tools/kite_fx/fx_commands.h"

namespace kite_fx {

const char kGlyphCacheUsage[] =
    "       kite_fx glyph_cache [--frames N] [--trace] [--out PNG] [--dump-cache PNG]\n";

namespace {
using namespace kite;
const char* const kSans = "DejaVu Sans";
const char* const kSerif = "DejaVu Serif";
const char* const kCjk = "WenQuanYi Micro Hei";
}  // namespace

int RunGlyphCache(int argc, char** argv) {
    std::string dump;
    CaseOptions options;
    std::string error;
    if (!ParseCaseOptions(argc, argv, &options, &error, "--dump-cache", &dump))
        return BadArguments("glyph_cache", error, kGlyphCacheUsage);
    FxDirector fx;
    if (!fx.Start(&error)) {
        std::fprintf(stderr, "kite_fx glyph_cache: no GL context: %s\n", error.c_str());
        return 1;
    }
    CCScene* scene = CCScene::create();
    fx.director()->runWithScene(scene);
    fx.Frame();

    struct Shown {
        const char* name;
        CCLabelFTC* label;
    };
    std::vector<Shown> shown;
    auto add = [&](const char* name, const char* text, const char* font, float size, ccColor3B colour, float x,
                   float y) {
        CCLabelFTC* label = CCLabelFTC::create(text, font, size, 400);
        if (!label) return static_cast<CCLabelFTC*>(nullptr);
        label->setFontFillColor(colour);
        label->setAnchorPoint(ccp(0.5f, 0.5f));
        label->setPosition(ccp(x, y));
        scene->addChild(label);
        shown.push_back({name, label});
        return label;
    };
    const ccColor3B white = {255, 255, 255}, yellow = {255, 220, 0}, cyan = {0, 220, 255};
    add("sans_white", "Glyph cache: 0123456789", kSans, 24, white, 0, 240);
    add("serif_yellow", "The quick brown fox jumps", kSerif, 20, yellow, 0, 160);
    add("sans_cyan", "over the lazy dog!", kSans, 24, cyan, 0, 80);
    if (CCLabelFTC* stroked = add("stroked", "Stroked text", kSans, 24, white, 0, 0))
        stroked->enableStroke(ccColor3B{255, 0, 0}, 2);
    if (CCLabelFTC* shadowed = add("shadowed", "Shadowed text", kSerif, 20, yellow, 0, -80))
        shadowed->enableShadow(ccColor3B{0, 0, 255}, 3, 0.8f);
    // A cache too small for the text: the label shows it through its
    // system-font fallback.
    CCFontCacheManager::SetCacheSideForTesting(32);
    add("fallback", "\xE6\xBC\xA2\xE5\xAD\x97 fallback", kCjk, 24, cyan, 0, -160);
    CCFontCacheManager::SetCacheSideForTesting(1024);

    for (int frame = 1; frame <= options.frames; ++frame) {
        fx.Frame();
        if (!options.trace) continue;
        std::string line;
        for (const Shown& s : shown) {
            line += line.empty() ? "" : " ";
            line += s.name;
            line += s.label->getFallbackLabel()
                        ? std::string("=fallback")
                        : "=" + std::to_string(s.label->getTextureAtlas()->getTotalQuads());
        }
        std::printf("F%d %s\n", frame, line.c_str());
    }
    int status = 0;
    if (!options.out.empty() && !fx.WriteFrame(options.out, &error)) {
        std::fprintf(stderr, "kite_fx glyph_cache: %s\n", error.c_str());
        status = 1;
    }
    if (!dump.empty()) {
        CCFontCache* cache = CCFontCacheManager::SharedFontCacheManager()->GetFontCache(kSans, 24);
        if (!cache || !cache->saveToFile(dump.c_str())) {
            std::fprintf(stderr, "kite_fx glyph_cache: cannot write the cache to %s\n", dump.c_str());
            status = 1;
        }
    }
    scene->removeAllChildren();
    CCFontCacheManager::PurgeFontCacheManager();
    fx.End();
    std::fflush(stdout);
    return status;
}

}  // namespace kite_fx
