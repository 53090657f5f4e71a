// The form and platform login scenes: their forms as laid out (kind,
// picture, anchor, position, size, visibility, parent), the account filled
// from the last login, what each button sends to the login server, the form
// sliding for the keyboard, and the platform scene opening the kit's login
// by itself once, then on a tap no sooner than 3 s after the last.
#include <gtest/gtest.h>

#include <cstdio>

#include "Classes/CCBackgroupLoginScene.h"
#include "Classes/CCDefaultLoginScene.h"
#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/layers_scenes_transitions_nodes/CCRenderGroup.h"
#include "kite/platform/linux/HostInput.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "tests/Classes/channel_fixture.h"

namespace kite {
namespace test {
namespace {

using namespace extension;
using Lines = std::vector<std::string>;

// Formats a point with %g, so whole values print bare and halves keep their fraction, e.g.
// (-480,-320) or (304.5,59.5), as the expected layout lines spell them.
std::string Point(const CCPoint& p) {
    char text[64];
    std::snprintf(text, sizeof text, "(%g,%g)", static_cast<double>(p.x), static_cast<double>(p.y));
    return text;
}

// The result starts with a space so it can be appended straight after a position; the pref= text
// drops that space with substr(1).
std::string Size(const CCSize& s) {
    char text[64];
    std::snprintf(text, sizeof text, " %gx%g", static_cast<double>(s.width), static_cast<double>(s.height));
    return text;
}

// Stretched sprites are tried before plain ones. Any other node gives "?", and a null one gives
// "-", so a state with no background still takes one visible slot in a button line.
std::string Piece(CCNode* node) {
    if (auto* stretched = dynamic_cast<CCScale9SpriteUI*>(node)) return stretched->getImageName();
    if (auto* plain = dynamic_cast<CCSpriteUI*>(node)) return plain->getImageName();
    return node ? "?" : "-";
}

// One line a node, children indented below their parent:
// kind [pictures by state] [extras] anchor position [size] [hidden]
void Describe(CCNode* node, int depth, Lines* out) {
    // Two spaces of indent per depth, which is what makes the expected lists read as a tree.
    std::string line(static_cast<size_t>(depth) * 2, ' ');
    // The first cast that matches wins. Edit boxes and the button kinds are tried before the
    // sprite kinds, and CCControl and plain node come last, so a node is described by its most
    // specific kind.
    if (auto* box = dynamic_cast<CCEditBox*>(node)) {
        line += "edit flag=" + std::to_string(box->getInputFlag());
    } else if (auto* button = dynamic_cast<CCControlButton*>(node)) {
        line += "button [1:" + Piece(button->getBackgroundSpriteForState(CCControlStateNormal)) +
                " 2:" + Piece(button->getBackgroundSpriteForState(CCControlStateHighlighted)) + "]";
        // A preferred size is printed only when its width is positive; substr(1) removes Size's
        // leading space, giving e.g. "pref=199x61".
        if (button->getPreferredSize().width > 0) line += " pref=" + Size(button->getPreferredSize()).substr(1);
        // Printed only when the button does not adjust its background, so the usual case adds
        // nothing to the line.
        if (!button->doesAdjustBackgroundImage()) line += " adjust=0";
    } else if (auto* check = dynamic_cast<CCControlCheckButton*>(node)) {
        line += "check [1:" + Piece(check->getBackgroundSpriteForState(CCControlStateNormal)) +
                " 8:" + Piece(check->getBackgroundSpriteForState(CCControlStateSelected)) + "]";
    } else if (dynamic_cast<CCScale9SpriteUI*>(node)) {
        line += "stretched " + Piece(node);
    } else if (dynamic_cast<CCSpriteUI*>(node)) {
        line += "plain " + Piece(node);
    } else if (dynamic_cast<CCControl*>(node)) {
        line += "control";
    } else {
        line += "node";
    }
    // Anchor and position are always printed. A size is printed only for a positive width, so a
    // 2x0 content size still shows while a 0x38 one would not.
    line += " " + Point(node->getAnchorPoint()) + " " + Point(node->getPosition());
    if (node->getContentSize().width > 0) line += Size(node->getContentSize());
    if (!node->isVisible()) line += " hidden";
    out->push_back(line);
    // Children are visited in their array order, one level deeper. A node whose getChildren
    // returns null ends its branch.
    if (CCArray* children = node->getChildren())
        for (unsigned int i = 0; i < children->count(); ++i)
            Describe(static_cast<CCNode*>(children->objectAtIndex(i)), depth + 1, out);
}

// A finished tap inside a box opens its keyboard; the return key closes it.
void TapBox(CCEditBox* box) { box->sendActionsForControlEvents(CCControlEventTouchUpInside); }
// In a void helper a failed ASSERT_TRUE only returns from this helper, so the calling test goes on
// and reports its own later checks too.
void Return() { ASSERT_TRUE(HostInput::returnKey()); }

// Describes the whole subtree of the panel, starting at depth 0, as one list the tests compare
// whole.
Lines Layout(CCNode* panel) {
    Lines out;
    Describe(panel, 0, &out);
    return out;
}

// Adds scene builders and helpers on top of the channel fixture; each test launches the channel
// itself before using them.
class LoginScenes : public ChannelTest {
protected:
    // Installs a new recording listener with both flags false before asking for the scene. The
    // cast yields null if the module built another kind, which the tests' ASSERT_NE catches.
    CCDefaultLoginScene* DefaultScene() {
        Module()->SetLoinLinstner(new RecordingLoginListener(), false, false);
        return dynamic_cast<CCDefaultLoginScene*>(Module()->GetLoginScene());
    }
    // Same as DefaultScene, but casts to the platform scene, which the module builds when the
    // channel is launched with platform mode 1.
    CCBackgroupLoginScene* PlatformScene() {
        Module()->SetLoinLinstner(new RecordingLoginListener(), false, false);
        return dynamic_cast<CCBackgroupLoginScene*>(Module()->GetLoginScene());
    }
    // Presses and waits until the login server has had `requests` tickets.
    bool Press(CCControlButton* button, size_t requests) {
        // A finished tap inside the button. The wait uses >=, and the target count covers the
        // whole test so far, so callers pass the running total: 1, then 2.
        button->sendActionsForControlEvents(CCControlEventTouchUpInside);
        return FramesUntil([&] { return server.Targets(kTicketPage).size() >= requests; });
    }
    // Counts the journal lines "showLogin 0" from index `from` on, i.e. how often the kit's login
    // screen was opened since then.
    size_t Shown(size_t from = 0) {
        size_t count = 0;
        for (const std::string& line : Journal(from)) count += line == "showLogin 0";
        return count;
    }
};

TEST_F(LoginScenes, DefaultSceneLaysOutItsForm) {
    ASSERT_TRUE(LaunchChannel());
    CCDefaultLoginScene* scene = DefaultScene();
    ASSERT_NE(scene, nullptr);
    EXPECT_EQ(Module()->GetSceneKind(), CCLoginMudule::kDefaultScene);
    ASSERT_NE(scene->GetPanel(), nullptr);
    // The panel hangs under render group 100 of the scene, not directly under the scene.
    EXPECT_EQ(scene->GetPanel()->getParent(), scene->getRenderGroup(100));
    EXPECT_EQ(Layout(scene->GetPanel()),
              (Lines{"control (0.5,0.5) (-480,-320) 960x640",
                     "  stretched logo (0,0) (402,398)",
                     "  stretched back (0,0) (196,147)",
                     "    plain account (0,0) (114,153)",
                     "    plain pawwrord (0,0) (114,101)",
                     "    stretched bar (0,0) (195,153)",
                     "      edit flag=4 (0.5,0.5) (109,19) 218x38",
                     "        node (0.5,0.5) (109,19)",
                     "        node (0.5,0.5) (109,19) 218x38",
                     "        node (0,0.5) (5,19) 208x38 hidden",
                     "        node (0,0.5) (5,19) 208x38",
                     "        node (0,0.5) (5,19) hidden",
                     // Placed by its corner; its images have not arrived yet, so
                     // the empty title sits the interval right of a box of no size.
                     "    check [1:unchoose 8:choose] (0,0) (419,98) 2x0",
                     "      node (0.5,0.5) (0,0) hidden",
                     "      node (0,0.5) (2,0)",
                     "      plain unchoose (0.5,0.5) (0,0)",
                     "      plain choose (0.5,0.5) (0,0) hidden",
                     "    stretched bar (0,0) (195,100)",
                     "      edit flag=0 (0.5,0.5) (109,19) 218x38",
                     "        node (0.5,0.5) (109,19)",
                     "        node (0.5,0.5) (109,19) 218x38",
                     "        node (0,0.5) (5,19) 208x38 hidden",
                     "        node (0,0.5) (5,19) 208x38",
                     "        node (0,0.5) (5,19) hidden",
                     "    plain r_password (0,0) (467,102)",
                     // A button's title, then its normal and highlighted
                     // backgrounds; only the shown one is placed.
                     "    button [1:login_button 2:login_button] pref=199x61 adjust=0 (0.5,0.5) (304.5,59.5) 199x61",
                     "      node (0.5,0.5) (99.5,30.5)",
                     "      stretched login_button (0.5,0.5) (99.5,30.5) 199x61",
                     "      stretched login_button (0.5,0.5) (0,0) 199x61 hidden",
                     "  button [1:register 2:register] pref=140x126 adjust=0 (0.5,0.5) (876.5,99) 140x126",
                     "    node (0.5,0.5) (70,63)",
                     "    stretched register (0.5,0.5) (70,63) 140x126",
                     "    stretched register (0.5,0.5) (0,0) 140x126 hidden"}));
    // Both boxes report to the scene itself. The cast to the delegate base is needed for the
    // pointer comparison.
    for (CCEditBox* box : {scene->GetAccountBox(), scene->GetPasswordBox()})
        EXPECT_EQ(box->getDelegate(), static_cast<CCEditBoxDelegate*>(scene));
}

TEST_F(LoginScenes, BothFormsShowTheLastAccount) {
    ASSERT_TRUE(LaunchChannel());
    // With nothing stored yet, both forms start with an empty account.
    EXPECT_STREQ(CCDefaultLoginScene::create()->GetAccountBox()->getText(), "") << "a first run";
    EXPECT_STREQ(CCBackgroupLoginScene::create()->GetAccountBox()->getText(), "");
    LoginData stored = {{"plat_user_name", "p1"}};
    // After one finished login, newly created scenes of both kinds read the stored user name back.
    Module()->LoginFinsh(stored);
    EXPECT_STREQ(CCDefaultLoginScene::create()->GetAccountBox()->getText(), "p1");
    EXPECT_STREQ(CCBackgroupLoginScene::create()->GetAccountBox()->getText(), "p1");
}

TEST_F(LoginScenes, BothDefaultButtonsSendTheAccountAloneAndAnEmptyOneNothing) {
    // A refused ticket keeps the scene, so the second button can be tried.
    server.Set(kTicketPage, 200, "{\"status\":0}");
    ASSERT_TRUE(LaunchChannel());
    CCDefaultLoginScene* scene = DefaultScene();
    // The password and the check box are set, yet the expected ticket address below carries
    // neither of them.
    scene->GetPasswordBox()->setText("secret");
    scene->GetCheckButton()->setSelected(true);

    // An empty account: neither button opens a token request, so the count stays 0 and the server
    // sees nothing.
    scene->GetAccountBox()->setText("");
    for (CCControlButton* button : {scene->GetLoginButton(), scene->GetRegisterButton()}) {
        button->sendActionsForControlEvents(CCControlEventTouchUpInside);
        EXPECT_EQ(scene->GetTokenRequest(), 0u) << "an empty account sends nothing";
    }
    scene->GetAccountBox()->setText("tester");
    ASSERT_TRUE(Press(scene->GetLoginButton(), 1));
    // The refusal shows one box and leaves the scene up, so the register button can still be
    // tried.
    ASSERT_TRUE(FramesUntil([&] { return Boxes() == 1; }));
    ASSERT_TRUE(Press(scene->GetRegisterButton(), 2));
    const std::string ticket = "/login/ticket/test.php?ditch_name=test&plat_user_name=tester";
    // Both buttons send the same address: channel name and account only.
    EXPECT_EQ(server.Targets(kTicketPage), (Lines{ticket, ticket}));
}

TEST_F(LoginScenes, DefaultFormSlidesForTheKeyboardFromWhereItIs) {
    ASSERT_TRUE(LaunchChannel());
    CCDefaultLoginScene* scene = DefaultScene();
    director->replaceScene(scene);
    Frame();
    CCControl* panel = scene->GetPanel();
    struct Step {
        CCEditBox* box;
        bool begin;
        // 20 frames is more than the 13 a move needs, so each step checks a finished position.
        int frames;     // 16 ms each; 13 finish a move
        float y;
    } const steps[] = {
        {scene->GetAccountBox(), true, 20, -100},
        {scene->GetAccountBox(), false, 20, -320},
        {scene->GetPasswordBox(), true, 20, -100},
        {scene->GetPasswordBox(), false, 20, -320},
    };
    // Opening a keyboard raises the panel from -320 to -100, a rise of 220; the return key lowers
    // it again. X stays at -480 throughout.
    for (const Step& step : steps) {
        step.begin ? TapBox(step.box) : Return();
        Frames(step.frames);
        EXPECT_FLOAT_EQ(panel->getPositionY(), step.y);
        EXPECT_FLOAT_EQ(panel->getPositionX(), -480);
    }
    // The keyboard closes mid-way up: the way down starts where the panel is.
    TapBox(scene->GetAccountBox());
    // Five of the 13 frames leave the panel part way up, between -320 and -100.
    Frames(5);
    const float middle = panel->getPositionY();
    ASSERT_GT(middle, -320);
    ASSERT_LT(middle, -100);
    Return();
    Frames(30);
    // The way down is 220 from wherever the panel stood, not back to -320. If middle were -200,
    // the panel ends at -420.
    EXPECT_FLOAT_EQ(panel->getPositionY(), middle - 220);
}

TEST_F(LoginScenes, PlatformSceneLaysOutItsButtonWithTheFormHidden) {
    ASSERT_TRUE(LaunchChannel(1, 0));
    CCBackgroupLoginScene* scene = PlatformScene();
    ASSERT_NE(scene, nullptr);
    // The platform scene makes itself the adapter's parent scene as it is built.
    EXPECT_EQ(Adapter()->GetParentScene(), scene);
    EXPECT_EQ(scene->GetPanel()->getParent(), scene->getRenderGroup(100));
    // Only the logo and the platform button are shown; the back button and the whole form under
    // "back" are hidden. The password bar has no edit box here.
    const Lines layout{"control (0.5,0.5) (-480,-320) 960x640",
                       "  stretched logo (0,0) (402,398)",
                       "  button [1:platform_login 2:platform_login] pref=251x66 adjust=0 (0.5,0.5) (475.5,248) 251x66",
                       "    node (0.5,0.5) (125.5,33)",
                       "    stretched platform_login (0.5,0.5) (125.5,33) 251x66",
                       "    stretched platform_login (0.5,0.5) (0,0) 251x66 hidden",
                       "  button [1:back_login 2:back_login] pref=140x126 adjust=0 (0.5,0.5) (876.5,99) 140x126 hidden",
                       "    node (0.5,0.5) (70,63)",
                       "    stretched back_login (0.5,0.5) (70,63) 140x126",
                       "    stretched back_login (0.5,0.5) (0,0) 140x126 hidden",
                       "  stretched back (0,0) (196,147) hidden",
                       "    plain account (0,0) (114,153)",
                       "    plain pawwrord (0,0) (114,101)",
                       "    stretched bar (0,0) (195,153)",
                       "      edit flag=4 (0.5,0.5) (109,19) 218x38",
                       "        node (0.5,0.5) (109,19)",
                       "        node (0.5,0.5) (109,19) 218x38",
                       "        node (0,0.5) (5,19) 208x38 hidden",
                       "        node (0,0.5) (5,19) 208x38",
                       "        node (0,0.5) (5,19) hidden",
                       "    stretched bar (0,0) (195,100)",
                       "    button [1:login_button 2:login_button] pref=199x61 adjust=0 (0.5,0.5) (304.5,59.5) 199x61",
                       "      node (0.5,0.5) (99.5,30.5)",
                       "      stretched login_button (0.5,0.5) (99.5,30.5) 199x61",
                       "      stretched login_button (0.5,0.5) (0,0) 199x61 hidden"};
    EXPECT_EQ(Layout(scene->GetPanel()), layout);
    // The back button only hides again what is hidden.
    scene->GetBackButton()->sendActionsForControlEvents(CCControlEventTouchUpInside);
    // Pressing back leaves the layout exactly as it was.
    EXPECT_EQ(Layout(scene->GetPanel()), layout);
}

TEST_F(LoginScenes, PlatformSceneOpensTheKitsLoginOnceByItself) {
    KitScript script;
    // The kit script is set so the kit gives no login reply; the test only checks when the scene
    // opens the login screen.
    script.login = KitScript::kLoginNone;
    ASSERT_TRUE(LaunchChannel(1, 0, script));
    CCBackgroupLoginScene* scene = PlatformScene();
    EXPECT_FALSE(scene->IsPlatformLoginOpened());
    const size_t journal = JournalSize();
    for (int i = 0; i < 10; ++i) {
        // Long past the login screen's throttle: only the scene holds it back.
        now += 10;
        Frame();
    }
    EXPECT_TRUE(scene->IsPlatformLoginOpened());
    // Ten frames yield a single opening, followed by the toolbar.
    EXPECT_EQ(Journal(journal), (Lines{"showLogin 0", "showToolbar 1"}));
    // The root view controller is handed to the kit once, and it is the fixture's root.
    EXPECT_EQ(Count("PlatformSdk::setRootViewController"), 1u);
    EXPECT_EQ(Sdk()->rootViewController(), static_cast<void*>(root.get()));
}

TEST_F(LoginScenes, PlatformSceneLogsInDirectlyWithItsOwnChannel) {
    server.Set(kTicketPage, 200, "{\"status\":0}");
    KitScript script;
    script.login = KitScript::kLoginNone;
    ASSERT_TRUE(LaunchChannel(1, 0, script));
    CCBackgroupLoginScene* scene = PlatformScene();
    scene->GetAccountBox()->setText("");
    scene->GetDirectLoginButton()->sendActionsForControlEvents(CCControlEventTouchUpInside);
    // As with the default form, an empty account sends no request.
    EXPECT_EQ(scene->GetTokenRequest(), 0u) << "an empty account sends nothing";
    scene->GetAccountBox()->setText("tester");
    ASSERT_TRUE(Press(scene->GetDirectLoginButton(), 1));
    // The direct button adds the scene's own channel, 188, after the launch channel, so ditch_name
    // appears twice. The form is hidden after the press.
    EXPECT_EQ(server.Targets(kTicketPage),
              Lines{"/login/ticket/test.php?ditch_name=test&ditch_name=188&plat_user_name=tester"});
    EXPECT_FALSE(scene->GetForm()->isVisible());
}

TEST_F(LoginScenes, AfterACancelATapShowsTheLoginAgainNoSoonerThanThreeSeconds) {
    KitScript script;
    script.login = KitScript::kLoginCancel;
    ASSERT_TRUE(LaunchChannel(1, 0, script));
    CCBackgroupLoginScene* scene = PlatformScene();
    const size_t journal = JournalSize();
    // The first frame opens the login by itself; the script's cancel arrives on the next one,
    // posted as result 0 with error -12.
    Frame();  // opens the login
    Frame();  // the cancel arrives
    EXPECT_EQ(Journal(journal), (Lines{"showLogin 0", "showToolbar 1", "post login result=0 error=-12"}));
    EXPECT_EQ(Flags(), "000");
    // After the cancel the platform button is still shown, so the user can try again.
    EXPECT_TRUE(scene->GetPlatformLoginButton()->isVisible());
    struct Tap {
        int after;  // seconds since the last tap
        size_t shown;
    } const taps[] = {{2, 1}, {1, 2}, {1, 2}, {3, 3}};
    for (const Tap& tap : taps) {
        SCOPED_TRACE(tap.after);
        // Seconds are added to the fixture clock before each tap, and one frame lets the scene act
        // on it.
        now += tap.after;
        scene->GetPlatformLoginButton()->sendActionsForControlEvents(CCControlEventTouchUpInside);
        Frame();
        EXPECT_EQ(Shown(journal), tap.shown);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
