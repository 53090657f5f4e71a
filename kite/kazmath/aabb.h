// Axis-aligned boxes of the maths kit: the culling boxes of the scene graph.
// Conventions: see utility.h.
#pragma once

#include "kite/kazmath/vec3.h"

namespace kite {

struct kmAABB {
    kmVec3 min;
    kmVec3 max;
};

// True when the point lies within the box on all three axes, faces included.
bool kmAABBContainsPoint(const kmVec3* pPoint, const kmAABB* pBox);
// Both corners at the origin.
kmAABB* kmAABBZero(kmAABB* pBox);
// Grows pBox in place to hold pOther as well.
kmAABB* kmAABBMerge(kmAABB* pBox, const kmAABB* pOther);

}  // namespace kite
