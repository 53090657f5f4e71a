// ScreenAdaptRate: how many screen pixels one pixel of the 960 x 640 interface
// design takes on a given screen. The launch handler calls RateCalc once and
// sets the design resolution to the screen size divided by the rate, rounded
// up.
#pragma once

namespace kite {

class ScreenAdaptRate {
public:
    static const int WIN_UI_WIDTH = 960;
    static const int WIN_UI_HIGHT = 640;
    // The largest physical width of the design, in inches (a float value
    // widened, as the tuned rates of the shipped devices were computed).
    static constexpr double MAX_WIN_UI_INCH = static_cast<double>(7.275f);
    static constexpr double MAX_RATE = 1.5;
    // The design never covers less of the screen's width than this while
    // there is room left to grow.
    static constexpr double MIN_WINUIW_DEVICEW_RATE = static_cast<double>(0.7f);

    // The rate for a landscape screen of width x height pixels (width the
    // longer side) with the given diagonal in inches.
    static double RateCalc(double inches, int width, int height);

    // The diagonal in inches of a frameWidth x frameHeight pixel area on that
    // screen.
    static double FrameInchCalc(double inches, int screenWidth, int screenHeight, int frameWidth,
                                int frameHeight);
};

}  // namespace kite
