/*
 * Drives one particle effect through a headless engine frame by frame and writes what it sees as
 * text, and round-trips script files through read and save. RunFx sets up in a fixed order: GL
 * context when drawing, fake clock, recording script engine, resource service, texture and sprite
 * services when drawing, mesh and particle data, then the director with a sized test view and a
 * game scene. Each tick moves the fake clock by dt and runs one main loop. After loading, the
 * effect is reseeded, reset and traced per frame, and a drawing run ends with one extra draw read
 * back. Both entry points end the director, run one more loop, purge the pool and clear the engine
 * services, which are also cleared at the start.
 */
#include "tests/support/fx_runner.h"

#include <GLES2/gl2.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/mesh/MeshLayer.h"
#include "kite/particle_system/CCBillboardParticleRenderer.h"
#include "kite/particle_system/CCEmittedPSParticleRenderer.h"
#include "kite/particle_system/CCRibbonParticleRenderer.h"
#include "kite/particle_system/CCEntityParticleRenderer.h"
#include "kite/particle_system/CCMyParticleSystem.h"
#include "kite/particle_system/CCParticle.h"
#include "kite/particle_system/CCParticleDataManager.h"
#include "kite/particle_system/CCParticleSystemReader.h"
#include "kite/particle_system/CCParticleRenderBuffer.h"
#include "kite/particle_system/CCParticleTechnique.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTextureBase.h"
#include "kite/textures/TextureServices.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "tests/support/fake_clock.h"
#include "tests/support/fx_test_types.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/test_application.h"
#include "tests/support/test_view.h"

namespace kite {
namespace test {

namespace {

// Each wait also sleeps 5 ms of real time, so a load fails after at least 3 s of wall time.
const int kLoadFrameLimit = 600;
// Passed to SetPlayEndListener; PlayEnds counts the recorded calls by function name, not by this
// number.
const int kPlayEndHandler = 1;

// Counts every play-end call recorded since the engine began; RunFx compares two counts to find
// the ends of one frame.
size_t PlayEnds(const RecordingScriptEngine& engine) {
    size_t n = 0;
    for (const ScriptCall& call : engine.Calls())
        if (call.slot == "CallFunctionInStackTop" && call.name == "ParticalPlayEndListener") ++n;
    return n;
}

void Trace(std::FILE* out, int frame, CCMyParticleSystem* effect, bool particles) {
    std::fprintf(out, "frame %d elapsed=%.4f active=%lu\n", frame, effect->GetSinceStartTime(),
                 effect->GetTotalActiveNum());
    for (unsigned i = 0; i < effect->GetNumTechniques(); ++i) {
        CCParticleTechnique* t = effect->GetTechnique(i);
        std::fprintf(out, "  tech %u %s group=%d active=%u\n", i, t->GetName().c_str(), t->GetRenderGropuID(),
                     t->GetActiveNum());
        if (!particles) continue;
        for (CCParticle* p : t->GetActiveParticles()) {
            std::fprintf(out,
                         "    p %d pos=%.4f,%.4f,%.4f dir=%.4f,%.4f,%.4f ttl=%.4f size=%.4f,%.4f,%.4f rot=%.4f "
                         "col=%.4f,%.4f,%.4f,%.4f uv=%.4f,%.4f,%.4f,%.4f\n",
                         p->m_nParticleType, p->m_vPosition.x, p->m_vPosition.y, p->m_vPosition.z,
                         p->m_vDirection.x, p->m_vDirection.y, p->m_vDirection.z, p->m_fTimeToLive, p->m_fWidth,
                         p->m_fHeight, p->m_fDepth, p->m_fRotation, p->m_Color.r, p->m_Color.g, p->m_Color.b,
                         p->m_Color.a, p->m_fTexLeft, p->m_fTexTop, p->m_fTexRight, p->m_fTexBottom);
        }
    }
}

// Headless contexts for drawing runs, one per size asked for. They live
// until the process ends: tearing a display down unloads Mesa's driver,
// whose remaining allocations would read as leaks.
GLContext* RunContext(int width, int height, std::string* error) {
    // Allocated and never freed, so no context destructor runs at exit; a matching size that
    // cannot be made current returns null rather than creating another.
    static auto* contexts = new std::vector<std::unique_ptr<GLContext>>();
    for (const std::unique_ptr<GLContext>& c : *contexts)
        if (c->Width() == width && c->Height() == height) return c->MakeCurrent() ? c.get() : nullptr;
    GLContextConfig config;
    config.width = width;
    config.height = height;
    std::unique_ptr<GLContext> context = GLContext::Create(config, error);
    if (!context) return nullptr;
    contexts->push_back(std::move(context));
    return contexts->back().get();
}

// A renderer whose texture request has not been answered yet.
bool TexturesLoading(CCMyParticleSystem* effect) {
    for (unsigned i = 0; i < effect->GetNumTechniques(); ++i) {
        // Each renderer kind is tried by dynamic_cast; a renderer of none of these kinds never
        // holds the wait.
        auto* billboard = dynamic_cast<CCBillboardParticleRenderer*>(effect->GetTechnique(i)->GetRender());
        if (billboard && billboard->GetRenderBuffer() && billboard->GetRenderBuffer()->IsTextureLoading()) return true;
        auto* entity = dynamic_cast<CCEntityParticleRenderer*>(effect->GetTechnique(i)->GetRender());
        if (entity && entity->IsLoading()) return true;
        auto* ribbon = dynamic_cast<CCRibbonParticleRenderer*>(effect->GetTechnique(i)->GetRender());
        if (ribbon && ribbon->GetRenderBuffer() && ribbon->GetRenderBuffer()->IsTextureLoading()) return true;
        // Carried effects: their scripts while any is on the way (a script
        // that never comes ends its request), then their own textures.
        if (auto* emitted = dynamic_cast<CCEmittedPSParticleRenderer*>(effect->GetTechnique(i)->GetRender())) {
            // Recurses, so effects carried by carried effects are waited for too.
            for (CCMyParticleSystem* carried : emitted->GetSystems())
                if ((!carried->IsLoadFinish() && ParticleSystemLoader::LiveCount() > 0) || TexturesLoading(carried))
                    return true;
        }
    }
    return false;
}

void CollectGLErrors(std::set<GLenum>* errors) {
    // At most 16 reads, so a context that keeps returning an error cannot hold the loop; the set
    // keeps one entry per code.
    for (GLenum e = glGetError(), n = 0; e != GL_NO_ERROR && n < 16; e = glGetError(), ++n) errors->insert(e);
}

// The scene once more over the background, read back.
RGBAImage DrawPicture(CCGameScene* scene, const FxRunOptions& options) {
    // Bytes become 0..1: 255 gives 1.0, 128 gives about 0.502.
    glClearColor(options.background[0] / 255.0f, options.background[1] / 255.0f, options.background[2] / 255.0f,
                 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
    kmGLMatrixMode(KM_GL_MODELVIEW);
    // The scene is drawn with an identity model-view and the previous matrix is restored
    // afterwards.
    kmGLPushMatrix();
    kmGLLoadIdentity();
    scene->visit();
    kmGLPopMatrix();
    // Waits for drawing to finish so the readback sees the whole frame.
    glFinish();
    return CaptureFrame(options.width, options.height);
}

// An unreadable file yields an empty string.
std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Reads `path` into an effect and saves it to `saved`; false when no effect
// results.
bool ReadAndSave(const std::string& path, const std::string& saved) {
    CCMyParticleSystem* effect = CCMyParticleSystem::ParticleWithFile(path, nullptr);
    if (!effect) return false;
    CCParticleDataManager::SharedParticleDataMgr()->SaveScript(effect, saved);
    return true;
}

}  // namespace

int RoundtripFx(const std::vector<std::string>& files, bool testTypes, std::FILE* out) {
    // Declared first so it outlives everything below and every clock reading in the run is the
    // stepped one.
    FakeClock clock;
    CCClearEngineServices();
    CCParticleDataManager::RegisterWithDirector();
    CCDirector* director = CCDirector::sharedDirector();
    if (testTypes) RegisterFxTestTypes();
    // mkdtemp fills in the XXXXXX in place, which is why the name is a writable array.
    char folder[] = "/tmp/kite_fx_roundtrip.XXXXXX";
    const bool haveFolder = mkdtemp(folder) != nullptr;
    int differences = 0;
    int index = 0;
    for (const std::string& file : files) {
        // Saved copies get names of their own: a template name is taken once.
        const std::string first = std::string(folder) + "/rt" + std::to_string(index) + "a.xml";
        const std::string second = std::string(folder) + "/rt" + std::to_string(index) + "b.xml";
        ++index;
        // Short-circuits: a failed read or save skips the rest, and any failure counts as one
        // difference. The two saves are compared, not the source, so formatting that saving
        // changes once does not count.
        if (!haveFolder || !ReadAndSave(file, first) || !ReadAndSave(first, second) ||
            ReadAll(first) != ReadAll(second)) {
            std::fprintf(out, "differs: %s\n", file.c_str());
            ++differences;
        }
        // Removed even when never written; removing a missing file only fails quietly.
        std::remove(first.c_str());
        std::remove(second.c_str());
        // Releases this file's autoreleased objects before the next file is read.
        CCPoolManager::sharedPoolManager()->pop();
    }
    if (haveFolder) rmdir(folder);
    std::fprintf(out, "%zu files, %d differences\n", files.size(), differences);
    // One mainLoop after end() lets the director carry out its shutdown before the pool is purged.
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
    return differences ? 1 : 0;
}

int RunFx(const FxRunOptions& options, std::FILE* out) {
    const bool drawing = !options.png.empty() || options.picture;
    if (drawing) {
        std::string error;
        // Checked before any service is registered, so a missing context returns without anything
        // to tear down.
        if (options.width < 1 || options.height < 1 || !RunContext(options.width, options.height, &error)) {
            std::fprintf(out, "failed: no GL context of %dx%d: %s\n", options.width, options.height, error.c_str());
            return 1;
        }
    }
    FakeClock clock;
    ScopedRecordingEngine engine;
    UseDataFolder(options.root);
    CCClearEngineServices();
    ResService::RegisterWithDirector();
    if (drawing) {
        RegisterTextureServices();
        RegisterSpriteServices();
    }
    mesh::RegisterWithDirector();
    CCParticleDataManager::RegisterWithDirector();
    CCDirector* director = CCDirector::sharedDirector();
    if (drawing)
        director->setOpenGLView(new SizedTestView(static_cast<float>(options.width), static_cast<float>(options.height)));
    else
        director->setOpenGLView(new SizedTestView(960, 640));
    ResService* service = ResService::sharedResService();
    service->SetGameRootPath(options.root);
    service->AddDevelopFilePack("/", "loose");
    CCParticleDataManager* manager = CCParticleDataManager::SharedParticleDataMgr();
    if (options.testTypes) RegisterFxTestTypes();
    manager->SetScriptRootPath(options.scripts);
    manager->SetTextureRootPath(options.textures);
    manager->SetMeshRootPath(options.meshes);
    std::set<GLenum> glErrors;
    if (drawing) {
        // Discards one pending error so earlier work is not traced as this run's.
        glGetError();
        glClearColor(options.background[0] / 255.0f, options.background[1] / 255.0f,
                     options.background[2] / 255.0f, 1.0f);
    }

    CCGameScene* scene = CCGameScene::create();
    director->runWithScene(scene);
    // Rounded to whole microseconds: dt 0.016 gives 16000.
    const int64_t stepMicros = static_cast<int64_t>(options.dt * 1e6 + 0.5);
    auto tick = [&] {
        clock.AdvanceMicros(stepMicros);
        director->mainLoop();
    };
    // A first tick before the effect exists starts the scene running.
    tick();

    CCMyParticleSystem* effect = CCMyParticleSystem::Create(options.name, scene);
    effect->retain();
    // Kept disabled while loading, then reset and enabled, so traced frames start from the reset.
    effect->SetEnabled(false);
    if (options.once) effect->SetCycleCustom(false);
    if (options.group >= 0) effect->SetRenderGroupID(options.group);
    if (options.place[0] != 0 || options.place[1] != 0 || options.place[2] != 0) {
        effect->setPosition(options.place[0], options.place[1], 0.0f);
        // Degrees to radians: 90 gives about 1.5708.
        effect->SetZRotation(options.place[2] * 0.017453f);
    }
    effect->SetPlayEndListener(kPlayEndHandler);

    int status = 0;
    for (int waited = 0;; ++waited) {
        const bool loaded = effect->IsLoadFinish();
        if (loaded && !TexturesLoading(effect)) break;
        // Fails after 600 waits, or when the script is not loaded and no loader is left alive,
        // meaning its request ended without an effect.
        if (waited >= kLoadFrameLimit || (!loaded && ParticleSystemLoader::LiveCount() == 0)) {
            std::fprintf(out, "failed: loading\n");
            status = 1;
            break;
        }
        // The script is read on the resource service's worker and the
        // textures decoded on the decoder's, in real time.
        usleep(5000);
        tick();
    }
    if (status == 0) {
        // Seeded right before the reset and the first frame, so for one seed the rand sequence
        // they see starts at the same point.
        std::srand(options.seed);
        effect->ResetData();
        effect->SetEnabled(true);
        size_t ends = PlayEnds(*engine);
        for (int frame = 1; frame <= options.frames; ++frame) {
            tick();
            Trace(out, frame, effect, options.particles);
            // Prints one line per new end, so one frame can print several.
            for (size_t n = PlayEnds(*engine); ends < n; ++ends) std::fprintf(out, "play_end frame=%d\n", frame);
        }
        if (drawing) {
            const RGBAImage picture = DrawPicture(scene, options);
            // Read after the final draw; errors from the whole run are pending since the reset of
            // the error state at setup.
            CollectGLErrors(&glErrors);
            for (GLenum e : glErrors) std::fprintf(out, "gl error 0x%04x\n", e);
            std::string error;
            // The picture is handed back even when the PNG write then fails.
            if (options.picture) *options.picture = picture;
            if (!options.png.empty() && !WritePNG(options.png, picture, &error)) {
                std::fprintf(out, "failed: png %s: %s\n", options.png.c_str(), error.c_str());
                status = 1;
            }
        }
        if (status == 0) std::fprintf(out, "ok frames=%d\n", options.frames);
    }
    effect->ClearPlayEndListener();
    effect->release();
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
    if (drawing) {
        // Drawing runs reset the texture makers to empty so they do not carry into the next run.
        CCTextureBase::setMakers(CCTextureBase::Makers());
        CCTextureBase::setCachedMaker(nullptr);
    }
    return status;
}

std::string RunFxTrace(const FxRunOptions& options, int* status) {
    // A tmpfile is deleted when closed; if none can be made, the run is skipped, an empty string
    // returned and `status` left untouched.
    std::FILE* file = std::tmpfile();
    if (!file) return std::string();
    const int result = RunFx(options, file);
    if (status) *status = result;
    std::string text;
    std::rewind(file);
    char chunk[4096];
    for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, file)) > 0;) text.append(chunk, n);
    std::fclose(file);
    return text;
}

std::string ReviewedTrace(const std::string& folder, const std::string& name) {
    std::ifstream in(folder + "/" + name + ".trace", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace test
}  // namespace kite
