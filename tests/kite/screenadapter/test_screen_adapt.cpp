#include <gtest/gtest.h>

#include <cmath>

#include "kite/screenadapter/ScreenAdaptRate.h"

namespace kite {
namespace {

// The design size the launch handler derives: the screen divided by the rate,
// rounded up.
int Design(int side, double rate) { return static_cast<int>(std::ceil(side / rate)); }

TEST(ScreenAdaptRate, RatesAndDesignSizesOfTheDeviceClasses) {
    struct Case {
        double inches;
        int width, height;
        double rate;
        int designWidth, designHeight;
    };
    const Case cases[] = {
        {3.5, 960, 640, 1.0, 960, 640},           // fits as designed
        {3.5, 480, 320, 0.5, 960, 640},           // half size
        {4.0, 1136, 640, 1.0, 1136, 640},         // the height decides
        {7.9, 1024, 768, 1024.0 / 960, 960, 720}, // width-bound, under the physical cap
        {9.7, 1024, 768, 1.0, 1024, 768},         // physical cap gives 0.99999994; snapped, else 1025 wide
        {9.7, 2048, 1536, 1.5, 1366, 1024},       // size cap
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inches << " in " << c.width << "x" << c.height);
        const double rate = ScreenAdaptRate::RateCalc(c.inches, c.width, c.height);
        EXPECT_EQ(rate, c.rate);
        EXPECT_EQ(Design(c.width, rate), c.designWidth);
        EXPECT_EQ(Design(c.height, rate), c.designHeight);
    }
}

TEST(ScreenAdaptRate, CoverageFloorAfterThePhysicalCap) {
    // A 27-inch monitor: the physical cap shrinks the design to 791 of 2560
    // pixels with height to spare, so the floor lifts it to 70 % of the width
    // (0.7 in single precision makes that 1791, not 1792), past the size cap.
    EXPECT_EQ(ScreenAdaptRate::RateCalc(27.0, 2560, 1440), 1791 / 960.0);
}

TEST(ScreenAdaptRate, FrameInches) {
    EXPECT_NEAR(ScreenAdaptRate::FrameInchCalc(9.7, 2048, 1536, 1440, 960), 6.5576, 1e-4);
    EXPECT_NEAR(ScreenAdaptRate::FrameInchCalc(9.7, 2048, 1536, 2048, 1536), 9.7, 1e-5)
        << "the whole screen is its own diagonal";
}

}  // namespace
}  // namespace kite
