#include "kite/touch_dispatcher/CCTouch.h"

#include "kite/CCDirector.h"
#include "kite/layers_scenes_transitions_nodes/CCGameScene.h"

namespace kite {

namespace {

CCPoint ToGL(const CCPoint& viewPoint) { return CCDirector::sharedDirector()->convertToGL(viewPoint); }

}  // namespace

void CCTouch::setTouchInfo(int id, float x, float y) {
    m_nId = id;
    m_prevPoint = m_point;
    m_point = CCPoint(x, y);
    m_prevPointUI = m_pointUI;

    CCDirector* director = CCDirector::sharedDirector();
    if (CCGameScene* game = dynamic_cast<CCGameScene*>(director->getRunningScene())) {
        const kmVec2 ui = game->screenToUIWorld(x, y);
        m_pointUI = CCPoint(ui.x, ui.y);
    } else if (director->getOpenGLView()) {
        m_pointUI = getLocation();
    } else {
        // Without the director's view there is nothing to convert against
        // (convertToGL would hand the point back unchanged after its report):
        // only a view outside the director, as in tests, gets here.
        m_pointUI = m_point;
    }
}

CCPoint CCTouch::getLocation() const { return ToGL(m_point); }

CCPoint CCTouch::getPreviousLocation() const { return ToGL(m_prevPoint); }

CCPoint CCTouch::getDelta() const { return getLocation() - getPreviousLocation(); }

}  // namespace kite
