// The control base's registrations and sends, read as one journal of the
// calls that reach targets and script handlers (the recording engine's
// observer writes the script calls into it): bit order and locations, what
// each removal empties, the 128-call batch, handlers that remove
// registrations or release the control while a send runs (under ASan, so a
// freed invocation or control shows), registrations before init, masks
// beyond the 12 bits, clones and colours, the virtual calls of init, the
// resource callback's hold, and when a script function shared by several
// events is given back.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "extensions/GUI/CCControlExtension/CCControl.h"
#include "kite/cocoa/CCArray.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "tests/extensions/GUI/CCControlExtension/control_fixture.h"
#include "tests/support/log_capture.h"

namespace kite {
namespace test {
namespace {

using extension::CCControl;
using extension::SEL_CCControlHandler;

// A target noting "<name> ev=<n>" (or "<name>.other ev=<n>") and then running
// `then`, still inside the call.
class Target : public CCObject {
public:
    // Neither the journal nor the name is owned by a control; the targets live as fixture members,
    // so each dispatch writes into the fixture's journal directly.
    Target(Lines* journal, std::string name) : m_journal(journal), m_name(std::move(name)) {}
    // The line is pushed before the hook runs, so anything the hook causes, such as a removal or a
    // release, lands after this call's own line.
    void onEvent(CCObject* sender, unsigned int event) {
        m_journal->push_back(m_name + " ev=" + std::to_string(event));
        if (then) then(sender, event);
    }
    // A second action on the same target, so removals by action alone can be told apart from
    // removals by target; it has no hook.
    void onOther(CCObject*, unsigned int event) {
        m_journal->push_back(m_name + ".other ev=" + std::to_string(event));
    }
    // Empty by default; tests that set a hook clear it again before the fixture's other sends
    // reuse the target.
    std::function<void(CCObject*, unsigned int)> then;

private:
    Lines* m_journal;
    std::string m_name;
};

// Both selectors are kept as constants so registrations and removals compare equal action
// pointers.
const SEL_CCControlHandler kOnEvent = static_cast<SEL_CCControlHandler>(&Target::onEvent);
const SEL_CCControlHandler kOnOther = static_cast<SEL_CCControlHandler>(&Target::onOther);

// Notes the calls init and the resource callback make on it.
class NotingControl : public CCControl {
public:
    // init runs before autorelease and after the journal is set, so every virtual call init makes
    // on the control reaches the overrides below; the pool then holds the only reference.
    static NotingControl* make(Lines* journal) {
        NotingControl* control = new NotingControl(journal);
        control->init();
        control->autorelease();
        return control;
    }
    // Each override notes first and then forwards, so the journal shows the calls in the order
    // init makes them.
    void setTouchEnabled(bool value) override {
        Note("setTouchEnabled", value);
        CCControl::setTouchEnabled(value);
    }
    void setEnabled(bool value) override {
        Note("setEnabled", value);
        CCControl::setEnabled(value);
    }
    void setSelected(bool value) override {
        Note("setSelected", value);
        CCControl::setSelected(value);
    }
    void setHighlighted(bool value) override {
        Note("setHighlighted", value);
        CCControl::setHighlighted(value);
    }
    void setDefaultTouchPriority(int value) override {
        Note("setDefaultTouchPriority", value);
        CCControl::setDefaultTouchPriority(value);
    }
    // Not forwarded: the base layout is skipped and only the call is noted.
    void needsLayout() override { m_journal->push_back("needsLayout"); }

private:
    // Private, so a control is only built through make with its journal in place.
    explicit NotingControl(Lines* journal) : m_journal(journal) {}
    // A bool argument becomes 1 or 0 through the int parameter, giving lines such as "setEnabled
    // 1".
    void Note(const char* call, int value) { m_journal->push_back(std::string(call) + " " + std::to_string(value)); }
    Lines* m_journal;
};

// A child that takes colour and opacity, noting what it is given.
class Tinted : public CCNode, public CCRGBAProtocol {
public:
    // No init is called; the node is only autoreleased, so a parent's addChild keeps it alive.
    static Tinted* make(Lines* journal) {
        Tinted* node = new Tinted(journal);
        node->autorelease();
        return node;
    }
    // Stores the colour as well as noting it, so a later getColor on this child answers what it
    // was last given.
    void setColor(const ccColor3B& c) override {
        m_color = c;
        m_journal->push_back("color " + std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b));
    }
    const ccColor3B& getColor() override { return m_color; }
    // Always 0, so a control that read opacity from its children could not answer 99 in the colour
    // test.
    GLubyte getOpacity() override { return 0; }
    void setOpacity(GLubyte o) override { m_journal->push_back("opacity " + std::to_string(o)); }
    bool isOpacityModifyRGB() override { return false; }
    using CCRGBAProtocol::isOpacityModifyRGB;
    void setOpacityModifyRGB(bool v) override { m_journal->push_back(std::string("modify ") + (v ? "1" : "0")); }

private:
    explicit Tinted(Lines* journal) : m_journal(journal) {}
    Lines* m_journal;
    // Black until a colour is set.
    ccColor3B m_color = {0, 0, 0};
};

class ControlDispatch : public ControlTest {
protected:
    // The observer is installed before the control exists, so every script call the test causes is
    // journaled.
    void SetUp() override {
        ControlTest::SetUp();
        // Script calls and releases join the targets' journal in the order
        // they happen.
        engine->SetObserver([this](const ScriptCall& call) {
            // snprintf truncates anything past 95 characters, which the short handler lines never
            // reach.
            char line[96];
            // Argument 0 is the handler, 1 the event, and 3 and 4 the location's x and y; argument
            // 2 is not read.
            if (call.slot == "executeControlEvent") {
                std::snprintf(line, sizeof line, "H%d ev=%d at=(%.1f,%.1f)", static_cast<int>(call.args[0].i),
                              static_cast<int>(call.args[1].i), call.args[3].d, call.args[4].d);
                journal.push_back(line);
            } else if (call.slot == "removeScriptHandler") {
                journal.push_back("released H" + std::to_string(call.args[0].i));
            }
        });
        control = CCControl::create();
        // The corner at (10, 5) makes a touch at world (30, 20) arrive as (20, 15) in the
        // control's space.
        control->setPosition(CCPoint(10, 5));
        control->setContentSize(CCSize(100, 50));
        scene->addChild(control);
    }
    void TearDown() override {
        // Cleared before the base tears down, so script calls made after this point no longer
        // reach the lambda that captures this fixture.
        engine->SetObserver(nullptr);
        ControlTest::TearDown();
    }
    // A touch at a world point.
    CCTouch* TouchAt(float x, float y) {
        // Autoreleased, so the pool frees it after the test's send.
        CCTouch* touch = new CCTouch();
        const Finger f = At(1, x, y);
        touch->setTouchInfo(0, f.x, f.y);
        touch->autorelease();
        return touch;
    }
    // What one send adds to the journal.
    Lines Send(unsigned int events, CCControl* to = nullptr, CCTouch* touch = nullptr) {
        // Cleared first, so the returned lines hold only this send; with no control given the
        // fixture's control sends, and with no touch the location is (0, 0).
        journal.clear();
        (to ? to : control)->sendActionsForControlEvents(events, touch);
        return journal;
    }

    Lines journal;
    // Members declared after the journal, each writing into it under its own name.
    Target a{&journal, "A"};
    Target b{&journal, "B"};
    Target c{&journal, "C"};
    CCControl* control = nullptr;
};

// 33 is 1 | 32: bit 1 is sent before bit 32, and within each bit A comes before H9 because it was
// registered first.
TEST_F(ControlDispatch, AMaskSendsBitByBitEachInRegistrationOrderWithTheTouchLocation) {
    control->addTargetWithActionForControlEvents(&a, kOnEvent, 1 | 32);
    control->addTargetWithActionForControlEvents(9, 1 | 32);
    EXPECT_EQ(Send(33, control, TouchAt(30, 20)),
              (Lines{"A ev=1", "H9 ev=1 at=(20.0,15.0)", "A ev=32", "H9 ev=32 at=(20.0,15.0)"}))
        << "in the control's space: the touch minus the control's corner";
    EXPECT_EQ(Send(32), (Lines{"A ev=32", "H9 ev=32 at=(0.0,0.0)"})) << "no touch: (0, 0)";
    EXPECT_EQ(Send(2 | 4 | 2048), Lines{}) << "bits nobody registered";
}

// Each case starts from the same three registrations: bit 1 holds A.onEvent, A.onOther, H9, and
// bit 32 holds A.onEvent, H9.
TEST_F(ControlDispatch, RemovalsEmptyOrPickWhatTheyName) {
    struct Case {
        const char* name;
        std::function<void(CCControl*, Target*)> remove;
        Lines left;  // what a send of 33 still calls
    };
    const Case cases[] = {
        {"nothing removed", [](CCControl*, Target*) {},
         {"A ev=1", "A.other ev=1", "H9 ev=1 at=(0.0,0.0)", "A ev=32", "H9 ev=32 at=(0.0,0.0)"}},
        {"handler -1 empties the named events' lists", [](CCControl* c, Target*) { c->removeTargetWithActionForControlEvents(-1, 1); },
         {"A ev=32", "H9 ev=32 at=(0.0,0.0)"}},
        {"a null target and a null action empty them too",
         [](CCControl* c, Target*) { c->removeTargetWithActionForControlEvents(nullptr, nullptr, 33); }, {}},
        {"a target takes its invocations of the named events, any action",
         [](CCControl* c, Target* t) { c->removeTargetWithActionForControlEvents(t, nullptr, 1); },
         {"H9 ev=1 at=(0.0,0.0)", "A ev=32", "H9 ev=32 at=(0.0,0.0)"}},
        {"an action takes its invocations, any target",
         [](CCControl* c, Target*) { c->removeTargetWithActionForControlEvents(nullptr, kOnOther, 33); },
         {"A ev=1", "H9 ev=1 at=(0.0,0.0)", "A ev=32", "H9 ev=32 at=(0.0,0.0)"}},
        {"a handler takes its invocations of the named events",
         [](CCControl* c, Target*) { c->removeTargetWithActionForControlEvents(9, 32); },
         {"A ev=1", "A.other ev=1", "H9 ev=1 at=(0.0,0.0)", "A ev=32"}},
        {"what matches nothing changes nothing", [](CCControl* c, Target*) {
             // No handler 5 or 0 is registered, and kOnOther was registered only for bit 1, not
             // 32, so none of these three removals finds an invocation.
             c->removeTargetWithActionForControlEvents(5, 33);
             c->removeTargetWithActionForControlEvents(0, 33);
             c->removeTargetWithActionForControlEvents(nullptr, kOnOther, 32);
         },
         {"A ev=1", "A.other ev=1", "H9 ev=1 at=(0.0,0.0)", "A ev=32", "H9 ev=32 at=(0.0,0.0)"}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A fresh control per case, outside the scene, so no case sees another's removals.
        CCControl* fresh = CCControl::create();
        fresh->addTargetWithActionForControlEvents(&a, kOnEvent, 33);
        fresh->addTargetWithActionForControlEvents(&a, kOnOther, 1);
        fresh->addTargetWithActionForControlEvents(9, 33);
        k.remove(fresh, &a);
        Lines sent = Send(33, fresh);
        // A handler emptied of all its invocations is given back at once.
        sent.erase(std::remove(sent.begin(), sent.end(), "released H9"), sent.end());
        EXPECT_EQ(sent, k.left);
    }
}

// 100 invocations on bit 1 and 30 on bit 32 make 130; the cap of 128 keeps all of bit 1 and the
// first 28 of bit 32.
TEST_F(ControlDispatch, OneSendCallsAtMost128Invocations) {
    for (int i = 0; i < 100; ++i) control->addTargetWithActionForControlEvents(&a, kOnEvent, 1);
    for (int i = 0; i < 30; ++i) control->addTargetWithActionForControlEvents(&b, kOnEvent, 32);
    const Lines both = Send(33);
    ASSERT_EQ(both.size(), 128u);
    EXPECT_EQ(std::count(both.begin(), both.end(), "A ev=1"), 100);
    EXPECT_EQ(both.back(), "B ev=32") << "the bit of 32 cut after its 28th";
    // Alone, bit 32's 30 invocations are under the cap and are all called.
    EXPECT_EQ(Send(32).size(), 30u);
}

TEST_F(ControlDispatch, HandlersThatChangeRegistrationsOrFreeTheControlDoNotDisturbTheSend) {
    for (Target* t : {&a, &b, &c}) control->addTargetWithActionForControlEvents(t, kOnEvent, 1);
    // B removes itself and adds A.onOther during the send; C is still called and A.other is not,
    // because the send calls the batch it took at its start.
    b.then = [this](CCObject* sender, unsigned int) {
        CCControl* self = static_cast<CCControl*>(sender);
        self->removeTargetWithActionForControlEvents(&b, nullptr, 1);
        self->addTargetWithActionForControlEvents(&a, kOnOther, 1);
    };
    EXPECT_EQ(Send(1), (Lines{"A ev=1", "B ev=1", "C ev=1"})) << "the batch of the send's start";
    b.then = nullptr;
    // The next send sees the new list: B gone and A.onOther appended after C.
    EXPECT_EQ(Send(1), (Lines{"A ev=1", "C ev=1", "A.other ev=1"}));

    // The first handler lets go of the control's only owner.
    CCControl* lone = CCControl::create();
    // Retained and then the pool popped, so this retain is the only owner, as the count of 1
    // checks.
    lone->retain();
    CCPoolManager::sharedPoolManager()->pop();
    ASSERT_EQ(lone->retainCount(), 1u);
    lone->addTargetWithActionForControlEvents(&a, kOnEvent, 1);
    lone->addTargetWithActionForControlEvents(&b, kOnEvent, 1);
    lone->addTargetWithActionForControlEvents(4, 1);
    // A's hook drops that last reference mid-send; B and H4 must still be called, and H4 is given
    // back only once the control goes.
    a.then = [](CCObject* sender, unsigned int) { sender->release(); };
    EXPECT_EQ(Send(1, lone), (Lines{"A ev=1", "B ev=1", "H4 ev=1 at=(0.0,0.0)", "released H4"}))
        << "every call made, then the control gone with its handler";
    a.then = nullptr;
}

TEST_F(ControlDispatch, RegistrationsBeforeInitAreLostAndTheirFunctionGivenBack) {
    LogCapture log;
    // Built with new and no init, so the dispatch table does not exist yet when the registrations
    // below are made.
    CCControl* raw = new CCControl();
    raw->addTargetWithActionForControlEvents(&a, kOnEvent, 1);
    raw->addTargetWithActionForControlEvents(6, 1);
    EXPECT_EQ(raw->dispatchListforControlEvent(1)->count(), 0u) << "not kept";
    ASSERT_TRUE(raw->init());
    // init does not recover the earlier registrations, so the send calls nothing.
    EXPECT_EQ(Send(1, raw), Lines{});
    journal.clear();
    CCPoolManager::sharedPoolManager()->pop();
    EXPECT_EQ(journal, Lines{"released H6"}) << "when the lost invocations go";
    EXPECT_TRUE(log.Contains("registered before init is lost"));
    // Balances the new above.
    raw->release();
}

TEST_F(ControlDispatch, BitsAboveTheTwelfthAndNullTargetsAreHarmless) {
    LogCapture log;
    // A null target and a null action are stored on bit 4 without a call ever reaching a target.
    control->addTargetWithActionForControlEvents(nullptr, kOnEvent, 4);
    control->addTargetWithActionForControlEvents(&c, nullptr, 4);
    EXPECT_EQ(Send(4), Lines{}) << "an invocation without target or action calls nothing";
    // The high bits are dropped, leaving A on bit 1 only.
    control->addTargetWithActionForControlEvents(&a, kOnEvent, 0xFFFFF000u | 1u);
    control->addTargetWithActionForControlEvents(&b, kOnEvent, 2048);
    // Of all 32 bits, only 1 and 2048, the twelfth and last kept bit, have callable invocations.
    EXPECT_EQ(Send(0xFFFFFFFFu), (Lines{"A ev=1", "B ev=2048"}));
    // 0x1000 is the thirteenth bit, past the twelve the control keeps.
    EXPECT_EQ(Send(0x1000u), Lines{});
    journal.clear();
    // 0x3000 holds only the thirteenth and fourteenth bits, so H8 is reachable by no event.
    control->addTargetWithActionForControlEvents(8, 0x3000u);
    EXPECT_EQ(journal, Lines{"released H8"}) << "a function that no event can reach goes back";
    EXPECT_TRUE(log.Contains("no event in the mask 0x3000"));
    // H9 is now held for bit 1, so a later mask with no kept bit leaves it registered.
    control->addTargetWithActionForControlEvents(9, 1);
    journal.clear();
    control->addTargetWithActionForControlEvents(9, 0x3000u);
    EXPECT_EQ(journal, Lines{}) << "unless the control holds it for other events";
}

TEST_F(ControlDispatch, AFunctionSharedByEventsIsGivenBackWithItsLastInvocation) {
    // H9 ends up on bits 1, 2 and 32; its function is given back only when the last of the three
    // is removed.
    control->addTargetWithActionForControlEvents(9, 1 | 32);
    control->addTargetWithActionForControlEvents(9, 2);
    journal.clear();
    control->removeTargetWithActionForControlEvents(9, 1);
    control->removeTargetWithActionForControlEvents(9, 2);
    EXPECT_EQ(journal, Lines{}) << "still registered for 32";
    EXPECT_EQ(Send(33), Lines{"H9 ev=32 at=(0.0,0.0)"});
    journal.clear();
    control->removeTargetWithActionForControlEvents(9, 32);
    EXPECT_EQ(journal, Lines{"released H9"}) << "once, at the last removal";

    // A control that goes gives each of its functions back once.
    CCControl* other = CCControl::create();
    // The retain outlives the pool pop, so the release below frees the control.
    other->retain();
    other->addTargetWithActionForControlEvents(3, 1 | 2 | 4);
    other->addTargetWithActionForControlEvents(5, 8);
    CCPoolManager::sharedPoolManager()->pop();
    journal.clear();
    other->release();
    // Sorted because the test checks only that each function goes back once, not in which order.
    std::sort(journal.begin(), journal.end());
    EXPECT_EQ(journal, (Lines{"released H3", "released H5"}));
}

TEST_F(ControlDispatch, AHandlerRemovedDuringASendIsCalledThenGivenBack) {
    control->addTargetWithActionForControlEvents(&a, kOnEvent, 1);
    control->addTargetWithActionForControlEvents(9, 1 | 2);
    // A removes H9 from both bits while bit 1 is being sent; H9 is still called for bit 1 and bit
    // 2 before its function is released.
    a.then = [](CCObject* sender, unsigned int) {
        static_cast<CCControl*>(sender)->removeTargetWithActionForControlEvents(9, 1 | 2);
    };
    EXPECT_EQ(Send(3), (Lines{"A ev=1", "H9 ev=1 at=(0.0,0.0)", "H9 ev=2 at=(0.0,0.0)", "released H9"}))
        << "the batch holds the function until its calls are made";
    a.then = nullptr;
}

TEST_F(ControlDispatch, ACloneCopiesLookAndFlagsButNoRegistrations) {
    struct Case {
        bool enabled;
        unsigned int state;  // the clone's
    };
    // An enabled source gives the clone state 1, a disabled one state 4.
    for (const Case& k : {Case{true, 1}, Case{false, 4}}) {
        SCOPED_TRACE(k.enabled);
        CCControl* source = CCControl::create();
        source->setOpacity(77);
        source->setColor(ccc3(1, 2, 3));
        source->setOpacityModifyRGB(true);
        source->setDefaultTouchPriority(5);
        source->setEnabled(k.enabled);
        source->setSelected(true);
        source->setHighlighted(true);
        source->addTargetWithActionForControlEvents(&a, kOnEvent, 1);
        CCNode* child = CCNode::create();
        child->setTag(42);
        source->addChild(child);

        // With no destination, clone makes a new control and copies into it.
        CCControl* copy = static_cast<CCControl*>(source->clone(nullptr));
        ASSERT_NE(copy, nullptr);
        EXPECT_EQ(copy->getOpacity(), 77);
        EXPECT_EQ(copy->getColor().b, 3);
        EXPECT_TRUE(copy->isOpacityModifyRGB());
        EXPECT_EQ(copy->getDefaultTouchPriority(), 5);
        EXPECT_EQ(copy->isEnabled(), k.enabled);
        EXPECT_EQ(copy->getState(), k.state) << "set again by setEnabled";
        EXPECT_TRUE(copy->isSelected());
        EXPECT_TRUE(copy->isHighlighted());
        EXPECT_EQ(Send(1, copy), Lines{}) << "no registrations";
        ASSERT_NE(copy->getChildren(), nullptr);
        ASSERT_EQ(copy->getChildren()->count(), 1u);
        EXPECT_EQ(static_cast<CCNode*>(copy->getChildren()->objectAtIndex(0))->getTag(), 42);

        CCControl* into = CCControl::create();
        // Given a control, clone copies into it and returns it; the source's child is not added to
        // it.
        EXPECT_EQ(source->clone(into), into);
        EXPECT_EQ(into->getOpacity(), 77);
        EXPECT_EQ(into->getChildren() ? into->getChildren()->count() : 0u, 0u) << "a subclass copies its own";
    }
    LogCapture log;
    // A destination that is not a control yields null and a log line.
    EXPECT_EQ(control->clone(CCNode::create()), nullptr);
    EXPECT_TRUE(log.Contains("the copy is no control"));
}

TEST_F(ControlDispatch, ColourReachesTheChildrenThatTakeItAndTheGettersAnswerWhatWasStored) {
    // A plain node sits between the two tinted children; only the children that take colour are
    // noted, each once per setter.
    control->addChild(Tinted::make(&journal));
    control->addChild(CCNode::create());
    Tinted* second = Tinted::make(&journal);
    control->addChild(second);
    journal.clear();
    control->setColor(ccc3(10, 20, 30));
    control->setOpacity(99);
    control->setOpacityModifyRGB(true);
    EXPECT_EQ(journal, (Lines{"color 10,20,30", "color 10,20,30", "opacity 99", "opacity 99", "modify 1", "modify 1"}));
    // Changing a child afterwards must not change what the control reports.
    second->setColor(ccc3(1, 1, 1));
    EXPECT_EQ(control->getColor().r, 10) << "the stored colour, not a child's";
    EXPECT_EQ(control->getOpacity(), 99);
}

TEST_F(ControlDispatch, InitAndStateSettersGoThroughTheVirtualTable) {
    Lines calls;
    NotingControl* noting = NotingControl::make(&calls);
    // init sets enabled, selected and highlighted in that order, each followed by a layout, then
    // the default touch priority twice.
    EXPECT_EQ(calls, (Lines{"setTouchEnabled 1", "setEnabled 1", "needsLayout", "setSelected 0", "needsLayout",
                            "setHighlighted 0", "needsLayout", "setDefaultTouchPriority 1",
                            "setDefaultTouchPriority 1"}));
    // The subclass does not override the type name, so the base's answers.
    EXPECT_STREQ(noting->getTypeName(), "CCControl");
    EXPECT_FALSE(noting->isEventClipping());
    EXPECT_EQ(noting->getState(), 1u);

    // Highlight and selection leave the state at 1; only enabling and disabling switch it between
    // 1 and 4.
    noting->setHighlighted(true);
    noting->setSelected(true);
    EXPECT_EQ(noting->getState(), 1u) << "the flags leave the state";
    noting->setEnabled(false);
    EXPECT_EQ(noting->getState(), 4u);
    noting->setEnabled(true);
    EXPECT_EQ(noting->getState(), 1u);

    // The resource callback holds the control until it is freed, and its
    // arrival lays the control out again.
    calls.clear();
    const unsigned int before = noting->retainCount();
    // Constructing the callback retains the control once, and Free gives that reference back.
    auto* callback = new extension::CCControlResCallback(noting);
    EXPECT_EQ(noting->retainCount(), before + 1);
    callback->onSourceLoaded();
    EXPECT_EQ(calls, Lines{"needsLayout"});
    callback->Free();
    EXPECT_EQ(noting->retainCount(), before);
}

}  // namespace
}  // namespace test
}  // namespace kite
