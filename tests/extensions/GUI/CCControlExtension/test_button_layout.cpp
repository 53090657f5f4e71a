// The push button's and the sprite button's layout, without touches: what
// create() gives, the background sized to the title plus margins, to the
// preferred size or to its own size with empty extents taken from the
// title, the content size as the union of the two boxes, which setters lay
// out and which do not, the per-state fallbacks, the stroke and shadow
// settings reaching the title label, opacity and gray reaching backgrounds
// that are not shown, a clone's own copies, and bad input (null labels and
// backgrounds, unknown states, sizes of 0 or less, a background whose
// package never arrives). Titles are BoxLabels of a fixed size, so every
// size is exact.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/label_nodes/CCLabelBMFont.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "tests/extensions/GUI/CCControlExtension/button_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlStateDisabled;
using extension::CCControlStateHighlighted;
using extension::CCControlStateNormal;
using extension::CCControlStateSelected;
using extension::CCScale9SpriteUI;

// Formats a size as "WxH" with each extent cut to an int, so a 116.0 by 24.0 box reads "116x24";
// the tests compare these strings instead of floats, and a fractional extent such as 115.6 would
// read as 115.
std::string Size(const CCSize& s) { return std::to_string(int(s.width)) + "x" + std::to_string(int(s.height)); }

// A sprite that notes every content size it is given.
class SizeLog : public CCSprite {
public:
    // The log is cleared after init, so it holds only sizes given after creation, whatever init
    // set; the sprite button test relies on this to see exactly the two sizes the button hands a
    // new background.
    static SizeLog* create() {
        SizeLog* sprite = new SizeLog();
        sprite->init();
        sprite->sizes.clear();
        sprite->autorelease();
        return sprite;
    }
    // Each size is recorded before it is passed on to CCSprite, so the log keeps the order of the
    // calls, repeats included.
    void setContentSize(const CCSize& size) override {
        sizes.push_back(Size(size));
        CCSprite::setContentSize(size);
    }
    std::vector<std::string> sizes;
};

// A push button that counts the arrivals of its backgrounds' images.
class CountingButton : public CCControlButton {
public:
    // Counts before forwarding, so the base class still lays the button out on arrival; the
    // package test expects no call before the image loads and exactly one after.
    void onUISourceLoaded() override {
        ++arrivals;
        CCControlButton::onUISourceLoaded();
    }
    int arrivals = 0;
};

using ButtonLayout = ButtonTest;

// Checks every default on a freshly created button of either class. The type name both labels the
// trace and is compared with getTypeName, so a subclass that reports its parent's name fails here.
template <class B>
void ExpectDefaults(B* button, const char* typeName) {
    SCOPED_TRACE(typeName);
    ASSERT_NE(button, nullptr);
    EXPECT_STREQ(button->getTypeName(), typeName);
    EXPECT_EQ(button->getHorizontalMargin(), 8);
    EXPECT_EQ(button->getVerticalMargin(), 2);
    EXPECT_TRUE(button->getIsTitleStroke());
    const ccColor3B stroke = button->getTitleStrokeColor();
    // Channels are widened into int vectors so that a mismatch prints numbers and not raw unsigned
    // chars.
    EXPECT_EQ(std::vector<int>({stroke.r, stroke.g, stroke.b}), std::vector<int>({0, 26, 93}));
    EXPECT_EQ(button->getTitleStrokeSize(), 1);
    EXPECT_FALSE(button->getIsTitleShadow());
    const ccColor3B shadow = button->getTitleShadowColor();
    EXPECT_EQ(std::vector<int>({shadow.r, shadow.g, shadow.b}), std::vector<int>({0, 26, 93}));
    EXPECT_EQ(button->getTitleShadowSize(), 1);
    EXPECT_EQ(button->getTitleShadowOpacity(), 1);
    EXPECT_TRUE(button->getZoomOnTouchDown());
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(button->getLabelAnchorPoint().x, 0.5f);
    EXPECT_EQ(button->getLabelAnchorPoint().y, 0.5f);
    EXPECT_EQ(button->getState(), CCControlStateNormal);
    EXPECT_TRUE(button->isEnabled());
    // dynamic_cast gives null for any title that is not a TTF label, and the ASSERT stops the
    // helper before the font checks would dereference it.
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(button->getTitleLabelForState(CCControlStateNormal));
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getFontName(), "Helvetica");
    EXPECT_EQ(label->getFontSize(), 12);
    EXPECT_STREQ(button->getTitleForState(CCControlStateNormal)->getCString(), "");
    const ccColor3B title = button->getTitleColorForState(CCControlStateNormal);
    // A sum of 765 is reached only when all three channels are 255, that is, a white title.
    EXPECT_EQ(title.r + title.g + title.b, 3 * 255);
    ASSERT_NE(button->getBackgroundSpriteForState(CCControlStateNormal), nullptr);
    // getBackgroundSprite returns the background of the current state, which is normal here.
    EXPECT_EQ(button->getBackgroundSprite(), button->getBackgroundSpriteForState(CCControlStateNormal));
    EXPECT_EQ(button->getTitleLabel(), label);
    EXPECT_EQ(label->getParent(), button);
    EXPECT_EQ(label->getZOrder(), 2);
}

TEST_F(ButtonLayout, CreateGivesTheDefaults) {
    // create with only a background gives an Arial 30 title, unlike the Helvetica 12 title of the
    // no-argument create checked above.
    ExpectDefaults(CCControlButton::create(), "CCControlButton");
    ExpectDefaults(CCControlSpriteButton::create(), "CCControlSpriteButton");
    CCControlButton* arial = CCControlButton::create(extension::CCScale9Sprite::create());
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(arial->getTitleLabel());
    ASSERT_NE(label, nullptr);
    EXPECT_STREQ(label->getFontName(), "Arial");
    EXPECT_EQ(label->getFontSize(), 30);
}

// Background and content size, both buttons, by adjust flag and preferred
// size: the title is 100 x 20 and lies centred on the background.
TEST_F(ButtonLayout, BackgroundAndContentFollowTitleMarginsAndPreferredSize) {
    // Worked numbers for a 100 x 20 title: adjusting with margins of 8 and 2 on each side gives
    // 100+2*8 = 116 by 20+2*2 = 24. A preferred size of 120 x 40 sets both boxes. A preferred size
    // of 50 x 10 sizes the background, but the content is the union of both boxes, so it is 100 x
    // 20.
    const struct {
        const char* name;
        bool adjust;
        CCSize preferred;
        const char* background;
        const char* content;
    } cases[] = {
        {"title plus margins", true, CCSizeZero, "116x24", "116x24"},
        {"preferred larger", false, CCSize(120, 40), "120x40", "120x40"},
        {"preferred smaller: the title sticks out", false, CCSize(50, 10), "50x10", "100x20"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CCControlButton* nine = Place(CCControlButton::create(BoxLabel::create(100, 20), extension::CCScale9Sprite::create()));
        CCControlSpriteButton* plain = Place(CCControlSpriteButton::create(BoxLabel::create(100, 20), CCSprite::create()));
        nine->setAdjustBackgroundImage(c.adjust);
        plain->setAdjustBackgroundImage(c.adjust);
        // CCSizeZero marks the case with no preferred size, so that button keeps adjusting instead
        // of being given a zero size.
        if (!c.preferred.equals(CCSizeZero)) {
            nine->setPreferredSize(c.preferred);
            plain->setPreferredSize(c.preferred);
        }
        EXPECT_EQ(Size(nine->getBackgroundSprite()->getContentSize()), c.background);
        EXPECT_EQ(Size(plain->getBackgroundSprite()->getContentSize()), c.background);
        EXPECT_EQ(Size(nine->getContentSize()), c.content);
        EXPECT_EQ(Size(plain->getContentSize()), c.content);
        const CCSize size = nine->getContentSize();
        // Title and background are centred on the content; for 116 x 24 the title's x is 58 and
        // the background's y is 12.
        EXPECT_EQ(nine->getTitleLabel()->getPosition().x, size.width / 2);
        EXPECT_EQ(nine->getBackgroundSprite()->getPosition().y, size.height / 2);
        EXPECT_TRUE(nine->getTitleLabel()->isVisible());
        EXPECT_TRUE(nine->getBackgroundSprite()->isVisible());
    }
}

TEST_F(ButtonLayout, PreferredSizeSizesEveryBackgroundAndZeroKeepsAdjusting) {
    CCControlButton* button = Button(100, 20);
    extension::CCScale9Sprite* pressed = extension::CCScale9Sprite::create();
    button->setBackgroundSpriteForState(pressed, CCControlStateHighlighted);
    button->setPreferredSize(CCSize(120, 40));
    // A positive preferred size turns adjusting off by itself.
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(Size(pressed->getPreferredSize()), "120x40") << "a background that is not shown is sized too";
    EXPECT_EQ(Size(button->getBackgroundSprite()->getPreferredSize()), "120x40");

    button->setAdjustBackgroundImage(true);
    // With adjusting switched back on, a zero preferred size is stored, and the content falls back
    // to title plus margins, 116 x 24.
    button->setPreferredSize(CCSizeZero);
    EXPECT_TRUE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(Size(button->getPreferredSize()), "0x0");
    EXPECT_EQ(Size(button->getContentSize()), "116x24");

    CCControlSpriteButton* sprite = Place(CCControlSpriteButton::create(BoxLabel::create(100, 20), CCSprite::create()));
    CCSprite* other = CCSprite::create();
    sprite->setBackgroundSpriteForState(other, CCControlStateDisabled);
    sprite->setPreferredSize(CCSize(120, 40));
    // The sprite button sizes a background that is not shown by setting its content size, since a
    // plain CCSprite has no preferred size.
    EXPECT_EQ(Size(other->getContentSize()), "120x40");
}

TEST_F(ButtonLayout, ContentSizeWaitsForInitialisationThenIsThePreferredSize) {
    // Built with new and never initialised, the button ignores setContentSize and stays 0 x 0, and
    // needsLayout must run without its tables; release balances the new.
    CCControlButton* bare = new CCControlButton();
    bare->setContentSize(CCSize(50, 50));
    EXPECT_EQ(Size(bare->getContentSize()), "0x0");
    bare->needsLayout();
    bare->release();

    CCControlButton* button = Button(100, 20);
    // On an initialised button setContentSize acts as setPreferredSize: the preferred size becomes
    // 120 x 40 and adjusting turns off.
    button->setContentSize(CCSize(120, 40));
    EXPECT_EQ(Size(button->getPreferredSize()), "120x40");
    EXPECT_FALSE(button->doesAdjustBackgroundImage());
    EXPECT_EQ(Size(button->getContentSize()), "120x40");
}

TEST_F(ButtonLayout, LookupsFallBackToNormalThenToDefaults) {
    CCControlButton* button = Button(100, 20);
    // Only the normal colour is set, so the highlighted lookup returns it and g reads 20.
    button->setTitleColorForState(ccc3(10, 20, 30), CCControlStateNormal);
    EXPECT_EQ(button->getTitleColorForState(CCControlStateHighlighted).g, 20);
    button->setTitleForState(CCString::create("A"), CCControlStateNormal);
    EXPECT_STREQ(button->getTitleForState(CCControlStateSelected)->getCString(), "A");
    EXPECT_EQ(button->getTitleLabelForState(CCControlStateDisabled), button->getTitleLabelForState(CCControlStateNormal));
    // Only the background from creation exists, so a lookup for state 8 returns the same sprite as
    // one for state 1.
    EXPECT_EQ(button->getBackgroundSpriteForState(8), button->getBackgroundSpriteForState(1));

    // Before initialisation there are no tables: a new empty title, white.
    CCControlButton* bare = new CCControlButton();
    ASSERT_NE(bare->getTitleForState(CCControlStateNormal), nullptr);
    EXPECT_STREQ(bare->getTitleForState(CCControlStateNormal)->getCString(), "");
    EXPECT_EQ(bare->getTitleColorForState(CCControlStateNormal).b, 255);
    EXPECT_EQ(bare->getTitleLabelForState(CCControlStateNormal), nullptr);
    bare->release();
}

// Which setters lay out: the title setter for the current state whatever
// its flag, the colour setter only with it, neither for another state.
TEST_F(ButtonLayout, TitleAndColourSettersLayOutAsTheirFlagsSay) {
    CCControlButton* button = Button(100, 20);
    // A title for a state that is not current changes nothing on screen even with the layout flag,
    // so the current title stays the one the fixture gave.
    button->setTitleForState(CCString::create("other"), CCControlStateHighlighted, true);
    EXPECT_STREQ(button->getCurrentTitle()->getCString(), "go");
    // A title for the current state lays out even when the flag is false; the current title and
    // the label's own string both read "now".
    button->setTitleForState(CCString::create("now"), CCControlStateNormal, false);
    EXPECT_STREQ(button->getCurrentTitle()->getCString(), "now");
    EXPECT_STREQ(static_cast<BoxLabel*>(button->getTitleLabel())->getString(), "now");

    // Without the flag the colour is stored, but the current colour still reads 255 until a layout
    // copies it.
    button->setTitleColorForState(ccc3(200, 0, 0), CCControlStateNormal, false);
    EXPECT_EQ(button->getCurrentTitleColor().r, 255) << "no layout without the flag";
    button->setTitleColorForState(ccc3(200, 0, 0), CCControlStateNormal, true);
    EXPECT_EQ(button->getCurrentTitleColor().r, 200);
    EXPECT_EQ(static_cast<BoxLabel*>(button->getTitleLabel())->getColor().r, 200);

    // Without the flag the margins are stored and the content stays 116 x 24; needsLayout then
    // gives 100+2*20 = 140 by 20+2*10 = 40.
    button->setMargins(20, 10, false);
    EXPECT_EQ(Size(button->getContentSize()), "116x24");
    button->needsLayout();
    EXPECT_EQ(Size(button->getContentSize()), "140x40");
}

TEST_F(ButtonLayout, StrokeAndShadowSettersAndWhichLabelsTheyReach) {
    CCControlButton* button = CCControlButton::create("Go", "Helvetica", 12);
    Place(button);
    // A stroke size of 0 and a shadow size of -1 are both rejected, so both stay at the default 1;
    // a size of 3 is taken.
    button->setTitleStrokeSize(0);
    button->setTitleShadoweSize(-1);
    EXPECT_EQ(button->getTitleStrokeSize(), 1);
    EXPECT_EQ(button->getTitleShadowSize(), 1);
    button->setTitleShadoweSize(3);
    EXPECT_EQ(button->getTitleShadowSize(), 3);

    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(button->getTitleLabel());
    ASSERT_NE(label, nullptr);
    // The texture is checked straight after creation and placing, before any tick, so the layout
    // must render the title itself.
    ASSERT_NE(label->getTexture(), nullptr) << "laid out titles are rendered at once";
    EXPECT_TRUE(label->getStrokeEnable());
    EXPECT_EQ(label->getStrokeSize(), 1);
    // Stroke size and the stroke and shadow flags reach the label at once; the shadow takes the
    // size 3 stored earlier.
    button->setTitleStrokeSize(2);
    EXPECT_EQ(label->getStrokeSize(), 2);
    button->setIsTitleStroke(false);
    EXPECT_FALSE(label->getStrokeEnable());
    button->setIsTitleShadow(true);
    EXPECT_TRUE(label->getShadowEnable());
    EXPECT_EQ(label->getShadowSize(), 3);

    // A bitmap-font title gets no stroke or shadow, whatever the settings.
    CCLabelBMFont* bitmap = CCLabelBMFont::create();
    ASSERT_NE(bitmap, nullptr);
    // The setters are toggled after the bitmap title is set, so any stroke or shadow action they
    // ran would show under its tag.
    button->setTitleLabelForState(bitmap, CCControlStateNormal);
    button->setIsTitleStroke(true);
    button->setIsTitleShadow(false);
    button->setIsTitleShadow(true);
    EXPECT_EQ(button->getTitleLabel(), bitmap);
    EXPECT_EQ(bitmap->getActionByTag(kCCLabelStrokeActionTag), nullptr);
    EXPECT_EQ(bitmap->getActionByTag(kCCLabelShadowActionTag), nullptr);
    // With no TTF title for the state, the font name reads empty and the size 0.
    EXPECT_STREQ(button->getTitleTTFForState(CCControlStateNormal), "");
    EXPECT_EQ(button->getTitleTTFSizeForState(CCControlStateNormal), 0);
}

TEST_F(ButtonLayout, OpacityReachesEveryBackgroundAndGraySurvivesLayout) {
    CCControlSpriteButton* button = Place(CCControlSpriteButton::create(BoxLabel::create(100, 20), CCSprite::create()));
    CCSprite* normal = button->getBackgroundSprite();
    CCSprite* pressed = CCSprite::create();
    CCSprite* off = CCSprite::create();
    button->setBackgroundSpriteForState(pressed, CCControlStateHighlighted);
    button->setBackgroundSpriteForState(off, CCControlStateDisabled);
    // Opacity reaches the normal, highlighted and disabled backgrounds, and the title, even though
    // only the normal one is shown.
    button->setOpacity(128);
    EXPECT_EQ(button->getOpacity(), 128);
    for (CCSprite* s : {normal, pressed, off}) EXPECT_EQ(s->getOpacity(), 128);
    EXPECT_EQ(static_cast<BoxLabel*>(button->getTitleLabel())->getOpacity(), 128);

    // The shader of a fresh sprite is the reference the gray program must differ from.
    CCGLProgram* plain = CCSprite::create()->getShaderProgram();
    button->ToGray();
    CCGLProgram* gray = normal->getShaderProgram();
    ASSERT_NE(gray, plain);
    CCSprite* late = CCSprite::create();
    // A background added after ToGray keeps the plain shader until a layout shows it; setSelected
    // lays out and grays it.
    button->setBackgroundSpriteForState(late, CCControlStateSelected);
    EXPECT_EQ(late->getShaderProgram(), plain) << "not shown yet";
    button->setSelected(true);
    EXPECT_EQ(late->getShaderProgram(), gray) << "shown by a layout after ToGray";
    // UnGray, then a layout through setSelected, returns the normal background to the plain
    // program.
    button->UnGray();
    button->setSelected(false);
    EXPECT_EQ(normal->getShaderProgram(), plain);
}

TEST_F(ButtonLayout, SpriteButtonSizesItsSpritesByContentSize) {
    // The detour by one point, then the preferred size.
    CCControlSpriteButton* button = Place(CCControlSpriteButton::create(BoxLabel::create(100, 20), CCSprite::create()));
    button->setPreferredSize(CCSize(50, 30));
    SizeLog* sprite = SizeLog::create();
    button->setBackgroundSpriteForState(sprite, CCControlStateHighlighted);
    // The log must hold exactly these two entries, so any further size given to the new background
    // fails the test.
    EXPECT_EQ(sprite->sizes, std::vector<std::string>({"51x31", "50x30"}));

    // Sync with the normal sprite: its size becomes the preferred size.
    CCSprite* normal = CCSprite::create();
    CCControlSpriteButton* synced = Place(CCControlSpriteButton::create(BoxLabel::create(100, 20), normal));
    // The sprite's 64 x 32 is set before syncing is turned on, and syncing copies it into the
    // preferred size, which turns adjusting off.
    normal->setContentSize(CCSize(64, 32));
    synced->setIsSyncSizeWithSprite(true);
    EXPECT_EQ(Size(synced->getPreferredSize()), "64x32");
    EXPECT_FALSE(synced->doesAdjustBackgroundImage());

    // Without adjusting or a preferred size, an empty extent takes the title's.
    CCSprite* flat = CCSprite::create();
    CCControlSpriteButton* own = Place(CCControlSpriteButton::create(BoxLabel::create(100, 20), flat));
    // With adjusting off and no preferred size, the sprite keeps its width of 64, and its empty
    // height takes the title's 20, giving 64 x 20; the content is the union with the 100 x 20
    // title, so it is 100 x 20.
    own->setAdjustBackgroundImage(false, false);
    flat->setContentSize(CCSize(64, 0));
    own->needsLayout();
    EXPECT_EQ(Size(flat->getContentSize()), "64x20");
    EXPECT_EQ(Size(own->getContentSize()), "100x20");
}

TEST_F(ButtonLayout, PackageBackgroundAppliesThePreferredSizeOnArrival) {
    CountingButton* button = new CountingButton();
    // CountingButton has no create, so it is initialised directly, and autorelease balances the
    // new.
    ASSERT_TRUE(button->initWithLabelAndBackgroundSprite(BoxLabel::create(100, 20), extension::CCScale9Sprite::create()));
    button->autorelease();
    Place(button);
    button->setPreferredSize(CCSize(120, 40));
    CCScale9SpriteUI* sprite = CCScale9SpriteUI::createWithResCSpriteLoader("/ui/scale9.csprite", "plain");
    ASSERT_NE(sprite, nullptr);
    button->setBackgroundSpriteForState(sprite, CCControlStateNormal);
    // The package has not loaded when the background is set, so nothing has arrived yet.
    EXPECT_EQ(button->arrivals, 0);
    // TickUntil steps frames until the sprite reports its image loaded; the one arrival then
    // applies the stored 120 x 40 to the sprite and the content.
    ASSERT_TRUE(TickUntil([sprite] { return sprite->IsResOk(); }));
    EXPECT_EQ(button->arrivals, 1);
    EXPECT_EQ(Size(sprite->getPreferredSize()), "120x40");
    EXPECT_EQ(Size(button->getContentSize()), "120x40");
    EXPECT_TRUE(sprite->isVisible());
}

// Bad input logs or does nothing; the button stays usable.
TEST_F(ButtonLayout, BadInputIsLoggedOrIgnored) {
    LogCapture log;
    // Null label and null background each log a message, and the combined check logs too; the
    // button still exists with a null title, a white colour and 0 x 0 content, and setHighlighted
    // must not fail on it.
    CCControlButton* empty = Place(CCControlButton::create(nullptr, nullptr));
    EXPECT_TRUE(log.Contains("Label must not be nil."));
    EXPECT_TRUE(log.Contains("Background sprite must not be nil."));
    EXPECT_TRUE(log.Contains("label != NULL || rgbaLabel!=NULL || backgroundSprite != NULL"));
    EXPECT_EQ(empty->getTitleForState(CCControlStateNormal), nullptr);
    EXPECT_EQ(empty->getTitleColorForState(CCControlStateNormal).g, 255);
    EXPECT_EQ(Size(empty->getContentSize()), "0x0");
    empty->setHighlighted(true);

    // A label without the protocols: no title, laid out by its box alone.
    CCNode* mute = CCNode::create();
    mute->setContentSize(CCSize(30, 10));
    // The sprite button takes its content from the node's 30 x 10 box even with no background.
    CCControlSpriteButton* odd = Place(CCControlSpriteButton::create(mute, nullptr));
    EXPECT_EQ(odd->getTitleForState(CCControlStateNormal), nullptr);
    EXPECT_EQ(Size(odd->getContentSize()), "30x10");

    CCControlButton* button = Button(100, 20);
    // States 3 and 77 are not among the single states 1, 2, 4 and 8, and the later calls pass null
    // objects, a missing font file, sizes of 0 or less and negative margins; each must leave the
    // button usable for setOpacity and the checks that follow.
    button->setTitleForState(CCString::create("x"), 3);
    button->setBackgroundSpriteForState(extension::CCScale9Sprite::create(), 77);
    button->setBackgroundSpriteForState(nullptr, CCControlStateHighlighted);
    button->setTitleLabelForState(nullptr, CCControlStateSelected);
    button->setTitleBMFontForState("/no/such.fnt", CCControlStateNormal);
    button->setBackgroundSpriteFrameForState(nullptr, CCControlStateNormal);
    button->setPreferredSize(CCSize(-5, 0));
    button->setPreferredSize(CCSize(0, -1));
    button->setMargins(-100, -100);
    button->setOpacity(10);

    // The same background given twice to its own state stays.
    extension::CCScale9Sprite* again = button->getBackgroundSpriteForState(CCControlStateNormal);
    // Setting the current background again to its own state must not detach it, so it stays both
    // the shown sprite and a child of the button; the same holds for the title label.
    button->setBackgroundSpriteForState(again, CCControlStateNormal);
    EXPECT_EQ(button->getBackgroundSprite(), again);
    EXPECT_EQ(again->getParent(), button);
    button->setTitleLabelForState(button->getTitleLabel(), CCControlStateNormal);
    EXPECT_NE(button->getTitleLabel(), nullptr);

    // A package that never arrives: the button waits; replacing the
    // background ends the wait.
    CCScale9SpriteUI* lost = CCScale9SpriteUI::createWithResCSpriteLoader("/ui/none.csprite", "plain");
    ASSERT_NE(lost, nullptr);
    // The package path never loads, so the disabled background keeps waiting across five ticks;
    // after it is replaced, the final tick runs with the lost sprite no longer set for any state.
    button->setBackgroundSpriteForState(lost, CCControlStateDisabled);
    Tick(5);
    button->setEnabled(false);
    EXPECT_EQ(button->getBackgroundSprite(), lost);
    button->setBackgroundSpriteForState(extension::CCScale9Sprite::create(), CCControlStateDisabled);
    Tick();
}

}  // namespace
}  // namespace test
}  // namespace kite
