// PerformanceUI: a moving pair of dots that shows frames are being drawn.
// Each update clears the node, steps a counter shared by every instance
// (0 .. 500, then back to 0) and draws a blue dot at (i, i) and a magenta
// one at (i - 5, 5), both of radius 5. Nothing in the engine makes one; a
// debug build or a test adds it to a scene and schedules its update.
#pragma once

#include "kite/draw_nodes/CCDrawNode.h"

namespace kite {

class PerformanceUI : public CCDrawNode {
public:
    static PerformanceUI* create();
    void update(float dt) override;

    // The shared step; tests set it back to 0.
    static int getStep();
    static void setStep(int step);
};

}  // namespace kite
