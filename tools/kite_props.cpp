// kite_props: the interface property sets from the command line.
//
//   kite_props list SET
//   kite_props get TYPE [--data DIR] [--set NAME=VALUE]... [--frames N]
//   kite_props types NAME...
//   kite_props counts
//
// list prints one line per property of the set, in the set's order (byte
// order of names):
//
//   name|class|default|show|classtype|xml|options|help
//
// with the property's dynamic class, xml "yes" or "no" and the options
// joined by ",". get makes a fresh node of TYPE, applies the texts in the
// order given the way the layout loader does (isPropertyPresent, then
// setProperty; a name the set does not hold is skipped with a note on
// stderr), puts the node on the running scene of a headless director and
// steps N frames (1 unless given), then prints per property
//
//   name|get|default|yes or no (isDefault)
//
// SET and TYPE name a kind of node and its set: "node" (a bare CCNode and
// the node set), or a control type of the layouts, its node made by the
// type's factory (getFactory(getTypeByName(TYPE))->CreateControl()):
// "CCControl", "CCSprite", "CCLabelTTF", "CCScale9Sprite", "CCButton",
// "CCSpriteButton", "CCCheckButton", "CCRadioButton", "CCEditbox",
// "CCSwitch", "CCSlider", "CCScrollView", "CCControlRichLabel". An unknown
// one: a message and exit status 1; a command line that does not read:
// usage and exit status 2. The edit box's text field lives in the host's
// view, so get starts the host's (headless) view first.
//
// types prints NAME=N per name, N the factory manager's number of the name
// (0 for none). counts prints, on one line, the number of properties in the
// property manager's set of each number from 0 to 14 ("null" for none):
//
//   0:null 1:23 2:18 ... 13:15 14:null
//
// --data DIR serves DIR as a loose-file pack under the root "/", so the
// csprite packages and pictures an "Image" text names load while the frames
// are stepped (the frames keep the display's pace in wall time, since the
// reads and decodes run on workers); it is also the bundle the factories'
// own pictures (the switch's "extensions/switch-*.png") are looked up in.
#include <cstdio>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "extensions/GUI/CCControlFactory/CCControlFactory.h"
#include "extensions/GUI/GUIProperty/ControlPropertyManager.h"
#include "extensions/GUI/GUIProperty/Property.h"
#include "extensions/GUI/GUIProperty/PropertySet.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCPlatformPaths.h"
#include "kite/platform/linux/EAGLViewInput.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/CCTextureBase.h"
#include "kite/textures/TextureServices.h"
#include "linux/gl/GLContext.h"
#include "tests/support/fake_clock.h"
#include "tests/support/property_checks.h"
#include "tests/support/test_view.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"

using namespace kite;
using extension::Property;
using extension::PropertySet;

namespace {

const int kWidth = 960;
const int kHeight = 640;
const int kFrameMicros = 16667;

using test::PropertyKind;

const char kUsage[] =
    "usage: kite_props list SET\n"
    "       kite_props get TYPE [--data DIR] [--set NAME=VALUE]... [--frames N]\n"
    "       kite_props types NAME...\n"
    "       kite_props counts\n";

int Usage(const std::string& why) { return kite_tools::UsageError("kite_props", why, kUsage); }

int UnknownKind(const std::string& name) {
    std::string known;
    for (const PropertyKind& kind : test::PropertyKinds())
        known += (known.empty() ? "" : ", ") + std::string(kind.name);
    std::fprintf(stderr, "kite_props: no property set for '%s' (known: %s)\n", name.c_str(), known.c_str());
    return 1;
}

int List(const PropertyKind& kind) {
    std::unique_ptr<PropertySet> set(kind.makeSet());
    for (const std::string& name : set->getPropertyNameArray()) {
        const Property* p = set->getPropertyByName(name);
        std::string options;
        for (const std::string& option : p->getOptionSelect()) options += (options.empty() ? "" : ",") + option;
        std::printf("%s|%s|%s|%d|%d|%s|%s|%s\n", name.c_str(), test::PropertyClassName(*p).c_str(),
                    p->getDefault().c_str(), p->getShowType(), p->getClassType(), p->isWriteXml() ? "yes" : "no",
                    options.c_str(), p->getHelp().c_str());
    }
    return 0;
}

int Get(const PropertyKind& kind, const std::vector<std::pair<std::string, std::string>>& texts, int frames,
        const std::string& data) {
    std::string why;
    GLContextConfig config;
    config.width = kWidth;
    config.height = kHeight;
    std::unique_ptr<GLContext> context = GLContext::Create(config, &why);
    if (!context) {
        std::fprintf(stderr, "kite_props: no GL context: %s\n", why.c_str());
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
    if (!data.empty()) {
        ResService* service = ResService::sharedResService();
        service->SetGameRootPath(data);
        service->AddDevelopFilePack("/", "props");
    }

    // The host's view, for the edit box's text field.
    EAGLViewInput hostView(CCRectMake(0, 0, kWidth, kHeight), 1.0f);
    hostView.didMoveToWindow();
    if (!data.empty()) PlatformPaths::SetBundlePath(data);

    std::unique_ptr<PropertySet> set(kind.makeSet());
    CCNode* node = nullptr;
    if (kind.name == std::string("node")) {
        node = kind.makeNode();
    } else {
        extension::CCControlFactoryManager* factories =
            extension::CCControlFactoryManager::shareCCControlFactoryMgr();
        if (extension::CCControlFactory* factory = factories->getFactory(factories->getTypeByName(kind.name))) {
            node = factory->CreateControl();
            if (node) node->retain();
        }
    }
    if (!node) {
        std::fprintf(stderr, "kite_props: no %s could be made\n", kind.name);
        return 1;
    }
    for (const auto& text : texts) {
        if (set->isPropertyPresent(text.first)) {
            set->setProperty(node, text.first, text.second);
        } else {
            std::fprintf(stderr, "kite_props: the %s set has no property '%s'; skipped\n", kind.name,
                         text.first.c_str());
        }
    }
    CCScene* scene = CCScene::create();
    scene->addChild(node);
    director->runWithScene(scene);
    auto deadline = std::chrono::steady_clock::now();
    for (int frame = 0; frame < frames; ++frame) {
        if (!data.empty()) {
            deadline += std::chrono::microseconds(kFrameMicros);
            std::this_thread::sleep_until(deadline);
        }
        clock.AdvanceMicros(kFrameMicros);
        director->mainLoop();
    }

    for (const std::string& name : set->getPropertyNameArray()) {
        const Property* p = set->getPropertyByName(name);
        std::printf("%s|%s|%s|%s\n", name.c_str(), p->get(node).c_str(), p->getDefault().c_str(),
                    p->isDefault(node) ? "yes" : "no");
    }
    std::fflush(stdout);

    node->release();
    set.reset();
    director->end();
    director->mainLoop();
    extension::ClearKiteExt();
    CCPoolManager::purgePoolManager();
    CCClearEngineServices();
    CCTextureBase::setMakers(CCTextureBase::Makers());
    CCTextureBase::setCachedMaker(nullptr);
    context.reset();
    return 0;
}

int Types(int count, char** names) {
    extension::CCControlFactoryManager* factories = extension::CCControlFactoryManager::shareCCControlFactoryMgr();
    for (int i = 0; i < count; ++i)
        std::printf("%s=%d\n", names[i], static_cast<int>(factories->getTypeByName(names[i])));
    extension::ClearKiteExt();
    return 0;
}

int Counts() {
    extension::ControlPropertyManager* manager = extension::ControlPropertyManager::sharePropManger();
    std::string line;
    for (int type = 0; type <= 14; ++type) {
        const PropertySet* set = manager->getPropertySet(static_cast<extension::GUIType>(type));
        line += (type ? " " : "") + std::to_string(type) + ":" +
                (set ? std::to_string(set->getPropertyNameArray().size()) : std::string("null"));
    }
    std::printf("%s\n", line.c_str());
    extension::ClearKiteExt();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(kUsage);
    if (argc < 2) return Usage("a command is needed");
    const std::string command = argv[1];
    if (command != "list" && command != "get" && command != "types" && command != "counts")
        return Usage("unknown command '" + command + "'");
    // No SET, TYPE or NAME starts as an option does.
    for (int i = 2; i < argc && command != "get"; ++i)
        if (kite_tools::LooksLikeOption(argv[i])) return Usage(kite_tools::Unexpected(argv[i]));
    if (command == "counts") return argc == 2 ? Counts() : Usage("counts takes nothing");
    if (command == "types") return argc >= 3 ? Types(argc - 2, argv + 2) : Usage("types takes one NAME or more");
    if (command == "list") {
        if (argc != 3) return Usage("list takes one SET");
        const PropertyKind* kind = test::FindPropertyKind(argv[2]);
        return kind ? List(*kind) : UnknownKind(argv[2]);
    }

    if (argc < 3 || kite_tools::LooksLikeOption(argv[2])) return Usage("get takes a TYPE first");
    const std::string kindName = argv[2];
    std::vector<std::pair<std::string, std::string>> texts;
    std::string data;
    int frames = 1;
    for (int i = 3; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!kite_tools::LooksLikeOption(argv[i]) || (arg != "--set" && arg != "--frames" && arg != "--data")) {
            return Usage(kite_tools::LooksLikeOption(argv[i]) ? kite_tools::Unexpected(argv[i])
                                                              : "get takes one TYPE, not '" + arg + "' too");
        }
        const char* given = kite_tools::OptionValue(argc, argv, &i);
        if (!given) return Usage(arg + " needs a value");
        const std::string value = given;
        if (arg == "--data") {
            if (value.empty()) return Usage("--data wants a folder");
            data = value;
        } else if (arg == "--set") {
            const size_t equals = value.find('=');
            if (equals == std::string::npos || equals == 0) return Usage("--set wants NAME=VALUE, not '" + value + "'");
            texts.emplace_back(value.substr(0, equals), value.substr(equals + 1));
        } else if (!kite_tools::ParseInt(value.c_str(), 0, 100000, &frames)) {
            return Usage("--frames wants a count from 0 to 100000, not '" + value + "'");
        }
    }
    const PropertyKind* kind = test::FindPropertyKind(kindName);
    if (!kind) return UnknownKind(kindName);
    std::string why;
    if (!data.empty() && !kite_tools::IsFolder(data, &why)) return kite_tools::Failed("kite_props", why);
    return Get(*kind, texts, frames, data);
}
