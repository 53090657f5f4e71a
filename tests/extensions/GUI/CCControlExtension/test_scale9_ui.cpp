// The csprite-bound nine-slice sprite CCScale9SpriteUI over the real
// csprite manager reading the fixtures' packages as loose files
// (tests/extensions/GUI/data/scale9.csspec: a frame of each segment layout,
// short rectangle arrays, an empty animation; scale9x2.csspec at resource
// scale 2). Covered: the cap insets each layout asks for, what was set
// before the frame arrived (size, gray, tint, insets), the waiting
// callbacks (order, a wrong name, a sprite gone while loading: a journal of
// calls, under ASan), a second load, the clones, and bad names.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/CCUIResUser.h"
#include "tests/extensions/GUI/CCControlExtension/scale9_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCScale9SpriteUI;
using P = CCScale9Sprite::Piece;

const char* const kPackage = "/ui/scale9.csprite";
const char* const kPackageAt2 = "/ui/scale9x2.csprite";

// Writes "<name>" into a journal when called and "<name> freed" when freed.
class Waiter final : public UIResLoadCallback {
public:
    Waiter(std::vector<std::string>* journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    void onSourceLoaded() override { m_journal->push_back(m_name); }
    void Free() override {
        m_journal->push_back(m_name + " freed");
        delete this;
    }

private:
    std::vector<std::string>* m_journal;
    std::string m_name;
};

class Scale9UI : public Scale9Test {
protected:
    CCScale9SpriteUI* Load(const char* package, const char* animation) {
        CCScale9SpriteUI* sprite = CCScale9SpriteUI::createWithResCSpriteLoader(package, animation);
        EXPECT_NE(sprite, nullptr);
        scene->addChild(sprite);
        return sprite;
    }
    bool Loaded(CCScale9SpriteUI* sprite) {
        return TickUntil([sprite] { return sprite->IsResOk(); });
    }
    // Frames enough for a package that does arrive to have arrived: until
    // `witness`, loading beside it, has.
    void Settle(const char* package = kPackage) {
        CCScale9SpriteUI* witness = Load(package, "plain");
        ASSERT_TRUE(Loaded(witness));
        Tick();
    }

    std::vector<std::string> journal;
};

// The insets each segment layout chooses, in pixels of the frame; the
// layouts short of rectangles fall back to the thirds, logged.
TEST_F(Scale9UI, CapInsetsBySegmentLayout) {
    const struct {
        const char* package;
        const char* animation;
        const char* insets;
        const char* original;
    } rows[] = {
        {kPackage, "plain", "(30,20,30,20)", "(90,60)"},     {kPackage, "row_c", "(20,0,50,30)", "(90,30)"},
        {kPackage, "row", "(70,0,0,30)", "(90,30)"},         {kPackage, "column_c", "(0,20,30,50)", "(30,90)"},
        {kPackage, "column", "(0,70,30,0)", "(30,90)"},      {kPackage, "grid", "(10,10,70,40)", "(90,60)"},
        {kPackage, "odd", "(30,20,30,20)", "(90,60)"},       {kPackage, "short_row", "(30,10,30,10)", "(90,30)"},
        {kPackage, "short_grid", "(30,20,30,20)", "(90,60)"}, {kPackageAt2, "plain", "(30,20,30,20)", "(45,30)"},
        {kPackageAt2, "grid", "(10,10,70,40)", "(45,30)"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.package) + " " + row.animation);
        log.Clear();
        CCScale9SpriteUI* sprite = Load(row.package, row.animation);
        ASSERT_TRUE(Loaded(sprite));
        EXPECT_EQ(RectText(sprite->getInternalCapInsets()), row.insets);
        EXPECT_EQ(SizeText(sprite->getOriginalSize()), row.original);
        EXPECT_EQ(SizeText(sprite->getContentSize()), row.original) << "no size was set: the frame's";
        const bool short_ = std::string(row.animation).compare(0, 6, "short_") == 0;
        EXPECT_EQ(log.Contains("inner rectangles; the default thirds apply"), short_);
    }
}

// Size, gray, tint and insets given while loading all show once it has.
TEST_F(Scale9UI, WhatWasSetBeforeLoadingShowsAfterIt) {
    CCScale9SpriteUI* sized = Load(kPackage, "plain");
    sized->setPreferredSize(CCSize(200, 50));
    sized->ToGray();
    sized->setColor(ccc3(255, 140, 0));
    CCScale9SpriteUI* faded = Load(kPackage, "plain");
    faded->setOpacity(160);
    CCScale9SpriteUI* inset = Load(kPackage, "plain");
    inset->setInsetLeft(5);
    inset->setInsetRight(15);
    CCScale9SpriteUI* capped = Load(kPackage, "grid");
    capped->setCapInsets(CCRect(20, 15, 50, 30));
    EXPECT_EQ(sized->getBatchNode(), nullptr) << "nothing built before the frame";
    for (CCScale9SpriteUI* sprite : {sized, faded, inset, capped}) ASSERT_TRUE(Loaded(sprite));
    Tick();

    EXPECT_EQ(SizeText(sized->getContentSize()), "(200,50)");
    EXPECT_FLOAT_EQ(sized->getPiece(P::kCentre)->getScaleX(), 140.0f / 30);
    EXPECT_EQ(sized->getBatchNode()->getShaderProgram(),
              CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionGray));
    const ccColor3B& tint = sized->getPiece(P::kTopLeft)->getColor();
    EXPECT_EQ(tint.g, 140);
    EXPECT_EQ(sized->getPiece(P::kTopLeft)->getOpacity(), 255);
    EXPECT_EQ(faded->getPiece(P::kBottomRight)->getOpacity(), 160);
    EXPECT_EQ(RectText(inset->getCapInsets()), "(5,0,70,60)");
    EXPECT_EQ(RectText(capped->getCapInsets()), "(20,15,50,30)") << "the frame's own grid gave way";
}

// Waiters run once the frame is in, in registration order; a later one at
// once; none for a wrong name (one line), an empty animation or a sprite
// that went while loading.
TEST_F(Scale9UI, WaitingCallbacks) {
    CCScale9SpriteUI* sprite = Load(kPackage, "grid");
    sprite->registerUserCallback(new Waiter(&journal, "first"));
    sprite->registerUserCallback(new Waiter(&journal, "second"));
    CCScale9SpriteUI* wrong = Load(kPackage, "nope");
    wrong->registerUserCallback(new Waiter(&journal, "wrong"));
    CCScale9SpriteUI* empty = Load(kPackage, "empty");
    empty->registerUserCallback(new Waiter(&journal, "empty"));
    CCScale9SpriteUI* gone = CCScale9SpriteUI::createWithResCSpriteLoader(kPackage, "row");
    gone->retain();
    gone->registerUserCallback(new Waiter(&journal, "gone"));
    gone->release();  // the pool's reference still holds it
    // The pool drained before any frame: a frame would first deliver a load
    // that the workers may already have finished, and call the waiter.
    CCPoolManager::sharedPoolManager()->pop();

    ASSERT_TRUE(Loaded(sprite));
    ASSERT_TRUE(TickUntil([this] { return log.Contains("!! no Animation found with name: nope"); }));
    ASSERT_TRUE(TickUntil([this] { return log.Contains("CCScale9SpriteUI: the animation empty has no frame"); }));
    Settle();
    EXPECT_EQ(journal, (std::vector<std::string>{"gone freed", "first", "first freed", "second", "second freed"}))
        << "the sprite that went freed its waiter uncalled";
    sprite->registerUserCallback(new Waiter(&journal, "late"));
    EXPECT_EQ(journal.back(), "late freed");

    size_t missing = 0;
    for (const auto& line : log.Lines())
        missing += line.level == kLogError && line.text == "!! no Animation found with name: nope";
    EXPECT_EQ(missing, 1u);
    for (CCScale9SpriteUI* stays : {wrong, empty}) {
        EXPECT_FALSE(stays->IsResOk());
        EXPECT_EQ(stays->getBatchNode(), nullptr);
    }
}

// A second load keeps the old picture (and the loaded flag) until its frame
// arrives; a frame-built sprite shows at once but is not "loaded".
TEST_F(Scale9UI, ASecondLoadAndAFrameBuiltSprite) {
    CCScale9SpriteUI* sprite = Load(kPackage, "plain");
    ASSERT_TRUE(Loaded(sprite));
    CCSpriteBatchNode* first = sprite->getBatchNode();
    ASSERT_TRUE(sprite->initWithResCspriteLoader(kPackage, "grid"));
    EXPECT_EQ(sprite->getBatchNode(), first);
    EXPECT_TRUE(sprite->IsResOk());
    EXPECT_EQ(sprite->getImageName(), "grid");
    ASSERT_TRUE(TickUntil([sprite, first] { return sprite->getBatchNode() != first; }));
    EXPECT_EQ(RectText(sprite->getInternalCapInsets()), "(10,10,70,40)");

    CCScale9SpriteUI* framed = CCScale9SpriteUI::createWithSpriteFrame(
        CCSpriteFrame::createWithTexture(sprite->getBatchNode()->getTexture(), CCRect(0, 0, 90, 60)));
    ASSERT_NE(framed, nullptr);
    EXPECT_NE(framed->getBatchNode(), nullptr);
    EXPECT_FALSE(framed->IsResOk());
    EXPECT_EQ(framed->getResName(), "");
}

// A clone from nothing loads the same animation itself, at the same size,
// with copies of the children scripts added and no second batch node; into
// a given sprite only the node and the load; a frame-built one's copy stays
// empty.
TEST_F(Scale9UI, Clones) {
    CCScale9SpriteUI* source = Load(kPackage, "row_c");
    source->setPreferredSize(CCSize(160, 40));
    CCNode* mark = CCNode::create();
    mark->setTag(77);
    source->addChild(mark);
    ASSERT_TRUE(Loaded(source));

    auto* copy = dynamic_cast<CCScale9SpriteUI*>(source->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(log.Contains("clone is not implemeted"));
    EXPECT_EQ(copy->getResName(), kPackage);
    EXPECT_EQ(copy->getImageName(), "row_c");
    EXPECT_NE(copy->getChildByTag(77), nullptr);
    EXPECT_EQ(copy->getChildrenCount(), 1u) << "the pieces come from its own load";
    scene->addChild(copy);
    ASSERT_TRUE(Loaded(copy));
    EXPECT_EQ(SizeText(copy->getContentSize()), "(160,40)");
    EXPECT_EQ(copy->getChildrenCount(), 2u);
    EXPECT_NE(copy->getBatchNode(), source->getBatchNode());

    CCScale9SpriteUI* into = CCScale9SpriteUI::create();
    EXPECT_EQ(source->clone(into), into);
    EXPECT_EQ(into->getImageName(), "row_c");
    EXPECT_EQ(into->getChildByTag(77), nullptr);

    CCScale9SpriteUI* framed = CCScale9SpriteUI::createWithSpriteFrame(
        CCSpriteFrame::createWithTexture(source->getBatchNode()->getTexture(), CCRect(0, 0, 90, 30)));
    auto* blank = dynamic_cast<CCScale9SpriteUI*>(framed->clone(nullptr));
    ASSERT_NE(blank, nullptr);
    scene->addChild(blank);
    Settle();
    EXPECT_FALSE(blank->IsResOk());
    EXPECT_EQ(blank->getBatchNode(), nullptr);
}

// Null names make nothing; a name of one character or a missing package
// leaves the sprite empty, without a crash.
TEST_F(Scale9UI, BadNamesAndMissingPackages) {
    EXPECT_EQ(CCScale9SpriteUI::createWithResCSpriteLoader(nullptr, "plain"), nullptr);
    EXPECT_EQ(CCScale9SpriteUI::createWithResCSpriteLoader(kPackage, nullptr), nullptr);
    CCScale9SpriteUI* sprite = Load(kPackage, "plain");
    EXPECT_FALSE(sprite->initWithResCspriteLoader(nullptr, "grid"));
    EXPECT_EQ(sprite->getImageName(), "plain");
    CCScale9SpriteUI* oneLetter = Load("x", "plain");
    CCScale9SpriteUI* missing = Load("/ui/missing.csprite", "plain");
    missing->setInsetTop(4);
    missing->setContentSize(CCSize(30, 30));
    Settle();
    ASSERT_TRUE(Loaded(sprite));
    for (CCScale9SpriteUI* empty : {oneLetter, missing}) {
        EXPECT_FALSE(empty->IsResOk());
        EXPECT_EQ(empty->getBatchNode(), nullptr);
    }
    EXPECT_EQ(oneLetter->getResName(), "x");
    EXPECT_EQ(missing->getInsetTop(), 4);
}

}  // namespace
}  // namespace test
}  // namespace kite
