#include "kite/draw_nodes/PerformanceUI.h"

namespace kite {

namespace {
// Shared so that several graphs move in step.
int s_step = 0;
// About eight seconds of steps at 60 frames a second, then the dots start over.
constexpr int kLastStep = 500;
}  // namespace

PerformanceUI* PerformanceUI::create() {
    PerformanceUI* node = new PerformanceUI();
    if (node->init()) {
        node->autorelease();
        return node;
    }
    delete node;
    return nullptr;
}

void PerformanceUI::update(float dt) {
    (void)dt;
    clear();
    if (++s_step > kLastStep) s_step = 0;
    const float i = static_cast<float>(s_step);
    drawDot(CCPoint(i, i), 5.0f, ccColor4F{0, 0, 1, 1});
    drawDot(CCPoint(i - 5.0f, 5.0f), 5.0f, ccColor4F{1, 0, 1, 1});
}

int PerformanceUI::getStep() { return s_step; }
void PerformanceUI::setStep(int step) { s_step = step; }

}  // namespace kite
