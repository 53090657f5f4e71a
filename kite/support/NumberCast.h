// Float-to-integer conversions for values that come from scripts, layout
// files and the wire: those may be infinite, not a number or far past an
// int, and a plain cast of such a value is undefined behaviour.
#pragma once

#include <climits>
#include <cmath>

namespace kite {

// `value` truncated towards zero, as a cast does; not a number gives 0 and
// anything past int's range gives the nearer end of it.
inline int SaturatingInt(double value) {
    if (std::isnan(value)) return 0;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    return static_cast<int>(value);
}

}  // namespace kite
