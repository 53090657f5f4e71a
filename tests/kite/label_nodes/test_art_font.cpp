// The art-font label on its own, with the real csprite manager and the
// fixture package (artfont_fixture.h): glyph names from text, the row's
// layout in texture pixels (space, the three align types, glyphs of
// different heights, names the package lacks), texture coordinates and
// colours, which setters rebuild and which change nothing, the package's
// arrival (never inside the call; names added before it all show; nothing
// drawn until then) and loads that fail or are cancelled by the label's end.
#include "tests/kite/label_nodes/artfont_fixture.h"

#include <functional>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

using ArtFontLabel = ArtFontTest;

TEST_F(ArtFontLabel, NamesComeFromEveryByteOfTheText) {
    struct Case {
        const char* text;
        const char* prefix;
        std::vector<std::string> names;
    } cases[] = {
        {"12", "num_", {"num_1", "num_2"}},
        {"", "num_", {}},
        {"\xC3\xA9", "p", {"p\xC3", "p\xA9"}},  // one character, two bytes
        {"7", "", {"7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CCLabelArtFont* label = CCLabelArtFont::create();
        label->AddContent(c.text, c.prefix);
        EXPECT_EQ(label->GetGlyphNames(), c.names);
    }
    CCLabelArtFont* label = CCLabelArtFont::create();
    label->AddContent("num_4");
    label->AddContent("3", "num_");
    label->AddContent(nullptr, "num_");
    label->AddContent("3", nullptr);
    label->AddContent(nullptr);
    EXPECT_EQ(label->GetGlyphNames(), (std::vector<std::string>{"num_4", "num_3"}));
    EXPECT_TRUE(log.Contains("CCLabelArtFont::AddContent: no prefix"));
}

// Rows of the layout: glyphs start at -W/2 and follow each other with the
// space after each; tops by align type, each glyph on its own height.
TEST_F(ArtFontLabel, LaysTheRowOutInTexturePixels) {
    struct Case {
        const char* text;
        int space;
        CCLabelArtFont::AlignType type;
        const char* corners;
        CCSize size;
        CCPoint offset;
    } cases[] = {
        // num_0 is 10 x 7, num_5 20 x 12: W = 10 + 2 + 20 + 2 = 34.
        {"05", 2, CCLabelArtFont::ALIGN_BOTTOM, "-17,7 -17,0 -7,7 -7,0 | -5,12 -5,0 15,12 15,0", CCSize(34, 12),
         CCPoint(-17, 0)},
        {"05", 2, CCLabelArtFont::ALIGN_TOP, "-17,0 -17,-7 -7,0 -7,-7 | -5,0 -5,-12 15,0 15,-12", CCSize(34, 12),
         CCPoint(-17, -12)},
        {"05", 2, CCLabelArtFont::ALIGN_CENTER, "-17,3 -17,-4 -7,3 -7,-4 | -5,6 -5,-6 15,6 15,-6", CCSize(34, 12),
         CCPoint(-17, -6)},
        // A name the package lacks takes no room.
        {"0x5", 2, CCLabelArtFont::ALIGN_BOTTOM, "-17,7 -17,0 -7,7 -7,0 | -5,12 -5,0 15,12 15,0", CCSize(34, 12),
         CCPoint(-17, 0)},
        // Odd height 7 at centre: the top truncates toward zero.
        {"0", 0, CCLabelArtFont::ALIGN_CENTER, "-5,3 -5,-4 5,3 5,-4", CCSize(10, 7), CCPoint(-5, -3.5f)},
        {"x", 0, CCLabelArtFont::ALIGN_BOTTOM, "", CCSize(0, 0), CCPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " type " + std::to_string(c.type));
        CCLabelArtFont* label = LoadedLabel();
        label->SetHorzSpace(c.space);
        label->SetAlignType(c.type);
        label->AddContent(c.text, "num_");
        label->BuildVertices();
        EXPECT_EQ(LocalCorners(label), c.corners);
        EXPECT_EQ(label->getContentSize().width, c.size.width);
        EXPECT_EQ(label->getContentSize().height, c.size.height);
        EXPECT_EQ(label->getOffsetPosition().x, c.offset.x);
        EXPECT_EQ(label->getOffsetPosition().y, c.offset.y);
        EXPECT_EQ(label->GetLabelAtlas()->getTotalQuads(), label->GetLocalQuads().size());
    }
}

TEST_F(ArtFontLabel, QuadsTakeTheFrameRectangleAndTheSpriteColour) {
    CCLabelArtFont* label = LoadedLabel("5");
    label->setColor(ccc3(200, 100, 50));
    label->setOpacity(255);
    label->BuildVertices();
    ASSERT_EQ(label->GetLocalQuads().size(), 1u);
    // num_5 is (70, 28, 20, 12) of the 256 x 64 texture: v runs from the top.
    EXPECT_EQ(UVs(label->GetLocalQuads()[0]), "0.273438,0.4375 0.273438,0.625 0.351562,0.4375 0.351562,0.625");
    const ccV3F_C4B_T2F_Quad& q = label->GetLocalQuads()[0];
    for (const ccV3F_C4B_T2F* v : {&q.tl, &q.bl, &q.tr, &q.br}) {
        EXPECT_EQ(Colour(*v), "200,100,50,255");
        EXPECT_EQ(v->vertices.z, 0);
    }
    EXPECT_EQ(label->getAnchorPoint().x, 0);
    EXPECT_EQ(label->getAnchorPoint().y, 0);
    EXPECT_EQ(label->getBlendFunc().src, 1u);
    EXPECT_EQ(label->getBlendFunc().dst, 771u);
}

// Setters that only store an equal value leave the built quads alone;
// none of them moves the content size, which waits for AddContent.
TEST_F(ArtFontLabel, SettersRebuildOnlyOnAChange) {
    struct Case {
        const char* what;
        std::function<void(CCLabelArtFont*)> set;
        bool rebuilds;
    } cases[] = {
        {"same space", [](CCLabelArtFont* l) { l->SetHorzSpace(2); }, false},
        {"other space", [](CCLabelArtFont* l) { l->SetHorzSpace(3); }, true},
        {"same type", [](CCLabelArtFont* l) { l->SetAlignType(CCLabelArtFont::ALIGN_BOTTOM); }, false},
        {"other type", [](CCLabelArtFont* l) { l->SetAlignType(CCLabelArtFont::ALIGN_TOP); }, true},
        {"type 3", [](CCLabelArtFont* l) { l->SetAlignType(static_cast<CCLabelArtFont::AlignType>(3)); }, false},
        {"same opacity", [](CCLabelArtFont* l) { l->setOpacity(255); }, false},
        {"other opacity", [](CCLabelArtFont* l) { l->setOpacity(128); }, true},
        {"same colour", [](CCLabelArtFont* l) { l->setColor(ccc3(255, 255, 255)); }, false},
        {"other colour", [](CCLabelArtFont* l) { l->setColor(ccc3(255, 0, 255)); }, true},
        {"atlas index", [](CCLabelArtFont* l) { l->setAtlasIndex(4); }, true},
    };
    CCLabelArtFont* label = LoadedLabel("05");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        label->SetHorzSpace(2);
        label->SetAlignType(CCLabelArtFont::ALIGN_BOTTOM);
        label->setOpacity(255);
        label->setColor(ccc3(255, 255, 255));
        label->BuildVertices();
        const CCSize size = label->getContentSize();
        c.set(label);
        EXPECT_EQ(label->NeedsRebuild(), c.rebuilds);
        EXPECT_EQ(label->getContentSize().width, size.width);
    }
    EXPECT_EQ(label->GetAlignType(), CCLabelArtFont::ALIGN_BOTTOM);
    EXPECT_TRUE(log.Contains("CCLabelArtFont::SetAlignType: no align type 3"));
    label->SetHorzSpace(5);
    label->AddContent("1", "num_");
    EXPECT_EQ(label->getContentSize().width, NumWidth(0) + NumWidth(5) + NumWidth(1) + 3 * 5);
}

TEST_F(ArtFontLabel, NamesAddedBeforeTheArrivalAllShowAfterIt) {
    CCLabelArtFont* first = LoadedLabel();  // the package is loaded now
    (void)first;
    CCLabelArtFont* label = Keep(CCLabelArtFont::createWithSpriteFile(kDigits));
    label->AddContent("90", "num_");
    label->AddContent("num_4");
    // Even a loaded package arrives at the manager's next update.
    EXPECT_FALSE(label->IsLoaded());
    EXPECT_EQ(DrawsOf(label), 0u);
    EXPECT_EQ(label->getContentSize().width, 0);
    Frame();
    ASSERT_TRUE(label->IsLoaded());
    EXPECT_EQ(label->getContentSize().width, NumWidth(9) + NumWidth(0) + NumWidth(4));
    EXPECT_EQ(label->getContentSize().height, NumHeight(9));
    EXPECT_EQ(DrawsOf(label), 1u);
    EXPECT_EQ(label->GetLocalQuads().size(), 3u);
}

TEST_F(ArtFontLabel, AnUnknownPackageLeavesTheLabelEmpty) {
    CCLabelArtFont* label = Keep(CCLabelArtFont::createWithSpriteFile("/res/none.csprite"));
    label->AddContent("1", "num_");
    ASSERT_TRUE(Pump([&] { return log.Contains("CCLabelArtFont: the package"); }));
    EXPECT_FALSE(label->IsLoaded());
    EXPECT_EQ(DrawsOf(label), 0u);
    EXPECT_EQ(label->getContentSize().width, 0);
    EXPECT_EQ(CCLabelArtFont::createWithSpriteFile(nullptr), nullptr);
}

// A label or batch node gone before its package arrives cancels the load:
// the completion never reaches it (ASan would see the freed node).
TEST_F(ArtFontLabel, AnEndedNodeCancelsItsLoad) {
    CCLabelArtFont* label = CCLabelArtFont::createWithSpriteFile(kDigits);
    CCArtFontBatchNode* batch = CCArtFontBatchNode::createWithSpriteFile(kDigits);
    label->retain();
    batch->retain();
    CCPoolManager::sharedPoolManager()->pop();
    label->release();
    batch->release();
    CCLabelArtFont* witness = LoadedLabel("1");
    EXPECT_TRUE(witness->IsLoaded());
    // A second load replaces the first.
    CCLabelArtFont* twice = Keep(CCLabelArtFont::createWithSpriteFile("/res/none.csprite"));
    twice->initWithSpriteFile(kDigits);
    EXPECT_TRUE(Pump([&] { return twice->IsLoaded(); }));
    EXPECT_FALSE(log.Contains("CCLabelArtFont: the package"));
}

}  // namespace
}  // namespace test
}  // namespace kite
