// CCSpriteBatchNodeUI: a sprite batch node bound to a csprite resource. It
// loads the whole file through an animation loader of the csprite manager at
// priority 0xFFE1, takes the resource's first texture when the load
// completes (an atlas of the bound capacity, or only the texture when it has
// one already), then calls whoever waits for it (CCUIResUser).
//
// A name shorter than 2 characters binds without loading; binding again
// destroys the old loader. A resource without texture leaves the node lazy
// and its waiters waiting; they are freed with the node.
//
// Main thread only.
#pragma once

#include <string>

#include "enginesrc/common/memory/classmempool.h"
#include "kite/resource/CCResObject.h"
#include "kite/sprite_nodes/CCSpriteBatchNode.h"
#include "kite/sprite_nodes/CCUIResUser.h"

namespace kite {

class CCResAnimatonCspriteLoader;

class CCSpriteBatchNodeUI : public CCSpriteBatchNode, public CCUIResUser {
public:
    KITE_MEM_POOL_DECLARE();

    CCSpriteBatchNodeUI();
    ~CCSpriteBatchNodeUI() override;

    // Autoreleased lazy node.
    static CCSpriteBatchNodeUI* create();
    // Null for a null name.
    static CCSpriteBatchNodeUI* createWithResCSpriteLoader(const char* resName, unsigned int capacity);

    // Into `into` when given, else a new node bound to the same resource with
    // this node's capacity (and, when new, clones of the children).
    CCObject* clone(CCObject* into) override;

    // False only for a null name.
    bool initWithResCspriteLoader(const char* resName, unsigned int capacity);
    // The texture has arrived: taken, then the waiters are called.
    void OnTextureFinish(CCTexture2D* texture);
    unsigned int getBoundCapacity() const { return m_uCapacity; }

private:
    unsigned int m_uCapacity = 0;
    CCResAnimatonCspriteLoader* m_pLoader = nullptr;  // owned
};

// The completion of a CCSpriteBatchNodeUI's load; no reference held (the
// node owns the loader, whose end cancels the load); Free deletes it.
class ResSpriteBatchNodeUILoadCallback final : public ResObj::Listner {
public:
    ResSpriteBatchNodeUILoadCallback(CCSpriteBatchNodeUI* node, const std::string& resName)
        : m_pNode(node), m_resName(resName) {}
    void OnPreparedCompleted(ResObj* object) override;
    void Free() override { delete this; }

private:
    ~ResSpriteBatchNodeUILoadCallback() = default;

    CCSpriteBatchNodeUI* m_pNode;
    std::string m_resName;
};

}  // namespace kite
