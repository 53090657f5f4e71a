// The water effect and its manager on a running director: a game scene, the
// real resource service over loose files, the texture and sprite layers, and
// an engine clock that moves only when a test ticks. The water animations
// "lake" (repeating) and "once" (played once) have four frames of 100 ms,
// frame i at the 32 x 32 quadrant i of their texture, so the frame a quarter
// shows is read off its water sprite; the mask atlas is the 4 x 4 atlas
// tools/water_mask.py writes.
//
// What a quarter shows is read back from its nodes (the mask rectangle its
// mask sprite holds, turned back into a code), so the neighbour bookkeeping
// is checked through what would be drawn. The fault cases end a scene that
// still has water and then drive the manager: ASan catches any node or
// animation reached after it was freed.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/actions/sprite/CCResSpriteAnimate.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCObjectCount.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpritesBlender.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/TextureServices.h"
#include "kite/water/CCWaterEffect.h"
#include "kite/water/CCWaterEffectManager.h"
#include "tests/support/fake_clock.h"
#include "tests/support/gl_test.h"
#include "tests/support/log_capture.h"
#include "tests/support/scratch_dir.h"
#include "tests/support/test_view.h"
#include "tools/water_pack.h"

namespace kite {
namespace {

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

using Codes = std::vector<int>;

class WaterTest : public test::GLTest {
protected:
    void SetUp() override {
        test::GLTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        CCClearEngineServices();
        ResService::RegisterWithDirector();
        RegisterTextureServices();
        RegisterSpriteServices();
        CCWaterEffectManager::RegisterWithDirector();
        dir.Write("game/res/water/lake.csprite", FileBytes(KITE_WATER_DATA "/water/lake.csprite"));
        dir.Write("game/res/water/once.csprite", FileBytes(KITE_WATER_DATA "/water/once.csprite"));
        dir.Write("game/res/mask.csprite", FileBytes(KITE_WATER_DATA "/mask.csprite"));
        director = CCDirector::sharedDirector();
        director->setOpenGLView(new test::SizedTestView(kWidth, kHeight));
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(dir / "game");
        service->SetGameTempRootPath(dir / "cache");
        service->AddDevelopFilePack("/res", "loose");
        scene = CCGameScene::create();
        director->runWithScene(scene);
        mgr = CCWaterEffectManager::SharedWaterEffectMgr();
        mgr->InitWaterPath("/res/water", "/res/mask.csprite", 256, 256);
        mgr->UpdateSenceInfo(4096, 2048);
        Tick();
    }
    void TearDown() override {
        if (director) {
            director->end();
            director->mainLoop();
            director = nullptr;
        }
        CCPoolManager::purgePoolManager();
        CCClearEngineServices();
    }

    void Tick(double seconds = 0.016) {
        clock.AdvanceMicros(static_cast<int64_t>(seconds * 1e6 + 0.5));
        director->mainLoop();
    }
    // Ticks until every quarter of the effect has its water frames and its
    // mask texture; a generous bound (half a minute of 1 ms naps, a loaded
    // machine under the sanitizers being slow to load) guards against a hang.
    bool Delivered(CCWaterEffect* effect, std::vector<std::pair<int, int>> cells) {
        for (int i = 0; i < 30000; ++i) {
            bool all = true;
            for (auto& cell : cells) {
                UnitElement* e = effect->GetElement(cell.first, cell.second);
                for (int q = 0; e && q < 4; ++q)
                    all = all && !e->animations[q]->isLoading() && e->nodes[q]->GetSpriteMask()->getTexture() &&
                          e->nodes[q]->GetSpriteBG()->getTexture();
            }
            if (all) return true;
            usleep(1000);
            Tick();
        }
        return false;
    }
    CCWaterEffect* Lake() {
        if (!mgr->IsExistWaterEffect(scene, "lake")) {
            EXPECT_TRUE(mgr->CreateWaterEffect(scene, "lake", 0.7f));
        }
        return mgr->GetWaterEffect(scene, "lake");
    }
    // The code each quarter's mask sprite shows, from its mask rectangle.
    static Codes Shown(const UnitElement* e) {
        Codes codes;
        for (CCSpritesBlender* node : e->nodes) {
            const ccV3F_C4B_T2F_Quad* quad = node->GetSpriteMask()->getMaskQuadPtr();
            const int column = static_cast<int>(std::lround((quad->tl.texCoords.u - 0.005f) / 0.25f));
            const int row = static_cast<int>(std::lround((quad->tl.texCoords.v - 0.005f) / 0.25f));
            codes.push_back(row * 4 + column);
        }
        return codes;
    }
    // The frame a water sprite shows: 0..3 by its quadrant, -1 with none.
    static int Frame(CCSprite* water) {
        if (!water->getTexture()) return -1;
        const CCRect& r = water->getTextureRect();
        return (r.origin.y >= 32 ? 2 : 0) + (r.origin.x >= 32 ? 1 : 0);
    }

    test::ScratchDir dir;
    test::FakeClock clock{1000, 0};
    test::LogCapture log;
    CCDirector* director = nullptr;
    CCGameScene* scene = nullptr;
    CCWaterEffectManager* mgr = nullptr;
};

TEST_F(WaterTest, QuarterCodesFollowTheNeighbours) {
    struct Step {
        const char* what;
        bool add;
        int x, y;
        // Cells to check after the step, with their shore bits and codes.
        struct Cell {
            int x, y;
            unsigned int shore;
            Codes codes;
        };
        std::vector<Cell> cells;
    };
    const std::vector<Step> steps = {
        {"a lone cell", true, 5, 5, {{5, 5, 255, {1, 2, 8, 4}}}},
        {"a cell to its right", true, 6, 5, {{5, 5, 127, {1, 3, 12, 4}}, {6, 5, 254, {3, 2, 8, 12}}}},
        {"the right cell removed", false, 6, 5, {{5, 5, 255, {1, 2, 8, 4}}}},
    };
    CCWaterEffect* lake = Lake();
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        EXPECT_TRUE(step.add ? lake->AddElement(step.x, step.y) : lake->DelElement(step.x, step.y));
        for (const Step::Cell& cell : step.cells) {
            UnitElement* e = lake->GetElement(cell.x, cell.y);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->shoreFlags, cell.shore) << cell.x << "," << cell.y;
            EXPECT_EQ(Shown(e), cell.codes) << cell.x << "," << cell.y;
        }
    }
    EXPECT_FALSE(lake->IsExistElement(6, 5));
    EXPECT_EQ(lake->GetElementCount(), 1u);
}

TEST_F(WaterTest, ALakeJoinsItsCellsAndHolesOpenShores) {
    CCWaterEffect* lake = Lake();
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_TRUE(mgr->AddWaterElement(scene, "lake", 10 + x, 20 + y));
    // Every cell's bits say exactly which neighbours are missing.
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 3; ++x) {
            const UnitElement* e = lake->GetElement(10 + x, 20 + y);
            const bool left = x == 0, right = x == 2, above = y == 0, below = y == 2;
            unsigned int want = (left ? 1u : 0) | (above ? 2u : 0) | (left || above ? 4u : 0) |
                                (right || above ? 8u : 0) | (left || below ? 16u : 0) |
                                (right || below ? 32u : 0) | (below ? 64u : 0) | (right ? 128u : 0);
            EXPECT_EQ(e->shoreFlags, want) << x << "," << y;
        }
    }
    EXPECT_EQ(Shown(lake->GetElement(11, 21)), (Codes{15, 15, 15, 15})) << "the centre is all water";
    EXPECT_EQ(Shown(lake->GetElement(10, 20)), (Codes{1, 3, 15, 5})) << "the top-left corner";

    // The centre removed: its eight neighbours get the opposite bits back.
    EXPECT_TRUE(mgr->DelWaterElement(scene, "lake", 11, 21));
    EXPECT_EQ(lake->GetElement(10, 21)->shoreFlags, 1u | 4u | 16u | 128u) << "the left cell sees the hole on its right";
    EXPECT_EQ(lake->GetElement(10, 20)->shoreFlags, 1u | 2u | 4u | 8u | 16u | 32u);
    EXPECT_EQ(Shown(lake->GetElement(11, 20)), (Codes{3, 3, 12, 12})) << "the top middle over the hole";
}

TEST_F(WaterTest, MaskTable) {
    struct Case {
        int a, b, c, d;
        RealRect want;
    };
    const Case cases[] = {
        {1, 1, 1, 1, {0.755f, 0.755f, 0.995f, 0.995f}},
        {0, 1, 1, 0, {0.505f, 0.255f, 0.745f, 0.495f}},
        {0, 0, 0, 0, {0.005f, 0.005f, 0.245f, 0.245f}},
        {2, 0, 0, 0, {0.75f, 0.75f, 1.0f, 1.0f}},   // code 16: out of the table
        {0, 0, 0, -1, {0.75f, 0.75f, 1.0f, 1.0f}},  // code -1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.a << c.b << c.c << c.d);
        const RealRect& r = mgr->GetMaskUV(c.a, c.b, c.c, c.d);
        EXPECT_FLOAT_EQ(r.left, c.want.left);
        EXPECT_FLOAT_EQ(r.top, c.want.top);
        EXPECT_FLOAT_EQ(r.right, c.want.right);
        EXPECT_FLOAT_EQ(r.bottom, c.want.bottom);
    }
    // An existing code keeps its rectangle; a new one is added.
    mgr->AddMaskTex(1, 1, 1, 1, RealRect(0, 0, 1, 1));
    EXPECT_FLOAT_EQ(mgr->GetMaskUV(1, 1, 1, 1).left, 0.755f);
    mgr->AddMaskTex(2, 0, 0, 0, RealRect(0.1f, 0.2f, 0.3f, 0.4f));
    EXPECT_FLOAT_EQ(mgr->GetMaskUV(2, 0, 0, 0).top, 0.2f);
    EXPECT_FLOAT_EQ(mgr->GetMaskUV(3, 0, 0, 0).top, 0.75f) << "the fallback itself is untouched";
}

TEST_F(WaterTest, QuartersSitInGroup32AtTheirCornersOfTheCell) {
    CCWaterEffect* lake = Lake();
    EXPECT_EQ(lake->GetQuarterWidth(), 128);
    EXPECT_EQ(lake->GetQuarterHeight(), 128);
    EXPECT_EQ(lake->GetAnimPath(), "/res/water/lake.csprite");
    ASSERT_TRUE(lake->AddElement(5, 5));
    const UnitElement* e = lake->GetElement(5, 5);
    const CCPoint want[4] = {{1344, 704}, {1472, 704}, {1472, 576}, {1344, 576}};
    CCRenderGroup* group = scene->getRenderGroup(CCWaterEffect::kRenderGroup);
    ASSERT_NE(group, nullptr);
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        CCSpritesBlender* node = e->nodes[q];
        EXPECT_EQ(node->getPosition().x, want[q].x);
        EXPECT_EQ(node->getPosition().y, want[q].y);
        EXPECT_EQ(node->getParent(), group);
        EXPECT_EQ(node->getZOrder(), 0);
        EXPECT_EQ(node->getTag(), 0);
        CCSprite* water = node->GetSpriteBG();
        EXPECT_EQ(water->getOpacity(), 178) << "0.7 x 255 = 178.5, truncated";
    }
}

TEST_F(WaterTest, ConfigurationOfPathsAndSizes) {
    struct Case {
        const char* folder;
        const char* stored;
    };
    const Case cases[] = {{"water", "water/"}, {"water/", "water/"}, {"water\\", "water\\"}, {"", ""}};
    for (const Case& c : cases) {
        mgr->InitWaterPath(c.folder, "mask", 256, 256);
        EXPECT_EQ(mgr->GetWaterPath(), c.stored) << c.folder;
    }
    mgr->InitWaterPath("w", "/res/mask.csprite", 40, 70);
    ASSERT_TRUE(mgr->CreateWaterEffect(scene, "small", 1.0f));
    CCWaterEffect* small = mgr->GetWaterEffect(scene, "small");
    EXPECT_EQ(small->GetQuarterWidth(), 32) << "40 / 2 = 20, raised to 32";
    EXPECT_EQ(small->GetQuarterHeight(), 35);
    EXPECT_EQ(small->GetAnimPath(), "w/small.csprite");
    EXPECT_EQ(mgr->GetMaskTex(), "/res/mask.csprite");
}

TEST_F(WaterTest, MissingAndDuplicateEffectsAndCellsAnswerFalse) {
    CCWaterEffect* lake = Lake();
    ASSERT_TRUE(lake->AddElement(1, 1));
    EXPECT_FALSE(mgr->CreateWaterEffect(scene, "lake", 0.2f)) << "a duplicate name";
    EXPECT_EQ(mgr->GetWaterEffect(scene, "lake"), lake) << "the first effect is kept";
    EXPECT_FLOAT_EQ(lake->GetAlpha(), 0.7f);
    EXPECT_FALSE(lake->AddElement(1, 1)) << "a duplicate cell";
    EXPECT_FALSE(lake->DelElement(2, 2)) << "a missing cell";
    EXPECT_EQ(lake->GetElement(2, 2), nullptr);

    CCGameScene* other = CCGameScene::create();
    for (CCGameScene* s : {scene, other}) {
        SCOPED_TRACE(s == scene ? "missing name" : "scene without water");
        EXPECT_EQ(mgr->GetWaterEffect(s, "sea"), nullptr);
        EXPECT_FALSE(mgr->IsExistWaterEffect(s, "sea"));
        EXPECT_FALSE(mgr->AddWaterElement(s, "sea", 1, 1));
        EXPECT_FALSE(mgr->DelWaterElement(s, "sea", 1, 1));
        EXPECT_FALSE(mgr->IsExistWaterElement(s, "sea", 1, 1));
        EXPECT_FALSE(mgr->ResetWaterAlpha(s, "sea", 0.5f));
        EXPECT_FALSE(mgr->SetWaterSpeedRadio(s, "sea", 2.0f));
        EXPECT_EQ(mgr->GetWaterSpeedRatio(s, "sea"), 0.0f);
        EXPECT_FALSE(mgr->DelWaterEffect(s, "sea"));
    }
    mgr->DelSceneWaterEffect(other);
    EXPECT_TRUE(mgr->IsExistWaterElement(scene, "lake", 1, 1)) << "nothing else changed";
    EXPECT_TRUE(mgr->DelWaterEffect(scene, "lake"));
    EXPECT_EQ(scene->getRenderGroup(CCWaterEffect::kRenderGroup)->getChildrenCount(), 0u)
        << "the effect took its quarters with it";
}

TEST_F(WaterTest, AlphaAndSpeedReachEveryQuarter) {
    CCWaterEffect* lake = Lake();
    ASSERT_TRUE(lake->AddElement(0, 0));
    ASSERT_TRUE(lake->AddElement(1, 0));
    auto waters = [&] {
        std::vector<CCSprite*> all;
        for (auto cell : {std::make_pair(0, 0), std::make_pair(1, 0)})
            for (CCSpritesBlender* node : lake->GetElement(cell.first, cell.second)->nodes)
                all.push_back(node->GetSpriteBG());
        return all;
    };
    for (CCSprite* water : waters()) water->setOpacity(7);
    EXPECT_TRUE(mgr->ResetWaterAlpha(scene, "lake", 0.7f + 0.0000004f));
    for (CCSprite* water : waters()) EXPECT_EQ(water->getOpacity(), 7) << "within 0.000001: nothing written";
    EXPECT_TRUE(mgr->ResetWaterAlpha(scene, "lake", 0.5f));
    for (CCSprite* water : waters()) EXPECT_EQ(water->getOpacity(), 127);

    EXPECT_TRUE(mgr->SetWaterSpeedRadio(scene, "lake", -1.0f));
    EXPECT_EQ(mgr->GetWaterSpeedRatio(scene, "lake"), 0.0f);
    for (int x : {0, 1})
        for (CCResSpriteAnimate* animation : lake->GetElement(x, 0)->animations)
            EXPECT_EQ(animation->getSpeedUpRatio(), 0.0f);
    ASSERT_TRUE(lake->AddElement(2, 0));
    EXPECT_EQ(lake->GetElement(2, 0)->animations[0]->getSpeedUpRatio(), 0.0f) << "a new cell takes the ratio";
    EXPECT_EQ(lake->GetElement(2, 0)->nodes[0]->GetSpriteBG()->getOpacity(), 127) << "and the alpha";
}

// A script's alpha outside 0..1 is clamped to the byte's range, on new
// cells and on a reset alike.
TEST_F(WaterTest, AlphaOutsideItsRangeIsClamped) {
    const struct {
        float alpha;
        int opacity;
    } cases[] = {{3.0f, 255}, {-2.0f, 0}, {1e30f, 255}, {1.0f, 255}};
    CCWaterEffect* lake = Lake();
    ASSERT_TRUE(lake->AddElement(0, 0));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.alpha);
        EXPECT_TRUE(mgr->ResetWaterAlpha(scene, "lake", c.alpha));
        EXPECT_EQ(lake->GetElement(0, 0)->nodes[0]->GetSpriteBG()->getOpacity(), c.opacity);
    }
    ASSERT_TRUE(mgr->CreateWaterEffect(scene, "bright", 5.0f));
    CCWaterEffect* bright = mgr->GetWaterEffect(scene, "bright");
    ASSERT_TRUE(bright->AddElement(0, 0));
    EXPECT_EQ(bright->GetElement(0, 0)->nodes[3]->GetSpriteBG()->getOpacity(), 255);
}

TEST_F(WaterTest, CellsMadeAtDifferentTimesShowTheSameFrame) {
    CCWaterEffect* lake = Lake();
    ASSERT_TRUE(lake->AddElement(0, 0));
    for (int i = 0; i < 7; ++i) Tick(0.037);  // not a whole frame of the animation
    ASSERT_TRUE(lake->AddElement(3, 0));
    ASSERT_TRUE(Delivered(lake, {{0, 0}, {3, 0}}));
    std::vector<int> seen;
    for (int i = 0; i < 12; ++i) {
        Tick(0.05);
        const int first = Frame(lake->GetElement(0, 0)->nodes[0]->GetSpriteBG());
        seen.push_back(first);
        for (int x : {0, 3})
            for (CCSpritesBlender* node : lake->GetElement(x, 0)->nodes)
                EXPECT_EQ(Frame(node->GetSpriteBG()), first) << "cell " << x << " tick " << i;
    }
    EXPECT_NE(std::count(seen.begin(), seen.end(), seen.front()), static_cast<long>(seen.size()))
        << "the water moves";
}

// A game scene with water replaced with cleanup and freed: the manager has
// let its effects go with it, so nothing later reaches the freed nodes.
TEST_F(WaterTest, ASceneThatEndsTakesItsWaterWithIt) {
    CCWaterEffect* lake = Lake();
    ASSERT_TRUE(lake->AddElement(4, 4));
    ASSERT_TRUE(lake->AddElement(5, 4));
    ASSERT_TRUE(Delivered(lake, {{4, 4}, {5, 4}}));
    CCGameScene* old = scene;
    scene = CCGameScene::create();
    director->replaceScene(scene);
    Tick();
    Tick();  // the old scene is released and freed

    EXPECT_FALSE(mgr->IsExistWaterEffect(old, "lake")) << "a new scene at the old address finds no water";
    EXPECT_FALSE(mgr->DelWaterElement(old, "lake", 4, 4));
    EXPECT_FALSE(mgr->IsExistWaterEffect(scene, "lake"));
    ASSERT_TRUE(mgr->CreateWaterEffect(scene, "lake", 1.0f));
    ASSERT_TRUE(mgr->AddWaterElement(scene, "lake", 4, 4));
    Tick();
    mgr->Clear();
    EXPECT_EQ(scene->getRenderGroup(CCWaterEffect::kRenderGroup)->getChildrenCount(), 0u);
    ASSERT_TRUE(mgr->CreateWaterEffect(scene, "lake", 1.0f));
    ASSERT_TRUE(mgr->AddWaterElement(scene, "lake", 4, 4));
    CCWaterEffectManager::PurgeWaterEffectMgr();
    EXPECT_EQ(scene->getRenderGroup(CCWaterEffect::kRenderGroup)->getChildrenCount(), 0u);
    mgr = CCWaterEffectManager::SharedWaterEffectMgr();
    EXPECT_FALSE(mgr->IsExistWaterEffect(scene, "lake")) << "a fresh manager";
}

// A map clears and redraws its water cells as the view moves and as its
// scene comes and goes: each removed cell's water sprites and animations go
// with it, so the live objects after a round of adding and removing stay
// where the first round left them (caches filled).
TEST_F(WaterTest, RemovedCellsLeaveNothingAlive) {
    CCWaterEffect* lake = Lake();
    unsigned int afterFirst = 0;
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        ASSERT_TRUE(lake->AddElement(2, 2));
        ASSERT_TRUE(lake->AddElement(3, 2));
        ASSERT_TRUE(Delivered(lake, {{2, 2}, {3, 2}}));
        Tick();
        ASSERT_TRUE(mgr->DelWaterElement(scene, "lake", 2, 2));
        ASSERT_TRUE(mgr->DelWaterElement(scene, "lake", 3, 2));
        Tick();  // the frame's pool drains
        const unsigned int live = CCLiveObjectCount();
        if (round == 0) afterFirst = live;
        EXPECT_EQ(live, afterFirst) << "objects left by removed cells";
    }
}

TEST_F(WaterTest, TheDirectorsEndPurgesTheManagerAfterTheScenesGo) {
    CCWaterEffect* lake = Lake();
    ASSERT_TRUE(lake->AddElement(4, 4));
    director->end();
    director->mainLoop();
    director = nullptr;
    // The purge ran in the director's water slot; a new manager is empty.
    mgr = CCWaterEffectManager::SharedWaterEffectMgr();
    EXPECT_FALSE(mgr->IsExistWaterEffect(scene, "lake"));
    CCWaterEffectManager::PurgeWaterEffectMgr();
}

TEST_F(WaterTest, SpeedAfterAPlayOnceAnimationEnded) {
    ASSERT_TRUE(mgr->CreateWaterEffect(scene, "once", 1.0f));
    CCWaterEffect* once = mgr->GetWaterEffect(scene, "once");
    ASSERT_TRUE(once->AddElement(0, 0));
    ASSERT_TRUE(Delivered(once, {{0, 0}}));
    for (int i = 0; i < 60; ++i) Tick(0.05);
    CCSprite* water = once->GetElement(0, 0)->nodes[0]->GetSpriteBG();
    EXPECT_EQ(water->numberOfRunningActions(), 0u) << "the action manager let the animation go";
    EXPECT_TRUE(mgr->SetWaterSpeedRadio(scene, "once", 2.0f));
    EXPECT_EQ(once->GetElement(0, 0)->animations[3]->getSpeedUpRatio(), 2.0f);
    EXPECT_TRUE(mgr->DelWaterElement(scene, "once", 0, 0));
}

TEST_F(WaterTest, MissingFilesLeaveEmptyQuarters) {
    mgr->InitWaterPath("/res/nowhere", "/res/nomask.csprite", 256, 256);
    ASSERT_TRUE(mgr->CreateWaterEffect(scene, "gone", 1.0f));
    ASSERT_TRUE(mgr->AddWaterElement(scene, "gone", 2, 2));
    ASSERT_TRUE(mgr->AddWaterElement(scene, "gone", 2, 3));
    for (int i = 0; i < 30; ++i) {
        usleep(1000);
        Tick(0.05);
    }
    EXPECT_TRUE(mgr->IsExistWaterElement(scene, "gone", 2, 3));
    EXPECT_TRUE(mgr->DelWaterElement(scene, "gone", 2, 2));
    EXPECT_EQ(mgr->GetWaterEffect(scene, "gone")->GetElement(2, 3)->shoreFlags, 255u);
}

// Pictures: cells of 64 points (quarters of 32) over the 64 x 64 view, the
// water group shrunk so a 3 x 3 lake fits, drawn after the csprite loads
// have been delivered. Each quarter shows its frame's colour only in the
// corners of its mask tile that hold water, so a wrong tile or a quarter in
// the wrong corner shows as a misplaced block.
class WaterGolden : public WaterTest {
protected:
    void Draw(const std::vector<std::pair<int, int>>& cells, const char* golden) {
        mgr->InitWaterPath("/res/water", "/res/mask.csprite", 64, 64);
        mgr->UpdateSenceInfo(192, 192);
        ASSERT_TRUE(mgr->CreateWaterEffect(scene, "lake", 1.0f));
        CCWaterEffect* lake = mgr->GetWaterEffect(scene, "lake");
        for (auto& cell : cells) ASSERT_TRUE(lake->AddElement(cell.first, cell.second));
        // The view's origin is its centre: the map's 192 points go to 64.
        CCRenderGroup* group = scene->getRenderGroup(CCWaterEffect::kRenderGroup);
        group->setScale(1.0f / 3);
        group->setPosition(CCPoint(-32, -32));
        ASSERT_TRUE(Delivered(lake, cells));
        // How many frames the loads take depends on the machine's load; start
        // every quarter's animation over so the frame shown does not.
        for (auto& cell : cells)
            for (CCResSpriteAnimate* animation : lake->GetElement(cell.first, cell.second)->animations)
                animation->setElapsed(0.0);
        Tick();
        EXPECT_MATCHES_GOLDEN(Capture(), golden);
    }
};

TEST_F(WaterGolden, LoneCell) { Draw({{1, 1}}, "WaterGolden.LoneCell"); }

TEST_F(WaterGolden, Pair) { Draw({{0, 1}, {1, 1}}, "WaterGolden.Pair"); }

TEST_F(WaterGolden, LakeWithoutItsCentre) {
    Draw({{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}}, "WaterGolden.LakeWithoutItsCentre");
}

// The sheet kite_watershot and the water benchmark draw with (written by
// tools/water_pack.h, one blue water frame) at full size: a ring of eight
// cells of 64 points round a missing centre, quarters of 32 pixels, drawn a
// view of 64 x 64 at a time and put together. Inside the ring every pixel is
// the water's, opaque, also where two quarters meet: a mask rectangle that
// filters in a texel of the next atlas cell shows there as a 1-pixel seam.
// Outside it and in the hole nothing is drawn, not even a faint edge.
TEST_F(WaterTest, ToolSheetDrawsARingWithoutSeams) {
    ASSERT_TRUE(waterpack::WriteWaterPack(dir / "game", KITE_CSPRITE_TOOL));
    const std::vector<std::pair<int, int>> ring = {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {2, 1}, {0, 2}, {1, 2}, {2, 2}};
    mgr->InitWaterPath("/res/water", "/res/mask.csprite", 64, 64);
    mgr->UpdateSenceInfo(192, 192);
    ASSERT_TRUE(mgr->CreateWaterEffect(scene, "lake", 1.0f));
    CCWaterEffect* lake = mgr->GetWaterEffect(scene, "lake");
    for (auto& cell : ring) ASSERT_TRUE(lake->AddElement(cell.first, cell.second));
    ASSERT_TRUE(Delivered(lake, ring));
    Tick();

    const int side = 192;
    RGBAImage picture;
    picture.width = picture.height = side;
    picture.pixels.resize(size_t(side) * side * 4);
    CCRenderGroup* group = scene->getRenderGroup(CCWaterEffect::kRenderGroup);
    for (int top = 0; top < side; top += kHeight) {
        for (int left = 0; left < side; left += kWidth) {
            // The view's origin is its centre; map rows count down from 192.
            // The scene culls by where its nodes were at the last frame: a
            // frame to move, one to draw.
            group->setPosition(CCPoint(float(-kWidth / 2 - left), float(top + kHeight / 2 - side)));
            Tick();
            Tick();
            const RGBAImage view = Capture();
            for (int y = 0; y < kHeight; ++y)
                std::copy_n(&view.pixels[size_t(y) * kWidth * 4], kWidth * 4,
                            &picture.pixels[(size_t(top + y) * side + left) * 4]);
        }
    }

    // Water from 16 to 176 each way but for the hole from 48 to 144 (the
    // shores lie half a quarter into the cells); a band of 2 pixels round
    // each shore is left out for its filtered edge.
    auto band = [](int v, int from, int to) { return v >= from && v < to; };
    const uint8_t* dry = &picture.pixels[0];
    int seams = 0, stray = 0;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const uint8_t* p = &picture.pixels[(size_t(y) * side + x) * 4];
            const bool wet = band(x, 18, 174) && band(y, 18, 174) && !(band(x, 46, 146) && band(y, 46, 146));
            const bool outside = !band(x, 14, 178) || !band(y, 14, 178) || (band(x, 50, 142) && band(y, 50, 142));
            if (wet && !(p[0] == 0x20 && p[1] == 0x60 && p[2] == 0xC0 && p[3] >= 250) && seams++ < 5)
                ADD_FAILURE() << "at " << x << "," << y << ": " << int(p[0]) << "," << int(p[1]) << "," << int(p[2])
                              << " alpha " << int(p[3]);
            if (outside && !std::equal(p, p + 4, dry) && stray++ < 5)
                ADD_FAILURE() << "drawn outside the water at " << x << "," << y;
        }
    }
    if (seams + stray > 0) {
        const std::string out = std::string(KITE_TEST_OUTPUT_DIR) + "/tool_sheet_ring.png";
        std::filesystem::create_directories(KITE_TEST_OUTPUT_DIR);
        WritePNG(out, picture, nullptr);
        ADD_FAILURE() << seams << " pixels of the ring and " << stray << " outside it wrong; picture in " << out;
    }
}

}  // namespace
}  // namespace kite
