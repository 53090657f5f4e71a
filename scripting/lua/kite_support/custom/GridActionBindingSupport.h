// The grid effect rows' checks and the one hand-written row of the tile
// shuffles. The engine's vertex and tile accessors index the running grid's
// arrays without a range check; a script's position is tested here first.
//
// For a grid of x by y cells:
//
//   vertices  (0,y) ... (x,y)      tiles  (0,y-1) ... (x-1,y-1)
//               :         :                  :            :
//             (0,0) ... (x,0)             (0,0)  ...  (x-1,0)
//
// Without a running grid the engine answers zeros and writes nothing, so
// every position passes: there is nothing to reach outside of.
#pragma once

#include "kite/actions/CCActionGrid.h"
#include "kite/effects/CCGrid.h"
#include "lua.hpp"

namespace kite {

inline bool GridHasVertex(const CCGridAction* action, const ccGridSize& pos) {
    const CCGridBase* grid = action->getActionGrid();
    if (!grid) return true;
    const ccGridSize& size = grid->getGridSize();
    return pos.x >= 0 && pos.y >= 0 && pos.x <= size.x && pos.y <= size.y;
}

inline bool GridHasTile(const CCGridAction* action, const ccGridSize& pos) {
    const CCGridBase* grid = action->getActionGrid();
    if (!grid) return true;
    const ccGridSize& size = grid->getGridSize();
    return pos.x >= 0 && pos.y >= 0 && pos.x < size.x && pos.y < size.y;
}

// shuffle(value, length) of the shuffle and turn-off tiles: the value is the
// only element of the array the engine shuffles, so a length above 1 would
// exchange past it; it is held to 1 with an error line, and the value comes
// back unchanged.
int LuaShuffleTilesShuffle(lua_State* L);
int LuaTurnOffTilesShuffle(lua_State* L);

}  // namespace kite
