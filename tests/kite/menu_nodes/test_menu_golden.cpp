// Menus through the real GL path into the 64 x 64 view, against reviewed
// goldens (tolerance 0): a column of a label item (yellow), an image item
// made from sprite frames (blue, pink when pressed), a toggle showing its
// first sub-item (green "ON"; "OFF" is red) and a disabled label (white,
// drawn grey); then the same with the image item pressed and the label
// item zoomed for 0.1 s. Also the image item's sprite-frame setters.
#include <gtest/gtest.h>

#include "kite/actions/CCActionManager.h"
#include "kite/menu_nodes/CCMenu.h"
#include "kite/menu_nodes/CCMenuItem.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "tests/kite/menu_nodes/test_label.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"

namespace kite {
namespace test {
namespace {

const ccColor3B kYellow = {255, 220, 0};
const ccColor3B kGreen = {0, 200, 0};
const ccColor3B kRed = {220, 0, 0};

class MenuGolden : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // 32 x 8: the left half blue, the right half pink.
        sheet = MakeTexture(32, 8, [](int x, int) { return x < 16 ? 0x2040FFFFu : 0xFF60C0FFu; }, false);
    }
    CCSpriteFrame* Frame(float x) { return CCSpriteFrame::createWithTexture(sheet, CCRect(x, 0, 16, 8)); }

    // The column, entered so that its actions run, with its centre at the
    // view's centre (the menu itself sits at the window's centre, which in
    // this projection is the view's top right corner).
    CCMenu* Column() {
        play = CCMenuItemLabel::create(TestLabel::make("Play", kYellow));
        image = CCMenuItemImage::create();
        image->setNormalSpriteFrame(Frame(0));
        image->setSelectedSpriteFrame(Frame(16));
        CCMenuItemToggle* toggle = CCMenuItemToggle::createWithTarget(
            nullptr, nullptr, CCMenuItemLabel::create(TestLabel::make("ON", kGreen)),
            CCMenuItemLabel::create(TestLabel::make("OFF", kRed)), nullptr);
        CCMenuItemLabel* quit = CCMenuItemLabel::create(TestLabel::make("Quit"));
        quit->setEnabled(false);
        CCMenu* menu = CCMenu::create(play, image, toggle, quit, nullptr);
        menu->alignItemsVerticallyWithPadding(4);
        menu->setPosition(CCPoint(0, 0));
        menu->onEnter();
        return menu;
    }
    void Step(float dt) { director->getActionManager()->update(dt); }

    CCTexture2D* sheet = nullptr;
    CCMenuItemLabel* play = nullptr;
    CCMenuItemImage* image = nullptr;
};

TEST_F(MenuGolden, AColumnAtRestAndPressed) {
    CCMenu* menu = Column();
    EXPECT_MATCHES_GOLDEN(Draw(menu), "menu_column");

    image->selected();
    play->selected();
    Step(0);
    Step(0.1f);
    EXPECT_MATCHES_GOLDEN(Draw(menu), "menu_column_pressed");
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    menu->onExit();
}

TEST_F(MenuGolden, ImageItemsTakeTheirImagesFromSpriteFrames) {
    CCMenuItemImage* item = CCMenuItemImage::create();
    EXPECT_EQ(item->getNormalImage(), nullptr);
    item->setNormalSpriteFrame(Frame(0));
    item->setSelectedSpriteFrame(Frame(16));
    ASSERT_NE(dynamic_cast<CCSprite*>(item->getNormalImage()), nullptr);
    EXPECT_EQ(item->getContentSize().width, 16);
    EXPECT_EQ(item->getContentSize().height, 8);
    EXPECT_EQ(item->getChildByTag(2), item->getSelectedImage());
    EXPECT_FALSE(item->getSelectedImage()->isVisible());
    item->setDisabledSpriteFrame(nullptr);
    EXPECT_TRUE(log.Contains("CCMenuItemImage::setDisabledSpriteFrame: no sprite frame"));
    EXPECT_EQ(item->getDisabledImage(), nullptr);
    EXPECT_FALSE(log.Contains("normal image")) << "an item whose images come later is not an error";
}

}  // namespace
}  // namespace test
}  // namespace kite
