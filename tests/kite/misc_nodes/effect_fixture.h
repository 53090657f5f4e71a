// Effect nodes (progress timers, motion streaks, trails) on the suite's GL
// context under a running director: a picture texture, vertices read back
// as text, and draws that must leave no GL error behind.
#pragma once

#include <gtest/gtest.h>

#include <GLES2/gl2.h>

#include <cmath>
#include <cstdio>
#include <string>

#include "kite/misc_nodes/CCProgressTimer.h"
#include "tests/kite/sprite_nodes/sprite_fixture.h"

namespace kite {
namespace test {

// The 16 x 16 picture the timers show: four quadrants of their own colour
// (top left red, top right green, bottom left blue, bottom right yellow)
// and a white mark in the top left corner, so that a sweep, a bar or a turned
// frame shows where it went wrong. (x, y) from the top left.
inline uint32_t QuadrantPicture(int x, int y) {
    if (x < 3 && y < 3) return 0xFFFFFFFFu;
    if (y < 8) return x < 8 ? 0xFF0000FFu : 0x00FF00FFu;
    return x < 8 ? 0x0000FFFFu : 0xFFFF00FFu;
}

// A coordinate as text, rounded to 1e-4 (and never "-0").
inline std::string Num(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", std::round(static_cast<double>(v) * 10000) / 10000 + 0.0);
    return text;
}

inline std::string Rgba(const ccColor4B& c) {
    return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b) + "," + std::to_string(c.a);
}

// The vertices of a timer whose sprite spans (0, 0) to (size, size), as the
// alpha points they were made from: "x,y x,y ...".
inline std::string AlphaPoints(const CCProgressTimer* timer, float size = 16) {
    std::string out;
    for (int i = 0; i < timer->getVertexCount(); ++i) {
        const ccVertex2F& v = timer->getVertexData()[i].vertices;
        out += (i ? " " : "") + Num(v.x / size) + "," + Num(v.y / size);
    }
    return out;
}

class EffectTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        picture = MakeTexture(16, 16, QuadrantPicture, true);
    }
    // A timer over the picture at scale 1, its sprite spanning (0, 0) to
    // (16, 16).
    CCProgressTimer* Timer(CCProgressTimerType type = kCCProgressTimerTypeRadial) {
        CCProgressTimer* timer = CCProgressTimer::create(CCSprite::createWithTexture(picture));
        timer->setType(type);
        return timer;
    }
    // Visits the node over black; GL must report no error.
    RGBAImage DrawChecked(CCNode* node) {
        Clear(0, 0, 0);
        node->visit();
        EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        return Capture();
    }

    CCTexture2D* picture = nullptr;
};

}  // namespace test
}  // namespace kite
