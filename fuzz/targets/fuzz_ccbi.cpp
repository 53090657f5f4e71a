// The ".ccbi" node-graph reader over a file, as the engine reads one: the
// default loaders, the reader's root path at the scratch folder, where the
// input lies as main.ccbi beside the second file of a sub-file pair
// (sub.ccbi) and a document that names main.ccbi back (mutual.ccbi).
// Seeds: the reader's test documents written by kite_ccbi at build time
// (fuzz/CMakeLists.txt: every property type, a JS document, the first of the
// pair, all fourteen node kinds with a sub-file, timelines) and the lying
// documents of its hostile-input tests.
// A tree read is put on a running scene and every timeline of its documents
// (the root's and its sub-files') runs for a few frames on the engine clock,
// then to its end, so the keyframes' actions run as a game shows them.
// Properties: a read ends with none or a tree, allocates less than 64 times
// the bytes of its files plus a fixed amount, and leaves the count of live
// engine objects where it was once the tree has left the scene and the
// autorelease pool drains.
#include <string>
#include <vector>

#include "extensions/CCBReader/CCBAnimationManager.h"
#include "extensions/CCBReader/CCBReader.h"
#include "extensions/CCBReader/CCBSequence.h"
#include "extensions/CCBReader/CCBValue.h"
#include "extensions/CCBReader/CCNodeLoader.h"
#include "extensions/CCBReader/CCNodeLoaderLibrary.h"
#include "extensions/GUI/CCControlExtension/CCControlButton.h"
#include "fuzz/fuzz_target.h"
#include "kite/CCDirector.h"
#include "kite/CCScheduler.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/cocoa/CCObjectCount.h"
#include "kite/cocoa/CCString.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/layers_scenes_transitions_nodes/CCScene.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCAnimationCache.h"
#include "kite/sprite_nodes/CCSpriteFrameCache.h"
#include "kite/textures/CCTextureCache.h"
#include "tests/support/heap_counter.h"
#include "tools/ccbi/ccbi_hostile.h"
#include "tools/ccbi/ccbi_writer.h"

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
// walked (ASan sees a freed one), and gathers the timelines' managers: each
// document's root holds its own.
size_t Walk(kite::CCNode* node, std::vector<kite::extension::CCBAnimationManager*>& managers) {
    size_t n = 1;
    if (auto* manager = dynamic_cast<kite::extension::CCBAnimationManager*>(node->getUserObject()))
        managers.push_back(manager);
    if (kite::CCArray* children = node->getChildren())
        for (kite::CCObject* child : *children) n += Walk(static_cast<kite::CCNode*>(child), managers);
    return n;
}

// Bounds on one input's running: a document may hold any number of
// sub-files and sequences, each run costs frames.
const size_t kMostManagers = 8;
const size_t kMostSequences = 8;

// Runs every sequence of each manager: a few 1/60 s frames, then one step
// past its end, where it completes (and a chained sequence starts).
void RunTimelines(const std::vector<kite::extension::CCBAnimationManager*>& managers) {
    kite::CCScheduler* scheduler = kite::CCDirector::sharedDirector()->getScheduler();
    for (size_t m = 0; m < managers.size() && m < kMostManagers; ++m) {
        kite::CCArray* sequences = managers[m]->getSequences();
        const unsigned int count = sequences ? sequences->count() : 0;
        for (unsigned int i = 0; i < count && i < kMostSequences; ++i) {
            auto* sequence = dynamic_cast<kite::extension::CCBSequence*>(sequences->objectAtIndex(i));
            if (!sequence) continue;
            managers[m]->runAnimationsForSequenceIdTweenDuration(sequence->getSequenceId(), i % 2 ? 0.1f : 0.0f);
            for (int frame = 0; frame < 4; ++frame) scheduler->update(1.0f / 60);
            const float duration = sequence->getDuration();
            scheduler->update(duration > 0 && duration < 3600 ? duration : 1.0f);
        }
    }
}

}  // namespace

void KiteFuzzSeeds(kite::fuzz::Seeds& seeds) {
    for (const kite::ccbi::NamedDocument& doc : kite::ccbi::LyingDocuments()) seeds.Add(doc.name, doc.bytes);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kite;
    using namespace kite::extension;
    // The director, the caches a property may reach and the running scene
    // the trees are shown on live to the end of the process, as they do in
    // the engine: made before the first count.
    static CCScene* stage = [] {
        CCSetLogObserver(&Quiet, nullptr);
        CCTextureCache::sharedTextureCache();
        CCSpriteFrameCache::sharedSpriteFrameCache();
        CCAnimationCache::sharedAnimationCache();
        CCDirector::sharedDirector();
        CCScene* scene = CCScene::create();
        scene->retain();
        scene->onEnter();
        scene->onEnterTransitionDidFinish();
        // One node of every kind on the scene for a few frames, and one
        // timeline run: their shader programs, fonts and what the first
        // frame and the first action make are kept from their first use,
        // as they are in the engine.
        static const char* const kKinds[] = {"CCNode", "CCLayer", "CCLayerColor", "CCLayerGradient", "CCSprite",
                                             "CCLabelBMFont", "CCLabelTTF", "CCScale9Sprite", "CCScrollView",
                                             "CCMenu", "CCMenuItemImage", "CCControlButton", "CCParticleSystemQuad"};
        CCNodeLoaderLibrary* library = CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary();
        for (const char* kind : kKinds) {
            CCNode* node = library->getCCNodeLoader(kind)->createCCNode(nullptr, nullptr);
            // A label's first text starts the text renderer; a button's
            // titled label is stroked on its first frames.
            if (auto* label = dynamic_cast<CCLabelTTF*>(node)) {
                label->setString("x");
                label->setFontSize(12, true);
            }
            if (auto* button = dynamic_cast<CCControlButton*>(node))
                button->setTitleForState(CCString::create("x"), CCControlStateNormal);
            if (node) scene->addChild(node);
        }
        std::string warmUp, error;
        kite::ccbi::WriteDocument(
            "sequence turn duration=1 id=0\nnode CCSprite\n  animate 0 rotation degrees\n    key 0 0 90\n"
            "    key 1 0 0\n  prop degrees rotation 0\n",
            &warmUp, &error);
        auto* data = new CCData(reinterpret_cast<const unsigned char*>(warmUp.data()), warmUp.size());
        auto* reader = new CCBReader(library);
        if (CCNode* root = reader->readNodeGraphFromData(data, nullptr, CCSize(480, 320))) {
            std::vector<CCBAnimationManager*> managers;
            Walk(root, managers);
            scene->addChild(root);
            RunTimelines(managers);
        }
        scene->removeAllChildrenWithCleanup(true);
        reader->release();
        data->release();
        CCPoolManager::sharedPoolManager()->pop();
        return scene;
    }();
    const size_t side = SideBytes();
    const std::string path =
        kite::fuzz::WriteScratchFile("main.ccbi", std::string(reinterpret_cast<const char*>(data), size));
    CCPoolManager::sharedPoolManager()->pop();
    const unsigned int live = CCLiveObjectCount();
    CCNode* root = nullptr;
    std::vector<CCBAnimationManager*> managers;
    {
        kite::test::HeapCounter count;
        auto* reader = new CCBReader(CCNodeLoaderLibrary::newDefaultCCNodeLoaderLibrary());
        reader->setCCBRootPath((kite::fuzz::ScratchRoot() + "/").c_str());
        root = reader->readNodeGraphFromFile(path.c_str());
        if (root) {
            KITE_FUZZ_CHECK(Walk(root, managers) >= 1);
            // On stage before the pool drains: the scene holds it.
            stage->addChild(root);
        }
        reader->release();
        CCPoolManager::sharedPoolManager()->pop();
        if (kite::test::HeapCounter::supported())
            KITE_FUZZ_CHECK(count.bytes() < 64 * (size + side) + kFixedAllocation);
    }
    if (root) {
        RunTimelines(managers);
        // Dropped as a scene drops it: running timelines and particle
        // systems hold their nodes until they are cleaned up.
        stage->removeChild(root, true);
        CCPoolManager::sharedPoolManager()->pop();
    }
    KITE_FUZZ_CHECK(CCLiveObjectCount() == live);
    return 0;
}
