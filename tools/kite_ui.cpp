// kite_ui: interface controls driven by injected input on a headless
// client, each step written as a transcript line, for people looking into
// a control's behaviour and for the tests (tests/extensions/GUI/ui).
//
//   kite_ui --list        the scenario names, one a line
//   kite_ui --scenario NAME [--device P] [--input FILE] [--frames N]
//           [--trace KEY]... [--png-at F:PATH]...
//
// It starts as the client does (the device profile, default iphone4; the
// headless platform view; the director with the resource, texture, sprite
// and label services), with the design size equal to the view's pixel size,
// so the view's scales are 1; then it builds the scenario (tools/ui/) in a
// running scene instead of running scripts. A tick is one frame of 1/60 s of
// an injected clock, which the keyboard's notices also read. --input takes
// the lines of `kite --input` (linux/EventScript.h: "FRAME VERB ARGS",
// places in pixels from the top left); the entries of frame F are posted
// before tick F, and the device's timed input is pumped between ticks.
// Without --frames it runs until 30 ticks after the last entry (60 without
// input).
//
// Scripts are a recording engine, which prints one line per call:
//   F<tick> <name> ev=<n> at=(<x>,<y>)      a control event: the scenario
//                                           registers handler 1000 + k on
//                                           its k-th named control for all
//                                           twelve events; the location in
//                                           the control's space
//   F<tick> call <debug name> <format> <args>
//                                           any other script call (numbers
//                                           %g, texts as they are, objects
//                                           by their scenario name, else
//                                           their type name)
// and, after each tick, "F<tick> <name> <key>=<value>" for each --trace key
// whose value changed in it. F is the tick whose input was posted when the
// call came. --png-at F:PATH writes the frame drawn at tick F (a tick past
// the run is refused before it starts).
//
// --help prints the usage. An unknown option or value, an unknown scenario
// (the list follows on stderr), trace key or device exits with 2 after the
// usage on stderr; an input file that cannot be read (or a line of it),
// or no GL context, 1. Engine log lines go to stderr.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <chrono>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/CCDirector.h"
#include "kite/CCEngineServices.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/label_nodes/CCLabelBMFont.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/platform/linux/CCES2Renderer.h"
#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/HostInput.h"
#include "kite/platform/linux/HostKeyboard.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/resource/CCResService.h"
#include "kite/sprite_nodes/SpriteServices.h"
#include "kite/textures/TextureServices.h"
#include "linux/EventScript.h"
#include "linux/gl/FrameCapture.h"
#include "tests/support/fake_clock.h"
#include "tests/support/recording_script_engine.h"
#include "tools/tool_input.h"
#include "tools/tool_usage.h"
#include "tools/ui/ui_scenario.h"

using namespace kite;

namespace kite_ui {

namespace {

// One display frame at 60 Hz.
const int kTickMicros = 16667;
// Ticks after the last input entry, so what it starts (a fade, an ease)
// has time to end.
const int kTailTicks = 30;
const int kTicksWithoutInput = 60;
// How long the scenario's resources may take to arrive before tick 0.
const auto kReadyTimeout = std::chrono::seconds(10);
// Handlers of named controls count from here.
const int kFirstHandler = 1000;

std::vector<Scenario>& Scenarios() {
    static std::vector<Scenario> scenarios;
    return scenarios;
}

struct Options {
    std::string scenario;
    std::string device = "iphone4";
    std::string input;
    int frames = 0;  // 0: from the input
    std::vector<std::string> traces;
    std::map<int, std::string> pngs;  // tick -> path
};

void LogToStderr(int level, const char* message, void*) { std::fprintf(stderr, "log %d: %s\n", level, message); }

// The scenario names in order, one a line.
std::string ScenarioList() {
    std::vector<Scenario> sorted = Scenarios();
    std::sort(sorted.begin(), sorted.end(),
              [](const Scenario& a, const Scenario& b) { return std::strcmp(a.name, b.name) < 0; });
    std::string list;
    for (const Scenario& s : sorted) list += std::string(s.name) + "\n";
    return list;
}

// Built once: it names the device profiles the host knows.
const char* UsageText() {
    static const std::string text = "usage: kite_ui --list\n       kite_ui --scenario NAME [--device " +
                                    DeviceProfileNames() +
                                    "] [--input FILE] [--frames N] [--trace KEY]... [--png-at F:PATH]...\n";
    return text.c_str();
}

int Usage(const std::string& why) { return kite_tools::UsageError("kite_ui", why, UsageText()); }

bool Parse(int argc, char** argv, Options* o, std::string* why) {
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (kite_tools::LooksLikeOption(argv[i]) && arg == "--list") {
            const bool given = i + 1 < argc && kite_tools::AttachedValue(argv[i + 1]);
            *why = given ? kite_tools::Unexpected(argv[i + 1]) : "--list takes nothing else";
            return false;
        }
        if (!kite_tools::LooksLikeOption(argv[i]) ||
            (arg != "--scenario" && arg != "--device" && arg != "--input" && arg != "--frames" && arg != "--trace" &&
             arg != "--png-at")) {
            *why = kite_tools::Unexpected(argv[i]);
            return false;
        }
        const char* given = kite_tools::OptionValue(argc, argv, &i);
        if (!given) {
            *why = arg + " needs a value";
            return false;
        }
        const std::string value = given;
        if (arg == "--scenario") o->scenario = value;
        if (arg == "--device") o->device = value;
        if (arg == "--input") o->input = value;
        if (arg == "--trace") o->traces.push_back(value);
        if (arg == "--frames" && !kite_tools::ParseInt(value.c_str(), 1, 100000, &o->frames)) {
            *why = "--frames wants a count from 1 to 100000, not '" + value + "'";
            return false;
        }
        if (arg == "--png-at") {
            const size_t colon = value.find(':');
            int tick = 0;
            if (colon == std::string::npos || colon + 1 == value.size() ||
                kite_tools::LooksLikeOption(value.c_str() + colon + 1) ||
                !kite_tools::ParseInt(value.substr(0, colon).c_str(), 0, 100000, &tick)) {
                *why = "--png-at wants F:PATH, not '" + value + "'";
                return false;
            }
            o->pngs[tick] = value.substr(colon + 1);
        }
    }
    if (o->scenario.empty()) {
        *why = "--scenario is needed";
        return false;
    }
    return true;
}

struct TraceEntry {
    std::string key;
    std::string owner;
    std::function<std::string()> value;
};

// The running client: the view, the director, the scene and what the
// scenario named in it.
class Runner : public Stage {
public:
    CCScene* scene() override { return m_scene; }
    float width() const override { return m_width; }
    float height() const override { return m_height; }
    void Name(const CCObject* object, const std::string& name) override { m_names[object] = name; }
    void Control(extension::CCControl* control, const std::string& name) override {
        Name(control, name);
        control->addTargetWithActionForControlEvents(kFirstHandler + ++m_controls, 0xFFF);
    }
    void Trace(const std::string& key, const CCObject* owner, std::function<std::string()> value) override {
        m_traces.push_back({key, NameOf(owner, "?"), std::move(value)});
    }
    void WaitFor(std::function<bool()> ready) override { m_ready.push_back(std::move(ready)); }
    std::string dataPath(const std::string& file) const override { return std::string(KITE_UI_DATA) + "/" + file; }

    int Run(const Options& options, const Scenario& scenario);

private:
    bool Start(std::string* error);
    void End();
    std::string NameOf(const CCObject* object, const char* fallback) const {
        auto found = m_names.find(object);
        if (found != m_names.end()) return found->second;
        const CCNode* node = dynamic_cast<const CCNode*>(object);
        return node ? node->getTypeName() : fallback;
    }
    void Print(const test::ScriptCall& call);
    void Tick();

    EAGLView* m_view = nullptr;
    CCDirector* m_director = nullptr;
    CCScene* m_scene = nullptr;
    float m_width = 0;
    float m_height = 0;
    std::unique_ptr<test::FakeClock> m_clock;
    test::RecordingScriptEngine* m_engine = nullptr;  // the manager's
    std::map<const CCObject*, std::string> m_names;
    int m_controls = 0;
    std::vector<TraceEntry> m_traces;
    std::vector<std::function<bool()>> m_ready;
    int m_tick = 0;
};

bool Runner::Start(std::string* error) {
    // The clock first: every timer and the engine's time read it.
    m_clock.reset(new test::FakeClock());
    HostKeyboard::shared().setClock([this] { return m_tick / 60.0; });
    // As the client's launch: the services the director starts, the
    // platform view at the device's landscape bounds, the engine's view.
    ResService::RegisterWithDirector();
    RegisterTextureServices();
    RegisterSpriteServices();
    CCLabelTTF::RegisterWithDirector();
    CCLabelBMFont::RegisterWithDirector();
    const DeviceProfile& device = HostSystem::device();
    const float longer = std::max(device.width, device.height), shorter = std::min(device.width, device.height);
    m_view = EAGLView::viewWithFrame(CCRectMake(0, 0, longer, shorter), kEAGLColorFormatRGBA8, 0x88F0, false, nullptr,
                                     false, 0);
    if (!m_view) {
        *error = "no OpenGL ES context for the platform view";
        return false;
    }
    m_director = CCDirector::sharedDirector();
    CCEGLView* glView = CCEGLView::sharedOpenGLView();
    const CCSize frame = glView->getFrameSize();
    m_width = frame.width;
    m_height = frame.height;
    m_director->setOpenGLView(glView);
    glView->setDesignResolutionSize(frame.width, frame.height, kResolutionNoBorder);
    // In a parent, so the view makes its storage at its pixel size.
    static int s_window = 0;
    m_view->setSuperview(&s_window);
    m_view->layoutIfNeeded();

    ResService* service = ResService::sharedResService();
    service->SetGameRootPath(KITE_UI_DATA);
    service->AddDevelopFilePack("/ui", "kite_ui");

    m_engine = new test::RecordingScriptEngine(1);
    m_engine->SetObserver([this](const test::ScriptCall& call) { Print(call); });
    CCScriptEngineManager::sharedManager()->setScriptEngine(m_engine);
    m_scene = CCScene::create();
    m_director->runWithScene(m_scene);
    m_clock->AdvanceMicros(kTickMicros);
    m_director->mainLoop();
    return true;
}

void Runner::End() {
    if (!m_director) return;
    m_engine->SetObserver(nullptr);
    m_director->end();
    m_director->mainLoop();
    m_director = nullptr;
    CCPoolManager::purgePoolManager();
    CCScriptEngineManager::purgeSharedManager();
    CCClearEngineServices();
    HostKeyboard::shared().setClock(nullptr);
    // The platform view and its GL context stay, reachable, until the
    // process ends: tearing Mesa down leaves driver allocations that read as
    // leaks.
    static EAGLView* s_view = nullptr;
    s_view = m_view;
    (void)s_view;
    m_clock.reset();
}

void Runner::Print(const test::ScriptCall& call) {
    if (call.slot == "executeControlEvent") {
        std::printf("F%d %s ev=%lld at=(%.1f,%.1f)\n", m_tick,
                    NameOf(static_cast<const CCObject*>(static_cast<const CCNode*>(call.args[2].p)), "CCNode").c_str(),
                    static_cast<long long>(call.args[1].i), call.args[3].d, call.args[4].d);
        return;
    }
    if (call.slot != "CallFunctionInStackTop" && call.slot != "CallGlobalFunctionAdv") return;
    std::string line = "F" + std::to_string(m_tick) + " call " + call.name + " " + call.format;
    // The format's letters tell what each pointer is.
    size_t letter = 0;
    for (const test::ScriptArg& arg : call.args) {
        while (letter < call.format.size() && call.format[letter] == '#') ++letter;
        const char kind = letter < call.format.size() ? call.format[letter++] : '?';
        char number[64];
        line += ' ';
        switch (arg.kind) {
            case test::ScriptArg::Kind::Int:
            case test::ScriptArg::Kind::Bool:
                std::snprintf(number, sizeof number, "%g", static_cast<double>(arg.i));
                line += number;
                break;
            case test::ScriptArg::Kind::UInt:
                std::snprintf(number, sizeof number, "%g", static_cast<double>(arg.u));
                line += number;
                break;
            case test::ScriptArg::Kind::Double:
                std::snprintf(number, sizeof number, "%g", arg.d);
                line += number;
                break;
            case test::ScriptArg::Kind::Text: line += arg.s; break;
            case test::ScriptArg::Kind::Typed: line += arg.s; break;
            case test::ScriptArg::Kind::Pointer: {
                const CCObject* object = kind == 'n' ? static_cast<const CCNode*>(arg.p)
                                                     : static_cast<const CCObject*>(arg.p);
                line += object ? NameOf(object, "CCObject") : "nil";
                break;
            }
        }
    }
    std::printf("%s\n", line.c_str());
}

void Runner::Tick() {
    m_clock->AdvanceMicros(kTickMicros);
    m_director->mainLoop();
}

int Runner::Run(const Options& options, const Scenario& scenario) {
    EventScript script;
    std::string error;
    // An input file that cannot be read, or has lines that do not read, is
    // a failed run as for every tool's input, not a command-line mistake.
    if (!options.input.empty()) {
        std::string text;
        if (!kite_tools::ReadInput(options.input, &text, &error)) return kite_tools::Failed("kite_ui", error);
        if (!script.parse(text, options.input)) {
            for (const std::string& problem : script.problems()) kite_tools::Failed("kite_ui", problem);
            return 1;
        }
    }
    const int frames = options.frames > 0              ? options.frames
                       : script.entryCount() > 0       ? static_cast<int>(script.lastTick()) + kTailTicks + 1
                                                       : kTicksWithoutInput;
    // Every picture asked for has its tick in the run, or none is written.
    for (const auto& png : options.pngs) {
        if (png.first >= frames)
            return Usage("--png-at " + std::to_string(png.first) + ":" + png.second + " is past the run's " +
                         std::to_string(frames) + " ticks");
    }
    if (!Start(&error)) {
        std::fprintf(stderr, "kite_ui: %s\n", error.c_str());
        End();
        return 1;
    }
    scenario.build(*this);

    // The traces asked for, in the order asked.
    std::vector<const TraceEntry*> traced;
    for (const std::string& key : options.traces) {
        size_t before = traced.size();
        for (const TraceEntry& entry : m_traces)
            if (entry.key == key) traced.push_back(&entry);
        if (traced.size() == before) {
            std::string keys;
            for (const TraceEntry& entry : m_traces) keys += " " + entry.key;
            End();
            return Usage("the scenario " + std::string(scenario.name) + " has no trace key '" + key + "' (keys:" +
                         (keys.empty() ? " none" : keys) + ")");
        }
    }

    // Frames before tick 0 until what the scenario waits for has arrived.
    const auto deadline = std::chrono::steady_clock::now() + kReadyTimeout;
    auto ready = [this] {
        for (const auto& check : m_ready)
            if (!check()) return false;
        return true;
    };
    while (!ready()) {
        if (std::chrono::steady_clock::now() > deadline) {
            std::fprintf(stderr, "kite_ui: the scenario's resources did not arrive; going on without them\n");
            break;
        }
        Tick();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }

    std::vector<std::string> last;
    for (const TraceEntry* entry : traced) last.push_back(entry->value());
    int status = 0;
    for (m_tick = 0; m_tick < frames; ++m_tick) {
        script.post(static_cast<uint64_t>(m_tick));
        HostInput::pump();
        Tick();
        for (size_t i = 0; i < traced.size(); ++i) {
            const std::string now = traced[i]->value();
            if (now == last[i]) continue;
            std::printf("F%d %s %s=%s\n", m_tick, traced[i]->owner.c_str(), traced[i]->key.c_str(), now.c_str());
            last[i] = now;
        }
        auto png = options.pngs.find(m_tick);
        if (png != options.pngs.end()) {
            RGBAImage image = m_view->renderer()->readColorRenderbuffer();
            if (!WritePNG(png->second, image, &error)) {
                std::fprintf(stderr, "kite_ui: %s\n", error.c_str());
                status = 1;
            }
        }
    }
    std::fflush(stdout);
    End();
    return status;
}

}  // namespace

void RegisterScenario(const Scenario& scenario) {
    for (const Scenario& s : Scenarios())
        if (std::strcmp(s.name, scenario.name) == 0) return;
    Scenarios().push_back(scenario);
}

}  // namespace kite_ui

int main(int argc, char** argv) {
    using namespace kite_ui;
    kite_tools::ReadCommandLine(&argc, &argv);
    if (kite_tools::AsksForHelp(argc, argv)) return kite_tools::AnswerHelp(UsageText());
    if (argc == 2 && kite_tools::LooksLikeOption(argv[1]) && std::strcmp(argv[1], "--list") == 0) {
        std::fputs(ScenarioList().c_str(), stdout);
        return 0;
    }
    Options options;
    std::string why;
    if (!Parse(argc, argv, &options, &why)) return Usage(why);
    const Scenario* scenario = nullptr;
    for (const Scenario& s : Scenarios())
        if (options.scenario == s.name) scenario = &s;
    if (!scenario) {
        std::string list = ScenarioList();
        if (!list.empty()) list.pop_back();
        return Usage("unknown scenario '" + options.scenario + "'; the scenarios:\n" + list);
    }
    const DeviceProfile* device = FindDeviceProfile(options.device);
    if (!device) return Usage("unknown device '" + options.device + "'");
    HostSystem::setDevice(*device);
    CCSetLogObserver(&LogToStderr, nullptr);
    Runner runner;
    return runner.Run(options, *scenario);
}
