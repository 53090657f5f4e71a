/*
 * Checks CCSet membership and reference counting. Every add retains, even when the object is
 * already a member; removal releases once; and the destructor and copy count one reference per
 * member. Iteration and anyObject follow address order.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "kite/cocoa/CCSet.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

// Worked counts: a starts at 1, the two adds make 3 with one member, the removal gives back one
// (2), and the re-add makes 3 again.
TEST(SetTest, AddingTwiceKeepsOneMemberAndTakesTwoReferences) {
    CCObject a;
    {
        CCSet set;
        set.addObject(&a);
        set.addObject(&a);
        EXPECT_EQ(set.count(), 1u);
        EXPECT_EQ(a.retainCount(), 3u);
        set.removeObject(&a);
        EXPECT_EQ(set.count(), 0u);
        EXPECT_EQ(a.retainCount(), 2u);
        set.addObject(&a);
    }
    // The destructor gives back one reference per member: the second add is
    // never given back.
    EXPECT_EQ(a.retainCount(), 2u);
    // Brings the stack object back to count 1 so that it ends with its scope.
    a.release();
}

TEST(SetTest, RemovingANonMemberChangesNothing) {
    CCObject member, stranger;
    CCSet set;
    set.addObject(&member);
    set.removeObject(&stranger);
    set.removeObject(nullptr);
    EXPECT_EQ(stranger.retainCount(), 1u);
    EXPECT_EQ(set.count(), 1u);
    EXPECT_TRUE(set.containsObject(&member));
    EXPECT_FALSE(set.containsObject(&stranger));
}

TEST(SetTest, MembersAreOrderedByAddress) {
    CCObject objects[3];
    CCSet set;
    EXPECT_EQ(set.anyObject(), nullptr);
    for (CCObject* o : {&objects[2], &objects[0], &objects[1]}) set.addObject(o);

    std::vector<CCObject*> visited(set.begin(), set.end());
    EXPECT_TRUE(std::is_sorted(visited.begin(), visited.end(), std::less<CCObject*>()));
    EXPECT_EQ(set.anyObject(), std::min({&objects[0], &objects[1], &objects[2]}, std::less<CCObject*>()));
}

// The copy retains each member once more, so a goes from 2 to 3, and releasing the copy gives that
// reference back.
TEST(SetTest, CopyTakesOneMoreReferencePerMember) {
    CCObject a, b;
    CCSet set;
    set.addObject(&a);
    set.addObject(&b);
    CCSet* copy = set.copy();
    EXPECT_EQ(copy->count(), 2u);
    EXPECT_EQ(copy->retainCount(), 1u);
    EXPECT_EQ(a.retainCount(), 3u);
    copy->release();
    EXPECT_EQ(a.retainCount(), 2u);
    EXPECT_EQ(b.retainCount(), 2u);
}

// A null add is logged and never stored.
TEST(SetTest, NullIsRefused) {
    CCSet set;
    test::LogCapture cap;
    set.addObject(nullptr);
    EXPECT_EQ(set.count(), 0u);
    EXPECT_TRUE(cap.Contains("Invalid parameter!"));
}

}  // namespace
}  // namespace kite
