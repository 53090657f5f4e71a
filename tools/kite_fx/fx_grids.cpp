// Case "grids NAME": one grid effect over a full-window colour layer with a
// checker of cells and a red marker near its top-left corner, started after
// a first frame has put the scene on stage and lasting 1 s; per frame (with
// --trace) the vertex at the middle of the grid and the one a quarter in:
//
//   F<frame> <i>,<j> <x> <y> <z>     floats with %.9g
//
// The grab texture is made by CCTexture2D; the run ends with the effect's
// last frame left on the grid, as a finished effect leaves it.
#include <cstdio>
#include <cstring>
#include <string>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionGrid3D.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/effects/CCGrid.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/textures/CCTexture2D.h"
#include "tools/kite_fx/fx_case.h"
#include "tools/kite_fx/fx_commands.h"
#include "tools/tool_usage.h"

namespace kite_fx {

const char kGridsUsage[] =
    "       kite_fx grids waves3d|ripple3d|lens3d|liquid|waves|twirl|flipx3d|flipy3d|pageturn3d|shaky3d\n"
    "                     [--frames N] [--trace] [--out PNG]\n";

namespace {

using namespace kite;

CCTextureBase* MakeTexture(const void* rgba, unsigned int wide, unsigned int high, const CCSize& content) {
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(rgba, kCCTexture2DPixelFormat_RGBA8888, wide, high, content);
    texture->autorelease();
    return texture;
}

// The effects at a size that shows on a 960 × 640 window (24 × 16 cells),
// made by name once the director runs; `centre` is the window's.
struct Effect {
    const char* name;
    CCGrid3DAction* (*make)(const ccGridSize& cells, const CCPoint& centre);
};

const Effect kEffects[] = {
    {"waves3d", [](const ccGridSize& cells, const CCPoint&) -> CCGrid3DAction* {
         return CCWaves3D::create(4, 40, cells, 1);
     }},
    {"ripple3d", [](const ccGridSize& cells, const CCPoint& centre) -> CCGrid3DAction* {
         return CCRipple3D::create(centre, 300, 3, 60, cells, 1);
     }},
    {"lens3d", [](const ccGridSize& cells, const CCPoint& centre) -> CCGrid3DAction* {
         return CCLens3D::create(centre, 200, cells, 1);
     }},
    {"liquid", [](const ccGridSize& cells, const CCPoint&) -> CCGrid3DAction* {
         return CCLiquid::create(3, 20, cells, 1);
     }},
    {"waves", [](const ccGridSize& cells, const CCPoint&) -> CCGrid3DAction* {
         return CCWaves::create(3, 20, true, true, cells, 1);
     }},
    {"twirl", [](const ccGridSize& cells, const CCPoint& centre) -> CCGrid3DAction* {
         return CCTwirl::create(centre, 1, 2.5f, cells, 1);
     }},
    {"flipx3d", [](const ccGridSize&, const CCPoint&) -> CCGrid3DAction* { return CCFlipX3D::create(1); }},
    {"flipy3d", [](const ccGridSize&, const CCPoint&) -> CCGrid3DAction* { return CCFlipY3D::create(1); }},
    {"pageturn3d", [](const ccGridSize& cells, const CCPoint&) -> CCGrid3DAction* {
         return CCPageTurn3D::create(cells, 1);
     }},
    {"shaky3d", [](const ccGridSize& cells, const CCPoint&) -> CCGrid3DAction* {
         return CCShaky3D::create(5, false, cells, 1);
     }},
};

CCNode* Checker(const CCSize& win) {
    CCLayerColor* root = CCLayerColor::create(ccc4(230, 230, 230, 255), win.width, win.height);
    const float cell = 80;
    for (int i = 0; i * cell < win.width; ++i) {
        for (int j = 0; j * cell < win.height; ++j) {
            if ((i + j) % 2) continue;
            CCLayerColor* dark = CCLayerColor::create(ccc4(40, 60, 200, 255), cell, cell);
            dark->setPosition(i * cell, j * cell);
            root->addChild(dark);
        }
    }
    CCLayerColor* marker = CCLayerColor::create(ccc4(255, 0, 0, 255), 60, 60);
    marker->setPosition(20, win.height - 80);
    root->addChild(marker);
    return root;
}

}  // namespace

int RunGrids(int argc, char** argv) {
    if (argc < 1 || kite_tools::LooksLikeOption(argv[0])) return BadArguments("grids", "which effect?", kGridsUsage);
    const Effect* chosen = nullptr;
    for (const Effect& e : kEffects)
        if (!std::strcmp(argv[0], e.name)) chosen = &e;
    if (!chosen) return BadArguments("grids", std::string("unknown effect '") + argv[0] + "'", kGridsUsage);
    CaseOptions options;
    std::string error;
    if (!ParseCaseOptions(argc - 1, argv + 1, &options, &error)) return BadArguments("grids", error, kGridsUsage);
    FxDirector fx;
    if (!fx.Start(&error)) {
        std::fprintf(stderr, "kite_fx grids: no GL context: %s\n", error.c_str());
        return 1;
    }
    CCTextureBase::Makers makers;
    makers.fromData = &MakeTexture;
    CCTextureBase::setMakers(makers);

    const CCSize win = fx.director()->getWinSize();
    CCGrid3DAction* effect = chosen->make(ccg(24, 16), CCPoint(win.width / 2, win.height / 2));
    // Held over the first frame, whose end drains the autorelease pool.
    effect->retain();
    CCScene* scene = CCScene::create();
    CCNode* layer = Checker(win);
    scene->addChild(layer);
    fx.director()->runWithScene(scene);
    fx.Frame();
    layer->runAction(effect);
    effect->release();

    const ccGridSize size = effect->getGridSize();
    const ccGridSize watched[] = {ccg(size.x / 2, size.y / 2), ccg(size.x / 4, size.y / 4)};
    for (int frame = 1; frame <= options.frames; ++frame) {
        fx.Frame();
        if (!options.trace) continue;
        CCGrid3D* grid = dynamic_cast<CCGrid3D*>(layer->getGrid());
        if (!grid) continue;
        for (const ccGridSize& at : watched) {
            const ccVertex3F v = grid->vertex(at);
            std::printf("F%d %d,%d %.9g %.9g %.9g\n", frame, at.x, at.y, static_cast<double>(v.x),
                        static_cast<double>(v.y), static_cast<double>(v.z));
        }
    }
    int status = 0;
    if (!options.out.empty() && !fx.WriteFrame(options.out, &error)) {
        std::fprintf(stderr, "kite_fx grids: %s\n", error.c_str());
        status = 1;
    }
    layer->stopAllActions();
    fx.End();
    CCTextureBase::setMakers(CCTextureBase::Makers());
    std::fflush(stdout);
    return status;
}

}  // namespace kite_fx
