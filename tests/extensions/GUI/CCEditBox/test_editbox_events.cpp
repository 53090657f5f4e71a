// The edit box driven as a user drives it: a tap opens the host's text
// field, text comes through HostInput, the keyboard's notices come from the
// host keyboard 15 frames (0.25 s) apart, and the script handler hears all
// of it in order.
#include <gtest/gtest.h>

#include "tests/extensions/GUI/CCEditBox/editbox_fixture.h"
#include "tests/support/heap_counter.h"

namespace kite {
namespace test {
namespace {

using namespace extension;
using Lines = std::vector<std::string>;

class EditBoxEvents : public EditBoxTest {};

// Notes what a delegate of the application's hears.
struct NotingDelegate : CCEditBoxDelegate {
    void editBoxEditingDidBegin(CCEditBox*) override { heard.push_back("begin"); }
    void editBoxEditingDidEnd(CCEditBox*) override { heard.push_back("end"); }
    void editBoxTextChanged(CCEditBox*, const std::string& text) override { heard.push_back("text " + text); }
    void editBoxReturn(CCEditBox*) override { heard.push_back("return"); }
    Lines heard;
};

TEST_F(EditBoxEvents, AFullEditReportsEveryStepInOrder) {
    CCEditBox* box = Box();
    box->registerEditBoxScriptHandler(7);
    Record();
    const int start = tick;
    Tap(box);
    Frames(15);
    ASSERT_TRUE(HostInput::insertText("abc"));
    ASSERT_TRUE(HostInput::insertText("d"));
    EXPECT_STREQ(box->getText(), "abcd");
    ASSERT_TRUE(HostInput::returnKey());
    Frames(15);
    const std::string t0 = std::to_string(start), t15 = std::to_string(start + 15), t30 = std::to_string(start + 30);
    EXPECT_EQ(Calls(), (Lines{
                           t0 + " CCEditBox::keyboardWillShow InI 1 324",
                           t0 + " CCEditBox::editBoxEditingDidBegin In 6",
                           t15 + " CCEditBox::keyboardDidShow In 2",
                           t15 + " CCEditBox::editBoxTextChanged In 8",
                           t15 + " CCEditBox::editBoxTextChanged In 8",
                           t15 + " editBoxEditingDidEnd In 7",
                           t15 + " CCEditBox::editBoxReturn In 9",
                           t15 + " keyboardWillHide In 3",
                           t30 + " CCEditBox::keyboardDidHide In 4",
                       }));
    for (const Seen& s : seen) EXPECT_EQ(s.box, static_cast<const void*>(box)) << s.line;
    EXPECT_TRUE(engine->Balanced()) << engine->Problems();
    EXPECT_FALSE(Impl(box)->isEditing());
    EXPECT_EQ(Impl(box)->textLabel()->getString(), std::string("abcd"));
}

TEST_F(EditBoxEvents, EveryBoxWithAHandlerHearsTheKeyboard) {
    CCEditBox* first = Box();
    CCEditBox* second = Box();
    CCEditBox* silent = Box();
    (void)silent;
    first->registerEditBoxScriptHandler(1);
    second->registerEditBoxScriptHandler(2);
    Record();
    Tap(second);
    Frames(15);
    size_t willShow = 0, didShow = 0;
    for (const Seen& s : seen) {
        willShow += s.line.find("keyboardWillShow") != std::string::npos;
        didShow += s.line.find("keyboardDidShow") != std::string::npos;
        EXPECT_NE(s.box, static_cast<const void*>(silent));
    }
    EXPECT_EQ(willShow, 2u);
    EXPECT_EQ(didShow, 2u);
}

TEST_F(EditBoxEvents, WithoutHandlerOrDelegateATapOnlyOpensTheKeyboard) {
    CCEditBox* box = Box();
    Record();
    Tap(box);
    Frames(15);
    EXPECT_TRUE(Impl(box)->isEditing());
    EXPECT_TRUE(HostKeyboard::shared().isShown());
    EXPECT_TRUE(Impl(box)->textField()->isFirstResponder());
    HostInput::insertText("x");
    EXPECT_TRUE(seen.empty());
    EXPECT_TRUE(engine->Calls().empty() || engine->CallsTo("CallFunctionInStackTop").empty());
}

TEST_F(EditBoxEvents, HandlersAndDelegates) {
    CCEditBox* box = Box();
    box->registerEditBoxScriptHandler(11);
    box->registerEditBoxScriptHandler(12);
    const auto removed = engine->CallsTo("removeScriptHandler");
    ASSERT_EQ(removed.size(), 1u) << "the first handler is released once";
    EXPECT_EQ(removed[0].args.at(0), ScriptArg::Int(11));
    EXPECT_EQ(box->getEditBoxScriptHandler(), 12);

    // The application's delegate takes the editing events; the keyboard's
    // still reach the handler.
    NotingDelegate delegate;
    box->setDelegate(&delegate);
    Record();
    Tap(box);
    HostInput::insertText("hi");
    HostInput::returnKey();
    EXPECT_EQ(delegate.heard, (Lines{"begin", "text hi", "end", "return"}));
    for (const Seen& s : seen)
        EXPECT_NE(s.line.find("keyboard"), std::string::npos) << "only keyboard notices: " << s.line;
    EXPECT_EQ(seen.size(), 2u);

    box->unregisterEditBoxScriptHandler();
    EXPECT_EQ(engine->CallsTo("removeScriptHandler").size(), 2u);
    EXPECT_EQ(box->getEditBoxScriptHandler(), 0);
}

TEST_F(EditBoxEvents, EndsOfEditingAndEmptyText) {
    CCEditBox* box = Box();
    EXPECT_STREQ(box->getText(), "");
    box->registerEditBoxScriptHandler(5);
    Record();

    // A tap on the game while editing: the field resigns.
    Tap(box);
    Frames(15);
    view->touchesBegan({{1, CCPointMake(10, 10)}});
    EXPECT_FALSE(Impl(box)->isEditing());
    // Leaving the scene while editing.
    Frames(15);
    Tap(box);
    box->retain();
    box->removeFromParent();
    EXPECT_FALSE(Impl(box)->isEditing());
    Lines ends;
    for (const Seen& s : seen)
        if (s.line.find(" 7") != std::string::npos || s.line.find(" 9") != std::string::npos)
            ends.push_back(s.line.substr(s.line.find(' ') + 1));
    EXPECT_EQ(ends, (Lines{"editBoxEditingDidEnd In 7", "CCEditBox::editBoxReturn In 9",
                           "editBoxEditingDidEnd In 7", "CCEditBox::editBoxReturn In 9"}));
    box->release();
}

// A chat box that sends on "return" and then takes itself off the scene:
// leaving the scene closes the keyboard, which must not end the editing that
// is already ending, or the message goes out twice.
TEST_F(EditBoxEvents, AHandlerRemovingTheBoxEndsEditingOnce) {
    struct Case {
        const char* name;
        unsigned int removeOn;  // the event whose handler removes the box
        bool byReturnKey;       // else a touch on the game takes the focus
        std::vector<unsigned int> codes;
    };
    // The keyboard starts hiding (3) when the box leaves, inside the handler
    // that removes it.
    const Case cases[] = {
        {"removed on return, by the return key", eEditBoxReturn, true, {1, 6, 2, 8, 7, 9, 3, 4}},
        {"removed on did-end, by the return key", eEditBoxEditingDidEnd, true, {1, 6, 2, 8, 7, 3, 9, 4}},
        {"removed on return, by a touch elsewhere", eEditBoxReturn, false, {1, 6, 2, 8, 7, 9, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CCEditBox* box = Box();
        box->retain();
        box->registerEditBoxScriptHandler(4);
        std::vector<unsigned int> codes;
        engine->SetObserver([&](const ScriptCall& call) {
            if (call.slot != "CallFunctionInStackTop" || call.args.empty()) return;
            codes.push_back(call.args[0].u);
            if (call.args[0].u == c.removeOn && box->getParent()) box->removeFromParent();
        });
        Tap(box);
        Frames(15);
        ASSERT_TRUE(HostInput::insertText("hi"));
        if (c.byReturnKey) {
            ASSERT_TRUE(HostInput::returnKey());
        }
        else view->touchesBegan({{1, CCPointMake(10, 10)}});
        Frames(15);
        engine->SetObserver(nullptr);
        EXPECT_EQ(codes, c.codes);
        EXPECT_EQ(box->getParent(), nullptr);
        EXPECT_FALSE(Impl(box)->isEditing());
        EXPECT_FALSE(HostKeyboard::shared().isShown());
        box->unregisterEditBoxScriptHandler();
        box->release();
    }
}

TEST_F(EditBoxEvents, ASecondBoxTappedWhileTheKeyboardShowsHearsWhereItIs) {
    CCEditBox* first = Box();
    CCEditBox* second = Box();
    second->registerEditBoxScriptHandler(3);
    Tap(first);
    Frames(15);
    ASSERT_TRUE(view->isKeyboardShown());
    Record();
    Tap(second);
    EXPECT_TRUE(Impl(second)->isEditing());
    EXPECT_FALSE(Impl(first)->isEditing());
    EXPECT_EQ(seen.size(), 1u) << "only the begin so far";
    Frame();
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_NE(seen[1].line.find("CCEditBox::keyboardWillShow InI 1 324"), std::string::npos) << seen[1].line;
}

TEST_F(EditBoxEvents, ScriptReleasingTheBoxInsideItsHandlerIsSafe) {
    CCEditBox* box = Box();
    box->registerEditBoxScriptHandler(9);
    engine->SetObserver([&](const ScriptCall& call) {
        if (call.name == "CCEditBox::editBoxEditingDidBegin") box->removeFromParent();
    });
    Tap(box);
    Frames(20);
    EXPECT_FALSE(HostKeyboard::shared().isShown());
}

TEST_F(EditBoxEvents, SettersCloneAndBadInput) {
    CCEditBox* box = Box();
    box->setReturnType(kKeyboardReturnTypeSearch);
    EXPECT_EQ(box->getReturnType(), kKeyboardReturnTypeSearch);
    box->setText("copy me");
    box->setPlaceHolder("hint");
    box->setMaxLength(6);
    box->setInputFlag(kEditBoxInputFlagSensitive);
    box->setInputMode(kEditBoxInputModeUrl);
    CCEditBox* copy = static_cast<CCEditBox*>(box->clone(nullptr));
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->getReturnType(), kKeyboardReturnTypeSearch);
    EXPECT_STREQ(copy->getText(), "copy me");
    EXPECT_STREQ(copy->getPlaceHolder(), "hint");
    EXPECT_EQ(copy->getMaxLength(), 6);
    EXPECT_EQ(copy->getInputFlag(), kEditBoxInputFlagSensitive);
    EXPECT_EQ(Impl(copy)->textField()->returnKeyType, CustomUITextField::kReturnSearch);

    // Null strings and fonts are ignored; a negative limit is none.
    box->setText(nullptr);
    box->setPlaceHolder(nullptr);
    box->setFont(nullptr, 10);
    box->setPlaceholderFont(nullptr, 10);
    EXPECT_STREQ(box->getText(), "copy me");
    box->setText("a\xFF");
    EXPECT_STREQ(box->getText(), "a\xEF\xBF\xBD") << "what is not UTF-8 is replaced";
    box->setMaxLength(-3);
    box->setText("");
    Tap(box);
    HostInput::insertText("\xFF\xFE broken \xED\xA0\x80");
    HostInput::insertText(std::string(100000, 'x'));
    HostInput::setMarkedText("\xC3");
    HostInput::unmarkText();
    EXPECT_TRUE(IsValidUtf16(Impl(box)->textField()->text16()));
    EXPECT_GT(std::string(box->getText()).size(), 100000u);
    HostInput::returnKey();
}

// A chat box holding a long text: each keystroke (a character, a
// backspace) copies and converts only what it changes, and the label that
// stands for the field shows the end of the text where the typing is. A
// keystroke that copied the whole text took 100 ms at 1 MB.
TEST_F(EditBoxEvents, TypingIntoALongTextCostsWhatItChanges) {
    if (!HeapCounter::supported()) GTEST_SKIP() << "no allocation hooks in this build";
    CCEditBox* box = Box();
    box->registerEditBoxScriptHandler(2);
    NotingDelegate noting;
    const size_t n = 256 << 10;
    std::string text;
    while (text.size() < n) text += "Kite \xE4\xB8\xAD ";
    Tap(box);
    Frames(15);
    box->setText(text.c_str());
    ASSERT_TRUE(HostInput::insertText("!"));
    size_t bytes = 0;
    {
        HeapCounter count;
        for (int i = 0; i < 32; ++i) {
            ASSERT_TRUE(HostInput::insertText("a"));
            ASSERT_TRUE(HostInput::deleteBackward());
        }
        bytes = count.bytes();
    }
    EXPECT_LT(bytes, 4 * text.size()) << "64 keystrokes into " << text.size() << " bytes";
    EXPECT_EQ(std::string(box->getText()), text + "!");
    const std::string shown = Impl(box)->fieldLabel()->getString();
    EXPECT_LT(shown.size(), 1000u) << "the end of the text, not all of it";
    EXPECT_EQ(shown.back(), '!');
    EXPECT_EQ(text.compare(text.size() - (shown.size() - 1), shown.size() - 1, shown, 0, shown.size() - 1), 0);

    // A delegate of the application's still hears the whole text.
    box->setDelegate(&noting);
    ASSERT_TRUE(HostInput::insertText("?"));
    ASSERT_EQ(noting.heard.size(), 1u);
    EXPECT_EQ(noting.heard[0], "text " + text + "!?");
    box->setDelegate(nullptr);
    HostInput::returnKey();
    EXPECT_EQ(std::string(box->getText()), text + "!?");
}

}  // namespace
}  // namespace test
}  // namespace kite
