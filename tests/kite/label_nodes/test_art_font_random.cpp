// Seeded runs of what a game does to an art-font batch node: labels added
// (some with a labelled child), glyph names appended (some the package
// lacks), labels hidden and shown, moved, scaled, restyled and removed, and
// draws in between. After every draw the batch must hold together
// (ArtFontFaults: indices follow each other in descendant order, the atlas
// holds the sum of the quad counts, every label's quads are its own under
// its transform, zero when hidden) and draw in at most one call.
#include "tests/kite/label_nodes/artfont_fixture.h"

#include <random>
#include <string>
#include <vector>

namespace kite {
namespace test {
namespace {

using ArtFontBatchInvariants = ArtFontTest;

TEST_F(ArtFontBatchInvariants, Random) {
    CCArtFontBatchNode* batch = LoadedBatch();
    ASSERT_NE(batch->getTexture(), nullptr);
    const char glyphs[] = "0123456789x";  // x: no such glyph
    for (unsigned seed = 1; seed <= 12; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
        auto text = [&] {
            std::string out;
            for (int i = pick(4); i >= 0; --i) out += glyphs[pick(11)];
            return out;
        };
        auto anyLabel = [&]() -> CCLabelArtFont* {
            const std::vector<CCSprite*>& list = batch->getDescendantList();
            return list.empty() ? nullptr : static_cast<CCLabelArtFont*>(list[size_t(pick(int(list.size())))]);
        };
        std::vector<std::string> steps;
        for (int step = 0; step < 80; ++step) {
            CCLabelArtFont* label = anyLabel();
            switch (pick(9)) {
                case 0:
                case 1: {
                    CCLabelArtFont* made = Label(text().c_str());
                    made->setPosition(CCPoint(float(pick(40) - 20), float(pick(40) - 20)));
                    if (pick(3) == 0) {
                        CCLabelArtFont* child = Label(text().c_str());
                        child->setPosition(CCPoint(float(pick(10)), float(pick(10))));
                        made->addChild(child);
                    }
                    batch->addChild(made);
                    steps.push_back("add");
                    break;
                }
                case 2:
                    if (label) label->AddContent(text().c_str(), "num_");
                    steps.push_back("grow");
                    break;
                case 3:
                    if (label) label->setVisible(!label->isVisible());
                    steps.push_back("visibility");
                    break;
                case 4:
                    if (label) {
                        label->setPosition(CCPoint(float(pick(60) - 30), float(pick(60) - 30)));
                        label->setScale(pick(2) ? 1.0f : 1.5f);
                    }
                    steps.push_back("move");
                    break;
                case 5:
                    if (label) {
                        label->SetAlignType(static_cast<CCLabelArtFont::AlignType>(pick(3)));
                        label->SetHorzSpace(pick(4));
                        label->setOpacity(static_cast<GLubyte>(pick(2) ? 255 : 100));
                    }
                    steps.push_back("restyle");
                    break;
                case 6:
                    if (batch->getChildrenCount() > 0) {
                        CCNode* child = static_cast<CCNode*>(
                            batch->getChildren()->objectAtIndex(unsigned(pick(int(batch->getChildrenCount())))));
                        batch->removeChild(child, true);
                    }
                    steps.push_back("remove");
                    break;
                default: {
                    const unsigned int draws = DrawsOf(batch);
                    const std::string faults = ArtFontFaults(batch);
                    const unsigned int quads = batch->getTextureAtlas()->getTotalQuads();
                    steps.push_back("draw");
                    ASSERT_EQ(faults, "") << "after " << ::testing::PrintToString(steps);
                    ASSERT_EQ(draws, quads ? 1u : 0u);
                    break;
                }
            }
        }
        DrawsOf(batch);
        ASSERT_EQ(ArtFontFaults(batch), "");
        batch->removeAllChildrenWithCleanup(true);
        EXPECT_EQ(batch->getTextureAtlas()->getTotalQuads(), 0u);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
