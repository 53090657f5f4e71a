#include "kite/platform/CCEGLViewProtocol.h"

#include <GLES2/gl2.h>

#include <cmath>
#include <cstring>

#include "kite/CCDirector.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCInteger.h"
#include "kite/cocoa/CCSet.h"
#include "kite/platform/CCCommon.h"
#include "kite/support/NumberCast.h"
#include "kite/touch_dispatcher/CCTouch.h"
#include "kite/touch_dispatcher/CCTouchDispatcher.h"

namespace kite {

namespace {

// The touch table. A slot holds the one creation reference of its touch; the
// dictionary maps a platform touch id to a CCInteger holding the slot, and
// holds the only reference to it.
const int kMaxTouches = 5;
CCTouch* s_pTouches[kMaxTouches] = {};
unsigned int s_indexBitsUsed = 0;

CCDictionary& TouchesIntegerDict() {
    static CCDictionary s_TouchesIntergerDict;
    return s_TouchesIntergerDict;
}

// The lowest free slot, now marked used; -1 when all five are taken.
int getUnUsedIndex() {
    for (int i = 0; i < kMaxTouches; ++i) {
        if (!(s_indexBitsUsed & (1u << i))) {
            s_indexBitsUsed |= 1u << i;
            return i;
        }
    }
    return -1;
}

void removeUsedIndexBit(int index) {
    if (index < 0 || index >= kMaxTouches) return;
    s_indexBitsUsed &= ~(1u << index);
}

// The slot of a known platform id, or -1.
int SlotOf(int id) {
    CCInteger* slot = static_cast<CCInteger*>(TouchesIntegerDict().objectForKey(id));
    return slot ? slot->getValue() : -1;
}

}  // namespace

CCEGLViewProtocol::CCEGLViewProtocol()
    : m_pDelegate(nullptr),
      m_obScreenSize(0, 0),
      m_obDesignResolutionSize(0, 0),
      m_obViewPortRect(0, 0, 0, 0),
      m_fScaleX(1.0f),
      m_fScaleY(1.0f),
      m_eResolutionPolicy(kResolutionUnKnown) {
    std::memset(m_szViewName, 0, sizeof(m_szViewName));
}

CCEGLViewProtocol::~CCEGLViewProtocol() {}

const CCSize& CCEGLViewProtocol::getFrameSize() const { return m_obScreenSize; }

void CCEGLViewProtocol::setFrameSize(float width, float height) {
    m_obScreenSize = CCSizeMake(width, height);
    m_obDesignResolutionSize = CCSizeMake(width, height);
}

CCSize CCEGLViewProtocol::getVisibleSize() const {
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return CCSizeMake(m_obScreenSize.width / m_fScaleX, m_obScreenSize.height / m_fScaleY);
    return m_obDesignResolutionSize;
}

CCPoint CCEGLViewProtocol::getVisibleOrigin() const {
    if (m_eResolutionPolicy == kResolutionNoBorder)
        return CCPointMake((m_obDesignResolutionSize.width - m_obScreenSize.width / m_fScaleX) / 2,
                           (m_obDesignResolutionSize.height - m_obScreenSize.height / m_fScaleY) / 2);
    return CCPointMake(0, 0);
}

void CCEGLViewProtocol::setDesignResolutionSize(float width, float height, ResolutionPolicy resolutionPolicy) {
    KITE_ASSERT(resolutionPolicy != kResolutionUnKnown, "should set resolutionPolicy");
    if (width == 0.0f || height == 0.0f) return;
    // The window size becomes whole pixel counts all over the engine (render
    // textures, grids, transitions): not a number, an infinity or a size past
    // what a float counts in whole numbers is refused as a zero one is.
    const float kLargest = 16777216.0f;
    if (!(std::fabs(width) <= kLargest) || !(std::fabs(height) <= kLargest)) {
        CCLog(kLogError, "setDesignResolutionSize: refused the size %g x %g", static_cast<double>(width),
              static_cast<double>(height));
        return;
    }

    m_obDesignResolutionSize = CCSizeMake(width, height);
    m_fScaleX = m_obScreenSize.width / m_obDesignResolutionSize.width;
    m_fScaleY = m_obScreenSize.height / m_obDesignResolutionSize.height;
    if (resolutionPolicy == kResolutionNoBorder)
        m_fScaleX = m_fScaleY = m_fScaleX > m_fScaleY ? m_fScaleX : m_fScaleY;
    else if (resolutionPolicy == kResolutionShowAll)
        m_fScaleX = m_fScaleY = m_fScaleX < m_fScaleY ? m_fScaleX : m_fScaleY;

    // The product is single precision, so 1136.0001 must come out as 1136:
    // the small bias keeps float noise from adding a pixel column.
    const float productW = m_obDesignResolutionSize.width * m_fScaleX - 0.0001f;
    const float productH = m_obDesignResolutionSize.height * m_fScaleY - 0.0001f;
    const float viewPortW = static_cast<float>(std::ceil(static_cast<double>(productW)));
    const float viewPortH = static_cast<float>(std::ceil(static_cast<double>(productH)));
    m_obViewPortRect.setRect((m_obScreenSize.width - viewPortW) / 2, (m_obScreenSize.height - viewPortH) / 2,
                             viewPortW, viewPortH);
    m_eResolutionPolicy = resolutionPolicy;

    CCDirector* director = CCDirector::sharedDirector();
    director->m_obWinSizeInPoints = m_obDesignResolutionSize;
    director->createStatsLabel();
    director->setGLDefaultValues();
}

const CCSize& CCEGLViewProtocol::getDesignResolutionSize() const { return m_obDesignResolutionSize; }

void CCEGLViewProtocol::setTouchDelegate(EGLTouchDelegate* pDelegate) { m_pDelegate = pDelegate; }

// Boxes in points come from scripts and layouts: each pixel value saturates
// at the ends of an int (NaN gives 0), so a box far off the screen stays a
// box far off the screen instead of an undefined conversion.
void CCEGLViewProtocol::setViewPortInPoints(float x, float y, float w, float h) {
    glViewport(SaturatingInt(x * m_fScaleX + m_obViewPortRect.origin.x),
               SaturatingInt(y * m_fScaleY + m_obViewPortRect.origin.y), SaturatingInt(w * m_fScaleX),
               SaturatingInt(h * m_fScaleY));
}

void CCEGLViewProtocol::setScissorInPoints(float x, float y, float w, float h) {
    glScissor(SaturatingInt(x * m_fScaleX + m_obViewPortRect.origin.x),
              SaturatingInt(y * m_fScaleY + m_obViewPortRect.origin.y), SaturatingInt(w * m_fScaleX),
              SaturatingInt(h * m_fScaleY));
}

bool CCEGLViewProtocol::isScissorEnabled() { return glIsEnabled(GL_SCISSOR_TEST) != GL_FALSE; }

CCRect CCEGLViewProtocol::getScissorRect() {
    GLfloat params[4] = {0, 0, 0, 0};
    glGetFloatv(GL_SCISSOR_BOX, params);
    return CCRectMake((params[0] - m_obViewPortRect.origin.x) / m_fScaleX,
                      (params[1] - m_obViewPortRect.origin.y) / m_fScaleY, params[2] / m_fScaleX,
                      params[3] / m_fScaleY);
}

void CCEGLViewProtocol::setViewName(const char* pszViewName) {
    if (!pszViewName || !pszViewName[0]) return;
    std::strncpy(m_szViewName, pszViewName, sizeof(m_szViewName) - 1);
    m_szViewName[sizeof(m_szViewName) - 1] = '\0';
}

// Touches that come before the director attached the view have nobody to
// go to; they are dropped whole, taking no slot, so that a later end for
// the same finger finds nothing to free.
void CCEGLViewProtocol::handleTouchesBegin(int num, int ids[], float xs[], float ys[]) {
    if (!m_pDelegate) return;
    CCSet* set = new CCSet();
    for (int i = 0; i < num; ++i) {
        const int id = ids[i];
        if (TouchesIntegerDict().objectForKey(id)) continue;  // that finger is already down
        const int slot = getUnUsedIndex();
        if (slot == -1) continue;  // a sixth finger is not tracked
        CCTouch* touch = s_pTouches[slot] = new CCTouch();
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        CCInteger* boxed = new CCInteger(slot);
        TouchesIntegerDict().setObject(boxed, id);
        boxed->release();
        set->addObject(touch);
    }
    if (set->count() > 0) m_pDelegate->touchesBegan(set, nullptr);
    set->release();
}

void CCEGLViewProtocol::handleTouchesMove(int num, int ids[], float xs[], float ys[]) {
    if (!m_pDelegate) return;
    CCSet* set = new CCSet();
    bool deliver = true;
    for (int i = 0; i < num; ++i) {
        const int slot = SlotOf(ids[i]);
        if (slot == -1) continue;
        CCTouch* touch = s_pTouches[slot];
        if (!touch) {
            // A known id without its touch: the table is off, nothing goes out.
            deliver = false;
            break;
        }
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        set->addObject(touch);
    }
    if (deliver && set->count() > 0) m_pDelegate->touchesMoved(set, nullptr);
    set->release();
}

void CCEGLViewProtocol::getSetOfTouchesEndOrCancel(CCSet& set, int num, int ids[], float xs[], float ys[]) {
    for (int i = 0; i < num; ++i) {
        const int id = ids[i];
        const int slot = SlotOf(id);
        if (slot == -1) continue;
        CCTouch* touch = s_pTouches[slot];
        if (!touch) return;  // keeps what was collected so far
        touch->setTouchInfo(slot, (xs[i] - m_obViewPortRect.origin.x) / m_fScaleX,
                            (ys[i] - m_obViewPortRect.origin.y) / m_fScaleY);
        // The set's reference keeps the touch alive through the delegate's
        // call; the slot lets go of it now.
        set.addObject(touch);
        touch->release();
        s_pTouches[slot] = nullptr;
        removeUsedIndexBit(slot);
        TouchesIntegerDict().removeObjectForKey(id);
    }
}

void CCEGLViewProtocol::handleTouchesEnd(int num, int ids[], float xs[], float ys[]) {
    if (!m_pDelegate) return;
    CCSet* set = new CCSet();
    getSetOfTouchesEndOrCancel(*set, num, ids, xs, ys);
    m_pDelegate->touchesEnded(set, nullptr);
    set->release();
}

void CCEGLViewProtocol::handleTouchesCancel(int num, int ids[], float xs[], float ys[]) {
    if (!m_pDelegate) return;
    CCSet* set = new CCSet();
    getSetOfTouchesEndOrCancel(*set, num, ids, xs, ys);
    m_pDelegate->touchesCancelled(set, nullptr);
    set->release();
}

}  // namespace kite
