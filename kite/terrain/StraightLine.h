// Straight walks over the zone grid, sampled every 0.1 cell: whether a walk
// gets through, and where it stops. The map instance calls these with its
// own block query; tools and tests pass any cell test.
//
// A sample's cell is its coordinates truncated toward zero, so (-0.5, 0) is
// cell (0, 0). A walk stops at the first blocked sample, and at a diagonal
// change of cell (both coordinates changing by one) when either corner cell
// between the two is blocked; it then answers the cell of the sample before
// the stop. A walk that runs its length answers the cell of the sample before
// the last one.
//
// The walk's parameter is a float, like the length. Above 2^21 a float step
// of 0.1 no longer moves it, so a length above 2,097,152 walks that far and
// no farther. A sample outside the int range reads as blocked; a length or
// direction that is not finite, or a zero direction, gives false and the
// start's cell.
#pragma once

#include <type_traits>

#include "kite/kazmath/vec2.h"
#include "kite/terrain/AStarFindPath.h"

// A borrowed callable `bool (int x, int y)`: true when the cell is blocked.
// It refers to the callable it was made from, which must outlive it (a
// lambda passed straight to a call below does).
class BlockQuery {
public:
    template <typename F, typename = std::enable_if_t<!std::is_same<std::decay_t<F>, BlockQuery>::value>>
    BlockQuery(const F& query)
        : m_context(&query), m_call([](const void* context, int x, int y) {
              return static_cast<bool>((*static_cast<const F*>(context))(x, y));
          }) {}

    bool operator()(int x, int y) const { return m_call(m_context, x, y); }

private:
    const void* m_context;
    bool (*m_call)(const void*, int, int);
};

// The longest walk: where a float parameter stepping by 0.1 stops moving.
constexpr float kMaxStraightWalk = 2097152.0f;

// Walks from `start` along `direction` for `length` cells. True when the walk
// ran its whole length; `out` gets the cell where it stopped (see above). A
// length of 0 or less gives true and the start's cell.
bool HandleStraightLine(const kite::kmVec2& start, const kite::kmVec2& direction, float length, AStar::Point& out,
                        BlockQuery isBlock);

// True when the walk between the cell corners of a and b (both truncated) is
// free, and then the walk between a and b themselves.
bool IsStraightLine(const kite::kmVec2& a, const kite::kmVec2& b, BlockQuery isBlock);

// How far a straight walk gets: the start itself (fractions kept) for a zero
// direction, else the cell HandleStraightLine stops at.
kite::kmVec2 FindStraightEnd(const kite::kmVec2& start, const kite::kmVec2& direction, float length,
                             BlockQuery isBlock);
