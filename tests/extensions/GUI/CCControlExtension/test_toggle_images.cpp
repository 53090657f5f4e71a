// The slider and the check button over resource-pack images that arrive
// after the control is made (the nine-slice fixtures' package "plain", 90 x
// 60, read on the resource workers): the control lays itself out again
// when they do. A sprite bound to no image waits for nothing, so it must
// not keep the control alive.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"
#include "extensions/GUI/CCControlExtension/CCControlSlider.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/sprite_nodes/CCSpriteUI.h"
#include "tests/extensions/GUI/CCControlExtension/scale9_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControl;
using extension::CCControlCheckButton;
using extension::CCControlSlider;
using extension::CCControlStateNormal;
using extension::CCScale9SpriteUI;
using extension::SEL_CCControlHandler;

const char* const kPackage = "/ui/scale9.csprite";

// Counts what a control sends.
class Counter : public CCObject {
public:
    void On(CCObject*, unsigned int event) { events.push_back(event); }
    std::vector<unsigned int> events;
};

class ToggleImages : public Scale9Test {};

TEST_F(ToggleImages, ASliderLaysItselfOutWhenItsImagesArrive) {
    CCScale9SpriteUI* track = CCScale9SpriteUI::createWithResCSpriteLoader(kPackage, "plain");
    CCScale9SpriteUI* fill = CCScale9SpriteUI::createWithResCSpriteLoader(kPackage, "plain");
    CCSpriteUI* thumb = CCSpriteUI::createWithResCSpriteLoader(kPackage, "plain");
    ASSERT_TRUE(track && fill && thumb);
    CCControlSlider* slider = CCControlSlider::create(track, fill, thumb);
    scene->addChild(slider);
    Counter counter;
    slider->addTargetWithActionForControlEvents(&counter, static_cast<SEL_CCControlHandler>(&Counter::On), 0xFFF);
    slider->setValue(0.5f);
    counter.events.clear();
    // Someone moved the pieces' anchors meanwhile; the arrival puts them back.
    track->setAnchorPoint(CCPoint(0.5f, 0.5f));
    thumb->setAnchorPoint(CCPoint(0, 0));
    ASSERT_TRUE(TickUntil([&] { return track->IsResOk() && fill->IsResOk() && thumb->IsResOk(); }));
    Tick();
    EXPECT_EQ(slider->getContentSize().width, 90) << "the track's size once it has its image";
    EXPECT_EQ(slider->getContentSize().height, 60);
    EXPECT_EQ(track->getAnchorPoint().x, 0);
    EXPECT_EQ(thumb->getAnchorPoint().x, 0.5f);
    EXPECT_EQ(thumb->getPosition().x, 45) << "the value stays, laid out on the new track";
    EXPECT_EQ(thumb->getPosition().y, 29);
    ASSERT_FALSE(counter.events.empty()) << "every arrival resizes, and every resize reports";
    for (unsigned int event : counter.events) EXPECT_EQ(event, 256u);
    slider->removeFromParent();
}

TEST_F(ToggleImages, ACheckButtonBoxLaysTheButtonOutWhenItArrives) {
    CCControlCheckButton* button = CCControlCheckButton::create();
    scene->addChild(button);
    CCSpriteUI* box = CCSpriteUI::createWithResCSpriteLoader(kPackage, "plain");
    ASSERT_NE(box, nullptr);
    button->setBackgroundSpriteForState(box, CCControlStateNormal);
    ASSERT_TRUE(TickUntil([&] { return box->IsResOk(); }));
    button->needsLayout();
    EXPECT_EQ(box->getPosition().x, 45);
    EXPECT_EQ(box->getPosition().y, 30);
    EXPECT_GE(button->getContentSize().width, 90);
    EXPECT_EQ(button->getContentSize().height, 60);
    button->removeFromParent();
}

TEST_F(ToggleImages, SpritesBoundToNoImageDoNotHoldTheControl) {
    CCControlSlider* slider =
        CCControlSlider::create(CCScale9SpriteUI::create(), CCScale9SpriteUI::create(), CCSpriteUI::create());
    EXPECT_EQ(slider->retainCount(), 1u) << "only the autorelease pool's reference";
    CCControlCheckButton* button = CCControlCheckButton::create();
    button->setBackgroundSpriteForState(CCSpriteUI::create(), CCControlStateNormal);
    EXPECT_EQ(button->retainCount(), 1u);
}

}  // namespace
}  // namespace test
}  // namespace kite
