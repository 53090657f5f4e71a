// The container controls: panel, clipper and scroll view.
//
//   panel_drag      "panel", 600 x 300 at the window's centre, over
//                   "button", 200 x 100 at (-200, -100) (trace key state:
//                   the panel's)
//   clipper_nested  the nested clips of tools/ui/nested_clips.h at scale 8:
//                   "outer" holds "scroll" holds "inner" holds "button"
//                   (--png-at shows the clip golden's arrangement)
//   scroll_flick    "scroll", a vertical view of 400 x 400 at (-200, -200)
//                   (pixels 280 to 680 across, 120 to 520 down) over content
//                   1200 high, at its top: offsets from -800 to 0, insets
//                   -880 and 80 (trace key offset: the container's
//                   position, "(x,y)" with three decimals)
#include <cstdio>
#include <string>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "extensions/GUI/CCControlExtension/CCControlPanel.h"
#include "extensions/GUI/CCScrollView/CCScrollView.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "tools/ui/nested_clips.h"
#include "tools/ui/ui_scenario.h"

namespace {

using kite::CCPoint;
using kite::CCSize;
using kite::extension::CCControl;
using kite::extension::CCControlPanel;
using kite::extension::CCScrollView;

void BuildPanelDrag(kite_ui::Stage& stage) {
    CCControl* button = CCControl::create();
    button->setPosition(CCPoint(-200, -100));
    button->setContentSize(CCSize(200, 100));
    stage.scene()->addChild(button);
    stage.Control(button, "button");
    CCControlPanel* panel = CCControlPanel::create();
    panel->setPosition(CCPoint(-300, -150));
    panel->setContentSize(CCSize(600, 300));
    stage.scene()->addChild(panel);
    stage.Control(panel, "panel");
    stage.Trace("state", panel, [panel] { return std::to_string(panel->getState()); });
}
KITE_UI_SCENARIO(panel_drag, "a panel over a button: it takes the touches and follows a whole drag", BuildPanelDrag);

void BuildClipperNested(kite_ui::Stage& stage) {
    const kite_ui::NestedClips clips = kite_ui::BuildNestedClips(stage.scene(), stage.width(), stage.height(), 8);
    stage.Control(clips.outer, "outer");
    // A scroll view keeps no control events: named only.
    stage.Name(clips.scroll, "scroll");
    stage.Control(clips.inner, "inner");
    stage.Control(clips.button, "button");
}
KITE_UI_SCENARIO(clipper_nested, "a clipper holding a scroll view holding a clipper, at scale 8", BuildClipperNested);

void BuildScrollFlick(kite_ui::Stage& stage) {
    CCScrollView* view = CCScrollView::create(CCSize(400, 400));
    view->setPosition(CCPoint(-200, -200));
    view->setDirection(kite::extension::kCCScrollViewDirectionVertical);
    view->setContentSize(CCSize(400, 1200));
    view->setContentOffset(view->minContainerOffset());
    stage.scene()->addChild(view);
    stage.Name(view, "scroll");
    stage.Trace("offset", view, [view] {
        const CCPoint offset = view->getContentOffset();
        char text[64];
        std::snprintf(text, sizeof text, "(%.3f,%.3f)", offset.x, offset.y);
        return std::string(text);
    });
}
KITE_UI_SCENARIO(scroll_flick, "a vertical scroll view over content three times its height", BuildScrollFlick);

}  // namespace
