// The touch dispatcher: handler order, claims and swallowing, the standard
// handlers, changes made from inside an event, and bad input. Events come
// through the test injector as the view sends them.
#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCSet.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"
#include "kite/touch_dispatcher/CCTouchHandler.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/support/heap_counter.h"
#include "tests/support/log_capture.h"
#include "tests/support/touch_injector.h"

namespace kite {
namespace {

using Calls = std::vector<std::string>;

// A touch receiver writing "<name> <call> <slots>" into a shared journal.
// It claims the touches whose slots are in `claims` (all by default) and
// answers `inside` to the inside test.
class Receiver : public CCObject, public CCTouchDelegate {
public:
    // The receiver is handed to the current autorelease pool at once, so it lives past that pool
    // only if the dispatcher's handler or the caller retains it; the deferred-change cases rely on
    // this when they pop the pool.
    static Receiver* make(const std::string& name, Calls& journal) {
        Receiver* receiver = new Receiver(name, journal);
        receiver->autorelease();
        return receiver;
    }

    const std::string& name() const { return m_name; }

    // When false, the receiver refuses the inside test. Its journal then shows "outside" and no
    // "began", because the dispatcher never offers the touch to it.
    bool inside = true;
    // Slots are the values the touches report through getID; a touch whose slot is missing here is
    // seen in ccTouchBegan but not claimed, so its moved, ended and cancelled calls go elsewhere.
    std::set<int> claims = {0, 1, 2, 3, 4};
    // Run inside ccTouchBegan, after the call was noted.
    std::function<void()> onBegan;

    // Only a refusal is noted, so a journal shows the inside test just where it decided something.
    bool ccTouchInside(CCTouch* touch) override {
        if (!inside) Note("outside", touch);
        return inside;
    }
    // The call is noted before the hook runs and the claim is read after it, so a hook that
    // removes or reprioritises this receiver still leaves its own "began" line first, and the
    // claim answer is unaffected.
    bool ccTouchBegan(CCTouch* touch, CCEvent*) override {
        Note("began", touch);
        if (onBegan) onBegan();
        return claims.count(touch->getID()) > 0;
    }
    void ccTouchMoved(CCTouch* touch, CCEvent*) override { Note("moved", touch); }
    void ccTouchEnded(CCTouch* touch, CCEvent*) override { Note("ended", touch); }
    void ccTouchCancelled(CCTouch* touch, CCEvent*) override { Note("cancelled", touch); }
    // The set calls are written capitalised ("Began" against "began"); the seeded model test and
    // SlotOrderedFingers tell standard handlers' lines from targeted ones by that case alone.
    void ccTouchesBegan(CCSet* touches, CCEvent*) override { Note("Began", touches); }
    void ccTouchesMoved(CCSet* touches, CCEvent*) override { Note("Moved", touches); }
    void ccTouchesEnded(CCSet* touches, CCEvent*) override { Note("Ended", touches); }
    void ccTouchesCancelled(CCSet* touches, CCEvent*) override { Note("Cancelled", touches); }

private:
    Receiver(std::string name, Calls& journal) : m_name(std::move(name)), m_journal(journal) {}
    // One touch: "<name> <call> <slot>", for example "F moved 1".
    void Note(const char* call, CCTouch* touch) {
        m_journal.push_back(m_name + " " + call + " " + std::to_string(touch->getID()));
    }
    // The slots go through a std::set, so the line lists them ascending whatever order the touch
    // set iterates in; touches in slots 1 and 0 give "S Began 0,1".
    void Note(const char* call, CCSet* touches) {
        std::set<int> slots;
        for (CCSetIterator it = touches->begin(); it != touches->end(); ++it)
            slots.insert(static_cast<CCTouch*>(*it)->getID());
        std::ostringstream line;
        line << m_name << ' ' << call << ' ';
        // Empty before the first slot, a comma before every later one.
        const char* sep = "";
        for (int slot : slots) {
            line << sep << slot;
            sep = ",";
        }
        m_journal.push_back(line.str());
    }

    std::string m_name;
    // A reference, so the journal (the fixture's member for receivers made through Make) must
    // outlive every receiver writing to it.
    Calls& m_journal;
};

// A dispatcher of its own (the director's stays untouched) fed by the
// injector; the director is there for the touches' coordinates.
class TouchDispatch : public test::DirectorTest {
protected:
    // The director is started first because touches take their coordinates from it; the injector
    // is built last, on the dispatcher it feeds.
    void SetUp() override {
        DirectorTest::SetUp();
        Start();
        dispatcher = new CCTouchDispatcher();
        dispatcher->init();
        fingers = new test::TouchInjector(dispatcher);
    }
    // The injector goes before the dispatcher it points at, and both go before the director is
    // torn down.
    void TearDown() override {
        delete fingers;
        dispatcher->release();
        DirectorTest::TearDown();
    }

public:
    // The table cases reach these through the fixture.
    Receiver* Make(const std::string& name) { return Receiver::make(name, journal); }
    // The receivers of an array's handlers, in order, each as Id() writes it.
    static Calls Order(CCArray* handlers) {
        // Each handler is reduced to its delegate's address in decimal, the same text Id() makes,
        // so orders compare by identity and not by receiver name.
        Calls names;
        for (CCObject* object : *handlers) {
            CCTouchDelegate* delegate = static_cast<CCTouchHandler*>(object)->getDelegate();
            names.push_back(std::to_string(reinterpret_cast<uintptr_t>(delegate)));
        }
        return names;
    }
    // Decimal text of the delegate's address, matching what Order() writes for the same receiver.
    static std::string Id(CCTouchDelegate* delegate) { return std::to_string(reinterpret_cast<uintptr_t>(delegate)); }
    // Finger n at view (10 * n, 10 * n).
    static std::vector<test::Finger> At(std::vector<int> ids) {
        // At({1, 2}) gives finger 1 at (10, 10) and finger 2 at (20, 20). The slots in the journal
        // are the touches' IDs, not these finger numbers: finger 1 alone shows as slot 0.
        std::vector<test::Finger> out;
        for (int id : ids) out.push_back({id, 10.0f * id, 10.0f * id});
        return out;
    }

    // Outlives the director, whose workers may log until it is purged.
    test::LogCapture log;
    // Written by every receiver made through Make; each case or step clears it before sending
    // events.
    Calls journal;
    CCTouchDispatcher* dispatcher = nullptr;
    test::TouchInjector* fingers = nullptr;
};

// Lower priority values are served first. The three steps are cumulative, each starting from the
// previous one's order.
TEST_F(TouchDispatch, EqualPrioritiesServeTheLaterRegistrationFirstAndKeepTheirOrderOnResort) {
    Receiver* a = Make("A");
    Receiver* b = Make("B");
    Receiver* c = Make("C");
    dispatcher->addTargetedDelegate(a, 0, false);
    dispatcher->addTargetedDelegate(c, 5, false);
    dispatcher->addTargetedDelegate(b, 0, false);
    fingers->Began(At({1}));
    EXPECT_EQ(journal, (Calls{"B began 0", "A began 0", "C began 0"}));

    struct Step {
        int priority;
        Calls order;
    };
    // The last step ties C with B and A at 0, yet C stays behind them, as a stable sort leaves it;
    // a new registration at 0 would have led the tie instead.
    const Step steps[] = {{-1, {Id(c), Id(b), Id(a)}}, {7, {Id(b), Id(a), Id(c)}}, {0, {Id(b), Id(a), Id(c)}}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.priority);
        dispatcher->setPriority(step.priority, c);
        EXPECT_EQ(Order(dispatcher->getTargetedHandlers()), step.order) << "B and A keep their relative order";
    }
}

// A frame that renumbers every layer changes many priorities before the
// next touch. Whatever the dispatcher does with them, the handlers must be
// served as if each change had been sorted in at once (a stable sort after
// every change): seeded runs of registrations, removals, priority changes
// (few distinct values, so ties abound) and touches, against that rule.
TEST_F(TouchDispatch, ManyPriorityChangesServeAsIfSortedOneByOne) {
    // One registered receiver with the priority the model believes it has; the model's order is
    // the expected serving order.
    struct Entry {
        Receiver* receiver;
        int priority;
    };
    using Model = std::vector<Entry>;
    // A new registration goes before the first entry whose priority is not lower, so it leads its
    // ties: inserting at 0 into [A 0, C 5] gives [new 0, A 0, C 5], as B did in the test above.
    auto insert = [](Model& model, Receiver* r, int priority) {
        size_t at = 0;
        while (at < model.size() && model[at].priority < priority) ++at;
        model.insert(model.begin() + static_cast<long>(at), Entry{r, priority});
    };
    // The receiver's index in the model, or -1 when it is not registered there.
    auto find = [](Model& model, Receiver* r) {
        for (size_t i = 0; i < model.size(); ++i)
            if (model[i].receiver == r) return static_cast<long>(i);
        return -1L;
    };
    // Forty seeds, each starting from an empty dispatcher with ten new receivers, so each run is
    // reproducible from its seed alone.
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE(seed);
        std::mt19937 rng(seed);
        // A uniform integer in [0, n - 1].
        auto pick = [&rng](int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng); };
        dispatcher->removeAllDelegates();
        std::vector<Receiver*> receivers;
        for (int i = 0; i < 10; ++i) receivers.push_back(Make("R" + std::to_string(i)));
        Model targeted, standard;
        for (int step = 0; step < 200; ++step) {
            Receiver* r = receivers[static_cast<size_t>(pick(10))];
            // Only four values, -1 through 2, so most priority changes produce ties.
            const int priority = pick(4) - 1;
            // Out of ten: 0 and 1 register, 2 removes, 3 to 8 change a priority, and 9 sends a
            // touch.
            const int op = pick(10);
            if (op < 2) {
                // Only an unregistered receiver is added, since a second targeted registration is
                // reported as bad input. Two picks in three make it targeted.
                if (find(targeted, r) < 0 && find(standard, r) < 0) {
                    const bool isTargeted = pick(3) > 0;
                    if (isTargeted) dispatcher->addTargetedDelegate(r, priority, false);
                    else dispatcher->addStandardDelegate(r, priority);
                    insert(isTargeted ? targeted : standard, r, priority);
                }
            } else if (op < 3) {
                // Removing a receiver that is not registered is silently ignored, so the model
                // only drops entries it actually has.
                dispatcher->removeDelegate(r);
                for (Model* model : {&targeted, &standard})
                    if (long i = find(*model, r); i >= 0) model->erase(model->begin() + i);
            } else if (op < 9) {
                // A receiver in neither list is skipped, because setPriority on an unknown
                // receiver is reported.
                Model* model = find(targeted, r) >= 0 ? &targeted : find(standard, r) >= 0 ? &standard : nullptr;
                if (!model) continue;
                dispatcher->setPriority(priority, r);
                (*model)[static_cast<size_t>(find(*model, r))].priority = priority;
                // Both lists are re-sorted stably after every single change, which is the rule the
                // dispatcher is held to; the untouched list is already sorted, so sorting it
                // changes nothing.
                auto lower = [](const Entry& a, const Entry& b) { return a.priority < b.priority; };
                std::stable_sort(targeted.begin(), targeted.end(), lower);
                std::stable_sort(standard.begin(), standard.end(), lower);
            } else {
                // Each receiver claims slot 0 by default and none swallows, so one touch reaches
                // every targeted handler and then every standard one. The end frees the slot for
                // the next touch.
                journal.clear();
                fingers->Began(At({1}));
                fingers->Ended(At({1}));
                Calls served;
                for (const std::string& line : journal) {
                    // Only the began lines count; the lower-case form comes from targeted handlers
                    // and the capitalised one from standard handlers.
                    if (line.find(" began ") != std::string::npos) served.push_back(line);
                    if (line.find(" Began ") != std::string::npos) served.push_back(line);
                }
                Calls wanted;
                // Targeted handlers are expected before standard ones, each group in model order.
                for (const Entry& e : targeted) wanted.push_back(e.receiver->name() + " began 0");
                for (const Entry& e : standard) wanted.push_back(e.receiver->name() + " Began 0");
                // ASSERT stops the seed at the first divergence, where the step number still
                // points to the cause.
                ASSERT_EQ(served, wanted) << "at step " << step;
            }
        }
        // The handler arrays are also compared directly, which checks changes made after the last
        // touch of the run.
        Calls wantedOrder;
        for (const Entry& e : targeted) wantedOrder.push_back(Id(e.receiver));
        EXPECT_EQ(Order(dispatcher->getTargetedHandlers()), wantedOrder);
        wantedOrder.clear();
        for (const Entry& e : standard) wantedOrder.push_back(Id(e.receiver));
        EXPECT_EQ(Order(dispatcher->getStandardHandlers()), wantedOrder);
    }
}

// The draw-order pass gives every touch-enabled layer a new priority, one
// call each: each call must not sort all the handlers again (a first frame
// of 20,000 sibling controls took 12 s), yet the next touch sees the new
// order.
TEST_F(TouchDispatch, RenumberingEveryHandlerDoesNotSortOncePerChange) {
    if (!test::HeapCounter::supported()) GTEST_SKIP() << "no allocation hooks in this build";
    // All 3000 handlers register at priority 0 and claim nothing, so a touch later passes through
    // every one of them.
    const int n = 3000;
    std::vector<Receiver*> receivers;
    for (int i = 0; i < n; ++i) {
        Receiver* r = Make("L" + std::to_string(i));
        r->claims = {};
        receivers.push_back(r);
        dispatcher->addTargetedDelegate(r, 0, false);
    }
    size_t blocks = 0;
    {
        test::HeapCounter count;
        // L0 gets 2147483646 and L2999 gets 2147480647, all distinct and all below INT_MAX, so
        // ascending order puts L2999 first and L0 last.
        for (int i = 0; i < n; ++i) dispatcher->setPriority(2147483646 - i, receivers[static_cast<size_t>(i)]);
        // Only allocations made while renumbering are counted; the touch after it, which may sort,
        // falls outside the scope.
        blocks = count.blocks();
    }
    // The limit is 300 allocations for 3000 changes, so even one allocation per change fails.
    EXPECT_LT(blocks, static_cast<size_t>(n / 10)) << "work (here: sort buffers) for each of the changes";
    journal.clear();
    fingers->Began(At({1}));
    // No handler claims, so each of the 3000 sees the began exactly once.
    ASSERT_EQ(journal.size(), static_cast<size_t>(n));
    EXPECT_EQ(journal.front(), "L" + std::to_string(n - 1) + " began 0") << "the last numbered comes first";
    EXPECT_EQ(journal.back(), "L0 began 0");
    fingers->Ended(At({1}));
}

// The touches of one event reach the handlers in the order of their
// addresses (a touch set is ordered so), which differs from one build or
// allocator to the next. Cases that send two fingers at once name their
// lines in slot order: each event's lines are put in slot order here,
// keeping the handlers' order within one touch and the standard handlers'
// set lines after the targeted ones, as the dispatcher sends them.
class SlotOrderedFingers {
public:
    // Feeds the given injector and reorders the lines that the same journal gains from each event.
    SlotOrderedFingers(test::TouchInjector& fingers, Calls& journal) : m_fingers(fingers), m_journal(journal) {}
    void Began(const std::vector<test::Finger>& f) { Deliver([&] { m_fingers.Began(f); }); }
    void Moved(const std::vector<test::Finger>& f) { Deliver([&] { m_fingers.Moved(f); }); }
    void Ended(const std::vector<test::Finger>& f) { Deliver([&] { m_fingers.Ended(f); }); }
    void Cancelled(const std::vector<test::Finger>& f) { Deliver([&] { m_fingers.Cancelled(f); }); }

private:
    // Notes where the journal stands, sends the event, checks that each touch's lines form one
    // unbroken run, then stably sorts only the new lines by slot.
    void Deliver(const std::function<void()>& send) {
        const size_t from = m_journal.size();
        send();
        // Whatever the touches' order, each one is served by every handler
        // before the next touch: its lines come in one run.
        std::set<int> finished;
        // Lines for slots 0, 0, 1, 1 pass. In 0, 1, 0 the third line fails, because slot 0
        // finished when slot 1 began.
        int previous = -1;
        for (size_t i = from; i < m_journal.size(); ++i) {
            const int slot = Slot(m_journal[i]);
            if (slot == previous) continue;
            if (previous >= 0) finished.insert(previous);
            if (finished.count(slot)) ADD_FAILURE() << "touch " << slot << " is served again after another touch";
            previous = slot;
        }
        // The stable sort keeps the handlers' order within one slot, and the set lines (key 1 <<
        // 30) keep their own order after every touch line.
        std::stable_sort(m_journal.begin() + static_cast<std::ptrdiff_t>(from), m_journal.end(),
                         [](const std::string& a, const std::string& b) { return Slot(a) < Slot(b); });
    }
    // "<name> <call> <slot>": a targeted call is lower case; a standard
    // handler's set line sorts after every touch.
    static int Slot(const std::string& line) {
        // The call word follows the first space, so receiver names must not contain spaces; a
        // capital there marks a standard handler's set line.
        const size_t call = line.find(' ') + 1;
        if (std::isupper(static_cast<unsigned char>(line[call]))) return 1 << 30;
        // The slot is the last field of a single-touch line.
        return std::stoi(line.substr(line.rfind(' ') + 1));
    }

    // Borrowed; the injector and journal must outlive this wrapper, as they do within one case.
    test::TouchInjector& m_fingers;
    Calls& m_journal;
};

// Each case registers its receivers through the fixture and sends its events through slot-ordered
// fingers; the journal must match exactly.
TEST_F(TouchDispatch, ClaimsAndSwallowsDecideWhoSeesATouch) {
    struct Case {
        const char* name;
        std::function<void(TouchDispatch&)> setUp;
        std::function<void(SlotOrderedFingers&)> events;
        Calls journal;
    };
    const Case cases[] = {
        {"outside skips ccTouchBegan and the touch goes on",
         [](TouchDispatch& t) {
             Receiver* top = t.Make("T");
             top->inside = false;
             t.dispatcher->addTargetedDelegate(t.Make("U"), 1, true);
             t.dispatcher->addTargetedDelegate(top, 0, true);
         },
         [](SlotOrderedFingers& f) {
             f.Began(At({1}));
             f.Moved(At({1}));
         },
         {"T outside 0", "U began 0", "U moved 0"}},
        {"a swallowed touch of two keeps every standard handler out of the event",
         [](TouchDispatch& t) {
             // W claims slot 0 and swallows it, so L never sees slot 0. W refuses slot 1, which
             // then reaches L. Because one touch of the event was swallowed, S gets no set call at
             // all.
             Receiver* swallower = t.Make("W");
             swallower->claims = {0};
             t.dispatcher->addTargetedDelegate(swallower, 0, true);
             t.dispatcher->addTargetedDelegate(t.Make("L"), 1, false);
             t.dispatcher->addStandardDelegate(t.Make("S"), 0);
         },
         [](SlotOrderedFingers& f) { f.Began(At({1, 2})); },
         {"W began 0", "W began 1", "L began 1"}},
        {"without a swallow the standard handlers get the full set",
         [](TouchDispatch& t) {
             t.dispatcher->addTargetedDelegate(t.Make("L"), 0, false);
             t.dispatcher->addStandardDelegate(t.Make("S"), 0);
         },
         [](SlotOrderedFingers& f) { f.Began(At({1, 2})); },
         {"L began 0", "L began 1", "S Began 0,1"}},
        {"moved and ended reach only the claiming handler",
         [](TouchDispatch& t) {
             // Both see both began calls, since neither swallows. Finger 2 alone shows as slot 1,
             // so only G gets the move. After both lift, finger 3 takes slot 0, which G refuses.
             Receiver* first = t.Make("F");
             first->claims = {0};
             Receiver* second = t.Make("G");
             second->claims = {1};
             t.dispatcher->addTargetedDelegate(first, 0, false);
             t.dispatcher->addTargetedDelegate(second, 1, false);
         },
         [](SlotOrderedFingers& f) {
             f.Began(At({1, 2}));
             f.Moved(At({2}));
             f.Ended(At({1, 2}));
             f.Began(At({3}));
             f.Cancelled(At({3}));
         },
         {"F began 0", "G began 0", "F began 1", "G began 1", "G moved 1", "F ended 0", "G ended 1", "F began 0",
          "G began 0", "F cancelled 0"}},
        {"a claim ends with the touch",
         [](TouchDispatch& t) { t.dispatcher->addTargetedDelegate(t.Make("F"), 0, true); },
         [](SlotOrderedFingers& f) {
             f.Began(At({1}));
             f.Ended(At({1}));
             f.Began(At({2}));  // slot 0 again, a new touch
             f.Moved(At({1}));  // not down any more: nothing is sent
         },
         {"F began 0", "F ended 0", "F began 0"}},
        {"events are dropped while dispatching is off",
         [](TouchDispatch& t) {
             t.dispatcher->addTargetedDelegate(t.Make("F"), 0, false);
             t.dispatcher->addStandardDelegate(t.Make("S"), 0);
             t.dispatcher->setDispatchEvents(false);
         },
         [](SlotOrderedFingers& f) { f.Began(At({1})); },
         {}},
    };
    // Clearing the delegates and turning dispatching back on undoes what the previous case set,
    // including the last case's switch-off.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        dispatcher->removeAllDelegates();
        dispatcher->setDispatchEvents(true);
        // The fixture's own injector is not used here; each case gets a local one wrapped for slot
        // order.
        test::TouchInjector injector(dispatcher);
        SlotOrderedFingers fingersInOrder(injector, journal);
        c.setUp(*this);
        c.events(fingersInOrder);
        EXPECT_EQ(journal, c.journal);
    }
}

// T swallows while finger 1 is down, so U misses slot 0. Once swallowing is off, finger 2 in slot
// 1 reaches both, T first because of its lower priority.
TEST_F(TouchDispatch, SwallowSwitchedOffLetsLaterHandlersSeeTheNextTouch) {
    Receiver* top = Make("T");
    dispatcher->addTargetedDelegate(top, 0, true);
    dispatcher->addTargetedDelegate(Make("U"), 1, false);
    EXPECT_TRUE(dispatcher->isTargetedHandlerSwallow(top));
    fingers->Began(At({1}));
    dispatcher->setTargetedHandlerSwallow(false, top);
    EXPECT_FALSE(dispatcher->isTargetedHandlerSwallow(top));
    fingers->Began(At({2}));
    EXPECT_EQ(journal, (Calls{"T began 0", "T began 1", "U began 1"}));
}

// F at 0 and O at 1 are targeted and never swallow. A change made inside F's first ccTouchBegan is
// checked against one began and one moved, and then against the dispatcher's final state.
TEST_F(TouchDispatch, DeferredChangesInsideDispatch) {
    struct Case {
        const char* name;
        // Registers what it needs and returns what runs inside the first
        // handler's ccTouchBegan.
        std::function<std::function<void()>(TouchDispatch&, Receiver* first, Receiver* other)> setUp;
        Calls journal;  // of one began and one moved
        std::function<void(TouchDispatch&, Receiver* first, Receiver* other)> check;
    };
    const Case cases[] = {
        {"removed inside its own ccTouchBegan: served to the end, then gone",
         [](TouchDispatch& t, Receiver* first, Receiver*) {
             // F still finishes the began and O is still served; the move goes to O alone, so the
             // removal took effect between the two events.
             return [&t, first] { t.dispatcher->removeDelegate(first); };
         },
         {"F began 0", "O began 0", "O moved 0"},
         [](TouchDispatch& t, Receiver* first, Receiver*) { EXPECT_EQ(t.dispatcher->findHandler(first), nullptr); }},
        {"added then removed: never registered",
         [](TouchDispatch& t, Receiver*, Receiver* other) {
             // O is unregistered first, so only the add and remove made inside the event can
             // matter; they cancel out.
             t.dispatcher->removeDelegate(other);
             return [&t, other] {
                 t.dispatcher->addTargetedDelegate(other, -9, true);
                 t.dispatcher->removeDelegate(other);
             };
         },
         {"F began 0", "F moved 0"},
         [](TouchDispatch& t, Receiver*, Receiver* other) { EXPECT_EQ(t.dispatcher->findHandler(other), nullptr); }},
        {"removed then added: the old handler stays",
         [](TouchDispatch& t, Receiver*, Receiver* other) {
             // The removal and re-add made inside the event leave O's targeted handler at priority
             // 1; no standard handler appears.
             return [&t, other] {
                 t.dispatcher->removeDelegate(other);
                 t.dispatcher->addStandardDelegate(other, -9);
             };
         },
         {"F began 0", "O began 0", "F moved 0", "O moved 0"},
         [](TouchDispatch& t, Receiver*, Receiver* other) {
             CCTouchHandler* handler = t.dispatcher->findHandler(other);
             ASSERT_NE(handler, nullptr);
             EXPECT_NE(dynamic_cast<CCTargetedTouchHandler*>(handler), nullptr);
             EXPECT_EQ(handler->getPriority(), 1);
             EXPECT_EQ(t.dispatcher->getStandardHandlers()->count(), 0u);
         }},
        {"removed twice, then added: the old handler stays",
         [](TouchDispatch& t, Receiver*, Receiver* other) {
             return [&t, other] {
                 t.dispatcher->removeDelegate(other);
                 t.dispatcher->removeDelegate(other);
                 t.dispatcher->addStandardDelegate(other, -9);
             };
         },
         {"F began 0", "O began 0", "F moved 0", "O moved 0"},
         [](TouchDispatch& t, Receiver*, Receiver* other) {
             CCTouchHandler* handler = t.dispatcher->findHandler(other);
             ASSERT_NE(handler, nullptr);
             EXPECT_EQ(handler->getPriority(), 1);
         }},
        {"removed without a handler, then added: registered after the event",
         [](TouchDispatch& t, Receiver*, Receiver* other) {
             // O has no handler when the event starts, so the removal inside it does nothing and
             // the add lands after the began. O's first call is then the standard move.
             t.dispatcher->removeDelegate(other);
             return [&t, other] {
                 t.dispatcher->removeDelegate(other);
                 t.dispatcher->addStandardDelegate(other, 0);
             };
         },
         {"F began 0", "F moved 0", "O Moved 0"},
         [](TouchDispatch& t, Receiver*, Receiver* other) {
             EXPECT_NE(t.dispatcher->findHandler(other), nullptr);
         }},
        {"removeAllDelegates inside a callback, after a pending add",
         [](TouchDispatch& t, Receiver*, Receiver*) {
             // Events already under way still reach F and O; afterwards both lists are empty, N
             // included, and the move reaches no one.
             return [&t] {
                 t.dispatcher->addStandardDelegate(t.Make("N"), 0);
                 t.dispatcher->removeAllDelegates();
             };
         },
         {"F began 0", "O began 0"},
         [](TouchDispatch& t, Receiver*, Receiver*) {
             EXPECT_EQ(t.dispatcher->getTargetedHandlers()->count(), 0u);
             EXPECT_EQ(t.dispatcher->getStandardHandlers()->count(), 0u);
         }},
        {"a priority change inside a callback counts from the next event",
         [](TouchDispatch& t, Receiver* first, Receiver*) {
             // The began keeps F before O; the move sees F at 5, after O at 1.
             return [&t, first] { t.dispatcher->setPriority(5, first); };
         },
         {"F began 0", "O began 0", "O moved 0", "F moved 0"},
         [](TouchDispatch&, Receiver*, Receiver*) {}},
        {"nor does it change the order of that event's standard handlers",
         [](TouchDispatch& t, Receiver*, Receiver*) {
             // S at 0 and T at 2 get the began set in that order. Moving T to -1 inside the event
             // only reverses them for the move.
             Receiver* later = t.Make("T");
             t.dispatcher->addStandardDelegate(t.Make("S"), 0);
             t.dispatcher->addStandardDelegate(later, 2);
             return [&t, later] { t.dispatcher->setPriority(-1, later); };
         },
         {"F began 0", "O began 0", "S Began 0", "T Began 0", "F moved 0", "O moved 0", "T Moved 0", "S Moved 0"},
         [](TouchDispatch&, Receiver*, Receiver*) {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        journal.clear();
        // After the swap the case works on a new dispatcher and `fresh` holds the fixture's own,
        // which is restored once this one is released.
        CCTouchDispatcher* fresh = new CCTouchDispatcher();
        fresh->init();
        std::swap(fresh, dispatcher);
        {
            test::TouchInjector injector(dispatcher);
            Receiver* first = Receiver::make("F", journal);
            Receiver* other = Receiver::make("O", journal);
            // The retains keep both receivers alive past the pool pop below. O keeps its hold
            // until the check has used it.
            first->retain();
            other->retain();
            dispatcher->addTargetedDelegate(first, 0, false);
            dispatcher->addTargetedDelegate(other, 1, false);
            // The hook runs its change only at the first began F receives.
            bool once = false;
            std::function<void()> inside = c.setUp(*this, first, other);
            first->onBegan = [&once, inside] {
                if (once) return;
                once = true;
                inside();
            };
            // From here the handler is the first receiver's only owner: a
            // removal applied too early would free it while it is called.
            CCPoolManager::sharedPoolManager()->pop();
            first->release();
            injector.Began(At({1}));
            injector.Moved(At({1}));
            EXPECT_EQ(journal, c.journal);
            c.check(*this, first, other);
            // Released only after the check, which still passes O to findHandler.
            other->release();
        }
        dispatcher->release();
        dispatcher = fresh;
    }
}

// K is targeted at 4 and swallows. Each bad call must log its report, or log no assertion at all,
// and must leave K's registration exactly as it was with no receiver called.
TEST_F(TouchDispatch, BadInputIsReportedAndChangesNothing) {
    Receiver* known = Make("K");
    dispatcher->addTargetedDelegate(known, 4, true);
    struct Case {
        const char* name;
        std::function<void()> call;
        const char* report;  // null: ignored silently
    };
    const Case cases[] = {
        {"targeted null", [&] { dispatcher->addTargetedDelegate(nullptr, 0, true); },
         "assertion failed:(pDelegate != NULL) touch delegate should not be null"},
        {"standard null", [&] { dispatcher->addStandardDelegate(nullptr, 0); },
         "assertion failed:(pDelegate != NULL) touch delegate should not be null"},
        {"second targeted handler", [&] { dispatcher->addTargetedDelegate(known, 0, false); }, "assertion failed:(0)"},
        {"priority of null", [&] { dispatcher->setPriority(1, nullptr); }, "assertion failed:(pDelegate != NULL)"},
        {"priority of an unknown receiver", [&] { dispatcher->setPriority(1, Make("U")); },
         "assertion failed:(handler != NULL)"},
        {"swallow of null", [&] { dispatcher->setTargetedHandlerSwallow(false, nullptr); },
         "assertion failed:(pDelegate != NULL)"},
        {"swallow query of null", [&] { EXPECT_FALSE(dispatcher->isTargetedHandlerSwallow(nullptr)); },
         "assertion failed:(pDelegate != NULL)"},
        {"phase index 4",
         [&] {
             // The assertion accepts phase indexes 0 to 3. A set holding one touch is built only
             // for this call and freed after it.
             CCSet* set = new CCSet();
             CCTouch* touch = new CCTouch();
             set->addObject(touch);
             dispatcher->touches(set, nullptr, 4);
             touch->release();
             set->release();
         },
         "assertion failed:(uIndex >= 0 && uIndex < 4)"},
        {"removal of null", [&] { dispatcher->removeDelegate(nullptr); }, nullptr},
        {"removal of an unknown receiver", [&] { dispatcher->removeDelegate(Make("U")); }, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Cleared for each case, so a report is matched to the call that made it.
        log.Clear();
        c.call();
        if (c.report) {
            EXPECT_TRUE(log.Contains(c.report));
        }
        else EXPECT_FALSE(log.Contains("assertion failed"));
        // ASSERT because the handler looked up next is dereferenced.
        ASSERT_EQ(dispatcher->getTargetedHandlers()->count(), 1u);
        EXPECT_EQ(dispatcher->getStandardHandlers()->count(), 0u);
        CCTouchHandler* handler = dispatcher->findHandler(known);
        EXPECT_EQ(handler->getPriority(), 4);
        EXPECT_TRUE(dispatcher->isTargetedHandlerSwallow(known));
        EXPECT_TRUE(journal.empty());
    }
}

}  // namespace
}  // namespace kite
