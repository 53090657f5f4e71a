// Number conversions at the boundary between Lua numbers (doubles) and the
// integer types of the call convention. Out-of-range values saturate and NaN
// gives 0, so a script value can never make a conversion undefined.
#pragma once

#include <cmath>
#include <limits>

namespace kite {

template <class Integer>
Integer LuaNumberTo(double value) {
    if (std::isnan(value)) return 0;
    const double truncated = std::trunc(value);
    constexpr Integer kMin = std::numeric_limits<Integer>::min();
    constexpr Integer kMax = std::numeric_limits<Integer>::max();
    // kMin is exact as a double; kMax is exact for 32-bit types and rounds
    // up to the first value out of range for 64-bit ones.
    if (truncated <= static_cast<double>(kMin)) return kMin;
    if (truncated >= static_cast<double>(kMax)) return kMax;
    return static_cast<Integer>(truncated);
}

}  // namespace kite
