// The editable text field: attaching with the keyboard, typing and deleting
// UTF-8 text through the IME dispatcher, the placeholder and its colour, and
// its delegate's vetoes. What the field shows is read from a real draw into
// a render texture: the label's text, and the colour of its most opaque
// pixel (its white glyphs tinted by the colour it draws in).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kite/doubles/Record.h"
#include "kite/kazmath/GL/matrix.h"
#include "kite/misc_nodes/CCRenderTexture.h"
#include "kite/platform/CCImage.h"
#include "kite/text_input_node/CCTextFieldTTF.h"
#include "tests/kite/core/director_fixture.h"
#include "tests/support/gl_test.h"
#include "tests/support/touch_injector.h"

namespace kite {
namespace test {
namespace {

using Calls = std::vector<std::string>;

// Notes the keyboard's opening and closing.
class KeyboardView : public NotingView {
public:
    void setIMEKeyboardState(bool bOpen) override { doubles::Note(bOpen ? "keyboard open" : "keyboard closed"); }
};

// Refuses what it is told to and notes what it was asked to delete.
class Veto : public CCTextFieldDelegate {
public:
    bool attach = false, detach = false, insert = false, erase = false;
    std::string deleted;
    bool vetoAttachWithIME(CCTextFieldTTF*) override { return attach; }
    bool vetoDetachWithIME(CCTextFieldTTF*) override { return detach; }
    bool vetoInsertText(CCTextFieldTTF*, const char*, int) override { return insert; }
    bool vetoDeleteBackward(CCTextFieldTTF*, const char* text, int length) override {
        deleted.assign(text, static_cast<size_t>(length));
        return erase;
    }
};

class TextFieldTest : public DirectorTest {
public:
    // The labels render into GL textures.
    static void SetUpTestSuite() { GLTest::SetUpTestSuite(); }

protected:
    void SetUp() override {
        DirectorTest::SetUp();
        Start();
        director->setOpenGLView(new KeyboardView());
    }
    static CCTextFieldTTF* Field(const char* placeholder) {
        return CCTextFieldTTF::textFieldWithPlaceHolder(placeholder, "Arial", 20);
    }
    // The record's entries holding `part`, from `mark` on.
    static Calls Noted(size_t mark, const std::string& part) { return Since(mark, {part}); }
    // What the field's draw shows: "'text' r,g,b".
    static std::string Drawn(CCTextFieldTTF* field) {
        CCRenderTexture* target = CCRenderTexture::create(128, 64);
        if (!target) return "no render texture";
        target->beginWithClear(0, 0, 0, 0);
        kmGLPushMatrix();
        kmGLLoadIdentity();
        field->draw();
        kmGLPopMatrix();
        target->end();
        CCImage* image = target->newCCImage();
        if (!image) return "no image";
        const unsigned char* best = image->getData();
        for (size_t i = 0; i < image->getDataLen(); i += 4)
            if (image->getData()[i + 3] > best[3]) best = image->getData() + i;
        std::string shown = "'" + std::string(field->CCLabelTTF::getString()) + "' " + std::to_string(best[0]) + "," +
                            std::to_string(best[1]) + "," + std::to_string(best[2]);
        if (best[3] != 255) shown += " (no opaque pixel)";
        image->release();
        return shown;
    }
};

TEST_F(TextFieldTest, AttachingASecondFieldDetachesTheFirstUnlessTheFirstRefuses) {
    CCTextFieldTTF* first = Field("first");
    CCTextFieldTTF* second = Field("second");
    Veto veto;
    first->setDelegate(&veto);

    size_t mark = Mark();
    ASSERT_TRUE(first->attachWithIME());
    veto.detach = true;
    EXPECT_FALSE(second->attachWithIME()) << "the first refuses to let go";
    TouchInjector::InsertText("x", 1);
    EXPECT_STREQ(first->getString(), "x");
    EXPECT_STREQ(second->getString(), "");

    veto.detach = false;
    EXPECT_TRUE(second->attachWithIME());
    TouchInjector::InsertText("y", 1);
    EXPECT_STREQ(second->getString(), "y");
    EXPECT_TRUE(second->detachWithIME());
    EXPECT_FALSE(second->detachWithIME()) << "no longer attached";
    EXPECT_EQ(Noted(mark, "keyboard"), (Calls{"keyboard open", "keyboard open", "keyboard closed"}));

    veto.attach = true;
    EXPECT_FALSE(first->attachWithIME());
    first->setDelegate(nullptr);
}

TEST_F(TextFieldTest, TypingAndDeletingCountsUtf8CharactersAndBringsThePlaceholderBack) {
    CCTextFieldTTF* field = Field("name");
    field->setColor(ccc3(10, 20, 30));
    EXPECT_EQ(Drawn(field), "'name' 127,127,127") << "the placeholder in its own colour";
    const ccColor3B after = field->getColor();
    EXPECT_EQ((after.r << 16) | (after.g << 8) | after.b, (10 << 16) | (20 << 8) | 30) << "the label's colour is put back";
    ASSERT_TRUE(field->attachWithIME());

    TouchInjector::InsertText("a\xC3\xB1" "b", 4);  // "añb"
    EXPECT_EQ(field->getCharCount(), 3);
    EXPECT_STREQ(field->getString(), "a\xC3\xB1" "b");
    EXPECT_EQ(Drawn(field), "'a\xC3\xB1" "b' 10,20,30");

    struct Step {
        const char* text;
        int count;
        const char* drawn;
    };
    const Step steps[] = {
        {"a\xC3\xB1", 2, "'a\xC3\xB1' 10,20,30"},
        {"a", 1, "'a' 10,20,30"},
        {"", 0, "'name' 127,127,127"},
        {"", 0, "'name' 127,127,127"},  // deleting from nothing changes nothing
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.count);
        TouchInjector::DeleteBackward();
        EXPECT_STREQ(field->getString(), step.text);
        EXPECT_EQ(field->getCharCount(), step.count);
        EXPECT_EQ(Drawn(field), step.drawn);
    }
    field->detachWithIME();
}

TEST_F(TextFieldTest, BadLengthsVetoesAndStrayContinuationBytes) {
    CCTextFieldTTF* field = Field("p");
    Veto veto;
    field->setDelegate(&veto);
    ASSERT_TRUE(field->attachWithIME());

    // A length past the text's end stops at its terminator.
    char* exact = new char[3]{'a', 'b', '\0'};
    TouchInjector::InsertText(exact, 10);
    delete[] exact;
    EXPECT_STREQ(field->getString(), "ab");
    TouchInjector::InsertText("zz", 0);
    TouchInjector::InsertText(nullptr, 2);
    EXPECT_STREQ(field->getString(), "ab");

    veto.insert = true;
    TouchInjector::InsertText("c", 1);
    veto.erase = true;
    TouchInjector::DeleteBackward();
    EXPECT_EQ(veto.deleted, "b");
    EXPECT_STREQ(field->getString(), "ab") << "refused steps change nothing";
    EXPECT_EQ(field->getCharCount(), 2);

    // Only continuation bytes (a script may set such a text): the last
    // character cannot reach back past the start, so all of it goes.
    veto.erase = false;
    field->setString("\x80\x81");
    EXPECT_EQ(field->getCharCount(), 0);
    TouchInjector::DeleteBackward();
    EXPECT_EQ(veto.deleted, "\x80\x81");
    EXPECT_STREQ(field->getString(), "");
    field->detachWithIME();
    field->setDelegate(nullptr);
}

}  // namespace
}  // namespace test
}  // namespace kite
