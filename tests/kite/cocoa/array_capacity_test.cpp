// Capacities a script can ask for: 0 and 1 and the cap are reserved, past
// the cap the array is refused with a log line (2^31 would reserve 16 GiB
// of slots, 4294967295 once left an array with a null buffer and the full
// capacity), and an array whose re-initialisation fails keeps what it held.
#include <gtest/gtest.h>

#include "kite/cocoa/CCArray.h"
#include "tests/kite/cocoa/cocoa_test_util.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using ArrayCapacityTest = test::PoolTest;

TEST_F(ArrayCapacityTest, ReservedUpToTheCapAndRefusedPastIt) {
    struct Case {
        unsigned int capacity;
        bool made;
    };
    const Case cases[] = {
        {0, true}, {1, true}, {CCArray::kMaxCapacity, true}, {CCArray::kMaxCapacity + 1, false},
        {1u << 31, false}, {4294967295u, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.capacity);
        test::LogCapture log;
        CCArray* array = CCArray::createWithCapacity(c.capacity);
        if (!c.made) {
            EXPECT_EQ(array, nullptr);
            EXPECT_TRUE(log.Contains("past the 16777216 elements an array may reserve"));
            continue;
        }
        ASSERT_NE(array, nullptr);
        EXPECT_GE(array->capacity(), c.capacity);
        CCObject* object = new CCObject();
        array->addObject(object);
        array->addObject(object);
        EXPECT_EQ(array->count(), 2u);
        object->release();
    }
}

TEST_F(ArrayCapacityTest, AFailedReinitialisationKeepsTheElements) {
    CCArray* array = CCArray::create();
    CCObject* object = new CCObject();
    array->addObject(object);
    test::LogCapture log;
    EXPECT_FALSE(array->initWithCapacity(4294967295u));
    EXPECT_TRUE(log.Contains("past the"));
    ASSERT_EQ(array->count(), 1u);
    EXPECT_EQ(array->objectAtIndex(0), object);
    array->addObject(object);
    EXPECT_EQ(array->count(), 2u);
    EXPECT_TRUE(array->initWithCapacity(3));
    EXPECT_EQ(array->count(), 0u);
    object->release();
}

}  // namespace
}  // namespace kite
