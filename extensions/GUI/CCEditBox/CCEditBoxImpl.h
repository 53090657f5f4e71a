// CCEditBoxImpl: what the edit box asks of the platform side, and the
// factory that makes the platform's implementation for a box.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/GUI/CCEditBox/CCEditBox.h"

namespace kite {
namespace extension {

// The edit box owns one of these: it is created by __createSystemEditBox and deleted in the box's
// destructor. The box forwards its settings and node events to it.
class CCEditBoxImpl {
public:
    KITE_MEM_POOL_DECLARE();
    // The box pointer is not owned; the box is what owns this object.
    explicit CCEditBoxImpl(CCEditBox* editBox) : m_editBox(editBox) {}
    virtual ~CCEditBoxImpl() {}

    virtual bool initWithSize(const CCSize& size) = 0;
    virtual void setFont(const char* name, int size) = 0;
    virtual void setFontColor(const ccColor3B& color) = 0;
    virtual void setPlaceholderFont(const char* name, int size) = 0;
    virtual void setPlaceholderFontColor(const ccColor3B& color) = 0;
    virtual void setInputMode(EditBoxInputMode mode) = 0;
    virtual void setInputFlag(EditBoxInputFlag flag) = 0;
    virtual void setMaxLength(int maxLength) = 0;
    // The box's own getters read its stored fields, not these.
    virtual int getMaxLength() = 0;
    virtual void setReturnType(KeyboardReturnType type) = 0;
    virtual KeyboardReturnType getReturnType() = 0;
    virtual bool isEditing() = 0;
    virtual void setText(const char* text) = 0;
    virtual const char* getText() = 0;
    virtual void setPlaceHolder(const char* text) = 0;
    virtual void doAnimationWhenKeyboardMove(float duration, float distance) = 0;
    virtual void openKeyboard() = 0;
    virtual void closeKeyboard() = 0;
    virtual void setPosition(const CCPoint& position) = 0;
    virtual void setVisible(bool visible) = 0;
    virtual void setContentSize(const CCSize& size) = 0;
    virtual void setAnchorPoint(const CCPoint& anchor) = 0;
    virtual void visit() = 0;
    virtual void onEnter() = 0;
    // The box calls only updateAlignment, always with both axes, rather than these two.
    virtual void setHorizontalAlignment(CCTextAlignment alignment, bool unused) = 0;
    virtual void setVerticalAlignment(CCVerticalTextAlignment alignment, bool unused) = 0;
    virtual void updateAlignment(CCTextAlignment h, CCVerticalTextAlignment v) = 0;

    // Set by CCEditBox::setDelegate together with the box's own copy; not owned here.
    void setDelegate(CCEditBoxDelegate* delegate) { m_delegate = delegate; }
    CCEditBoxDelegate* getDelegate() const { return m_delegate; }
    CCEditBox* getCCEditBox() const { return m_editBox; }

protected:
    // Null until the box sets one.
    CCEditBoxDelegate* m_delegate = nullptr;
    CCEditBox* m_editBox;
};

// A new implementation for `editBox` (the platform's own).
CCEditBoxImpl* __createSystemEditBox(CCEditBox* editBox);

}  // namespace extension
}  // namespace kite
