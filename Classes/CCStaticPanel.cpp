/*
 * Builds a developers' panel node from the loading sprite sheet, adds one button per listed time
 * mark and a draw node, and places the node in the scene's render group. A button touch stores its
 * mark's key in m_selectedKey, and the caller's update() redraws that mark's intervals from the
 * performance module, held back by a redraw time that all panels share.
 */
#include "Classes/CCStaticPanel.h"

#include <string>

#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "extensions/GUI/CCControlExtension/CCScale9SpriteUI.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/draw_nodes/CCDrawNode.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/stat/PerformanceModule.h"

namespace kite {

using extension::CCControlButton;
using extension::CCScale9SpriteUI;

namespace {

// The last redraw of any panel, on the panels' own clocks. Compared as an
// unsigned difference, so a new panel (clock at 0) or a clock that wrapped
// redraws at once instead of waiting.
uint32_t g_lastRedrawUs = 0;

// Marks in this key range are shown even without their flag.
const int kShownKeysBegin = 11500000;
const int kShownKeysEnd = 116000000;

}  // namespace

CCStaticPanel::CCStaticPanel(CCGameScene* scene) {
    m_clock.reset();
    m_panel = CCScale9SpriteUI::createWithResCSpriteLoader("/res/loading/login_new.csprite", "back");
    // Without a node or a scene the panel stays empty: hasNode() is false, and update() and
    // touches return at once because m_graph and m_panel are null.
    if (!m_panel || !scene) {
        m_panel = nullptr;
        return;
    }
    // This reference is held until the destructor's release, whether or not the scene still holds
    // the node.
    m_panel->retain();
    const CCSize& win = CCDirector::sharedDirector()->getWinSize();
    m_panel->setAnchorPoint(CCPoint(0, 0));
    m_panel->setPosition(CCPoint(-win.width / 2, -win.height / 2));

    int shown = 0;
    for (const auto& entry : PerformanceModule::sharePerformance()->GetTimeMarkInfo()) {
        const int key = entry.first;
        // Unflagged marks outside the key range are skipped. Because shown counts only the buttons
        // actually made, skipped marks leave no gap, and the column rises 20 points per button
        // from y = 100.
        if (!entry.second.flag && !(key >= kShownKeysBegin && key < kShownKeysEnd)) continue;
        CCControlButton* button = CCControlButton::create();
        if (!button) continue;
        button->setContentSize(CCSize(50, 20));
        button->setPosition(CCPoint(100, 100 + 20 * shown));
        button->setTitleForState(CCString::create(entry.second.name), extension::CCControlStateNormal);
        button->addTargetWithActionForControlEvents(
            this, static_cast<extension::SEL_CCControlHandler>(&CCStaticPanel::touchUpInsideAction),
            extension::CCControlEventTouchUpInside);
        // The tag carries the mark's key back to touchUpInsideAction.
        button->setTag(key);
        m_panel->addChild(button);
        ++shown;
    }
    m_graph = CCDrawNode::create();
    if (m_graph) m_panel->addChild(m_graph);
    scene->addToRenderGroup(m_panel, kRenderGroup, 0, 0);
}

CCStaticPanel::~CCStaticPanel() {
    if (m_panel) {
        m_panel->removeFromParentAndCleanup(true);
        m_panel->release();
        m_panel = nullptr;
    }
    m_graph = nullptr;
}

void CCStaticPanel::touchUpInsideAction(CCObject* sender, unsigned int) {
    if (!m_panel) return;
    if (CCArray* children = m_panel->getChildren()) {
        for (unsigned int i = 0; i < children->count(); ++i) {
            // Every button's title goes back to white. The draw node is not a button, so the cast
            // passes over it.
            if (auto* button = dynamic_cast<CCControlButton*>(children->objectAtIndex(i)))
                button->setTitleColorForState(ccc3(255, 255, 255), extension::CCControlStateNormal);
        }
    }
    auto* touched = dynamic_cast<CCControlButton*>(sender);
    if (!touched) return;
    touched->setTitleColorForState(ccc3(255, 0, 0), extension::CCControlStateNormal);
    // The next redraw draws this key, which can be up to one redraw interval later.
    m_selectedKey = touched->getTag();
}

void CCStaticPanel::update() {
    if (!m_graph) return;
    const uint32_t now = m_clock.getMicroseconds();
    if (static_cast<uint32_t>(now - g_lastRedrawUs) < kRedrawIntervalUs) return;
    // The time is taken and the graph cleared before the mark is looked up, so a selected key with
    // no mark leaves an empty graph until a later redraw.
    g_lastRedrawUs = now;
    m_graph->clear();
    auto& marks = PerformanceModule::sharePerformance()->GetTimeMarkInfo();
    auto found = marks.find(m_selectedKey);
    if (found == marks.end()) return;
    const ccColor4F white = ccc4f(1, 1, 1, 1);
    for (int j = 0; j < 3; ++j)
        m_graph->drawSegment(CCPoint(200, 30 + 100 * j), CCPoint(800, 30 + 100 * j), 1, white);
    const auto& intervals = found->second.intervals;
    const long n = static_cast<long>(intervals.size());
    CCPoint previousFirst;
    CCPoint previousSecond;
    for (long k = 0; k < n; ++k) {
        // The newest interval, at k = n - 1, lands at x = 790; with n = 3 the older ones sit at
        // 770 and 780.
        const float x = static_cast<float>(800 - 10 * (n - k));
        const CCPoint first(x, static_cast<float>(30 + 10 * (intervals[k].first / 1000)));
        const CCPoint second(x, static_cast<float>(30 + 10 * (intervals[k].second / 1000)));
        // Each interval is joined to the one before it, so n of 0 or 1 draws only the base lines.
        if (k > 0) {
            m_graph->drawSegment(previousFirst, first, 1, ccc4f(0, 0, 1, 1));
            m_graph->drawSegment(previousSecond, second, 1, ccc4f(0, 1, 1, 1));
        }
        previousFirst = first;
        previousSecond = second;
    }
}

}  // namespace kite
