// Stand-in double of the file utilities' singleton life, until the file
// utilities land (see Record.h).
#pragma once

namespace kite {

// stand-in double
class CCFileUtils {
public:
    static CCFileUtils* sharedFileUtils();
    // Destroys the singleton; a later sharedFileUtils makes a new one.
    static void purgeFileUtils();
    void purgeCachedEntries();
};

}  // namespace kite
