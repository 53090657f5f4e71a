/*
 * Implements reference-counted animation frames and the animations that list them. Each
 * CCAnimationFrame retains its sprite frame and optional user dictionary. A CCAnimation retains an
 * array of such entries and keeps a running total of their delay units, which getDuration
 * multiplies by the seconds per unit. The create factories allocate, initialise and autorelease.
 * initWithSpriteFrames wraps each sprite frame in a one-unit entry, while initWithAnimationFrames
 * takes ready-made entries and sums their units; copyWithZone also goes through it.
 */
#include "kite/sprite_nodes/CCAnimation.h"

#include "kite/platform/CCCommon.h"
#include "kite/sprite_nodes/CCSpriteFrame.h"
#include "kite/textures/CCTexture2D.h"
#include "kite/textures/CCTextureCache.h"

namespace kite {

// Drops the references taken by the setters; either pointer may be null.
CCAnimationFrame::~CCAnimationFrame() {
    if (m_pSpriteFrame) m_pSpriteFrame->release();
    if (m_pUserInfo) m_pUserInfo->release();
}

// The setters retain their arguments, so autoreleased objects passed in stay alive; always returns
// true.
bool CCAnimationFrame::initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo) {
    setSpriteFrame(spriteFrame);
    setDelayUnits(delayUnits);
    setUserInfo(userInfo);
    return true;
}

// Returning on the same object avoids releasing, and possibly freeing, the frame that is about to
// be stored.
void CCAnimationFrame::setSpriteFrame(CCSpriteFrame* frame) {
    if (frame == m_pSpriteFrame) return;
    if (frame) frame->retain();
    if (m_pSpriteFrame) m_pSpriteFrame->release();
    m_pSpriteFrame = frame;
}

void CCAnimationFrame::setUserInfo(CCDictionary* info) {
    if (info == m_pUserInfo) return;
    if (info) info->retain();
    if (m_pUserInfo) m_pUserInfo->release();
    m_pUserInfo = info;
}

// The sprite frame and user dictionary are copied through their own copyWithZone and autoreleased,
// so once initWithSpriteFrame retains them the copy is their only lasting owner; delay units are
// copied by value.
CCObject* CCAnimationFrame::copyWithZone(CCZone* zone) {
    CCAnimationFrame* target = nullptr;
    // A zone with a copy target has that object reinitialised in place instead of a new one being
    // allocated.
    if (zone && zone->m_pCopyTarget) {
        target = static_cast<CCAnimationFrame*>(zone->m_pCopyTarget);
    } else {
        target = new CCAnimationFrame();
    }
    CCSpriteFrame* frameCopy = nullptr;
    if (m_pSpriteFrame) {
        frameCopy = static_cast<CCSpriteFrame*>(m_pSpriteFrame->copyWithZone(nullptr));
        frameCopy->autorelease();
    }
    CCDictionary* infoCopy = nullptr;
    if (m_pUserInfo) {
        infoCopy = static_cast<CCDictionary*>(m_pUserInfo->copyWithZone(nullptr));
        if (infoCopy) infoCopy->autorelease();
    }
    target->initWithSpriteFrame(frameCopy, m_fDelayUnits, infoCopy);
    return target;
}

CCAnimation::~CCAnimation() {
    if (m_pFrames) m_pFrames->release();
}

CCAnimation* CCAnimation::create() {
    CCAnimation* animation = new CCAnimation();
    animation->init();
    animation->autorelease();
    return animation;
}

CCAnimation* CCAnimation::createWithSpriteFrames(CCArray* spriteFrames, float delay) {
    CCAnimation* animation = new CCAnimation();
    animation->initWithSpriteFrames(spriteFrames, delay);
    animation->autorelease();
    return animation;
}

CCAnimation* CCAnimation::create(CCArray* animationFrames, float delayPerUnit, unsigned int loops) {
    CCAnimation* animation = new CCAnimation();
    animation->initWithAnimationFrames(animationFrames, delayPerUnit, loops);
    animation->autorelease();
    return animation;
}

bool CCAnimation::init() { return initWithSpriteFrames(nullptr, 0.0f); }

// Loops are reset to 1, but the total delay units are not reset. Each kept sprite frame adds one
// unit. Example: three entries, one of which is not a sprite frame, give two entries and two more
// units; at a delay of 0.1 on a fresh animation the duration is 0.2 s.
bool CCAnimation::initWithSpriteFrames(CCArray* spriteFrames, float delay) {
    m_uLoops = 1;
    m_fDelayPerUnit = delay;
    setFrames(CCArray::create());
    for (unsigned int i = 0; spriteFrames && i < spriteFrames->count(); ++i) {
        CCSpriteFrame* frame = dynamic_cast<CCSpriteFrame*>(spriteFrames->objectAtIndex(i));
        if (!frame) {
            CCLog(kLogError, "CCAnimation: entry %u of the sprite frames is not a sprite frame", i);
            continue;
        }
        CCAnimationFrame* entry = new CCAnimationFrame();
        entry->initWithSpriteFrame(frame, 1, nullptr);
        m_pFrames->addObject(entry);
        // The array's retain now keeps the entry; this release balances new.
        entry->release();
        m_fTotalDelayUnits++;
    }
    return true;
}

// Entries that are not CCAnimationFrame stay in the list but add no units. Example: units 1, 2 and
// 0.5 sum to 3.5; at 0.1 s per unit the duration is 0.35 s.
bool CCAnimation::initWithAnimationFrames(CCArray* animationFrames, float delayPerUnit, unsigned int loops) {
    m_fDelayPerUnit = delayPerUnit;
    m_uLoops = loops;
    // A list of its own holding the same frame objects (createWithArray
    // would copy the frames).
    CCArray* frames = new CCArray();
    // A null list leaves the new array empty.
    if (animationFrames) frames->initWithArray(animationFrames);
    setFrames(frames);
    // setFrames retained the array, so this drops the reference from new.
    frames->release();
    for (unsigned int i = 0; i < m_pFrames->count(); ++i) {
        CCAnimationFrame* frame = dynamic_cast<CCAnimationFrame*>(m_pFrames->objectAtIndex(i));
        if (frame) m_fTotalDelayUnits += frame->getDelayUnits();
    }
    return true;
}

void CCAnimation::setFrames(CCArray* frames) {
    if (frames == m_pFrames) return;
    if (frames) frames->retain();
    if (m_pFrames) m_pFrames->release();
    m_pFrames = frames;
}

// Creates the list if the animation was never initialised. Each call adds one unit to the total.
void CCAnimation::addSpriteFrame(CCSpriteFrame* frame) {
    if (!m_pFrames) setFrames(CCArray::create());
    CCAnimationFrame* entry = new CCAnimationFrame();
    entry->initWithSpriteFrame(frame, 1, nullptr);
    m_pFrames->addObject(entry);
    entry->release();
    m_fTotalDelayUnits++;
}

// The frame covers the texture's whole content size from the origin.
void CCAnimation::addSpriteFrameWithFileName(const char* fileName) {
    CCTexture2D* texture = CCTextureCache::sharedTextureCache()->addImage(fileName);
    if (!texture) {
        CCLog(kLogError, "CCAnimation: no texture for %s", fileName ? fileName : "(null)");
        return;
    }
    const CCSize size = texture->getContentSize();
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, CCRect(0, 0, size.width, size.height)));
}

void CCAnimation::addSpriteFrameWithTexture(CCTexture2D* texture, const CCRect& rect) {
    addSpriteFrame(CCSpriteFrame::createWithTexture(texture, rect));
}

CCAnimationFrame* CCAnimation::getAnimFrameByIndex(unsigned int index) {
    if (!m_pFrames || index >= m_pFrames->count()) return nullptr;
    // The dynamic_cast also yields null for an entry of another type.
    return dynamic_cast<CCAnimationFrame*>(m_pFrames->objectAtIndex(index));
}

CCObject* CCAnimation::copyWithZone(CCZone* zone) {
    CCAnimation* target = nullptr;
    if (zone && zone->m_pCopyTarget) {
        target = static_cast<CCAnimation*>(zone->m_pCopyTarget);
    } else {
        target = new CCAnimation();
    }
    // Copies loops and delay per unit into the target; the target's frame list holds the same
    // entry objects as this one.
    target->initWithAnimationFrames(m_pFrames, m_fDelayPerUnit, m_uLoops);
    target->setRestoreOriginalFrame(m_bRestoreOriginalFrame);
    return target;
}

}  // namespace kite
