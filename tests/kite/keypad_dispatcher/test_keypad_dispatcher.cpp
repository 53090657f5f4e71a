// The keypad dispatcher: registration order, changes made from inside a key
// callback, and the receiver's reference.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCAutoreleasePool.h"
#include "kite/keypad_dispatcher/CCKeypadDispatcher.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace {

using Calls = std::vector<std::string>;

// Test receiver that journals each key as "<name> back" or "<name> menu" and then runs onKey, so a
// case can act on the dispatcher from inside a key callback.
class Keys : public CCObject, public CCKeypadDelegate {
public:
    Keys(std::string name, Calls& journal) : m_name(std::move(name)), m_journal(journal) {}
    void keyBackClicked() override {
        m_journal.push_back(m_name + " back");
        if (onKey) onKey();
    }
    void keyMenuClicked() override {
        m_journal.push_back(m_name + " menu");
        if (onKey) onKey();
    }
    // Left empty unless a test sets it; Twice clears it on every receiver before its second
    // message.
    std::function<void()> onKey;

private:
    std::string m_name;
    // Bound to the fixture's journal, which is declared before the receivers and so already exists
    // when they are built.
    Calls& m_journal;
};

class KeypadDispatch : public ::testing::Test {
protected:
    // The dispatcher is released before the receivers' own references; purging the pool manager
    // then drains whatever was autoreleased.
    void TearDown() override {
        dispatcher->release();
        for (Keys* keys : {a, b, c}) keys->release();
        CCPoolManager::purgePoolManager();
    }
    // Each key once more after the message: who is registered now.
    Calls Twice(ccKeypadMSGType type) {
        // The first message must report true, even type 3, which calls nobody; the "|" splits the
        // journal into the message itself and the roll call after it.
        EXPECT_TRUE(dispatcher->dispatchKeypadMSG(type));
        journal.push_back("|");
        // With the callbacks off, the second message only records who is registered now, and no
        // case action runs twice.
        for (Keys* keys : {a, b, c}) keys->onKey = nullptr;
        dispatcher->dispatchKeypadMSG(type);
        return journal;
    }

public:
    // The table cases reach these through the fixture.
    Calls journal;
    CCKeypadDispatcher* dispatcher = new CCKeypadDispatcher();
    Keys* a = new Keys("A", journal);
    Keys* b = new Keys("B", journal);
    Keys* c = new Keys("C", journal);
};

TEST_F(KeypadDispatch, ChangesInsideAKeyApplyAfterIt) {
    struct Case {
        const char* name;
        ccKeypadMSGType type;
        // Runs from A's callback (A is registered first) while the message is still under way.
        std::function<void(KeypadDispatch&)> during;  // inside A's callback
        Calls journal;
    };
    const Case cases[] = {
        {"self-removal: later receivers still called, gone afterwards", kTypeBackClicked,
         [](KeypadDispatch& t) { t.dispatcher->removeDelegate(t.a); }, {"A back", "B back", "|", "B back"}},
        {"an added receiver misses the message under way", kTypeMenuClicked,
         [](KeypadDispatch& t) { t.dispatcher->addDelegate(t.c); }, {"A menu", "B menu", "|", "A menu", "B menu", "C menu"}},
        {"added then removed inside one key: not registered", kTypeBackClicked,
         [](KeypadDispatch& t) {
             t.dispatcher->addDelegate(t.c);
             t.dispatcher->removeDelegate(t.c);
         },
         {"A back", "B back", "|", "A back", "B back"}},
        {"removed then added: registered once, at the end", kTypeBackClicked,
         [](KeypadDispatch& t) {
             t.dispatcher->removeDelegate(t.a);
             t.dispatcher->addDelegate(t.a);
         },
         {"A back", "B back", "|", "B back", "A back"}},
        {"another type calls nobody but applies the waiting changes", static_cast<ccKeypadMSGType>(3),
         [](KeypadDispatch&) {}, {"|"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        dispatcher->release();
        // Each case gets a fresh dispatcher with A then B registered, so every journal starts with
        // A and no earlier case leaves changes behind.
        dispatcher = new CCKeypadDispatcher();
        dispatcher->addDelegate(a);
        dispatcher->addDelegate(b);
        KeypadDispatch& self = *this;
        // The lambda holds c and self by reference; Twice clears onKey before returning, so it
        // never runs after this iteration.
        a->onKey = [&self, &c] { c.during(self); };
        EXPECT_EQ(Twice(c.type), c.journal);
    }

    // Changes wait only while a message is under way, so type 3 can find
    // some only when it is sent from inside a key: it applies them there.
    journal.clear();
    // The last case left A and B, so C makes three; the menu message reaches B, whose callback
    // removes C and sends type 3, which applies the waiting removal at once, so the count read
    // right after is 2.
    dispatcher->addDelegate(c);
    unsigned int afterType3 = 0;
    b->onKey = [this, &afterType3] {
        dispatcher->removeDelegate(c);
        dispatcher->dispatchKeypadMSG(static_cast<ccKeypadMSGType>(3));
        afterType3 = dispatcher->getDelegates()->count();
    };
    dispatcher->dispatchKeypadMSG(kTypeMenuClicked);
    // Drops the lambda that refers to the local afterType3.
    b->onKey = nullptr;
    EXPECT_EQ(afterType3, 2u);
}

TEST_F(KeypadDispatch, DuplicatesAreCalledTwiceAndHeldUntilRemoved) {
    dispatcher->addDelegate(b);
    dispatcher->addDelegate(b);
    // With the pool drained, only lasting holds remain: one from new plus one per handler gives 3.
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(b->retainCount(), 3u) << "each handler holds the receiver";
    dispatcher->dispatchKeypadMSG(kTypeBackClicked);
    EXPECT_EQ(journal, (Calls{"B back", "B back"}));
    // Takes away one of the two handlers, so one stays registered and b's count falls to 2 after
    // the next drain; the never-added and null calls change nothing.
    dispatcher->removeDelegate(b);
    dispatcher->removeDelegate(a);  // never added: nothing happens
    dispatcher->removeDelegate(nullptr);
    dispatcher->addDelegate(nullptr);
    CCPoolManager::sharedPoolManager()->pop();  // the handlers came autoreleased
    EXPECT_EQ(b->retainCount(), 2u);
    EXPECT_EQ(dispatcher->getDelegates()->count(), 1u);
}

TEST(KeypadHandler, ANullReceiverIsReported) {
    test::LogCapture log;
    // A null delegate yields no handler; the assertion text is logged and the test carries on.
    EXPECT_EQ(CCKeypadHandler::handlerWithDelegate(nullptr), nullptr);
    EXPECT_TRUE(log.Contains("assertion failed:(pDelegate != NULL) It's a wrong delegate!"));
}

}  // namespace
}  // namespace kite
