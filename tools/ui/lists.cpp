// kite_ui scenarios of the script-driven list (CCControlScrollView). The
// handlers are numbers the recording engine prints the calls of; a cell
// prints as its type, CCTableViewCell.
//
//   list_100     "list", top-down and vertical: 100 cells of 300 x 60 in a
//                300 x 360 view at (-150, -180) (pixels 330 to 630 across,
//                140 to 500 down), loaded at start; the cell-at-index
//                handler is 1
//   list_paging  "list", horizontal with stop at bound: 10 cells of
//                300 x 200 in a 300 x 200 view at (-150, -100) (pixels 330
//                to 630 across, 220 to 420 down); handlers: cell at index
//                1, cell touched 2, stop at bound 3
//
// Trace keys: cells, "<first>-<last> <made>": the range of indices with a
// cell on show ("-" for none) and how many cells the list has made (those
// on show and those waiting in its free list); offset, the container's
// position, "(x,y)".
#include <cstdio>
#include <string>

#include "extensions/GUI/CCScrollView/CCControlScrollView.h"
#include "kite/cocoa/CCArray.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "tools/ui/ui_scenario.h"

namespace {

using kite::CCPoint;
using kite::CCSize;
using kite::extension::CCControlScrollView;
using kite::extension::CCTableViewCell;

std::string Cells(CCControlScrollView* list) {
    kite::CCArray* used = list->getCellsUsed();
    const unsigned int made = used->count() + list->getCellsFreed()->count();
    if (used->count() == 0) return "- " + std::to_string(made);
    const unsigned int first = static_cast<CCTableViewCell*>(used->objectAtIndex(0))->getIdx();
    const unsigned int last = static_cast<CCTableViewCell*>(used->lastObject())->getIdx();
    return std::to_string(first) + "-" + std::to_string(last) + " " + std::to_string(made);
}

std::string Offset(CCControlScrollView* list) {
    const CCPoint offset = list->getContentOffset();
    char text[64];
    std::snprintf(text, sizeof text, "(%.3f,%.3f)", offset.x, offset.y);
    return text;
}

void Watch(kite_ui::Stage& stage, CCControlScrollView* list) {
    stage.Name(list, "list");
    stage.Trace("cells", list, [list] { return Cells(list); });
    stage.Trace("offset", list, [list] { return Offset(list); });
}

void BuildList100(kite_ui::Stage& stage) {
    CCControlScrollView* list = CCControlScrollView::create(CCSize(300, 360), CCSize(300, 60), 100);
    list->setPosition(CCPoint(-150, -180));
    list->registerCellAtIndexScriptCallback(1);
    stage.scene()->addChild(list);
    list->reloadData();
    Watch(stage, list);
}
KITE_UI_SCENARIO(list_100, "a vertical list of 100 cells, six on show at a time", BuildList100);

void BuildListPaging(kite_ui::Stage& stage) {
    CCControlScrollView* list = CCControlScrollView::create(CCSize(300, 200), CCSize(300, 200), 10);
    list->setPosition(CCPoint(-150, -100));
    list->setDirection(kite::extension::kCCScrollViewDirectionHorizontal);
    list->setStopAtBound(true);
    list->registerCellAtIndexScriptCallback(1);
    list->registerCellTouchedScriptCallback(2);
    list->registerCellStopAtBoundScriptCallback(3);
    stage.scene()->addChild(list);
    list->reloadData();
    Watch(stage, list);
}
KITE_UI_SCENARIO(list_paging, "a horizontal list that snaps to whole cells", BuildListPaging);

}  // namespace
