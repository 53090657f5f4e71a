// kite_watershot: one water effect on a game scene, on a headless director,
// with the cells given added group by group; prints every cell's quarter
// codes after each group and can write the last frame.
//
//   kite_watershot [--data DIR] [--cells "X,Y;X,Y..."]... [--cell-size N] [--out FILE.png]
//
// DIR is a game root holding "res/water/lake.csprite" (the water animation)
// and "res/mask.csprite" (the 4 x 4 mask atlas), served by a loose-file pack
// as "/res". Without it the tool writes its own into a scratch folder: a
// one-frame water package and the mask atlas, packed by the kite_csprite
// beside this binary. After each --cells group it prints, for every cell in
// map order,
//
//   cell X,Y: codes A B C D
//
// (the quarters' neighbour codes, top-left, top-right, bottom-right,
// bottom-left), then ticks until the loads are delivered, draws a frame and
// ends with "ok cells=N draws=D" (D: the draws of the last frame), or
// "failed" and exit status 1, the reason on stderr and no picture written:
// among others a DIR without the two packages, or packages whose pictures
// did not load within 10 s. The view is 256 x 256 points; the water group
// is placed so that cell (0, 0) sits at the view's top-left.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpritesBlender.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCCspriteFormat.h"
#include "kite/textures/TextureServices.h"
#include "kite/water/CCWaterEffect.h"
#include "kite/water/CCWaterEffectManager.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_view.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"
#include "tools/water_pack.h"

using namespace kite;

namespace {

const int kView = 256;

const char kUsage[] =
    "usage: kite_watershot [--data DIR] [--cells \"X,Y;X,Y...\"]... [--cell-size N] [--out FILE.png]\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_watershot", why, kUsage); }

// "X,Y;X,Y..." (or "X, Y; X, Y"), empty items skipped; a cell's place is
// bounded so that its neighbours' places are numbers too.
bool ParseCells(const std::string& text, std::vector<std::pair<int, int>>* out) {
    for (const std::string& item : kite_tools::ListWords(text, ';')) {
        if (item.empty()) continue;
        const std::vector<std::string> xy = kite_tools::ListWords(item, ',');
        int x = 0, y = 0;
        if (xy.size() != 2 || !kite_tools::ParseInt(xy[0].c_str(), -1000000, 1000000, &x) ||
            !kite_tools::ParseInt(xy[1].c_str(), -1000000, 1000000, &y))
            return false;
        out->push_back({x, y});
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    std::string data, out;
    int cellSize = 64;
    std::vector<std::vector<std::pair<int, int>>> groups;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i]) ||
            (arg != "--data" && arg != "--out" && arg != "--cell-size" && arg != "--cells"))
            return Usage(kite_tools::Unexpected(argv[i]));
        const char* given = kite_tools::OptionValue(argc, argv, &i);
        if (!given) return Usage(arg + " needs a value");
        const std::string value = given;
        if (arg == "--data") {
            data = value;
        } else if (arg == "--out") {
            out = value;
        } else if (arg == "--cell-size") {
            if (!kite_tools::ParseInt(value.c_str(), 1, 4096, &cellSize))
                return Usage("--cell-size wants pixels from 1 to 4096, not '" + value + "'");
        } else {
            groups.emplace_back();
            if (!ParseCells(value, &groups.back()))
                return Usage("--cells wants \"X,Y;X,Y...\" (each from -1000000 to 1000000), not \"" + value + "\"");
        }
    }

    std::string scratch, why;
    if (!data.empty()) {
        // Packages the engine would refuse are said at once, rather than after
        // the 10 s the draw waits for their pictures.
        for (const std::string& package : {data + "/res/water/lake.csprite", data + "/res/mask.csprite"}) {
            std::string bytes;
            CspriteFile parsed;
            if (kite_tools::ReadInput(package, &bytes, &why) &&
                !ParseCspriteFile(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &parsed,
                                  package.c_str(), &why))
                why = package + " is refused: " + why;
            if (!why.empty()) {
                kite_tools::Failed("kite_watershot", why);
                std::printf("failed\n");
                return 1;
            }
        }
    } else {
        char pattern[] = "/tmp/kite-watershot-XXXXXX";
        if (!::mkdtemp(pattern)) {
            std::printf("failed\n");
            return 1;
        }
        scratch = data = pattern;
        if (!waterpack::WriteWaterPack(data, (std::filesystem::path(argv[0]).parent_path() / "kite_csprite").string())) {
            std::fprintf(stderr, "kite_watershot: cannot write the fixtures\n");
            std::filesystem::remove_all(scratch);
            std::printf("failed\n");
            return 1;
        }
    }

    GLContextConfig config;
    config.width = kView;
    config.height = kView;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &why);
    if (!context) {
        std::fprintf(stderr, "kite_watershot: no GL context: %s\n", why.c_str());
        std::printf("failed\n");
        return 1;
    }
    int status = 0;
    {
        test::FakeClock clock(1000, 0);
        ResService::RegisterWithDirector();
        RegisterTextureServices();
        RegisterSpriteServices();
        CCWaterEffectManager::RegisterWithDirector();
        CCDirector* director = CCDirector::sharedDirector();
        director->setOpenGLView(new test::SizedTestView(kView, kView));
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(data);
        service->SetGameTempRootPath(data + "/.cache");
        service->AddDevelopFilePack("/res", "loose");
        CCGameScene* scene = CCGameScene::create();
        director->runWithScene(scene);
        CCWaterEffectManager* mgr = CCWaterEffectManager::SharedWaterEffectMgr();
        mgr->InitWaterPath("/res/water", "/res/mask.csprite", cellSize, cellSize);
        mgr->UpdateSenceInfo(kView, kView);
        mgr->CreateWaterEffect(scene, "lake", 1.0f);
        CCWaterEffect* lake = mgr->GetWaterEffect(scene, "lake");
        CCRenderGroup* group = scene->ensureRenderGroup(CCWaterEffect::kRenderGroup);
        // The view's origin is its centre.
        group->setPosition(CCPoint(-kView / 2.0f, -kView / 2.0f));
        auto tick = [&] {
            clock.AdvanceMicros(16667);
            director->mainLoop();
        };
        tick();
        std::vector<std::pair<int, int>> all;
        for (const auto& cells : groups) {
            for (const auto& cell : cells) {
                if (lake->AddElement(cell.first, cell.second)) all.push_back(cell);
                else std::fprintf(stderr, "kite_watershot: cell %d,%d is there already\n", cell.first, cell.second);
            }
            std::vector<std::pair<int, int>> sorted = all;
            std::sort(sorted.begin(), sorted.end());
            for (const auto& cell : sorted) {
                const UnitElement* e = lake->GetElement(cell.first, cell.second);
                std::printf("cell %d,%d: codes %d %d %d %d\n", cell.first, cell.second,
                            CCWaterEffect::QuarterCode(e->shoreFlags, 0), CCWaterEffect::QuarterCode(e->shoreFlags, 1),
                            CCWaterEffect::QuarterCode(e->shoreFlags, 2), CCWaterEffect::QuarterCode(e->shoreFlags, 3));
            }
        }
        // Until every quarter has its frames and its mask, at most 10 s of
        // frames (the loads run on worker threads).
        bool ready = true;
        for (int i = 0; i < 2000; ++i) {
            ready = true;
            for (const auto& cell : all) {
                const UnitElement* e = lake->GetElement(cell.first, cell.second);
                for (int q = 0; q < 4; ++q)
                    ready = ready && !e->animations[q]->isLoading() && e->nodes[q]->GetSpriteMask()->getTexture() &&
                            e->nodes[q]->GetSpriteBG()->getTexture();
            }
            if (ready) break;
            usleep(5000);
            tick();
        }
        tick();  // the blenders copy the sprites' new data in their update
        const unsigned int before = g_uNumberOfDraws;
        tick();
        const unsigned int draws = g_uNumberOfDraws - before;
        if (!ready) {
            kite_tools::Failed("kite_watershot", "the water's pictures did not load from " + data +
                                                     " (res/water/lake.csprite, res/mask.csprite)");
            status = 1;
        } else if (!out.empty()) {
            RGBAImage image = CaptureFrame(kView, kView);
            if (!WritePNG(out, image, &why)) {
                std::fprintf(stderr, "kite_watershot: %s\n", why.c_str());
                status = 1;
            }
        }
        director->end();
        director->mainLoop();
        CCPoolManager::purgePoolManager();
        CCClearEngineServices();
        if (status == 0) std::printf("ok cells=%zu draws=%u\n", all.size(), draws);
        else std::printf("failed\n");
    }
    if (!scratch.empty()) std::filesystem::remove_all(scratch);
    return status;
}
