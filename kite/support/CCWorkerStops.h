// The stops of the workers that outlive a frame: threads of later layers
// that log or call back (the HTTP client's transfer thread, the game's TCP
// client, the sound engine).
//
// Each worker adds the step that stops and joins its threads when it starts
// them. Whoever closes the client log runs the steps first (the shared
// director's teardown does), newest first, so the workers' last lines reach
// the log and none of them calls back into an engine that is going. A step
// does nothing when its worker has gone already (ended by its owner first);
// a step added twice is listed once.
#pragma once

namespace kite {

// Any thread.
void CCAddWorkerStop(void (*stop)());
// Runs every step listed, newest first, and forgets them; a step added while
// they run runs too. Main thread.
void CCStopWorkers();

}  // namespace kite
