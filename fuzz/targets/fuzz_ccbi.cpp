// The ".ccbi" node-graph reader over a file, as the engine reads one: the
// default loaders, the reader's root path at the scratch folder, where the
// input lies as main.ccbi beside the second file of a sub-file pair
// (sub.ccbi) and a document that names main.ccbi back (mutual.ccbi).
// Seeds: the reader's test documents written by kite_ccbi at build time
// (fuzz/CMakeLists.txt: every property type, a JS document, the first of the
// pair, all fourteen node kinds with a sub-file, timelines) and the lying
// documents of its hostile-input tests.
// Properties: a read ends with none or a tree, allocates less than 64 times
// the bytes of its files plus a fixed amount, and leaves the count of live
// engine objects where it was once the autorelease pool drains.
#include <string>

#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCNodeLoader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "fuzz/fuzz_target.h"
#include "kite/CCDirector.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCObjectCount.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCAnimationCache.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/support/allocation_count.h"
#include "tools/ccbi/ccbi_hostile.h"

namespace {

void Quiet(int, const char*, void*) {}

// Beside the documents: up to 32 sub-file reads and the caches' first use.
const size_t kFixedAllocation = 4 << 20;

size_t SideBytes() {
    static const size_t bytes = [] {
        size_t total = 0;
        for (const kite::ccbi::NamedDocument& side : kite::ccbi::SideFiles()) {
            kite::fuzz::WriteScratchFile(side.name, side.bytes);
            total += side.bytes.size();
        }
        return total;
    }();
    return bytes;
}

// Counts a node and its descendants, so every child the read added is
// walked (ASan sees a freed one).
size_t Walk(kite::CCNode* node) {
    size_t n = 1;
    if (kite::CCArray* children = node->getChildren())
        for (kite::CCObject* child : *children) n += Walk(static_cast<kite::CCNode*>(child));
    return n;
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    for (const kite::ccbi::NamedDocument& doc : kite::ccbi::LyingDocuments()) seeds.Add(doc.name, doc.bytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kite;
    using namespace kite::extension;
    // The director and the caches a property may reach live to the end of
    // the process, as they do in the engine: made before the first count.
    static CCDirector* director = [] {
        CCSetLogObserver(&Quiet, nullptr);
        CCTextureCache::sharedTextureCache();
        CCSpriteFrameCache::sharedSpriteFrameCache();
        CCAnimationCache::sharedAnimationCache();
        CCDirector* made = CCDirector::sharedDirector();
        // One node of every kind: their shader programs and fonts are
        // cached on first use, as they are in the engine.
        static const char* const kKinds[] = {"CCNode", "CCLayer", "CCLayerColor", "CCLayerGradient", "CCSprite",
                                             "CCLabelBMFont", "CCLabelTTF", "CCScale9Sprite", "CCScrollView",
                                             "CCMenu", "CCMenuItemImage", "CCControlButton", "CCParticleSystemQuad"};
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
        for (const char* kind : kKinds) {
            CCNode* node = library->getCCNodeLoader(kind)->createCCNode(nullptr, nullptr);
            // A label's first text starts the text renderer.
            if (auto* label = dynamic_cast<CCLabelTTF*>(node)) {
                label->setString("x");
                label->setFontSize(12, true);
            }
            if (node) node->cleanup();
        }
        CCPoolManager::sharedPoolManager()->pop();
        return made;
    }();
    (void)director;
    const size_t side = SideBytes();
    const std::string path =
        kite::fuzz::WriteScratchFile("main.ccbi", std::string(reinterpret_cast<const char*>(data), size));
    CCPoolManager::sharedPoolManager()->pop();
    const unsigned int live = CCLiveObjectCount();
    {
        kite::test::AllocationCount count;
        auto* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary());
        reader->setCCBRootPath((kite::fuzz::ScratchRoot() + "/").c_str());
        CCNode* root = reader->readNodeGraphFromFile(path.c_str());
        if (root) {
            KITE_FUZZ_CHECK(Walk(root) >= 1);
            // Dropped as a scene drops it: running timelines and particle
            // systems hold their nodes until they are cleaned up.
            root->cleanup();
        }
        reader->release();
        CCPoolManager::sharedPoolManager()->pop();
        if (kite::test::AllocationCount::supported())
            KITE_FUZZ_CHECK(count.bytes() < 64 * (size + side) + kFixedAllocation);
    }
    KITE_FUZZ_CHECK(CCLiveObjectCount() == live);
    return 0;
}
