// The picture of a list scrolled part way: cells of two heights (8 and,
// every third index, 14) in six colours by index, top-down in a 40 x 48
// view at the 64 x 64 context's centre over a grey ground, the view
// scrolled 23 points down its content so that cells are cut at both of
// its edges. The script's fill is played by the recording engine's
// observer, which gives each cell a colour layer of its index's size.
// Compared with its golden exactly.
#include <gtest/gtest.h>

#include "extensions/GUI/CCScrollView/CCControlScrollView.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "tests/extensions/GUI/CCControlExtension/clip_fixture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlScrollView;

class TableGolden : public ClipTest {
protected:
    TableGolden() : ClipTest(kWidth, kHeight) {}
};

TEST_F(TableGolden, Scrolled) {
    static const ccColor4B kColours[] = {{230, 40, 40, 255},  {40, 200, 60, 255},  {50, 80, 230, 255},
                                         {240, 220, 40, 255}, {220, 60, 220, 255}, {40, 220, 220, 255}};
    CCLayerColor* ground = CCLayerColor::create(ccColor4B{90, 90, 90, 255}, kWidth, kHeight);
    ground->setPosition(CCPoint(-kWidth / 2, -kHeight / 2));
    scene->addChild(ground);
    CCControlScrollView* list = CCControlScrollView::create(CCSize(40, 48), CCSize(40, 8), 20);
    for (int i = 0; i < 20; i += 3) list->setCellSizeAtIndex(CCSize(40, 14), i);
    list->setPosition(CCPoint(-20, -24));
    list->registerCellAtIndexScriptCallback(5);
    engine->SetObserver([list](const ScriptCall& call) {
        if (call.name != "CCControlScrollView::tableCellAtIndex") return;
        const unsigned int idx = static_cast<unsigned int>(call.args[0].u);
        CCNode* cell = const_cast<CCNode*>(static_cast<const CCNode*>(call.args[1].p));
        cell->removeAllChildrenWithCleanup(true);
        const CCSize size = list->tableCellSizeForIndex(list, idx);
        cell->addChild(CCLayerColor::create(kColours[idx % 6], size.width, size.height));
    });
    scene->addChild(list);
    list->reloadData();
    list->setContentOffset(CCPoint(0, list->minContainerOffset().y + 23));
    Tick();
    engine->SetObserver(nullptr);
    EXPECT_MATCHES_GOLDEN(Capture(), "TableGolden.Scrolled");
}

}  // namespace
}  // namespace test
}  // namespace kite
