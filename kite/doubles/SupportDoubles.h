// Stand-ins of the user defaults' and notification centre's purge, until the
// text and XML utilities land (see Record.h).
#pragma once

namespace kite {

// mempool-roster: stand-in double
class CCUserDefault {
public:
    static void purgeSharedUserDefault();
};

// mempool-roster: stand-in double
class CCNotificationCenter {
public:
    static void purgeNotificationCenter();
};

}  // namespace kite
