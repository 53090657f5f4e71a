// The number of engine objects (CCObject) alive now, for leak checks of
// whole subsystems: a test or fuzz target reads it before and after a piece
// of work and its autorelease pool's drain.
#pragma once

namespace kite {

unsigned int CCLiveObjectCount();

}  // namespace kite
