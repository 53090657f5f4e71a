/*
 * Makes autoreleased effect grids and notes each beforeDraw and afterDraw in the shared call
 * record.
 */
#include "kite/doubles/ActionDoubles.h"

#include "kite/doubles/Record.h"

namespace kite {

// A new grid starts inactive until setActive switches it on.
CCGridBase* CCGridBase::create() {
    CCGridBase* grid = new CCGridBase();
    grid->autorelease();
    return grid;
}

void CCGridBase::beforeDraw() { doubles::Note("CCGridBase::beforeDraw"); }

void CCGridBase::afterDraw(CCNode*) { doubles::Note("CCGridBase::afterDraw"); }

}  // namespace kite
