// Image items made from files, over the real csprite manager, resource
// service and texture decoder (a plain 8 x 4 PNG below a scratch game root):
// the images are file-bound sprites, empty until the manager delivers their
// texture, and the item keeps the size it took when it was made. That size
// is zero, so such an item cannot be touched until it is given one (the
// menu touch tests use items made from sprite frames instead).
#include "tests/kite/sprite_nodes/csprite_fixture.h"

#include <string>
#include <vector>

#include "kite/menu_nodes/CCMenuItem.h"
#include "kite/platform/linux/ImageCodec.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {
namespace test {
namespace {

const char* const kPlain = "/res/plain.png";

class MenuImageFile : public CspriteTest {
protected:
    void SetUp() override {
        CspriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        std::vector<uint8_t> rgba(8 * 4 * 4, 255), png;
        ASSERT_TRUE(EncodePng(rgba.data(), 8, 4, true, &png));
        dir.Write("game/res/plain.png", std::string(png.begin(), png.end()));
    }
    void TearDown() override {
        if (kept) kept->release();
        CCPoolManager::sharedPoolManager()->pop();  // the sprites go before the manager
        CspriteTest::TearDown();
    }
    CCMenuItemImage* kept = nullptr;
};

TEST_F(MenuImageFile, TheItemKeepsTheSizeItTookWhenMade) {
    kept = CCMenuItemImage::create(kPlain, kPlain, kPlain);
    ASSERT_NE(kept, nullptr);
    kept->retain();
    CCSprite* normal = dynamic_cast<CCSprite*>(kept->getNormalImage());
    ASSERT_NE(normal, nullptr);
    EXPECT_TRUE(normal->isLoading());
    EXPECT_NE(kept->getSelectedImage(), nullptr);
    EXPECT_NE(kept->getDisabledImage(), nullptr);
    EXPECT_EQ(kept->getContentSize().width, 0);

    ASSERT_TRUE(Pump([&] { return !normal->isLoading(); }));
    EXPECT_EQ(normal->getContentSize().width, 8) << "the sprite has its texture";
    EXPECT_EQ(kept->getContentSize().width, 0) << "the item still has the size it was made with";
    EXPECT_EQ(kept->getContentSize().height, 0);

    // Setting the normal image again is how a script gives it the size.
    normal->retain();
    kept->setNormalImage(nullptr);
    kept->setNormalImage(normal);
    normal->release();
    EXPECT_EQ(kept->getContentSize().width, 8);
    EXPECT_EQ(kept->getContentSize().height, 4);
}

}  // namespace
}  // namespace test
}  // namespace kite
