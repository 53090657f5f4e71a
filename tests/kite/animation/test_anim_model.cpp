// ValueAnimModel: seeded random runs against a reference model. Named,
// unnamed, template and custom animations are created, the module is
// updated by random steps, and handlers raise, clear the module or start
// animations on a planned value or end notice. After every update the
// handler calls (values, end notices, creation answers) and the live names
// must equal what a plain model of the rules predicts: byte-ordered passes,
// deletion after the pass, no creation inside a value, a clear that skips
// the rest of the pass. When all is cleared, every handler id is given back.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "kite/animation/AnimationManager.h"
#include "kite/animation/LuaAnimAccessors.h"
#include "tests/kite/animation/anim_lua_fixture.h"

namespace kite {
namespace {

// What a plan's handler does when it acts: Raise makes the value handler's script raise (Hook
// answers true), Clear stops the agent, and Create tries to start the plan's child as an unnamed
// animation.
enum class Action { None, Raise, Clear, Create };

// What one animation is and does.
struct AnimPlan {
    // Key into ModelRun::plans, given out as 1, 2, 3… in creation order, so a child made inside
    // NewPlan takes the next number after its parent.
    int id = 0;
    bool custom = false;  // values t · k from a script getter
    double from = 0, to = 0, duration = 1, k = 1;
    bool loop = false;
    bool hasEnd = false;
    Action action = Action::None;
    int onValue = 0;    // the value (1-based) that acts; 0 none
    bool onEnd = false; // the end notice acts
    int child = 0;      // Create: the animation it starts
};

// One handler call, either recorded by Hook into real or predicted by ModelUpdate into expected;
// the two lists are compared position by position after each update.
struct Event {
    int id;
    char kind;  // v value, e end, c creation answer (value 1 or 0)
    double value;
};

class ModelRun;
// LuaHook is a plain C function registered with Lua and reaches the current run only through this
// pointer; it is set for each seed and reset to null when the seed ends.
ModelRun* g_run = nullptr;

// Prefixing "return " makes the chunk evaluate to the function value, which is turned into a
// handler id; popping it leaves the script stack as it was, which the test checks with lua_gettop.
int MakeHandler(lua_State* L, const std::string& expression) {
    const std::string chunk = "return " + expression;
    luaL_loadstring(L, chunk.c_str());
    lua_pcall(L, 0, 1, 0);
    const int id = toluafix_ref_function(L, -1, 0);
    lua_pop(L, 1);
    return id;
}

class ModelRun {
public:
    ModelRun(lua_State* L, GameAnimationModule* module, AnimCoreSAgent* agent, uint32_t seed)
        : L(L), module(module), agent(agent), rng(seed) {
        // The model counts unnamed names from the generator's next number, so NextUnnamed can
        // predict the names the manager gives in this run.
        nextName = AnimationManager::m_state_name_gen.GetNext();
    }

    // ---- the engine side ----
    AnimPlan NewPlan(bool mayAct) {
        AnimPlan s;
        s.id = static_cast<int>(plans.size()) + 1;
        s.from = Pick({0.0, 10.0, -4.0});
        s.to = Pick({100.0, 1.0, 7.5});
        s.duration = Pick({0.5, 1.0, 1.7, 2.5});
        s.k = Pick({1.0, 3.0});
        s.loop = Chance(0.3);
        s.hasEnd = Chance(0.6);
        // The plan is stored before a possible child is made, because the recursive NewPlan call
        // sizes its id from plans; references into std::map stay valid across that insertion, so t
        // remains usable.
        plans[s.id] = s;
        if (mayAct && Chance(0.4)) {
            AnimPlan& t = plans[s.id];
            t.action = Pick({Action::Raise, Action::Clear, Action::Create});
            // An end notice can act only for Clear or Create, never for Raise; otherwise a value
            // from 1 to 3 is chosen, e.g. rng() % 3 == 2 gives onValue 3.
            if (t.hasEnd && t.action != Action::Raise && Chance(0.5)) t.onEnd = true;
            else t.onValue = 1 + static_cast<int>(rng() % 3);
            if (t.action == Action::Create) t.child = NewPlan(false).id;
        }
        // Returned from the map rather than as s, because the action fields were set on the stored
        // copy.
        return plans[s.id];
    }

    int ValueHandler(int id) {
        // The script passes component 0 to Hook and raises when Hook answers true, which is how
        // Action::Raise is carried out.
        return MakeHandler(L, "function(v) if Hook(" + std::to_string(id) +
                                  ", 'v', v:Get(0)) then error('planned failure') end end");
    }
    int EndHandler(const AnimPlan& s) {
        // Id 0 stands for "no end handler" in the agent calls.
        return s.hasEnd ? MakeHandler(L, "function() Hook(" + std::to_string(s.id) + ", 'e', 0) end") : 0;
    }
    KeyFrameSet Frames(const AnimPlan& s) { return KeyFrameSet(s.from, s.to, s.duration); }

    bool StartUnnamed(const AnimPlan& s) {
        return agent->CreateFastAnimThreeOther(ValueHandler(s.id), s.from, s.to, s.duration, s.loop,
                                               false, EndHandler(s));
    }

    // Called by every handler: records, then acts as planned.
    bool Hook(int id, char kind, double value) {
        real.push_back({id, kind, value});
        AnimPlan& s = plans[id];
        // Value calls are counted per plan id; e.g. with onValue 2, the first call makes count 1
        // and does not act, and the second makes count 2 and acts.
        int& count = realValues[id];
        bool acts = false;
        if (kind == 'v') acts = ++count == s.onValue;
        else acts = s.onEnd;
        if (!acts) return false;
        switch (s.action) {
        case Action::Raise: return true;
        // Answers false, so the handler itself returns normally after the stop.
        case Action::Clear: agent->Stop(); return false;
        case Action::Create: {
            const bool made = StartUnnamed(plans[s.child]);
            // The creation answer is recorded after the 'v' or 'e' event that caused it, matching
            // the order ModelUpdate predicts.
            real.push_back({id, 'c', made ? 1.0 : 0.0});
            return false;
        }
        default: return false;
        }
    }

    // ---- the model ----
    struct Live {
        int id;        // handlers and plan: plans[id]
        // For a template animation this holds the template's plan while id names the new plan's
        // handlers and actions, so the two can differ.
        AnimPlan shape;    // key frames or getter, loop and length
        double t = 0;
        int values = 0;
    };

    // Linear between from and to, and held at the ends; e.g. from 0, to 100, duration 2 at t 0.5
    // gives f 0.25 and value 25. A custom plan gives t·k with no clamping.
    double ValueAt(const AnimPlan& s, double t) const {
        if (s.custom) return t * s.k;
        if (t <= 0) return s.from;
        if (t > s.duration) return s.to;
        const double f = t / s.duration;
        return s.from * (1 - f) + s.to * f;
    }

    // Advances the model's counter on each unnamed creation, including children made in an end
    // notice, so the names stay in step with the manager.
    std::string NextUnnamed() { return "_unname_anim_state_" + std::to_string(nextName++) + "_split_"; }

    void ModelAdd(const std::string& name, int id, const AnimPlan& shape) {
        Live live;
        live.id = id;
        live.shape = shape;
        states[name] = live;
    }

    void ModelClear() {
        states.clear();
        // A stop also empties the saved templates, so the model drops them as well.
        templates.clear();
    }

    void ModelUpdate(double dt) {
        std::vector<std::string> pass;
        // The names are snapshotted in std::map byte order before anything changes, so an
        // animation added during the pass is first updated in the next pass.
        for (const auto& entry : states) pass.push_back(entry.first);
        std::vector<std::string> queue;
        bool cleared = false;
        for (const std::string& name : pass) {
            Live& a = states.at(name);
            const AnimPlan& s = plans[a.id];
            a.t += dt;
            bool ended = false;
            if (!a.shape.loop) {
                ended = a.t > a.shape.duration;
            } else {
                // A looping animation never ends; t is wrapped by subtracting the period, at least
                // 0.01 s, e.g. duration 1.7 and t 2.0 become 0.3.
                const double period = a.shape.duration > 0.01 ? a.shape.duration : 0.01;
                while (a.t > period) a.t -= period;
            }
            // A value is expected even on the update that ends the animation; past its length this
            // is the final value.
            expected.push_back({s.id, 'v', ValueAt(a.shape, a.t)});
            bool stop = false;
            if (++a.values == s.onValue) {
                if (s.action == Action::Raise) stop = true;
                if (s.action == Action::Clear) cleared = true;
                // A creation from inside a value is expected to be refused, with answer 0.
                if (s.action == Action::Create) expected.push_back({s.id, 'c', 0.0});
            }
            // A clear made by this animation's own value leaves no end notice for it.
            if (!cleared && ended && s.hasEnd) {
                expected.push_back({s.id, 'e', 0.0});
                if (s.onEnd && s.action == Action::Clear) cleared = true;
                if (s.onEnd && s.action == Action::Create) {
                    // A creation from an end notice is expected to succeed; the new animation gets
                    // the next unnamed name but is not in this pass's snapshot.
                    ModelAdd(NextUnnamed(), s.child, plans[s.child]);
                    expected.push_back({s.id, 'c', 1.0});
                }
            }
            if (cleared) {
                // The rest of the pass is skipped; its queue went with the maps.
                ModelClear();
                queue.clear();
                break;
            }
            // Removal waits until the pass is over, so names later in the snapshot are still found
            // by states.at.
            if (ended || stop) queue.push_back(name);
        }
        for (const std::string& name : queue) states.erase(name);
    }

    template <class T>
    T Pick(std::initializer_list<T> options) {
        std::vector<T> v(options);
        // Every random choice draws from rng, so a seed replays the same run only if these calls
        // keep their order.
        return v[rng() % v.size()];
    }
    bool Chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }

    lua_State* L;
    GameAnimationModule* module;
    AnimCoreSAgent* agent;
    std::mt19937 rng;
    std::map<int, AnimPlan> plans;
    std::map<int, int> realValues;
    std::vector<Event> real;
    std::vector<Event> expected;
    // Mirror of the manager's live animations; std::map iteration gives the byte order that
    // GetStateNames is compared against.
    std::map<std::string, Live> states;
    std::map<std::string, AnimPlan> templates;
    uint64_t nextName;
};

int LuaHook(lua_State* L) {
    const char* kind = luaL_checkstring(L, 2);
    // The arguments are the plan id, a kind string whose first character is used, and a number;
    // the boolean answer goes back to the handler script.
    lua_pushboolean(L, g_run->Hook(static_cast<int>(luaL_checkinteger(L, 1)), kind[0],
                                   luaL_checknumber(L, 3)));
    return 1;
}

using ValueAnimModel = test::AnimLuaTest;

TEST_F(ValueAnimModel, Random) {
    lua_register(L, "Hook", LuaHook);
    const char* const names[] = {"n0", "n1", "n2", "n3"};
    const char* const templateNames[] = {"t0", "t1"};
    // What the seeds covered, so a change that makes the runs trivial shows.
    std::map<std::string, int> covered;
    // Each seed gets a fresh ModelRun but the same script state and module, so the end-of-seed
    // checks must bring both back to empty.
    for (uint32_t seed = 1; seed <= 25; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ModelRun run(L, module, &agent, seed);
        g_run = &run;
        for (int step = 0; step < 60; ++step) {
            // Out of 10: 0–1 named, 2–3 unnamed, 4 save a template, 5 animate a template, 6
            // custom, 7–8 update, 9 outside stop.
            const unsigned op = run.rng() % 10;
            if (op < 2) {  // named, through the module
                const AnimPlan s = run.NewPlan(true);
                const std::string name = run.Pick({names[0], names[1], names[2], names[3]});
                AnimValue frames[2];
                frames[0].Set(0, s.from);
                frames[1].Set(0, s.to);
                frames[1].SetTime(s.duration);
                LuaAnimSetter* setter = new LuaAnimSetter(run.ValueHandler(s.id), run.EndHandler(s));
                const bool made = module->CreateAnimationByKeyFrameDataWithName(
                    name.c_str(), setter, 1.0, ADT_VECTOR4, frames, 2, s.loop, false);
                // The setter is freed here only when the module refuses it; a made animation keeps
                // it.
                if (!made) setter->Free();
                // A name that is already live is refused.
                ASSERT_EQ(made, run.states.count(name) == 0) << name;
                if (made) run.ModelAdd(name, s.id, s);
            } else if (op < 4) {  // unnamed, through the agent
                const AnimPlan s = run.NewPlan(true);
                ASSERT_TRUE(run.StartUnnamed(s));
                run.ModelAdd(run.NextUnnamed(), s.id, s);
            } else if (op < 5) {  // a saved template
                const AnimPlan s = run.NewPlan(false);
                const std::string name = run.Pick({templateNames[0], templateNames[1]});
                const bool saved = agent.SaveKeyFrame(name.c_str(), run.Frames(s), s.loop, false);
                ASSERT_EQ(saved, run.templates.count(name) == 0);
                if (saved) run.templates[name] = s;
            } else if (op < 6) {  // an animation of a template
                const AnimPlan s = run.NewPlan(true);
                const std::string name = run.Pick({templateNames[0], templateNames[1]});
                const bool made = agent.CreateKeyAnimFromSave(run.ValueHandler(s.id), name.c_str(), run.EndHandler(s));
                ASSERT_EQ(made, run.templates.count(name) == 1);
                // The new animation runs the template's key frames and loop with the new plan's
                // handlers.
                if (made) run.ModelAdd(run.NextUnnamed(), s.id, run.templates[name]);
            } else if (op < 7) {  // custom, values from a script getter
                AnimPlan s = run.NewPlan(true);
                s.custom = true;
                // Both the local copy and the stored plan are marked, because ModelAdd takes s
                // while Hook and ModelUpdate read plans.
                run.plans[s.id].custom = true;
                const int getter = MakeHandler(L, "function(t) return t * " + std::to_string(s.k) + " end");
                ASSERT_TRUE(agent.CreateCustomAnim(run.ValueHandler(s.id), getter, s.loop, s.duration, run.EndHandler(s)));
                run.ModelAdd(run.NextUnnamed(), s.id, s);
            } else if (op < 9) {  // an update
                // Steps of 0 to 1499 ms; the model gets the same span in seconds.
                const int ms = static_cast<int>(run.rng() % 1500);
                Step(ms);
                run.ModelUpdate(ms / 1000.0);
                ASSERT_EQ(run.real.size(), run.expected.size()) << "after step " << step;
                for (size_t i = 0; i < run.real.size(); ++i) {
                    const Event& r = run.real[i];
                    const Event& e = run.expected[i];
                    ASSERT_EQ(r.id, e.id) << "event " << i;
                    ASSERT_EQ(r.kind, e.kind) << "event " << i;
                    ASSERT_NEAR(r.value, e.value, 1e-6) << "event " << i << " of " << r.id;
                }
                std::vector<std::string> live;
                for (const auto& entry : run.states) live.push_back(entry.first);
                ASSERT_EQ(module->GetManager()->GetStateNames(), live);
            } else {  // a stop from outside
                agent.Stop();
                run.ModelClear();
            }
        }
        for (const Event& e : run.real) {
            const AnimPlan& s = run.plans[e.id];
            const bool acted = (e.kind == 'v' && s.onValue) || (e.kind == 'e' && s.onEnd);
            // A creation answer of 1 can only come from an end notice and 0 only from a value, as
            // the model predicts.
            if (e.kind == 'c') covered[e.value ? "created in an end" : "refused in a value"]++;
            if (e.kind == 'e') covered["end"]++;
            if (acted && s.action == Action::Clear) covered["clear in a pass"]++;
            if (acted && e.kind == 'v' && s.action == Action::Raise) covered["raise"]++;
        }
        agent.Stop();
        // A short step after the stop lets the module finish its releases before the handler count
        // is read.
        Step(10);
        EXPECT_EQ(HandlerCount(), 0) << "every handler id is given back";
        EXPECT_EQ(lua_gettop(L), 0);
        g_run = nullptr;
    }
    for (const char* what : {"created in an end", "refused in a value", "end", "clear in a pass", "raise"})
        EXPECT_GT(covered[what], 2) << what;
}

}  // namespace
}  // namespace kite
