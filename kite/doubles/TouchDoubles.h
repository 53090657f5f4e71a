// Stand-in double of the engine touch, until the input layer lands (see
// Record.h). It keeps the slot id and the view positions (design points,
// origin top left) that the OpenGL view hands it; it records nothing, since
// the view's tests watch the touch delegate instead.
#pragma once

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCTouch : public CCObject {
public:
    CCTouch() {}

    int getID() const { return m_nId; }
    // The current position becomes the previous one.
    void setTouchInfo(int id, float x, float y) {
        m_nId = id;
        m_prevPoint = m_point;
        m_point = CCPoint(x, y);
    }
    CCPoint getLocationInView() const { return m_point; }
    CCPoint getPreviousLocationInView() const { return m_prevPoint; }

private:
    int m_nId = 0;
    CCPoint m_point;
    CCPoint m_prevPoint;
};

}  // namespace kite
