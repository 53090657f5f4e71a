// CCTableViewCell: the node a table view shows at one index. The index is
// also the cell's object ID in the table's sorted arrays; a recycled cell
// carries the invalid index until the table hands it out again.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCScrollView/CCSorting.h"
#include "kite/base_nodes/CCNode.h"

namespace kite {
namespace extension {

class CCTableViewCell : public CCNode, public CCSortableObject {
public:
    static const char* const TypeName;
    // The index of a cell that shows no index.
    static constexpr unsigned int kInvalidIndex = 0xFFFFFFFFu;

    KITE_MEM_POOL_DECLARE();

    CCTableViewCell();
    ~CCTableViewCell() override;
    // Autoreleased.
    static CCTableViewCell* create();

    unsigned int getIdx() const { return m_uIdx; }
    void setIdx(unsigned int idx) { m_uIdx = idx; }
    // The invalid index.
    void reset() { m_uIdx = kInvalidIndex; }

    void setObjectID(unsigned int objectID) override { m_uIdx = objectID; }
    unsigned int getObjectID() override { return m_uIdx; }

    // Passes the step to each child (when the cell is scheduled).
    void update(float dt) override;

private:
    unsigned int m_uIdx = 0;
};

}  // namespace extension
}  // namespace kite
