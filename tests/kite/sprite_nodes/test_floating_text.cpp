// The floating csprite text over the real csprite manager and the art-font
// fixture package (tests/kite/label_nodes/artfont_fixture.h): the line's
// layout for the three alignments and a name the package lacks, content
// names and bad input, what happens at the arrival and only then (added to
// the parent, sprites, the action), texts removed before the arrival or
// whose package fails (never shown, nothing kept: LeakSanitizer watches),
// a parent only the text still holds, a text removed by its own action,
// and its picture against a reviewed golden.
#include "tests/kite/label_nodes/artfont_fixture.h"

#include <cstdio>
#include <string>
#include <vector>

#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/actions/CCActionManager.h"
#include "kite/sprite_nodes/CCSpriteSpecialFont.h"

namespace kite {
namespace test {
namespace {

using FloatingText = ArtFontTest;

std::string Places(const CCSpriteSpecialFont* text) {
    std::string out;
    for (const _FontPosition& p : text->GetPositions()) {
        char line[64];
        std::snprintf(line, sizeof line, "%s%g,%g", out.empty() ? "" : " ", p.x + 0.0f, p.y + 0.0f);
        out += line;
    }
    return out;
}

// Where the glyph sprites stand in the text.
std::string SpritePlaces(CCSpriteSpecialFont* text) {
    std::string out;
    for (unsigned i = 0; text->getChildren() && i < text->getChildren()->count(); ++i) {
        CCNode* n = static_cast<CCNode*>(text->getChildren()->objectAtIndex(i));
        char line[64];
        std::snprintf(line, sizeof line, "%s%g,%g", out.empty() ? "" : " ", n->getPositionX() + 0.0f,
                      n->getPositionY() + 0.0f);
        out += line;
    }
    return out;
}

// Removes the node it is called with.
class Remover : public CCObject {
public:
    void Remove(CCNode* node) { node->removeFromParent(); }
};

// A node that notes its end.
class Watched : public CCNode {
public:
    explicit Watched(bool* gone) : m_gone(gone) {}
    ~Watched() override { *m_gone = true; }

private:
    bool* m_gone;
};

TEST_F(FloatingText, LaysTheLineOutCentredOnItsPosition) {
    struct Case {
        const char* text;
        SpecialVerticalAlign align;
        const char* places;
        int width, height;
    } cases[] = {
        // dmg_4 and dmg_2 are 20 x 30, dmg_s 10 x 10; the space is 10.
        {"424", CCSpriteSpecialFont::SFVA_TOP, "-35,0 -5,0 25,0", 90, 30},
        // The short glyph's top at 15, its centre at 10.
        {"4s", CCSpriteSpecialFont::SFVA_TOP, "-15,0 10,10", 50, 30},
        {"s4", CCSpriteSpecialFont::SFVA_TOP, "-20,10 5,0", 50, 30},
        {"4s", CCSpriteSpecialFont::SFVA_CENTER, "-15,0 10,0", 50, 30},
        // Its bottom at -15.
        {"4s", CCSpriteSpecialFont::SFVA_BOTTOM, "-15,0 10,-10", 50, 30},
        // A name the package lacks ends the line.
        {"4x2", CCSpriteSpecialFont::SFVA_TOP, "-5,0", 30, 30},
        {"x42", CCSpriteSpecialFont::SFVA_TOP, "", 0, 0},
    };
    CCNode* parent = Keep(CCNode::create());
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " align " + std::to_string(c.align));
        CCSpriteSpecialFont* text = Keep(CCSpriteSpecialFont::create());
        text->AddContent(c.text, "dmg_");
        text->SetVerticalAlign(c.align);
        text->RegisterTo(parent, kDigits, CCPoint(100, 50), nullptr);
        ASSERT_TRUE(Pump([&] { return text->IsLoaded(); }));
        EXPECT_EQ(Places(text), c.places);
        EXPECT_EQ(SpritePlaces(text), c.places);
        EXPECT_EQ(text->GetWidth(), c.width);
        EXPECT_EQ(text->GetHeight(), c.height);
        EXPECT_EQ(text->getParent(), parent);
        EXPECT_EQ(text->getPositionX(), 100);
        EXPECT_EQ(text->getPositionY(), 50);
    }
}

TEST_F(FloatingText, TakesContentAndRefusesBadInput) {
    CCSpriteSpecialFont* text = CCSpriteSpecialFont::create();
    text->AddContent("42", "p");
    text->AddContent("dmg_s");
    text->AddContent(nullptr, "p");
    text->AddContent("4", nullptr);
    text->AddContent(nullptr);
    text->AddContent("4", std::string(255, 'a').c_str());
    EXPECT_TRUE(log.Contains("a prefix of 255 bytes is longer than 254"));
    text->AddContent("4", std::string(254, 'a').c_str());
    EXPECT_EQ(text->GetContent(), (std::vector<std::string>{"p4", "p2", "dmg_s", std::string(254, 'a') + "4"}));
    text->SetVerticalAlign(CCSpriteSpecialFont::SFVA_BOTTOM);
    text->SetVerticalAlign(3);
    text->SetVerticalAlign(-1);
    EXPECT_EQ(text->GetVerticalAlign(), CCSpriteSpecialFont::SFVA_BOTTOM);
    EXPECT_TRUE(log.Contains("CCSpriteSpecialFont::SetVerticalAlign: no alignment 3"));
    EXPECT_EQ(text->GetHorzSpace(), 10);
    EXPECT_STREQ(text->getTypeName(), "CCSpriteSpecialFont");
    text->RegisterTo(nullptr, kDigits, CCPointZero, nullptr);
    text->RegisterTo(CCNode::create(), nullptr, CCPointZero, nullptr);
    EXPECT_FALSE(text->IsRegistered());
    CCRect rect;
    EXPECT_FALSE(CCSpriteSpecialFont::GetImageRect(nullptr, "dmg_4", rect));
}

TEST_F(FloatingText, IsShownAndRunsItsActionOnlyAfterTheArrival) {
    LoadedLabel();  // the package is loaded: it still arrives at the next update
    CCNode* parent = Keep(CCNode::create());
    CCNode* other = Keep(CCNode::create());
    CCSpriteSpecialFont* text = CCSpriteSpecialFont::create();
    CCAction* action = CCMoveBy::create(1, CCPoint(0, 40));
    text->AddContent("424", "dmg_");
    text->RegisterTo(parent, kDigits, CCPoint(12, 34), action);
    text->RegisterTo(other, kDigits, CCPoint(1, 1), nullptr);  // once only
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    EXPECT_EQ(text->numberOfRunningActions(), 0u);
    Frame();  // drains the pool too: the text holds itself
    ASSERT_TRUE(text->IsLoaded());
    EXPECT_EQ(text->getParent(), parent);
    EXPECT_EQ(other->getChildrenCount(), 0u);
    EXPECT_EQ(text->getPositionX(), 12);
    EXPECT_EQ(text->getPositionY(), 34);
    EXPECT_EQ(text->getChildrenCount(), 3u);
    EXPECT_EQ(text->getDescendantList().size(), 3u);
    EXPECT_EQ(text->numberOfRunningActions(), 1u);
    EXPECT_EQ(action->getTarget(), text);
    // The text let go of itself: the parent and its running action hold it.
    EXPECT_FALSE(text->IsWaiting());
    text->stopAllActions();
    EXPECT_EQ(text->retainCount(), 1u);
    EXPECT_EQ(DrawsOf(parent), 1u);
    text->removeFromParent();
    EXPECT_EQ(parent->getChildrenCount(), 0u);
}

// Dropped texts and failed packages: never added, the action never started,
// and every reference let go (the test's own is the last).
TEST_F(FloatingText, ADroppedOrFailedTextIsNeverShown) {
    struct Case {
        const char* what;
        const char* package;
        bool removeFirst;
    } cases[] = {
        {"removed before the arrival", kDigits, true},
        {"unknown package", "/res/none.csprite", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CCNode* parent = Keep(CCNode::create());
        CCSpriteSpecialFont* text = Keep(CCSpriteSpecialFont::create());
        CCAction* action = Keep(CCMoveBy::create(1, CCPoint(0, 40)));
        text->AddContent("42", "dmg_");
        text->RegisterTo(parent, c.package, CCPointZero, action);
        if (c.removeFirst) text->removeFromParent();
        ASSERT_TRUE(Pump([&] { return !text->IsWaiting(); }));
        EXPECT_TRUE(text->IsDropped());
        EXPECT_FALSE(text->IsLoaded());
        EXPECT_EQ(parent->getChildrenCount(), 0u);
        EXPECT_EQ(text->getParent(), nullptr);
        EXPECT_EQ(action->getTarget(), nullptr);
        EXPECT_EQ(text->retainCount(), 1u);
        EXPECT_EQ(action->retainCount(), 1u);
        EXPECT_EQ(parent->retainCount(), 1u);
    }
}

// The text keeps its parent until it is shown, so a parent everyone else
// let go of meanwhile is still there to take it; then both go.
TEST_F(FloatingText, KeepsAParentEveryoneElseDroppedUntilItIsShown) {
    bool gone = false;
    CCNode* parent = new Watched(&gone);
    CCSpriteSpecialFont* text = CCSpriteSpecialFont::create();
    text->AddContent("4", "dmg_");
    text->RegisterTo(parent, kDigits, CCPointZero, CCMoveBy::create(1, CCPoint(0, 40)));
    parent->release();
    ASSERT_TRUE(Pump([&] { return gone; }));
}

// A text whose action removes it: it goes inside the action manager's step.
TEST_F(FloatingText, ATextRemovedByItsOwnAction) {
    CCNode* parent = Keep(CCNode::create());
    parent->onEnter();  // running, so that the action is stepped
    Remover* remover = new Remover();
    CCSpriteSpecialFont* text = CCSpriteSpecialFont::create();
    text->AddContent("24", "dmg_");
    text->RegisterTo(parent, kDigits, CCPointZero, CCCallFuncN::create(remover, callfuncN_selector(Remover::Remove)));
    remover->release();
    ASSERT_TRUE(Pump([&] { return parent->getChildrenCount() == 1; }));
    director->getActionManager()->update(0.016f);
    EXPECT_EQ(parent->getChildrenCount(), 0u);
    parent->onExit();
}

using FloatingTextGolden = ArtFontTest;

// "424" (tops aligned) over "s4s" (bottoms aligned, space 2), each centred
// on its position, under a parent at scale 0.5 (the line is wider than the
// 64-pixel view).
TEST_F(FloatingTextGolden, AfterTheArrival) {
    CCNode* parent = Keep(CCNode::create());
    parent->setScale(0.5f);
    CCSpriteSpecialFont* top = CCSpriteSpecialFont::create();
    top->AddContent("424", "dmg_");
    top->RegisterTo(parent, kDigits, CCPoint(0, 30), nullptr);
    CCSpriteSpecialFont* bottom = CCSpriteSpecialFont::create();
    bottom->AddContent("s4s", "dmg_");
    bottom->SetHorzSpace(2);
    bottom->SetVerticalAlign(CCSpriteSpecialFont::SFVA_BOTTOM);
    bottom->RegisterTo(parent, kDigits, CCPoint(0, -30), nullptr);
    ASSERT_TRUE(Pump([&] { return parent->getChildrenCount() == 2; }));
    EXPECT_MATCHES_GOLDEN(Draw(parent), "floating_text_424");
}

}  // namespace
}  // namespace test
}  // namespace kite
