// kite_cspriteview: loads one csprite package (or plain image) the way the
// client does, on a headless view and a director ticking at 60 Hz, and says
// what came of it.
//
//   kite_cspriteview --data DIR [--anim NAME]... [--frames N] [--sheet OUT.png] PATH
//
// DIR is the game root, served by a loose-file pack under PATH's first
// folder ("res/hero.csprite" is read from DIR/res/hero.csprite). Each --anim
// asks for one animation (none, or "default", is the whole file). Frames run
// until every request has been answered, at most N (600 unless given),
// printing "frame F: load=S anim_state=A" whenever the resource's load state
// or animation state changes, and end with
//
//   ok anims=<names, sorted, comma-separated> textures=<count>
//
// or "failed" and exit status 1 (the reason on stderr; a DIR that is no
// folder fails so before anything starts). --sheet draws every frame of those
// animations, in name order then frame order, left to right, 1:1 in pixels
// (reversed frames flipped) on black, one atlas per texture, and writes the
// picture as a PNG.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/kazmath/mat4.h"
#include "kite/resource/CCResService.h"
#include "kite/shaders/CCGLProgram.h"
#include "kite/shaders/CCShaderCache.h"
#include "kite/shaders/ccGLStateCache.h"
#include "kite/sprite_nodes/CCAnimation.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/support/CCTime.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureAtlas.h"
#include "kite/textures/TextureServices.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "tests/support/fake_clock.h"
#include "tests/support/test_view.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

using namespace kite;

namespace {

// The headless surface; a sheet must fit in it.
const int kWidth = 2048;
const int kHeight = 1024;
const int kFrameMicros = 16667;

struct Options {
    std::string data;
    std::vector<std::string> anims;
    int frames = 600;
    std::string sheet;
    std::string path;
};

const char kUsage[] = "usage: kite_cspriteview --data DIR [--anim NAME]... [--frames N] [--sheet OUT.png] PATH\n";

bool Parse(int argc, char** argv, Options* o, std::string* why) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) {
            if (!o->path.empty()) {
                *why = "one PATH only";
                return false;
            }
            o->path = arg;
        } else if (arg == "--data" || arg == "--anim" || arg == "--frames" || arg == "--sheet") {
            const char* value = kite_tools::OptionValue(argc, argv, &i);
            if (!value) {
                *why = arg + " needs a value";
                return false;
            }
            if (arg == "--data") o->data = value;
            if (arg == "--anim") o->anims.push_back(value);
            if (arg == "--sheet") o->sheet = value;
            if (arg == "--frames" && !kite_tools::ParseInt(value, 1, 100000, &o->frames)) {
                *why = "--frames wants a count from 1 to 100000, not '" + std::string(value) + "'";
                return false;
            }
        } else {
            *why = kite_tools::Unexpected(argv[i]);
            return false;
        }
    }
    if (o->data.empty() || o->path.empty()) {
        *why = "--data and PATH are needed";
        return false;
    }
    return true;
}

// Counts the answers of the requests.
class Answer final : public ResObj::Listner {
public:
    explicit Answer(int* answered) : m_answered(answered) {}
    void OnPreparedCompleted(ResObj*) override { ++*m_answered; }
    void Free() override { delete this; }

private:
    int* m_answered;
};

struct SheetFrame {
    CCSpriteFrame* frame;
    float x;
};

// Draws the frames left to right from the bottom-left corner and writes the
// picture of their size.
bool DrawSheet(const std::vector<CCSpriteFrame*>& frames, const std::string& out, std::string* error) {
    float width = 0, height = 0;
    for (CCSpriteFrame* f : frames) {
        width += f->getRectInPixels().size.width;
        if (f->getRectInPixels().size.height > height) height = f->getRectInPixels().size.height;
    }
    if (width < 1 || height < 1 || width > kWidth || height > kHeight) {
        *error = "the sheet (" + std::to_string(int(width)) + "x" + std::to_string(int(height)) +
                 ") is empty or larger than " + std::to_string(kWidth) + "x" + std::to_string(kHeight);
        return false;
    }
    const int w = static_cast<int>(width), h = static_cast<int>(height);
    glViewport(0, 0, w, h);
    glDisable(GL_DEPTH_TEST);
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    kmGLMatrixMode(KM_GL_PROJECTION);
    kmMat4 ortho;
    kmMat4OrthographicProjection(&ortho, 0, width, 0, height, -1, 1);
    kmGLLoadMatrix(&ortho);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    kmGLLoadIdentity();
    CCGLProgram* program = CCShaderCache::sharedShaderCache()->programForKey(kCCShader_PositionTextureColor);
    program->use();
    program->setUniformsForBuiltins();

    // One atlas per texture, in the order the textures first appear.
    std::vector<CCTexture2D*> order;
    std::map<CCTexture2D*, std::vector<ccV3F_C4B_T2F_Quad>> quads;
    float x = 0;
    for (CCSpriteFrame* f : frames) {
        CCTexture2D* texture = f->getTexture();
        const CCRect& r = f->getRectInPixels();
        if (!quads.count(texture)) order.push_back(texture);
        texture->setAliasTexParameters();
        const float tw = static_cast<float>(texture->getPixelsWide());
        const float th = static_cast<float>(texture->getPixelsHigh());
        float u0 = r.origin.x / tw, u1 = (r.origin.x + r.size.width) / tw;
        const float v0 = r.origin.y / th, v1 = (r.origin.y + r.size.height) / th;
        if (f->isReversed()) std::swap(u0, u1);
        ccV3F_C4B_T2F_Quad q = {};
        const ccColor4B white = {255, 255, 255, 255};
        q.tl = {{x, r.size.height, 0}, white, {u0, v0}};
        q.bl = {{x, 0, 0}, white, {u0, v1}};
        q.tr = {{x + r.size.width, r.size.height, 0}, white, {u1, v0}};
        q.br = {{x + r.size.width, 0, 0}, white, {u1, v1}};
        quads[texture].push_back(q);
        x += r.size.width;
    }
    for (CCTexture2D* texture : order) {
        const std::vector<ccV3F_C4B_T2F_Quad>& list = quads[texture];
        CCTextureAtlas* atlas = CCTextureAtlas::createWithTexture(texture, static_cast<unsigned>(list.size()));
        if (!atlas) {
            *error = "no atlas for " + texture->getTextureName();
            return false;
        }
        atlas->updateQuads(list.data(), 0, static_cast<unsigned>(list.size()));
        if (texture->hasPremultipliedAlpha()) {
            ccGLBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
        } else {
            ccGLBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
        }
        atlas->drawQuads();
    }
    glFinish();
    return WritePNG(out, CaptureFrame(w, h), error);
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    Options options;
    std::string why;
    if (!Parse(argc, argv, &options, &why)) return kite_tools::UsageError("kite_cspriteview", why, kUsage);
    if (!kite_tools::IsFolder(options.data, &why)) {
        kite_tools::Failed("kite_cspriteview", why);
        std::printf("failed\n");
        return 1;
    }

    GLContextConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &why);
    if (!context) {
        std::fprintf(stderr, "kite_cspriteview: no GL context: %s\n", why.c_str());
        std::printf("failed\n");
        return 1;
    }
    // Wall time moves only when a frame says so.
    test::FakeClock clock;
    ResService::RegisterWithDirector();
    RegisterTextureServices();
    RegisterSpriteServices();
    CCDirector* director = CCDirector::sharedDirector();
    director->setContentScaleFactor(1.0f);
    director->setOpenGLView(new test::SizedTestView(kWidth, kHeight));
    director->setProjection(kCCDirectorProjection2D);

    std::string path = options.path;
    if (path[0] != '/') path = "/" + path;
    const size_t slash = path.find('/', 1);
    ResService* service = ResService::sharedResService();
    service->SetGameRootPath(options.data);
    service->AddDevelopFilePack(slash == std::string::npos ? "/" : path.substr(0, slash), "cspriteview");

    int answered = 0, asked = 0;
    std::vector<std::unique_ptr<CCResAnimatonCspriteLoader>> loaders;
    std::vector<std::string> wanted = options.anims;
    if (wanted.empty()) wanted.push_back("default");
    for (const std::string& anim : wanted) {
        ++asked;
        loaders.emplace_back(
            new CCResAnimatonCspriteLoader(path, anim, new Answer(&answered), CCResCspriteManager::kSpritePriority));
    }
    CCResCsprite* resource = dynamic_cast<CCResCsprite*>(loaders.front()->GetCsprite());

    // The engine's clock steps one display frame a frame; the frames keep
    // the display's pace in wall time too, since the file reading and the
    // decoding run on workers that take the time they take.
    int lastLoad = -1, lastAnim = -1;
    auto deadline = std::chrono::steady_clock::now();
    for (int frame = 1; frame <= options.frames && resource; ++frame) {
        deadline += std::chrono::microseconds(kFrameMicros);
        std::this_thread::sleep_until(deadline);
        clock.AdvanceMicros(kFrameMicros);
        director->mainLoop();
        const int load = resource->GetCurrentState(), anim = resource->GetAnimationState();
        if (load != lastLoad || anim != lastAnim) {
            std::printf("frame %d: load=%d anim_state=%d\n", frame, load, anim);
            lastLoad = load;
            lastAnim = anim;
        }
        if (answered >= asked) break;
    }

    int status = 0;
    if (!resource || answered < asked || !resource->IsOk()) {
        std::printf("failed\n");
        std::fflush(stdout);
        kite_tools::Failed("kite_cspriteview", options.path + (answered < asked ? " was not answered" : " did not load") +
                                                   " from " + options.data);
        status = 1;
    } else {
        std::vector<std::string> names = resource->AnimationNames();
        std::string list;
        for (const std::string& name : names) list += (list.empty() ? "" : ",") + name;
        std::printf("ok anims=%s textures=%zu\n", list.c_str(), resource->TextureCount());
        if (!options.sheet.empty()) {
            std::vector<CCSpriteFrame*> frames;
            for (const std::string& name : names) {
                CCAnimation* animation = resource->GetAnimationByName(name);
                for (unsigned i = 0; animation && i < animation->getFrames()->count(); ++i)
                    frames.push_back(animation->getAnimFrameByIndex(i)->getSpriteFrame());
            }
            if (!DrawSheet(frames, options.sheet, &why)) {
                std::fprintf(stderr, "kite_cspriteview: %s\n", why.c_str());
                status = 1;
            }
        }
    }
    std::fflush(stdout);

    loaders.clear();
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
    CCTextureBase::setMakers(CCTextureBase::Makers());
    CCTextureBase::setCachedMaker(nullptr);
    context.reset();
    return status;
}
