// Notification centre: which observers hear a post, with which object, in
// which order against the script handler.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/support/CCNotificationCenter.h"
#include "tests/support/recording_script_engine.h"

namespace kite {
namespace {

// Every call of every listener lands in one journal, so order across
// listeners shows: "<listener>.<selector>(<object tag>)".
std::vector<std::string> g_journal;

// Observer used by every test. Each handler writes "<tag>.a(...)" or "<tag>.b(...)" to the shared
// journal. Listeners also serve as senders, so the tag in parentheses names the object the centre
// passed.
class Listener : public CCObject {
public:
    explicit Listener(std::string tag) : m_tag(std::move(tag)) {}
    void onA(CCObject* obj) { g_journal.push_back(m_tag + ".a(" + TagOf(obj) + ")"); }
    void onB(CCObject* obj) { g_journal.push_back(m_tag + ".b(" + TagOf(obj) + ")"); }
    // Gives "null" for no object and the tag for a Listener. Any other object, such as a Spy,
    // gives "?".
    static std::string TagOf(CCObject* obj) {
        auto* l = dynamic_cast<Listener*>(obj);
        return obj ? (l ? l->m_tag : "?") : "null";
    }

private:
    std::string m_tag;
};

// Selectors shared by the tests, cast to the centre's callback type so they can be called on a
// CCObject target.
SEL_CallFuncO A = static_cast<SEL_CallFuncO>(&Listener::onA);
SEL_CallFuncO B = static_cast<SEL_CallFuncO>(&Listener::onB);

class NotificationTest : public ::testing::Test {
protected:
    void SetUp() override { g_journal.clear(); }
    // Purges the shared centre first, so no registration on this fixture's member listeners
    // survives into the next test.
    void TearDown() override {
        CCNotificationCenter::purgeNotificationCenter();
        CCPoolManager::sharedPoolManager()->pop();
    }
    CCNotificationCenter* Center() { return CCNotificationCenter::sharedNotificationCenter(); }

    // x and y act as observers. S and T act only as senders.
    Listener x{"x"}, y{"y"}, senderS{"S"}, senderT{"T"};
};

TEST_F(NotificationTest, SameTargetAndNameIsAddedOnce) {
    Center()->addObserver(&x, A, "n", nullptr);
    Center()->addObserver(&x, B, "n", &senderS);
    // T is not S, so x hearing this post at all shows that the second registration, with its
    // filter on S, was never kept.
    Center()->postNotification("n", &senderT);
    EXPECT_EQ((std::vector<std::string>{"x.a(T)"}), g_journal);  // first selector, no filter
}

TEST_F(NotificationTest, RemovingOneNameLeavesTheOther) {
    Center()->addObserver(&x, A, "n", nullptr);
    Center()->addObserver(&x, B, "m", nullptr);
    Center()->removeObserver(&x, "n");
    Center()->removeObserver(&y, "m");  // not y's: nothing
    EXPECT_FALSE(Center()->observerExisted(&x, "n"));
    EXPECT_TRUE(Center()->observerExisted(&x, "m"));
    Center()->postNotification("n");
    Center()->postNotification("m");
    Center()->postNotification("M");  // names are case-sensitive
    // Only the "m" post reaches x. It carries no object, so TagOf prints "null".
    EXPECT_EQ((std::vector<std::string>{"x.b(null)"}), g_journal);
}

TEST_F(NotificationTest, SenderFilters) {
    Center()->addObserver(&x, A, "n", &senderS);  // filtered
    Center()->addObserver(&y, A, "n", nullptr);   // any sender
    struct Case {
        CCObject* sender;
        std::vector<std::string> heard;
    } cases[] = {
        {&senderS, {"x.a(S)", "y.a(S)"}},
        {&senderT, {"y.a(T)"}},
        // No sender: every observer hears it; a filtered one gets its filter.
        {nullptr, {"x.a(S)", "y.a(null)"}},
    };
    // The journal is cleared for each case, so each expectation covers that single post. In the
    // last case x, though filtered, is handed S even though nothing was posted with it.
    for (const Case& c : cases) {
        SCOPED_TRACE(Listener::TagOf(c.sender));
        g_journal.clear();
        Center()->postNotification("n", c.sender);
        EXPECT_EQ(c.heard, g_journal);
    }
}

TEST_F(NotificationTest, ScriptHandlerRunsOncePerPostAfterTheObservers) {
    test::ScopedRecordingEngine engine(1);
    // Counts the script deliveries made before each observer call.
    struct Spy : public CCObject {
        test::RecordingScriptEngine* engine = nullptr;
        std::vector<size_t> seen;
        void onN(CCObject*) { seen.push_back(engine->CallsTo("executeNotificationEvent").size()); }
    } spy;
    spy.engine = engine.get();
    Center()->addObserver(&spy, static_cast<SEL_CallFuncO>(&Spy::onN), "n", nullptr);
    Center()->registerScriptObserver(17);
    EXPECT_EQ(17, Center()->getScriptHandler());

    Center()->postNotification("n");
    Center()->postNotification("n", &senderS);
    // No observer has this name, yet the script handler still gets the call, making three in all.
    Center()->postNotification("nobody");
    EXPECT_EQ((std::vector<size_t>{0, 1}), spy.seen);
    auto calls = engine->CallsTo("executeNotificationEvent");
    ASSERT_EQ(3u, calls.size());
    // The script call carries the centre itself and the notification name.
    EXPECT_EQ(calls[0].args, (std::vector<test::ScriptArg>{test::ScriptArg::Pointer(Center()),
                                                           test::ScriptArg::Text("n")}));
    EXPECT_EQ(calls[2].args[1], test::ScriptArg::Text("nobody"));

    Center()->unregisterScriptObserver();
    Center()->postNotification("n");
    // Still three after unregistering: the post no longer reaches the script engine.
    EXPECT_EQ(3u, engine->CallsTo("executeNotificationEvent").size());
}

TEST_F(NotificationTest, ScriptHandlersAreReleasedWhenReplacedOrPurged) {
    test::ScopedRecordingEngine engine(1);
    Center()->unregisterScriptObserver();  // none: nothing to release
    Center()->registerScriptObserver(5);
    // Replacing handler 5 with 6 releases 5 at once. The purge below then releases 6.
    Center()->registerScriptObserver(6);
    auto removed = engine->CallsTo("removeScriptHandler");
    ASSERT_EQ(1u, removed.size());
    EXPECT_EQ(test::ScriptArg::Int(5), removed[0].args[0]);
    CCNotificationCenter::purgeNotificationCenter();
    removed = engine->CallsTo("removeScriptHandler");
    ASSERT_EQ(2u, removed.size());
    EXPECT_EQ(test::ScriptArg::Int(6), removed[1].args[0]);
}

TEST_F(NotificationTest, ObserversAddedDuringAPostWaitForTheNext) {
    // Adds y while a post is being delivered. The first post reaches only adder, so the post keeps
    // the observer set it started with. The second post reaches adder and then y.
    struct Adder : public CCObject {
        Listener* late = nullptr;
        void onN(CCObject*) {
            g_journal.push_back("adder");
            // Uses the shared accessor because Adder has no access to the fixture's Center().
            CCNotificationCenter::sharedNotificationCenter()->addObserver(late, A, "n", nullptr);
        }
    } adder;
    adder.late = &y;
    Center()->addObserver(&adder, static_cast<SEL_CallFuncO>(&Adder::onN), "n", nullptr);
    Center()->postNotification("n");
    EXPECT_EQ((std::vector<std::string>{"adder"}), g_journal);
    Center()->postNotification("n");
    EXPECT_EQ((std::vector<std::string>{"adder", "adder", "y.a(null)"}), g_journal);
}

}  // namespace
}  // namespace kite
