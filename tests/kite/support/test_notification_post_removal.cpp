// PostRemoval: an observer that leaves the notification centre while a post
// is being delivered is not called later in that post, however it left:
// removed by an earlier observer, or by its target's destructor run from an
// earlier observer (the target then no longer exists), or with the whole
// centre purged. Observers are heap objects here, so reaching a destroyed
// one is an AddressSanitizer failure, not a silent pass.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/support/CCNotificationCenter.h"

namespace kite {
namespace {

std::vector<std::string> g_heard;

CCNotificationCenter* Centre() { return CCNotificationCenter::sharedNotificationCenter(); }

// Observes "n" from construction to destruction, as the engine's nodes do;
// runs `action` (if any) when it hears the post.
class Observer : public CCObject {
public:
    explicit Observer(std::string tag) : m_tag(std::move(tag)) {
        Centre()->addObserver(this, static_cast<SEL_CallFuncO>(&Observer::onN), "n", nullptr);
    }
    ~Observer() override {
        CCNotificationCenter::sharedNotificationCenter()->removeObserver(this, "n");
    }
    void onN(CCObject*) {
        g_heard.push_back(m_tag);
        if (action) action();
    }
    std::function<void()> action;

private:
    std::string m_tag;
};

class PostRemoval : public ::testing::Test {
protected:
    void SetUp() override { g_heard.clear(); }
    void TearDown() override {
        CCNotificationCenter::purgeNotificationCenter();
        CCPoolManager::sharedPoolManager()->pop();
    }
};

TEST_F(PostRemoval, AnObserverGoneDuringAPostIsNotCalledLaterInIt) {
    struct Case {
        const char* label;
        // What the first observer does to the second one ("b").
        std::function<void(Observer*& b)> act;
        std::vector<std::string> first, second;  // heard in the first and the next post
    };
    const Case cases[] = {
        {"removed by an earlier observer", [](Observer*& b) { Centre()->removeObserver(b, "n"); }, {"a"}, {"a"}},
        {"target destroyed by an earlier observer",
         [](Observer*& b) {
             b->release();
             b = nullptr;
         },
         {"a"}, {"a"}},
        {"removed and added again", [](Observer*& b) {
             Centre()->removeObserver(b, "n");
             Centre()->addObserver(b, static_cast<SEL_CallFuncO>(&Observer::onN), "n", nullptr);
         }, {"a"}, {"a", "b"}},
        {"nothing done", [](Observer*&) {}, {"a", "b"}, {"a", "b"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Observer* a = new Observer("a");
        Observer* b = new Observer("b");
        bool acted = false;
        a->action = [&] {
            if (acted) return;
            acted = true;
            c.act(b);
        };
        g_heard.clear();
        Centre()->postNotification("n");
        EXPECT_EQ(g_heard, c.first);
        g_heard.clear();
        Centre()->postNotification("n");
        EXPECT_EQ(g_heard, c.second);
        a->release();
        if (b) b->release();
        CCNotificationCenter::purgeNotificationCenter();
    }
}

// An observer purging the centre mid-post: the centre lasts to the end of the
// post, but the targets still waiting are not called, since they can no
// longer take themselves out of it.
TEST_F(PostRemoval, ACentrePurgedDuringAPostCallsNoOneElse) {
    Observer* a = new Observer("a");
    Observer* b = new Observer("b");
    a->action = [] { CCNotificationCenter::purgeNotificationCenter(); };
    Centre()->postNotification("n");
    EXPECT_EQ(g_heard, std::vector<std::string>{"a"});
    b->release();  // removes itself from the new centre: nothing there
    a->release();
}

}  // namespace
}  // namespace kite
