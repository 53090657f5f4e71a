// The script-driven list with its handlers on the recording script engine,
// in the containers' window (960 x 640 at scale 1, 163 DPI: the drag
// threshold is 7.13 points), frames at 1/60 s. Covered: the first fill
// after reloadData; recycled and new cells as the script sees them;
// scrolling to a cell with and without sizes per index; horizontal paging
// (the third-of-a-cell and 150-point flicks, and cell 0); pull to refresh;
// the single stop report of replaced moves; a tapped cell; the handlers'
// release; and the mended faults: no scroll without cells, no paging
// without a cell width, positions ready before the first reloadData, and a
// count too large to lay out.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "extensions/GUI/CCScrollView/CCControlScrollView.h"
#include "kite/cocoa/CCArray.h"
#include "tests/extensions/GUI/CCScrollView/table_fixture.h"
#include "tests/support/heap_counter.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControlScrollView;
using extension::CCTableViewCell;
using extension::kCCScrollViewDirectionHorizontal;

using Indices = std::vector<unsigned int>;

// The names the recording engine gives each call the list makes through CallFunctionInStackTop;
// Calls() matches on them exactly, so a call logged under another name is simply not seen by the
// tests below.
const char* const kCellAtIndex = "CCControlScrollView::tableCellAtIndex";
const char* const kStopped = "CCControlScrollView::stoppedAnimatedScroll";
const char* const kPulled = "CCControlScrollView::ccTouchEnded";

// Handler ids as the list is given them; the tests find the same values again in
// executeControlEvent's first argument and in removeScriptHandler, so they must differ from each
// other and from the 21 used later.
enum Handler { kFill = 7, kTouched = 8, kStop = 9, kPull = 10 };

// Builds on the table fixture's scene, fingers, script engine and frame stepping; every list here
// is made through MakeList so all four handlers are in place.
class ControlScrollView : public TableFixture {
protected:
    // A list of `view` at the window's centre with `count` cells of `cell`,
    // its handlers registered (vertical, top-down, not yet loaded).
    CCControlScrollView* MakeList(CCSize view, CCSize cell, unsigned int count) {
        CCControlScrollView* list = CCControlScrollView::create(view, cell, count);
        // With the lower-left corner at (-w/2, -h/2) the list is centred on the world origin,
        // which is the window's centre, view point (480, 320); taps aimed there land in the list's
        // middle.
        list->setPosition(CCPoint(-view.width / 2, -view.height / 2));
        list->registerCellAtIndexScriptCallback(kFill);
        list->registerCellTouchedScriptCallback(kTouched);
        list->registerCellStopAtBoundScriptCallback(kStop);
        list->registerPullToRefreshCallback(kPull);
        scene->addChild(list);
        // One frame after adding, as in the scroll fixture, so the draw order has numbered the
        // touch priorities before any finger arrives.
        Tick();
        return list;
    }
    // Each cell is exactly one view wide, so one cell is one page; direction and stop-at-bound are
    // set after MakeList, and reloadData comes last so the cells are laid out along x.
    CCControlScrollView* MakeHorizontal(float width, unsigned int count) {
        CCControlScrollView* list = MakeList(CCSize(width, 200), CCSize(width, 200), count);
        list->setDirection(kCCScrollViewDirectionHorizontal);
        list->setStopAtBound(true);
        list->reloadData();
        return list;
    }
    // The calls named `name`, in order.
    std::vector<ScriptCall> Calls(const char* name) const {
        std::vector<ScriptCall> out;
        // Only the handler calls matter here; the engine's other recorded calls are skipped.
        for (const ScriptCall& call : engine->CallsTo("CallFunctionInStackTop"))
            if (call.name == name) out.push_back(call);
        return out;
    }
    // The first argument of each call named `name`, as an index.
    Indices Firsts(const char* name) const {
        Indices out;
        // The first argument is read as unsigned, which is how the fill and stop reports carry the
        // cell index.
        for (const ScriptCall& call : Calls(name)) out.push_back(static_cast<unsigned int>(call.args[0].u));
        return out;
    }
    // One finger from `from` through `to` (a crossing move first), lifted.
    void Drag(CCPoint from, CCPoint to) {
        fingers.Began({At(1, from.x, from.y)});
        // The first move goes 10 points along each axis that changes, past the 7.13-point drag
        // threshold, so the touch counts as moved before the jump; e.g. (100, 0) to (-1, 0) steps
        // to (90, 0), then to (-1, 0), 101 points in all, with no frame in between.
        const float sx = to.x > from.x ? 10.0f : to.x < from.x ? -10.0f : 0.0f;
        const float sy = to.y > from.y ? 10.0f : to.y < from.y ? -10.0f : 0.0f;
        fingers.Moved({At(1, from.x + sx, from.y + sy)});
        fingers.Moved({At(1, to.x, to.y)});
        fingers.Ended({At(1, to.x, to.y)});
    }
};

TEST_F(ControlScrollView, ReloadFillsEachVisibleCellOnce) {
    // A 360-high view over 60-high cells shows 360 / 60 = 6 cells, indices 0 to 5.
    CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 100);
    EXPECT_EQ(list->getCellsUsed()->count(), 0u) << "no cell before reloadData";
    EXPECT_TRUE(Calls(kCellAtIndex).empty());
    list->reloadData();
    EXPECT_EQ(Firsts(kCellAtIndex), (Indices{0, 1, 2, 3, 4, 5}));
    for (const ScriptCall& call : Calls(kCellAtIndex)) {
        EXPECT_EQ(call.format, "In");
        const CCTableViewCell* cell = list->cellAtIndex(static_cast<unsigned int>(call.args[0].u));
        // Each fill call carries the index and then the cell node that the list shows at that
        // index.
        EXPECT_EQ(call.args[1].p, static_cast<const CCNode*>(cell)) << "the cell shown at that index";
    }
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

TEST_F(ControlScrollView, RecycledCellsKeepWhatTheScriptGaveThem) {
    CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 100);
    Lines seen;
    // Records what each filled cell holds on arrival and gives any empty cell one child, so a
    // recycled cell shows up with 1 child and a freshly made one with 0.
    engine->SetObserver([&seen](const ScriptCall& call) {
        if (call.name != kCellAtIndex) return;
        CCNode* cell = const_cast<CCNode*>(static_cast<const CCNode*>(call.args[1].p));
        char text[96];
        std::snprintf(text, sizeof text, "%u: %u children, %gx%g", static_cast<unsigned int>(call.args[0].u),
                      cell->getChildrenCount(), cell->getContentSize().width, cell->getContentSize().height);
        seen.push_back(text);
        if (cell->getChildrenCount() == 0) cell->addChild(CCNode::create());
    });
    list->reloadData();
    seen.clear();
    // The size changes without a reload, so the laid-out positions stay at 60 per cell while newly
    // made cells take the new 80.
    list->setCellSize(CCSize(300, 80));
    // 130 points on: cells 0 and 1 leave, 6 to 8 come in.
    list->setContentOffset(CCPoint(0, list->getContentOffset().y + 130));
    engine->SetObserver(nullptr);
    EXPECT_EQ(seen, (Lines{"6: 1 children, 300x60", "7: 1 children, 300x60", "8: 0 children, 300x80"}));
}

TEST_F(ControlScrollView, ScrollToCellPutsTheCellAtTheStart) {
    struct Case {
        const char* name;
        bool horizontal;
        std::vector<std::pair<int, CCSize>> sizes;
        unsigned int idx;
        float at;
    };
    // Vertical, top-down: the offset is the view height minus the length from cell idx's top to
    // the content's end, e.g. 360 - 90 × 60 = -5040 for cell 10 of 100. Horizontal: minus the
    // widths before idx, e.g. 300 + 500 + 300 = 1100 with index 1 widened.
    const Case cases[] = {
        {"vertical, common size", false, {}, 10, 360 - 60 * 90},
        {"vertical, one index taller", false, {{50, CCSize(300, 120)}}, 10, 360 - (60 * 89 + 120)},
        // Top-down the last cells are at the content's bottom: offset 0.
        {"vertical, past the end: the last, within the limits", false, {}, 500, 0},
        {"horizontal, common size", true, {}, 3, -900},
        {"horizontal, index 1 wider", true, {{1, CCSize(500, 360)}}, 3, -1100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(c.horizontal ? 300 : 300, 60), 100);
        if (c.horizontal) {
            // Horizontal cells are made as high as the view, 360.
            list->setCellSize(CCSize(300, 360));
            list->setDirection(kCCScrollViewDirectionHorizontal);
        }
        list->reloadData();
        // The sizes per index are set after the reload, so scrollToCell must read them itself
        // rather than rely on the first layout.
        for (const auto& s : c.sizes) list->setCellSizeAtIndex(s.second, s.first);
        // Clearing here leaves only the calls made by this one scroll.
        engine->ClearCalls();
        list->scrollToCell(c.idx);
        Tick(12);
        const CCPoint at = list->getContentOffset();
        EXPECT_NEAR(c.horizontal ? at.x : at.y, c.at, 1e-2);
        ASSERT_EQ(Calls(kStopped).size(), 1u);
        // An index past the end is reported as the last cell, 99.
        EXPECT_EQ(Firsts(kStopped), (Indices{std::min(c.idx, 99u)}));
        list->removeFromParent();
    }
}

TEST_F(ControlScrollView, PagingMovesOneCellOnAFlick) {
    struct Case {
        const char* name;
        float width;
        float from, to;
        unsigned int stop;
    };
    // A third of 300 is 100, so 101 points page and 99 do not; at 600 wide a third is 200, yet 151
    // points already page and 149 do not, so the 150-point limit decides there. A rightward flick
    // on cell 0 has no page before it and stays.
    const Case cases[] = {
        {"a third of 300 and one point more", 300, 100, -1, 1},
        {"a point short of a third", 300, 100, 1, 0},
        {"151 points across a 600-wide cell", 600, 100, -51, 1},
        {"149 points across a 600-wide cell", 600, 100, -49, 0},
        {"to the right on cell 0", 300, -100, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCControlScrollView* list = MakeHorizontal(c.width, 10);
        engine->ClearCalls();
        Drag(CCPoint(c.from, 0), CCPoint(c.to, 0));
        Tick(15);
        EXPECT_EQ(Firsts(kStopped), (Indices{c.stop}));
        // Page n sits at offset -width × n, e.g. -600 for page 1 of a 600-wide list.
        EXPECT_NEAR(list->getContentOffset().x, -c.width * c.stop, 1e-2);
        list->removeFromParent();
        // One more frame so the removed list is let go before the next case makes another.
        Tick();
    }
}

TEST_F(ControlScrollView, PullToRefreshReportsTheOvershoot) {
    struct Case {
        const char* name;
        // fromMinimum is added to whichever limit atMaximum picks: -40 puts the container 40 below
        // its lowest offset, +40 with atMaximum puts it 40 above its highest.
        float fromMinimum;  // the container's y relative to its lowest
        bool atMaximum;     // relative to its highest instead
        std::vector<double> heard;
    };
    const Case cases[] = {
        {"pulled down past the top", -40, false, {-40}},
        {"pushed up past the bottom", 40, true, {40}},
        {"within the limits", 100, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 100);
        list->reloadData();
        const float base = c.atMaximum ? list->maxContainerOffset().y : list->minContainerOffset().y;
        list->setContentOffset(CCPoint(0, base + c.fromMinimum));
        engine->ClearCalls();
        // The overshoot is reported when the finger lifts, so a tap with no movement is enough;
        // the report is a single double, negative below the minimum and positive above the
        // maximum, and nothing within the limits.
        fingers.Tap(1, 480, 320);
        std::vector<double> heard;
        for (const ScriptCall& call : Calls(kPulled)) {
            EXPECT_EQ(call.format, "d");
            heard.push_back(call.args[0].d);
        }
        EXPECT_EQ(heard, c.heard);
        list->removeFromParent();
        Tick();
    }
}

TEST_F(ControlScrollView, AReplacedMoveDoesNotReport) {
    CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 100);
    list->reloadData();
    engine->ClearCalls();
    list->scrollToCell(3);
    Tick();
    // The second scroll starts one frame into the first and replaces it; only its stop is
    // reported, with the index and the cell now at 7.
    list->scrollToCell(7);
    Tick(20);
    ASSERT_EQ(Firsts(kStopped), (Indices{7}));
    const ScriptCall stop = Calls(kStopped).front();
    EXPECT_EQ(stop.format, "In");
    EXPECT_EQ(stop.args[1].p, static_cast<const CCNode*>(list->cellAtIndex(7)));
    // After the stop the list keeps no target, -1.
    EXPECT_EQ(list->getTargetIndex(), -1);
    LogCapture log;
    // A negative duration is refused with a log line rather than started.
    list->scrollToCellInDuaration(20, -1.0f);
    EXPECT_TRUE(log.Contains("refused duration"));
    list->setContentOffset(CCPoint(0, -100), true);
    Tick(20);
    // An animated offset change outside scrollToCell adds no second stop report.
    EXPECT_EQ(Calls(kStopped).size(), 1u) << "a move that is no scroll to a cell reports nothing";
}

TEST_F(ControlScrollView, ATappedCellReachesItsHandler) {
    struct Case {
        const char* name;
        bool stopAtBound;
    };
    // Top-down from the view's top at y = 180: cell 2 spans y 60 to 0.
    for (const Case& c : {Case{"a plain list", false}, Case{"a list that pages (vertical: no paging)", true}}) {
        SCOPED_TRACE(c.name);
        CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 100);
        list->setStopAtBound(c.stopAtBound);
        list->reloadData();
        engine->ClearCalls();
        // View point (480, 290) is world (0, 30), inside cell 2; the handler gets its id, the
        // index, the cell and two zeros.
        fingers.Tap(1, 480, 320 - 30);
        const std::vector<ScriptCall> taps = engine->CallsTo("executeControlEvent");
        ASSERT_EQ(taps.size(), 1u);
        EXPECT_EQ(taps[0].args[0].i, kTouched);
        EXPECT_EQ(taps[0].args[1].i, 2);
        EXPECT_EQ(taps[0].args[2].p, static_cast<const CCNode*>(list->cellAtIndex(2)));
        EXPECT_EQ(taps[0].args[3].d, 0);
        EXPECT_EQ(taps[0].args[4].d, 0);
        list->removeFromParent();
        Tick();
    }
}

// A list closed with its panel while a finger drags it, and shown again:
// the finger of before is forgotten and a tap reaches the handler.
TEST_F(ControlScrollView, AListTakenOffTheSceneMidDragTakesTheNextTap) {
    CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 100);
    list->reloadData();
    fingers.Began({At(1, 0, 0)});
    fingers.Moved({At(1, 0, 10)});
    fingers.Moved({At(1, 0, 40)});
    ASSERT_TRUE(list->isTouchMoved());
    // Held by retain and removed without cleanup, so the list survives off the scene and keeps its
    // actions; the lift at the next line happens while it is detached, and the list must not stay
    // waiting for that finger.
    list->retain();
    list->removeFromParentAndCleanup(false);
    fingers.Ended({At(1, 0, 40)});
    scene->addChild(list);
    list->release();
    Tick(30);
    // At the minimum offset the top-down list shows cell 0 at its top again, so the tap with a new
    // finger id meets cell 2 as in the test above.
    list->setContentOffset(CCPoint(0, list->minContainerOffset().y));
    engine->ClearCalls();
    fingers.Tap(2, 480, 320 - 30);
    const std::vector<ScriptCall> taps = engine->CallsTo("executeControlEvent");
    ASSERT_EQ(taps.size(), 1u);
    EXPECT_EQ(taps[0].args[1].i, 2);
}

TEST_F(ControlScrollView, HandlersAreReleased) {
    CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 10);
    // Retained so the removal below does not free the list before its release is counted
    // separately.
    list->retain();
    // Registering over an existing fill handler releases the old id; unregistering pull releases
    // its id; both happen at once.
    list->registerCellAtIndexScriptCallback(21);
    list->unregisterPullToRefreshCallback();
    std::vector<int64_t> released;
    for (const ScriptCall& call : engine->CallsTo("removeScriptHandler")) released.push_back(call.args[0].i);
    EXPECT_EQ(released, (std::vector<int64_t>{kFill, kPull}));
    engine->ClearCalls();
    list->removeFromParent();
    list->release();
    Tick();
    released.clear();
    for (const ScriptCall& call : engine->CallsTo("removeScriptHandler")) released.push_back(call.args[0].i);
    // Sorted because the order of the release at destruction is not fixed; the three still held,
    // 8, 9 and 21, are released then.
    std::sort(released.begin(), released.end());
    EXPECT_EQ(released, (std::vector<int64_t>{kTouched, kStop, 21}));
}

TEST_F(ControlScrollView, NoScrollWithoutCells) {
    for (bool horizontal : {false, true}) {
        SCOPED_TRACE(horizontal ? "horizontal with a size per index" : "vertical");
        CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 0);
        if (horizontal) {
            list->setDirection(kCCScrollViewDirectionHorizontal);
            list->setStopAtBound(true);
            // A size for an index that does not exist, with a count of 0, must not make anything
            // to scroll to.
            list->setCellSizeAtIndex(CCSize(80, 60), 2);
        }
        list->reloadData();
        list->scrollToCell(5);
        // The scroll starts no action on the container when there are no cells.
        EXPECT_EQ(list->getContainer()->getActionByTag(CCControlScrollView::kScrollActionTag), nullptr);
        Drag(CCPoint(50, 0), CCPoint(-100, 0));
        Tick(20);
        EXPECT_TRUE(Calls(kStopped).empty());
        EXPECT_EQ(list->getCurrentCellIndex(), 0u);
        list->removeFromParent();
        Tick();
    }
}

TEST_F(ControlScrollView, PagingWithoutACellWidthEndsAsAPlainTable) {
    for (float width : {0.0f, -300.0f}) {
        SCOPED_TRACE(width);
        // Refused at creation; a script can still give it afterwards.
        CCControlScrollView* list = MakeList(CCSize(300, 200), CCSize(300, 200), 10);
        // The width is given after creation, where it would have been refused, and paging must
        // then do nothing rather than move by zero or negative pages.
        list->setCellSize(CCSize(width, 200));
        list->setDirection(kCCScrollViewDirectionHorizontal);
        list->setStopAtBound(true);
        list->reloadData();
        engine->ClearCalls();
        fingers.Tap(1, 480, 320);
        Drag(CCPoint(100, 0), CCPoint(-100, 0));
        Tick(30);
        EXPECT_TRUE(Calls(kStopped).empty()) << "no paging move";
        list->removeFromParent();
        Tick();
    }
}

// A list of cells 0 high would show every cell at once: it is refused
// where it is made, as a list that cannot be made is (null, with a line).
TEST_F(ControlScrollView, CellSizesOfZeroOrLessAreRefusedAtCreation) {
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Zero, negative, NaN and infinite sides are each refused, even with a large count.
    const CCSize refused[] = {CCSize(40, 0), CCSize(0, 20), CCSize(40, -20), CCSize(-1, -1),
                              CCSize(40, nan), CCSize(inf, 20)};
    for (const CCSize& cell : refused) {
        SCOPED_TRACE(std::to_string(cell.width) + " x " + std::to_string(cell.height));
        LogCapture log;
        EXPECT_EQ(CCControlScrollView::create(CCSize(40, 60), cell, 100000), nullptr);
        EXPECT_TRUE(log.Contains("CCControlScrollView::create: refused cell size"));
    }
    // Any positive finite size is kept as given.
    CCControlScrollView* list = CCControlScrollView::create(CCSize(40, 60), CCSize(40, 0.001f), 3);
    ASSERT_NE(list, nullptr) << "a small size is a size";
    EXPECT_EQ(list->getCellSize().height, 0.001f);
}

TEST_F(ControlScrollView, ScrollingBeforeTheFirstReloadFindsPositions) {
    CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 100);
    // Positions are ready before the first reload; entry 100, the end of cell 99, is 100 × 60 =
    // 6000.
    EXPECT_EQ(list->getCellPositions().size(), 110u);
    EXPECT_FLOAT_EQ(list->getCellPositions()[100], 6000);
    list->setContentOffset(CCPoint(0, -200));
    Drag(CCPoint(0, 0), CCPoint(0, 80));
    Tick(60);
    // Scrolling and dragging before any reload must never make a cell at or past the count of 100.
    for (unsigned int i : list->getIndices()) EXPECT_LT(i, 100u);
    EXPECT_EQ(UsedIndices(list), list->getIndices());
}

TEST_F(ControlScrollView, ACountOfMinusOneIsKeptButNotLaidOut) {
    CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 10);
    list->reloadData();
    LogCapture log;
    HeapCounter largest;
    // 0xFFFFFFFF is kept as the count, but the layout logs it once and lays out no cells; where
    // the heap counter works, no allocation reaches 64 MiB.
    list->setCellNum(0xFFFFFFFFu);
    list->reloadData();
    list->scrollToCell(5);
    Tick(20);
    EXPECT_EQ(log.Count(), 1u) << "one line for the one layout";
    EXPECT_TRUE(log.Contains("4294967295"));
    EXPECT_EQ(list->getCellsUsed()->count(), 0u);
    EXPECT_EQ(list->getCellNum(), 0xFFFFFFFFu);
    EXPECT_EQ(list->getCurrentCellIndex(), 0u);
    if (HeapCounter::supported()) {
        EXPECT_LT(largest.largest(), size_t(64) << 20);
    }
    log.Clear();
    // Inserting into that count would wrap it to 0, so it is refused with a log line.
    list->insertCellAtIndex(0);
    EXPECT_TRUE(log.Contains("insertCellAtIndex"));
    EXPECT_EQ(list->getCellNum(), 0xFFFFFFFFu) << "refused, not wrapped to 0";
}

TEST_F(ControlScrollView, AHandlerThatNamesNoFunctionLeavesTheListWorking) {
    // The engine answers 0 to pushFunction, so every push of a handler fails; the list still fills
    // its six cells, and the call still goes to the engine after each failed push.
    engine->SetAnswer("pushFunction", 0);
    CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 100);
    list->reloadData();
    EXPECT_EQ(list->getCellsUsed()->count(), 6u);
    EXPECT_EQ(Calls(kCellAtIndex).size(), 6u) << "the call follows the failed push, for the engine to report";
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
}

// A script may let go of the list from inside any of its handlers: the
// list finishes the call it is in and goes when that call returns.
TEST_F(ControlScrollView, AHandlerMayDropTheList) {
    struct Case {
        const char* name;
        const char* call;  // the handler that drops the list
    };
    const Case cases[] = {
        {"while a cell is filled", kCellAtIndex},
        {"at the stop report", kStopped},
        {"when a cell is tapped", "executeControlEvent"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 100);
        list->reloadData();
        const std::string wanted = c.call;
        // Removes the list from the scene the moment the chosen call is seen, by name or by slot;
        // the list must finish that call and then go.
        engine->SetObserver([list, wanted](const ScriptCall& call) {
            if (call.name == wanted || call.slot == wanted) list->removeFromParent();
        });
        // Each case takes the path that makes its call: 200 points of scrolling brings in new
        // cells, scrollToCell ends in a stop report, and a tap at world (0, 30) touches cell 2.
        if (wanted == kCellAtIndex) list->setContentOffset(CCPoint(0, list->getContentOffset().y + 200));
        if (wanted == kStopped) list->scrollToCell(20);
        if (wanted == "executeControlEvent") fingers.Tap(1, 480, 290);
        Tick(20);
        engine->SetObserver(nullptr);
        EXPECT_EQ(scene->getChildrenCount(), 0u);
        Tick();
    }
}

TEST_F(ControlScrollView, InsertAndRemoveKeepTheCount) {
    CCControlScrollView* list = MakeList(CCSize(300, 360), CCSize(300, 60), 3);
    list->reloadData();
    // Index 50 on a list of 3 appends at index 3.
    list->insertCellAtIndex(50);
    EXPECT_EQ(list->getCellNum(), 4u);
    EXPECT_NE(list->cellAtIndex(3), nullptr) << "an index past the count appends";
    list->removeCellAtIndex(3);
    EXPECT_EQ(list->cellAtIndex(3), nullptr) << "the last cell goes with its index";
    // The fourth removal finds the list already empty, and the count stays at 0.
    for (int i = 0; i < 4; ++i) list->removeCellAtIndex(0);
    EXPECT_EQ(list->getCellNum(), 0u);
    EXPECT_EQ(list->getCellsUsed()->count(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace kite
