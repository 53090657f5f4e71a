// The loader of "CCParticleSystemQuad" records: emitter mode, the
// variances, sizes, spins, speeds, radii, colours, blend function and
// texture. A particle count the quads' 16-bit indices cannot reach, or a
// negative one, is logged and skipped.
#pragma once

#include "enginesrc/common/memory/classmempool.h"
#include "extensions/CCBReader/CCNodeLoader.h"

namespace kite {
namespace extension {

class CCParticleSystemQuadLoader : public CCNodeLoader {
public:
    KITE_MEM_POOL_DECLARE();

    static CCParticleSystemQuadLoader* loader();
    CCNode* createCCNode(CCNode* parent, CCBReader* reader) override;
    void onHandlePropTypeIntegerLabeled(CCNode* node, CCNode* parent, const char* propertyName, int value,
                                        CCBReader* reader) override;
    void onHandlePropTypePoint(CCNode* node, CCNode* parent, const char* propertyName, CCPoint point,
                               CCBReader* reader) override;
    void onHandlePropTypeFloat(CCNode* node, CCNode* parent, const char* propertyName, float value,
                               CCBReader* reader) override;
    void onHandlePropTypeInteger(CCNode* node, CCNode* parent, const char* propertyName, int value,
                                 CCBReader* reader) override;
    void onHandlePropTypeFloatVar(CCNode* node, CCNode* parent, const char* propertyName, float* floatVar,
                                  CCBReader* reader) override;
    void onHandlePropTypeColor4FVar(CCNode* node, CCNode* parent, const char* propertyName, ccColor4F* colorVar,
                                    CCBReader* reader) override;
    void onHandlePropTypeBlendFunc(CCNode* node, CCNode* parent, const char* propertyName, ccBlendFunc blendFunc,
                                   CCBReader* reader) override;
    void onHandlePropTypeTexture(CCNode* node, CCNode* parent, const char* propertyName, CCTexture2D* texture,
                                 CCBReader* reader) override;
};

}  // namespace extension
}  // namespace kite
