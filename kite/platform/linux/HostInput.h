// HostInput: the host's way in for what a device's user does, for tests and
// the host's input file: fingers, typed text and compositions, accelerometer
// samples and positions. Each call is made as the device's system would make
// it: touches and text to the shared platform view, samples to the
// accelerometer's queue, positions to the location manager.
//
// pump() runs what the device does over time: the keyboard's did-notices and
// one queued accelerometer sample per interval. The host's frame loop pumps
// it between frames. Main thread only.
#pragma once

#include <string>
#include <vector>

namespace kite {

class HostInput {
public:
    enum class TouchPhase { kBegin, kMove, kEnd, kCancel };
    // One finger: an id stable from down to up, the place in frame pixels
    // (origin top left).
    struct TouchPoint {
        int id;
        float x;
        float y;
    };

    // False (and nothing done) without a platform view. Text, backspace,
    // compositions and the return key go to the CustomUITextField holding
    // the keyboard focus when there is one, else to the platform view (the
    // return key as a line break).
    static bool touches(TouchPhase phase, const std::vector<TouchPoint>& points);
    static bool insertText(const std::string& utf8);
    static bool deleteBackward();
    static bool setMarkedText(const std::string& utf8);
    static bool unmarkText();
    static bool returnKey();

    // Raw device axes in units of gravity; queued, delivered by pump().
    static void accelerate(double x, double y, double z);
    // False when no running location manager took it.
    static bool location(double latitude, double longitude);

    static void pump();
};

}  // namespace kite
