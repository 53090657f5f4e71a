// The multiplexer: which layer is its child after each switch, what the
// shown one goes through when it leaves, and bad indices.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/layers_scenes_transitions_nodes/CCLayerMultiplex.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

// Global, so a destructor can still record its line after its layer is gone. SetUp clears it.
std::vector<std::string> g_events;

// Notes its cleanup and its end.
class NotingLayer : public CCLayer {
public:
    static NotingLayer* make(const std::string& name) {
        NotingLayer* layer = new NotingLayer(name);
        layer->init();
        layer->autorelease();
        return layer;
    }
    ~NotingLayer() override { g_events.push_back(m_name + ".~"); }
    void cleanup() override {
        g_events.push_back(m_name + ".cleanup");
        // Calls on to the base cleanup, so only the recording differs from a plain layer.
        CCLayer::cleanup();
    }

private:
    explicit NotingLayer(std::string name) : m_name(std::move(name)) {}
    std::string m_name;
};

class MultiplexTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        director = CCDirector::sharedDirector();
        layers[0] = NotingLayer::make("a");
        layers[1] = NotingLayer::make("b");
        layers[2] = NotingLayer::make("c");
        // The null ends the variadic list of layers.
        multiplex = CCLayerMultiplex::create(layers[0], layers[1], layers[2], nullptr);
        ASSERT_NE(multiplex, nullptr);
        // The multiplexer is autoreleased, so it is retained to survive the pool purges during a
        // test.
        multiplex->retain();
    }
    void TearDown() override {
        if (multiplex) multiplex->release();
        // After the release, purging the pool lets the layers' last references go before the
        // director shuts down.
        CCPoolManager::purgePoolManager();
        director->end();
        // A main-loop pass follows end() so the requested shutdown takes place before the next
        // test.
        director->mainLoop();
    }
    // The one child, or null when none is shown.
    CCNode* Shown() {
        // The multiplexer shows at most one layer at a time.
        EXPECT_LE(multiplex->getChildrenCount(), 1u);
        return multiplex->getChildrenCount() ? static_cast<CCNode*>(multiplex->getChildren()->objectAtIndex(0)) : nullptr;
    }

    // Outlives the director, whose workers log from their own threads.
    test::LogCapture log;
    CCDirector* director = nullptr;
    CCLayer* layers[3] = {};
    CCLayerMultiplex* multiplex = nullptr;
};

TEST_F(MultiplexTest, SwitchShowsOneLayerAtATime) {
    EXPECT_EQ(Shown(), layers[0]);
    multiplex->switchTo(1);
    EXPECT_EQ(Shown(), layers[1]);
    EXPECT_EQ(layers[0]->getParent(), nullptr);
    // The leaving layer is cleaned up but not destroyed: its list entry still holds it.
    EXPECT_EQ(g_events, std::vector<std::string>{"a.cleanup"});
    EXPECT_EQ(multiplex->getEnabledLayer(), 1u);
    multiplex->switchTo(0);
    EXPECT_EQ(Shown(), layers[0]) << "the list still holds the layer that left";
}

TEST_F(MultiplexTest, IndexPastTheEndChangesNothing) {
    // With three layers, 3 is already one past the end. Bad indices only log an assertion and
    // change nothing.
    multiplex->switchTo(3);
    multiplex->switchToAndReleaseMe(7);
    EXPECT_TRUE(log.Contains("assertion failed:(n < m_pLayers->count()) Invalid index in MultiplexLayer switchTo message"));
    EXPECT_EQ(Shown(), layers[0]);
    EXPECT_EQ(multiplex->getEnabledLayer(), 0u);
    EXPECT_TRUE(g_events.empty());
}

TEST_F(MultiplexTest, ReleasedLayerKeepsTheOtherIndices) {
    layers[1]->retain();  // to look at it after the multiplexer let go
    multiplex->switchTo(1);
    const unsigned held = layers[1]->retainCount();
    multiplex->switchToAndReleaseMe(2);
    EXPECT_EQ(Shown(), layers[2]);
    // The two references dropped are the one as a child and the one as a list entry.
    EXPECT_EQ(layers[1]->retainCount(), held - 2) << "neither child nor list entry any more";
    // The slot stays, so the indices of the later layers do not shift.
    EXPECT_EQ(multiplex->getLayerCount(), 3u);

    multiplex->switchTo(1);
    EXPECT_TRUE(log.Contains("layer 1 was released"));
    // Switching to a released slot logs and leaves no layer shown.
    EXPECT_EQ(Shown(), nullptr);
    multiplex->switchTo(2);
    EXPECT_EQ(Shown(), layers[2]) << "index 2 still names the third layer";
    multiplex->switchTo(0);
    EXPECT_EQ(Shown(), layers[0]);
    g_events.clear();
    layers[1]->release();
    CCPoolManager::purgePoolManager();  // the creation's autorelease
    // With the multiplexer's references gone, the release and the pool purge leave no owner, so
    // "b" is destroyed.
    EXPECT_EQ(g_events, std::vector<std::string>{"b.~"}) << "no other reference was left";
}

TEST_F(MultiplexTest, FromArrayAndWithoutList) {
    CCArray* array = CCArray::create();
    array->addObject(layers[2]);
    array->addObject(layers[1]);
    CCLayerMultiplex* fromArray = CCLayerMultiplex::createWithArray(array);
    ASSERT_NE(fromArray, nullptr);
    EXPECT_EQ(fromArray->getLayerCount(), 2u);
    fromArray->switchTo(1);
    // The array's order gives the indices, so index 1 is the second layer added.
    EXPECT_EQ(layers[1]->getParent(), fromArray);

    CCLayerMultiplex* bare = CCLayerMultiplex::create();
    ASSERT_NE(bare, nullptr);
    // Without a list, adding a layer only logs an assertion. The later switch shows nothing.
    bare->addLayer(layers[0]);
    EXPECT_TRUE(log.Contains("assertion failed:(m_pLayers) "));
    bare->switchTo(0);
    EXPECT_EQ(bare->getChildrenCount(), 0u);

    // An empty array or a null first layer makes creation fail with null.
    EXPECT_EQ(CCLayerMultiplex::createWithArray(CCArray::create()), nullptr);
    EXPECT_EQ(CCLayerMultiplex::createWithLayer(nullptr), nullptr);
}

}  // namespace
}  // namespace kite
