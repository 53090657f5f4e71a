// The sorted cell array on its own: where the search puts probes among
// given IDs, moving an element to a new ID, lookups that find nothing, and
// an element that is no engine object.
#include <gtest/gtest.h>

#include <vector>

#include "extensions/GUI/CCScrollView/CCSorting.h"
#include "extensions/GUI/CCScrollView/CCTableViewCell.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using extension::CCArrayForObjectSorting;
using extension::CCSortableObject;
using extension::CCSortedObject;
using extension::CCTableViewCell;

// An array of cells with the given IDs, inserted in the order given.
class SortedArray : public ::testing::Test {
protected:
    void SetUp() override { array = new CCArrayForObjectSorting(); }
    void TearDown() override { array->release(); }
    void Put(std::vector<unsigned int> ids) {
        for (unsigned int id : ids) {
            CCTableViewCell* cell = new CCTableViewCell();
            cell->setIdx(id);
            array->insertSortedObject(cell);
            cell->release();
        }
    }
    std::vector<unsigned int> Ids() {
        std::vector<unsigned int> out;
        for (unsigned int i = 0; i < array->count(); ++i) out.push_back(array->sortableAtIndex(i)->getObjectID());
        return out;
    }
    unsigned int Where(unsigned int id) {
        CCSortedObject probe;
        probe.setObjectID(id);
        return array->indexOfSortedObject(&probe);
    }

    CCArrayForObjectSorting* array = nullptr;
};

TEST_F(SortedArray, ProbesFallBetweenTheIds) {
    Put({9, 2, 5});
    EXPECT_EQ(Ids(), (std::vector<unsigned int>{2, 5, 9}));
    const struct {
        unsigned int id, position;
    } cases[] = {{5, 1}, {7, 2}, {1, 0}, {10, 3}, {2, 0}, {9, 2}};
    for (const auto& c : cases) EXPECT_EQ(Where(c.id), c.position) << "probe " << c.id;
    EXPECT_EQ(array->indexOfSortedObject(nullptr), CCArrayForObjectSorting::kInvalid);
}

TEST_F(SortedArray, SettingAnIdMovesTheElement) {
    Put({2, 5, 9});
    CCSortableObject* five = array->objectWithObjectID(5);
    ASSERT_NE(five, nullptr);
    array->setObjectID_ofSortedObject(12, five);
    EXPECT_EQ(Ids(), (std::vector<unsigned int>{2, 9, 12}));
    EXPECT_EQ(array->objectWithObjectID(12), five);
    array->removeSortedObject(five);
    EXPECT_EQ(Ids(), (std::vector<unsigned int>{2, 9}));
}

TEST_F(SortedArray, MissingIdsGiveNull) {
    EXPECT_EQ(array->objectWithObjectID(0), nullptr) << "empty";
    CCSortedObject probe;
    array->removeSortedObject(&probe);
    Put({2, 5, 9});
    for (unsigned int id : {0u, 3u, 10u, 0xFFFFFFFFu}) EXPECT_EQ(array->objectWithObjectID(id), nullptr) << id;
    probe.setObjectID(4);
    array->removeSortedObject(&probe);
    array->setObjectID_ofSortedObject(1, &probe);
    EXPECT_EQ(Ids(), (std::vector<unsigned int>{2, 5, 9})) << "an ID that is not there changes nothing";
}

// A cell that counts how often its ID is read.
class CountingCell : public CCTableViewCell {
public:
    explicit CountingCell(long* reads) : m_reads(reads) {}
    unsigned int getObjectID() override {
        ++*m_reads;
        return CCTableViewCell::getObjectID();
    }

private:
    long* m_reads;
};

// A table's window of cells 0 high holds thousands of cells: placing and
// finding each one reads a number of IDs that grows with the logarithm of
// the array, not with the array, or a reload takes the square of its cells.
TEST_F(SortedArray, PlacingAndFindingReadFewIds) {
    const unsigned int n = 4096;
    long reads = 0;
    for (unsigned int id = 0; id < n; ++id) {
        CountingCell* cell = new CountingCell(&reads);
        cell->setIdx(id);
        array->insertSortedObject(cell);
        cell->release();
    }
    for (unsigned int id = 0; id < n; ++id) ASSERT_NE(array->objectWithObjectID(id), nullptr) << id;
    EXPECT_LT(reads, 2L * n * 16) << "two searches of an array of 4096 per cell";
    EXPECT_EQ(Where(n / 2), n / 2);
    EXPECT_EQ(Where(n + 7), n);
}

// An element that is no engine object cannot be held by the array.
TEST_F(SortedArray, ANonObjectIsReportedAndLeftOut) {
    struct Bare : CCSortableObject {
        void setObjectID(unsigned int id) override { value = id; }
        unsigned int getObjectID() override { return value; }
        unsigned int value = 3;
    } bare;
    LogCapture log;
    array->insertSortedObject(&bare);
    EXPECT_TRUE(log.Contains("assertion failed:(pObj) Invalid parameter."));
    EXPECT_EQ(array->count(), 0u);
}

}  // namespace
}  // namespace test
}  // namespace kite
