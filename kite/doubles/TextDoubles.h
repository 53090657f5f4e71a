// Stand-in double of the bitmap-font cache the director purges, until text
// nodes land (see kite/support/StandInRecord.h).
#pragma once

namespace kite {

// mempool-roster: stand-in double
class CCLabelBMFont {
public:
    static void purgeCachedData();
};

}  // namespace kite
