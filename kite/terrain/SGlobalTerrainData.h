// SGlobalTerrainData: what every slice of a terrain grid shares: the grid's
// size, the slice edge, the grid's lower-left corner in the world, the name
// prefix of the slices' pictures and the brush list (the layer textures,
// brush id n being entry n - 1).
//
// Names of a slice's pictures, for the prefix city01, row 3, column 12:
//
//   slice image   city010312.jpg       (flags bit 1; otherwise .csprite)
//   blend image   .city010312_a.png    (the dot comes before the prefix)
//
// Rows and columns take two digits at least; 100 and more print all of
// theirs. The names are built in strings of their own, so a long prefix is
// never cut and two names never share a buffer.
//
// Plain data, copied by value; main thread.
#pragma once

#include <string>
#include <vector>

struct SGlobalTerrainData {
    int columns = 0;
    int rows = 0;
    int sliceSize = 0;
    float originX = 0.0f;
    float originY = 0.0f;
    std::string name;
    std::vector<std::string> brushes;

    // `column` and `row` count from 1, as the grid records do.
    std::string generateSliceName(int column, int row, unsigned int flags) const;
    std::string generateAlphamap(int column, int row) const;
    // The brush's file name for 1 <= id <= the number of brushes, else null.
    // The pointer lives until the brush list next changes.
    const std::string* getTexbrushName(int id) const;
    // The brush id of `name`: its place in the list plus 1, appending it to
    // the list first when it is not there.
    int getOrCreateTexResId(const char* name);
};
