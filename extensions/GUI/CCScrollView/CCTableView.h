// CCTableView: a scroll view that shows one cell per index along its scroll
// axis, each index with a size of its own. Only the cells in the window
// exist as nodes; a cell that scrolls out is recycled into a free list from
// which the data source takes it back (dequeueCell) before making a new one.
//
// The container's space, vertical, with n cells of sizes s0, s1, ...:
//
//   positions   p[0] = 0, p[i+1] = p[i] + s_i, p[n] = the content length
//
//   bottom-up (the default)         top-down
//     p[n] +--------+                 +--------+ content height
//          |  n-1   |                 |   0    |
//          |  ...   |                 |   1    |
//     p[1] +--------+                 |  ...   |
//          |   0    |                 |  n-1   |
//        0 +--------+                 +--------+ 0
//
// A cell's place is its start p[i] (top-down: content height - p[i] - s_i);
// the index at a point is a binary search of the positions. Horizontal
// tables lay the same positions along x, index 0 at the left.
//
// Counts past kMaxCells (a script's "-1" stored as 4294967295, say) would
// make the positions take gigabytes: such a table is treated as empty, with
// a log line each time it lays its cells out.
//
// The table is its own scroll-view delegate and tells its table delegate
// of scrolling, highlights, taps and recycling. Main thread only.
#pragma once

#include <vector>

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "extensions/GUI/CCScrollView/CCSorting.h"
#include "extensions/GUI/CCScrollView/CCTableViewCell.h"

namespace kite {
namespace extension {

enum CCTableViewVerticalFillOrder {
    kCCTableViewFillTopDown = 0,
    kCCTableViewFillBottomUp = 1,
};

class CCTableView;

// What a table shows. Not retained by the table.
class CCTableViewDataSource {
public:
    KITE_MEM_POOL_DECLARE();

    virtual ~CCTableViewDataSource() {}
    // The size of one index; the common size unless a source says better.
    virtual CCSize tableCellSizeForIndex(CCTableView* table, unsigned int idx) {
        (void)idx;
        return cellSizeForTable(table);
    }
    virtual CCSize cellSizeForTable(CCTableView* table) {
        (void)table;
        return CCSize(0, 0);
    }
    // The cell to show at idx: dequeueCell's, or a new one. Null shows
    // nothing at idx.
    virtual CCTableViewCell* tableCellAtIndex(CCTableView* table, unsigned int idx) = 0;
    virtual unsigned int numberOfCellsInTableView(CCTableView* table) = 0;
};

// Told of what happens to a table's cells. Not retained by the table, and
// never deleted through this interface.
class CCTableViewDelegate {
public:
    KITE_MEM_POOL_DECLARE();

    virtual void tableCellTouched(CCTableView* table, CCTableViewCell* cell) = 0;
    virtual void tableCellHighlight(CCTableView* table, CCTableViewCell* cell) { (void)table, (void)cell; }
    virtual void tableCellUnhighlight(CCTableView* table, CCTableViewCell* cell) { (void)table, (void)cell; }
    virtual void tableCellWillRecycle(CCTableView* table, CCTableViewCell* cell) { (void)table, (void)cell; }
    virtual void tableViewDidScroll(CCScrollView* view) { (void)view; }
    virtual void tablleViewDidZoom(CCScrollView* view) { (void)view; }

protected:
    ~CCTableViewDelegate() {}
};

class CCTableView : public CCScrollView, public CCScrollViewDelegate {
public:
    static const char* const TypeName;
    // The index of no cell.
    static constexpr unsigned int kInvalidIndex = 0xFFFFFFFFu;
    // The most cells a table lays out (a list of a million rows is already
    // 4 MB of positions); a larger count is taken as none.
    static constexpr unsigned int kMaxCells = 1048576u;

    KITE_MEM_POOL_DECLARE();

    CCTableView();
    ~CCTableView() override;

    // A table of `viewSize` showing `dataSource`, laid out (positions and
    // content size) but with no cells until reloadData. Autoreleased.
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize viewSize);
    static CCTableView* create(CCTableViewDataSource* dataSource, CCSize viewSize, CCNode* container);

    // The scroll view's, then empty cell lists, bottom-up, vertical, and the
    // table as its own scroll-view delegate.
    bool initWithViewSize(CCSize size, CCNode* container = nullptr);

    // ----- what the table adds (virtual, in this order)
    // A debugging hook; does nothing.
    virtual void dumpChildren() {}
    // Places the cell of idx. With refresh the cell is recycled, fetched
    // anew and tracked; without, an existing cell is only moved and a
    // fetched one only placed.
    virtual void updateCellAtIndex(unsigned int idx, bool refresh);
    // The data source already counts the new cell; idx up to the count.
    virtual void insertCellAtIndex(unsigned int idx);
    // The data source no longer counts the removed cell: idx up to the
    // new count (the former last cell).
    virtual void removeCellAtIndex(unsigned int idx);
    // Recycles every cell, lays the table out again, shows the top (left)
    // end and fills the window.
    virtual void reloadData();
    // Recycles what left the window, fetches what entered it.
    void scrollViewDidScroll(CCScrollView* view) override;
    void scrollViewDidZoom(CCScrollView* view) override { (void)view; }

    // Moves the cells of the visible range to their current places, asking
    // the data source only for indices without a cell; recycles nothing.
    void updateCellPositions(CCScrollView* view);
    // The cell on show at idx, or null.
    CCTableViewCell* cellAtIndex(unsigned int idx);
    // A recycled cell, alive until the frame ends unless the caller keeps
    // it; null when none is free. The first one freed comes first.
    CCTableViewCell* dequeueCell();

    CCTableViewDataSource* getDataSource() { return m_pDataSource; }
    void setDataSource(CCTableViewDataSource* source) { m_pDataSource = source; }
    CCTableViewDelegate* getTableViewDelegate() { return m_pTableViewDelegate; }
    void setTableViewDelegate(CCTableViewDelegate* delegate) { m_pTableViewDelegate = delegate; }
    CCTableViewVerticalFillOrder getVerticalFillOrder() const { return m_eVordering; }
    // With cells on show, a change reloads the table.
    void setVerticalFillOrder(CCTableViewVerticalFillOrder order);

    // What the table holds, for checks: the used cells in index order, the
    // free ones in the order they were freed, and the indices with a cell.
    CCArrayForObjectSorting* getCellsUsed() { return m_pCellsUsed; }
    CCArrayForObjectSorting* getCellsFreed();
    const std::vector<unsigned int>& getIndices() const { return m_indices; }
    // The start of each cell and, at the count, the content length.
    const std::vector<float>& getCellPositions() const { return m_vCellsPositions; }

    // The place of the cell of idx in the container, and the index at a
    // point of the container (-1 past the end).
    CCPoint _offsetFromIndex(unsigned int idx);
    int _indexFromOffset(CCPoint offset);
    void _updateCellPositions();
    void _updateContentSize();

    // Only a touch the scroll view took picks (and highlights) a cell.
    bool ccTouchBegan(CCTouch* touch, CCEvent* event) override;
    void ccTouchMoved(CCTouch* touch, CCEvent* event) override;
    void ccTouchEnded(CCTouch* touch, CCEvent* event) override;
    void ccTouchCancelled(CCTouch* touch, CCEvent* event) override;
    // The scroll view's, and the highlighted cell is let go of (the
    // delegate hears it): the finger on it will not end here.
    void onExit() override;

protected:
    // While one lives, the cells dequeueCell hands out leave the free list
    // together when the outermost one ends, rather than one by one from
    // its front: a window of thousands of small cells is filled without
    // moving the rest of the list for each.
    class FillScope {
    public:
        explicit FillScope(CCTableView* table);
        ~FillScope();
        FillScope(const FillScope&) = delete;
        FillScope& operator=(const FillScope&) = delete;

    private:
        CCTableView* m_table;
    };
    // The cells handed out in a fill leave the free list.
    void DropHandedOutCells();

    // The data source's count, 0 without a source and past kMaxCells.
    unsigned int CellCount();
    // The data source's size of idx; (0, 0) without a source.
    CCSize CellSizeAt(unsigned int idx);
    // The first and last index of the window (steps shared by scrolling and
    // repositioning); false when there are no cells.
    bool VisibleRange(unsigned int* start, unsigned int* end);
    CCPoint __offsetFromIndex(unsigned int idx);
    int __indexFromOffset(CCPoint offset);
    void _setIndexForCell(unsigned int idx, CCTableViewCell* cell);
    void _addCellIfNecessary(CCTableViewCell* cell);
    void _moveCellOutOfSight(CCTableViewCell* cell);
    bool HasIndex(unsigned int idx) const;
    void AddIndex(unsigned int idx);
    void EraseIndex(unsigned int idx);

    CCTableViewCell* m_pTouchedCell = nullptr;
    CCTableViewVerticalFillOrder m_eVordering = kCCTableViewFillBottomUp;
    // The indices with a used cell, ascending. A sorted vector: scrolling
    // adds and erases one index per recycled cell, and a vector that has
    // grown to the window's count does so without allocating.
    std::vector<unsigned int> m_indices;
    std::vector<float> m_vCellsPositions;
    // The count the positions were computed for: lookups read no further.
    unsigned int m_uPositionsCount = 0;
    CCArrayForObjectSorting* m_pCellsUsed = nullptr;   // owned
    CCArrayForObjectSorting* m_pCellsFreed = nullptr;  // owned
    // During a fill: how many cells at the front of the free list were
    // handed out already, and how deep the fills are nested.
    unsigned int m_uHandedOut = 0;
    int m_nFillDepth = 0;
    CCTableViewDataSource* m_pDataSource = nullptr;
    CCTableViewDelegate* m_pTableViewDelegate = nullptr;
    CCScrollViewDirection m_eOldDirection = kCCScrollViewDirectionNone;
};

}  // namespace extension
}  // namespace kite
