/*
 * Tests and merges boxes axis by axis on their min and max corners.
 */
#include "kite/kazmath/aabb.h"

#include <algorithm>

namespace kite {

bool kmAABBContainsPoint(const kmVec3* pPoint, const kmAABB* pBox) {
    return pPoint->x >= pBox->min.x && pPoint->x <= pBox->max.x && pPoint->y >= pBox->min.y &&
           pPoint->y <= pBox->max.y && pPoint->z >= pBox->min.z && pPoint->z <= pBox->max.z;
}

kmAABB* kmAABBZero(kmAABB* pBox) {
    kmVec3Zero(&pBox->min);
    kmVec3Zero(&pBox->max);
    return pBox;
}

// Takes the minimum and maximum on each axis. Merging (1,1,1)-(2,2,2) into a zeroed box gives
// (0,0,0)-(2,2,2), so a zeroed starting box always keeps the origin.
kmAABB* kmAABBMerge(kmAABB* pBox, const kmAABB* pOther) {
    kmVec3Fill(&pBox->min, std::min(pBox->min.x, pOther->min.x), std::min(pBox->min.y, pOther->min.y),
               std::min(pBox->min.z, pOther->min.z));
    kmVec3Fill(&pBox->max, std::max(pBox->max.x, pOther->max.x), std::max(pBox->max.y, pOther->max.y),
               std::max(pBox->max.z, pOther->max.z));
    return pBox;
}

}  // namespace kite
