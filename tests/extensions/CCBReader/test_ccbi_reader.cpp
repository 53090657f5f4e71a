// The reader's tree: member assignment with and without an owner and in
// JS-controlled documents, children in file order with listener calls after
// their descendants', user objects only on document roots, an embedded
// document taking its placeholder's place, auto-play, and reading and
// dropping documents with sub-files and sequences until every engine object
// and every pool of the library is back where it started.
#include "enginesrc/common/memory/mempoolex.h"
#include "kite/cocoa/CCString.h"
#include "tests/extensions/CCBReader/ccbi_fixture.h"

namespace kite {
namespace extension {
// The library's memory pools, declared here so the leak test can read their chunk counts.
extern MemPoolEx g_CCBAnimationManager_mem_pool;
extern MemPoolEx g_CCBReader_mem_pool;
extern MemPoolEx g_CCBFile_mem_pool;
extern MemPoolEx g_CCBKeyframe_mem_pool;
extern MemPoolEx g_CCBSequence_mem_pool;
extern MemPoolEx g_CCBSequenceProperty_mem_pool;
extern MemPoolEx g_CCBValue_mem_pool;
extern MemPoolEx g_ccColor3BWapper_mem_pool;
extern MemPoolEx g_CCData_mem_pool;
extern MemPoolEx g_CCNodeLoader_mem_pool;
extern MemPoolEx g_CCNodeLoaderLibrary_mem_pool;
extern MemPoolEx g_CCBFileLoader_mem_pool;
}  // namespace extension

namespace test {
namespace {

// Journals every member assignment it is asked for: "target:name:tag".
class Assigner : public CCBMemberVariableAssigner {
public:
    // Every request is recorded and accepted; a target that is not a CCNode is written as "owner".
    bool assignMemberVariable(CCObject* target, const char* name, CCNode* node) override {
        const CCNode* t = dynamic_cast<CCNode*>(target);
        journal.push_back(std::string(t ? std::to_string(t->getTag()) : "owner") + ":" + name + ":" +
                          std::to_string(node->getTag()));
        return true;
    }
    std::vector<std::string> journal;
};

// An owner that takes the members named "mine" itself.
class Owner : public CCNode, public CCBMemberVariableAssigner {
public:
    // Every other name returns false, so the reader moves on to the fixture's assigner for those.
    bool assignMemberVariable(CCObject*, const char* name, CCNode* node) override {
        if (std::string(name) != "mine") return false;
        taken.push_back(node->getTag());
        return true;
    }
    std::vector<int> taken;
};

class Listener : public CCNodeLoaderListener {
public:
    void onNodeLoadFinished(CCNode* node, CCNodeLoader*) override { order.push_back(node->getTag()); }
    std::vector<int> order;
};

using CcbiReader = CcbiTest;

TEST_F(CcbiReader, MemberAssignment) {
    Assigner a;
    assigner = &a;
    // The spec uses member kinds 1 and 2 and a kind 5 that assigns nothing in either read; each
    // node has its own tag so the journal shows which node went where.
    const std::string spec =
        "node CCNode\n  prop integer tag 1\n"
        "  node CCNode member=1:rootMember\n    prop integer tag 2\n"
        "  node CCNode member=2:ownerMember\n    prop integer tag 3\n"
        "  node CCNode member=2:mine\n    prop integer tag 4\n"
        "  node CCNode member=5:odd\n    prop integer tag 5\n";
    // With no owner only the kind-1 member is assigned, with the root (tag 1) as its target.
    ASSERT_NE(Read(spec), nullptr);
    EXPECT_EQ(a.journal, std::vector<std::string>{"1:rootMember:2"}) << "kind 2 without an owner assigns nothing";

    a.journal.clear();
    auto* owner = new Owner();
    owner->setTag(99);
    // With an owner, ownerMember is declined by the owner and handed to the assigner with the
    // owner as target, while mine never reaches the assigner.
    ASSERT_NE(Read(spec, CCSize(480, 320), owner), nullptr);
    EXPECT_EQ(a.journal, (std::vector<std::string>{"1:rootMember:2", "99:ownerMember:3"}));
    EXPECT_EQ(owner->taken, std::vector<int>{4}) << "the owner is asked first and took its member";
    // The test created the owner with new, so it drops its own reference here.
    owner->release();
}

TEST_F(CcbiReader, JSKindsBecomeOutlets) {
    Assigner a;
    assigner = &a;
    // In a JS-controlled document members are gathered as named outlets instead of assigned: kind
    // 1 in the manager's document lists, kinds 2 and 3 in the reader's owner lists.
    CCNode* node = Read(
        "ccbi js\n"
        "node CCNode controller=MainScene\n"
        "  node CCNode member=1:doc\n    prop integer tag 2\n"
        "  node CCNode member=2:own\n    prop integer tag 3\n"
        "  node CCNode member=3:other\n    prop integer tag 4\n");
    ASSERT_NE(node, nullptr);
    EXPECT_TRUE(a.journal.empty()) << "scripts assign their own members";
    CCBAnimationManager* m = reader->getAnimationManager();
    EXPECT_STREQ(m->getDocumentControllerName(), "MainScene");
    ASSERT_EQ(m->getDocumentOutletNames()->count(), 1u);
    EXPECT_EQ(static_cast<CCNode*>(m->getDocumentOutletNodes()->objectAtIndex(0))->getTag(), 2);
    CCArray* names = reader->getOwnerOutletNames();
    ASSERT_EQ(names->count(), 2u);
    EXPECT_EQ(static_cast<CCString*>(names->objectAtIndex(1))->compare("other"), 0);
    // Owner outlets keep file order: own first, then other with tag 4.
    EXPECT_EQ(static_cast<CCNode*>(reader->getOwnerOutletNodes()->objectAtIndex(1))->getTag(), 4);
    // The reader pairs each document root with its manager in two parallel arrays; index 0 holds
    // the main root.
    ASSERT_NE(reader->getNodesWithAnimationManagers(), nullptr);
    EXPECT_EQ(reader->getNodesWithAnimationManagers()->objectAtIndex(0), node);
    EXPECT_EQ(reader->getAnimationManagersForNodes()->objectAtIndex(0), m);
}

TEST_F(CcbiReader, ChildrenInFileOrderListenerAfterDescendants) {
    Listener l;
    listener = &l;
    // Each node's tag is its place in a depth-first walk, so the orders below read directly.
    CCNode* node = Read(
        "node CCNode\n  prop integer tag 1\n"
        "  node CCNode\n    prop integer tag 2\n"
        "    node CCNode\n      prop integer tag 3\n"
        "    node CCNode\n      prop integer tag 4\n"
        "  node CCNode\n    prop integer tag 5\n");
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(ChildAt(node, 0)->getTag(), 2);
    EXPECT_EQ(ChildAt(node, 1)->getTag(), 5);
    EXPECT_EQ(ChildAt(ChildAt(node, 0), 1)->getTag(), 4);
    // A node is reported only after all its descendants: 3 and 4 before their parent 2, then 5,
    // and the root 1 last.
    EXPECT_EQ(l.order, (std::vector<int>{3, 4, 2, 5, 1}));
}

TEST_F(CcbiReader, EmbeddedDocumentsTakeThePlaceholdersPlace) {
    // The sub-document hides its root, tags it 50, sizes it at 50% and declares visible as
    // overridable.
    WriteDoc("ui/sub.ccbi",
             "sequence spin duration=1 id=4\nautoplay 4\n"
             "node CCNode\n  prop check visible 0\n  prop integer tag 50\n  prop size contentSize 50 50 1\n"
             "  extra check visible 0\n"
             "  node CCNode\n    prop integer tag 51\n");
    // The placeholder animates rotation in sequence 0 and sets position, rotation, scale, tag,
    // anchor handling and visibility for the embedded root to take over.
    CCNode* node = Read(
        "sequence main duration=2 id=0\nautoplay 0\n"
        "node CCNode\n  prop size contentSize 300 200 0\n"
        "  node CCBFile\n"
        "    animate 0 rotation degrees\n      key 0 0 10\n"
        "    prop ccbfile ccbFile ui/sub.ccbi\n"
        "    prop position position 7 8 0\n    prop degrees rotation 15\n    prop scalelock scale 2 3 0\n"
        "    prop integer tag 9\n    prop check ignoreAnchorPointForPosition 1\n"
        "    prop check visible 0\n");
    ASSERT_NE(node, nullptr);
    CCNode* embedded = ChildAt(node, 0);
    EXPECT_EQ(dynamic_cast<CCBFile*>(embedded), nullptr);
    EXPECT_FLOAT_EQ(embedded->getPosition().x, 7);
    // The placeholder's 15 gives way when sequence 0 auto-plays and sets its first keyframe, 10.
    EXPECT_FLOAT_EQ(embedded->getRotation(), 10) << "the auto-play timeline's first keyframe";
    EXPECT_FLOAT_EQ(embedded->getScaleY(), 3);
    // The placeholder's tag 9 wins over the sub-document's 50.
    EXPECT_EQ(embedded->getTag(), 9);
    EXPECT_TRUE(embedded->isIgnoreAnchorPointForPosition());
    // Both documents hide the node, yet it ends up visible.
    EXPECT_TRUE(embedded->isVisible()) << "made visible";
    // 50% of 300, the main root's width, gives 150.
    EXPECT_FLOAT_EQ(embedded->getContentSize().width, 150) << "a percent of the placeholder's parent";
    EXPECT_EQ(ChildAt(embedded, 0)->getTag(), 51);

    CCBAnimationManager* main = reader->getAnimationManager();
    EXPECT_EQ(node->getUserObject(), main);
    auto* sub = dynamic_cast<CCBAnimationManager*>(embedded->getUserObject());
    ASSERT_NE(sub, nullptr) << "each document root carries its own manager";
    EXPECT_NE(sub, main);
    EXPECT_EQ(ChildAt(embedded, 0)->getUserObject(), nullptr) << "only document roots carry one";
    EXPECT_STREQ(sub->getRunningSequenceName(), "spin") << "the sub-file's auto-play started";
    EXPECT_STREQ(main->getRunningSequenceName(), "main");
    EXPECT_NE(main->getNodeSequences(embedded), nullptr) << "the placeholder's timelines moved to it";
    EXPECT_NE(main->getBaseValue(embedded, "rotation"), nullptr);
    // Only the embedded root counts as animated in the main manager, since the root has no
    // timeline.
    EXPECT_EQ(main->getAnimatedNodeCount(), 1u);
}

TEST_F(CcbiReader, SubFileAtADocumentRoot) {
    WriteDoc("leaf.ccbi", "node CCNode\n  prop size contentSize 50 50 1\n  prop integer tag 3\n");
    CCNode* node = Read("node CCBFile\n  prop ccbfile ccbFile leaf.ccbi\n  prop integer tag 8\n", CCSize(200, 100));
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(dynamic_cast<CCBFile*>(node), nullptr) << "the embedded root is the document's root";
    EXPECT_FLOAT_EQ(node->getContentSize().width, 100) << "in the reader's own root container size";
    // The placeholder's tag 8 replaces the sub-document's 3.
    EXPECT_EQ(node->getTag(), 8);
    EXPECT_EQ(node->getUserObject(), reader->getAnimationManager());
    // The embedded root becomes the main manager's root node as well as carrying it as user
    // object.
    EXPECT_EQ(reader->getAnimationManager()->getRootNode(), node);
}

TEST_F(CcbiReader, ReadersWithoutLibraryOrLoaderGiveNone) {
    auto* bare = new CCBReader();
    bare->autorelease();
    // A reader made directly has no loader library, so the read returns null and logs instead.
    EXPECT_EQ(bare->readNodeGraphFromData(DataOf(Doc("node CCNode\n")), nullptr, CCSize()), nullptr);
    EXPECT_TRUE(log.Contains("without a loader library"));
    // One class with no loader ends the whole read with null, even with a valid sibling after it.
    EXPECT_EQ(Read("node CCNode\n  node CCWidget\n  node CCNode\n"), nullptr);
    EXPECT_TRUE(log.Contains("no loader for class 'CCWidget'"));
    // The root declares three children but the data holds two.
    EXPECT_EQ(Read("node CCNode children=3\n  node CCNode\n  node CCNode\n"), nullptr) << "a child past the data";
    EXPECT_TRUE(log.Contains("past the end of the data"));

    // The library: first registration wins, unregistering releases.
    CCNodeLoaderLibrary* lib = CCNodeLoaderLibrary::library();
    CCNodeLoader* first = CCNodeLoader::loader();
    lib->registerCCNodeLoader("X", first);
    lib->registerCCNodeLoader("X", CCNodeLoader::loader());
    EXPECT_EQ(lib->getCCNodeLoader("X"), first);
    // One of the first loader's two references is the library's; the second loader registered
    // under "X" is not stored.
    EXPECT_EQ(first->retainCount(), 2u);
    lib->unregisterCCNodeLoader("X");
    EXPECT_EQ(first->retainCount(), 1u);
    EXPECT_EQ(lib->getCCNodeLoader("X"), nullptr);
    EXPECT_NE(CCNodeLoaderLibrary::sharedCCNodeLoaderLibrary()->getCCNodeLoader("CCBFile"), nullptr);
    // Purging releases the shared library, so later tests start without it.
    CCNodeLoaderLibrary::purgeSharedCCNodeLoaderLibrary();
}

TEST_F(CcbiReader, ManagerStoreHoldsWhatItKeeps) {
    // Made with new, the manager is released by hand at the end.
    auto* m = new CCBAnimationManager();
    CCArray* sequences = new CCArray();
    m->setSequences(sequences);
    EXPECT_EQ(sequences->retainCount(), 2u) << "held";
    m->setSequences(CCArray::create());
    EXPECT_EQ(sequences->retainCount(), 1u) << "the old one given up";
    sequences->release();

    auto* seq = new CCBSequence();
    seq->setName("a");
    seq->setSequenceId(7);
    // The array holds the sequence, so the local reference is dropped at once.
    m->getSequences()->addObject(seq);
    seq->release();
    EXPECT_EQ(m->getSequenceId("a"), 7);
    // Name lookup is case-sensitive, and no match gives -1.
    EXPECT_EQ(m->getSequenceId("A"), -1);
    m->runAnimationsForSequenceNamed("missing");
    EXPECT_TRUE(log.Contains("Sequence id couldn't be found"));
    EXPECT_EQ(m->getRunningSequenceName(), nullptr);

    CCNode* root = new CCNode();
    CCNode* other = new CCNode();
    m->setRootNode(root);
    // The root's base value is stored without retaining the root, while the other node is retained
    // by its entry.
    m->setBaseValue(CCBValue::create(1.0f), root, "rotation");
    m->setBaseValue(CCBValue::create(2.0f), other, "rotation");
    m->addDocumentCallbackNode(root);
    EXPECT_EQ(root->retainCount(), 1u) << "its own root is never held";
    EXPECT_EQ(other->retainCount(), 2u);
    // Moving animations carries other's base values over to root, replacing root's 1.0 with 2.0,
    // and drops the reference to other.
    m->moveAnimationsFromNode(other, root);
    EXPECT_EQ(other->retainCount(), 1u) << "given up";
    EXPECT_EQ(static_cast<CCBValue*>(m->getBaseValue(root, "rotation"))->getFloatValue(), 2.0f);
    EXPECT_EQ(root->retainCount(), 1u);
    m->release();
    root->release();
    other->release();
}

// Reading and dropping a document with sub-files, sequences and keyframes
// leaves no engine object and no pool chunk behind.
TEST_F(CcbiReader, ReadAndDropLeavesNothing) {
    // The sub-document auto-plays a color timeline and assigns a member, so each embedding makes
    // keyframes, color wrappers and a manager of its own.
    WriteDoc("sub.ccbi",
             "sequence a duration=1 id=0\nautoplay 0\n"
             "node CCNode\n  animate 0 color color3\n    key 0 0 1 2 3\n  prop color3 color 1 1 1\n"
             "  node CCNode member=1:m\n");
    // The main document combines JS control, a chained auto-play sequence, eased keyframes, an
    // extra, a callback, two embeddings of the same sub-file and one of a file that does not
    // exist.
    const std::string main =
        "ccbi js\nsequence s duration=3 id=1 chained=1\nautoplay 1\n"
        "node CCNode\n  animate 1 rotation degrees\n    key 0 0 10\n    key 1 2 opt=3 20\n"
        "  prop degrees rotation 5\n  extra integer tag 4\n  prop block block cb 1\n"
        "  node CCBFile member=2:x\n    prop ccbfile ccbFile sub.ccbi\n"
        "  node CCBFile\n    prop ccbfile ccbFile sub.ccbi\n"
        "  node CCBFile\n    prop ccbfile ccbFile gone.ccbi\n";
    // Encoded once, so every repetition reads identical bytes.
    const std::string doc = Doc(main);
    MemPoolEx* pools[] = {&g_CCBAnimationManager_mem_pool, &g_CCBReader_mem_pool, &g_CCBFile_mem_pool,
                          &g_CCBKeyframe_mem_pool, &g_CCBSequence_mem_pool, &g_CCBSequenceProperty_mem_pool,
                          &g_CCBValue_mem_pool, &g_ccColor3BWapper_mem_pool, &g_CCData_mem_pool,
                          &g_CCNodeLoader_mem_pool, &g_CCNodeLoaderLibrary_mem_pool, &g_CCBFileLoader_mem_pool};
    // A failed ASSERT inside the lambda returns from the lambda only, so the loop goes on with
    // later repetitions.
    auto once = [&] {
        CCBReader* r = NewReader();
        CCNode* node = r->readNodeGraphFromData(DataOf(doc), nullptr, CCSize(100, 100));
        ASSERT_NE(node, nullptr);
        ASSERT_EQ(node->getChildrenCount(), 3u);
        // Dropped as a scene drops it: the running timelines' actions hold
        // their nodes until they are stopped.
        node->cleanup();
        // Draining the autorelease pool frees the reader and the root, which nothing else retains.
        CCPoolManager::sharedPoolManager()->pop();
    };
    // The first run lets pools and shared state reach their steady size, so the baseline is taken
    // after it.
    once();
    const unsigned int live = CCLiveObjectCount();
    std::vector<unsigned int> chunks;
    for (MemPoolEx* p : pools) chunks.push_back(p->GetChunkCount());
    // A leak of even one object or chunk per read would show after 1000 repetitions.
    for (int i = 0; i < 1000; ++i) once();
    EXPECT_EQ(CCLiveObjectCount(), live);
    for (size_t i = 0; i < chunks.size(); ++i) EXPECT_EQ(pools[i]->GetChunkCount(), chunks[i]) << pools[i]->GetName();

    // And a read whose root the caller keeps is freed with that root.
    CCBReader* r = NewReader();
    CCNode* node = r->readNodeGraphFromData(DataOf(doc), nullptr, CCSize(100, 100));
    ASSERT_NE(node, nullptr);
    // The retain keeps the root alive across the pool drain, so the live count stays above the
    // baseline until the release.
    node->retain();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_GT(CCLiveObjectCount(), live);
    // cleanup stops the running timelines' actions, which hold their nodes, before the last
    // release.
    node->cleanup();
    node->release();
    EXPECT_EQ(CCLiveObjectCount(), live) << "no document keeps itself alive through its manager";
}

}  // namespace
}  // namespace test
}  // namespace kite
