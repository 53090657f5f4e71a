// The reference scenes of the drawing primitives and the draw node, each a
// node tree laid out in a 64 x 64 square around its origin, so a fault in
// one shape shows in its own place. The golden tests draw them on their
// 64 x 64 view; kite_drawshot draws both side by side on a larger one.
//
//   primitives, cells of 16 (centres at -24, -8, 8, 24):
//     row  24: point (size 3), three points, line, rectangle
//     row   8: solid rectangle, open polygon, closed polygon, solid polygon
//     row  -8: circle, circle with the line to its centre, ellipse 2:1,
//              quadratic Bezier
//     row -24: cubic Bezier (two cells), Catmull-Rom (two cells)
//
//   draw node:
//     top:    a dot of radius 10 centred at (-16, 16); a segment with round
//             caps from (4, 16) to (24, 16), radius 4
//     bottom: rectangles 12 x 12 at x = -28, -8 and 12 (y = -28): opaque fill
//             with a border of 1, fill only (border 0), transparent fill with
//             an opaque border of 2 (draws nothing)
#pragma once

#include "kite/base_nodes/CCNode.h"

namespace kite {
namespace drawshot {

// Autoreleased nodes; drawn by visit().
CCNode* CreatePrimitivesScene();
CCNode* CreateDrawNodeScene();

}  // namespace drawshot
}  // namespace kite
