#include "kite/effects/CCGrid.h"

#include "kite/support/StandInRecord.h"

namespace kite {

CCGridBase* CCGridBase::create() {
    CCGridBase* grid = new CCGridBase();
    grid->autorelease();
    return grid;
}

void CCGridBase::beforeDraw() { doubles::Note("CCGridBase::beforeDraw"); }

void CCGridBase::afterDraw(CCNode*) { doubles::Note("CCGridBase::afterDraw"); }

}  // namespace kite
