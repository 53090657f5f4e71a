/*
 * Builds the names of a slice's pictures from the prefix and a row-then-column number, and keeps
 * the brush list whose 1-based ids the grid records use. A lookup maps id n to entry n - 1;
 * registering a name answers its existing id or appends it and answers the new count.
 */
#include "kite/terrain/SGlobalTerrainData.h"

#include <cstdio>

namespace {

// Row then column, two digits at least each.
std::string RowColumn(int column, int row) {
    char digits[32];
    // The row prints first although the caller passes the column first: column 12, row 3 gives
    // 0312.
    std::snprintf(digits, sizeof digits, "%02d%02d", row, column);
    return digits;
}

}  // namespace

std::string SGlobalTerrainData::generateSliceName(int column, int row, unsigned int flags) const {
    return name + RowColumn(column, row) + ((flags & 2u) ? ".jpg" : ".csprite");
}

std::string SGlobalTerrainData::generateAlphamap(int column, int row) const {
    return "." + name + RowColumn(column, row) + "_a.png";
}

const std::string* SGlobalTerrainData::getTexbrushName(int id) const {
    // Id 0, which ends a slice's layer list, and ids past the list give null.
    if (id < 1 || static_cast<size_t>(id) > brushes.size()) return nullptr;
    return &brushes[static_cast<size_t>(id) - 1];
}

int SGlobalTerrainData::getOrCreateTexResId(const char* brush) {
    const std::string wanted = brush ? brush : "";
    for (size_t i = 0; i < brushes.size(); ++i)
        if (brushes[i] == wanted) return static_cast<int>(i) + 1;
    brushes.push_back(wanted);
    return static_cast<int>(brushes.size());
}
