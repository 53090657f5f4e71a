// The render texture's and the drawing functions' rows that cannot reach the
// engine as they stand.
//
// A point list from a script is one CCPoint box: the engine reads `count`
// points from its address, so anything past the first would be read from
// whatever follows the box. The list helpers hold the count to 1 (0 stays
// 0, drawing nothing) and write an error line naming the function.
#pragma once

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"
#include "lua.hpp"

namespace kite {

void LuaDrawPoints(const CCPoint* points, unsigned int count);
void LuaDrawPoly(const CCPoint* points, unsigned int count, bool closed);
void LuaDrawSolidPoly(const CCPoint* points, unsigned int count, ccColor4F color);

// newCCImage: the image the render texture reads back, in a box that holds
// its one reference and gives it up when Lua collects the box, so an image
// a script drops is freed; nil when nothing could be read.
int LuaRenderTextureNewImage(lua_State* L);

}  // namespace kite
