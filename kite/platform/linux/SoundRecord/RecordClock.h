// The voice recorder's clock: seconds since 1 January 2001 00:00 UTC, the
// epoch that names recordings and clips and measures their length. Tests set
// a clock of their own so that a recording's length does not depend on how
// fast the machine runs. Main thread only.
#pragma once

#include <functional>

namespace kite {

double RecordClockNow();
// nullptr goes back to the system clock.
void SetRecordClock(std::function<double()> clock);

}  // namespace kite
