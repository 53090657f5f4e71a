/*
 * Tests how CCAccelerometer delivers samples through the shared AccelerometerDispatcher. A
 * Recorder delegate copies each CCAcceleration it receives. Samples enter either directly through
 * didAccelerate or are queued with injectSample and released by pump at given times. The
 * dispatcher is a singleton shared by all tests, so TearDown clears the delegate and interval and
 * sets landscape right again, the orientation the tests assume at the start.
 */
#include <gtest/gtest.h>

#include <vector>

#include "kite/platform/linux/CCAccelerometer.h"

namespace kite {
namespace {

// Copies each value so the test can inspect it after the callback returns.
struct Recorder : CCAccelerometerDelegate {
    std::vector<CCAcceleration> seen;
    void didAccelerate(CCAcceleration* value) override { seen.push_back(*value); }
};

class AccelerometerTest : public testing::Test {
protected:
    AccelerometerDispatcher* dispatcher = AccelerometerDispatcher::sharedAccelerometerDispather();
    CCAccelerometer accelerometer;
    Recorder recorder;
    // Needed because the dispatcher outlives each fixture and would keep a pointer to the
    // destroyed recorder.
    void TearDown() override {
        accelerometer.setDelegate(nullptr);
        accelerometer.setAccelerometerInterval(0);
        dispatcher->setOrientation(AccelerometerDispatcher::kLandscapeRight);
    }
};

TEST_F(AccelerometerTest, AxesFollowTheOrientation) {
    struct Case {
        AccelerometerDispatcher::Orientation orientation;
        double x, y;
    };
    // The raw sample (0.25, -1, 0.5).
    const Case cases[] = {
        {AccelerometerDispatcher::kLandscapeRight, 1.0, 0.25},
        {AccelerometerDispatcher::kLandscapeLeft, -1.0, -0.25},
        {AccelerometerDispatcher::kPortrait, 0.25, -1.0},
        {AccelerometerDispatcher::kPortraitUpsideDown, 1.0, -0.25},
    };
    // The expected rows show the mapping: landscape right gives (-y, x), landscape left gives (y,
    // -x), portrait keeps (x, y), and upside down gives (-y, -x), while z and the timestamp pass
    // through.
    accelerometer.setDelegate(&recorder);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.orientation);
        dispatcher->setOrientation(c.orientation);
        recorder.seen.clear();
        dispatcher->didAccelerate(0.25, -1.0, 0.5, 3.0);
        ASSERT_EQ(recorder.seen.size(), 1u);
        EXPECT_EQ(recorder.seen[0].x, c.x);
        EXPECT_EQ(recorder.seen[0].y, c.y);
        EXPECT_EQ(recorder.seen[0].z, 0.5);
        EXPECT_EQ(recorder.seen[0].timestamp, 3.0);
    }
}

TEST_F(AccelerometerTest, LyingInLandscapeRight) {
    accelerometer.setDelegate(&recorder);
    // Landscape right is the starting orientation, so the raw (0, -1, 0) becomes x = 1.
    dispatcher->didAccelerate(0.0, -1.0, 0.0, 0);
    ASSERT_EQ(recorder.seen.size(), 1u);
    EXPECT_EQ(recorder.seen[0].x, 1.0);
    EXPECT_EQ(recorder.seen[0].y, 0.0);
    EXPECT_EQ(recorder.seen[0].z, 0.0);
}

TEST_F(AccelerometerTest, InjectedSamplesArriveAtTheInterval) {
    accelerometer.setDelegate(&recorder);
    // With a 0.1 s interval, pump(1.0) delivers the first sample and pump(1.05) is too soon for
    // the second. pump(1.2) releases it, and its raw y of -0.5 becomes x = 0.5.
    accelerometer.setAccelerometerInterval(0.1f);
    dispatcher->injectSample(0, -1, 0);
    dispatcher->injectSample(0, -0.5, 0);
    dispatcher->pump(1.0);
    dispatcher->pump(1.05);
    EXPECT_EQ(recorder.seen.size(), 1u) << "the second waits for the interval";
    dispatcher->pump(1.2);
    ASSERT_EQ(recorder.seen.size(), 2u);
    EXPECT_EQ(recorder.seen[1].x, 0.5);
}

TEST_F(AccelerometerTest, NullDelegateStopsDeliveryOfQueuedSamples) {
    accelerometer.setDelegate(&recorder);
    dispatcher->injectSample(0, -1, 0);
    // Clearing the delegate empties the queue and also drops a later direct didAccelerate.
    accelerometer.setDelegate(nullptr);
    dispatcher->pump(10.0);
    dispatcher->didAccelerate(0, -1, 0, 10.0);
    EXPECT_TRUE(recorder.seen.empty());
    EXPECT_EQ(dispatcher->pendingSamples(), 0u);
}

}  // namespace
}  // namespace kite
