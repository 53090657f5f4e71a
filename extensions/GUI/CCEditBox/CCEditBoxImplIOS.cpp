/*
 * Gives the edit box a native text field on the platform view, with engine labels that draw what
 * the field holds. initWithSize creates an EditBoxImplIOS, which owns the hidden field, adds it to
 * the window view and becomes its delegate, and then makes the labels; several setters use the
 * field and labels without checks, so it must run first. openKeyboard places and shows the field
 * and asks it for focus. The field's delegate calls come back through m_editBox: they filter each
 * change with CheckEditBoxChange, redraw the field label and tell the script's delegate. When
 * editing ends the field is hidden and the idle labels return, and m_editState on EditBoxImplIOS
 * marks an edit under way.
 */
#include "extensions/GUI/CCEditBox/CCEditBoxImplIOS.h"

#include <algorithm>

#include "extensions/GUI/CCEditBox/EditBoxText.h"
#include "kite/cocoa/CCAffineTransform.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/platform/linux/CCEGLView.h"
#include "kite/platform/linux/EAGLView.h"
#include "kite/platform/linux/HostSystem.h"
#include "kite/support/NumberCast.h"
#include "kite/text_input_node/CCTextFieldTTF.h"
#include "kite/textures/CCTexture2D.h"

namespace kite {
namespace extension {

namespace {

constexpr int kLabelZOrder = 9999;
// The most and the fewest units of the text the editing label shows.
constexpr size_t kShownAtMost = 4096;
constexpr size_t kShownAtLeast = 64;
// Three UTF-8 bytes, which is why Dots reserves count * 3.
const char* const kSecureDot = "\xE2\x97\x8F";  // "●"

// The engine GL view's scales, used to turn design points into the field's platform points.
float ViewScaleX() { return CCEGLView::sharedOpenGLView()->getScaleX(); }
float ViewScaleY() { return CCEGLView::sharedOpenGLView()->getScaleY(); }

// Returns count copies of the dot: 3 gives 9 bytes, and 0 gives an empty string.
std::string Dots(size_t count) {
    std::string dots;
    dots.reserve(count * 3);
    for (size_t i = 0; i < count; ++i) dots += kSecureDot;
    return dots;
}

}  // namespace

// ------------------------------------------------------------ EditBoxImplIOS

EditBoxImplIOS::EditBoxImplIOS(const CCRect& frame, CCEditBoxImplIOS* editBox)
    : m_textField(new CustomUITextField(frame)), m_editBox(editBox) {
    CustomUITextField* field = m_textField.get();
    field->textColor = {1, 1, 1, 1};
    field->fontName = "";
    // Two thirds of the frame height: a frame 30 high gets 20. initInactiveLabels replaces this
    // through setFont.
    field->fontSize = frame.size.height * 2 / 3;
    field->contentVerticalAlignment = CustomUITextField::kAlignCentre;
    field->returnKeyType = CustomUITextField::kReturnDefault;
    field->setDelegate(this);
    // The field stays hidden until openKeyboard shows it; setText checks this flag to decide
    // whether the idle labels follow the text.
    field->hidden = true;
    // Without a window view the field is attached nowhere, but m_textField still owns it.
    if (EAGLViewInput* view = EAGLViewInput::windowView()) view->addSubview(field);
}

EditBoxImplIOS::~EditBoxImplIOS() {
    // The field goes quietly: no delegate calls into a box being destroyed.
    m_textField->setDelegate(nullptr);
    m_textField->resignFirstResponder();
}

// Moves the frame and keeps its size; setContentSize below keeps the origin instead.
void EditBoxImplIOS::setPosition(const CCPoint& origin) {
    CCRect frame = m_textField->frame();
    frame.origin = origin;
    m_textField->setFrame(frame);
}

void EditBoxImplIOS::setContentSize(const CCSize& size) {
    CCRect frame = m_textField->frame();
    frame.size = size;
    m_textField->setFrame(frame);
}

// editBoxEditingDidBegin is sent only when the field took the focus;
// CCEditBoxImplIOS::openKeyboard then reads editState to learn whether editing started.
void EditBoxImplIOS::openKeyboard() {
    if (!m_textField->becomeFirstResponder()) return;
    CCEditBox* box = m_editBox->getCCEditBox();
    if (CCEditBoxDelegate* delegate = m_editBox->getDelegate()) delegate->editBoxEditingDidBegin(box);
}

void EditBoxImplIOS::closeKeyboard() { m_textField->resignFirstResponder(); }

bool EditBoxImplIOS::textFieldShouldBeginEditing(CustomUITextField*) {
    // This flag backs isEditing, and the end path clears it before reporting.
    m_editState = true;
    // Another box's field had the keyboard: its will-show notice goes out
    // again once this one holds the focus, so every box hears where it is.
    EAGLViewInput* view = EAGLViewInput::windowView();
    if (view && view->isKeyboardShown()) {
        // The deferred call captures nothing and looks the view up again when it runs, so it does
        // nothing if no window view exists by then.
        HostKeyboard::shared().runLater([] {
            if (EAGLViewInput* shared = EAGLViewInput::windowView()) shared->doAnimationWhenAnotherEditBeClicked();
        });
    }
    return true;
}

bool EditBoxImplIOS::textFieldShouldEndEditing(CustomUITextField*) {
    // Asked again from inside the end (a handler of "did end" or "return"
    // removes the box, whose exit closes the keyboard): that end is under
    // way, and reporting it twice would send a chat line twice.
    if (!m_editState) return true;
    m_editState = false;
    CCEditBoxImplIOS* impl = m_editBox;
    // The field is still shown at this point, so setText changes only the field's own text;
    // onEndEditing below redraws the idle labels.
    impl->setText(impl->getText());
    CCEditBox* box = impl->getCCEditBox();
    // The box may be released by its own delegate; keep it until the
    // labels are back, and past the return: the text field that called
    // here is the box's and still runs (resignFirstResponder) after it.
    box->retain();
    if (CCEditBoxDelegate* delegate = impl->getDelegate()) {
        delegate->editBoxEditingDidEnd(box);
        // The delegate is fetched again because editBoxEditingDidEnd may have cleared or replaced
        // it; editBoxReturn goes out only if a delegate heard the end.
        if (CCEditBoxDelegate* again = impl->getDelegate()) again->editBoxReturn(box);
    }
    impl->onEndEditing();
    // Balances the retain above: the box is released when the current autorelease pool drains, not
    // here.
    box->autorelease();
    return true;
}

bool EditBoxImplIOS::textFieldShouldReturn(CustomUITextField* field) {
    if (field == m_textField.get()) field->resignFirstResponder();
    // The field never handles return itself. Resigning its own field leads into
    // textFieldShouldEndEditing, which reports the end.
    return false;
}

bool EditBoxImplIOS::shouldChangeCharactersInRange(CustomUITextField* field, size_t location, size_t length,
                                                   const Utf16String& replacement) {
    // With maxLength 5, a field holding "abcdefgh" and "xyz" typed at the end: the budget is 10,
    // kept plus added is 11, so only "xy" fits and the verdict carries "abcdefghxy" to replace the
    // field's text.
    const EditBoxVerdict verdict = CheckEditBoxChange(field->text16(), {location, length, replacement},
                                                      m_editBox->getMaxLength(), field->secureTextEntry);
    if (verdict.allowed) return true;
    if (verdict.replace) {
        // What fits goes in; the script still hears of the change.
        field->setText16(verdict.text);
        textFieldEditingChanged(field);
    }
    // Refused either way: with a replacement the field already holds it, and when nothing fits the
    // text stays as it was and no change is reported.
    return false;
}

void EditBoxImplIOS::textFieldEditingChanged(CustomUITextField* field) {
    m_editBox->showFieldText();
    CCEditBox* box = m_editBox->getCCEditBox();
    // The field's own UTF-8 text: a keystroke copies nothing of it.
    if (CCEditBoxDelegate* delegate = m_editBox->getDelegate()) delegate->editBoxTextChanged(box, field->text());
}

// ---------------------------------------------------------- CCEditBoxImplIOS

CCEditBoxImpl* __createSystemEditBox(CCEditBox* editBox) { return new CCEditBoxImplIOS(editBox); }

// Retina only when a window view exists and its scale factor is exactly 2.
CCEditBoxImplIOS::CCEditBoxImplIOS(CCEditBox* editBox) : CCEditBoxImpl(editBox) {
    EAGLViewInput* view = EAGLViewInput::windowView();
    m_inRetinaMode = view && view->contentScaleFactor() == 2.0f;
}

CCEditBoxImplIOS::~CCEditBoxImplIOS() {
    // Destroying the native part first clears the field's delegate and resigns it while this
    // object is still whole.
    m_native.reset();
    // The labels are the box's children and go with it.
}

bool CCEditBoxImplIOS::initWithSize(const CCSize& size) {
    m_tContentSize = size;
    // The frame is half the box size times the view scales: a 200x40 box at scale 1 gives 100x20.
    const CCRect frame = CCRectMake(0, 0, size.width * ViewScaleX() / 2.0f, size.height * ViewScaleY() / 2.0f);
    // Must come before initInactiveLabels, which reads the font from the field.
    m_native.reset(new EditBoxImplIOS(frame, this));
    initInactiveLabels(size);
    return true;
}

void CCEditBoxImplIOS::initInactiveLabels(const CCSize& size) {
    const std::string fontName = textField()->fontName;
    m_label = CCLabelTTF::create("", "", 0, 0);
    m_labelPlaceHolder = CCLabelTTF::create("", "", 0, 0);
    // Both idle labels sit 5 points in from the left, vertically centred, above the box's other
    // children.
    for (CCLabelTTF* label : {m_label, m_labelPlaceHolder}) {
        label->setAnchorPoint(CCPoint(0, 0.5f));
        label->setPosition(CCPoint(5, size.height / 2.0f));
        label->setColor(ccWHITE);
        m_editBox->addChild(label, kLabelZOrder);
    }
    // The text starts empty, so only the placeholder label starts visible.
    m_label->setVisible(false);
    m_fieldLabel = CCTextFieldTTF::textFieldWithPlaceHolder("", "", 0);
    // The field label may fail to be made; every later use checks it for null.
    if (m_fieldLabel) {
        m_fieldLabel->setAnchorPoint(CCPoint(0, 0.5f));
        m_fieldLabel->setPosition(CCPoint(5, size.height / 2.0f));
        m_fieldLabel->setVisible(false);
        m_editBox->addChild(m_fieldLabel, kLabelZOrder);
    }
    // A script's height may be NaN or past an int: the size saturates.
    const int fontSize = SaturatingInt(size.height * 2 / 3);
    setFont(fontName.c_str(), fontSize);
    setPlaceholderFont(fontName.c_str(), fontSize);
}

void CCEditBoxImplIOS::setFont(const char* name, int size) {
    if (!name) name = "";
    CustomUITextField* field = textField();
    // Only the field gets the scaled size: font size 20 at scale 2 gives 20 on a retina view and
    // 40 otherwise. The labels keep 20 in design points.
    const float platformSize = size * ViewScaleX() / (m_inRetinaMode ? 2.0f : 1.0f);
    // A font the host lacks falls back to the system font when drawn.
    if (field) {
        field->fontName = name;
        field->fontSize = platformSize;
    }
    for (CCLabelTTF* label : {m_label, m_labelPlaceHolder, static_cast<CCLabelTTF*>(m_fieldLabel)}) {
        if (!label) continue;
        label->setFontName(name);
        label->setFontSize(static_cast<float>(size));
    }
}

void CCEditBoxImplIOS::setFontColor(const ccColor3B& color) {
    // Channels go from 0–255 to 0–1: 255 becomes 1.0 and 128 about 0.502.
    if (CustomUITextField* field = textField()) field->textColor = {color.r / 255.0f, color.g / 255.0f, color.b / 255.0f, 1};
    m_label->setColor(color);
    if (m_fieldLabel) m_fieldLabel->setColor(color);
}

// The placeholder labels take their font from setFont's loop instead.
void CCEditBoxImplIOS::setPlaceholderFont(const char*, int) {}

void CCEditBoxImplIOS::setPlaceholderFontColor(const ccColor3B& color) {
    m_labelPlaceHolder->setColor(color);
    if (m_fieldLabel) m_fieldLabel->setColorSpaceHolder(color);
}

// Any mode not listed gets the default keyboard.
void CCEditBoxImplIOS::setInputMode(EditBoxInputMode mode) {
    int type = CustomUITextField::kKeyboardDefault;
    switch (mode) {
        case kEditBoxInputModeEmailAddr: type = CustomUITextField::kKeyboardEmailAddress; break;
        case kEditBoxInputModeNumeric: type = CustomUITextField::kKeyboardNumbersAndPunctuation; break;
        case kEditBoxInputModePhoneNumber: type = CustomUITextField::kKeyboardPhonePad; break;
        case kEditBoxInputModeUrl: type = CustomUITextField::kKeyboardURL; break;
        case kEditBoxInputModeDecimal: type = CustomUITextField::kKeyboardDecimalPad; break;
        default: break;
    }
    textField()->keyboardType = type;
}

void CCEditBoxImplIOS::setInputFlag(EditBoxInputFlag flag) {
    CustomUITextField* field = textField();
    // Nothing is switched back: a flag only ever adds.
    switch (flag) {
        case kEditBoxInputFlagPassword: field->secureTextEntry = true; break;
        case kEditBoxInputFlagSensitive: field->autocorrectionType = CustomUITextField::kAutocorrectionNo; break;
        case kEditBoxInputFlagInitialCapsWord: field->autocapitalizationType = CustomUITextField::kCapitalsWords; break;
        case kEditBoxInputFlagInitialCapsSentence:
            field->autocapitalizationType = CustomUITextField::kCapitalsSentences;
            break;
        case kEditBoxInputFlagInitialCapsAllCharacters:
            field->autocapitalizationType = CustomUITextField::kCapitalsAll;
            break;
    }
}

void CCEditBoxImplIOS::setReturnType(KeyboardReturnType type) {
    int key = CustomUITextField::kReturnDefault;
    switch (type) {
        case kKeyboardReturnTypeDone: key = CustomUITextField::kReturnDone; break;
        case kKeyboardReturnTypeSend: key = CustomUITextField::kReturnSend; break;
        case kKeyboardReturnTypeSearch: key = CustomUITextField::kReturnSearch; break;
        case kKeyboardReturnTypeGo: key = CustomUITextField::kReturnGo; break;
        default: break;
    }
    textField()->returnKeyType = key;
}

// False before initWithSize has made the native part.
bool CCEditBoxImplIOS::isEditing() { return m_native && m_native->editState(); }

void CCEditBoxImplIOS::setText(const char* given) {
    // A copy: the text given may be the field's own (getText), which
    // setting the text replaces.
    const std::string text(given ? given : "");
    CustomUITextField* field = textField();
    // While the field is shown, only the field's text changes here; the field label is redrawn
    // through textFieldEditingChanged, not by this call.
    field->setText(text);
    if (field->hidden) {
        setInactiveText(text.c_str());
        // Emptiness is judged on the field's text after it was set, not on the string given.
        const bool empty = field->text16().empty();
        m_label->setVisible(!empty);
        m_labelPlaceHolder->setVisible(empty);
    }
}

const char* CCEditBoxImplIOS::getText() {
    CustomUITextField* field = textField();
    // Empty before initWithSize.
    return field ? field->text().c_str() : "";
}

void CCEditBoxImplIOS::setPlaceHolder(const char* text) {
    m_labelPlaceHolder->setString(text ? text : "");
    if (m_fieldLabel) m_fieldLabel->setPlaceHolder(text);
}

// In secure entry the dots count the bytes of `text`, so "héllo" (6 bytes) shows 6 dots; otherwise
// the label shows the field's current text.
void CCEditBoxImplIOS::setInactiveText(const char* text) {
    if (textField()->secureTextEntry)
        m_label->setString(Dots(std::char_traits<char>::length(text)).c_str());
    else
        m_label->setString(getText());
    // The label renders lazily; its size is needed now.
    m_label->initTexture();
    // The box width less 5 points on each side: a 200-wide box leaves 190. A texture 250 wide is
    // cut to 190, and a negative room cuts it to 0.
    const float room = m_editBox->getContentSize().width - 10;
    CCTexture2D* texture = m_label->getTexture();
    if (texture && texture->getContentSize().width > room) {
        CCRect rect = m_label->getTextureRect();
        rect.size.width = std::max(0.0f, room);
        m_label->setTextureRect(rect);
    }
}

void CCEditBoxImplIOS::showFieldText() {
    if (!m_fieldLabel) return;
    CustomUITextField* field = textField();
    // The label stands for a field one line high, which keeps the caret (at
    // the end) in view: it shows the end of the text, as many characters as
    // the box could hold were each a quarter of the font size wide (narrower
    // than any but a few), so a keystroke into a long text renders what is
    // seen rather than the whole text.
    const Utf16String& text = field->text16();
    // A box 800 wide with font size 20 fits 800 / 5 = 160, so room is 161. For 300 wide, 60 is
    // under 64 and room stays 64. Font sizes below 4 divide by 1.
    const float fits = m_editBox->getContentSize().width / std::max(1.0f, m_fieldLabel->getFontSize() / 4);
    size_t room = kShownAtLeast;
    if (fits > static_cast<float>(kShownAtMost)) room = kShownAtMost;
    else if (fits > static_cast<float>(kShownAtLeast)) room = static_cast<size_t>(fits) + 1;
    // For a text of 200 units with room 161, the label starts at unit 39.
    size_t from = text.size() > room ? text.size() - room : 0;
    // Not half a pair.
    if (from > 0 && text[from] >= 0xDC00 && text[from] <= 0xDFFF) ++from;
    // Text still being composed follows the shown end, so it is seen while typed.
    Utf16String shown = text.substr(from) + field->markedText();
    if (field->secureTextEntry) {
        // One dot for each sequence ComposedSequences finds in the shown text.
        m_fieldLabel->setString(Dots(ComposedSequences(shown).size()).c_str());
    } else {
        m_fieldLabel->setString(Utf16ToUtf8(shown).c_str());
    }
}

// For design (100, 50), scales 2 and retina: (200, 100) halved to (100, 50). On a 320x568 portrait
// screen this gives (284 + 100, 160 − 50) = (384, 110).
CCPoint CCEditBoxImplIOS::convertDesignCoordToScreenCoord(const CCPoint& design, bool retina) {
    CCPoint p(design.x * ViewScaleX(), design.y * ViewScaleY());
    if (retina) {
        p.x /= 2.0f;
        p.y /= 2.0f;
    }
    // The device stands in landscape: its portrait height is the width.
    const DeviceProfile& device = HostSystem::device();
    return CCPoint(device.height / 2.0f + p.x, device.width / 2.0f - p.y);
}

void CCEditBoxImplIOS::adjustTextFieldPosition() {
    const CCSize size = m_editBox->getContentSize();
    // For an unrotated box, the transformed origin of this rect is the box's top-left corner in
    // world points.
    CCRect rect = CCRectMake(0, size.height, size.width - 5, size.height);
    rect = CCRectApplyAffineTransform(rect, m_editBox->nodeToWorldTransform());
    m_native->setPosition(convertDesignCoordToScreenCoord(rect.origin, m_inRetinaMode));
}

void CCEditBoxImplIOS::setPosition(const CCPoint& position) {
    m_obPosition = position;
    // Marks the field for placing once more at the next visit.
    m_positionDirty = true;
    adjustTextFieldPosition();
}

void CCEditBoxImplIOS::setAnchorPoint(const CCPoint& anchor) {
    m_obAnchorPoint = anchor;
    // Only re-places the field; nothing else in this class reads the stored anchor.
    setPosition(m_obPosition);
}

void CCEditBoxImplIOS::setContentSize(const CCSize& size) {
    m_tContentSize = size;
    // The stored size is 10 narrower than the box. With a 200x40 box on a retina view it becomes
    // 190x40, and the field gets (95, 20) times screenAdaptRate. Off retina the field takes the
    // design size unscaled.
    m_tContentSize.width -= 10;
    CCSize fieldSize = m_tContentSize;
    if (m_inRetinaMode) {
        fieldSize.width = fieldSize.width / 2 * CCEGLView::screenAdaptRate;
        fieldSize.height = fieldSize.height / 2 * CCEGLView::screenAdaptRate;
    }
    for (CCLabelTTF* label : {m_label, m_labelPlaceHolder}) label->setContentSize(m_tContentSize);
    m_native->setContentSize(fieldSize);
    adjustTextFieldPosition();
}

void CCEditBoxImplIOS::visit() {
    // Does nothing unless a setPosition call came since the last visit.
    if (!m_positionDirty) return;
    adjustTextFieldPosition();
    m_positionDirty = false;
}

void CCEditBoxImplIOS::onEnter() {
    adjustTextFieldPosition();
    // Redraws the idle text label from the field.
    setInactiveText(getText());
}

void CCEditBoxImplIOS::openKeyboard() {
    adjustTextFieldPosition();
    // Places the field, swaps the idle labels for the field label, and only then asks for focus,
    // so a refusal can restore them.
    m_label->setVisible(false);
    m_labelPlaceHolder->setVisible(false);
    textField()->hidden = false;
    if (m_fieldLabel) {
        showFieldText();
        m_fieldLabel->setVisible(true);
    }
    m_native->openKeyboard();
    // Refused (another field would not let go): back to idle.
    if (!m_native->editState()) onEndEditing();
}

void CCEditBoxImplIOS::closeKeyboard() { m_native->closeKeyboard(); }

void CCEditBoxImplIOS::onEndEditing() {
    // Hidden again, so setText from here on keeps the idle labels in step.
    textField()->hidden = true;
    if (m_fieldLabel) m_fieldLabel->setVisible(false);
    if (textField()->text16().empty()) {
        m_labelPlaceHolder->setVisible(true);
        m_label->setVisible(false);
    } else {
        m_label->setVisible(true);
        m_labelPlaceHolder->setVisible(false);
        setInactiveText(getText());
    }
}

void CCEditBoxImplIOS::setHorizontalAlignment(CCTextAlignment alignment, bool) {
    // Any alignment other than left or right centres the field's text.
    textField()->contentHorizontalAlignment = alignment == kCCTextAlignmentLeft     ? CustomUITextField::kAlignLeftOrTop
                                              : alignment == kCCTextAlignmentRight ? CustomUITextField::kAlignRightOrBottom
                                                                                    : CustomUITextField::kAlignCentre;
}

void CCEditBoxImplIOS::setVerticalAlignment(CCVerticalTextAlignment alignment, bool) {
    textField()->contentVerticalAlignment = alignment == kCCVerticalTextAlignmentTop ? CustomUITextField::kAlignLeftOrTop
                                            : alignment == kCCVerticalTextAlignmentBottom
                                                ? CustomUITextField::kAlignRightOrBottom
                                                : CustomUITextField::kAlignCentre;
}

// Labels are placed in the stored (10 narrower) size but sized to the box's full size. For right
// alignment in 190x40 the position is (185, 20) with anchor (1, 0.5).
void CCEditBoxImplIOS::updateAlignment(CCTextAlignment h, CCVerticalTextAlignment v) {
    const float w = m_tContentSize.width;
    const float height = m_tContentSize.height;
    CCPoint position(w / 2, height / 2);
    CCPoint anchor(0.5f, 0.5f);
    switch (h) {
        case kCCTextAlignmentLeft: position.x = 5, anchor.x = 0; break;
        case kCCTextAlignmentRight: position.x = w - 5, anchor.x = 1; break;
        default: break;
    }
    bool setVertical = true;
    switch (v) {
        case kCCVerticalTextAlignmentTop: position.y = height, anchor.y = 1; break;
        case kCCVerticalTextAlignmentBottom: position.y = 0, anchor.y = 0; break;
        case kCCVerticalTextAlignmentCenter: break;
        // Any other vertical value leaves each label's vertical alignment as it was; the position
        // stays at mid-height.
        default: setVertical = false; break;
    }
    for (CCLabelTTF* label : {m_label, m_labelPlaceHolder}) {
        label->setPosition(position);
        label->setDimensions(m_editBox->getContentSize());
        label->setHorizontalAlignment(kCCTextAlignmentLeft);
        if (setVertical) label->setVerticalAlignment(v);
        label->setAnchorPoint(anchor);
    }
}

}  // namespace extension
}  // namespace kite
