// The scenarios of kite_ui: each builds a few controls in the running scene
// for the runner to drive with injected input. One file per area of the
// controls in tools/ui/; a file registers its scenarios with
// KITE_UI_SCENARIO, and the build compiles every file of the folder in.
//
//   void BuildMine(kite_ui::Stage& stage) {
//       CCControl* control = CCControl::create();
//       ...
//       stage.scene()->addChild(control);
//       stage.Control(control, "ctl");          // named, handler 1000 + k
//       stage.Trace("state", control, [control] { return std::to_string(control->getState()); });
//   }
//   KITE_UI_SCENARIO(mine, "what it shows", BuildMine);
//
// Places are the scene's own (world) coordinates: the origin at the
// window's centre, y up, one point a pixel (the runner's view scales are 1).
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace kite {
class CCNode;
class CCObject;
class CCScene;
class CCSprite;
namespace extension {
class CCControl;
}
}  // namespace kite

namespace kite_ui {

class Stage {
public:
    virtual ~Stage() = default;

    // The running scene the scenario builds in; the window's size.
    virtual kite::CCScene* scene() = 0;
    virtual float width() const = 0;
    virtual float height() const = 0;

    // The transcript calls the object by `name` (it does not hold it).
    virtual void Name(const kite::CCObject* object, const std::string& name) = 0;
    // Names the control and registers script handler 1000 + k for all twelve
    // events on the k-th control named so (k from 1), so the transcript shows
    // every event it sends.
    virtual void Control(kite::extension::CCControl* control, const std::string& name) = 0;
    // A value --trace KEY prints (as "<owner's name> KEY=<value>") at the end
    // of every tick in which it changed.
    virtual void Trace(const std::string& key, const kite::CCObject* owner, std::function<std::string()> value) = 0;
    // The first tick waits (frames that are no ticks, bounded in time) until
    // this holds: images loading on the workers, for one.
    virtual void WaitFor(std::function<bool()> ready) = 0;
    // Where the runner's fixtures are (the csprite packages of the
    // scenarios, under "/ui").
    virtual std::string dataPath(const std::string& file) const = 0;
};

struct Scenario {
    const char* name;
    const char* about;
    void (*build)(Stage& stage);
};

// A w x h sprite of one colour (0xRRGGBBAA), autoreleased: the scenarios'
// backgrounds, thumbs and marks.
kite::CCSprite* SolidSprite(int w, int h, uint32_t rgba);

// Registration at start-up; a name registered twice keeps the first.
void RegisterScenario(const Scenario& scenario);

struct ScenarioRegistrar {
    explicit ScenarioRegistrar(const Scenario& scenario) { RegisterScenario(scenario); }
};

}  // namespace kite_ui

#define KITE_UI_SCENARIO(name, about, build) \
    static const ::kite_ui::ScenarioRegistrar kite_ui_scenario_##name({#name, about, build})
