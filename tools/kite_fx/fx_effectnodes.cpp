// Cases "progress", "streak" and "trail": the effect nodes on stage, driven
// as a game drives them, after a first frame has put the scene on stage.
//
// progress  the timers of the goldens (radial clockwise and counter-
//           clockwise, bars from an edge, growing upward, from the middle,
//           reversed, and a rotated frame), each rising from 0 to 100 % over
//           2 s: five run by CCProgressFromTo, the rest by CCProgressTo, one
//           with a finish handler (the tool's recording script engine):
//             F<frame> <timer>=<percentage>/<vertices> ...
//             F<frame> finish <handler>
// streak    a head going round a circle of radius 200 once in 2 s, a ribbon
//           fading over 1 s:
//             F<frame> points=<count> head=<x>,<y> oldest=<state>
// trail     a sprite moving right by 4 a frame with a trail of the defaults:
//             F<frame> x=<sprite x> attached=<n> ring=<index> <opacities>
//
// Floats are printed with %.6g.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionProgressTimer.h"
#include "kite/actions/CCActionTrail.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/misc_nodes/CCMotionStreak.h"
#include "kite/misc_nodes/CCProgressTimer.h"
#include "kite/script_support/CCScriptSupport.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/textures/CCTexture2D.h"
#include "tests/support/recording_script_engine.h"
#include "tools/kite_fx/fx_case.h"
#include "tools/kite_fx/fx_commands.h"

namespace kite_fx {

const char kProgressUsage[] = "       kite_fx progress [--frames N] [--trace] [--out PNG]\n";
const char kStreakUsage[] = "       kite_fx streak [--frames N] [--trace] [--out PNG]\n";
const char kTrailUsage[] = "       kite_fx trail [--frames N] [--trace] [--out PNG]\n";

namespace {

using namespace kite;

// A texture of w x h pixels, 0xRRGGBBAA each, (x, y) from the top left.
CCTexture2D* Texture(int w, int h, const std::function<uint32_t(int, int)>& pixel) {
    std::vector<uint8_t> rgba(static_cast<size_t>(w) * static_cast<size_t>(h) * 4);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const uint32_t p = pixel(x, y);
            uint8_t* out = &rgba[(static_cast<size_t>(y) * static_cast<size_t>(w) + static_cast<size_t>(x)) * 4];
            out[0] = static_cast<uint8_t>(p >> 24);
            out[1] = static_cast<uint8_t>(p >> 16);
            out[2] = static_cast<uint8_t>(p >> 8);
            out[3] = static_cast<uint8_t>(p);
        }
    }
    CCTexture2D* texture = new CCTexture2D();
    texture->initWithData(rgba.data(), kCCTexture2DPixelFormat_RGBA8888, static_cast<unsigned>(w),
                          static_cast<unsigned>(h), CCSize(static_cast<float>(w), static_cast<float>(h)));
    texture->autorelease();
    return texture;
}

// The timers' picture: red, green, blue and yellow quarters, a white mark
// top left.
uint32_t Quadrants(int x, int y) {
    if (x < 3 && y < 3) return 0xFFFFFFFFu;
    if (y < 8) return x < 8 ? 0xFF0000FFu : 0x00FF00FFu;
    return x < 8 ? 0x0000FFFFu : 0xFFFF00FFu;
}

std::string Float(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", static_cast<double>(v));
    return text;
}

// The common frame of the three cases: options, a director with a scene on
// stage, the frames with their trace lines, the last frame as a PNG.
class Case {
public:
    Case(const char* name, const char* usage) : m_name(name), m_usage(usage) {}

    // 0 when ready; else the exit status.
    int Start(int argc, char** argv) {
        std::string error;
        if (!ParseCaseOptions(argc, argv, &options, &error)) return BadArguments(m_name, error, m_usage);
        if (!fx.Start(&error)) {
            std::fprintf(stderr, "kite_fx %s: no GL context: %s\n", m_name, error.c_str());
            return 1;
        }
        scene = CCScene::create();
        fx.director()->runWithScene(scene);
        fx.Frame();
        return 0;
    }
    // Runs the frames; `before` moves things ahead of each, `line` gives its
    // trace line (after "F<frame> ").
    int Run(const std::function<void(int)>& before, const std::function<std::string(int)>& line) {
        for (int frame = 1; frame <= options.frames; ++frame) {
            if (before) before(frame);
            fx.Frame();
            if (options.trace) std::printf("F%d %s\n", frame, line(frame).c_str());
        }
        int status = 0;
        std::string error;
        if (!options.out.empty() && !fx.WriteFrame(options.out, &error)) {
            std::fprintf(stderr, "kite_fx %s: %s\n", m_name, error.c_str());
            status = 1;
        }
        scene->removeAllChildren();
        fx.End();
        std::fflush(stdout);
        return status;
    }

    CaseOptions options;
    FxDirector fx;
    CCScene* scene = nullptr;

private:
    const char* m_name;
    const char* m_usage;
};

}  // namespace

int RunProgress(int argc, char** argv) {
    Case run("progress", kProgressUsage);
    if (const int status = run.Start(argc, argv)) return status;
    // The handler's call is the trace's, through the recording engine.
    test::RecordingScriptEngine* engine = new test::RecordingScriptEngine();
    CCScriptEngineManager::sharedManager()->setScriptEngine(engine);

    CCTexture2D* picture = Texture(16, 16, Quadrants);
    CCTexture2D* turned = Texture(16, 16, [](int c, int r) { return Quadrants(r, 15 - c); });
    struct Shown {
        std::string name;
        CCProgressTimer* timer;
    };
    std::vector<Shown> shown;
    auto add = [&](const std::string& name, float x, float y, CCTexture2D* texture,
                   const std::function<void(CCProgressTimer*)>& shape, CCAction* action) {
        CCSprite* sprite = CCSprite::createWithTexture(texture);
        if (texture == turned) sprite->setTextureRect(CCRect(0, 0, 16, 16), true, CCSize(16, 16));
        CCProgressTimer* timer = CCProgressTimer::create(sprite);
        timer->setScale(6);
        timer->setPosition(CCPoint(x, y));
        shape(timer);
        run.scene->addChild(timer);
        timer->runAction(action);
        shown.push_back({name, timer});
    };
    auto bar = [](CCPoint rate, CCPoint midpoint, bool reverse) {
        return [=](CCProgressTimer* t) {
            t->setType(kCCProgressTimerTypeBar);
            t->setBarChangeRate(rate);
            t->setMidpoint(midpoint);
            t->setReverseDirection(reverse);
        };
    };
    CCProgressFromTo* handled = CCProgressFromTo::create(2, 0, 100);
    handled->RegistFinishCallBackFunc(1);
    add("radial_cw", -300, 120, picture, [](CCProgressTimer*) {}, handled);
    add("radial_ccw", -100, 120, picture, [](CCProgressTimer* t) { t->setReverseDirection(true); },
        CCProgressFromTo::create(2, 0, 100));
    add("radial_ccw_0.3", 100, 120, picture,
        [](CCProgressTimer* t) {
            t->setReverseDirection(true);
            t->setMidpoint(CCPoint(0.3f, 0.5f));
        },
        CCProgressFromTo::create(2, 0, 100));
    add("rotated_frame", 300, 120, turned, [](CCProgressTimer*) {}, CCProgressFromTo::create(2, 0, 100));
    add("bar_left", -300, -120, picture, bar(CCPoint(1, 0), CCPoint(0, 0.5f), false), CCProgressTo::create(2, 100));
    add("bar_up", -100, -120, picture, bar(CCPoint(0, 1), CCPoint(0.5f, 0.5f), false), CCProgressTo::create(2, 100));
    add("bar_middle", 100, -120, picture, bar(CCPoint(1, 1), CCPoint(0.5f, 0.5f), false),
        CCProgressTo::create(2, 100));
    add("bar_reversed", 300, -120, picture, bar(CCPoint(1, 1), CCPoint(0.5f, 0.5f), true),
        CCProgressFromTo::create(2, 0, 100));

    size_t calls = 0;
    const int status = run.Run(nullptr, [&](int frame) {
        std::string line;
        for (const Shown& s : shown)
            line += (line.empty() ? "" : " ") + s.name + "=" + Float(s.timer->getPercentage()) + "/" +
                    std::to_string(s.timer->getVertexCount());
        const std::vector<test::ScriptCall> pushed = engine->CallsTo("pushFunction");
        for (; calls < pushed.size(); ++calls)
            line += "\nF" + std::to_string(frame) + " finish " + std::to_string(pushed[calls].args[0].i);
        return line;
    });
    CCScriptEngineManager::sharedManager()->removeScriptEngine();
    return status;
}

int RunStreak(int argc, char** argv) {
    Case run("streak", kStreakUsage);
    if (const int status = run.Start(argc, argv)) return status;
    CCTexture2D* ribbon = Texture(8, 8, [](int x, int) { return x < 4 ? 0xFFFFFFFFu : 0x4080FFFFu; });
    CCMotionStreak* streak = CCMotionStreak::create(1, 4, 24, ccc3(255, 220, 160), ribbon);
    run.scene->addChild(streak);
    auto head = [](int frame) {
        const float angle = 6.2831855f * static_cast<float>(frame) / 120;
        return CCPoint(200 * std::cos(angle), 200 * std::sin(angle));
    };
    return run.Run([&](int frame) { streak->setPosition(head(frame)); },
                   [&](int) {
                       const unsigned n = streak->getNumberOfPoints();
                       const CCPoint& h = streak->getHeadPosition();
                       return "points=" + std::to_string(n) + " head=" + Float(h.x) + "," + Float(h.y) +
                              " oldest=" + (n ? Float(streak->getPointStates()[0]) : std::string("-"));
                   });
}

int RunTrail(int argc, char** argv) {
    Case run("trail", kTrailUsage);
    if (const int status = run.Start(argc, argv)) return status;
    // At scale 1: the after-images are the sprite's children and copy its
    // scale, so a scaled sprite would scale them twice.
    CCSprite* sprite =
        CCSprite::createWithTexture(Texture(64, 64, [](int x, int y) { return Quadrants(x / 4, y / 4); }));
    sprite->setPosition(CCPoint(-300, 0));
    run.scene->addChild(sprite);
    CCActionTrail* trail = CCActionTrail::create(sprite);
    sprite->runAction(trail);
    return run.Run([&](int) { sprite->setPosition(CCPoint(sprite->getPositionX() + 4, 0)); },
                   [&](int) {
                       std::string opacities;
                       unsigned attached = 0;
                       for (unsigned i = 0; i < trail->getTrailCount(); ++i) {
                           CCSprite* image = trail->getTrailImage(i);
                           attached += image && image->getParent() == sprite;
                           opacities += " " + (image ? std::to_string(image->getOpacity()) : std::string("-"));
                       }
                       return "x=" + Float(sprite->getPositionX()) + " attached=" + std::to_string(attached) +
                              " ring=" + std::to_string(trail->getRingIndex()) + opacities;
                   });
}

}  // namespace kite_fx
