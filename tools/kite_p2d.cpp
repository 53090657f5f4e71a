// kite_p2d (--plist FILE | --preset NAME) [--seed S] [--frames N] [--dt D]
//          [--batch K] [--trace] [--out FILE.png]
//
// Runs a property-list particle system (or one of the eleven presets: Fire,
// Fireworks, Sun, Galaxy, Flower, Meteor, Spiral, Explosion, Smoke, Snow,
// Rain) headless on a 320 x 240 view whose origin is its bottom-left
// corner, stepping it N times (default 60) by D seconds (default 1/60)
// after srand(S) (default 1), and drawing every step. With --batch K, K
// such systems share one particle batch node (one draw call). A list's
// texture names are looked up beside the list.
//
// --trace prints, after each step, "frame F: count=C" and the first three
// particles of the first system ("  pI pos=(x, y) colour=(r, g, b, a)
// size=S rotation=R"). --out writes the last frame. The run ends with
// "ok count=C draws=D" (C: live particles of all systems, D: draw calls of
// the last frame), or "failed" and exit status 1.
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/doubles/StandIns.h"
#include "kite/particle_nodes/CCParticleBatchNode.h"
#include "kite/particle_nodes/CCParticleExamples.h"
#include "kite/particle_nodes/CCParticleSystemQuad.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/textures/CCTextureCache.h"
#include "kite/textures/TextureServices.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

using namespace kite;

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 240;

using Maker = std::function<CCParticleSystemQuad*()>;

const std::map<std::string, Maker>& Presets() {
    static const std::map<std::string, Maker> presets = {
        {"Fire", [] { return CCParticleFire::create(); }},
        {"Fireworks", [] { return CCParticleFireworks::create(); }},
        {"Sun", [] { return CCParticleSun::create(); }},
        {"Galaxy", [] { return CCParticleGalaxy::create(); }},
        {"Flower", [] { return CCParticleFlower::create(); }},
        {"Meteor", [] { return CCParticleMeteor::create(); }},
        {"Spiral", [] { return CCParticleSpiral::create(); }},
        {"Explosion", [] { return CCParticleExplosion::create(); }},
        {"Smoke", [] { return CCParticleSmoke::create(); }},
        {"Snow", [] { return CCParticleSnow::create(); }},
        {"Rain", [] { return CCParticleRain::create(); }},
    };
    return presets;
}

const char kUsage[] =
    "usage: kite_p2d (--plist FILE | --preset NAME) [--seed S] [--frames N] [--dt D] [--batch K] [--trace] "
    "[--out FILE.png]\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_p2d", why, kUsage); }

void Trace(int frame, unsigned int count, CCParticleSystem* first) {
    std::printf("frame %d: count=%u\n", frame, count);
    const sCCParticle* particles = first->getParticles();
    for (unsigned int i = 0; i < 3 && i < first->getParticleCount(); ++i) {
        const sCCParticle& p = particles[i];
        std::printf("  p%u pos=(%.3f, %.3f) colour=(%.3f, %.3f, %.3f, %.3f) size=%.3f rotation=%.3f\n", i, p.pos.x,
                    p.pos.y, p.color.r, p.color.g, p.color.b, p.color.a, p.size, p.rotation);
    }
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    std::string plist, preset, out;
    long seed = 1;
    int frames = 60, batch = 0;
    float dt = 1.0f / 60.0f;
    bool trace = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) return Usage(kite_tools::Unexpected(argv[i]));
        if (arg == "--trace") {
            trace = true;
            continue;
        }
        if (arg != "--plist" && arg != "--preset" && arg != "--seed" && arg != "--frames" && arg != "--batch" &&
            arg != "--dt" && arg != "--out")
            return Usage(kite_tools::Unexpected(argv[i]));
        const char* value = kite_tools::OptionValue(argc, argv, &i);
        if (!value) return Usage(arg + " needs a value");
        double seconds = 0;
        if (arg == "--plist") {
            plist = value;
        } else if (arg == "--out") {
            out = value;
        } else if (arg == "--preset") {
            preset = value;
            if (preset.rfind("CCParticle", 0) == 0) preset = preset.substr(10);
            if (!Presets().count(preset)) return Usage("no preset '" + preset + "'");
        } else if (arg == "--seed") {
            if (!kite_tools::ParseInt(value, 0L, static_cast<long>(UINT_MAX), &seed))
                return Usage(std::string("--seed wants a number from 0 to 4294967295, not '") + value + "'");
        } else if (arg == "--frames") {
            if (!kite_tools::ParseInt(value, 1, 100000, &frames))
                return Usage(std::string("--frames wants 1 to 100000, not '") + value + "'");
        } else if (arg == "--batch") {
            if (!kite_tools::ParseInt(value, 1, 64, &batch))
                return Usage(std::string("--batch wants 1 to 64, not '") + value + "'");
        } else if (kite_tools::ParseNumber(value, 0, 10, &seconds)) {
            dt = static_cast<float>(seconds);
        } else {
            return Usage(std::string("--dt wants seconds from 0 to 10, not '") + value + "'");
        }
    }
    if (plist.empty() == preset.empty()) return Usage("give one of --plist and --preset");

    // A list is read from its own folder, which becomes the bundle, so its
    // texture names resolve beside it whatever the working directory.
    std::string listName;
    if (!plist.empty()) {
        std::string why;
        char* full = kite_tools::IsFile(plist, &why) ? realpath(plist.c_str(), nullptr) : nullptr;
        if (!full) {
            kite_tools::Failed("kite_p2d", why.empty() ? "no file " + plist : why);
            std::printf("failed\n");
            return 1;
        }
        const std::string path = full;
        std::free(full);
        const size_t slash = path.rfind('/');
        PlatformPaths::SetBundlePath(path.substr(0, slash));
        listName = path.substr(slash + 1);
    }

    GLContextConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::string error;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &error);
    if (!context) {
        std::fprintf(stderr, "kite_p2d: no GL context: %s\n", error.c_str());
        std::printf("failed\n");
        return 1;
    }
    doubles::SetRecording(false);
    RegisterTextureServices();
    doubles::RegisterStandIns();
    CCDirector* director = CCDirector::sharedDirector();
    director->setOpenGLView(new test::SizedTestView(kWidth, kHeight));
    director->setProjection(kCCDirectorProjection2D);

    bool ok = true;
    unsigned int count = 0, draws = 0;
    {
        std::srand(static_cast<unsigned int>(seed));
        // The 2D projection centres the origin; this node puts it at the
        // bottom-left corner, where the presets expect it.
        CCNode* root = CCNode::create();
        root->retain();
        root->setPosition(CCPoint(-kWidth / 2.0f, -kHeight / 2.0f));
        auto make = [&]() -> CCParticleSystemQuad* {
            return plist.empty() ? Presets().at(preset)() : CCParticleSystemQuad::create(listName.c_str());
        };
        std::vector<CCParticleSystemQuad*> systems;
        for (int k = 0; k < (batch ? batch : 1); ++k) {
            CCParticleSystemQuad* system = make();
            if (!system) {
                kite_tools::Failed("kite_p2d", plist.empty() ? "the preset " + preset + " made no particle system"
                                                             : plist + " made no particle system");
                ok = false;
                break;
            }
            systems.push_back(system);
        }
        if (ok && batch) {
            CCParticleBatchNode* node = CCParticleBatchNode::createWithTexture(
                systems[0]->getTexture(), static_cast<unsigned int>(systems[0]->getTotalParticles() * batch));
            if (!node) {
                ok = false;
            } else {
                root->addChild(node);
                for (CCParticleSystemQuad* system : systems) node->addChild(system);
                if (node->getChildrenCount() != systems.size()) ok = false;
            }
        } else if (ok) {
            root->addChild(systems[0]);
        }
        for (int frame = 0; ok && frame < frames; ++frame) {
            count = 0;
            for (CCParticleSystemQuad* system : systems) {
                system->update(dt);
                count += system->getParticleCount();
            }
            glClearColor(0, 0, 0, 1);
            glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
            const unsigned int before = g_uNumberOfDraws;
            root->visit();
            draws = g_uNumberOfDraws - before;
            if (trace) Trace(frame, count, systems[0]);
        }
        if (ok && !out.empty() && !WritePNG(out, CaptureFrame(kWidth, kHeight), &error)) {
            std::fprintf(stderr, "kite_p2d: %s\n", error.c_str());
            ok = false;
        }
        root->removeAllChildrenWithCleanup(true);
        root->release();
    }

    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    CCTextureCache::purgeSharedTextureCache();
    CCClearEngineServices();
    context.reset();
    if (!ok) {
        std::printf("failed\n");
        return 1;
    }
    std::printf("ok count=%u draws=%u\n", count, draws);
    return 0;
}
