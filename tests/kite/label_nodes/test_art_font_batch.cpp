// The art-font batch node with its labels, on the real csprite manager:
// nothing drawn before the package arrives and every label shown after it,
// one draw call for many labels, a growing label moving the labels after it
// with their quads right in the same frame, removal, hidden labels, a label
// under a label, and the children that are refused. ArtFontFaults (the
// fixture) checks indices, the atlas total and every label's quads in the
// batch against its own quads under its transform.
#include "tests/kite/label_nodes/artfont_fixture.h"

#include <functional>
#include <string>
#include <vector>

#include "kite/sprite_nodes/CCSprite.h"

namespace kite {
namespace test {
namespace {

using ArtFontBatch = ArtFontTest;

std::vector<unsigned int> Indices(CCArtFontBatchNode* batch) {
    std::vector<unsigned int> out;
    for (CCSprite* s : batch->getDescendantList()) out.push_back(s->getAtlasIndex());
    return out;
}

TEST_F(ArtFontBatch, DrawsNothingBeforeTheArrivalAndEveryLabelAfterIt) {
    // A label loading the package itself too, asked first so that its own
    // arrival comes first: it keeps showing the batch's texture.
    CCLabelArtFont* own = CCLabelArtFont::createWithSpriteFile(kDigits);
    own->AddContent("7", "num_");
    CCArtFontBatchNode* batch = Keep(CCArtFontBatchNode::createWithSpriteFile(kDigits));
    CCLabelArtFont* a = Label("12");
    CCLabelArtFont* b = Label("345");
    batch->addChild(a);
    batch->addChild(b);
    batch->addChild(own);
    b->AddContent("6", "num_");
    EXPECT_EQ(DrawsOf(batch), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    ASSERT_TRUE(Pump([&] { return !batch->IsLoading() && own->IsLoaded(); }));
    EXPECT_TRUE(a->IsLoaded() && b->IsLoaded());
    EXPECT_EQ(b->getContentSize().width, NumWidth(3) + NumWidth(4) + NumWidth(5) + NumWidth(6));
    EXPECT_EQ(DrawsOf(batch), 1u);
    EXPECT_EQ(Indices(batch), (std::vector<unsigned int>{0, 2, 6}));
    EXPECT_EQ(ArtFontFaults(batch), "");
    EXPECT_FALSE(log.Contains("assertion failed"));
}

TEST_F(ArtFontBatch, ManyLabelsDrawInOneCall) {
    CCArtFontBatchNode* batch = LoadedBatch();
    const char* texts[] = {"12", "305", "9"};
    for (int i = 0; i < 3; ++i) {
        CCLabelArtFont* label = Label(texts[i]);
        label->setPosition(CCPoint(float(4 * i), float(-10 * i)));
        batch->addChild(label);
    }
    EXPECT_EQ(DrawsOf(batch), 1u);
    EXPECT_EQ(Indices(batch), (std::vector<unsigned int>{0, 2, 5}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 6u);
    EXPECT_EQ(ArtFontFaults(batch), "");
    EXPECT_EQ(batch->getBlendFunc().src, 1u);
    EXPECT_EQ(batch->getBlendFunc().dst, 771u);
}

// The followers move and copy their quads to the new place in the frame the
// label grew, so the picture is the one a batch made with the final text
// draws.
TEST_F(ArtFontBatch, AGrowingLabelMovesTheLabelsAfterItInTheSameFrame) {
    CCArtFontBatchNode* batch = LoadedBatch();
    CCArtFontBatchNode* fresh = LoadedBatch();
    const char* before[] = {"1", "23", "45"};
    const char* after[] = {"1770", "23", "45"};
    for (int i = 0; i < 3; ++i) {
        CCLabelArtFont* grown = Label(before[i]);
        CCLabelArtFont* made = Label(after[i]);
        for (CCLabelArtFont* label : {grown, made}) label->setPosition(CCPoint(0, float(20 - 20 * i)));
        batch->addChild(grown);
        fresh->addChild(made);
    }
    DrawsOf(batch);
    EXPECT_EQ(Indices(batch), (std::vector<unsigned int>{0, 1, 3}));
    static_cast<CCLabelArtFont*>(batch->getDescendantList()[0])->AddContent("770", "num_");
    const RGBAImage grownImage = Draw(batch);
    EXPECT_EQ(Indices(batch), (std::vector<unsigned int>{0, 4, 6}));
    EXPECT_EQ(ArtFontFaults(batch), "");
    EXPECT_TRUE(grownImage.pixels == Draw(fresh).pixels);
}

TEST_F(ArtFontBatch, RefusesChildrenThatAreNoLabels) {
    CCArtFontBatchNode* batch = LoadedBatch();
    batch->addChild(Label("12"));
    DrawsOf(batch);
    struct Case {
        const char* what;
        CCNode* child;
        const char* logged;
    } cases[] = {
        {"null", nullptr, "child should not be null"},
        {"sprite", CCSprite::create(), "CCSpriteBatchNode only supports CCLabelArtFont as children"},
        {"node", CCNode::create(), "CCSpriteBatchNode only supports CCLabelArtFont as children"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.Clear();
        batch->addChild(c.child, 0, 7);
        EXPECT_TRUE(log.Contains(c.logged));
        EXPECT_EQ(batch->getChildrenCount(), 1u);
        EXPECT_EQ(batch->getDescendantList().size(), 1u);
        if (c.child) {
            EXPECT_EQ(c.child->getParent(), nullptr);
        }
        EXPECT_EQ(DrawsOf(batch), 1u);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 2u);
        EXPECT_EQ(ArtFontFaults(batch), "");
    }
}

// A label reports the quads it built: a name the package lacks takes no
// slot the batch would draw unwritten.
TEST_F(ArtFontBatch, ALabelWithAMissingGlyphWritesExactlyItsQuads) {
    CCArtFontBatchNode* batch = LoadedBatch();
    CCLabelArtFont* gap = Label("0x5");
    batch->addChild(gap);
    batch->addChild(Label("1"));
    DrawsOf(batch);
    EXPECT_EQ(gap->getQuadCount(), 2u);
    EXPECT_EQ(Indices(batch), (std::vector<unsigned int>{0, 2}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_EQ(ArtFontFaults(batch), "");
}

TEST_F(ArtFontBatch, RemovingALabelMovesTheLabelsAfterItDown) {
    CCArtFontBatchNode* batch = LoadedBatch();
    CCLabelArtFont* middle = Label("234");
    batch->addChild(Label("1"));
    batch->addChild(middle);
    batch->addChild(Label("56"));
    DrawsOf(batch);
    batch->removeChild(middle, true);
    EXPECT_EQ(middle->getBatchNode(), nullptr);
    EXPECT_EQ(Indices(batch), (std::vector<unsigned int>{0, 1}));
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 3u);
    EXPECT_EQ(ArtFontFaults(batch), "");
    EXPECT_EQ(DrawsOf(batch), 1u);
    EXPECT_EQ(ArtFontFaults(batch), "");
    // Out of the batch it draws on its own, from its own quads again.
    middle->BuildVertices();
    EXPECT_EQ(LocalCorners(middle).substr(0, 15), "-24,9 -24,0 -10");
}

TEST_F(ArtFontBatch, AHiddenLabelWritesZerosAndMovesItsDataVersion) {
    CCArtFontBatchNode* batch = LoadedBatch();
    CCLabelArtFont* label = Label("12");
    batch->addChild(label);
    batch->addChild(Label("3"));
    DrawsOf(batch);
    const uint32_t version = label->getDataID();
    label->setVisible(false);
    DrawsOf(batch);
    EXPECT_TRUE(label->shouldBeHidden());
    EXPECT_NE(label->getDataID(), version);
    EXPECT_EQ(Corners(batch->getTextureAtlas()->getQuadsReadOnly()[1]), "0,0 0,0 0,0 0,0");
    EXPECT_EQ(ArtFontFaults(batch), "");
    label->setVisible(true);
    DrawsOf(batch);
    EXPECT_FALSE(label->shouldBeHidden());
    EXPECT_EQ(ArtFontFaults(batch), "");
}

// A label's labelled children follow it in the batch, moved by both
// transforms, and hidden with it.
TEST_F(ArtFontBatch, ALabelUnderALabelTakesItsParentsTransform) {
    CCArtFontBatchNode* batch = LoadedBatch();
    CCLabelArtFont* parent = Label("12");
    CCLabelArtFont* child = Label("3");
    parent->setPosition(CCPoint(10, 20));
    parent->setScale(2);
    child->setPosition(CCPoint(5, 3));
    parent->addChild(child);
    batch->addChild(parent);
    DrawsOf(batch);
    EXPECT_EQ(Indices(batch), (std::vector<unsigned int>{0, 2}));
    // num_3 is 16 x 10: its top left (-8, 10) lands at ((-8 + 5) * 2 + 10, (10 + 3) * 2 + 20).
    EXPECT_EQ(Corners(batch->getTextureAtlas()->getQuadsReadOnly()[2]).substr(0, 5), "4,46 ");
    EXPECT_EQ(ArtFontFaults(batch), "");
    parent->AddContent("4", "num_");
    parent->setVisible(false);
    DrawsOf(batch);
    EXPECT_EQ(Indices(batch), (std::vector<unsigned int>{0, 3}));
    EXPECT_TRUE(child->shouldBeHidden());
    EXPECT_EQ(ArtFontFaults(batch), "");
    batch->removeChild(parent, true);
    EXPECT_EQ(batch->getDescendantList().size(), 0u);
    EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
}

TEST_F(ArtFontBatch, AnUnknownPackageLeavesTheBatchEmpty) {
    CCArtFontBatchNode* batch = Keep(CCArtFontBatchNode::createWithSpriteFile("/res/none.csprite"));
    batch->addChild(Label("1"));
    ASSERT_TRUE(Pump([&] { return log.Contains("CCArtFontBatchNode: the package"); }));
    EXPECT_TRUE(batch->IsLoading());
    EXPECT_EQ(DrawsOf(batch), 0u);
    EXPECT_EQ(CCArtFontBatchNode::createWithSpriteFile(nullptr), nullptr);
}

}  // namespace
}  // namespace test
}  // namespace kite
