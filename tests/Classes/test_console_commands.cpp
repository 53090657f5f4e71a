// The console commands scripts send with SendLuaCmd, on the launched
// application: nothing without ConfigTable.lua_cmd, exact texts only, the
// statistics display kept against a later configuration, error message
// boxes, script reload; and the statistics panel on a running game scene:
// one panel in render group 120, buttons for the shown marks, selection by a
// tap, the graph of the selected mark's intervals redrawn at most once a
// second on a stamp all panels share, and its node gone with "cp".
// Controls and the csprite sprite are the recording stand-ins; the graph is
// read back from the draw node's vertices.
#include <cmath>
#include <cstdio>

#include <gtest/gtest.h>

#include "Classes/CCStaticPanel.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9Sprite.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/cocoa/CCArray.h"
#include "kite/draw_nodes/CCDrawNode.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/stat/PerformanceModule.h"
#include "tests/Classes/app_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlButton;

class ConsoleCommands : public AppTest {
protected:
    void SetUp() override {
        AppTest::SetUp();
        configTable = "{ fps = 60, lua_cmd = 1, display_stats = 0 }";
        mainScript += "\nMAIN_LOADS = (MAIN_LOADS or 0) + 1\n";
    }
    void TearDown() override {
        PerformanceModule::sharePerformance()->GetTimeMarkInfo().clear();
        extension::CCScale9SpriteUI::SetFailCreation(false);
        LogConfig::SetErrorMsgBoxEnable(0);
        CCClearMessageBoxHistory();
        AppTest::TearDown();
    }
    void Start(bool gameScene = true) {
        ASSERT_TRUE(Launch());
        RunToStart();
        if (gameScene) {
            scene = CCGameScene::create();
            director->replaceScene(scene);
        } else {
            director->replaceScene(CCScene::create());
        }
        Frame();
    }
    void Cmd(const char* command) { app->SendLuaCmd(command); }
    CCStaticPanel* panel() { return app->GetStaticPanel(); }
    size_t Errors(const std::string& needle) const {
        size_t n = 0;
        for (const auto& line : log.Lines()) n += line.level == kLogError && line.text.find(needle) != std::string::npos;
        return n;
    }
    std::vector<CCControlButton*> Buttons() {
        std::vector<CCControlButton*> out;
        CCArray* children = panel()->panelNode()->getChildren();
        for (unsigned i = 0; children && i < children->count(); ++i)
            if (auto* b = dynamic_cast<CCControlButton*>(children->objectAtIndex(i))) out.push_back(b);
        return out;
    }

    CCGameScene* scene = nullptr;
};

using StaticPanel = ConsoleCommands;

TEST_F(ConsoleCommands, NothingHappensWithoutLuaCmd) {
    configTable = "{ fps = 60, lua_cmd = 0 }";
    Start();
    for (const char* command : {"p", "s", "e", "reloadscripts"}) Cmd(command);
    EXPECT_EQ(panel(), nullptr);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(Eval("MAIN_LOADS"), "1");
    CCLog(kLogError, "an error");
    EXPECT_TRUE(CCMessageBoxHistory().empty());
}

TEST_F(ConsoleCommands, OnlyExactTextsAreCommands) {
    Start();
    for (const char* command : {"P", "S", "p ", " s", "", "pp", "Reloadscripts"}) Cmd(command);
    Cmd(nullptr);
    Run("SendLuaCmd(nil) SendLuaCmd('E')");
    EXPECT_EQ(panel(), nullptr);
    EXPECT_FALSE(director->isDisplayStats());
    EXPECT_EQ(Eval("MAIN_LOADS"), "1");
    CCLog(kLogError, "an error");
    EXPECT_TRUE(CCMessageBoxHistory().empty());
}

TEST_F(ConsoleCommands, StatisticsDisplayOutlivesALaterConfiguration) {
    Start();
    Run("SendLuaCmd('s')");
    app->DispatchALLConfig();  // display_stats = 0
    EXPECT_TRUE(director->isDisplayStats());
    Run("SendLuaCmd('cs')");
    EXPECT_FALSE(director->isDisplayStats());
}

TEST_F(ConsoleCommands, ErrorMessageBoxesOnAndOff) {
    Start();
    Run("SendLuaCmd('e')");
    CCLog(kLogError, "first error");
    ASSERT_EQ(CCMessageBoxHistory().size(), 1u);
    EXPECT_NE(CCMessageBoxHistory()[0].message.find("first error"), std::string::npos);
    Run("SendLuaCmd('ce')");
    CCLog(kLogError, "second error");
    EXPECT_EQ(CCMessageBoxHistory().size(), 1u);
}

TEST_F(ConsoleCommands, ReloadScriptsRequiresMainAgain) {
    Start();
    ASSERT_EQ(Eval("MAIN_LOADS"), "1");
    Run("SendLuaCmd('reloadscripts')");  // from inside a script, as scripts send it
    EXPECT_EQ(Eval("MAIN_LOADS"), "2");
}

TEST_F(StaticPanel, OpensOnceInRenderGroup120AndCloses) {
    Start();
    Run("SendLuaCmd('p') SendLuaCmd('p')");
    ASSERT_NE(panel(), nullptr);
    extension::CCScale9SpriteUI* node = panel()->panelNode();
    EXPECT_EQ(node->getResName(), "/res/loading/login_new.csprite");
    EXPECT_EQ(node->getImageName(), "back");
    EXPECT_EQ(node->getParent(), scene->getRenderGroup(120));
    EXPECT_EQ(scene->getRenderGroup(120)->getChildrenCount(), 1u);
    const CCSize& win = director->getWinSize();
    EXPECT_EQ(node->getPosition().x, -win.width / 2);
    EXPECT_EQ(node->getPosition().y, -win.height / 2);
    EXPECT_EQ(node->getAnchorPoint().x, 0);
    EXPECT_EQ(node->getAnchorPoint().y, 0);
    Frames(3);  // the frame update drives the open panel
    Run("SendLuaCmd('cp') SendLuaCmd('cp')");
    EXPECT_EQ(panel(), nullptr);
    EXPECT_EQ(scene->getRenderGroup(120)->getChildrenCount(), 0u);
}

TEST_F(StaticPanel, NoPanelWithoutAGameSceneOrANode) {
    for (bool gameScene : {false, true}) {
        SCOPED_TRACE(gameScene ? "node fails" : "plain scene");
        TearDown();
        SetUp();
        Start(gameScene);
        extension::CCScale9SpriteUI::SetFailCreation(gameScene);
        const size_t before = Errors("SendLuaCmd p");
        Cmd("p");
        EXPECT_EQ(panel(), nullptr);
        EXPECT_EQ(Errors("SendLuaCmd p"), before + 1);
    }
}

// The panel's pictures belong to the director's csprite manager: a game
// that exits with the panel open closes it before the director ends, so
// nothing is left to reach the gone manager when the application goes.
TEST_F(StaticPanel, AnExitWithThePanelOpenClosesItFirst) {
    Start();
    Cmd("p");
    ASSERT_NE(panel(), nullptr);
    app->ExitGame();
    Frame();
    ASSERT_EQ(director, nullptr);
    EXPECT_EQ(panel(), nullptr);
}

TEST_F(StaticPanel, ButtonsForShownMarksAndSelectionByTap) {
    auto& marks = PerformanceModule::sharePerformance()->GetTimeMarkInfo();
    marks[2].flag = true;
    marks[2].name = "two";
    marks[11500000].name = "lowest shown";
    marks[11499999].name = "hidden";
    marks[116000000].name = "past the range";
    Start();
    Cmd("p");
    const std::vector<CCControlButton*> buttons = Buttons();
    ASSERT_EQ(buttons.size(), 2u);
    const struct {
        int tag;
        const char* title;
        float y;
    } expected[] = {{2, "two", 100}, {11500000, "lowest shown", 120}};
    for (size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(expected[i].title);
        EXPECT_EQ(buttons[i]->getTag(), expected[i].tag);
        EXPECT_STREQ(buttons[i]->getTitleForState(extension::CCControlStateNormal)->getCString(), expected[i].title);
        EXPECT_EQ(buttons[i]->getPosition().x, 100);
        EXPECT_EQ(buttons[i]->getPosition().y, expected[i].y);
        // The panel asks for 50 x 20: the background has that size, and the
        // button covers it and its title, which may stick out.
        EXPECT_EQ(buttons[i]->getPreferredSize().width, 50);
        EXPECT_EQ(buttons[i]->getPreferredSize().height, 20);
        EXPECT_EQ(buttons[i]->getBackgroundSprite()->getContentSize().width, 50);
        EXPECT_EQ(buttons[i]->getBackgroundSprite()->getContentSize().height, 20);
        EXPECT_GE(buttons[i]->getContentSize().width, 50);
        EXPECT_EQ(buttons[i]->getContentSize().height, 20);
    }
    buttons[0]->sendActionsForControlEvents(extension::CCControlEventTouchUpInside);
    buttons[1]->sendActionsForControlEvents(extension::CCControlEventTouchUpInside);
    EXPECT_EQ(panel()->selectedKey(), 11500000);
    const ccColor3B first = buttons[0]->getTitleColorForState(extension::CCControlStateNormal);
    const ccColor3B second = buttons[1]->getTitleColorForState(extension::CCControlStateNormal);
    EXPECT_EQ((std::vector<int>{first.r, first.g, first.b}), (std::vector<int>{255, 255, 255}));
    EXPECT_EQ((std::vector<int>{second.r, second.g, second.b}), (std::vector<int>{255, 0, 0}));
}

// The graph's segments read back from the draw node's vertices: each segment
// is 18 vertices, its end b at the middle of vertices 2 and 3 and its start a
// at the middle of vertices 7 and 11, those pairs a radius either side.
std::vector<std::string> Describe(const CCDrawNode* graph) {
    std::vector<std::string> out;
    const ccV2F_C4B_T2F* v = graph->getVertices();
    for (int i = 0; i + 18 <= graph->getVertexCount(); i += 18) {
        const ccV2F_C4B_T2F* s = v + i;
        const float ax = (s[7].vertices.x + s[11].vertices.x) / 2, ay = (s[7].vertices.y + s[11].vertices.y) / 2;
        const float bx = (s[2].vertices.x + s[3].vertices.x) / 2, by = (s[2].vertices.y + s[3].vertices.y) / 2;
        // The radius comes back through a normalised direction: to 3 digits.
        const float radius = std::round(std::hypot(s[3].vertices.x - s[2].vertices.x,
                                                   s[3].vertices.y - s[2].vertices.y) / 2 * 1000) / 1000;
        char text[128];
        std::snprintf(text, sizeof text, "(%g,%g)-(%g,%g) r%g %g,%g,%g,%g", ax, ay, bx, by, radius,
                      s[0].colors.r / 255.0, s[0].colors.g / 255.0, s[0].colors.b / 255.0, s[0].colors.a / 255.0);
        out.push_back(text);
    }
    return out;
}

TEST_F(StaticPanel, GraphOfTheSelectedMarkOncePerSecond) {
    auto& marks = PerformanceModule::sharePerformance()->GetTimeMarkInfo();
    marks[7].flag = true;
    marks[7].name = "seven";
    marks[7].intervals = {{1000, 2000}, {3000, 4000}};
    Start();
    Cmd("p");
    // Drawing is checked by direct updates: no frames, so the clock moves
    // only when the test says.
    CCDrawNode* graph = panel()->graph();
    panel()->update();
    clock.AdvanceSeconds(1);
    panel()->update();
    EXPECT_EQ(graph->getVertexCount(), 0) << "nothing selected";
    Buttons()[0]->sendActionsForControlEvents(extension::CCControlEventTouchUpInside);
    clock.AdvanceSeconds(1);
    panel()->update();
    const std::vector<std::string> drawn{
        "(200,30)-(800,30) r1 1,1,1,1",  "(200,130)-(800,130) r1 1,1,1,1", "(200,230)-(800,230) r1 1,1,1,1",
        "(780,40)-(790,60) r1 0,0,1,1", "(780,50)-(790,70) r1 0,1,1,1"};
    EXPECT_EQ(Describe(graph), drawn);
    // Emptied by hand, the graph stays empty until the second is over.
    graph->clear();
    clock.AdvanceSeconds(0.5);
    panel()->update();
    EXPECT_EQ(graph->getVertexCount(), 0) << "redrawn at most once a second";
    clock.AdvanceSeconds(0.5);
    panel()->update();
    EXPECT_EQ(Describe(graph), drawn);

    // A new panel's clock starts at 0, far from the shared stamp: it draws
    // at once.
    Cmd("cp");
    Cmd("p");
    Buttons()[0]->sendActionsForControlEvents(extension::CCControlEventTouchUpInside);
    panel()->update();
    EXPECT_EQ(Describe(panel()->graph()), drawn);
}

}  // namespace
}  // namespace test
}  // namespace kite
