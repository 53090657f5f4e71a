// The motion streak's invariants under seeded random use: head moves of
// random length, frame times from 0 to longer than a fade, resets and mode
// switches. After every update the stored points must hold together.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "kite/misc_nodes/CCMotionStreak.h"
#include "tests/kite/misc_nodes/effect_fixture.h"

namespace kite {
namespace test {
namespace {

// What breaks the invariants, one line each; empty when they hold: the
// count within the arrays; states in (0, 1], never falling from the oldest
// point to the newest; both alphas of a point follow its state; the texture
// runs v = i / count along the ribbon.
std::string StreakFaults(const CCMotionStreak* streak) {
    std::string faults;
    const unsigned n = streak->getNumberOfPoints();
    if (n > streak->getMaxPoints()) faults += "count " + std::to_string(n) + " over the maximum\n";
    for (unsigned i = 0; i < n && i < streak->getMaxPoints(); ++i) {
        const std::string at = "point " + std::to_string(i) + ": ";
        const float state = streak->getPointStates()[i];
        if (!(state > 0 && state <= 1)) faults += at + "state " + std::to_string(state) + "\n";
        if (i > 0 && state < streak->getPointStates()[i - 1]) faults += at + "younger point fainter\n";
        const int alpha = static_cast<int>(state * 255);
        for (unsigned side = 0; side < 2; ++side) {
            if (streak->getVertexColors()[i * 2 + side].a != alpha)
                faults += at + "alpha " + std::to_string(streak->getVertexColors()[i * 2 + side].a) + " for state " +
                          std::to_string(state) + "\n";
            if (streak->getTexCoords()[i * 2 + side].v != static_cast<float>(i) * (1.0f / static_cast<float>(n)))
                faults += at + "v " + std::to_string(streak->getTexCoords()[i * 2 + side].v) + "\n";
        }
    }
    return faults;
}

using StreakInvariants = EffectTest;

TEST_F(StreakInvariants, Random) {
    const float frameTimes[] = {0, 1.0f / 60, 1.0f / 30, 0.1f, 0.35f, 0.6f};
    for (unsigned seed : {1u, 2u, 3u}) {
        SCOPED_TRACE(seed);
        std::mt19937 random(seed);
        CCMotionStreak* streak = CCMotionStreak::create(0.5f, 6, 8, ccc3(255, 128, 0), picture);
        CCPoint head(0, 0);
        for (int step = 0; step < 3000; ++step) {
            const unsigned roll = random() % 100;
            if (roll < 3) {
                streak->reset();
            } else if (roll < 5) {
                streak->setFastMode(!streak->isFastMode());
            } else if (roll < 85) {
                head = CCPoint(head.x + static_cast<float>(static_cast<int>(random() % 41) - 20),
                               head.y + static_cast<float>(static_cast<int>(random() % 41) - 20));
                streak->setPosition(head);
            }
            streak->update(frameTimes[random() % 6]);
            const std::string faults = StreakFaults(streak);
            ASSERT_EQ(faults, "") << "after step " << step;
        }
    }
}

}  // namespace
}  // namespace test
}  // namespace kite
