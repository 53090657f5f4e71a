// CCAnimation: an ordered list of animation frames, each a sprite frame shown
// for a number of delay units, with the length of one unit in seconds, a loop
// count, a loop type and whether the player restores the sprite's first frame
// at the end. CCAnimationFrame is one entry, with an optional dictionary of
// user information that the player posts when the frame shows.
//
// initWithAnimationFrames adds to the total delay units without clearing it,
// so an animation set up twice keeps its earlier total. A copy shares the
// frame objects and keeps the copy target's own loop type.
//
// Main thread only.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "kite/cocoa/CCArray.h"
#include "kite/cocoa/CCDictionary.h"
#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/CCObject.h"

namespace kite {

class CCSpriteFrame;
class CCTexture2D;

enum FrameLoopType {
    kFrameLoopCyclic = 0,      // the index wraps to the first frame
    kFrameLoopOnce = 1,        // ends after the last frame
    kFrameLoopOnceHold = 2,    // stops at the last frame
};

class CCAnimationFrame : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCAnimationFrame() = default;
    ~CCAnimationFrame() override;

    bool initWithSpriteFrame(CCSpriteFrame* spriteFrame, float delayUnits, CCDictionary* userInfo);
    // Into the zone's object when given, else a new frame; not autoreleased.
    CCObject* copyWithZone(CCZone* zone) override;

    virtual CCSpriteFrame* getSpriteFrame() { return m_pSpriteFrame; }
    virtual void setSpriteFrame(CCSpriteFrame* frame);
    virtual float getDelayUnits() { return m_fDelayUnits; }
    virtual void setDelayUnits(float units) { m_fDelayUnits = units; }
    virtual CCDictionary* getUserInfo() { return m_pUserInfo; }
    virtual void setUserInfo(CCDictionary* info);

private:
    CCSpriteFrame* m_pSpriteFrame = nullptr;
    float m_fDelayUnits = 0;
    CCDictionary* m_pUserInfo = nullptr;
};

class CCAnimation : public CCObject {
public:
    KITE_MEM_POOL_DECLARE();

    CCAnimation() = default;
    ~CCAnimation() override;

    // Autoreleased.
    static CCAnimation* create();
    static CCAnimation* animation() { return create(); }
    static CCAnimation* createWithSpriteFrames(CCArray* spriteFrames, float delay = 0.0f);
    static CCAnimation* animationWithSpriteFrames(CCArray* spriteFrames, float delay = 0.0f) {
        return createWithSpriteFrames(spriteFrames, delay);
    }
    static CCAnimation* create(CCArray* animationFrames, float delayPerUnit, unsigned int loops);
    static CCAnimation* animationWithAnimationFrames(CCArray* animationFrames, float delayPerUnit,
                                                     unsigned int loops) {
        return create(animationFrames, delayPerUnit, loops);
    }

    bool init();
    bool initWithSpriteFrames(CCArray* spriteFrames, float delay);
    bool initWithAnimationFrames(CCArray* animationFrames, float delayPerUnit, unsigned int loops);

    void addSpriteFrame(CCSpriteFrame* frame);
    // The whole texture of an image file, through the texture cache; nothing
    // (logged) when the file gives no texture.
    void addSpriteFrameWithFileName(const char* fileName);
    void addSpriteFrameWithTexture(CCTexture2D* texture, const CCRect& rect);

    // Into the zone's object when given, else a new animation; not
    // autoreleased.
    CCObject* copyWithZone(CCZone* zone) override;

    virtual float getTotalDelayUnits() { return m_fTotalDelayUnits; }
    virtual float getDelayPerUnit() { return m_fDelayPerUnit; }
    virtual void setDelayPerUnit(float delay) { m_fDelayPerUnit = delay; }
    // Seconds: total delay units x delay per unit.
    virtual float getDuration() { return m_fTotalDelayUnits * m_fDelayPerUnit; }
    virtual CCArray* getFrames() { return m_pFrames; }
    virtual void setFrames(CCArray* frames);
    virtual bool getRestoreOriginalFrame() { return m_bRestoreOriginalFrame; }
    virtual void setRestoreOriginalFrame(bool restore) { m_bRestoreOriginalFrame = restore; }
    virtual unsigned int getLoops() { return m_uLoops; }
    virtual void setLoops(unsigned int loops) { m_uLoops = loops; }
    virtual int getLoopType() { return m_eLoopType; }
    virtual void setLoopType(int type) { m_eLoopType = type; }

    // Null without frames or past the last one.
    CCAnimationFrame* getAnimFrameByIndex(unsigned int index);

private:
    float m_fTotalDelayUnits = 0;
    float m_fDelayPerUnit = 0;
    CCArray* m_pFrames = nullptr;
    bool m_bRestoreOriginalFrame = false;
    unsigned int m_uLoops = 0;
    int m_eLoopType = kFrameLoopCyclic;
};

}  // namespace kite
