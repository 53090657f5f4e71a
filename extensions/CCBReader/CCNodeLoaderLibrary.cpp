/*
 * Keeps the node loaders in a map by the class name a record carries, with one shared instance
 * that is built on first use. registerCCNodeLoader takes a reference on each loader it stores, and
 * unregisterCCNodeLoader, purge(true) and the destructor give those references back. The shared
 * instance holds the creation reference itself, so purgeSharedCCNodeLoaderLibrary must be the call
 * that ends it.
 */
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"

#include "extensions/CCBReader/CCBFileLoader.h"
#include "extensions/CCBReader/CCControlButtonLoader.h"
#include "extensions/CCBReader/CCLabelBMFontLoader.h"
#include "extensions/CCBReader/CCLabelTTFLoader.h"
#include "extensions/CCBReader/CCLayerColorLoader.h"
#include "extensions/CCBReader/CCLayerGradientLoader.h"
#include "extensions/CCBReader/CCLayerLoader.h"
#include "extensions/CCBReader/CCMenuItemImageLoader.h"
#include "extensions/CCBReader/CCMenuLoader.h"
#include "extensions/CCBReader/CCNodeLoader.h"
#include "extensions/CCBReader/CCParticleSystemQuadLoader.h"
#include "extensions/CCBReader/CCScale9SpriteLoader.h"
#include "extensions/CCBReader/CCScrollViewLoader.h"
#include "extensions/CCBReader/CCSpriteLoader.h"

namespace kite {
namespace extension {

namespace {
// Null until the first sharedCCNodeLoaderLibrary call, and null again after
// purgeSharedCCNodeLoaderLibrary, so the next call rebuilds it.
CCNodeLoaderLibrary* s_sharedLibrary = nullptr;
}

// Releases every stored loader, matching the retain each one got when it was registered.
CCNodeLoaderLibrary::~CCNodeLoaderLibrary() { purge(true); }

CCNodeLoaderLibrary* CCNodeLoaderLibrary::library() {
    auto* lib = new CCNodeLoaderLibrary();
    lib->autorelease();
    return lib;
}

// The instance is not autoreleased, so it lives until it is purged.
CCNodeLoaderLibrary* CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary() {
    if (!s_sharedLibrary) {
        s_sharedLibrary = new CCNodeLoaderLibrary();
        s_sharedLibrary->registerDefaultCCNodeLoaders();
    }
    return s_sharedLibrary;
}

// Resetting the pointer after the release stops a later call from handing out the freed instance.
void CCNodeLoaderLibrary::purgeSharedCCNodeLoaderLibrary() {
    if (s_sharedLibrary) s_sharedLibrary->release();
    s_sharedLibrary = nullptr;
}

CCNodeLoaderLibrary* CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary() {
    CCNodeLoaderLibrary* lib = library();
    lib->registerDefaultCCNodeLoaders();
    return lib;
}

void CCNodeLoaderLibrary::registerDefaultCCNodeLoaders() {
    registerCCNodeLoader("CCNode", CCNodeLoader::loader());
    registerCCNodeLoader("CCLayer", CCLayerLoader::loader());
    registerCCNodeLoader("CCLayerColor", CCLayerColorLoader::loader());
    registerCCNodeLoader("CCLayerGradient", CCLayerGradientLoader::loader());
    registerCCNodeLoader("CCSprite", CCSpriteLoader::loader());
    registerCCNodeLoader("CCLabelBMFont", CCLabelBMFontLoader::loader());
    registerCCNodeLoader("CCLabelTTF", CCLabelTTFLoader::loader());
    registerCCNodeLoader("CCScale9Sprite", CCScale9SpriteLoader::loader());
    registerCCNodeLoader("CCScrollView", CCScrollViewLoader::loader());
    registerCCNodeLoader("CCBFile", CCBFileLoader::loader());
    registerCCNodeLoader("CCMenu", CCMenuLoader::loader());
    registerCCNodeLoader("CCMenuItemImage", CCMenuItemImageLoader::loader());
    registerCCNodeLoader("CCControlButton", CCControlButtonLoader::loader());
    registerCCNodeLoader("CCParticleSystemQuad", CCParticleSystemQuadLoader::loader());
}

// A null name or null loader is ignored. A name already present keeps its first loader, and the
// new loader is not retained in that case.
void CCNodeLoaderLibrary::registerCCNodeLoader(const char* className, CCNodeLoader* loader) {
    if (!className || !loader) return;
    if (m_loaders.count(className) != 0) return;
    loader->retain();
    m_loaders[className] = loader;
}

void CCNodeLoaderLibrary::unregisterCCNodeLoader(const char* className) {
    if (!className) return;
    auto it = m_loaders.find(className);
    if (it == m_loaders.end()) return;
    it->second->release();
    m_loaders.erase(it);
}

// Returns the stored pointer without retaining it; it stays valid while the library holds its
// reference.
CCNodeLoader* CCNodeLoaderLibrary::getCCNodeLoader(const char* className) const {
    if (!className) return nullptr;
    auto it = m_loaders.find(className);
    return it == m_loaders.end() ? nullptr : it->second;
}

// The map is emptied either way; the flag only decides whether each loader gets the release that
// matches its registration retain.
void CCNodeLoaderLibrary::purge(bool releaseCCNodeLoaders) {
    if (releaseCCNodeLoaders)
        for (auto& entry : m_loaders) entry.second->release();
    m_loaders.clear();
}

}  // namespace extension
}  // namespace kite
