/*
 * Implements the script-driven list. The view answers its own table questions from a stored count,
 * a common cell size and a map of per-index sizes, and hands work to Lua handlers through
 * CallHandler or executeControlEvent: cell filling, taps, scroll stops and pull-to-refresh
 * overshoots. Scrolling to a cell computes a clamped container offset and runs a tagged
 * move-then-callback sequence; the target index is recorded so that stoppedAnimatedScroll reports
 * it once. In stop-at-bound mode, ccTouchBegan records the drag's starting page, and ccTouchEnded
 * sends the release through EndPaging, which handles a tap itself and then animates to the page
 * getNextStopAtIdx chooses.
 */
#include "extensions/GUI/CCScrollView/CCControlScrollView.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "kite/actions/CCActionInstant.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/platform/CCCommon.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/touch_dispatcher/CCTouch.h"

namespace kite {
namespace extension {

namespace {

// The integer part of a ratio, kept inside int where a float would not fit.
int Whole(float value) {
    // The negated comparisons also catch NaN: NaN fails the first test and gives INT_MIN. Values
    // outside int saturate (3e9 gives INT_MAX) instead of reaching the cast.
    if (!(value > static_cast<float>(INT_MIN))) return INT_MIN;
    if (!(value < static_cast<float>(INT_MAX))) return INT_MAX;
    return static_cast<int>(value);
}

// Only finiteness is checked, so zero and negative sizes pass; callers that need a positive size
// test the sign themselves.
bool IsSize(const CCSize& s) { return std::isfinite(s.width) && std::isfinite(s.height); }

// The calling sequence the handlers of the list use: a handler that names
// no function is reported by the engine on the push and again on the call.
template <typename... Args>
void CallHandler(int handler, const char* name, const char* format, Args... args) {
    // Handler 0 means none is registered, and without a script engine there is nothing to call;
    // either way the call is skipped without a log.
    if (!handler) return;
    CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine();
    if (!engine) return;
    // The stack top is saved before the function is pushed and restored after the call, in this
    // order, around each report.
    engine->SaveStackTop();
    engine->pushFunction(handler);
    engine->CallFunctionInStackTop(name, format, args...);
    engine->RestoreStackTop();
}

}  // namespace

const char* const CCControlScrollView::TypeName = "CCControlScrollView";

// The list is its own data source and delegate, so it answers the table's questions from its own
// fields with nothing else to set up.
CCControlScrollView::CCControlScrollView() {
    m_pszTypeName = TypeName;
    setTouchPriority(0);
    setDataSource(this);
    setTableViewDelegate(this);
}

CCControlScrollView::~CCControlScrollView() {
    // Replace releases only nonzero handlers, so unused slots cost nothing here.
    Replace(&m_nCellAtIndexHandler, 0);
    Replace(&m_nCellTouchedHandler, 0);
    Replace(&m_nStopAtBoundHandler, 0);
    Replace(&m_nPullToRefreshHandler, 0);
}

CCControlScrollView* CCControlScrollView::create(const CCSize& viewSize, const CCSize& cellSize,
                                                 unsigned int cellCount) {
    CCControlScrollView* view = new CCControlScrollView();
    view->initWithViewSize(viewSize, nullptr);
    // On refusal the fresh object is released, not autoreleased, so create returns null and
    // nothing else holds it.
    if (!view->initControlScrollView(viewSize, cellSize, cellCount)) {
        view->release();
        return nullptr;
    }
    view->setVerticalFillOrder(kCCTableViewFillTopDown);
    // The positions only, so that a list scrolled or touched before its
    // first reloadData searches what its count says; no cell yet, and the
    // content and offset wait for reloadData.
    view->_updateCellPositions();
    view->autorelease();
    return view;
}

// Only the cell size and count are checked and stored here; the view size has already been applied
// by initWithViewSize in create.
bool CCControlScrollView::initControlScrollView(const CCSize&, const CCSize& cellSize, unsigned int cellCount) {
    // A cell of no length puts every cell of the list in its window at
    // once: a list of such cells is not made.
    if (!(cellSize.width > 0) || !(cellSize.height > 0) || !IsSize(cellSize)) {
        CCLog(kLogError, "CCControlScrollView::create: refused cell size (%g, %g); a cell needs a width and a height",
              cellSize.width, cellSize.height);
        return false;
    }
    m_tCellSize = cellSize;
    m_uCellNum = cellCount;
    return true;
}

bool CCControlScrollView::init() {
    m_tCellSize = CCSize(0, 0);
    m_uCellNum = 1;
    return true;
}

// The old handler is released only when it differs from the new one, so registering the same
// handler again keeps it alive; passing 0 just clears the slot.
void CCControlScrollView::Replace(int* slot, int handler) {
    if (*slot && *slot != handler) RemoveScriptHandler(*slot);
    *slot = handler;
}

// ------------------------------------------------------------ data source

unsigned int CCControlScrollView::numberOfCellsInTableView(CCTableView*) { return m_uCellNum; }

// The common size; per-index overrides are answered by tableCellSizeForIndex.
CCSize CCControlScrollView::cellSizeForTable(CCTableView*) { return m_tCellSize; }

CCSize CCControlScrollView::tableCellSizeForIndex(CCTableView*, unsigned int idx) {
    // Override keys are ints, so idx is cast; an index never given its own size falls back to the
    // common size.
    auto found = m_mapCellSizes.find(static_cast<int>(idx));
    return found != m_mapCellSizes.end() ? found->second : m_tCellSize;
}

CCTableViewCell* CCControlScrollView::tableCellAtIndex(CCTableView*, unsigned int idx) {
    // A recycled cell keeps whatever it held before. Only a new cell is anchored at its lower-left
    // and given the common size, even where its index has its own size, so the script fills every
    // cell it is handed.
    CCTableViewCell* cell = dequeueCell();
    if (!cell) {
        cell = CCTableViewCell::create();
        cell->setAnchorPoint(CCPoint(0, 0));
        cell->setContentSize(m_tCellSize);
    }
    // The script receives the index, then the cell as a CCNode, matching the "In" format.
    CallHandler(m_nCellAtIndexHandler, "CCControlScrollView::tableCellAtIndex", "In", idx,
                static_cast<CCNode*>(cell));
    return cell;
}

void CCControlScrollView::tableCellTouched(CCTableView*, CCTableViewCell* cell) {
    if (!cell) return;
    // Held across the script call and the control event, so a script that removes the list cannot
    // free it mid-call.
    CCScopedHold<CCObject> hold(this);
    if (m_nCellTouchedHandler) {
        if (CCScriptEngineProtocol* engine = CCScriptEngineManager::sharedManager()->getScriptEngine())
            engine->executeControlEvent(m_nCellTouchedHandler, static_cast<int>(cell->getIdx()), cell,
                                        CCPoint(0, 0));
    }
    // The control event is sent whether or not a script handler is registered.
    sendActionsForControlEvents(CCControlEventTouchDown);
}

// ------------------------------------------------------------ editing

void CCControlScrollView::setCellSize(CCSize size) {
    if (!IsSize(size)) {
        CCLog(kLogError, "CCControlScrollView::setCellSize: refused size (%g, %g)", size.width, size.height);
        return;
    }
    // Only the stored value changes; the table questions read it from now on, and cells already
    // made keep their size.
    m_tCellSize = size;
}

void CCControlScrollView::setCellSizeAtIndex(const CCSize& size, int idx) {
    if (!IsSize(size)) {
        CCLog(kLogError, "CCControlScrollView::setCellSizeAtIndex: refused size (%g, %g) for %d", size.width,
              size.height, idx);
        return;
    }
    // The override is stored before the refresh so that the refreshed cell is asked its new size.
    m_mapCellSizes[idx] = size;
    CCTableView::updateCellAtIndex(static_cast<unsigned int>(idx), true);
}

// Passes true as the table's second argument, as setCellSizeAtIndex does.
void CCControlScrollView::updateCellAtIndex(unsigned int idx) { CCTableView::updateCellAtIndex(idx, true); }

void CCControlScrollView::insertCellAtIndex(unsigned int idx) {
    // Refused at kMaxCells, since past it UsableCount would treat the whole list as empty.
    if (m_uCellNum >= kMaxCells) {
        CCLog(kLogError, "CCControlScrollView::insertCellAtIndex: the list holds %u cells, no more than %u fit",
              m_uCellNum, kMaxCells);
        return;
    }
    // An index past the end appends: with 5 cells, an insert at 9 becomes an insert at 5. The
    // count grows before the table's edit, so the table's count query already sees the new cell.
    idx = std::min(idx, m_uCellNum);
    m_uCellNum += 1;
    CCTableView::insertCellAtIndex(idx);
}

void CCControlScrollView::removeCellAtIndex(unsigned int idx) {
    // An empty list has nothing to remove; as with insertion, the count drops before the table
    // edits.
    if (m_uCellNum == 0) return;
    m_uCellNum -= 1;
    CCTableView::removeCellAtIndex(idx);
}

// ------------------------------------------------------------ scrolling

unsigned int CCControlScrollView::getCurrentCellIndex() {
    CCNode* container = getContainer();
    if (!container) return 0;
    CCPoint p = container->getPosition();
    // Nudges the offset 0.1 further along x, so a container resting a hair short of a boundary
    // counts as the next cell: at -99.95 with 100-wide cells the offset is 100.05, which gives
    // cell 1.
    p.x -= 0.1f;
    if (getDirection() == kCCScrollViewDirectionVertical && getVerticalFillOrder() == kCCTableViewFillTopDown &&
        getDataSource())
        p.y -= m_tCellSize.height;
    // The container's position is the negated scroll distance, so negating it gives the offset the
    // table indexes by; for a top-down vertical list it is first moved one common cell height.
    const int i = _indexFromOffset(CCPoint(-p.x, -p.y));
    const unsigned int count = UsableCount();
    // Clamped to the usable cells: a negative index gives 0, an index past the end gives the last
    // cell, and an empty list gives 0.
    if (i < 0) return 0;
    if (static_cast<unsigned int>(i) >= count) return count == 0 ? 0 : count - 1;
    return static_cast<unsigned int>(i);
}

void CCControlScrollView::scrollToCell(unsigned int idx) { scrollToCellInDuaration(idx, kSlideSeconds); }

void CCControlScrollView::scrollToCellInDuaration(unsigned int idx, float seconds) {
    if (!(seconds >= 0) || !std::isfinite(seconds)) {
        CCLog(kLogError, "CCControlScrollView::scrollToCellInDuaration: refused duration %g s", seconds);
        return;
    }
    const unsigned int count = UsableCount();
    // No cell to go to: clamping to count - 1 would name the invalid index.
    if (count == 0) return;
    if (idx >= count) idx = count - 1;
    // Recorded for the stop report. A later move overwrites it, so only the latest target is
    // reported.
    m_nTargetIdx = static_cast<int>(idx);
    CCPoint target(0, 0);
    const CCPoint low = minContainerOffset();
    const CCPoint high = maxContainerOffset();
    if (getDirection() == kCCScrollViewDirectionHorizontal) {
        float x = 0;
        // With no overrides the product is used; with any override, each index below the target is
        // asked its size.
        if (m_mapCellSizes.empty()) {
            x = -(m_tCellSize.width * static_cast<float>(idx));
        } else {
            for (unsigned int i = 0; i < idx; ++i) x -= tableCellSizeForIndex(this, i).width;
        }
        // Clamped to the scrollable range, so cells near the end stop where the content ends
        // instead of reaching the edge.
        target = CCPoint(std::max(low.x, std::min(high.x, x)), 0);
    } else if (getDirection() == kCCScrollViewDirectionVertical) {
        // Vertical offsets count from the bottom: the view height minus the heights from idx to
        // the end. Example: view 400, ten cells of 50, idx 2 gives 400 - 50 × 8 = 0, with cell 2
        // at the top edge.
        float y = getViewSize().height;
        if (m_mapCellSizes.empty()) {
            y -= m_tCellSize.height * static_cast<float>(count - idx);
        } else {
            for (unsigned int i = idx; i < count; ++i) y -= tableCellSizeForIndex(this, i).height;
        }
        target = CCPoint(0, std::max(low.y, std::min(high.y, y)));
    }
    setContentOffsetInDuration(target, seconds);
}

void CCControlScrollView::setContentOffsetInDuration(CCPoint offset, float seconds) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !(seconds >= 0) || !std::isfinite(seconds)) {
        CCLog(kLogError, "CCControlScrollView::setContentOffsetInDuration: refused offset (%g, %g) in %g s",
              offset.x, offset.y, seconds);
        return;
    }
    CCNode* container = getContainer();
    if (!container) return;
    // Stopping the tagged sequence also drops the old move's end callback, so an interrupted
    // scroll never reports; m_nTargetIdx already holds the newer target.
    container->stopActionByTag(kScrollActionTag);
    CCFiniteTimeAction* move = CCMoveTo::create(seconds, offset);
    CCFiniteTimeAction* end =
        CCCallFuncN::create(this, callfuncN_selector(CCControlScrollView::stoppedAnimatedScroll));
    CCAction* sequence = CCSequence::create(move, end, nullptr);
    sequence->setTag(kScrollActionTag);
    container->runAction(sequence);
    // Starts the base's per-frame delegate notice, which runs until the end callback or a finger
    // going down unschedules it.
    schedule(schedule_selector(CCScrollView::performedAnimatedScroll));
}

void CCControlScrollView::stoppedAnimatedScroll(CCNode* node) {
    CCScopedHold<CCObject> hold(this);
    CCScrollView::stoppedAnimatedScroll(node);
    // -1 means no scrollToCell target was set, so a plain offset animation ends without a report.
    if (m_nTargetIdx == -1) return;
    // Cleared before the report: the handler may start the next move.
    const unsigned int target = static_cast<unsigned int>(m_nTargetIdx);
    m_nTargetIdx = -1;
    // The target's cell is looked up after the move, so it is the cell in place at the stop.
    CallHandler(m_nStopAtBoundHandler, "CCControlScrollView::stoppedAnimatedScroll", "In", target,
                static_cast<CCNode*>(cellAtIndex(target)));
}

// ------------------------------------------------------------ touches

bool CCControlScrollView::Pages() const {
    // The width test protects the divisions by the cell width in ccTouchBegan and getNextStopAtIdx
    // from zero, negative and non-finite widths.
    return m_bStopAtBound && getDirection() == kCCScrollViewDirectionHorizontal && m_tCellSize.width > 0 &&
           std::isfinite(m_tCellSize.width);
}

bool CCControlScrollView::ccTouchBegan(CCTouch* touch, CCEvent* event) {
    if (Pages() && touch && getContainer()) {
        m_tDragStartLocation = touch->getLocation();
        const float w = m_tCellSize.width;
        // The start page is found with the container shifted a third of a cell. Width 300,
        // container at -250: x = -350, 1.17, page 1. Container at -150: x = -250, 0.83, page 0.
        const float x = getContainer()->getPositionX() - w / 3;
        m_nDragStartIdx = Whole(-x / w);
    }
    // The table still handles the touch; paging only records where the drag began.
    return CCTableView::ccTouchBegan(touch, event);
}

int CCControlScrollView::getNextStopAtIdx(const CCPoint& begin, const CCPoint& end) {
    if (getDirection() != kCCScrollViewDirectionHorizontal || !getContainer()) return 0;
    const float w = m_tCellSize.width;
    if (!(w > 0) || !std::isfinite(w)) return 0;
    // Rounds to the page nearest the container via +w/2: width 300, container at -400 gives (400 +
    // 150) / 300 = 1.83, page 1. A drag that has already reached another page keeps that page.
    int i = std::max(0, Whole((-getContainer()->getPositionX() + w / 2) / w));
    if (i != m_nDragStartIdx) return i;
    // Otherwise a long enough swipe steps one page: a swipe to the right goes back, to the left
    // forward. With width 600 a 200-point swipe is not over a third, but it is over kPagingFlick,
    // so it pages.
    if (end.x > begin.x) {
        const float moved = end.x - begin.x;
        if ((moved > w / 3 || moved > kPagingFlick) && i > 0) i -= 1;
    } else {
        const float moved = begin.x - end.x;
        // The INT_MAX guard keeps the step from overflowing; the caller clamps the result to the
        // cell count.
        if ((moved > w / 3 || moved > kPagingFlick) && i < INT_MAX) i += 1;
    }
    return i;
}

void CCControlScrollView::EndPaging(CCTouch* touch) {
    CCNode* container = getContainer();
    // A single finger that never passed the drag threshold is a tap. Since ccTouchEnded skips the
    // table's release while paging, the tapped cell is found from the touch point in the
    // container's space and reported here.
    if (m_pTouches->count() == 1 && !isTouchMoved() && container) {
        CCPoint p = container->convertTouchToNodeSpaceUI(touch);
        if (getVerticalFillOrder() == kCCTableViewFillTopDown && getDataSource()) p.y -= m_tCellSize.height;
        const int index = _indexFromOffset(p);
        if (index != -1) {
            if (CCTableViewCell* cell = cellAtIndex(static_cast<unsigned int>(index))) tableCellTouched(this, cell);
        }
    }
    // The finger is let go before the scroll starts. If it was the last finger m_bDragging is then
    // false, so performedAnimatedScroll does not cancel the move's per-frame notices.
    ForgetTouch(touch);
    const unsigned int count = UsableCount();
    int stop = getNextStopAtIdx(m_tDragStartLocation, touch->getLocation());
    // The stop is kept within the usable cells; with none it stays at 0, and
    // scrollToCellInDuaration then does nothing.
    if (count > 0 && stop >= static_cast<int>(count)) stop = static_cast<int>(count) - 1;
    if (stop < 0) stop = 0;
    scrollToCellInDuaration(static_cast<unsigned int>(stop), kPagingSeconds);
}

void CCControlScrollView::ccTouchEnded(CCTouch* touch, CCEvent* event) {
    if (!touch) return;
    CCScopedHold<CCObject> hold(this);
    const bool shown = isVisible() && hasVisibleParents();
    CCNode* container = getContainer();
    // Only a shown top-down vertical list reports. The sign of the overshoot tells which limit was
    // passed: negative below the lowest offset, positive above the highest.
    if (shown && container && getVerticalFillOrder() == kCCTableViewFillTopDown &&
        getDirection() == kCCScrollViewDirectionVertical) {
        const float y = container->getPositionY();
        const float low = minContainerOffset().y;
        const float high = maxContainerOffset().y;
        if (y < low) CallHandler(m_nPullToRefreshHandler, "CCControlScrollView::ccTouchEnded", "d",
                                 static_cast<double>(y - low));
        else if (y > high)
            CallHandler(m_nPullToRefreshHandler, "CCControlScrollView::ccTouchEnded", "d",
                        static_cast<double>(y - high));
    }
    // Lists that cannot page get the table's normal release.
    if (!Pages()) {
        CCTableView::ccTouchEnded(touch, event);
        return;
    }
    // No glide and no tap of the table: the release pages instead. Hidden,
    // the finger is still let go of, so the list takes touches once shown.
    if (shown) EndPaging(touch);
    else ForgetTouch(touch);
}

}  // namespace extension
}  // namespace kite
