// The token login scene: how it is built (backgrounds, effects, title), the
// scroll that wraps without a seam and goes on in the next scene, and the
// exchange of a platform login for a game ticket against the local login
// server: the parameters as they reach the server (channel first, key order,
// ten at most, values cut to their field), a granted reply ending the login
// with the server's values, and every other reply showing the "CHECK_WIFI"
// box while nothing is written and the scene stays ready for another try.
#include <gtest/gtest.h>

#include "Classes/LanguageConfig.h"
#include "kite/cocoa/CCArray.h"
#include "kite/CCDirector.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "tests/Classes/login_fixture.h"

namespace kite {
namespace test {
namespace {

using Notes_t = std::vector<std::string>;

class TokenLoginTest : public LoginTest {
protected:
    // Sends the login data and waits until the reply has been handled (a
    // finished login or a new box).
    void Exchange(LoginData data, CCLoginScene* scene) {
        const size_t boxes = Boxes();
        const size_t finishes = Notes("listener LoginFinish").size();
        scene->OnLoginFinsh(1, "", data);
        EXPECT_TRUE(FramesUntil([&] {
            return Boxes() > boxes || Notes("listener LoginFinish").size() > finishes;
        }));
    }
    std::string LastTicketQuery() {
        const std::vector<std::string> targets = server.Targets(kTicketPage);
        return targets.empty() ? std::string() : targets.back().substr(targets.back().find('?') + 1);
    }
};

TEST_F(TokenLoginTest, SceneCarriesTwoBackgroundsWithNineEffectsEachAndAHiddenTitle) {
    ASSERT_TRUE(LaunchForLogin());
    CCLoginScene* scene = TokenScene();
    ASSERT_NE(scene, nullptr);
    CCParticleDataManager* particles = CCParticleDataManager::SharedParticleDataMgr();
    EXPECT_EQ(particles->GetScriptRootPath(), "/assets/media/effect/script/");
    EXPECT_EQ(particles->GetTextureRootPath(), "/assets/media/effect/texture/");
    for (CCSpriteUI* background : {scene->GetFirstBackground(), scene->GetSecondBackground()}) {
        ASSERT_NE(background, nullptr);
        EXPECT_EQ(background->getResName(), "res/loading/loading_bg_1.csprite");
        EXPECT_EQ(background->getContentSize().width, 1850);
        Notes_t effects;
        CCSpriteUI* title = nullptr;
        CCArray* children = background->getChildren();
        for (unsigned int i = 0; children && i < children->count(); ++i) {
            CCObject* child = children->objectAtIndex(i);
            if (auto* effect = dynamic_cast<CCMyParticleSystem*>(child)) {
                EXPECT_TRUE(effect->IsCycle());
                EXPECT_EQ(effect->GetRenderGroupID(), CCLoginScene::kEffectGroup);
                effects.push_back(effect->GetTemplateName() + " " + std::to_string(int(effect->getPositionX())) +
                                  "," + std::to_string(int(effect->getPositionY())));
            } else if (auto* sprite = dynamic_cast<CCSpriteUI*>(child)) {
                title = sprite;
            }
        }
        EXPECT_EQ(effects, (Notes_t{"scene_lizi 126,183", "scene_yun1 534,90", "scene_lizi 570,160",
                                    "scene_pubu2 682,76", "scene_yangguan5 886,118", "scene_yun1 1214,85",
                                    "scene_yangguan5 1582,250", "scene_pubu2 1582,113", "scene_lizi 1657,95"}));
        // The title rides on the first background only, hidden.
        EXPECT_EQ(title != nullptr, background == scene->GetFirstBackground());
        if (title) {
            EXPECT_EQ(title->getImageName(), "select_title");
            EXPECT_FALSE(title->isVisible());
        }
    }
}

TEST_F(TokenLoginTest, ScrollWrapsWithoutASeamAndTheNextSceneGoesOn) {
    ASSERT_TRUE(LaunchForLogin());
    ASSERT_EQ(director->getWinSize().width, 960);
    CCLoginScene* scene = TokenScene();
    CCSpriteUI* a = scene->GetFirstBackground();
    CCSpriteUI* b = scene->GetSecondBackground();
    for (int i = 0; i < 1415; ++i) scene->Update();
    EXPECT_EQ(CCLoginScene::GetScrollWrap(), 1415);
    EXPECT_EQ(a->getPositionX(), -1415);
    EXPECT_EQ(b->getPositionX(), 435);
    scene->Update();  // the 1416th: below the wrap distance, the two swap
    EXPECT_EQ(scene->GetFirstBackground(), b);
    EXPECT_EQ(scene->GetSecondBackground(), a);
    EXPECT_EQ(b->getPositionX(), 434);
    EXPECT_EQ(a->getPositionX(), 2284);
    EXPECT_EQ(CCLoginScene::GetScrollPosition(), 434);

    // A later scene starts where this one stopped.
    CCLoginScene* next = CCLoginScene::create();
    next->Update();
    EXPECT_EQ(next->GetFirstBackground()->getPositionX(), 433);
    EXPECT_EQ(next->GetSecondBackground()->getPositionX(), 2283);
    EXPECT_EQ(CCLoginScene::GetScrollWrap(), 1415);
}

TEST_F(TokenLoginTest, GrantedTicketEndsTheLoginWithTheServersValues) {
    server.Set(kTicketPage, 200,
               "{\"status\":1,\"plat_user_name\":\"tester\",\"ticket\":\"T1\",\"time\":1700000000,\"cm\":\"c7\","
               "\"ext1\":\"e1\"}");
    ASSERT_TRUE(LaunchForLogin());
    CCLoginScene* scene = TokenScene();
    Exchange({{"userId", "1001"}, {"userName", "tester"}}, scene);
    EXPECT_EQ(server.Targets(kTicketPage), Notes_t{"/login/ticket/test.php?ditch_name=test&userId=1001&userName=tester"});
    EXPECT_EQ(Notes("listener "), (Notes_t{"listener LoginFinish", "listener Free"}));
    EXPECT_EQ(Boxes(), 0u);
    EXPECT_EQ(Eval("LoginHelp.input_name"), "tester");
    EXPECT_EQ(Eval("LoginHelp.cm"), "c7");
    EXPECT_EQ(Eval("LoginHelp.ext1"), "e1");
    EXPECT_EQ(StoredCookie("last_account"), "tester");
    EXPECT_EQ(StoredCookie("last_ticket"), "T1");
    EXPECT_EQ(StoredCookie("last_time"), "1700000000");
    EXPECT_EQ(scene->GetTokenRequest(), 0u);
}

TEST_F(TokenLoginTest, EveryOtherReplyShowsTheBoxWritesNothingAndLetsTheUserTryAgain) {
    struct Case {
        const char* name;
        int status;
        std::string body;
    } const cases[] = {
        {"refused", 200, "{\"status\":0,\"plat_user_name\":\"x\"}"},
        {"server error after the retries", 500, "{\"status\":1}"},
        {"empty body", 200, ""},
        {"not json", 200, "not json"},
        {"object before the status", 200, "{\"a\":{},\"status\":1}"},
        {"array before the status", 200, "{\"a\":[1],\"status\":1}"},
        {"null before the status", 200, "{\"a\":null,\"status\":1}"},
        {"cut", 200, "{\"status\":1,\"plat_user_na"},
        {"zero byte", 200, std::string("{\"status\":1}\0{\"x\":2}", 20)},
    };
    ASSERT_TRUE(LaunchForLogin());
    CCLoginScene* scene = TokenScene();
    size_t sent = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.Set(kTicketPage, c.status, c.body);
        CCClearMessageBoxHistory();
        Exchange({{"plat_user_name", "p"}}, scene);
        const std::vector<MessageBoxRecord> boxes = CCMessageBoxHistory();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].message, LanguageConfig::shareLanguageConfig()->GetString("CHECK_WIFI"));
        EXPECT_EQ(boxes[0].title, "");
        EXPECT_EQ(Notes("listener "), Notes_t{});
        EXPECT_EQ(Eval("LoginHelp"), "nil");
        EXPECT_EQ(StoredCookie("last_account"), "<none>");
        // A failed request is over: the next one goes out (a 500 is tried
        // four times).
        sent += c.status == 500 ? 4 : 1;
        EXPECT_EQ(server.Targets(kTicketPage).size(), sent);
        EXPECT_EQ(scene->GetTokenRequest(), 0u);
    }
    // The status alone is a granted login with empty values.
    server.Set(kTicketPage, 200, "{\"status\":1}");
    Exchange({{"plat_user_name", "p"}}, scene);
    EXPECT_EQ(Notes("listener "), (Notes_t{"listener LoginFinish", "listener Free"}));
    EXPECT_EQ(Eval("LoginHelp.input_name"), "");
    EXPECT_EQ(Eval("LoginHelp.ticket"), "");
    EXPECT_EQ(StoredCookie("last_account"), "");
}

TEST_F(TokenLoginTest, ParametersAreTheChannelThenTheDataInKeyOrderTenAtMostCutToTheirField) {
    server.Set(kTicketPage, 200, "{\"status\":0}");
    ASSERT_TRUE(LaunchForLogin());
    CCLoginScene* scene = TokenScene();
    LoginData twelve;
    for (char c = 'a'; c < 'a' + 12; ++c) twelve[std::string(1, c)] = std::string(1, c) + "v";
    const std::string longName(70, 'n');
    struct Case {
        const char* name;
        LoginData data;
        std::string query;
    } const cases[] = {
        {"twelve entries", twelve, "ditch_name=test&a=av&b=bv&c=cv&d=dv&e=ev&f=fv&g=gv&h=hv&i=iv"},
        {"an entry named ditch_name", {{"ditch_name", "mine"}, {"x", "1"}}, "ditch_name=test&ditch_name=mine&x=1"},
        {"a 600-byte value", {{"v", std::string(600, 'q')}}, "ditch_name=test&v=" + std::string(511, 'q')},
        {"a 70-byte name", {{longName, "1"}}, "ditch_name=test&" + std::string(63, 'n') + "=1"},
        {"no data", {}, "ditch_name=test"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Exchange(c.data, scene);
        EXPECT_EQ(LastTicketQuery(), c.query);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
