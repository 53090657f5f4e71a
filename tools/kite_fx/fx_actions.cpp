// Case "actions": one node on stage with probe actions of priorities 0, -1
// and 0, one of which adds an action during its first step and one of which
// removes itself in its second, and a CCCallFuncN. The trace shows the order
// the manager starts, steps, finishes and stops them, frame by frame:
//
//   F<frame> <event> <action>     event: start, step, update, done, stop, call
//
// Frame 0 is the set-up after a first frame has put the scene on stage.
#include <cstdio>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionInstant.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "tests/support/action_probe.h"
#include "tools/kite_fx/fx_case.h"
#include "tools/kite_fx/fx_commands.h"

namespace kite_fx {

const char kActionsUsage[] = "       kite_fx actions [--frames N] [--trace] [--out PNG]\n";

namespace {

using namespace kite;

// The member callback of the call action: it writes the call into the trace.
class CallTracer : public CCObject {
public:
    explicit CallTracer(std::vector<std::string>* journal) : m_journal(journal) {}
    void Called(CCNode*) { m_journal->push_back("call notify"); }

private:
    std::vector<std::string>* m_journal;
};

}  // namespace

int RunActions(int argc, char** argv) {
    using namespace kite;
    CaseOptions options;
    std::string error;
    if (!ParseCaseOptions(argc, argv, &options, &error)) return BadArguments("actions", error, kActionsUsage);
    FxDirector fx;
    if (!fx.Start(&error)) {
        std::fprintf(stderr, "kite_fx actions: no GL context: %s\n", error.c_str());
        return 1;
    }

    std::vector<std::string> journal;
    int frame = 0;
    auto flush = [&] {
        if (options.trace)
            for (const std::string& line : journal) std::printf("F%d %s\n", frame, line.c_str());
        journal.clear();
    };

    CCScene* scene = CCScene::create();
    CCNode* node = CCNode::create();
    scene->addChild(node);
    fx.director()->runWithScene(scene);
    fx.Frame();

    using test::ProbeAction;
    ProbeAction* first = ProbeAction::make("first", &journal, 0);
    bool added = false;
    first->onStep = [&] {
        if (added) return;
        added = true;
        ProbeAction* late = ProbeAction::make("added", &journal, 0);
        late->stepsToDone = 1;
        node->runAction(late);
    };
    ProbeAction* early = ProbeAction::make("early", &journal, -1);
    early->stepsToDone = 2;
    ProbeAction* self = ProbeAction::make("self", &journal, 0);
    self->onStep = [&] {
        if (self->steps == 2) node->stopAction(self);
    };
    CallTracer* tracer = new CallTracer(&journal);
    node->runAction(first);
    node->runAction(early);
    node->runAction(self);
    node->runAction(CCCallFuncN::create(tracer, callfuncN_selector(CallTracer::Called)));
    tracer->release();
    flush();

    for (frame = 1; frame <= options.frames; ++frame) {
        fx.Frame();
        flush();
    }
    int status = 0;
    if (!options.out.empty() && !fx.WriteFrame(options.out, &error)) {
        std::fprintf(stderr, "kite_fx actions: %s\n", error.c_str());
        status = 1;
    }
    node->stopAllActions();
    journal.clear();
    fx.End();
    std::fflush(stdout);
    return status;
}

}  // namespace kite_fx
