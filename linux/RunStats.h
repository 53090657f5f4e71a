// RunStats: the events file's "stats" verb, which logs what a long run must
// hold steady, one line at the frame it is given:
//
//   kite: stats frame=F objects=O refs=H rss_kb=R
//
// F the frame driver's tick, O the live engine objects, H the script handler
// ids and table handles held, R the process's resident memory. A full Lua
// collection runs first, so the counts are what is held, not what waits for
// the collector. A soak's check reads these lines from the client log.
#pragma once

namespace kite {

// Adds the verb to every events file read afterwards (again: no change).
void RegisterStatsVerb();

}  // namespace kite
