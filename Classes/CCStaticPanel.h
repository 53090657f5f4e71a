// CCStaticPanel: the developers' statistics panel, opened and closed by the
// console commands "p" and "cp".
//
// It lists the performance module's time marks as buttons (flagged marks, and
// the keys from 11500000 up to 116000000) and draws, at most once a second,
// the recorded intervals of the selected mark as two line graphs: the first
// value of each interval in blue, the second in cyan, the newest at x = 790
// and each older one ten points to the left, 10 points up per 1000 units
// above a base of three white lines.
//
//     y 230 ───────────────────────────
//     y 130 ───────────────────────────
//     y  30 ────────────────────── .  .
//           x 200                  780 790
//
// The panel node lives in render group 120 of the game scene it was opened
// in; the panel keeps its own reference to it, so a scene that goes first
// leaves no dangling node. Main thread only.
#pragma once

#include <cstdint>

#include "kite/cocoa/CCObject.h"
#include "kite/support/CCTime.h"

namespace kite {

class CCDrawNode;
class CCGameScene;
namespace extension {
class CCScale9SpriteUI;
}

class CCStaticPanel : public CCObject {
public:
    // Redraws come at least this far apart (µs), shared by every panel.
    static const uint32_t kRedrawIntervalUs = 1000000;
    static const int kRenderGroup = 120;

    explicit CCStaticPanel(CCGameScene* scene);
    ~CCStaticPanel() override;

    using CCObject::update;
    void update();
    void touchUpInsideAction(CCObject* sender, unsigned int controlEvent);

    // False when the panel node could not be made; such a panel shows nothing.
    bool hasNode() const { return m_panel != nullptr; }
    int selectedKey() const { return m_selectedKey; }
    extension::CCScale9SpriteUI* panelNode() const { return m_panel; }
    CCDrawNode* graph() const { return m_graph; }

private:
    int32_t m_selectedKey = 0;
    CCDrawNode* m_graph = nullptr;
    extension::CCScale9SpriteUI* m_panel = nullptr;
    Timer m_clock;
};

}  // namespace kite
