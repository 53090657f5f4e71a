/*
 * Builds a toggle from four per-state dictionaries (title, title colour, title label, box) plus
 * one shared check mark, and redraws it by looking up the current state's entries. Every per-state
 * setter and every selection or enable change ends in needsLayout. needsLayout hides the three
 * held nodes, copies the state's entries into m_titleLabel, m_backgroundSprite and m_currentTitle,
 * then places and shows them. Touch down flips between normal and selected and reports it. Cancel
 * undoes that flip using m_selectedBeforeTouch, which the touch down records. Initialisation must
 * run before any layout, since m_layoutReady gates it and the tables are created there.
 */
#include "extensions/GUI/CCControlExtension/CCControlCheckButton.h"

#include "extensions/GUI/CCControlExtension/CCControlUtils.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCHeldObject.h"
#include "kite/label_nodes/CCLabelBMFont.h"
#include "kite/label_nodes/CCLabelTTF.h"
#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSprite.h"
#include "kite/sprite_nodes/CCSpriteUI.h"

namespace kite {
namespace extension {

namespace {

const ccColor3B kWhite = {255, 255, 255};
const char* const kDefaultFont = "Helvetica";
const float kDefaultFontSize = 12;
// Labels over the box, the mark over both.
const int kLabelZ = 1;
const int kMarkZ = 2;

bool IsKnownState(unsigned int state) {
    return state == CCControlStateNormal || state == CCControlStateHighlighted || state == CCControlStateDisabled ||
           state == CCControlStateSelected;
}

// Returns true when the state was refused, so each setter can return straight away on a true
// result.
bool RefuseUnknownState(unsigned int state, const char* what) {
    if (IsKnownState(state)) return false;
    CCLog(kLogError, "CCControlCheckButton::%s: %u is no control state; nothing changed", what, state);
    return true;
}

// The state's entry, else the normal state's; null when neither.
CCObject* EntryOrNormal(CCDictionary* table, unsigned int state) {
    if (!table) return nullptr;
    // An unknown state skips its own lookup and goes straight to the normal entry. For example, 16
    // reads the entry under key 1.
    CCObject* entry = IsKnownState(state) ? table->objectForKey(static_cast<int>(state)) : nullptr;
    return entry ? entry : table->objectForKey(static_cast<int>(CCControlStateNormal));
}

void HideIf(CCNode* node) {
    if (node) node->setVisible(false);
}

}  // namespace

const char* const CCControlCheckButton::TypeName = "CCControlCheckButton";

CCControlCheckButton::CCControlCheckButton() { m_pszTypeName = TypeName; }

// Releases every object held through CCHoldObject; the mark, box and labels are also children, and
// the node tree holds those references separately.
CCControlCheckButton::~CCControlCheckButton() {
    if (m_backgroundSpriteDispatchTable) m_backgroundSpriteDispatchTable->release();
    if (m_titleLabelDispatchTable) m_titleLabelDispatchTable->release();
    if (m_titleColorDispatchTable) m_titleColorDispatchTable->release();
    if (m_titleDispatchTable) m_titleDispatchTable->release();
    if (m_backgroundSprite) m_backgroundSprite->release();
    if (m_selectedSprite) m_selectedSprite->release();
    if (m_titleLabel) m_titleLabel->release();
    if (m_currentTitle) m_currentTitle->release();
}

CCControlCheckButton* CCControlCheckButton::create() {
    CCControlCheckButton* button = new CCControlCheckButton();
    // A failed init deletes the button directly, since it has not been autoreleased yet.
    if (!button->init()) {
        delete button;
        return nullptr;
    }
    button->autorelease();
    return button;
}

CCControlCheckButton* CCControlCheckButton::create(CCNode* label, CCSprite* backgroundSprite,
                                                   CCSprite* selectedSprite) {
    CCControlCheckButton* button = new CCControlCheckButton();
    button->initWithLabelAndBackgroundSprite(label, backgroundSprite, selectedSprite);
    button->autorelease();
    return button;
}

bool CCControlCheckButton::init() {
    return initWithLabelAndBackgroundSprite(CCLabelTTF::create("", kDefaultFont, kDefaultFontSize, 0),
                                            CCSprite::create(), CCSprite::create());
}

bool CCControlCheckButton::initWithLabelAndBackgroundSprite(CCNode* node, CCSprite* backgroundSprite,
                                                            CCSprite* selectedSprite) {
    if (!CCControl::init()) return false;
    CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(node);
    CCRGBAProtocol* rgbaLabel = dynamic_cast<CCRGBAProtocol*>(node);
    KITE_ASSERT(node != NULL, "Label must not be nil.");
    KITE_ASSERT(backgroundSprite != NULL, "Background sprite must not be nil.");
    KITE_ASSERT(selectedSprite != NULL, "SelectedSprite sprite must not be nil.");
    KITE_ASSERT(label != NULL || rgbaLabel!=NULL || backgroundSprite != NULL || selectedSprite != NULL, "");

    // Set before the tables and parts exist, so the per-state setters below can already lay out
    // when they touch the current state. The final needsLayout covers the case where none of them
    // did.
    m_layoutReady = true;
    setTouchEnabled(true);
    setTitleDispatchTable(CCDictionary::create());
    setTitleColorDispatchTable(CCDictionary::create());
    setTitleLabelDispatchTable(CCDictionary::create());
    setBackgroundSpriteDispatchTable(CCDictionary::create());
    // Clears any title left by an earlier initialisation of the same object.
    CCHoldObject(m_currentTitle, static_cast<CCString*>(nullptr));

    ignoreAnchorPointForPosition(true);
    setAnchorPoint(CCPoint(0, 0));

    // These two only hold the nodes; they become children through the per-state setters further
    // down.
    setTitleLabel(node);
    setBackgroundSprite(backgroundSprite);
    // The mark is in no table. It is a single child shared by all states, and layout shows it only
    // in the selected state.
    AdoptSelectedSprite(selectedSprite);

    setColor(kWhite);
    setOpacity(255);
    setOpacityModifyRGB(true);

    // A label without text or colour leaves the normal title empty and its
    // colour white (the getters' defaults).
    if (label) setTitleForState(CCString::create(label->getString() ? label->getString() : ""), CCControlStateNormal);
    if (rgbaLabel) setTitleColorForState(rgbaLabel->getColor(), CCControlStateNormal);
    if (node) setTitleLabelForState(node, CCControlStateNormal);
    if (backgroundSprite) setBackgroundSpriteForState(backgroundSprite, CCControlStateNormal);

    needsLayout();
    return true;
}

void CCControlCheckButton::AdoptSelectedSprite(CCSprite* mark) {
    setSelectedSprite(mark);
    if (!mark) return;
    mark->setAnchorPoint(CCPoint(0.5f, 0.5f));
    mark->setPosition(CCPoint(0, 0));
    mark->setVisible(false);
    addChild(mark, kMarkZ);
}

// ------------------------------------------------------------ held objects

void CCControlCheckButton::setTitleLabel(CCNode* label) { CCHoldObject(m_titleLabel, label); }
void CCControlCheckButton::setBackgroundSprite(CCSprite* sprite) { CCHoldObject(m_backgroundSprite, sprite); }
void CCControlCheckButton::setSelectedSprite(CCSprite* sprite) { CCHoldObject(m_selectedSprite, sprite); }
void CCControlCheckButton::setTitleDispatchTable(CCDictionary* table) { CCHoldObject(m_titleDispatchTable, table); }
void CCControlCheckButton::setTitleColorDispatchTable(CCDictionary* table) {
    CCHoldObject(m_titleColorDispatchTable, table);
}
void CCControlCheckButton::setTitleLabelDispatchTable(CCDictionary* table) {
    CCHoldObject(m_titleLabelDispatchTable, table);
}
void CCControlCheckButton::setBackgroundSpriteDispatchTable(CCDictionary* table) {
    CCHoldObject(m_backgroundSpriteDispatchTable, table);
}

void CCControlCheckButton::setTextInterval(int interval) {
    if (interval == m_textInterval) return;
    m_textInterval = interval;
    needsLayout();
}

// ------------------------------------------------------------ per state

CCString* CCControlCheckButton::getTitleForState(unsigned int state) {
    if (!m_titleDispatchTable) return CCString::create("");
    return static_cast<CCString*>(EntryOrNormal(m_titleDispatchTable, state));
}

void CCControlCheckButton::setTitleForState(CCString* title, unsigned int state) {
    if (RefuseUnknownState(state, "setTitleForState") || !m_titleDispatchTable) return;
    // Removing first means a null title just clears the state's entry, and the getter then falls
    // back to the normal title.
    m_titleDispatchTable->removeObjectForKey(static_cast<int>(state));
    if (title) m_titleDispatchTable->setObject(title, static_cast<int>(state));
    if (getState() == state) needsLayout();
}

ccColor3B CCControlCheckButton::getTitleColorForState(unsigned int state) {
    CCColor3bObject* colour = static_cast<CCColor3bObject*>(EntryOrNormal(m_titleColorDispatchTable, state));
    return colour ? colour->value : kWhite;
}

void CCControlCheckButton::setTitleColorForState(ccColor3B color, unsigned int state) {
    if (RefuseUnknownState(state, "setTitleColorForState") || !m_titleColorDispatchTable) return;
    // The dictionary retains the wrapper; the autorelease balances the new.
    CCColor3bObject* colour = new CCColor3bObject(color);
    colour->autorelease();
    m_titleColorDispatchTable->removeObjectForKey(static_cast<int>(state));
    m_titleColorDispatchTable->setObject(colour, static_cast<int>(state));
    if (getState() == state) needsLayout();
}

CCNode* CCControlCheckButton::getTitleLabelForState(unsigned int state) {
    return static_cast<CCNode*>(EntryOrNormal(m_titleLabelDispatchTable, state));
}

void CCControlCheckButton::setTitleLabelForState(CCNode* label, unsigned int state) {
    if (RefuseUnknownState(state, "setTitleLabelForState") || !m_titleLabelDispatchTable) return;
    const int key = static_cast<int>(state);
    // The retain keeps old valid between its removal from the table, which releases it, and the
    // removeChild call. When old is the incoming label, it stays a child and goes back into the
    // table below.
    if (CCNode* old = static_cast<CCNode*>(m_titleLabelDispatchTable->objectForKey(key))) {
        // The label may be this state's and another's: it stays a child
        // while another entry still shows it.
        old->retain();
        m_titleLabelDispatchTable->removeObjectForKey(key);
        if (old != label) removeChild(old, true);
        old->release();
    }
    if (label) {
        m_titleLabelDispatchTable->setObject(label, key);
        label->setVisible(false);
        label->setAnchorPoint(CCPoint(0, 0.5f));
        // The parent check stops a label shared by several states from being added as a child
        // twice.
        if (label->getParent() != this) addChild(label, kLabelZ);
    }
    if (getState() == state) needsLayout();
}

void CCControlCheckButton::setTitleTTFForState(const char* fontName, unsigned int state) {
    CCString* title = getTitleForState(state);
    // The new label takes the state's current title text, or the normal one through the getter's
    // fallback, and always the default size 12.
    setTitleLabelForState(CCLabelTTF::create(title ? title->getCString() : "", fontName ? fontName : kDefaultFont,
                                             kDefaultFontSize, 0),
                          state);
}

const char* CCControlCheckButton::getTitleTTFForState(unsigned int state) {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontName() : "";
}

void CCControlCheckButton::setTitleTTFSizeForState(float size, unsigned int state) {
    // A non-system-font label, or no label, is left unchanged.
    if (CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state))) label->setFontSize(size, true);
}

float CCControlCheckButton::getTitleTTFSizeForState(unsigned int state) {
    CCLabelTTF* label = dynamic_cast<CCLabelTTF*>(getTitleLabelForState(state));
    return label ? label->getFontSize() : 0;
}

void CCControlCheckButton::setTitleBMFontForState(const char* fntFile, unsigned int state) {
    CCString* title = getTitleForState(state);
    setTitleLabelForState(CCLabelBMFont::create(title ? title->getCString() : "", fntFile), state);
}

const char* CCControlCheckButton::getTitleBMFontForState(unsigned int state) {
    CCLabelBMFont* label = dynamic_cast<CCLabelBMFont*>(getTitleLabelForState(state));
    return label ? label->getFntFile() : "";
}

CCSprite* CCControlCheckButton::getBackgroundSpriteForState(unsigned int state) {
    return static_cast<CCSprite*>(EntryOrNormal(m_backgroundSpriteDispatchTable, state));
}

void CCControlCheckButton::setBackgroundSpriteForState(CCSprite* sprite, unsigned int state) {
    if (RefuseUnknownState(state, "setBackgroundSpriteForState") || !m_backgroundSpriteDispatchTable) return;
    const int key = static_cast<int>(state);
    // Same retain and compare as for labels. Boxes go in at the default z, below the labels and
    // the mark.
    if (CCSprite* old = static_cast<CCSprite*>(m_backgroundSpriteDispatchTable->objectForKey(key))) {
        old->retain();
        m_backgroundSpriteDispatchTable->removeObjectForKey(key);
        if (old != sprite) removeChild(old, true);
        old->release();
    }
    if (sprite) {
        m_backgroundSpriteDispatchTable->setObject(sprite, key);
        sprite->setVisible(false);
        sprite->setAnchorPoint(CCPoint(0.5f, 0.5f));
        if (sprite->getParent() != this) addChild(sprite);
    }
    if (getState() == state) needsLayout();
    // A box still waiting for its image lays the button out again when the
    // image arrives (at once when it is there). An interface sprite bound
    // to no image waits for nothing: a callback there would hold the button
    // for ever.
    if (CCSpriteUI* resSprite = dynamic_cast<CCSpriteUI*>(sprite)) {
        if (resSprite->IsResOk() || !resSprite->getResName().empty())
            resSprite->registerUserCallback(new CCControlResCallback(this));
    }
}

// ------------------------------------------------------------ state

GLubyte CCControlCheckButton::getOpacity() { return m_cOpacity; }

void CCControlCheckButton::setOpacity(GLubyte opacity) {
    CCControl::setOpacity(opacity);
    if (!m_backgroundSpriteDispatchTable) return;
    // The static_cast assumes every entry in this table is a sprite, which
    // setBackgroundSpriteForState ensures.
    for (CCDictElement* element : *m_backgroundSpriteDispatchTable)
        static_cast<CCSprite*>(element->getObject())->setOpacity(opacity);
}

void CCControlCheckButton::setEnabled(bool enabled) {
    CCControl::setEnabled(enabled);
    // The base writes normal whatever the selection: a selected button
    // enabled again would show unselected while it says it is selected.
    if (enabled && m_bSelected) {
        m_eState = CCControlStateSelected;
        needsLayout();
    }
}

void CCControlCheckButton::setSelected(bool selected) {
    if (isSelected() == selected) return;
    // The state is written before the base call, so the layout it triggers already sees 8 or 1.
    m_eState = selected ? CCControlStateSelected : CCControlStateNormal;
    CCControl::setSelected(selected);
}

void CCControlCheckButton::setHighlighted(bool highlighted) { CCControl::setHighlighted(highlighted); }

// ------------------------------------------------------------ layout

void CCControlCheckButton::needsLayout() {
    if (!m_layoutReady) return;
    // Hiding all three first matters when states use different nodes. Going from selected, with
    // its own label, back to normal hides the selected label, and only the normal one is shown
    // again below.
    HideIf(m_titleLabel);
    HideIf(m_backgroundSprite);
    HideIf(m_selectedSprite);

    const unsigned int state = getState();
    // May hold null when neither the state nor normal has a title; the label then keeps whatever
    // text it had.
    CCHoldObject(m_currentTitle, getTitleForState(state));
    m_currentTitleColor = getTitleColorForState(state);

    setTitleLabel(getTitleLabelForState(state));
    if (CCLabelProtocol* label = dynamic_cast<CCLabelProtocol*>(m_titleLabel)) {
        if (m_currentTitle) label->setString(m_currentTitle->getCString());
    }
    if (CCRGBAProtocol* rgba = dynamic_cast<CCRGBAProtocol*>(m_titleLabel)) rgba->setColor(m_currentTitleColor);
    // A system-font label renders lazily: its box would still be the old
    // text's until it is drawn.
    if (CCLabelTTF* ttf = dynamic_cast<CCLabelTTF*>(m_titleLabel)) ttf->initTexture();

    // Replaces the held box with the current state's; the previous one was hidden above.
    setBackgroundSprite(getBackgroundSpriteForState(state));

    // Both boxes before anything moves: the size follows one layout behind.
    const CCRect labelBox = m_titleLabel ? m_titleLabel->boundingBox() : CCRect();
    const CCRect boxBox = m_backgroundSprite ? m_backgroundSprite->boundingBox() : CCRect();
    const CCSize boxSize = boxBox.size;

    if (m_backgroundSprite) {
        // With the box anchored at its centre, a 40×30 box sits at (20, 15), filling the area from
        // the button's origin.
        m_backgroundSprite->setPosition(CCPoint(boxSize.width / 2, boxSize.height / 2));
        m_backgroundSprite->setVisible(true);
    }
    if (m_titleLabel) {
        // With anchor (0, 0.5), the same 40×30 box and an interval of 2 put the label's left edge
        // at x 42, vertically centred at y 15.
        m_titleLabel->setPosition(CCPoint(boxSize.width + m_textInterval, boxSize.height / 2));
        m_titleLabel->setVisible(true);
    }
    if (state == CCControlStateSelected && m_selectedSprite) {
        m_selectedSprite->setPosition(CCPoint(boxSize.width / 2, boxSize.height / 2));
        m_selectedSprite->setVisible(true);
    }
    // The union starts at the origin when both boxes were already in place. For example, a 40×30
    // box and a 50×20 label starting at x 42 give 92×30.
    setContentSize(CCControlUtils::CCRectUnion(labelBox, boxBox).size);
}

// ------------------------------------------------------------ touches

bool CCControlCheckButton::ccTouchBegan(CCTouch* touch, CCEvent*) {
    // Returning false leaves the touch to other handlers; a hit on a hidden or disabled button, or
    // outside it, is not taken.
    if (!isTouchInside(touch) || !isEnabled() || !isVisible() || !hasVisibleParents()) return false;
    m_selectedBeforeTouch = isSelected();
    // The state decides, not the flag.
    if (getState() == CCControlStateSelected) {
        // Example: state 8 with the flag still true becomes state 1. setSelected(false) then sees
        // the flag differ, writes 1 again, clears the flag and lays out. If the flag already
        // agreed, setSelected would return early with no layout.
        m_eState = CCControlStateNormal;
        setSelected(false);
    } else {
        m_eState = CCControlStateSelected;
        setSelected(true);
    }
    // Sent on touch down, so handlers see the new selection before the finger lifts.
    sendActionsForControlEvents(CCControlEventValueChanged, touch);
    return true;
}

void CCControlCheckButton::ccTouchMoved(CCTouch*, CCEvent*) {}

void CCControlCheckButton::ccTouchEnded(CCTouch*, CCEvent*) {}

void CCControlCheckButton::ccTouchCancelled(CCTouch* touch, CCEvent*) {
    // The touch down already told the handlers of its flip: a cancel takes
    // the flip back and says so, so nobody believes in a selection that
    // was undone.
    retain();
    // Nothing is undone when the selection already matches the one before the touch; only the
    // cancel event is sent.
    if (isSelected() != m_selectedBeforeTouch) {
        m_eState = m_selectedBeforeTouch ? CCControlStateSelected : CCControlStateNormal;
        setSelected(m_selectedBeforeTouch);
        sendActionsForControlEvents(CCControlEventValueChanged, touch);
    }
    sendActionsForControlEvents(CCControlEventTouchCancel, touch);
    release();
}

// ------------------------------------------------------------ clone

CCObject* CCControlCheckButton::clone(CCObject* into) {
    // A non-null into that is not a check button still gets the control's copy; only a failed
    // create yields null.
    CCControlCheckButton* copy = into ? dynamic_cast<CCControlCheckButton*>(into) : create();
    if (!copy) {
        if (into) return CCControl::clone(into);
        CCLog(kLogError, "CCControlCheckButton::clone: cannot make a button");
        return nullptr;
    }
    CCControl::clone(copy);
    for (unsigned int state : {CCControlStateNormal, CCControlStateHighlighted, CCControlStateDisabled,
                               CCControlStateSelected}) {
        // Each state's entry is read through the fallbacks, so the copy stores one separate clone
        // per state. A label shared by several states becomes several labels.
        if (CCSprite* box = getBackgroundSpriteForState(state))
            copy->setBackgroundSpriteForState(dynamic_cast<CCSprite*>(box->clone(nullptr)), state);
        if (CCNode* label = getTitleLabelForState(state))
            copy->setTitleLabelForState(dynamic_cast<CCNode*>(label->clone(nullptr)), state);
        // The getters fall back to normal, so a title set only for normal is stored under all four
        // states in the copy. Likewise white is stored for any state without a colour.
        copy->setTitleForState(getTitleForState(state), state);
        copy->setTitleColorForState(getTitleColorForState(state), state);
    }
    if (m_backgroundSprite) copy->setBackgroundSprite(dynamic_cast<CCSprite*>(m_backgroundSprite->clone(nullptr)));
    if (m_selectedSprite) {
        CCSprite* oldMark = copy->m_selectedSprite;
        // Removes the mark that create() gave the copy, so only the cloned mark remains a child.
        if (oldMark && oldMark->getParent() == copy) copy->removeChild(oldMark, true);
        copy->AdoptSelectedSprite(dynamic_cast<CCSprite*>(m_selectedSprite->clone(nullptr)));
    }
    return copy;
}

}  // namespace extension
}  // namespace kite
