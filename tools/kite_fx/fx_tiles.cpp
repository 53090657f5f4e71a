// Case "tiles NAME": one tile effect over a full-window checker, started
// after a first frame has put the scene on stage and lasting 1 s; per frame
// (with --trace) the bottom-left corner of the tile at the middle of the
// grid and of the one a quarter in:
//
//   F<frame> <i>,<j> <x> <y> <z>     floats with %.9g
//
// The random effects run after srand(1), so a run repeats.
//
// Case "orbit": a 160 × 160 square centred on the origin under
// CCOrbitCamera(1 s, radius 1, 0, angle Z 0, 180, angle X 0, 0); per frame
// (with --trace) the camera's eye:
//
//   F<frame> eye <x> <y> <z>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"
#include "kite/actions/CCActionCamera.h"
#include "kite/actions/CCActionTiledGrid.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/effects/CCGrid.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/textures/CCTexture2D.h"
#include "tools/kite_fx/fx_case.h"
#include "tools/kite_fx/fx_commands.h"
#include "tools/tool_usage.h"

namespace kite_fx {

const char kTilesUsage[] =
    "       kite_fx tiles shaky|shattered|shuffle|fadeout_tr|fadeout_bl|fadeout_up|fadeout_down|turnoff|\n"
    "                     waves|jump|split_rows|split_cols [--frames N] [--trace] [--out PNG]\n";
const char kOrbitUsage[] = "       kite_fx orbit [--frames N] [--trace] [--out PNG]\n";

namespace {

using namespace kite;

CCTextureBase* MakeTexture(const void* rgba, unsigned int wide, unsigned int high, const CCSize& content) {
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(rgba, kCCTexture2DPixelFormat_RGBA8888, wide, high, content);
    texture->autorelease();
    return texture;
}

// The effects at a size that shows on a 960 × 640 window (24 × 16 tiles),
// made by name once the director runs.
struct Effect {
    const char* name;
    CCTiledGrid3DAction* (*make)(const ccGridSize& tiles);
};

const Effect kEffects[] = {
    {"shaky", [](const ccGridSize& t) -> CCTiledGrid3DAction* { return CCShakyTiles3D::create(5, false, t, 1); }},
    {"shattered",
     [](const ccGridSize& t) -> CCTiledGrid3DAction* { return CCShatteredTiles3D::create(5, false, t, 1); }},
    {"shuffle", [](const ccGridSize& t) -> CCTiledGrid3DAction* { return CCShuffleTiles::create(3, t, 1); }},
    {"fadeout_tr", [](const ccGridSize& t) -> CCTiledGrid3DAction* { return CCFadeOutTRTiles::create(t, 1); }},
    {"fadeout_bl", [](const ccGridSize& t) -> CCTiledGrid3DAction* { return CCFadeOutBLTiles::create(t, 1); }},
    {"fadeout_up", [](const ccGridSize& t) -> CCTiledGrid3DAction* { return CCFadeOutUpTiles::create(t, 1); }},
    {"fadeout_down", [](const ccGridSize& t) -> CCTiledGrid3DAction* { return CCFadeOutDownTiles::create(t, 1); }},
    {"turnoff", [](const ccGridSize& t) -> CCTiledGrid3DAction* { return CCTurnOffTiles::create(t, 1); }},
    {"waves", [](const ccGridSize& t) -> CCTiledGrid3DAction* { return CCWavesTiles3D::create(4, 120, t, 1); }},
    {"jump", [](const ccGridSize& t) -> CCTiledGrid3DAction* { return CCJumpTiles3D::create(2, 30, t, 1); }},
    {"split_rows", [](const ccGridSize&) -> CCTiledGrid3DAction* { return CCSplitRows::create(9, 1); }},
    {"split_cols", [](const ccGridSize&) -> CCTiledGrid3DAction* { return CCSplitCols::create(9, 1); }},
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

// Starts the director with the grab texture maker; false (reported) without GL.
bool Begin(FxDirector& fx, const char* who) {
    std::string error;
    if (!fx.Start(&error)) {
        std::fprintf(stderr, "kite_fx %s: no GL context: %s\n", who, error.c_str());
        return false;
    }
    CCTextureBase::Makers makers;
    makers.fromData = &MakeTexture;
    CCTextureBase::setMakers(makers);
    return true;
}

int Finish(FxDirector& fx, CCNode* node, const CaseOptions& options, const char* who) {
    int status = 0;
    std::string error;
    if (!options.out.empty() && !fx.WriteFrame(options.out, &error)) {
        std::fprintf(stderr, "kite_fx %s: %s\n", who, error.c_str());
        status = 1;
    }
    node->stopAllActions();
    fx.End();
    CCTextureBase::setMakers(CCTextureBase::Makers());
    std::fflush(stdout);
    return status;
}

}  // namespace

int RunTiles(int argc, char** argv) {
    if (argc < 1 || kite_tools::LooksLikeOption(argv[0])) return BadArguments("tiles", "which effect?", kTilesUsage);
    const Effect* chosen = nullptr;
    for (const Effect& e : kEffects)
        if (!std::strcmp(argv[0], e.name)) chosen = &e;
    if (!chosen) return BadArguments("tiles", std::string("unknown effect '") + argv[0] + "'", kTilesUsage);
    CaseOptions options;
    std::string error;
    if (!ParseCaseOptions(argc - 1, argv + 1, &options, &error)) return BadArguments("tiles", error, kTilesUsage);
    FxDirector fx;
    if (!Begin(fx, "tiles")) return 1;
    srand(1);
    CCTiledGrid3DAction* effect = chosen->make(ccg(24, 16));
    // Held over the first frame, whose end drains the autorelease pool.
    effect->retain();
    CCScene* scene = CCScene::create();
    CCNode* layer = Checker(fx.director()->getWinSize());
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
        CCTiledGrid3D* grid = dynamic_cast<CCTiledGrid3D*>(layer->getGrid());
        if (!grid) continue;
        for (const ccGridSize& at : watched) {
            const ccVertex3F v = grid->tile(at).bl;
            std::printf("F%d %d,%d %.9g %.9g %.9g\n", frame, at.x, at.y, static_cast<double>(v.x),
                        static_cast<double>(v.y), static_cast<double>(v.z));
        }
    }
    return Finish(fx, layer, options, "tiles");
}

int RunOrbit(int argc, char** argv) {
    CaseOptions options;
    std::string error;
    if (!ParseCaseOptions(argc, argv, &options, &error)) return BadArguments("orbit", error, kOrbitUsage);
    FxDirector fx;
    if (!Begin(fx, "orbit")) return 1;
    CCScene* scene = CCScene::create();
    CCLayerColor* square = CCLayerColor::create(ccc4(250, 200, 20, 255), 160, 160);
    square->ignoreAnchorPointForPosition(false);
    square->setAnchorPoint(CCPoint(0.5f, 0.5f));
    square->setPosition(0, 0);
    // A blue left half shows the mirrored picture at the end.
    square->addChild(CCLayerColor::create(ccc4(40, 120, 250, 255), 80, 160));
    scene->addChild(square);
    fx.director()->runWithScene(scene);
    fx.Frame();
    square->runAction(CCOrbitCamera::create(1, 1, 0, 0, 180, 0, 0));
    for (int frame = 1; frame <= options.frames; ++frame) {
        fx.Frame();
        if (!options.trace) continue;
        float x, y, z;
        square->getCamera()->getEyeXYZ(&x, &y, &z);
        std::printf("F%d eye %.9g %.9g %.9g\n", frame, static_cast<double>(x), static_cast<double>(y),
                    static_cast<double>(z));
    }
    return Finish(fx, square, options, "orbit");
}

}  // namespace kite_fx
