// Its own executable: the counters must be untouched when the test starts.
#include <gtest/gtest.h>

#include <new>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCObject.h"
#include "kite/script_support/CCScriptSupport.h"

namespace kite {
namespace {

// A shared engine library makes its constant points (objects too) while it
// loads, before main. The first two objects of the process are therefore made
// from the executable's pre-initialisers, which run before any library's.
// They are never destroyed: no engine state exists yet to release them into.
unsigned g_firstObjectIds[2];

void MakeTheFirstObjects(int, char**, char**) {
    alignas(CCObject) static unsigned char storage[2][sizeof(CCObject)];
    g_firstObjectIds[0] = (new (storage[0]) CCObject)->m_uObjectId;
    g_firstObjectIds[1] = (new (storage[1]) CCObject)->m_uObjectId;
}

__attribute__((section(".preinit_array"), used))
void (*const kMakeTheFirstObjects)(int, char**, char**) = MakeTheFirstObjects;

// One test: the checks depend on nothing having run before them.
TEST(FirstIdsTest, FirstObjectAndFirstHandlerEntryOfTheProcessHaveIdOne) {
    EXPECT_EQ(g_firstObjectIds[0], 1u);
    EXPECT_EQ(g_firstObjectIds[1], 2u);

    EXPECT_EQ(CCScriptHandlerEntry::create(1)->getEntryId(), 1);
    EXPECT_EQ(CCScriptHandlerEntry::create(1)->getEntryId(), 2);
    CCPoolManager::purgePoolManager();
}

}  // namespace
}  // namespace kite
