// CCTouch: one finger on the screen, as the view tracks it from touch-down
// to lift.
//
// The view keeps one touch per finger in a slot (0 to 4, the touch's id) and
// updates it with setTouchInfo on every begin, move, end and cancel. Each
// update moves the current positions to the previous ones, so a handler can
// read how far the finger went. Three coordinate forms:
//
//   view      as the view hands it over: design points, origin top left
//   GL        the view position through the director's convertToGL, origin
//             bottom left (getLocation); computed on each call
//   UI world  the interface camera's world of the running game scene
//             (CCGameScene::screenToUIWorld), or the GL position when the
//             running scene is no game scene; taken at each update, so it
//             keeps the camera of that moment
//
// Main thread only.
#pragma once

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCTouch : public CCObject {
public:
    CCTouch() {}

    // The view's slot for this finger.
    int getID() const { return m_nId; }
    void setTouchInfo(int id, float x, float y);

    CCPoint getLocationInView() const { return m_point; }
    CCPoint getPreviousLocationInView() const { return m_prevPoint; }
    CCPoint getLocation() const;
    CCPoint getPreviousLocation() const;
    // getLocation() - getPreviousLocation().
    CCPoint getDelta() const;
    CCPoint getLocationUI() const { return m_pointUI; }
    CCPoint getPreviousLocationUI() const { return m_prevPointUI; }

private:
    int m_nId = 0;
    CCPoint m_point;
    CCPoint m_prevPoint;
    CCPoint m_pointUI;
    CCPoint m_prevPointUI;
};

}  // namespace kite
