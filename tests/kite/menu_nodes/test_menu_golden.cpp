// Menus through the real GL path into the 64 x 64 view, against reviewed
// goldens (tolerance 0): a column of an atlas-font item "19" at half scale
// (one solid cell a character, from kite_mkfnt's character map), an image
// item made from sprite frames (blue, pink when pressed), a toggle showing
// its first sub-item (green "ON"; "OFF" is red) and a disabled label
// (white, drawn grey); then the same with the image item pressed and the
// atlas-font item zoomed for 0.1 s from its resting half scale. Also the
// items that need GL to be made: atlas-font items, font items (the
// class-wide and the items' own fonts) and image items from sprite frames.
#include <gtest/gtest.h>

#include "kite/actions/CCActionManager.h"
#include "kite/label_nodes/CCLabelAtlas.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/menu_nodes/CCMenu.h"
#include "kite/menu_nodes/CCMenuItem.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/kite/menu_nodes/test_label.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"

namespace kite {
namespace test {
namespace {

const ccColor3B kGreen = {0, 200, 0};
const ccColor3B kRed = {220, 0, 0};

// Cells of 16 x 24 from "0" on.
const std::string kCharMap = std::string(KITE_BMFONT_DATA) + "/charmap.png";

class MenuGolden : public SpriteTest {
protected:
    void SetUp() override {
        // The core's atlas loads its image through the texture cache, as the
        // sprite layer arranges it in the client.
        CCTextureBase::setCachedMaker(
            [](const char* path) -> CCTextureBase* { return CCTextureCache::sharedTextureCache()->addImage(path); });
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // 32 x 8: the left half blue, the right half pink.
        sheet = MakeTexture(32, 8, [](int x, int) { return x < 16 ? 0x2040FFFFu : 0xFF60C0FFu; }, false);
    }
    void TearDown() override {
        CCTextureCache::purgeSharedTextureCache();
        SpriteTest::TearDown();
        CCTextureBase::setCachedMaker(nullptr);
    }
    CCSpriteFrame* Frame(float x) { return CCSpriteFrame::createWithTexture(sheet, CCRect(x, 0, 16, 8)); }

    // The column, entered so that its actions run, with its centre at the
    // view's centre (the menu itself sits at the window's centre, which in
    // this projection is the view's top right corner).
    CCMenu* Column() {
        play = CCMenuItemAtlasFont::create("19", kCharMap.c_str(), 16, 24, '0');
        play->setScale(0.5f);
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
    size_t LogCountOf(const std::string& needle) const {
        size_t n = 0;
        for (const LogCapture::Line& line : log.Lines())
            if (line.text.find(needle) != std::string::npos) ++n;
        return n;
    }

    CCTexture2D* sheet = nullptr;
    CCMenuItemAtlasFont* play = nullptr;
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

TEST_F(MenuGolden, AtlasFontItemsShowACharacterMapLabel) {
    CCMenuItemAtlasFont* item = CCMenuItemAtlasFont::create("1905", kCharMap.c_str(), 16, 24, '0');
    ASSERT_NE(item, nullptr);
    CCLabelAtlas* label = dynamic_cast<CCLabelAtlas*>(item->getLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->getMapStartChar(), 48u);
    EXPECT_EQ(item->getContentSize().width, 64);
    EXPECT_EQ(item->getContentSize().height, 24);
    item->setString("7");
    EXPECT_EQ(item->getContentSize().width, 16);
    item->setColor(ccc3(1, 2, 3));
    EXPECT_EQ(label->getColor().b, 3);
    item->setEnabled(false);
    EXPECT_EQ(label->getColor().r, 126);
    item->setEnabled(true);
    EXPECT_EQ(label->getColor().b, 3);

    // No text: reported, and the item is made with "".
    CCMenuItemAtlasFont* empty = CCMenuItemAtlasFont::create("", kCharMap.c_str(), 16, 24, '0');
    ASSERT_NE(empty, nullptr);
    EXPECT_STREQ(static_cast<CCLabelAtlas*>(empty->getLabel())->getString(), "");
    EXPECT_EQ(empty->getContentSize().width, 0);
    ASSERT_NE(CCMenuItemAtlasFont::create(nullptr, kCharMap.c_str(), 16, 24, '0'), nullptr);
    EXPECT_EQ(LogCountOf("value length must be greater than 0"), 2u);

    // A character map that cannot be made into a label: no item.
    EXPECT_EQ(CCMenuItemAtlasFont::create("1", "/nowhere/charmap.png", 16, 24, '0'), nullptr);
    EXPECT_EQ(CCMenuItemAtlasFont::create("1", kCharMap.c_str(), -16, 24, '0'), nullptr);
    EXPECT_EQ(CCMenuItemAtlasFont::create("1", nullptr, 16, 24, '0'), nullptr);
    EXPECT_EQ(LogCountOf("CCMenuItemAtlasFont: "), 3u);
}

TEST_F(MenuGolden, FontItemsTakeTheClassFontWhenMadeAndTheirOwnAtOnce) {
    EXPECT_EQ(CCMenuItemFont::fontSize(), 32u);
    EXPECT_STREQ(CCMenuItemFont::fontName(), "Marker Felt");
    auto font = [](CCMenuItemFont* item) {
        CCLabelTTF* label = static_cast<CCLabelTTF*>(item->getLabel());
        return std::string(label->getFontName()) + " " + std::to_string(int(label->getFontSize())) + " '" +
               label->getString() + "'";
    };
    CCMenuItemFont* before = CCMenuItemFont::create("Start");
    CCMenuItemFont::setFontName("DejaVu Sans");
    CCMenuItemFont::setFontSize(20);
    CCMenuItemFont* after = CCMenuItemFont::create("Options");
    EXPECT_EQ(font(before), "Marker Felt 32 'Start'");
    EXPECT_EQ(font(after), "DejaVu Sans 20 'Options'");

    before->setFontNameObj("DejaVu Serif");
    EXPECT_EQ(font(before), "DejaVu Serif 32 'Start'");
    EXPECT_STREQ(before->fontNameObj(), "DejaVu Serif");
    after->setFontSizeObj(14);
    EXPECT_EQ(font(after), "DejaVu Sans 14 'Options'");
    EXPECT_EQ(after->fontSizeObj(), 14u);
    EXPECT_EQ(after->getLabel()->getParent(), after);
    EXPECT_EQ(after->getChildrenCount(), 1u) << "the old label is gone";
    EXPECT_STREQ(CCMenuItemFont::fontName(), "DejaVu Sans") << "the class font stays";

    // No text: reported, and the item is made with "".
    CCMenuItemFont* empty = CCMenuItemFont::create("");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(font(empty), "DejaVu Sans 20 ''");
    ASSERT_NE(CCMenuItemFont::create(nullptr), nullptr);
    EXPECT_EQ(LogCountOf("Value length must be greater than 0"), 2u);

    CCMenuItemFont::setFontName("Marker Felt");
    CCMenuItemFont::setFontSize(32);
}

}  // namespace
}  // namespace test
}  // namespace kite
