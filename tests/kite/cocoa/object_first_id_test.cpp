// Its own executable: the id counter must be untouched when the test starts.
#include <gtest/gtest.h>

#include "kite/cocoa/CCObject.h"

namespace kite {
namespace {

TEST(ObjectFirstIdTest, FirstObjectOfTheProcessHasIdOne) {
    CCObject first;
    CCObject second;
    EXPECT_EQ(first.m_uObjectId, 1u);
    EXPECT_EQ(second.m_uObjectId, 2u);
}

}  // namespace
}  // namespace kite
