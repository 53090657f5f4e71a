// Removals started inside an exit: a node that leaves takes itself, a
// sibling or its parent out of the tree while the engine is removing it,
// and the tree is the only owner of all of them. Nothing may be used after
// it is freed, and one removal gives each node exactly one exit.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "tests/kite/base_nodes/node_fixture.h"

namespace kite {
namespace {

std::map<std::string, int>& Exits() {
    static std::map<std::string, int> exits;
    return exits;
}

// A node that counts its exits and then runs what the case gives it.
class Leaver : public CCNode {
public:
    static Leaver* make(const std::string& name, std::function<void(Leaver*)> onExit = nullptr) {
        Leaver* node = new Leaver(name, std::move(onExit));
        node->autorelease();
        return node;
    }
    void onExit() override {
        CCNode::onExit();
        ++Exits()[m_name];
        if (m_onExit) m_onExit(this);
    }

private:
    Leaver(std::string name, std::function<void(Leaver*)> onExit) : m_name(std::move(name)), m_onExit(std::move(onExit)) {}
    std::string m_name;
    std::function<void(Leaver*)> m_onExit;
};

using ExitRemovalTest = test::NodeTest;

TEST_F(ExitRemovalTest, EveryNodeLeavesOnceWhateverItsExitRemoves) {
    enum Removal { kRemoveChild, kRemoveAll, kFromParent };
    enum Taken { kItself, kSibling, kParent };
    for (Removal removal : {kRemoveChild, kRemoveAll, kFromParent}) {
        for (Taken taken : {kItself, kSibling, kParent}) {
            SCOPED_TRACE(testing::Message() << "removal " << removal << ", exit takes " << taken);
            Exits().clear();
            CCNode* root = CCNode::create();
            root->retain();
            root->onEnter();
            Leaver* layer = Leaver::make("layer");
            Leaver* sibling = Leaver::make("sibling");
            Leaver* node = Leaver::make("node", [&](Leaver* self) {
                if (taken == kItself) self->removeFromParentAndCleanup(true);
                if (taken == kSibling) sibling->removeFromParentAndCleanup(true);
                if (taken == kParent) layer->removeFromParentAndCleanup(true);
            });
            layer->addChild(node);
            layer->addChild(sibling);
            root->addChild(layer);
            CCPoolManager::sharedPoolManager()->pop();  // the tree owns them all now
            if (removal == kRemoveChild) layer->removeChild(node, true);
            if (removal == kRemoveAll) layer->removeAllChildrenWithCleanup(true);
            if (removal == kFromParent) node->removeFromParentAndCleanup(true);
            EXPECT_EQ(Exits()["node"], 1);
            EXPECT_LE(Exits()["sibling"], 1);
            if (taken == kSibling || removal == kRemoveAll) {
                EXPECT_EQ(Exits()["sibling"], 1);
            }
            if (taken == kParent) {
                EXPECT_EQ(Exits()["layer"], 1);
                EXPECT_EQ(root->getChildrenCount(), 0u);
            } else {
                EXPECT_EQ(Exits()["layer"], 0);
            }
            root->onExit();
            root->release();
        }
    }
}

}  // namespace
}  // namespace kite
