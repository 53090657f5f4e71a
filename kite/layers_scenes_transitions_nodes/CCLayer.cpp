#include "kite/layers_scenes_transitions_nodes/CCLayer.h"

#include "kite/CCDirector.h"

namespace kite {

const char* const CCLayer::TypeName = "CCLayer";

CCLayer::CCLayer() {
    m_pszTypeName = TypeName;
    setAnchorPoint(CCPoint(0.5f, 0.5f));
    ignoreAnchorPointForPosition(true);
}

CCLayer::~CCLayer() {}

CCLayer* CCLayer::create() {
    CCLayer* layer = new CCLayer();
    if (layer->init()) {
        layer->autorelease();
        return layer;
    }
    layer->release();
    return nullptr;
}

bool CCLayer::init() {
    CCDirector* director = CCDirector::sharedDirector();
    if (!director) return false;
    setContentSize(director->getWinSize());
    return true;
}

}  // namespace kite
