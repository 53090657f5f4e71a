/*
 * Keeps one file-utilities object, made on first request, and notes purges of it and of its cached
 * entries.
 */
#include "kite/doubles/FileDoubles.h"

#include "kite/doubles/Record.h"

namespace kite {

namespace {
CCFileUtils* s_fileUtils = nullptr;
}

CCFileUtils* CCFileUtils::sharedFileUtils() {
    if (!s_fileUtils) s_fileUtils = new CCFileUtils();
    return s_fileUtils;
}

void CCFileUtils::purgeFileUtils() {
    doubles::Note("CCFileUtils::purgeFileUtils");
    // Deleted outright; creation is not noted, only the purge.
    delete s_fileUtils;
    s_fileUtils = nullptr;
}

void CCFileUtils::purgeCachedEntries() { doubles::Note("CCFileUtils::purgeCachedEntries"); }

}  // namespace kite
