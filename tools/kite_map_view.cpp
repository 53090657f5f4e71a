// kite_map view: a map file loaded into a map instance on a running game
// scene of a headless director, the way a client shows it.
//
//   kite_map view --root DIR --map PATH [--size WxH] [--camera X,Y |
//                 --camera-path FILE] [--frames N] [--sc LEVEL] [--trace]
//                 [--png-at F:PATH]...
//
// DIR is served as loose files under "/". The map instance runs on the
// director's scheduler with four script handlers (finish 1, spare 2, ensure
// finished 3, ensure progress 4) that an installed recording script engine
// takes. The tool steps frames until the load's finish handler has run (at
// most 600; else "failed: loading", exit 1): that frame is frame 0, and N
// more frames follow (default 1). A map file that was not read (a PATH DIR
// does not hold, or one the reader refuses), a DIR that is no folder or a
// camera path that cannot be read is a failure too: exit 1 with the reason
// on stderr, and no picture. The camera's centre starts at --camera
// (default the view's half size, so the map's corner is at the bottom left);
// a camera path's lines "F X Y" move it there before frame F. --sc pins the
// client quality level (0 high, 1 low, 2 very low). --trace prints
//
//   F<frame> render NAME | F<frame> clear NAME | F<frame> CALL ARG=VALUE...
//
// for every tile drawn or cleared and every script call. --png-at writes
// the frame F's picture to PATH. Last line "ok frames=N".
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "kite/CCCamera.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/stat/PerformanceModule.h"
#include "kite/terrain/CCMapInstance.h"
#include "kite/textures/TextureServices.h"
#include "kite/water/CCWaterEffectManager.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_script_engine.h"
#include "tests/support/test_view.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

using namespace kite;

// kite_map's usage, view's lines among them, with a line on why.
int MapUsageError(const std::string& why);
// ": " and the last engine error line kite_map has seen, or nothing.
std::string MapLastErrorSaid();

namespace {

struct CameraStop {
    float x, y;
};

std::string Describe(const test::ScriptCall& call) {
    std::string line = call.name;
    for (const test::ScriptArg& a : call.args) {
        char text[64];
        switch (a.kind) {
            case test::ScriptArg::Kind::Bool:
                line += a.i ? " b=true" : " b=false";
                break;
            case test::ScriptArg::Kind::Double:
                std::snprintf(text, sizeof text, " d=%g", a.d);
                line += text;
                break;
            case test::ScriptArg::Kind::Text:
                line += " s=" + a.s;
                break;
            default:
                line += " i=" + std::to_string(a.i);
                break;
        }
    }
    return line;
}

}  // namespace

int MapView(int argc, char** argv) {
    std::string root, mapPath, cameraPath;
    int width = 256, height = 192, frames = 1, sc = -1;
    bool trace = false, haveCamera = false;
    CameraStop camera = {0, 0};
    std::map<int, std::vector<std::string>> pngs;
    for (int i = 2; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) return MapUsageError("view takes no word " + arg);
        if (arg == "--trace") {
            trace = true;
            continue;
        }
        const char* value = kite_tools::OptionValue(argc, argv, &i);
        if (arg == "--root" || arg == "--map" || arg == "--camera-path") {
            if (!value) return MapUsageError(arg + " needs a value");
            std::string& field = arg == "--root" ? root : arg == "--map" ? mapPath : cameraPath;
            field = value;
        } else if (arg == "--size") {
            if (!kite_tools::ParseSize(value, 1, 4096, &width, &height))
                return MapUsageError("--size wants WxH from 1x1 to 4096x4096");
        } else if (arg == "--camera") {
            double xy[2];
            if (kite_tools::ParseNumbers(value, ',', 2, 2, -1e9, 1e9, xy) != 2)
                return MapUsageError("--camera wants a centre as X,Y");
            camera = {static_cast<float>(xy[0]), static_cast<float>(xy[1])};
            haveCamera = true;
        } else if (arg == "--frames") {
            if (!kite_tools::ParseInt(value, 0, 100000, &frames))
                return MapUsageError("--frames wants a count from 0 to 100000");
        } else if (arg == "--sc") {
            if (!kite_tools::ParseInt(value, 0, 2, &sc)) return MapUsageError("--sc wants a level from 0 to 2");
        } else if (arg == "--png-at") {
            // F:PATH, the frame a picture is taken at and where it goes.
            const std::string shot = value ? value : "";
            const size_t colon = shot.find(':');
            int frame = 0;
            if (colon == std::string::npos || colon + 1 == shot.size() ||
                !kite_tools::ParseInt(shot.substr(0, colon).c_str(), 0, 100000, &frame) ||
                kite_tools::LooksLikeOption(shot.c_str() + colon + 1))
                return MapUsageError("--png-at wants F:PATH");
            pngs[frame].push_back(shot.substr(colon + 1));
        } else {
            return MapUsageError(kite_tools::Unexpected(arg.c_str()));
        }
    }
    if (root.empty() || mapPath.empty()) return MapUsageError("view needs --root and --map");
    if (haveCamera && !cameraPath.empty()) return MapUsageError("give one of --camera and --camera-path");
    if (!haveCamera) camera = {width / 2.0f, height / 2.0f};
    std::string why;
    if (!kite_tools::IsFolder(root, &why)) return kite_tools::Failed("kite_map", why);
    std::map<int, CameraStop> path;
    if (!cameraPath.empty()) {
        std::string text;
        if (!kite_tools::ReadInput(cameraPath, &text, &why)) return kite_tools::Failed("kite_map", why);
        std::istringstream in(text);
        std::string line;
        while (std::getline(in, line)) {
            std::istringstream words(line);
            int frame = 0;
            CameraStop stop;
            if (line.empty() || line[0] == '#') continue;
            if (!(words >> frame >> stop.x >> stop.y))
                return kite_tools::Failed("kite_map", cameraPath + ": bad camera path line \"" + line + "\"");
            path[frame] = stop;
        }
    }

    GLContextConfig config;
    config.width = width;
    config.height = height;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &why);
    if (!context) {
        std::printf("failed: no GL context: %s\n", why.c_str());
        return 1;
    }
    int status = 0;
    {
        test::FakeClock clock(1000, 0);
        test::ScopedRecordingEngine engine;
        ResService::RegisterWithDirector();
        RegisterTextureServices();
        RegisterSpriteServices();
        CCWaterEffectManager::RegisterWithDirector();
        CCDirector* director = CCDirector::sharedDirector();
        director->setOpenGLView(new test::SizedTestView(width, height));
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(root);
        service->SetGameTempRootPath(root + "/.cache");
        service->AddDevelopFilePack("/", "loose");
        if (sc >= 0) PerformanceModule::sharePerformance()->SetClientSCLevelForTest(sc);
        CCGameScene* scene = CCGameScene::create();
        director->runWithScene(scene);
        auto place = [&](const CameraStop& at) {
            CCCamera* cam = scene->getCamera();
            cam->setEyeXYZ(at.x, at.y, CCCamera::getZEye());
            cam->setCenterXYZ(at.x, at.y, 0.0f);
        };
        place(camera);

        int frame = 0;
        size_t callsShown = 0;
        auto showCalls = [&] {
            const std::vector<test::ScriptCall> calls = engine->CallsTo("CallFunctionInStackTop");
            for (; callsShown < calls.size(); ++callsShown)
                if (trace) std::printf("F%d %s\n", frame, Describe(calls[callsShown]).c_str());
        };
        CCMapInstance* map = CCMapInstance::create(scene, director->getScheduler());
        map->retain();
        map->SetTraceHook([&](const MapInstanceEvent& e) {
            if (!trace) return;
            if (e.kind == MapInstanceEvent::kTileDrawn) std::printf("F%d render %s\n", frame, e.tile.c_str());
            if (e.kind == MapInstanceEvent::kTileCleared) std::printf("F%d clear %s\n", frame, e.tile.c_str());
        });
        map->AsyncLoadTerrianFile(mapPath.c_str(), 1, 2, 3, 4);
        auto tick = [&] {
            clock.AdvanceMicros(16667);
            director->mainLoop();
        };
        auto finished = [&] {
            for (const test::ScriptCall& call : engine->CallsTo("CallFunctionInStackTop"))
                if (call.name == "ScriptTerrianLoadCallBack") return true;
            return false;
        };
        bool loaded = false;
        for (int i = 0; i < 600 && !loaded; ++i) {
            auto stop = path.find(0);
            if (stop != path.end()) place(stop->second);
            tick();
            loaded = finished();
            if (!loaded) usleep(1000);
        }
        showCalls();
        // The finish handler runs for a file that was not read too; only a
        // map read has a scene (the reader takes no size below 1).
        if (!loaded || map->GetSceneWidth() <= 0) {
            std::printf("failed: loading\n");
            std::fflush(stdout);
            kite_tools::Failed("kite_map", mapPath + " did not load from " + root + MapLastErrorSaid());
            status = 1;
        }
        auto capture = [&](int f) {
            auto wanted = pngs.find(f);
            if (wanted == pngs.end()) return;
            RGBAImage image = CaptureFrame(width, height);
            for (const std::string& out : wanted->second)
                if (!WritePNG(out, image, &why)) {
                    std::printf("failed: %s\n", why.c_str());
                    status = 1;
                }
        };
        if (status == 0) capture(0);
        for (frame = 1; status == 0 && frame <= frames; ++frame) {
            auto stop = path.find(frame);
            if (stop != path.end()) place(stop->second);
            // Loads finish on worker threads: a nap lets the frame's
            // deliveries be there, as on a client at its frame rate.
            usleep(2000);
            tick();
            showCalls();
            capture(frame);
        }
        map->unscheduleAllSelectors();
        map->release();
        director->end();
        director->mainLoop();
        CCPoolManager::purgePoolManager();
        CCClearEngineServices();
        if (status == 0) std::printf("ok frames=%d\n", frames);
    }
    return status;
}
