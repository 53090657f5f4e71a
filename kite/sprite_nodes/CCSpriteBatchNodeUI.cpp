/*
 * Binds a batch node to a csprite resource by name. initWithResCspriteLoader stores the name and
 * capacity and, for names of two or more characters, creates a loader whose completion callback
 * points back at this node. When the load completes, the callback checks the resource and its
 * first texture, then calls OnTextureFinish. OnTextureFinish either gives an existing atlas the
 * new texture or builds the atlas with the stored capacity, then calls onUISourceLoaded. The
 * destructor deletes the loader, as does binding again.
 */
#include "kite/sprite_nodes/CCSpriteBatchNodeUI.h"

#include "kite/cocoa/CCArray.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCResCsprite.h"
#include "kite/sprite_nodes/CCResCspriteManager.h"
#include "kite/sprite_nodes/CCSprite.h"

namespace kite {

CCSpriteBatchNodeUI::CCSpriteBatchNodeUI() { m_pszTypeName = "CCSpriteBatchNodeUI"; }

CCSpriteBatchNodeUI::~CCSpriteBatchNodeUI() {
    delete m_pLoader;
    m_pLoader = nullptr;
}

// The result of init is not checked, so this returns a lazy node with no atlas and no resource
// bound.
CCSpriteBatchNodeUI* CCSpriteBatchNodeUI::create() {
    CCSpriteBatchNodeUI* node = new CCSpriteBatchNodeUI();
    node->init();
    node->autorelease();
    return node;
}

CCSpriteBatchNodeUI* CCSpriteBatchNodeUI::createWithResCSpriteLoader(const char* resName, unsigned int capacity) {
    CCSpriteBatchNodeUI* node = new CCSpriteBatchNodeUI();
    if (!node->initWithResCspriteLoader(resName, capacity)) {
        // initWithResCspriteLoader fails only for a null name, so that is the only case that gives
        // null here.
        delete node;
        return nullptr;
    }
    node->autorelease();
    return node;
}

bool CCSpriteBatchNodeUI::initWithResCspriteLoader(const char* resName, unsigned int capacity) {
    if (!resName) return false;
    // Binding again deletes the previous loader first, so a node owns at most one loader at a
    // time.
    delete m_pLoader;
    m_pLoader = nullptr;
    // The name and capacity are stored even when no load starts, because clone and OnTextureFinish
    // read them later.
    m_resName = resName;
    m_uCapacity = capacity;
    // A one-letter name names no resource.
    if (m_resName.size() <= 1) return true;
    m_pLoader = new CCResAnimatonCspriteLoader(m_resName, "*", new ResSpriteBatchNodeUILoadCallback(this, m_resName),
                                               CCResCspriteManager::kInterfacePriority);
    return true;
}

void CCSpriteBatchNodeUI::OnTextureFinish(CCTexture2D* texture) {
    // A texture means an atlas already exists: only its texture changes and its quads stay.
    // Otherwise initWithTexture builds the atlas with the bound capacity, where 0 becomes 29.
    if (getTexture())
        setTexture(texture);
    else
        initWithTexture(texture, m_uCapacity);
    onUISourceLoaded();  // may release this node: nothing after it
}

// A new node has no atlas to take a capacity from: it takes this node's.
CCObject* CCSpriteBatchNodeUI::clone(CCObject* into) {
    // An `into` that is not an interface batch node fails the cast, and the assertion then returns
    // null.
    CCSpriteBatchNodeUI* copy = into ? dynamic_cast<CCSpriteBatchNodeUI*>(into) : CCSpriteBatchNodeUI::create();
    if (!KITE_ASSERT(copy != nullptr, "CCSpriteBatchNodeUI::clone needs an interface batch node to copy into"))
        return nullptr;
    // The copy starts its own load and gets its texture only when that load completes.
    copy->initWithResCspriteLoader(m_resName.c_str(), m_uCapacity);
    if (!into && m_pChildren) {
        for (CCObject* object : *m_pChildren) {
            // Clones that are not nodes are skipped.
            if (CCNode* child = dynamic_cast<CCNode*>(static_cast<CCNode*>(object)->clone(nullptr)))
                copy->addChild(child);
        }
    }
    return copy;
}

void ResSpriteBatchNodeUILoadCallback::OnPreparedCompleted(ResObj* object) {
    CCResCsprite* csprite = dynamic_cast<CCResCsprite*>(object);
    // A resource of another type, a node that is gone, or a resource that is not ok returns
    // quietly. Only a missing texture is logged.
    if (!csprite || !m_pNode || !csprite->IsOk()) return;
    CCTexture2D* texture = csprite->GetFirstTexture2D();
    if (!texture) {
        CCLog(kLogError, "!! no Texture2D found with res name: %s", m_resName.c_str());
        return;
    }
    m_pNode->OnTextureFinish(texture);
}

}  // namespace kite
