/*
 * Scales the fixed interface design to a screen from the screen's pixel size and physical
 * diagonal. RateCalc fits the design inside the screen, caps its physical width and the rate, then
 * may raise it to a minimum share of the screen width. FrameInchCalc turns a pixel area into a
 * physical diagonal using the same split of the diagonal into width and height.
 */
#include "kite/screenadapter/ScreenAdaptRate.h"

#include <cmath>

namespace kite {

namespace {

// The roots are taken in single precision: the rates the devices were tuned
// with depend on it (9.7 inches at 1024 x 768 lands on 0.99999994).
double FloatRoot(double value) { return static_cast<double>(std::sqrt(static_cast<float>(value))); }

// Rates this close to 1 are made exactly 1.
const double kSnap = static_cast<double>(1e-5f);

}  // namespace

double ScreenAdaptRate::RateCalc(double inches, int width, int height) {
    const double aspect = static_cast<double>(width) / height;
    // Splits the diagonal by the aspect ratio: for 1024 x 768 at 9.7 inches, the aspect of 1.333
    // gives 5.82 inches high and 7.76 inches wide.
    const double heightInches = inches / FloatRoot(1 + aspect * aspect);
    const double widthInches = heightInches * aspect;

    double rate = static_cast<double>(width) / WIN_UI_WIDTH;
    if (WIN_UI_HIGHT * rate > height) rate = static_cast<double>(height) / WIN_UI_HIGHT;

    const int designPixels = static_cast<int>(WIN_UI_WIDTH * rate);
    // Caps the design's physical width: in that example 7.76 exceeds the cap, so the rate becomes
    // 1024 * 7.275 / (7.76 * 960), about 1.
    if (widthInches * designPixels / width > MAX_WIN_UI_INCH)
        rate = width * MAX_WIN_UI_INCH / (widthInches * WIN_UI_WIDTH);

    if (rate > MAX_RATE) rate = MAX_RATE;

    const int designWidth = static_cast<int>(WIN_UI_WIDTH * rate);
    const int designHeight = static_cast<int>(WIN_UI_HIGHT * rate);
    if (static_cast<double>(designWidth) / width < MIN_WINUIW_DEVICEW_RATE && designHeight < height - 1)
        rate = static_cast<double>(static_cast<int>(width * MIN_WINUIW_DEVICEW_RATE)) / WIN_UI_WIDTH;

    if (std::fabs(rate - 1) < kSnap) rate = 1;
    return rate;
}

double ScreenAdaptRate::FrameInchCalc(double inches, int screenWidth, int screenHeight, int frameWidth,
                                      int frameHeight) {
    const double aspect = static_cast<double>(screenWidth) / screenHeight;
    const double heightInches = inches / FloatRoot(aspect * aspect + 1);
    const double widthInches = heightInches * aspect;
    const double frameWidthInches = frameWidth * widthInches / screenWidth;
    const double frameHeightInches = frameHeight * heightInches / screenHeight;
    return FloatRoot(frameWidthInches * frameWidthInches + frameHeightInches * frameHeightInches);
}

}  // namespace kite
