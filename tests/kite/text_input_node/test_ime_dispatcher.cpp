/*
 * Checks the shared IME dispatcher through receivers that write each notice they get into one
 * journal owned by the test, so the order of attaches, detaches, deletes and keyboard notices can
 * be compared as a list. Each test builds its receivers on the stack, attaches one with
 * attachWithIME, and then sends text, deletes or keyboard notices through the dispatcher. The
 * dispatcher is a singleton shared by every test, and one test checks that a receiver destroyed
 * while attached is not reached afterwards.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/text_input_node/CCIMEDispatcher.h"

namespace kite {
namespace {

// A receiver that writes what reaches it into a shared journal.
class Receiver : public CCIMEDelegate {
public:
    // The journal is held by reference, so it must outlive the receiver; each test declares its
    // vector before its receivers for that reason.
    Receiver(std::string name, std::vector<std::string>& journal) : m_name(std::move(name)), m_journal(journal) {}

    // Returned by the can-attach and can-detach hooks, so a test can make the dispatcher refuse
    // either step.
    bool allowAttach = true;
    bool allowDetach = true;
    std::string text;

    bool canAttachWithIME() override { return allowAttach; }
    bool canDetachWithIME() override { return allowDetach; }
    void didAttachWithIME() override { m_journal.push_back(m_name + " attached"); }
    void didDetachWithIME() override { m_journal.push_back(m_name + " detached"); }
    // Appends exactly length bytes, so "xy" with length 1 stores "x".
    void insertText(const char* t, int length) override { text.append(t, length); }
    void deleteBackward() override { m_journal.push_back(m_name + " delete"); }
    const char* getContentText() override { return text.c_str(); }
    void keyboardWillShow(CCIMEKeyboardNotificationInfo&) override { m_journal.push_back(m_name + " willShow"); }
    void keyboardDidHide(CCIMEKeyboardNotificationInfo&) override { m_journal.push_back(m_name + " didHide"); }

private:
    std::string m_name;
    std::vector<std::string>& m_journal;
};

CCIMEDispatcher* ime() { return CCIMEDispatcher::sharedDispatcher(); }

TEST(ImeDispatcher, AttachingASecondReceiverDetachesTheFirst) {
    std::vector<std::string> journal;
    Receiver a("a", journal), b("b", journal);
    ASSERT_TRUE(a.attachWithIME());
    ASSERT_TRUE(b.attachWithIME());
    EXPECT_EQ(journal, (std::vector<std::string>{"a attached", "a detached", "b attached"}));

    // Only the first byte is sent, and it must land in b alone because b is the attached receiver.
    ime()->dispatchInsertText("xy", 1);
    EXPECT_EQ(b.text, "x");
    EXPECT_EQ(a.text, "");
    EXPECT_STREQ(ime()->getContentText(), "x");
}

TEST(ImeDispatcher, RefusalsLeaveTheAttachedReceiverInPlace) {
    std::vector<std::string> journal;
    Receiver a("a", journal), b("b", journal);
    ASSERT_TRUE(a.attachWithIME());

    // With a refusing to detach, b cannot take its place either.
    a.allowDetach = false;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_FALSE(a.detachWithIME());
    a.allowDetach = true;
    b.allowAttach = false;
    EXPECT_FALSE(b.attachWithIME());
    EXPECT_FALSE(b.detachWithIME()) << "only the attached receiver can detach";

    ime()->dispatchDeleteBackward();
    EXPECT_EQ(journal, (std::vector<std::string>{"a attached", "a delete"}));
    EXPECT_TRUE(a.detachWithIME());
}

TEST(ImeDispatcher, EmptyOrNullTextIsNotDelivered) {
    std::vector<std::string> journal;
    Receiver a("a", journal);
    ASSERT_TRUE(a.attachWithIME());
    // Zero, null and negative lengths must all leave the text empty.
    ime()->dispatchInsertText("abc", 0);
    ime()->dispatchInsertText(nullptr, 3);
    ime()->dispatchInsertText("abc", -1);
    EXPECT_EQ(a.text, "");
}

TEST(ImeDispatcher, AReceiverDestroyedWhileAttachedLeavesQuietly) {
    std::vector<std::string> journal;
    {
        Receiver a("a", journal);
        ASSERT_TRUE(a.attachWithIME());
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"a attached"}));
    ime()->dispatchInsertText("x", 1);  // nobody attached: no use of the dead receiver
    ime()->dispatchDeleteBackward();
    EXPECT_STREQ(ime()->getContentText(), "");
}

TEST(ImeDispatcher, KeyboardNoticesReachEveryReceiverNewestFirst) {
    std::vector<std::string> journal;
    Receiver a("a", journal), b("b", journal), c("c", journal);
    ASSERT_TRUE(a.attachWithIME());
    // Cleared so that only the keyboard notices are compared.
    journal.clear();

    CCIMEKeyboardNotificationInfo info;
    ime()->dispatchKeyboardWillShow(info);
    ime()->dispatchKeyboardDidHide(info);
    // Every receiver gets each notice, not just the attached one, in reverse order of
    // construction: c, then b, then a.
    EXPECT_EQ(journal, (std::vector<std::string>{"c willShow", "b willShow", "a willShow", "c didHide", "b didHide",
                                                 "a didHide"}));
}

}  // namespace
}  // namespace kite
