// The table view over a C++ data source with a size per index, in the
// containers' window (960 x 640 at scale 1, 163 DPI), fingers through the
// touch dispatcher, frames at 1/60 s. Covered: an empty table; the cell
// positions and their place in both fill orders; the offset-to-index search
// on boundaries and outside the content; the visible fill and recycling as
// the table scrolls; the free list; insertion and removal (with the three
// mended faults: insertion renumbers the indices, removal shrinks the
// content, removal with no cells left places nothing past the positions);
// reloads and fill-order changes; the touch journal of the delegate; and
// bad input (indices out of range, zero and negative sizes, a source that
// answers null, a count too large to lay out).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "extensions/GUI/CCScrollView/CCTableView.h"
#include "kite/cocoa/CCArray.h"
#include "tests/extensions/GUI/CCScrollView/table_fixture.h"
#include "tests/support/heap_counter.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using extension::CCTableView;
using extension::CCTableViewCell;
using extension::kCCScrollViewDirectionHorizontal;
using extension::kCCTableViewFillBottomUp;
using extension::kCCTableViewFillTopDown;

using Indices = std::vector<unsigned int>;

class TableView : public TableFixture {};

TEST_F(TableView, ZeroCellsDoNoScrollWork) {
    SizedSource source;
    CCTableView* table = MakeTable(&source, CCSize(100, 100));
    table->reloadData();
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().width, 0);
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().height, 0);
    EXPECT_FLOAT_EQ(table->getContentOffset().y, 100) << "the empty content sits at the view's top";
    table->setContentOffset(CCPoint(0, -30));
    EXPECT_TRUE(source.fills.empty());
    EXPECT_EQ(journal.scrolls, 0) << "no scroll notice without cells";
    EXPECT_EQ(table->cellAtIndex(0), nullptr);
}

TEST_F(TableView, CellsStartAtTheSumsOfTheSizesBefore) {
    struct Case {
        const char* name;
        extension::CCTableViewVerticalFillOrder order;
        std::vector<float> y;
    };
    // Sizes 10, 20, 30 and 40 fill the 100-high view exactly.
    const Case cases[] = {
        {"bottom-up: index 0 at the bottom", kCCTableViewFillBottomUp, {0, 10, 30, 60}},
        {"top-down: index 0 at the top, each by its own height", kCCTableViewFillTopDown, {90, 70, 40, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizedSource source({10, 20, 30, 40});
        CCTableView* table = MakeTable(&source, CCSize(100, 100), c.order);
        table->reloadData();
        EXPECT_EQ(table->getCellPositions()[4], 100);
        ASSERT_EQ(UsedIndices(table), (Indices{0, 1, 2, 3}));
        for (unsigned int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(table->cellAtIndex(i)->getPositionY(), c.y[i]) << "cell " << i;
            EXPECT_FLOAT_EQ(table->_offsetFromIndex(i).y, c.y[i]);
        }
        EXPECT_TRUE(Consistent(table, &source));
        table->removeFromParent();
    }
}

TEST_F(TableView, HorizontalCellsLieAlongX) {
    SizedSource source({30, 50, 20});
    CCTableView* table = MakeTable(&source, CCSize(100, 40), kCCTableViewFillBottomUp, kCCScrollViewDirectionHorizontal);
    table->reloadData();
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().width, 100);
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().height, 40);
    ASSERT_EQ(UsedIndices(table), (Indices{0, 1, 2}));
    EXPECT_FLOAT_EQ(table->cellAtIndex(1)->getPositionX(), 30);
    EXPECT_FLOAT_EQ(table->cellAtIndex(2)->getPositionX(), 80);
}

TEST_F(TableView, OffsetToIndexSearch) {
    struct Case {
        const char* name;
        std::vector<float> sizes;
        extension::CCTableViewVerticalFillOrder order;
        float y;
        int index;
    };
    const Case cases[] = {
        {"inside a cell", {10, 20, 30}, kCCTableViewFillBottomUp, 15, 1},
        {"on the boundary 0|1: the middle cell is probed first", {10, 20, 30}, kCCTableViewFillBottomUp, 10, 1},
        {"on the boundary 1|2: again the middle cell", {10, 20, 30}, kCCTableViewFillBottomUp, 30, 1},
        {"on the boundary 2|3 of four: cell 2, probed after 1", {10, 10, 10, 10}, kCCTableViewFillBottomUp, 30, 2},
        {"at the start", {10, 20, 30}, kCCTableViewFillBottomUp, 0, 0},
        {"before the first cell", {10, 20, 30}, kCCTableViewFillBottomUp, -5, 0},
        {"at the end", {10, 20, 30}, kCCTableViewFillBottomUp, 60, 2},
        {"past the end", {10, 20, 30}, kCCTableViewFillBottomUp, 61, -1},
        {"top-down: flipped by the content height", {10, 20, 30}, kCCTableViewFillTopDown, 55, 0},
        {"top-down: above the content is before the first", {10, 20, 30}, kCCTableViewFillTopDown, 65, 0},
        {"top-down: below the content is past the end", {10, 20, 30}, kCCTableViewFillTopDown, -1, -1},
        {"no cells", {}, kCCTableViewFillBottomUp, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizedSource source(c.sizes);
        CCTableView* table = MakeTable(&source, CCSize(100, 100), c.order);
        EXPECT_EQ(table->_indexFromOffset(CCPoint(0, c.y)), c.index);
        table->removeFromParent();
    }
}

TEST_F(TableView, ScrollingRecyclesWhatLeavesAndFillsWhatEnters) {
    // 20 cells of 30 in a 100-high view, top-down: the top shows 0 to 3.
    SizedSource source({}, 30);
    source.count = 20;
    CCTableView* table = MakeTable(&source, CCSize(100, 100));
    table->reloadData();
    EXPECT_EQ(source.fills, (Indices{0, 1, 2, 3}));
    EXPECT_EQ(UsedIndices(table), (Indices{0, 1, 2, 3}));
    source.fills.clear();
    journal.lines.clear();
    const int created = source.created;
    // 65 points down the content: 65 to 165 shows cells 2 to 5.
    table->setContentOffset(CCPoint(0, table->getContentOffset().y + 65));
    EXPECT_EQ(UsedIndices(table), (Indices{2, 3, 4, 5}));
    EXPECT_EQ(source.fills, (Indices{4, 5}));
    EXPECT_EQ(source.created, created) << "the two new cells are the two recycled ones";
    EXPECT_EQ(journal.lines, (Lines{"recycle 0", "recycle 1"}));
    EXPECT_TRUE(Consistent(table, &source));
    // updateCellPositions moves what is there and recycles nothing.
    source.fills.clear();
    table->updateCellPositions(table);
    EXPECT_TRUE(source.fills.empty());
    EXPECT_EQ(UsedIndices(table), (Indices{2, 3, 4, 5}));
}

TEST_F(TableView, FreeListHandsOutCellsForOneFrame) {
    SizedSource source({}, 50);
    source.count = 0;
    CCTableView* table = MakeTable(&source, CCSize(100, 100));
    EXPECT_EQ(table->dequeueCell(), nullptr) << "nothing is free yet";
    source.count = 4;
    table->reloadData();
    Tick();
    const int cells = *source.alive;
    ASSERT_GT(cells, 0);
    source.count = 0;
    table->reloadData();
    ASSERT_EQ(table->getCellsFreed()->count(), static_cast<unsigned int>(cells));
    CCTableViewCell* taken = table->dequeueCell();
    ASSERT_NE(taken, nullptr);
    EXPECT_EQ(taken->getIdx(), CCTableViewCell::kInvalidIndex);
    EXPECT_EQ(taken->getParent(), nullptr);
    EXPECT_EQ(*source.alive, cells) << "alive until the frame ends";
    Tick();
    EXPECT_EQ(*source.alive, cells - 1) << "a dequeued cell nobody kept is gone with the frame";
}

TEST_F(TableView, UpdateWithoutRefreshOnlyPlaces) {
    // Four cells of 50, bottom-up: the top of the content shows 1 to 3.
    SizedSource source({}, 50);
    source.count = 4;
    CCTableView* table = MakeTable(&source, CCSize(100, 100), kCCTableViewFillBottomUp);
    table->reloadData();
    ASSERT_EQ(UsedIndices(table), (Indices{1, 2, 3}));
    source.fills.clear();
    journal.lines.clear();
    table->updateCellAtIndex(2, false);
    EXPECT_TRUE(source.fills.empty()) << "a cell on show is kept";
    table->updateCellAtIndex(0, false);
    EXPECT_EQ(source.fills, (Indices{0}));
    EXPECT_EQ(UsedIndices(table), (Indices{1, 2, 3})) << "a fetched cell is placed, not tracked";
    table->updateCellAtIndex(2, true);
    EXPECT_EQ(source.fills, (Indices{0, 2}));
    EXPECT_EQ(journal.lines, (Lines{"recycle 2"}));
    EXPECT_TRUE(Consistent(table, &source));
}

TEST_F(TableView, InsertAcceptsTheEndAndIgnoresBeyond) {
    SizedSource source({20, 20, 20});
    CCTableView* table = MakeTable(&source, CCSize(100, 100), kCCTableViewFillBottomUp);
    table->reloadData();
    source.sizes.push_back(20);
    source.fills.clear();
    table->insertCellAtIndex(5);
    EXPECT_TRUE(source.fills.empty()) << "beyond the count";
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().height, 80) << "the sizes are read again all the same";
    table->insertCellAtIndex(4);
    ASSERT_FALSE(source.fills.empty());
    EXPECT_EQ(source.fills.front(), 4u);
    EXPECT_NE(table->cellAtIndex(4), nullptr);
}

// Insertion in the middle of the cells on show: the cells from the new
// index on move up one, and the index list moves with them.
TEST_F(TableView, InsertRenumbersTheIndicesWithTheCells) {
    for (auto order : {kCCTableViewFillBottomUp, kCCTableViewFillTopDown}) {
        SCOPED_TRACE(order == kCCTableViewFillTopDown ? "top-down" : "bottom-up");
        SizedSource source({20, 20, 20, 20, 20});
        CCTableView* table = MakeTable(&source, CCSize(100, 100), order);
        table->reloadData();
        ASSERT_EQ(UsedIndices(table), (Indices{0, 1, 2, 3, 4}));
        source.sizes.insert(source.sizes.begin() + 2, 20);
        table->insertCellAtIndex(2);
        EXPECT_TRUE(Consistent(table, &source));
        table->removeFromParent();
    }
}

// The source no longer counts the removed cell, so removing the last one
// names the index just past the new count: the table takes that cell off
// show too.
TEST_F(TableView, RemoveTakesTheLastCellOffShow) {
    SizedSource source({20, 20, 20});
    CCTableView* table = MakeTable(&source, CCSize(100, 100), kCCTableViewFillBottomUp);
    table->reloadData();
    ASSERT_NE(table->cellAtIndex(2), nullptr);
    source.sizes.pop_back();
    table->removeCellAtIndex(2);
    EXPECT_EQ(table->cellAtIndex(2), nullptr);
    EXPECT_EQ(UsedIndices(table), (Indices{0, 1}));
    EXPECT_TRUE(Consistent(table, &source));
    table->removeCellAtIndex(3);
    EXPECT_EQ(UsedIndices(table), (Indices{0, 1})) << "further out is still ignored";
}

TEST_F(TableView, RemoveShrinksTheContent) {
    SizedSource source({20, 20, 20, 20, 20, 20, 20});
    CCTableView* table = MakeTable(&source, CCSize(100, 100));
    table->reloadData();
    journal.lines.clear();
    source.sizes.erase(source.sizes.begin() + 1);
    table->removeCellAtIndex(1);
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().height, 120) << "no empty stretch at the end";
    EXPECT_TRUE(Consistent(table, &source));
    EXPECT_EQ(journal.lines.front(), "recycle 1");
}

// The removal steps still run when the source counts no cell any more; the
// cells above the index have nowhere to go and are recycled.
TEST_F(TableView, RemoveWithNoCellsLeftPlacesNothing) {
    SizedSource source({}, 10);
    source.count = 14;
    CCTableView* table = MakeTable(&source, CCSize(200, 200), kCCTableViewFillBottomUp);
    table->reloadData();
    ASSERT_EQ(table->getCellsUsed()->count(), 14u);
    source.count = 0;
    table->removeCellAtIndex(0);
    EXPECT_EQ(table->getCellsUsed()->count(), 0u);
    EXPECT_TRUE(table->getIndices().empty());
    EXPECT_EQ(table->getCellsFreed()->count(), 14u);
    EXPECT_FLOAT_EQ(table->getContainer()->getContentSize().height, 0);
}

TEST_F(TableView, FillOrderChangeReloadsOnlyWithCellsOnShow) {
    SizedSource source({}, 30);
    source.count = 0;
    CCTableView* table = MakeTable(&source, CCSize(100, 100), kCCTableViewFillBottomUp);
    source.count = 10;
    table->setVerticalFillOrder(kCCTableViewFillTopDown);
    EXPECT_TRUE(source.fills.empty()) << "without cells only the order is stored";
    EXPECT_TRUE(journal.lines.empty());
    EXPECT_EQ(table->getVerticalFillOrder(), kCCTableViewFillTopDown);
    table->reloadData();
    table->setContentOffset(CCPoint(0, table->getContentOffset().y + 100));
    source.fills.clear();
    journal.lines.clear();
    table->setVerticalFillOrder(kCCTableViewFillBottomUp);
    EXPECT_FALSE(journal.lines.empty()) << "the cells on show are recycled";
    EXPECT_FLOAT_EQ(table->getContentOffset().y, table->minContainerOffset().y) << "back at the top";
    // Bottom-up, the top of the 300-high content shows cells 6 to 9.
    EXPECT_EQ(UsedIndices(table), (Indices{6, 7, 8, 9}));
    EXPECT_TRUE(Consistent(table, &source));
}

TEST_F(TableView, ReloadShowsExactlyTheCellsInView) {
    struct Case {
        const char* name;
        extension::CCTableViewVerticalFillOrder order;
        std::vector<float> sizes;
        Indices shown;
    };
    const Case cases[] = {
        {"top-down, equal cells", kCCTableViewFillTopDown, {30, 30, 30, 30, 30, 30, 30}, {0, 1, 2, 3}},
        {"top-down, a tall first cell", kCCTableViewFillTopDown, {90, 30, 30, 30}, {0, 1}},
        {"bottom-up: the top of the content is the last cells", kCCTableViewFillBottomUp, {30, 30, 30, 30, 30, 30},
         {2, 3, 4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizedSource source(c.sizes);
        CCTableView* table = MakeTable(&source, CCSize(100, 100), c.order);
        table->reloadData();
        EXPECT_EQ(UsedIndices(table), c.shown);
        EXPECT_EQ(source.fills, c.shown) << "each filled once";
        EXPECT_EQ(table->getContainer()->getChildrenCount(), c.shown.size()) << "no other cell in the container";
        table->removeFromParent();
        Tick();
    }
}

// Cells a fiftieth of a point high put thousands in the window: a reload
// hands every cell back to the index it showed (the free list is first in,
// first out) and leaves the container holding the cells on show and
// whatever else a script put there.
TEST_F(TableView, AReloadOfThousandsOfCellsGivesEachIndexItsCellBack) {
    for (bool extra : {false, true}) {
        SCOPED_TRACE(extra ? "with a node of the script's in the container" : "cells only");
        SizedSource source({}, 0.02f);
        source.count = 3000;
        CCTableView* table = MakeTable(&source, CCSize(100, 100));
        CCNode* mine = CCNode::create();
        if (extra) table->getContainer()->addChild(mine);
        table->reloadData();
        ASSERT_EQ(table->getCellsUsed()->count(), 3000u);
        std::vector<CCTableViewCell*> before;
        for (unsigned int i = 0; i < 3000; ++i) before.push_back(table->cellAtIndex(i));
        const int created = source.created;
        table->reloadData();
        EXPECT_EQ(source.created, created) << "every cell came from the free list";
        for (unsigned int i = 0; i < 3000; ++i) ASSERT_EQ(table->cellAtIndex(i), before[i]) << i;
        EXPECT_EQ(table->getCellsFreed()->count(), 0u);
        EXPECT_EQ(table->getContainer()->getChildrenCount(), extra ? 3001u : 3000u);
        EXPECT_EQ(mine->getParent(), extra ? table->getContainer() : nullptr);
        EXPECT_TRUE(Consistent(table, &source));
        table->removeFromParent();
        Tick();
    }
}

TEST_F(TableView, TouchesHighlightAndTapCells) {
    // Two cells of 50 fill the view, which spans (-50, -50) to (50, 50):
    // bottom-up, cell 0 is the lower half.
    struct Case {
        const char* name;
        std::vector<std::pair<char, CCPoint>> steps;  // b(egan) m(oved) e(nded) c(ancelled)
        Lines heard;
    };
    const Case cases[] = {
        {"a tap", {{'b', {0, -25}}, {'e', {0, -25}}}, {"highlight 0", "unhighlight 0", "touched 0"}},
        {"ended outside the table's box", {{'b', {0, -25}}, {'e', {200, 200}}}, {"highlight 0"}},
        {"a move past the threshold", {{'b', {0, 25}}, {'m', {0, 10}}, {'e', {0, 10}}}, {"highlight 1", "unhighlight 1"}},
        {"a move within the threshold", {{'b', {0, 25}}, {'m', {0, 22}}, {'e', {0, 22}}},
         {"highlight 1", "unhighlight 1", "touched 1"}},
        {"cancelled", {{'b', {0, 25}}, {'c', {0, 25}}}, {"highlight 1", "unhighlight 1"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizedSource source({50, 50});
        CCTableView* table = MakeTable(&source, CCSize(100, 100), kCCTableViewFillBottomUp);
        table->reloadData();
        journal.lines.clear();
        for (const auto& step : c.steps) {
            const Finger f = At(1, step.second.x, step.second.y);
            if (step.first == 'b') fingers.Began({f});
            if (step.first == 'm') fingers.Moved({f});
            if (step.first == 'e') fingers.Ended({f});
            if (step.first == 'c') fingers.Cancelled({f});
        }
        EXPECT_EQ(journal.Touches(), c.heard);
        table->removeFromParent();
        Tick();
    }
}

TEST_F(TableView, ASecondFingerUnhighlights) {
    SizedSource source({50, 50});
    CCTableView* table = MakeTable(&source, CCSize(100, 100), kCCTableViewFillBottomUp);
    table->reloadData();
    fingers.Began({At(1, 0, -25)});
    fingers.Began({At(2, 10, 25)});
    fingers.Ended({At(1, 0, -25), At(2, 10, 25)});
    EXPECT_EQ(journal.Touches(), (Lines{"highlight 0", "unhighlight 0"}));
}

// A second finger coming down during a drag is refused by the scroll view;
// the cell under it is no tap, and the first finger's release reports none.
TEST_F(TableView, AFingerTheViewRefusesPicksNoCell) {
    SizedSource source({50, 50});
    CCTableView* table = MakeTable(&source, CCSize(100, 100), kCCTableViewFillBottomUp);
    table->reloadData();
    journal.lines.clear();
    fingers.Began({At(1, 0, -25)});
    fingers.Moved({At(1, 0, -10)});
    ASSERT_TRUE(table->isTouchMoved());
    fingers.Began({At(2, 10, 25)});
    fingers.Ended({At(2, 10, 25)});
    fingers.Ended({At(1, 0, -10)});
    EXPECT_EQ(journal.Touches(), (Lines{"highlight 0", "unhighlight 0"}));
}

// Taken off the scene with a finger on it (a cached panel closed), the
// table hears no end of that finger: it lets go of the cell it highlighted
// and, put back, takes the next tap.
TEST_F(TableView, ATableTakenOffTheSceneMidTouchTakesTheNextTap) {
    struct Case {
        const char* name;
        bool drag;
        Lines beforeRemoval;
    };
    const Case cases[] = {
        {"a finger held on a cell", false, {"highlight 0"}},
        {"a finger dragging", true, {"highlight 0", "unhighlight 0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SizedSource source({50, 50});
        CCTableView* table = MakeTable(&source, CCSize(100, 100), kCCTableViewFillBottomUp);
        table->reloadData();
        journal.lines.clear();
        fingers.Began({At(1, 0, -25)});
        if (c.drag) fingers.Moved({At(1, 0, -10)});
        EXPECT_EQ(journal.Touches(), c.beforeRemoval);
        journal.lines.clear();
        table->retain();
        table->removeFromParentAndCleanup(false);
        EXPECT_EQ(journal.Touches(), (c.drag ? Lines{} : Lines{"unhighlight 0"}));
        fingers.Ended({At(1, 0, c.drag ? -10.0f : -25.0f)});
        scene->addChild(table);
        table->release();
        Tick();
        journal.lines.clear();
        const Finger tap = At(2, 10, 25);
        fingers.Began({tap});
        fingers.Ended({tap});
        EXPECT_EQ(journal.Touches(), (Lines{"highlight 1", "unhighlight 1", "touched 1"}));
        EXPECT_FALSE(table->isDragging());
        table->removeFromParent();
        Tick();
    }
}

TEST_F(TableView, BadInputIsIgnored) {
    SizedSource source({}, 30);
    source.count = 10;
    CCTableView* table = MakeTable(&source, CCSize(100, 100));
    table->reloadData();
    const Indices shown = UsedIndices(table);
    source.fills.clear();
    for (unsigned int idx : {CCTableView::kInvalidIndex, 11u, 0xFFFFFFFEu, 4000000000u}) {
        SCOPED_TRACE(idx);
        table->updateCellAtIndex(idx, true);
        EXPECT_EQ(table->cellAtIndex(idx), nullptr);
        table->removeCellAtIndex(idx);
        table->insertCellAtIndex(idx);
    }
    EXPECT_TRUE(source.fills.empty());
    EXPECT_EQ(UsedIndices(table), shown);
    EXPECT_TRUE(Consistent(table, &source));
}

TEST_F(TableView, OddSourcesDoNotBreakTheTable) {
    struct Case {
        const char* name;
        std::vector<float> sizes;
        bool answerNull;
    };
    const Case cases[] = {
        {"zero sizes", {0, 0, 0, 0}, false},
        {"negative sizes", {-20, 30, -50, 10}, false},
        {"a source that answers no cell", {30, 30, 30}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        SizedSource source(c.sizes);
        source.answerNull = c.answerNull;
        CCTableView* table = MakeTable(&source, CCSize(100, 100));
        table->reloadData();
        for (float dy : {-40.0f, 15.0f, 200.0f}) table->setContentOffset(CCPoint(0, table->getContentOffset().y + dy));
        source.sizes.push_back(10);
        table->insertCellAtIndex(1);
        source.sizes.erase(source.sizes.begin());
        table->removeCellAtIndex(0);
        Tick();
        if (c.answerNull) {
            EXPECT_EQ(table->getCellsUsed()->count(), 0u);
            EXPECT_TRUE(log.Contains("gave no cell"));
        }
        EXPECT_EQ(UsedIndices(table), table->getIndices());
        table->removeFromParent();
    }
}

TEST_F(TableView, ACountTooLargeToLayOutShowsNothing) {
    SizedSource source({}, 30);
    source.count = 0xFFFFFFFFu;
    LogCapture log;
    HeapCounter largest;
    CCTableView* table = MakeTable(&source, CCSize(100, 100));
    log.Clear();
    table->reloadData();
    table->setContentOffset(CCPoint(0, -50));
    EXPECT_EQ(log.Count(), 1u) << "one line for the one layout";
    EXPECT_TRUE(log.Contains("4294967295"));
    EXPECT_TRUE(source.fills.empty());
    EXPECT_LT(table->getCellPositions().size(), 100u);
    if (HeapCounter::supported()) {
        EXPECT_LT(largest.largest(), size_t(64) << 20);
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
