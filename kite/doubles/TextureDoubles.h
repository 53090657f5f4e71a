// Stand-in doubles of the texture decoder, the texture, sprite-frame and
// animation caches and the csprite manager, until textures and sprites land.
// They record what the director does to them (see
// kite/support/StandInRecord.h); RegisterStandIns (StandIns.h) hands them to
// the director.
#pragma once

#include "kite/cocoa/CCObject.h"

namespace kite {

// mempool-roster: stand-in double
class TexDecoder : public CCObject {
public:
    TexDecoder();
    ~TexDecoder() override;
    bool Start();
    void Stop();
    void update(float dt) override;
};

// mempool-roster: stand-in double
class CCTextureCache : public CCObject {
public:
    static CCTextureCache* sharedTextureCache();
    static void purgeSharedTextureCache();
    void removeUnusedTextures();

private:
    CCTextureCache() {}
};

// mempool-roster: stand-in double
class CCSpriteFrameCache {
public:
    static void purgeSharedSpriteFrameCache();
};

// mempool-roster: stand-in double
class CCAnimationCache {
public:
    static void purgeSharedAnimationCache();
};

// mempool-roster: stand-in double
class CCResCspriteManager : public CCObject {
public:
    CCResCspriteManager();
    ~CCResCspriteManager() override;
    void update(float dt) override;
    // The one the director runs, null while none does.
    static CCResCspriteManager* sharedCCResCspriteManger();
    // The delayed-release memory threshold the application configures.
    void SetDelayMem(int mem);
    int GetDelayMem() const { return m_delayMem; }

private:
    int m_delayMem = 0;
};

}  // namespace kite
