// CCParticleSystemQuad: the particle system that is seen. Every live particle
// becomes one textured, coloured square of edge `size`, turned clockwise by
// its rotation:
//
//   quad i = 96 bytes, vertices tl, bl, tr, br (24 bytes each: x y z floats,
//            r g b a bytes, u v floats); z and u, v are written only by the
//            texture-coordinate step, positions and colours every update
//   indices of quad i: 4i, 4i+1, 4i+2 | 4i+3, 4i+2, 4i+1   (16-bit)
//
//       tl ---- tr        a particle at (x, y), h = size / 2:
//       |  \     |        rotation 0: tl (x-h, y+h), br (x+h, y-h)
//       |    \   |        otherwise each corner turned by -rotation
//       bl ---- br        degrees about (x, y)
//
// Standalone, the system owns the quads, the indices, a vertex buffer, an
// index buffer and a vertex-array object: every update uploads the whole
// quad array (total particles x 96 bytes) and draw makes one indexed call
// for the live particles. Batched (CCParticleBatchNode.h), it owns none of
// them and writes its particles straight into its range of the batch node's
// atlas.
//
// 16-bit indices reach 16384 quads, so a total above that is clamped (and
// logged). A system without a texture simulates as usual and draw makes no
// GL call. After "event_come_to_foreground" the GL objects are made anew.
//
// Main thread only, with the GL context current.
#pragma once

#include <GLES2/gl2.h>

#include "kite/cocoa/CCGeometry.h"
#include "kite/cocoa/ccTypes.h"
#include "kite/particle_nodes/CCParticleSystem.h"

namespace kite {

class CCSpriteFrame;

class CCParticleSystemQuad : public CCParticleSystem {
public:
    // Quads that 16-bit indices can address.
    static constexpr unsigned int kMaxParticles = 16384;

    CCParticleSystemQuad();
    ~CCParticleSystemQuad() override;

    // Autoreleased, or null (the object destroyed) when init fails.
    static CCParticleSystemQuad* create(const char* plistFile);
    static CCParticleSystemQuad* particleWithFile(const char* plistFile) { return create(plistFile); }
    static CCParticleSystemQuad* createWithTotalParticles(unsigned int numberOfParticles);
    // 150 particles.
    static CCParticleSystemQuad* create();
    static CCParticleSystemQuad* node() { return create(); }

    bool initWithTotalParticles(unsigned int numberOfParticles) override;
    bool allocMemory();
    void setupIndices();
    void setupVBOandVAO();
    void listenBackToForeground(CCObject* object);

    // Texture coordinates of the rectangle (points) on every quad of the
    // system, with no half-texel inset.
    void initTexCoordsWithRect(const CCRect& rect);
    void setTextureWithRect(CCTextureBase* texture, const CCRect& rect);
    // The whole texture.
    void setTexture(CCTextureBase* texture) override;
    // The frame's whole texture; frames with an offset are reported.
    void setDisplayFrame(CCSpriteFrame* frame);

    void updateQuadWithParticle(sCCParticle* particle, const CCPoint& newPosition) override;
    void postStep() override;
    void draw() override;
    void setTotalParticles(unsigned int total) override;
    void setBatchNode(CCParticleBatchNode* batchNode) override;

    // The system's own quads (null while batched).
    const ccV3F_C4B_T2F_Quad* getQuads() const { return m_pQuads; }
    const GLushort* getIndices() const { return m_pIndices; }

protected:
    void deleteGLObjects();
    // Clamps a total to what 16-bit indices reach, with a log line.
    static unsigned int clampTotal(unsigned int total);

    ccV3F_C4B_T2F_Quad* m_pQuads;
    GLushort* m_pIndices;
    GLuint m_uVAOname;
    GLuint m_pBuffersVBO[2];
    bool m_bObserving;
};

}  // namespace kite
