// Table views in the containers' window (scroll_view_fixture.h), with a C++
// data source whose sizes and count a test sets per index, and a delegate
// that journals what the table tells it. The source dequeues before making a
// cell, as a well-behaved source does, and counts the cells it made and the
// ones still alive.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "extensions/GUI/CCScrollView/CCTableView.h"
#include "tests/extensions/GUI/CCScrollView/scroll_view_fixture.h"

namespace kite {
namespace test {

// A cell that keeps a count of the cells alive. The count is shared: a
// cell may outlive its source in the frame's autorelease pool.
class CountedCell : public extension::CCTableViewCell {
public:
    static CountedCell* make(const std::shared_ptr<int>& alive) {
        CountedCell* cell = new CountedCell(alive);
        cell->init();
        cell->autorelease();
        return cell;
    }
    ~CountedCell() override { --*m_alive; }

private:
    explicit CountedCell(std::shared_ptr<int> alive) : m_alive(std::move(alive)) { ++*m_alive; }
    std::shared_ptr<int> m_alive;
};

class SizedSource : public extension::CCTableViewDataSource {
public:
    // Every index `size` high (and wide) unless `sizes` says otherwise.
    explicit SizedSource(std::vector<float> sizes = {}, float size = 0) : sizes(std::move(sizes)), common(size) {}

    CCSize tableCellSizeForIndex(extension::CCTableView*, unsigned int idx) override {
        const float s = idx < sizes.size() ? sizes[idx] : common;
        return CCSize(s, s);
    }
    CCSize cellSizeForTable(extension::CCTableView*) override { return CCSize(common, common); }
    extension::CCTableViewCell* tableCellAtIndex(extension::CCTableView* table, unsigned int idx) override {
        fills.push_back(idx);
        if (answerNull) return nullptr;
        extension::CCTableViewCell* cell = table->dequeueCell();
        if (!cell) {
            cell = CountedCell::make(alive);
            ++created;
        }
        return cell;
    }
    unsigned int numberOfCellsInTableView(extension::CCTableView*) override {
        return count >= 0 ? static_cast<unsigned int>(count) : static_cast<unsigned int>(sizes.size());
    }

    std::vector<float> sizes;
    float common;
    // The count when set; else one cell per entry of `sizes`.
    long long count = -1;
    bool answerNull = false;
    std::vector<unsigned int> fills;
    int created = 0;
    std::shared_ptr<int> alive = std::make_shared<int>(0);
};

// "highlight i", "unhighlight i", "touched i", "recycle i", "scroll".
class TableJournal : public extension::CCTableViewDelegate {
public:
    void tableCellTouched(extension::CCTableView*, extension::CCTableViewCell* c) override { Note("touched", c); }
    void tableCellHighlight(extension::CCTableView*, extension::CCTableViewCell* c) override { Note("highlight", c); }
    void tableCellUnhighlight(extension::CCTableView*, extension::CCTableViewCell* c) override {
        Note("unhighlight", c);
    }
    void tableCellWillRecycle(extension::CCTableView*, extension::CCTableViewCell* c) override { Note("recycle", c); }
    void tableViewDidScroll(extension::CCScrollView*) override { ++scrolls; }

    // The lines other than recycling.
    Lines Touches() const {
        Lines out;
        for (const std::string& line : lines)
            if (line.compare(0, 7, "recycle") != 0) out.push_back(line);
        return out;
    }

    Lines lines;
    int scrolls = 0;

private:
    void Note(const char* what, extension::CCTableViewCell* cell) {
        lines.push_back(std::string(what) + " " + std::to_string(cell->getIdx()));
    }
};

// The indices of the used cells, in the order the table keeps them.
inline std::vector<unsigned int> UsedIndices(extension::CCTableView* table) {
    std::vector<unsigned int> out;
    for (CCObject* object : *table->getCellsUsed())
        out.push_back(static_cast<extension::CCTableViewCell*>(object)->getIdx());
    return out;
}

// What must hold after any operation: each used cell is found at its own
// index, the index list is exactly the used cells' indices, no cell is both
// used and free, every used cell is in the container, and the content
// length is the sum of the sizes.
inline ::testing::AssertionResult Consistent(extension::CCTableView* table, extension::CCTableViewDataSource* source) {
    const std::vector<unsigned int> used = UsedIndices(table);
    for (unsigned int i : used) {
        extension::CCTableViewCell* cell = table->cellAtIndex(i);
        if (!cell || cell->getIdx() != i) return ::testing::AssertionFailure() << "cellAtIndex(" << i << ") is wrong";
        if (cell->getParent() != table->getContainer())
            return ::testing::AssertionFailure() << "used cell " << i << " is not in the container";
    }
    if (used != table->getIndices()) return ::testing::AssertionFailure() << "the indices differ from the used cells";
    if (!std::is_sorted(used.begin(), used.end()) || std::adjacent_find(used.begin(), used.end()) != used.end())
        return ::testing::AssertionFailure() << "the used cells are not in strictly ascending order";
    for (CCObject* free : *table->getCellsFreed())
        if (table->getCellsUsed()->containsObject(free))
            return ::testing::AssertionFailure() << "a cell is both used and free";
    const unsigned int n = source->numberOfCellsInTableView(table);
    const bool horizontal = table->getDirection() == extension::kCCScrollViewDirectionHorizontal;
    float sum = 0;
    for (unsigned int i = 0; i < n; ++i) {
        const CCSize s = source->tableCellSizeForIndex(table, i);
        sum += horizontal ? s.width : s.height;
    }
    const CCSize content = table->getContainer()->getContentSize();
    const float length = n == 0 ? 0 : horizontal ? content.width : content.height;
    if (std::fabs(length - sum) > 1e-3f)
        return ::testing::AssertionFailure() << "content length " << length << ", sizes add up to " << sum;
    return ::testing::AssertionSuccess();
}

class TableFixture : public ScrollFixture {
protected:
    // A table of `view` at the window's centre (its lower-left corner at
    // (-w/2, -h/2) of the world) showing `source`, with the journal as its
    // delegate.
    // The table fills the window as soon as it is made (its first layout
    // sets the offset, which it hears of); the journals start after that.
    extension::CCTableView* MakeTable(SizedSource* source, CCSize view,
                                      extension::CCTableViewVerticalFillOrder order = extension::kCCTableViewFillTopDown,
                                      extension::CCScrollViewDirection direction =
                                          extension::kCCScrollViewDirectionVertical) {
        extension::CCTableView* table = extension::CCTableView::create(source, view);
        table->setPosition(CCPoint(-view.width / 2, -view.height / 2));
        table->setTableViewDelegate(&journal);
        table->setVerticalFillOrder(order);
        if (direction != extension::kCCScrollViewDirectionVertical) {
            table->setDirection(direction);
            table->_updateCellPositions();
            table->_updateContentSize();
        }
        scene->addChild(table);
        Tick();
        source->fills.clear();
        journal.lines.clear();
        journal.scrolls = 0;
        return table;
    }

    TableJournal journal;
};

}  // namespace test
}  // namespace kite
