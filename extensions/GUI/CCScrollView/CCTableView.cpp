#include "extensions/GUI/CCScrollView/CCTableView.h"

#include <algorithm>

#include "kite/cocoa/CCHeldObject.h"
#include "kite/platform/CCCommon.h"
#include "kite/touch_dispatcher/CCTouch.h"

namespace kite {
namespace extension {

namespace {

CCTableViewCell* CellOf(CCObject* object) { return dynamic_cast<CCTableViewCell*>(object); }

}  // namespace

const char* const CCTableView::TypeName = "CCTableView";

CCTableView::CCTableView() {
    m_pszTypeName = TypeName;
    // Made here as well as by initWithViewSize, so that a table whose
    // initialiser never ran still has lists to work on.
    m_pCellsUsed = new CCArrayForObjectSorting();
    m_pCellsFreed = new CCArrayForObjectSorting();
}

CCTableView::~CCTableView() {
    if (m_pCellsUsed) m_pCellsUsed->release();
    if (m_pCellsFreed) m_pCellsFreed->release();
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize viewSize) {
    return create(dataSource, viewSize, nullptr);
}

CCTableView* CCTableView::create(CCTableViewDataSource* dataSource, CCSize viewSize, CCNode* container) {
    CCTableView* table = new CCTableView();
    // A refused size or container leaves the scroll view's defaults; the
    // table is still handed out, as callers expect one.
    table->initWithViewSize(viewSize, container);
    table->autorelease();
    table->setDataSource(dataSource);
    table->_updateCellPositions();
    table->_updateContentSize();
    return table;
}

bool CCTableView::initWithViewSize(CCSize size, CCNode* container) {
    if (!CCScrollView::initWithViewSize(size, container)) return false;
    m_pCellsUsed->release();
    m_pCellsUsed = new CCArrayForObjectSorting();
    m_pCellsFreed->release();
    m_pCellsFreed = new CCArrayForObjectSorting();
    m_uHandedOut = 0;
    m_indices.clear();
    m_eVordering = kCCTableViewFillBottomUp;
    setDirection(kCCScrollViewDirectionVertical);
    setDelegate(this);
    return true;
}

// ------------------------------------------------------------ the indices

bool CCTableView::HasIndex(unsigned int idx) const {
    return std::binary_search(m_indices.begin(), m_indices.end(), idx);
}

void CCTableView::AddIndex(unsigned int idx) {
    auto at = std::lower_bound(m_indices.begin(), m_indices.end(), idx);
    if (at == m_indices.end() || *at != idx) m_indices.insert(at, idx);
}

void CCTableView::EraseIndex(unsigned int idx) {
    auto at = std::lower_bound(m_indices.begin(), m_indices.end(), idx);
    if (at != m_indices.end() && *at == idx) m_indices.erase(at);
}

// ------------------------------------------------------------ layout

unsigned int CCTableView::CellCount() {
    if (!m_pDataSource) return 0;
    const unsigned int n = m_pDataSource->numberOfCellsInTableView(this);
    return n > kMaxCells ? 0 : n;
}

CCSize CCTableView::CellSizeAt(unsigned int idx) {
    return m_pDataSource ? m_pDataSource->tableCellSizeForIndex(this, idx) : CCSize(0, 0);
}

void CCTableView::_updateCellPositions() {
    const unsigned int asked = m_pDataSource ? m_pDataSource->numberOfCellsInTableView(this) : 0;
    if (asked > kMaxCells)
        CCLog(kLogError, "CCTableView: %u cells are more than the %u a table lays out; it shows none", asked,
              kMaxCells);
    const unsigned int n = CellCount();
    // Ten spare entries, so that a few insertions do not reallocate.
    m_vCellsPositions.resize(static_cast<size_t>(n) + 10, 0.0f);
    m_uPositionsCount = n;
    if (n == 0) return;
    const bool horizontal = getDirection() == kCCScrollViewDirectionHorizontal;
    float p = 0;
    for (unsigned int i = 0; i < n; ++i) {
        m_vCellsPositions[i] = p;
        const CCSize s = CellSizeAt(i);
        p += horizontal ? s.width : s.height;
    }
    m_vCellsPositions[n] = p;
}

void CCTableView::_updateContentSize() {
    CCSize size(0, 0);
    const unsigned int n = std::min(CellCount(), m_uPositionsCount);
    if (n >= 1) {
        const float length = m_vCellsPositions[n];
        size = getDirection() == kCCScrollViewDirectionHorizontal ? CCSize(length, getViewSize().height)
                                                                  : CCSize(getViewSize().width, length);
    }
    setContentSize(size);
    if (m_eOldDirection != getDirection()) {
        // A new axis starts at the top (the left end) of the content.
        if (getDirection() == kCCScrollViewDirectionHorizontal) setContentOffset(CCPoint(0, 0));
        else setContentOffset(CCPoint(0, minContainerOffset().y));
        m_eOldDirection = getDirection();
    }
}

CCPoint CCTableView::__offsetFromIndex(unsigned int idx) {
    // Positions past the laid-out count are not there to read.
    const unsigned int at = std::min(idx, m_uPositionsCount);
    const float p = m_vCellsPositions.empty() ? 0.0f : m_vCellsPositions[at];
    return getDirection() == kCCScrollViewDirectionHorizontal ? CCPoint(p, 0) : CCPoint(0, p);
}

CCPoint CCTableView::_offsetFromIndex(unsigned int idx) {
    CCPoint offset = __offsetFromIndex(idx);
    if (m_eVordering == kCCTableViewFillTopDown && getContainer())
        offset.y = getContainer()->getContentSize().height - offset.y - CellSizeAt(idx).height;
    return offset;
}

int CCTableView::__indexFromOffset(CCPoint offset) {
    const float v = getDirection() == kCCScrollViewDirectionHorizontal ? offset.x : offset.y;
    // Only what the positions were computed for can be searched.
    const int n = static_cast<int>(std::min(CellCount(), m_uPositionsCount));
    int low = 0;
    int high = n - 1;
    // On a boundary both neighbours match; the one probed first wins.
    while (high >= low) {
        const int mid = low + (high - low) / 2;
        const float start = m_vCellsPositions[mid];
        const float end = m_vCellsPositions[mid + 1];
        if (v >= start && v <= end) return mid;
        if (v < start) high = mid - 1;
        else low = mid + 1;
    }
    return low <= 0 ? 0 : -1;
}

int CCTableView::_indexFromOffset(CCPoint offset) {
    if (m_eVordering == kCCTableViewFillTopDown && getContainer())
        offset.y = getContainer()->getContentSize().height - offset.y;
    int index = __indexFromOffset(offset);
    if (index != -1) {
        const int n = static_cast<int>(std::min(CellCount(), m_uPositionsCount));
        index = std::max(0, index);
        if (index > n - 1) index = -1;
    }
    return index;
}

// ------------------------------------------------------------ cells

CCTableViewCell* CCTableView::cellAtIndex(unsigned int idx) {
    if (!HasIndex(idx)) return nullptr;
    return dynamic_cast<CCTableViewCell*>(m_pCellsUsed->objectWithObjectID(idx));
}

CCTableViewCell* CCTableView::dequeueCell() {
    if (m_uHandedOut >= m_pCellsFreed->count()) return nullptr;
    CCObject* first = m_pCellsFreed->objectAtIndex(m_uHandedOut);
    first->retain();
    first->autorelease();
    // Inside a fill the cell leaves the list with the others handed out,
    // at the fill's end; outside, at once.
    if (m_nFillDepth > 0) ++m_uHandedOut;
    else m_pCellsFreed->removeObjectAtIndex(0, true);
    return CellOf(first);
}

CCArrayForObjectSorting* CCTableView::getCellsFreed() {
    DropHandedOutCells();
    return m_pCellsFreed;
}

void CCTableView::DropHandedOutCells() {
    if (m_uHandedOut == 0) return;
    const unsigned int n = m_uHandedOut;
    m_uHandedOut = 0;
    m_pCellsFreed->removeFirstObjects(n);
}

CCTableView::FillScope::FillScope(CCTableView* table) : m_table(table) { ++m_table->m_nFillDepth; }

CCTableView::FillScope::~FillScope() {
    if (--m_table->m_nFillDepth == 0) m_table->DropHandedOutCells();
}

void CCTableView::_setIndexForCell(unsigned int idx, CCTableViewCell* cell) {
    cell->setAnchorPoint(CCPoint(0, 0));
    cell->setPosition(_offsetFromIndex(idx));
    cell->setIdx(idx);
}

void CCTableView::_addCellIfNecessary(CCTableViewCell* cell) {
    CCNode* container = getContainer();
    if (container && cell->getParent() != container) container->addChild(cell);
    m_pCellsUsed->insertSortedObject(cell);
    AddIndex(cell->getIdx());
}

void CCTableView::_moveCellOutOfSight(CCTableViewCell* cell) {
    // Held: leaving the used list may drop the last reference before the
    // free list takes one, when a delegate has meddled.
    CCScopedHold<CCObject> hold(cell);
    if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
    m_pCellsFreed->addObject(cell);
    m_pCellsUsed->removeSortedObject(cell);
    EraseIndex(cell->getIdx());
    cell->reset();
    // A recycled cell may be handed out and dropped: no touch keeps
    // pointing at it.
    if (m_pTouchedCell == cell) m_pTouchedCell = nullptr;
    CCNode* container = getContainer();
    if (container && cell->getParent() == container) container->removeChild(cell, false);
}

bool CCTableView::VisibleRange(unsigned int* start, unsigned int* end) {
    const unsigned int n = CellCount();
    if (n == 0) return false;
    if (m_pTableViewDelegate) m_pTableViewDelegate->tableViewDidScroll(this);
    CCNode* container = getContainer();
    if (!container) return false;
    CCPoint o = getContentOffset();
    o = CCPoint(-o.x, -o.y);
    const float shiftY = getViewSize().height / container->getScaleY();
    const float shiftX = getViewSize().width / container->getScaleX();
    // Top-down, the first index is at the window's top edge and the last at
    // its bottom; bottom-up the other way round.
    if (m_eVordering == kCCTableViewFillTopDown) o.y += shiftY;
    int first = _indexFromOffset(o);
    if (first == -1) first = static_cast<int>(n) - 1;
    if (m_eVordering == kCCTableViewFillTopDown) o.y -= shiftY;
    else o.y += shiftY;
    o.x += shiftX;
    int last = _indexFromOffset(o);
    if (last == -1 || last >= static_cast<int>(n)) last = static_cast<int>(n) - 1;
    *start = static_cast<unsigned int>(first);
    *end = static_cast<unsigned int>(last);
    return true;
}

void CCTableView::scrollViewDidScroll(CCScrollView*) {
    CCScopedHold<CCObject> hold(this);
    FillScope fill(this);
    unsigned int start = 0;
    unsigned int end = 0;
    if (!VisibleRange(&start, &end)) return;
    const unsigned int maxIdx = CellCount() - 1;
    while (m_pCellsUsed->count() > 0) {
        CCTableViewCell* cell = CellOf(m_pCellsUsed->objectAtIndex(0));
        if (!cell || cell->getIdx() >= start) break;
        _moveCellOutOfSight(cell);
    }
    while (m_pCellsUsed->count() > 0) {
        CCTableViewCell* cell = CellOf(m_pCellsUsed->lastObject());
        if (!cell || cell->getIdx() > maxIdx || cell->getIdx() <= end) break;
        _moveCellOutOfSight(cell);
    }
    for (unsigned int i = start; i <= end && i != kInvalidIndex; ++i)
        if (!HasIndex(i)) updateCellAtIndex(i, true);
}

void CCTableView::updateCellPositions(CCScrollView*) {
    CCScopedHold<CCObject> hold(this);
    FillScope fill(this);
    unsigned int start = 0;
    unsigned int end = 0;
    if (!VisibleRange(&start, &end)) return;
    for (unsigned int i = start; i <= end && i != kInvalidIndex; ++i) updateCellAtIndex(i, false);
}

void CCTableView::updateCellAtIndex(unsigned int idx, bool refresh) {
    if (idx == kInvalidIndex) return;
    const unsigned int n = CellCount();
    if (n == 0 || idx > n - 1) return;
    CCScopedHold<CCObject> hold(this);
    FillScope fill(this);
    CCTableViewCell* cell = cellAtIndex(idx);
    if (cell && refresh) {
        _moveCellOutOfSight(cell);
        cell = nullptr;
    }
    if (!cell) {
        cell = m_pDataSource->tableCellAtIndex(this, idx);
        if (!cell) {
            CCLog(kLogWarning, "CCTableView::updateCellAtIndex: the data source gave no cell for %u", idx);
            return;
        }
    }
    _setIndexForCell(idx, cell);
    if (refresh) _addCellIfNecessary(cell);
}

void CCTableView::insertCellAtIndex(unsigned int idx) {
    CCScopedHold<CCObject> hold(this);
    FillScope fill(this);
    _updateCellPositions();
    _updateContentSize();
    const unsigned int n = CellCount();
    if (idx == kInvalidIndex || n == 0 || idx > n) return;
    if (cellAtIndex(idx)) {
        // The cells from idx on move one index up, and the indices with
        // them, so lookups and the window's fill keep matching the cells.
        // The used list stays sorted: every ID from idx on grows by one.
        for (unsigned int i = m_pCellsUsed->count(); i-- > 0;) {
            CCTableViewCell* cell = CellOf(m_pCellsUsed->objectAtIndex(i));
            if (!cell || cell->getIdx() < idx) break;
            _setIndexForCell(cell->getIdx() + 1, cell);
        }
        for (unsigned int& value : m_indices)
            if (value >= idx) ++value;
    }
    CCTableViewCell* cell = m_pDataSource->tableCellAtIndex(this, idx);
    if (cell) {
        _setIndexForCell(idx, cell);
        _addCellIfNecessary(cell);
    } else {
        CCLog(kLogWarning, "CCTableView::insertCellAtIndex: the data source gave no cell for %u", idx);
    }
    _updateCellPositions();
    _updateContentSize();
    updateCellPositions(this);
    if (m_eVordering != kCCTableViewFillTopDown || !getContainer()) return;
    // Top-down, the content grew at its bottom end: keep a list at its top
    // there, and one scrolled into it where it was, unless the new cell
    // came in above the window.
    const float h = m_pDataSource->cellSizeForTable(this).height;
    const float minY = minContainerOffset().y;
    const CCPoint at = getContainer()->getPosition();
    if (at.y > 10) setContentOffset(CCPoint(0, minY));
    else if (at.y >= -h) setContentOffset(at);
    else setContentOffset(CCPoint(at.x, std::max(at.y - h, minY)));
    _updateCellPositions();
    _updateContentSize();
    updateCellPositions(this);
}

void CCTableView::removeCellAtIndex(unsigned int idx) {
    if (idx == kInvalidIndex) return;
    const unsigned int n = CellCount();
    // The source no longer counts the cell: the last one's index is n.
    if (n >= 1 && idx > n) return;
    CCScopedHold<CCObject> hold(this);
    FillScope fill(this);
    if (CCTableViewCell* cell = cellAtIndex(idx)) {
        _moveCellOutOfSight(cell);
        EraseIndex(idx);
    }
    _updateCellPositions();
    // The content shrinks with the cell, leaving no empty stretch at its end.
    _updateContentSize();
    for (unsigned int i = m_pCellsUsed->count(); i-- > 0;) {
        CCTableViewCell* cell = CellOf(m_pCellsUsed->objectAtIndex(i));
        if (!cell || cell->getIdx() <= idx) break;
        // With no cells left there is no place to move a cell to.
        if (n == 0) _moveCellOutOfSight(cell);
        else _setIndexForCell(cell->getIdx() - 1, cell);
    }
    for (unsigned int& value : m_indices)
        if (value > idx) --value;
    updateCellPositions(this);
    if (m_eVordering == kCCTableViewFillTopDown && getContainer()) {
        const float y = minContainerOffset().y;
        if (y > 0) setContentOffset(CCPoint(0, y));
        else setContentOffset(getContainer()->getPosition());
    }
    scrollViewDidScroll(this);
}

void CCTableView::reloadData() {
    CCScopedHold<CCObject> hold(this);
    FillScope fill(this);
    m_eOldDirection = kCCScrollViewDirectionNone;
    // The old list is swapped out first: a delegate told of a recycle may
    // come back into the table.
    CCArrayForObjectSorting* old = m_pCellsUsed;
    m_pCellsUsed = new CCArrayForObjectSorting();
    m_indices.clear();
    for (unsigned int i = 0; i < old->count(); ++i) {
        CCTableViewCell* cell = CellOf(old->objectAtIndex(i));
        if (!cell) continue;
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellWillRecycle(this, cell);
        m_pCellsFreed->addObject(cell);
        cell->reset();
        if (m_pTouchedCell == cell) m_pTouchedCell = nullptr;
    }
    // Then they leave the container. When they are all it holds (as a
    // table left to itself has it) they go together: one by one, each
    // removal would search and move the children after it, the square of
    // a window of thousands of small cells.
    if (CCNode* container = getContainer()) {
        unsigned int inside = 0;
        for (CCObject* object : *old) {
            CCTableViewCell* cell = CellOf(object);
            if (cell && cell->getParent() == container) ++inside;
        }
        if (inside > 0 && inside == container->getChildrenCount()) {
            container->removeAllChildrenWithCleanup(false);
        } else {
            for (CCObject* object : *old) {
                CCTableViewCell* cell = CellOf(object);
                if (cell && cell->getParent() == container) container->removeChild(cell, false);
            }
        }
    }
    old->release();
    _updateCellPositions();
    _updateContentSize();
    if (CellCount() > 0) scrollViewDidScroll(this);
}

void CCTableView::setVerticalFillOrder(CCTableViewVerticalFillOrder order) {
    if (order == m_eVordering) return;
    m_eVordering = order;
    if (m_pCellsUsed->count() > 0) reloadData();
}

// ------------------------------------------------------------ touches

bool CCTableView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) return false;
    CCScopedHold<CCObject> hold(this);
    // A refused touch (a second finger during a drag, say) is another
    // control's: the cell under it is no tap of this table's.
    if (!CCScrollView::ccTouchBegan(touch, event)) return false;
    if (m_pTouches->count() == 1 && getContainer()) {
        const int index = _indexFromOffset(getContainer()->convertTouchToNodeSpace(touch));
        m_pTouchedCell = index == -1 ? nullptr : cellAtIndex(static_cast<unsigned int>(index));
        if (m_pTouchedCell && m_pTableViewDelegate) m_pTableViewDelegate->tableCellHighlight(this, m_pTouchedCell);
    } else if (m_pTouchedCell) {
        CCTableViewCell* cell = m_pTouchedCell;
        m_pTouchedCell = nullptr;
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, cell);
    }
    return true;
}

void CCTableView::ccTouchMoved(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) return;
    CCScopedHold<CCObject> hold(this);
    CCScrollView::ccTouchMoved(touch, event);
    if (m_pTouchedCell && isTouchMoved()) {
        CCTableViewCell* cell = m_pTouchedCell;
        m_pTouchedCell = nullptr;
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, cell);
    }
}

void CCTableView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    CCScopedHold<CCObject> hold(this);
    if (isVisible() && m_pTouchedCell && touch) {
        CCTableViewCell* cell = m_pTouchedCell;
        m_pTouchedCell = nullptr;
        CCRect box = boundingBox();
        if (getParent()) box.origin = getParent()->convertToWorldSpace(box.origin);
        if (box.containsPoint(touch->getLocation()) && m_pTableViewDelegate) {
            // Held: the delegate may recycle or drop the cell.
            CCScopedHold<CCObject> holdCell(cell);
            m_pTableViewDelegate->tableCellUnhighlight(this, cell);
            m_pTableViewDelegate->tableCellTouched(this, cell);
        }
    }
    // Hidden, the scroll view still lets go of the finger.
    CCScrollView::ccTouchEnded(touch, event);
}

void CCTableView::onExit() {
    CCScopedHold<CCObject> hold(this);
    CCScrollView::onExit();
    if (CCTableViewCell* cell = m_pTouchedCell) {
        m_pTouchedCell = nullptr;
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, cell);
    }
}

void CCTableView::ccTouchCancelled(CCTouch* touch, CCEvent* event) {
    if (!isVisible()) {
        CCScrollView::ccTouchCancelled(touch, event);
        return;
    }
    CCScopedHold<CCObject> hold(this);
    CCScrollView::ccTouchCancelled(touch, event);
    if (m_pTouchedCell) {
        CCTableViewCell* cell = m_pTouchedCell;
        m_pTouchedCell = nullptr;
        if (m_pTableViewDelegate) m_pTableViewDelegate->tableCellUnhighlight(this, cell);
    }
}

}  // namespace extension
}  // namespace kite
