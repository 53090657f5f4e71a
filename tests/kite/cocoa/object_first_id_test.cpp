// Its own executable: the counters must be untouched when the test starts.
#include <gtest/gtest.h>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCObject.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {
namespace {

// One test: the checks depend on nothing having run before them.
TEST(FirstIdsTest, FirstObjectAndFirstHandlerEntryOfTheProcessHaveIdOne) {
    CCObject first;
    CCObject second;
    EXPECT_EQ(first.m_uObjectId, 1u);
    EXPECT_EQ(second.m_uObjectId, 2u);

    EXPECT_EQ(CCScriptHandlerEntry::create(1)->getEntryId(), 1);
    EXPECT_EQ(CCScriptHandlerEntry::create(1)->getEntryId(), 2);
    CCPoolManager::purgePoolManager();
}

}  // namespace
}  // namespace kite
