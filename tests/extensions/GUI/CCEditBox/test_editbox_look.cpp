// What the edit box shows and what it asks of the host's field: the field's
// numbers per input mode, flag and return type, the idle labels (masked,
// cut, placeholder), the field's place on the screen and the labels'
// alignment table.
#include <gtest/gtest.h>

#include "tests/extensions/GUI/CCEditBox/editbox_fixture.h"

namespace kite {
namespace test {
namespace {

using namespace extension;

// Runs on the default iphone4 profile.
class EditBoxLook : public EditBoxTest {};

TEST_F(EditBoxLook, TheFieldsNumbersPerModeFlagAndReturnType) {
    struct Mode {
        EditBoxInputMode mode;
        int keyboard;
    } const modes[] = {
        {kEditBoxInputModeEmailAddr, 7}, {kEditBoxInputModeNumeric, 2}, {kEditBoxInputModePhoneNumber, 5},
        {kEditBoxInputModeUrl, 3},       {kEditBoxInputModeDecimal, 8}, {kEditBoxInputModeSingleLine, 0},
        {kEditBoxInputModeAny, 0},
    };
    struct Return {
        KeyboardReturnType type;
        int key;
    } const returns[] = {
        {kKeyboardReturnTypeDefault, 0}, {kKeyboardReturnTypeDone, 9}, {kKeyboardReturnTypeSend, 7},
        {kKeyboardReturnTypeSearch, 6},  {kKeyboardReturnTypeGo, 1},
    };
    CCEditBox* box = Box();
    CustomUITextField* field = Impl(box)->textField();
    // The field pointer is fetched once, so each setter is expected to change the same field in
    // place. SingleLine and Any both give keyboard 0.
    for (const Mode& m : modes) {
        box->setInputMode(m.mode);
        EXPECT_EQ(field->keyboardType, m.keyboard) << m.mode;
    }
    for (const Return& r : returns) {
        box->setReturnType(r.type);
        EXPECT_EQ(field->returnKeyType, r.key) << r.type;
        EXPECT_EQ(box->getReturnType(), r.type) << "the box keeps what it was given";
    }
    struct Flag {
        EditBoxInputFlag flag;
        bool secure;
        int autocorrection;
        int capitals;
    } const flags[] = {
        {kEditBoxInputFlagPassword, true, 0, 0},
        {kEditBoxInputFlagSensitive, false, 1, 0},
        {kEditBoxInputFlagInitialCapsWord, false, 0, 1},
        {kEditBoxInputFlagInitialCapsSentence, false, 0, 2},
        {kEditBoxInputFlagInitialCapsAllCharacters, false, 0, 3},
    };
    // Each flag gets a fresh box, because flags add to the field and are not undone, as the last
    // lines of this test show.
    for (const Flag& f : flags) {
        CCEditBox* fresh = Box();
        fresh->setInputFlag(f.flag);
        CustomUITextField* own = Impl(fresh)->textField();
        EXPECT_EQ(own->secureTextEntry, f.secure) << f.flag;
        EXPECT_EQ(own->autocorrectionType, f.autocorrection) << f.flag;
        EXPECT_EQ(own->autocapitalizationType, f.capitals) << f.flag;
    }
    // Nothing is switched back.
    box->setInputFlag(kEditBoxInputFlagPassword);
    box->setInputFlag(kEditBoxInputFlagSensitive);
    EXPECT_TRUE(field->secureTextEntry);
}

TEST_F(EditBoxLook, IdleLabels) {
    CCEditBox* box = Box();
    CCEditBoxImplIOS* impl = Impl(box);
    box->setPlaceHolder("hint");
    box->setText("");
    // Empty text shows the placeholder and hides the text label; any text does the reverse.
    EXPECT_TRUE(impl->placeholderLabel()->isVisible());
    EXPECT_FALSE(impl->textLabel()->isVisible());
    EXPECT_STREQ(impl->placeholderLabel()->getString(), "hint");
    box->setText("x");
    EXPECT_FALSE(impl->placeholderLabel()->isVisible());
    EXPECT_TRUE(impl->textLabel()->isVisible());

    // A "●" a byte: "é" is two.
    box->setInputFlag(kEditBoxInputFlagPassword);
    box->setText("\xC3\xA9");
    EXPECT_STREQ(impl->textLabel()->getString(), "\xE2\x97\x8F\xE2\x97\x8F");
    // The mask is only on the label; getText still returns the unmasked bytes.
    EXPECT_STREQ(box->getText(), "\xC3\xA9");

    // Wider than the box: cut 10 points short of it.
    CCEditBox* wide = Box();
    wide->setText("a text far wider than the three hundred points of this box, surely");
    CCLabelTTF* label = Impl(wide)->textLabel();
    ASSERT_NE(label->getTexture(), nullptr) << "no font to render with";
    EXPECT_FLOAT_EQ(label->getTextureRect().size.width, 290);
    EXPECT_FLOAT_EQ(label->getTextureRect().origin.x, 0) << "its beginning shows";
}

TEST_F(EditBoxLook, TheFieldLabelShowsWhatIsTyped) {
    CCEditBox* box = Box();
    box->setInputFlag(kEditBoxInputFlagPassword);
    Tap(box);
    EXPECT_FALSE(Impl(box)->textLabel()->isVisible());
    EXPECT_FALSE(Impl(box)->placeholderLabel()->isVisible());
    ASSERT_TRUE(Impl(box)->fieldLabel()->isVisible());
    HostInput::insertText("a\xC3\xA9");
    // While editing, the mask counts characters, not bytes: "a", "é" and the marked "中" make three
    // ●. Idle masking would give six for these six bytes.
    HostInput::setMarkedText("\xE4\xB8\xAD");
    // A "●" a character while typing, the composition included.
    EXPECT_STREQ(Impl(box)->fieldLabel()->getString(), "\xE2\x97\x8F\xE2\x97\x8F\xE2\x97\x8F");
    EXPECT_EQ(Impl(box)->fieldLabel()->getZOrder(), 9999);
}

// Positions are in the box's space. x is 5, 145 and 285 for left, centre and right, with 145
// midway between the other two. y is 60, 30 and 0, the box's top, middle and bottom. Each anchor
// sits on the side its alignment names, and both labels stay 300 wide.
TEST_F(EditBoxLook, AlignmentTable) {
    struct Row {
        CCTextAlignment h;
        CCVerticalTextAlignment v;
        CCPoint position;
        CCPoint anchor;
    } const rows[] = {
        {kCCTextAlignmentLeft, kCCVerticalTextAlignmentTop, {5, 60}, {0, 1}},
        {kCCTextAlignmentCenter, kCCVerticalTextAlignmentCenter, {145, 30}, {0.5f, 0.5f}},
        {kCCTextAlignmentRight, kCCVerticalTextAlignmentBottom, {285, 0}, {1, 0}},
    };
    CCEditBox* box = Box();
    // Horizontal and vertical alignment are set together per row, so each row checks one pairing,
    // not every combination.
    for (const Row& row : rows) {
        box->setHorizontalAlignment(row.h);
        box->setVerticalAlignment(row.v);
        for (CCLabelTTF* label : {Impl(box)->textLabel(), Impl(box)->placeholderLabel()}) {
            EXPECT_FLOAT_EQ(label->getPositionX(), row.position.x) << row.h << row.v;
            EXPECT_FLOAT_EQ(label->getPositionY(), row.position.y) << row.h << row.v;
            EXPECT_FLOAT_EQ(label->getAnchorPoint().x, row.anchor.x) << row.h << row.v;
            EXPECT_FLOAT_EQ(label->getAnchorPoint().y, row.anchor.y) << row.h << row.v;
            EXPECT_FLOAT_EQ(label->getDimensions().width, 300);
        }
    }
}

// A 300 × 60 box centred at (100, 50): its top-left corner is (−50, 80).
TEST_F(EditBoxLook, TheFieldSitsOverTheBoxOnAPhone) {
    CCEditBox* box = Box();
    box->setPosition(CCPoint(100, 50));
    // Tapping places the field at once, with no frame run. The tablet test shows a moved box
    // placed at the next visit instead.
    Tap(box);
    const CCRect frame = Impl(box)->textField()->frame();
    // Retina halves: (−25, 40) from the landscape centre (240, 160), y down.
    EXPECT_FLOAT_EQ(frame.origin.x, 215);
    EXPECT_FLOAT_EQ(frame.origin.y, 120);
    // The field's size: the box less 10, halved on retina.
    EXPECT_FLOAT_EQ(frame.size.width, 145);
    // Only the width loses 10: 300 − 10 = 290, halved to 145. The height is 60 halved to 30.
    EXPECT_FLOAT_EQ(frame.size.height, 30);
}

class EditBoxLookTablet : public EditBoxTest {
    const char* device() const override { return "ipad"; }
};

// No tap here: the field's frame is read while not editing, after one frame.
TEST_F(EditBoxLookTablet, TheFieldSitsOverTheBoxOnATablet) {
    CCEditBox* box = Box();
    box->setPosition(CCPoint(100, 50));
    // Moving the box places the field at the next visit.
    Frame();
    const CCRect frame = Impl(box)->textField()->frame();
    // No halving on this device: the corner (−50, 80) gives (512 − 50, 384 − 80) = (462, 304) with
    // y down, and the size is 300 − 10 by 60.
    EXPECT_FLOAT_EQ(frame.origin.x, 462);
    EXPECT_FLOAT_EQ(frame.origin.y, 304);
    EXPECT_FLOAT_EQ(frame.size.width, 290);
    EXPECT_FLOAT_EQ(frame.size.height, 60);
}

}  // namespace
}  // namespace test
}  // namespace kite
