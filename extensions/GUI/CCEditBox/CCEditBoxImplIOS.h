// CCEditBoxImplIOS: the edit box's platform side over the host's text field
// (the name the host keeps for it, as it keeps EAGLView's), and
// EditBoxImplIOS, which owns the field and answers its questions.
//
// One hidden CustomUITextField per box lives among the platform view's
// subviews; it is placed over the box in screen points whenever editing
// starts (and after moves, at the next visit). The field has no pixels of
// its own: while editing, a label standing for it at z 9999 shows what is
// typed (a "●" a character in secure entry). While idle, two labels show the
// text (a "●" a byte in secure entry, cut 10 points short of the box) or the
// placeholder.
//
// Placing the field: the box's top-left corner in world points, times the
// engine view's scales, halved on a retina view, from the screen centre
// with y down: (bounds height / 2 + x, bounds width / 2 − y), the bounds
// those of the device's portrait screen.
#pragma once

#include <memory>
#include <string>

#include "extensions/GUI/CCEditBox/CCEditBoxImpl.h"
#include "kite/platform/linux/CustomUITextField.h"

namespace kite {

class CCLabelTTF;
class CCTextFieldTTF;

namespace extension {

class CCEditBoxImplIOS;

class EditBoxImplIOS : public CustomUITextFieldDelegate {
public:
    EditBoxImplIOS(const CCRect& frame, CCEditBoxImplIOS* editBox);
    ~EditBoxImplIOS() override;

    CustomUITextField* textField() { return m_textField.get(); }
    bool editState() const { return m_editState; }
    void setPosition(const CCPoint& origin);
    void setContentSize(const CCSize& size);
    void openKeyboard();
    void closeKeyboard();

    bool textFieldShouldBeginEditing(CustomUITextField* field) override;
    bool textFieldShouldEndEditing(CustomUITextField* field) override;
    bool textFieldShouldReturn(CustomUITextField* field) override;
    bool shouldChangeCharactersInRange(CustomUITextField* field, size_t location, size_t length,
                                       const Utf16String& replacement) override;
    void textFieldEditingChanged(CustomUITextField* field) override;

private:
    std::unique_ptr<CustomUITextField> m_textField;
    CCEditBoxImplIOS* m_editBox;
    bool m_editState = false;
};

class CCEditBoxImplIOS : public CCEditBoxImpl {
public:
    KITE_MEM_POOL_DECLARE();
    explicit CCEditBoxImplIOS(CCEditBox* editBox);
    ~CCEditBoxImplIOS() override;

    bool initWithSize(const CCSize& size) override;
    void setFont(const char* name, int size) override;
    void setFontColor(const ccColor3B& color) override;
    void setPlaceholderFont(const char* name, int size) override;
    void setPlaceholderFontColor(const ccColor3B& color) override;
    void setInputMode(EditBoxInputMode mode) override;
    void setInputFlag(EditBoxInputFlag flag) override;
    void setMaxLength(int maxLength) override { m_maxLength = maxLength; }
    int getMaxLength() override { return m_maxLength; }
    void setReturnType(KeyboardReturnType type) override;
    KeyboardReturnType getReturnType() override { return kKeyboardReturnTypeDefault; }
    bool isEditing() override;
    void setText(const char* text) override;
    const char* getText() override;
    void setPlaceHolder(const char* text) override;
    void doAnimationWhenKeyboardMove(float, float) override {}
    void openKeyboard() override;
    void closeKeyboard() override;
    void setPosition(const CCPoint& position) override;
    void setVisible(bool) override {}
    void setContentSize(const CCSize& size) override;
    void setAnchorPoint(const CCPoint& anchor) override;
    void visit() override;
    void onEnter() override;
    void setHorizontalAlignment(CCTextAlignment alignment, bool unused) override;
    void setVerticalAlignment(CCVerticalTextAlignment alignment, bool unused) override;
    void updateAlignment(CCTextAlignment h, CCVerticalTextAlignment v) override;

    // Editing ended: the idle labels again.
    void onEndEditing();
    // The label standing for the field follows its text: the end of it,
    // where typing goes, as much as the box can show.
    void showFieldText();

    CustomUITextField* textField() { return m_native ? m_native->textField() : nullptr; }
    CCLabelTTF* textLabel() const { return m_label; }
    CCLabelTTF* placeholderLabel() const { return m_labelPlaceHolder; }
    CCTextFieldTTF* fieldLabel() const { return m_fieldLabel; }
    bool isRetina() const { return m_inRetinaMode; }

    // The top-left corner of a box in world points to screen points.
    static CCPoint convertDesignCoordToScreenCoord(const CCPoint& design, bool retina);

private:
    void initInactiveLabels(const CCSize& size);
    void setInactiveText(const char* text);
    void adjustTextFieldPosition();

    CCLabelTTF* m_label = nullptr;
    CCLabelTTF* m_labelPlaceHolder = nullptr;
    CCTextFieldTTF* m_fieldLabel = nullptr;
    CCSize m_tContentSize;
    CCPoint m_obPosition;
    CCPoint m_obAnchorPoint{0.5f, 0.5f};
    std::unique_ptr<EditBoxImplIOS> m_native;
    int m_maxLength = -1;
    bool m_inRetinaMode;
    bool m_positionDirty = false;
};

}  // namespace extension
}  // namespace kite
