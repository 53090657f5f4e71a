// Art-font labels through the real GL path against a reviewed picture:
// "1905" at the three align types (top 0 hangs below y = 48, centre 1 on
// y = 0, bottom 2 stands on y = -48), the middle one tinted and at opacity
// 128, under a parent at scale 0.5 (the row is wider than the 64-pixel
// view). Drawn once as three labels on their own and once as the same
// labels in one batch node: both must give the same picture.
#include "tests/kite/label_nodes/artfont_fixture.h"

namespace kite {
namespace test {
namespace {

using ArtFontGolden = ArtFontTest;

const char* const kGolden = "artfont_1905_align_types";

// The three labels under `parent`.
void AddRows(CCNode* parent, const std::function<CCLabelArtFont*()>& make) {
    const CCLabelArtFont::AlignType types[] = {CCLabelArtFont::ALIGN_TOP, CCLabelArtFont::ALIGN_CENTER,
                                               CCLabelArtFont::ALIGN_BOTTOM};
    for (int i = 0; i < 3; ++i) {
        CCLabelArtFont* label = make();
        label->SetAlignType(types[i]);
        label->SetHorzSpace(1);
        label->AddContent("1905", "num_");
        label->setPosition(CCPoint(0, float(48 - 48 * i)));
        if (i == 1) {
            label->setColor(ccc3(128, 255, 255));
            label->setOpacity(128);
        }
        parent->addChild(label);
    }
}

TEST_F(ArtFontGolden, LabelsOnTheirOwn) {
    CCNode* parent = Keep(CCNode::create());
    parent->setScale(0.5f);
    std::vector<CCLabelArtFont*> labels;
    AddRows(parent, [&] {
        labels.push_back(CCLabelArtFont::createWithSpriteFile(kDigits));
        return labels.back();
    });
    ASSERT_TRUE(Pump([&] { return labels[0]->IsLoaded() && labels[1]->IsLoaded() && labels[2]->IsLoaded(); }));
    EXPECT_MATCHES_GOLDEN(Draw(parent), kGolden);
}

TEST_F(ArtFontGolden, LabelsInOneBatch) {
    CCArtFontBatchNode* batch = LoadedBatch();
    batch->setScale(0.5f);
    AddRows(batch, [] { return CCLabelArtFont::create(); });
    const unsigned int before = g_uNumberOfDraws;
    const RGBAImage image = Draw(batch);
    EXPECT_EQ(g_uNumberOfDraws - before, 1u);
    EXPECT_MATCHES_GOLDEN(image, kGolden);
}

}  // namespace
}  // namespace test
}  // namespace kite
