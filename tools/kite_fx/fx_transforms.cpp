// Case "transforms": one node per transform or spline action, all started
// together after a first frame has put the scene on stage, each lasting 1 s
// in all, and per frame one line per node with the property its action
// drives:
//
//   F<frame> <node> <value>...      floats with %.9g
//
// The nodes show the cases worth a look: the rotate-to from 720 (the long
// turn), changes of exactly 180 and of 181, the skew reductions, blinks from
// visible and from hidden and with no blink, the fades and tints with their
// truncation and wrap, the jump-to repeated in place, the unstarted
// Bezier-to's reverse that does not move, and the splines (Catmull-Rom and
// tension 0.5 over the same points side by side).
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/actions/CCActionCatmullRom.h"
#include "kite/actions/CCActionInterval.h"
#include "kite/base_nodes/CCNode.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerColor.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "tools/kite_fx/fx_case.h"
#include "tools/kite_fx/fx_commands.h"

namespace kite_fx {

// Usage line passed to BadArguments when ParseCaseOptions refuses the arguments.
const char kTransformsUsage[] = "       kite_fx transforms [--frames N] [--trace] [--out PNG]\n";

namespace {

using namespace kite;

// The tween's target: keeps the last value handed to it.
class TweenTarget : public CCNode, public CCActionTweenDelegate {
public:
    // CCActionTween delivers each value here. The key is ignored because only the "value" tween
    // drives this node.
    void updateTweenAction(float value, const char* key) override {
        (void)key;
        m_value = value;
    }
    // Starts at 0, the same as the tween's start value.
    float m_value = 0;
};

// One traced line per frame: name is printed first, then show formats the node's driven property.
// show receives a plain CCNode*, so each formatter casts to the type it needs.
struct Watched {
    std::string name;
    CCNode* node;
    std::function<std::string(CCNode*)> show;
};

// Uses %.9g, enough digits to tell any two floats apart. Only the first value lacks a leading
// space, so {100, 50.5} gives "100 50.5".
std::string Floats(std::initializer_list<float> values) {
    std::string out;
    char text[32];
    for (float v : values) {
        std::snprintf(text, sizeof text, out.empty() ? "%.9g" : " %.9g", static_cast<double>(v));
        out += text;
    }
    return out;
}

std::string Position(CCNode* n) { return Floats({n->getPosition().x, n->getPosition().y}); }
std::string Rotation(CCNode* n) { return Floats({n->getRotationX(), n->getRotationY()}); }
std::string Skew(CCNode* n) { return Floats({n->getSkewX(), n->getSkewY()}); }
std::string Scale(CCNode* n) { return Floats({n->getScaleX(), n->getScaleY()}); }
std::string Visible(CCNode* n) { return n->isVisible() ? "shown" : "hidden"; }
// Given only nodes made by layer(), which are CCLayerColor, so the dynamic_cast finds its type.
std::string Opacity(CCNode* n) { return std::to_string(dynamic_cast<CCLayerColor*>(n)->getOpacity()); }
std::string Colour(CCNode* n) {
    const ccColor3B c = dynamic_cast<CCLayerColor*>(n)->getColor();
    return std::to_string(c.r) + " " + std::to_string(c.g) + " " + std::to_string(c.b);
}
// Paired only with tweened, which is a TweenTarget.
std::string Tween(CCNode* n) { return Floats({static_cast<TweenTarget*>(n)->m_value}); }

// The same four control points serve every spline case, so their paths can be compared line for
// line. Each call returns a fresh array because each action gets its own.
CCPointArray* SplinePoints() {
    CCPointArray* points = CCPointArray::create(4);
    points->addControlPoint(CCPoint(0, 0));
    points->addControlPoint(CCPoint(100, 50));
    points->addControlPoint(CCPoint(150, -50));
    points->addControlPoint(CCPoint(250, 0));
    return points;
}

}  // namespace

// The order matters: options, director, an empty scene, one frame to put it on stage, then every
// node is added and its action started, then the traced frames, the optional PNG, and stopping the
// actions before End.
int RunTransforms(int argc, char** argv) {
    CaseOptions options;
    std::string error;
    if (!ParseCaseOptions(argc, argv, &options, &error)) return BadArguments("transforms", error, kTransformsUsage);
    FxDirector fx;
    if (!fx.Start(&error)) {
        std::fprintf(stderr, "kite_fx transforms: no GL context: %s\n", error.c_str());
        return 1;
    }
    CCScene* scene = CCScene::create();
    fx.director()->runWithScene(scene);
    fx.Frame();

    std::vector<Watched> watched;
    // The node joins the scene before runAction, and watched keeps the same order in which nodes
    // print each frame.
    auto add = [&](const std::string& name, CCNode* node, std::function<std::string(CCNode*)> show,
                   CCAction* action) {
        scene->addChild(node);
        watched.push_back({name, node, std::move(show)});
        node->runAction(action);
    };
    auto plain = [](CCPoint position) {
        CCNode* node = CCNode::create();
        node->setPosition(position);
        return node;
    };
    // Red from r, green 10, blue 0, at the given opacity. Opacity and Colour read these layers
    // back.
    auto layer = [](GLubyte r, GLubyte opacity) { return CCLayerColor::create(ccc4(r, 10, 0, opacity)); };

    add("MoveTo", plain(CCPoint(0, 0)), Position, CCMoveTo::create(1, CCPoint(100, 50)));
    add("MoveBy", plain(CCPoint(10, 10)), Position, CCMoveBy::create(1, CCPoint(30, -20)));
    add("JumpToTwice", plain(CCPoint(0, 0)), Position,
        CCRepeat::create(CCJumpTo::create(0.5f, CCPoint(100, 0), 40, 1), 2));
    add("JumpBy0", plain(CCPoint(0, 0)), Position, CCJumpBy::create(1, CCPoint(60, 30), 40, 0));
    ccBezierConfig path;
    path.controlPoint_1 = CCPoint(0, 100);
    path.controlPoint_2 = CCPoint(100, 100);
    path.endPosition = CCPoint(100, 0);
    CCBezierTo* bezier = CCBezierTo::create(1, path);
    // The reverse is taken before the Bezier has started, which is the unstarted case the header
    // describes.
    CCActionInterval* unstartedBack = bezier->reverse();
    add("BezierTo", plain(CCPoint(0, 0)), Position, bezier);
    add("BezierToReverse", plain(CCPoint(20, 20)), Position, unstartedBack);
    CCNode* turned = plain(CCPoint(0, 0));
    // Starting at 720 degrees, with a target of 90, shows the long turn.
    turned->setRotationX(720);
    turned->setRotationY(720);
    add("RotateTo720", turned, Rotation, CCRotateTo::create(1, 90));
    add("RotateTo180", plain(CCPoint(0, 0)), Rotation, CCRotateTo::create(1, 180));
    add("RotateTo181", plain(CCPoint(0, 0)), Rotation, CCRotateTo::create(1, 181));
    CCNode* skewed = plain(CCPoint(0, 0));
    skewed->setSkewX(200);
    skewed->setSkewY(200);
    add("SkewTo", skewed, Skew, CCSkewTo::create(1, 10, 10));
    CCNode* scaled = plain(CCPoint(0, 0));
    // ScaleBy multiplies the start value, so 3 times 2 ends at 6 on both axes.
    scaled->setScale(3);
    add("ScaleBy", scaled, Scale, CCScaleBy::create(1, 2));
    add("Blink3Shown", plain(CCPoint(0, 0)), Visible, CCBlink::create(1, 3));
    CCNode* hidden = plain(CCPoint(0, 0));
    hidden->setVisible(false);
    add("Blink3Hidden", hidden, Visible, CCBlink::create(1, 3));
    add("Blink0", plain(CCPoint(0, 0)), Visible, CCBlink::create(1, 0));
    add("FadeIn", layer(200, 200), Opacity, CCFadeIn::create(1));
    add("FadeTo", layer(200, 200), Opacity, CCFadeTo::create(1, 100));
    add("TintTo", layer(200, 255), Colour, CCTintTo::create(1, 0, 255, 100));
    add("TintBy", layer(200, 255), Colour, CCTintBy::create(1, 100, 0, 0));
    // Made with new and autorelease, in the same way as the create() nodes; addChild in add keeps
    // it alive.
    TweenTarget* tweened = new TweenTarget();
    tweened->autorelease();
    add("Tween", tweened, Tween, CCActionTween::create(1, "value", 0, 10));
    add("CardinalSplineTo", plain(CCPoint(0, 0)), Position, CCCardinalSplineTo::create(1, SplinePoints(), 0.3f));
    add("CardinalSplineBy", plain(CCPoint(20, 20)), Position, CCCardinalSplineBy::create(1, SplinePoints(), 0.3f));
    // The half and its reverse are each 0.5 s, so the sequence lasts 1 s like the others.
    CCCardinalSplineBy* half = CCCardinalSplineBy::create(0.5f, SplinePoints(), 0.3f);
    add("SplineByAndBack", plain(CCPoint(20, 20)), Position, CCSequence::createWithTwoActions(half, half->reverse()));
    add("CatmullRomTo", plain(CCPoint(0, 0)), Position, CCCatmullRomTo::create(1, SplinePoints()));
    add("CardinalSplineTo0.5", plain(CCPoint(0, 0)), Position, CCCardinalSplineTo::create(1, SplinePoints(), 0.5f));

    // Frames count from 1. They run even without --trace, so --out shows the last frame.
    for (int frame = 1; frame <= options.frames; ++frame) {
        fx.Frame();
        if (!options.trace) continue;
        for (const Watched& w : watched) std::printf("F%d %s %s\n", frame, w.name.c_str(), w.show(w.node).c_str());
    }
    int status = 0;
    if (!options.out.empty() && !fx.WriteFrame(options.out, &error)) {
        std::fprintf(stderr, "kite_fx transforms: %s\n", error.c_str());
        status = 1;
    }
    // Every action is stopped before fx.End(), as Finish does for tiles and orbit.
    for (const Watched& w : watched) w.node->stopAllActions();
    fx.End();
    std::fflush(stdout);
    return status;
}

}  // namespace kite_fx
