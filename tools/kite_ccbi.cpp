// kite_ccbi: writes ".ccbi" documents from a text spec and shows what the
// reader makes of one.
//
//   kite_ccbi write SPEC OUT          the document of SPEC (tools/ccbi/ccbi_writer.h)
//   kite_ccbi dump FILE [--root PATH] reads FILE with the default loaders
//   kite_ccbi render FILE --size WxH --out PNG [--run NAME] [--frames N]
//   kite_ccbi trace FILE --run NAME --tag T --prop NAME --dt S --frames N
//
// render reads FILE into a running scene on a headless view of W x H,
// starts sequence NAME (the auto-play one runs without it), steps the engine
// clock N frames of 1/60 s (default 0) and writes the frame drawn then.
// trace reads FILE the same way without drawing, starts NAME, and prints
// one line per step of S seconds, the first before any: the time and the
// property's value on the first node of tag T (depth first, the root
// first), every number "%.3f": "position" and "scale" x y, "rotation",
// "opacity", "color" r g b, "visible" 0 or 1.
//
// dump prints one line per node, indented two blanks a level:
//   <class> children=<n> userObject=<class or none> [autoplay=<id or none>]
//   tag=.. pos=(x,y) size=(w,h) scale=(sx,sy) rot=.. visible=0|1
// (autoplay on document roots, the nodes that carry a manager), then the
// document's sequences and every line the read logged. The files a document
// names are found beside FILE; --root sets the reader's root path. A read
// that gives no node prints "none" and exits 1.
#include <cxxabi.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <typeinfo>
#include <vector>

#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/CCScheduler.h"
#include "kite/base_nodes/CCProtocols.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/doubles/Record.h"
#include "kite/doubles/StandIns.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/textures/TextureServices.h"
#include "linux/gl/FrameCapture.h"
#include "linux/gl/GLContext.h"
#include "tests/support/test_view.h"
#include "tools/ccbi/ccbi_writer.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

using namespace kite;
using namespace kite::extension;

namespace {

const char kUsage[] =
    "usage: kite_ccbi write SPEC OUT | kite_ccbi dump FILE [--root PATH]\n"
    "       kite_ccbi render FILE --size WxH --out PNG [--run NAME] [--frames N]\n"
    "       kite_ccbi trace FILE --run NAME --tag T --prop NAME --dt S --frames N\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_ccbi", why, kUsage); }

std::vector<std::string> g_log;

void Observe(int level, const char* message, void*) {
    // Level 4 is the engine's notes on the GL it found: they name the
    // machine, not the document.
    if (level >= 4) return;
    std::string text(message);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    g_log.push_back("log " + std::to_string(level) + ": " + text);
}

std::string ClassName(const CCObject* object) {
    if (!object) return "none";
    int status = 0;
    const char* mangled = typeid(*object).name();
    std::unique_ptr<char, void (*)(void*)> demangled(abi::__cxa_demangle(mangled, nullptr, nullptr, &status),
                                                     std::free);
    std::string name = status == 0 && demangled ? demangled.get() : mangled;
    const size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}

std::string Num(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", static_cast<double>(v));
    return buf;
}

void Dump(CCNode* node, int depth, std::ostream& out) {
    CCObject* user = node->getUserObject();
    out << std::string(static_cast<size_t>(depth) * 2, ' ') << ClassName(node)
        << " children=" << node->getChildrenCount() << " userObject=" << ClassName(user);
    if (auto* manager = dynamic_cast<CCBAnimationManager*>(user)) {
        const int id = manager->getAutoPlaySequenceId();
        out << " autoplay=" << (id == -1 ? std::string("none") : std::to_string(id));
    }
    const CCPoint& p = node->getPosition();
    const CCSize& s = node->getContentSize();
    out << " tag=" << node->getTag() << " pos=(" << Num(p.x) << "," << Num(p.y) << ") size=(" << Num(s.width) << ","
        << Num(s.height) << ") scale=(" << Num(node->getScaleX()) << "," << Num(node->getScaleY())
        << ") rot=" << Num(node->getRotation()) << " visible=" << (node->isVisible() ? 1 : 0) << "\n";
    if (CCArray* children = node->getChildren())
        for (CCObject* child : *children) Dump(static_cast<CCNode*>(child), depth + 1, out);
}

int Write(const char* specPath, const char* outPath) {
    std::string spec, doc, error;
    if (!kite_tools::ReadInput(specPath, &spec, &error)) return kite_tools::Failed("kite_ccbi", error);
    if (!ccbi::WriteDocument(spec, &doc, &error)) {
        std::fprintf(stderr, "kite_ccbi: %s: %s\n", specPath, error.c_str());
        return 1;
    }
    std::ofstream out(outPath, std::ios::binary);
    out << doc;
    if (!out) {
        std::fprintf(stderr, "kite_ccbi: cannot write %s\n", outPath);
        return 1;
    }
    return 0;
}

// Moves into FILE's folder, so that the files it names are found there;
// gives the file's own name, or "" (the reason said) when FILE cannot be
// read.
std::string EnterFolderOf(const std::string& file) {
    std::string why;
    if (!kite_tools::IsFile(file, &why)) {
        kite_tools::Failed("kite_ccbi", why);
        return "";
    }
    const size_t slash = file.rfind('/');
    // "/a.ccbi" lies in the root folder, not in "".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : file.substr(0, slash);
    if (::chdir(folder.c_str()) != 0) {
        std::fprintf(stderr, "kite_ccbi: no folder %s\n", folder.c_str());
        return "";
    }
    return slash == std::string::npos ? file : file.substr(slash + 1);
}

int DumpFile(const std::string& file, const char* root) {
    const std::string name = EnterFolderOf(file);
    if (name.empty()) return 1;
    // Sprites and labels measure their pictures on a GL context; without
    // one (no GL here) they read as empty, and the lines say why.
    GLContextConfig config;
    config.width = 480;
    config.height = 320;
    std::string error;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &error);
    CCDirector* director = CCDirector::sharedDirector();
    if (context) director->setOpenGLView(new test::SizedTestView(480, 320));
    CCSetLogObserver(&Observe, nullptr);
    std::ostringstream out;
    int status = 0;
    {
        auto* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary());
        if (root) reader->setCCBRootPath(root);
        CCNode* node = reader->readNodeGraphFromFile(name.c_str());
        if (node) {
            Dump(node, 0, out);
            for (CCObject* o : *reader->getAnimationManager()->getSequences()) {
                auto* seq = static_cast<CCBSequence*>(o);
                out << "sequence " << seq->getSequenceId() << " \"" << seq->getName()
                    << "\" duration=" << Num(seq->getDuration()) << " chained=" << seq->getChainedSequenceId() << "\n";
            }
            const char* running = reader->getAnimationManager()->getRunningSequenceName();
            out << "running " << (running ? running : "none") << "\n";
        } else {
            out << "none\n";
            status = 1;
        }
        reader->release();
        CCPoolManager::sharedPoolManager()->pop();
    }
    CCSetLogObserver(nullptr, nullptr);
    for (const std::string& line : g_log) out << line << "\n";
    std::fputs(out.str().c_str(), stdout);
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    context.reset();
    return status;
}

// ----- render and trace

struct RunOptions {
    int width = 0, height = 0;
    std::string out, run, prop;
    int frames = 0;
    bool hasTag = false;
    int tag = 0;
    float dt = 1.0f / 60;
};

// The options after FILE of render (`draw`) or trace; 0, or the usage
// error's status when one is not theirs or cannot be read.
int ParseRunOptions(int argc, char** argv, bool draw, RunOptions* o) {
    for (int i = 3; i < argc; ++i) {
        const std::string key = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i])) return Usage("one FILE only, not also " + key);
        const bool mine = key == "--run" || key == "--frames" ||
                          (draw ? key == "--size" || key == "--out"
                                : key == "--tag" || key == "--prop" || key == "--dt");
        if (!mine) return Usage(std::string(draw ? "render" : "trace") + " takes no option " + key);
        const char* value = kite_tools::OptionValue(argc, argv, &i);
        if (!value) return Usage(key + " needs a value");
        double dt = 0;
        bool ok = true;
        if (key == "--size") {
            ok = kite_tools::ParseSize(value, 1, 4096, &o->width, &o->height);
        } else if (key == "--out") {
            o->out = value;
        } else if (key == "--run") {
            o->run = value;
        } else if (key == "--prop") {
            o->prop = value;
        } else if (key == "--frames") {
            ok = kite_tools::ParseInt(value, 0, 1000000, &o->frames);
        } else if (key == "--tag") {
            ok = kite_tools::ParseInt(value, -2147483647, 2147483647, &o->tag);
            o->hasTag = ok;
        } else {
            ok = kite_tools::ParseNumber(value, 0, 10, &dt) && dt > 0;
            o->dt = static_cast<float>(dt);
        }
        if (!ok) return Usage("bad " + key + " " + value);
    }
    if (draw && (o->width == 0 || o->out.empty())) return Usage("render needs --size and --out");
    if (!draw && (o->run.empty() || !o->hasTag || o->prop.empty()))
        return Usage("trace needs --run, --tag, --prop, --dt and --frames");
    return 0;
}

CCNode* FindTag(CCNode* node, int tag) {
    if (node->getTag() == tag) return node;
    if (CCArray* children = node->getChildren())
        for (CCObject* child : *children)
            if (CCNode* found = FindTag(static_cast<CCNode*>(child), tag)) return found;
    return nullptr;
}

// The property's value as trace prints it; "" for a name it does not know.
std::string Value(CCNode* node, const std::string& prop) {
    char buf[96];
    if (prop == "position") {
        std::snprintf(buf, sizeof buf, "%.3f %.3f", node->getPosition().x, node->getPosition().y);
    } else if (prop == "scale") {
        std::snprintf(buf, sizeof buf, "%.3f %.3f", node->getScaleX(), node->getScaleY());
    } else if (prop == "rotation") {
        std::snprintf(buf, sizeof buf, "%.3f", node->getRotation());
    } else if (prop == "visible") {
        std::snprintf(buf, sizeof buf, "%d", node->isVisible() ? 1 : 0);
    } else if (auto* rgba = dynamic_cast<CCRGBAProtocol*>(node)) {
        if (prop == "opacity") {
            std::snprintf(buf, sizeof buf, "%.3f", static_cast<double>(rgba->getOpacity()));
        } else if (prop == "color") {
            const ccColor3B& c = rgba->getColor();
            std::snprintf(buf, sizeof buf, "%.3f %.3f %.3f", static_cast<double>(c.r), static_cast<double>(c.g),
                          static_cast<double>(c.b));
        } else {
            return "";
        }
    } else {
        return "";
    }
    return buf;
}

// Reads FILE into a scene that runs and hands both to `body`.
int WithRunningDocument(const std::string& file, const RunOptions& o, bool draw,
                        const std::function<int(CCNode*, CCScene*, CCBAnimationManager*)>& body) {
    const std::string name = EnterFolderOf(file);
    if (name.empty()) return 1;
    std::unique_ptr<GLContext> context;
    if (draw) {
        GLContextConfig config;
        config.width = o.width;
        config.height = o.height;
        std::string error;
        context = GLContext::Create(config, &error);
        if (!context) {
            std::fprintf(stderr, "kite_ccbi: no GL context: %s\n", error.c_str());
            return 1;
        }
    }
    doubles::SetRecording(false);
    RegisterTextureServices();
    doubles::RegisterStandIns();
    CCDirector* director = CCDirector::sharedDirector();
    if (draw) {
        director->setOpenGLView(new test::SizedTestView(static_cast<float>(o.width), static_cast<float>(o.height)));
        // The engine's own projection, which puts the world's origin in the
        // middle of the view (the scene is moved back by half the window
        // below), so that clipping nodes cut where they would in the game.
        director->setProjection(kCCDirectorProjection2D);
    }
    int status = 0;
    {
        auto* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary());
        CCNode* node = reader->readNodeGraphFromFile(name.c_str(), nullptr, CCSize(o.width, o.height));
        if (!node) {
            std::fprintf(stderr, "kite_ccbi: %s gave no node\n", file.c_str());
            status = 1;
        } else {
            CCScene* scene = CCScene::create();
            if (draw) scene->setPosition(CCPoint(-o.width / 2.0f, -o.height / 2.0f));
            scene->addChild(node);
            scene->onEnter();
            scene->onEnterTransitionDidFinish();
            CCBAnimationManager* manager = reader->getAnimationManager();
            if (!o.run.empty()) manager->runAnimationsForSequenceNamed(o.run.c_str());
            status = body(node, scene, manager);
            scene->onExit();
            scene->cleanup();
        }
        reader->release();
        CCPoolManager::sharedPoolManager()->pop();
    }
    director->end();
    director->mainLoop();
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
    context.reset();
    return status;
}

int Render(const std::string& file, const RunOptions& o) {
    return WithRunningDocument(file, o, true, [&](CCNode*, CCScene* scene, CCBAnimationManager*) {
        CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
        for (int i = 0; i < o.frames; ++i) scheduler->update(1.0f / 60);
        glClearColor(0, 0, 0, 1);
        glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT);
        scene->visit();
        std::string error;
        if (!WritePNG(o.out, CaptureFrame(o.width, o.height), &error)) {
            std::fprintf(stderr, "kite_ccbi: %s\n", error.c_str());
            return 1;
        }
        return 0;
    });
}

int Trace(const std::string& file, RunOptions o) {
    // Positions of the root are relative to the window the client has.
    if (o.width == 0) {
        o.width = 480;
        o.height = 320;
    }
    return WithRunningDocument(file, o, false, [&](CCNode* root, CCScene*, CCBAnimationManager*) {
        CCNode* node = FindTag(root, o.tag);
        if (!node || Value(node, o.prop).empty()) {
            std::fprintf(stderr, "kite_ccbi: no node of tag %d with a property %s\n", o.tag, o.prop.c_str());
            return 1;
        }
        CCScheduler* scheduler = CCDirector::sharedDirector()->getScheduler();
        for (int i = 0; i <= o.frames; ++i) {
            if (i > 0) scheduler->update(o.dt);
            std::printf("%.3f %s\n", static_cast<double>(o.dt) * i, Value(node, o.prop).c_str());
        }
        return 0;
    });
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    const std::string command = argc > 1 ? argv[1] : "";
    if (command != "write" && command != "dump" && command != "render" && command != "trace")
        return Usage(command.empty() ? "wants a command" : "unknown command " + command);
    if (argc < 3 || kite_tools::LooksLikeOption(argv[2]))
        return Usage(command + " wants " + (command == "write" ? "SPEC" : "FILE") + " first");
    if (command == "write") {
        if (argc != 4 || kite_tools::LooksLikeOption(argv[3])) return Usage("write wants SPEC and OUT");
        return Write(argv[2], argv[3]);
    }
    if (command == "dump") {
        const char* root = nullptr;
        for (int i = 3; i < argc; ++i) {
            if (!kite_tools::LooksLikeOption(argv[i]) || std::string(argv[i]) != "--root")
                return Usage(std::string("dump takes no word ") + argv[i]);
            root = kite_tools::OptionValue(argc, argv, &i);
            if (!root) return Usage("--root needs a PATH");
        }
        return DumpFile(argv[2], root);
    }
    RunOptions options;
    if (const int refused = ParseRunOptions(argc, argv, command == "render", &options)) return refused;
    // The document's folder becomes the working one: the picture's path
    // is taken before.
    if (!options.out.empty() && options.out[0] != '/') {
        char cwd[4096];
        if (::getcwd(cwd, sizeof cwd)) options.out = std::string(cwd) + "/" + options.out;
    }
    return command == "render" ? Render(argv[2], options) : Trace(argv[2], options);
}
