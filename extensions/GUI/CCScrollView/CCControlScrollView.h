// CCControlScrollView: the list the game's scripts use. A table view that is
// its own data source and delegate and leaves filling cells to Lua: the
// script gives a count, a common cell size and, where it likes, sizes for
// single indices; the list makes or recycles the cells and calls the
// script to fill each one, and calls it again when a cell is tapped, when an
// animated scroll to a cell stops, and when a top-down vertical list is
// released past an end (pull to refresh; the script judges the overshoot).
//
// A horizontal list can snap to whole cells (stop at bound): a release
// settles on the nearest cell, or one cell on when a flick that did not by
// itself reach another cell was longer than a third of a cell or than
// 150 points.
//
// Script calls (all through the script engine's calling sequence):
//   "CCControlScrollView::tableCellAtIndex"      "In"  index, cell
//   "CCControlScrollView::stoppedAnimatedScroll" "In"  target index, its cell
//   "CCControlScrollView::ccTouchEnded"          "d"   the overshoot
//   a tapped cell: executeControlEvent (handler, its index, the cell, (0, 0))
//
// A count past the table's kMaxCells is kept as given (scripts read it
// back) but used as none; inserting at or past it is refused.
// Main thread only.
#pragma once

#include <map>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCScrollView/CCTableView.h"

namespace kite {
namespace extension {

class CCControlScrollView : public CCTableView, public CCTableViewDataSource, public CCTableViewDelegate {
public:
    static const char* const TypeName;
    // The tag of the animated move of scrollToCell and the paging release;
    // a new move stops the one running.
    static constexpr int kScrollActionTag = 12864;
    // How long a paging release takes to settle.
    static constexpr float kPagingSeconds = 0.2f;
    // A flick longer than this (points) pages even across a wide cell.
    static constexpr float kPagingFlick = 150.0f;

    KITE_MEM_POOL_DECLARE();

    CCControlScrollView();
    ~CCControlScrollView() override;

    // A top-down vertical list with no cells yet: the script registers its
    // handlers and calls reloadData. Autoreleased.
    static CCControlScrollView* create(const CCSize& viewSize, const CCSize& cellSize, unsigned int cellCount);
    // Stores the sizes and count.
    bool initControlScrollView(const CCSize& viewSize, const CCSize& cellSize, unsigned int cellCount);
    // Only the defaults: cell size (0, 0), one cell.
    bool init() override;

    // ----- the table's questions and notices
    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) override;
    virtual CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) override;
    virtual CCSize cellSizeForTable(CCTableView* table) override;
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) override;
    virtual unsigned int numberOfCellsInTableView(CCTableView* table) override;

    // ----- what scripts drive (virtual, in this order)
    // The size of one index; takes effect in the layout at the next reload,
    // insertion or removal, and refreshes that cell now.
    virtual void setCellSizeAtIndex(const CCSize& size, int idx);
    using CCTableView::updateCellAtIndex;
    virtual void updateCellAtIndex(unsigned int idx);
    // The index of the cell at the window's top (left) edge.
    virtual unsigned int getCurrentCellIndex();
    // An animated move (0.15 s) putting cell idx at the window's top (left)
    // edge, within the limits; nothing without cells.
    virtual void scrollToCell(unsigned int idx);
    virtual void scrollToCellInDuaration(unsigned int idx, float seconds);
    virtual void tableViewDidScroll(CCScrollView* view) override { (void)view; }
    virtual void tableViewDidZoom(CCScrollView* view) { (void)view; }
    virtual CCSize getCellSize() { return m_tCellSize; }
    virtual void setCellSize(CCSize size);
    virtual unsigned int getCellNum() { return m_uCellNum; }
    virtual void setCellNum(unsigned int count) { m_uCellNum = count; }

    bool getStopAtBound() const { return m_bStopAtBound; }
    void setStopAtBound(bool stop) { m_bStopAtBound = stop; }
    int getTargetIndex() const { return m_nTargetIdx; }

    // The handlers; registering releases the one before.
    void registerCellAtIndexScriptCallback(int handler) { Replace(&m_nCellAtIndexHandler, handler); }
    void registerCellTouchedScriptCallback(int handler) { Replace(&m_nCellTouchedHandler, handler); }
    void registerCellStopAtBoundScriptCallback(int handler) { Replace(&m_nStopAtBoundHandler, handler); }
    void registerPullToRefreshCallback(int handler) { Replace(&m_nPullToRefreshHandler, handler); }
    void unregisterCellAtIndexScriptCallback() { Replace(&m_nCellAtIndexHandler, 0); }
    void unregisterCellTouchedScriptCallback() { Replace(&m_nCellTouchedHandler, 0); }
    void unregisterCellStopAtBoundScriptCallback() { Replace(&m_nStopAtBoundHandler, 0); }
    void unregisterPullToRefreshCallback() { Replace(&m_nPullToRefreshHandler, 0); }

    // The count is kept in step with the table's own edit.
    void insertCellAtIndex(unsigned int idx) override;
    void removeCellAtIndex(unsigned int idx) override;

    // The paging stop for a drag from `begin` to `end` (world points):
    // horizontal lists only, 0 otherwise.
    int getNextStopAtIdx(const CCPoint& begin, const CCPoint& end);

    // Replaces a running move (tag kScrollActionTag) without its stop report.
    void setContentOffsetInDuration(CCPoint offset, float seconds) override;
    // Tells the stop-at-bound handler of the target reached, once.
    void stoppedAnimatedScroll(CCNode* node) override;

    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;

private:
    static void Replace(int* slot, int handler);
    // The count the table lays out (none past kMaxCells).
    unsigned int UsableCount() const { return m_uCellNum > kMaxCells ? 0 : m_uCellNum; }
    // Whether stop at bound can page: a horizontal list with cells of a
    // width to divide by.
    bool Pages() const;
    // The stop-at-bound release; the touch has ended on a shown list.
    void EndPaging(CCTouch* touch);

    CCSize m_tCellSize;
    unsigned int m_uCellNum = 0;
    std::map<int, CCSize> m_mapCellSizes;
    bool m_bStopAtBound = false;
    int m_nCellAtIndexHandler = 0;
    int m_nCellTouchedHandler = 0;
    int m_nStopAtBoundHandler = 0;
    int m_nPullToRefreshHandler = 0;
    int m_nTargetIdx = -1;
    int m_nDragStartIdx = 0;
    CCPoint m_tDragStartLocation;
};

}  // namespace extension
}  // namespace kite
